// `quellar --show-settings`: the effective settings as the program would use them, without
// a window and without touching quellar.ini. Passwords are masked; the event log lines of the
// load (for example a value the file got wrong) follow on standard error.
#include <QCoreApplication>
#include <cstdio>

#include "app/commands.h"
#include "services/eventlog.h"
#include "settings/settingsfile.h"

namespace quellar::app {

int RunShowSettings(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const ConfigFolder folder = FindConfigFolder();
  for (const QString &problem : folder.problems) std::fprintf(stderr, "%s\n", qPrintable(problem));

  Settings settings(folder.path);
  EventLog log;
  const QString path = folder.path + QLatin1String(kSettingsFileName);
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(settings, path, log, options);

  for (const QString &line : ShowSettingsLines(settings, path)) std::printf("%s\n", line.toUtf8().constData());
  for (const QString &line : log.Lines()) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  return 0;
}

}  // namespace quellar::app
