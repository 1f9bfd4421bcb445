// The content types file the web server takes from beside the program: the input is
// mime.types. Every name the server may serve gets a type from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/webserver.h"

// A quarantine of 32 MB instead of 256 keeps a long run's memory and page faults down (these
// readers allocate many small texts); a use after free within the last 32 MB is still found.
extern "C" const char *__asan_default_options() { return "malloc_context_size=2:quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
  const MimeTypes types = ParseMimeTypes(text);
  for (const auto &[extension, type] : types) {
    const std::string name = "page." + extension;
    // (An "extension" with a dot in it can never be the last one of a name.)
    if (extension.find('.') == std::string::npos && IsPlainFileName(name) && ContentTypeOf(types, name) != type)
      __builtin_trap();
  }
  ContentTypeOf(types, "snrm.png");
  ContentTypeOf(types, "index");
  return 0;
}
