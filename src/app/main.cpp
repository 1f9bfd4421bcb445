#include <cstdlib>
#include <cstring>

#include "app/commands.h"

namespace {
bool HasWord(int argc, char **argv, const char *word) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], word) == 0) return true;
  return false;
}
bool HasDisplay() {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}
}  // namespace

int main(int argc, char **argv) {
  using namespace quellar::app;
  if (argc > 1 && std::strcmp(argv[1], "parse") == 0) return RunParseCommand(argc, argv);
  if (HasWord(argc, argv, "--show-settings")) return RunShowSettings(argc, argv);
  if (HasWord(argc, argv, "--modem-configured")) return RunModemConfigured(argc, argv);
  if (HasWord(argc, argv, "--headless")) return RunHeadless(argc, argv);
  // The demo runs in the window when there is a display, headless otherwise.
  if (HasWord(argc, argv, "--demo") && !HasDisplay()) return RunHeadless(argc, argv);
  return RunWindow(argc, argv);
}
