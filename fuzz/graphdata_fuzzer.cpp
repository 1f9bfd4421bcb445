// The graph data file reader, on whatever a user may choose to restore: the input is the
// file, read as the graph it names, under a locale its length picks (the time and number
// forms of other installations are read in the locale's date order). A file that reads is
// written back and must read back to as many points.
#include <QLocale>
#include <cstddef>
#include <cstdint>

#include "fuzzfiles.h"
#include "records/graphdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  static const QLocale kLocales[] = {QLocale::c(), QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
                                     QLocale(QStringLiteral("ja_JP"))};
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  // The graph the file names near its start (as its root element), else the first.
  const GraphDataKind *chosen = &GraphDataKinds().front();
  for (const GraphDataKind &k : GraphDataKinds())
    if (bytes.left(512).contains('<' + QByteArray(k.name) + '>')) chosen = &k;
  const GraphDataKind &kind = *chosen;
  QLocale::setDefault(kLocales[size % std::size(kLocales)]);

  const QString file = folder.Path() + QStringLiteral("SNRM.xml");
  folder.Write(QStringLiteral("SNRM.xml"), bytes);
  const GraphDataRead read = ReadGraphXML(file, kind, size % 2 == 0);
  if (read.error.isEmpty() && !read.points.empty()) {
    const QString again = folder.Path() + QStringLiteral("again.xml");
    if (!WriteGraphXML(read.points, kind, again)) __builtin_trap();
    const GraphDataRead back = ReadGraphXML(again, kind);
    if (!back.error.isEmpty() || back.points.size() != read.points.size()) __builtin_trap();
  }
  return 0;
}
