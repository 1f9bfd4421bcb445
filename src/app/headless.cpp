#include <cstdio>

#include "app/commands.h"

namespace quellar::app {

int RunHeadless(int, char **) {
  std::fprintf(stderr, "quellar --headless: recording is not available in this build\n");
  return 2;
}

}  // namespace quellar::app
