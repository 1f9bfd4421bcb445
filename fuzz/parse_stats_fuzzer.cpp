// Feeds arbitrary text to the statistics parser in every format, as two consecutive samples
// (the input split at its first NUL byte, else the same text twice), so the counter history
// and the per-minute rates see a previous sample too.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "charts/linecharts.h"
#include "common/clock.h"
#include "history/sampleseries.h"
#include "parsing/statsparser.h"
#include "parsing/summary.h"
#include "services/eventlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString first = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
  const QString second = nul < 0 ? first : QString::fromLatin1(bytes.mid(nul + 1));

  static ManualClock clock;
  for (StatsFormat format : {sfBroadcom, sfThomson, sfPhx}) {
    EventLog log(clock);
    LineCharts charts(clock);
    SampleSeries series(charts, log);
    DataStoreRecord record;
    StatsParser parser(series, record, log);
    parser.DataSaving = true;
    series.SampleTime = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    for (const QString *text : {&first, &second}) {
      record.Reset();
      parser.ParseLineStats(SplitOutputLines(*text), format, SplitOutputLines(*text));
      WriteSummary(MakeSummaryTable(parser.Stats, QStringLiteral("0")), series.SampleTime, format == sfThomson);
      series.SampleTime += 30.0 / kSecondsPerDay;
    }
    series.FillMissedMinutes(series.SampleTime + 3.0 / 1440.0);
  }
  return 0;
}
