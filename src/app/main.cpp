#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

#include "app/cli_args.h"
#include "app/commands.h"

namespace {
bool HasDisplay() {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}
// Every front holds passwords in the clear (the modem's, the mail server's, the upload
// accounts'): no core file may keep them and no other process of the user may read this
// one's memory. QUELLAR_ALLOW_CORE_DUMPS=1 lifts this for a run that should leave a core.
void KeepMemoryPrivate() {
  const char *allow = std::getenv("QUELLAR_ALLOW_CORE_DUMPS");
  if (allow && std::strcmp(allow, "1") == 0) return;
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
}  // namespace

int main(int argc, char **argv) {
  KeepMemoryPrivate();
  using namespace quellar::app;
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const CommandLine line = ReadCommandLine(args);
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "quellar: %s\n%s\nTry `quellar --help` for more.\n", qPrintable(line.error),
                 qPrintable(UsageLine()));
    return kUsageExitCode;
  }

  using Front = CommandLine::Front;
  switch (line.front) {
    case Front::Help:
      std::fputs(qPrintable(HelpText()), stdout);
      return 0;
    case Front::Version:
      std::printf("%s\n", qPrintable(VersionText()));
      return 0;
    case Front::Parse:
      return RunParseCommand(argc, argv);
    case Front::Config:
      return RunConfigCommand(argc, argv, line);
    case Front::Tones:
      return RunTonesCommand(argc, argv, line);
    case Front::ShowSettings:
      return RunShowSettings(argc, argv, line);
    case Front::ModemConfigured:
      return RunModemConfigured(argc, argv, line);
    case Front::AcceptHostKey:
      return RunAcceptHostKey(argc, argv, line);
    case Front::Headless:
      return RunHeadless(argc, argv, line);
    case Front::Window:
      // The demo runs in the window when there is a display, headless otherwise.
      if (line.demo && !HasDisplay()) return RunHeadless(argc, argv, line);
      return RunWindow(argc, argv, line);
  }
  return 0;
}
