#include <cstdio>

#include "app/commands.h"

namespace quellar::app {

int RunParseCommand(int, char **) {
  std::fprintf(stderr, "quellar parse: not available in this build\n");
  return 2;
}

}  // namespace quellar::app
