// The content types file the web server takes from beside the program: the input is
// mime.types. Every name the server may serve gets a type from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/webserver.h"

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
