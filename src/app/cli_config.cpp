// `quellar config get|set|set-password|list`: quellar.ini from the shell, for a recorder
// with no window to set it up. A change goes through the same load and save as the window's
// (passwords enciphered with the installation's key, the file replaced whole), and only while
// no copy of Quellar runs on the folder: a running copy holds its settings in memory and would
// write them back over the change at its next save. The single-instance lock is held for the
// whole change, so no copy can start in between either.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "app/commands.h"
#include "common/eventlog.h"
#include "common/singleinstance.h"
#include "settings/settingkeys.h"
#include "settings/settingsfile.h"

namespace quellar::app {

namespace {

// A password is one line; anything longer than this is not one.
constexpr size_t kMaxPasswordBytes = 4096;

int Refuse(const QString &text) {
  std::fprintf(stderr, "quellar config: %s\n", text.toUtf8().constData());
  return kUsageExitCode;
}

QString Named(const SettingKey &key) { return QStringLiteral("[%1] %2").arg(key.section, key.key); }

QString ConfigUsage() {
  return QStringLiteral(
      "usage: quellar config get SECTION KEY | quellar config set SECTION KEY VALUE | "
      "quellar config set-password SECTION KEY | quellar config list   [--config DIR]");
}

// One line of standard input without its line end; nothing when there is no line at all or it
// is too long. With a terminal it is read with the echo off, after a prompt on standard error.
std::optional<QString> ReadPasswordLine(const QString &prompt) {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal) {
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  bool ended = false;
  char c = 0;
  while (line.size() <= kMaxPasswordBytes && read(STDIN_FILENO, &c, 1) == 1) {
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(c);
  }
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  }
  if (line.size() > kMaxPasswordBytes || (!ended && line.empty())) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  QString text = QString::fromUtf8(line);
  std::fill(line.begin(), line.end(), '\0');
  return text;
}

// The folder a change goes to, made (for the owner alone) when it does not exist yet.
QString FolderForChanging(const CommandLine &line, QString *problem) {
  if (line.configDir.isEmpty()) {
    const ConfigFolder found = FindConfigFolder(true);
    if (!found.problems.isEmpty()) *problem = found.problems.join(QStringLiteral("; "));
    return found.path;
  }
  if (!QFileInfo(line.configDir).isDir()) {
    if (!QDir().mkpath(line.configDir))
      *problem = QStringLiteral("cannot create the configuration folder ") + line.configDir;
    else
      QFile::setPermissions(line.configDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return line.configDir;
}

int ShowOne(const QString &dir, const SettingKey &key) {
  Settings settings(dir);
  EventLog log;
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(settings, dir + QLatin1String(kSettingsFileName), log, options);
  for (const ShownSetting &s : ShownSettings(settings))
    if (s.section == key.section && s.key == key.key) {
      std::printf("%s\n", s.value.toUtf8().constData());
      return 0;
    }
  return Refuse(Named(key) + QStringLiteral(" is not written to quellar.ini"));
}

int Change(const CommandLine &line, const SettingKey &key, const QString &verb, const QString &valueText) {
  QString problem;
  const QString dir = FolderForChanging(line, &problem);
  if (!problem.isEmpty()) return Refuse(problem);
  SingleInstance instance(SingleInstance::LockPath(dir));
  if (!instance.Acquire()) {
    if (!instance.Error().isEmpty())
      return Refuse(QStringLiteral("cannot write in the configuration folder ") + dir + QStringLiteral(" (") +
                    instance.Error() + u')');
    return Refuse(QStringLiteral("Quellar is running with the configuration folder ") + dir +
                  QStringLiteral(" and would save its own settings over the change; stop it, then %1 again").arg(verb));
  }

  std::optional<QString> value = valueText;
  if (IsPasswordKey(key)) {
    const QString prompt = QStringLiteral("Password for [%1] %2: ").arg(key.section, key.key);
    value = ReadPasswordLine(prompt);
    if (!value)
      return Refuse(QStringLiteral("no password given (or one longer than 4096 bytes): type it, or give it as the "
                                   "first line of standard input"));
    if (isatty(STDIN_FILENO) == 1) {
      const std::optional<QString> again = ReadPasswordLine(QStringLiteral("The same again: "));
      if (again != value) return Refuse(QStringLiteral("the two passwords differ; nothing was changed"));
    }
  }

  Settings settings(dir);
  EventLog log;
  const QString path = dir + QLatin1String(kSettingsFileName);
  LoadSettings(settings, path, log);
  if (IsPasswordKey(key)) {
    settings.Set(key.def->id, *value);
  } else if (const QString refused = SetSettingFromText(settings, key, *value); !refused.isEmpty()) {
    return Refuse(refused);
  }
  const SaveResult saved = SaveSettings(settings, path, log);
  if (!saved.written || saved.groupFailed) {
    for (const QString &text : log.Lines()) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return Refuse(QStringLiteral("the settings could not be saved to ") + path);
  }
  return 0;
}

}  // namespace

int RunConfigCommand(int argc, char **argv, const CommandLine &line) {
  const QStringList &w = line.configWords;
  const QString verb = w.value(0);
  const auto wrongCount = [&](const QString &why) { return Refuse(why + u'\n' + ConfigUsage()); };

  if (verb == u"list") {
    if (w.size() != 1) return wrongCount(QStringLiteral("list takes no further words"));
    return RunShowSettings(argc, argv, line);
  }
  QCoreApplication app(argc, argv);
  if (verb != u"get" && verb != u"set" && verb != u"set-password")
    return wrongCount(verb.isEmpty() ? QStringLiteral("say what to do")
                                     : QStringLiteral("unknown config command \"%1\"").arg(verb));
  if (w.size() < 3) return wrongCount(verb + QStringLiteral(" takes a SECTION and a KEY"));

  const SettingKeyLookup lookup = FindSettingKey(w[1], w[2]);
  if (!lookup.found) return Refuse(lookup.problem);
  const SettingKey &key = *lookup.found;

  if (verb == u"get") {
    if (w.size() != 3) return wrongCount(QStringLiteral("get takes a SECTION and a KEY only"));
    return ShowOne(line.configDir.isEmpty() ? FindConfigFolder(false).path : line.configDir, key);
  }
  if (verb == u"set-password") {
    // Never echo what was given: it is most likely the password itself.
    if (w.size() != 3)
      return Refuse(QStringLiteral("set-password takes no password on the command line (every user of the machine "
                                   "can see it there); type it when asked, or give it on standard input"));
    if (!IsPasswordKey(key)) return Refuse(Named(key) + QStringLiteral(" is no password; use set"));
    return Change(line, key, verb, {});
  }
  if (w.size() != 4) return wrongCount(QStringLiteral("set takes a SECTION, a KEY and one VALUE"));
  if (IsPasswordKey(key)) {
    Settings scratch;
    return Refuse(SetSettingFromText(scratch, key, {}));  // says to use set-password
  }
  return Change(line, key, verb, w[3]);
}

}  // namespace quellar::app
