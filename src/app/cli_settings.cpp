// `quellar --show-settings` and `quellar --modem-configured`: the settings as the program
// would use them, without a window and without creating or changing anything (no
// configuration folder, no key file, no quellar.ini). Passwords are masked; the event log
// lines of the load (for example a value the file got wrong) follow on standard error.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "app/commands.h"
#include "common/eventlog.h"
#include "recording/settingsbridge.h"
#include "settings/settingsfile.h"

namespace quellar::app {

namespace {
// The configuration folder (--config, or "HOME"/.quellar/), made or not.
QString ConfigFolderForLooking(const CommandLine &line) {
  if (!line.configDir.isEmpty()) return line.configDir;
  return FindConfigFolder(false).path;
}

// Reads quellar.ini without creating any folder or key file.
void LoadForLooking(Settings &settings, const QString &path, EventLog &log) {
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(settings, path, log, options);
}
}  // namespace

int RunModemConfigured(int argc, char **argv, const CommandLine &line) {
  QCoreApplication app(argc, argv);
  const QString dir = ConfigFolderForLooking(line);
  Settings settings(dir);
  EventLog log;
  LoadForLooking(settings, dir + QLatin1String(kSettingsFileName), log);
  return LoginProblem(settings.Values()).isEmpty() ? 0 : 1;
}

int RunShowSettings(int argc, char **argv, const CommandLine &line) {
  QCoreApplication app(argc, argv);
  const QString dir = ConfigFolderForLooking(line);
  Settings settings(dir);
  EventLog log;
  const QString path = dir + QLatin1String(kSettingsFileName);
  LoadForLooking(settings, path, log);

  QStringList lines = ShowSettingsLines(settings, path);
  if (!QFileInfo::exists(path))
    lines.insert(1, QStringLiteral("(this file does not exist yet: the settings shown are the defaults)"));
  for (const QString &text : lines) std::printf("%s\n", text.toUtf8().constData());
  for (const QString &text : log.Lines()) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return 0;
}

}  // namespace quellar::app
