#include <cstdio>

#include "app/commands.h"

namespace quellar::app {

int RunShowSettings(int, char **) {
  std::fprintf(stderr, "quellar --show-settings: not available in this build\n");
  return 2;
}

}  // namespace quellar::app
