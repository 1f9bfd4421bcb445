// `quellar --accept-host-key`: the one way, besides the window's question, to trust the SSH
// host key of the configured modem. The key is fetched (key exchange only, no login), its
// fingerprint shown, and it is recorded only after the user types "yes": a key is never
// trusted unseen, and a changed key is said to be one before the question.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/commands.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "modem/sshhostkeys.h"
#include "modem/sshlink.h"
#include "recording/settingsbridge.h"
#include "settings/settingsfile.h"

namespace quellar::app {

namespace {
constexpr int kFetchMs = 10000;
void Say(const QString &text) { std::printf("%s\n", text.toUtf8().constData()); }
}  // namespace

int RunAcceptHostKey(int argc, char **argv, const CommandLine &line) {
  QCoreApplication app(argc, argv);
  const QString dir = line.configDir.isEmpty() ? FindConfigFolder(true).path : line.configDir;
  Settings settings(dir);
  EventLog log;
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(settings, dir + QLatin1String(kSettingsFileName), log, options);
  const LoginDetails login = LoadLoginDetails(ProfileFromSettings(settings.Values()));
  if (login.Host.trimmed().isEmpty()) {
    Say(QStringLiteral("No modem/router address is configured in ") + dir);
    return 3;
  }
  if (!login.UseSsh) {
    Say(QStringLiteral("The modem/router is reached over telnet (Normal Login, Transport): there is no SSH host key to accept"));
    return 1;
  }
  QString error;
  const SshHostKey key =
      SshLink::FetchHostKey(login.Host, login.Port, Clock::System().SteadyMs() + kFetchMs, &error);
  if (key.Empty()) {
    Say(error.isEmpty() ? QStringLiteral("No SSH host key from the modem/router") : error);
    return 1;
  }
  const QString file = QDir(dir).filePath(QString::fromLatin1(kKnownHostsFileName));
  Say(QStringLiteral("The modem/router %1 offers this SSH host key:\n  %2 %3")
          .arg(KnownHostName(key.Host, key.Port), key.Type, key.Fingerprint));
  QString problem;
  switch (CheckHostKey(file, key, &problem)) {
    case HostKeyMatch::Known:
      Say(QStringLiteral("It is trusted already."));
      return 0;
    case HostKeyMatch::Unreadable:
      Say(QStringLiteral("The trusted keys cannot be read: ") + problem);
      return 1;
    case HostKeyMatch::Changed:
      Say(QStringLiteral("WARNING: this is NOT the key trusted so far for this modem/router. Accept it only "
                         "if the modem/router was reset or replaced; otherwise someone may be "
                         "impersonating it."));
      break;
    case HostKeyMatch::Unknown:
      break;
  }
  std::printf("Compare the fingerprint with the one the modem/router shows; type yes to trust it: ");
  std::fflush(stdout);
  std::string answer;
  std::getline(std::cin, answer);
  if (QString::fromStdString(answer).trimmed() != u"yes") {
    Say(QStringLiteral("\nNot accepted: nothing was recorded."));
    return 1;
  }
  if (!RecordHostKey(file, key, &error)) {
    Say(QStringLiteral("The key could not be recorded: ") + error);
    return 1;
  }
  Say(QStringLiteral("Trusted: recorded in ") + file);
  return 0;
}

}  // namespace quellar::app
