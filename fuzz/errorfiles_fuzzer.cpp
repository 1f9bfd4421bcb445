// The error history files as a damaged disk or another program may leave them: the input is
// errors1.dat, then (after a NUL byte) es_data.txt. Both are read as at start-up and a day of
// samples is recorded across a clock set back and the start of a month; what is saved then
// must read back.
#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "charts/linecharts.h"
#include "charts/trafficchart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "fuzzfiles.h"
#include "history/erroraverages.h"
#include "history/sampleseries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  const QList<QByteArray> files = folder.Put({kErrorDaysFile, kESHistoryFile}, data, size);

  // The decoders alone, as a test or a tool would call them.
  if (const auto days = DecodeErrorDays(files[0]); days && DecodeErrorDays(EncodeErrorDays(*days)) != days)
    __builtin_trap();

  ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(0, 10)));
  EventLog log(clock);
  LineCharts charts(clock);
  SampleSeries series(charts, log);
  DisplayValues display;
  ErrorAverages errors(series, display, log, clock);
  errors.Load(folder.Path());
  int64_t counter = 100;
  for (const QDateTime &t : {QDateTime(QDate(2024, 3, 1), QTime(0, 20)), QDateTime(QDate(2024, 2, 29), QTime(23, 59)),
                             QDateTime(QDate(2024, 3, 1), QTime(1, 0)), QDateTime(QDate(2024, 3, 2), QTime(9, 0))}) {
    clock.Set(t);
    errors.Tick(clock.NowDateTime());
    errors.AddRecordedTime(30);
    counter += 7;
    errors.RecordErroredSeconds(clock.NowDateTime(), std::pair{counter, counter});
    errors.ShowErrorAverages();
  }
  errors.AveragesText();
  if (!errors.SaveAverages() || !errors.SaveHistory()) return 0;
  QFile saved(folder.Path() + QLatin1String(kErrorDaysFile));
  if (!saved.open(QIODevice::ReadOnly) || !DecodeErrorDays(saved.readAll())) __builtin_trap();
  QFile history(folder.Path() + QLatin1String(kESHistoryFile));
  TTraffic check(clock);
  if (!history.open(QIODevice::ReadOnly) || !check.RestoreESText(history.readAll())) __builtin_trap();
  return 0;
}
