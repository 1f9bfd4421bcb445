#include <cstring>

#include "app/commands.h"

namespace {
bool HasWord(int argc, char **argv, const char *word) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], word) == 0) return true;
  return false;
}
}  // namespace

int main(int argc, char **argv) {
  using namespace quellar::app;
  if (argc > 1 && std::strcmp(argv[1], "parse") == 0) return RunParseCommand(argc, argv);
  if (HasWord(argc, argv, "--show-settings")) return RunShowSettings(argc, argv);
  if (HasWord(argc, argv, "--headless")) return RunHeadless(argc, argv);
  return RunWindow(argc, argv);
}
