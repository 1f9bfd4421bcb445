// `quellar --show-settings`: the effective settings as the program would use them, without
// a window and without touching quellar.ini. Passwords are masked; the event log lines of the
// load (for example a value the file got wrong) follow on standard error.
#include <QCoreApplication>
#include <cstdio>

#include "app/commands.h"
#include "recording/settingsbridge.h"
#include "services/eventlog.h"
#include "settings/settingsfile.h"

namespace quellar::app {

namespace {
// The configuration folder, its problems reported on standard error.
QString ConfigFolderForLooking() {
  const ConfigFolder folder = FindConfigFolder();
  for (const QString &problem : folder.problems) std::fprintf(stderr, "%s\n", qPrintable(problem));
  return folder.path;
}

// Reads quellar.ini without creating any folder or key file.
void LoadForLooking(Settings &settings, const QString &path, EventLog &log) {
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(settings, path, log, options);
}
}  // namespace

int RunModemConfigured(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString dir = ConfigFolderForLooking();
  Settings settings(dir);
  EventLog log;
  LoadForLooking(settings, dir + QLatin1String(kSettingsFileName), log);
  return LoginProblem(settings.Values()).isEmpty() ? 0 : 1;
}

int RunShowSettings(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString dir = ConfigFolderForLooking();
  Settings settings(dir);
  EventLog log;
  const QString path = dir + QLatin1String(kSettingsFileName);
  LoadForLooking(settings, path, log);

  for (const QString &line : ShowSettingsLines(settings, path)) std::printf("%s\n", line.toUtf8().constData());
  for (const QString &line : log.Lines()) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  return 0;
}

}  // namespace quellar::app
