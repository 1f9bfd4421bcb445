// Feeds arbitrary text to the statistics parser in every format, as two consecutive samples
// (the input split at its first NUL byte, else the same text twice), so the counter history
// and the per-minute rates see a previous sample too; then bridges a gap of missed minutes.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "common/clock.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"

// Qt is built without frame pointers, so ASan's fast unwinder records a different, partly
// garbage stack for nearly every allocation made through it, and its stack store grows by
// gigabytes in a long run. Two frames (the allocating function and its caller) stay exact.
extern "C" const char *__asan_default_options() { return "malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString first = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
  const QString second = nul < 0 ? first : QString::fromLatin1(bytes.mid(nul + 1));

  static ManualClock clock;
  // One set of objects per input: every format reads the same two samples in turn.
  StandaloneStats stats(clock);
  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  for (StatsFormat format : {sfBroadcom, sfThomson, sfPhx}) {
    for (const QString *text : {&first, &second}) {
      stats.Sample(*text, time, format, SplitOutputLines(*text));
      WriteSummary(MakeSummaryTable(stats.Parser.Stats, QStringLiteral("0")), time, format == sfThomson);
      time += 30.0 / kSecondsPerDay;
    }
  }
  stats.Series.LastGoodSampleTime = time;
  stats.Series.FillMissedMinutes(time + 3.0 / 1440.0);
  return 0;
}
