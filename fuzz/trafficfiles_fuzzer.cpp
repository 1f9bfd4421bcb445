// The traffic files at start-up, as a user, another copy or a damaged disk may leave them:
// the input is traffic.ini, then (after a NUL byte) traffic.txt. The account loads them,
// counts two samples, and saves; what it saved must load again without a complaint.
#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "charts/linechart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "fuzzfiles.h"
#include "traffic/trafficaccount.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  folder.Put({kTrafficIniFile, kTrafficTextFile}, data, size);

  ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(0, 10)));
  EventLog log(clock);
  DisplayValues display;
  TLinechart perMinute(clock);
  {
    TrafficAccount account(log, clock, perMinute, display);
    account.Load(folder.Path());
    for (int64_t reading : {int64_t(1000), int64_t(5000000)}) {
      account.CurUp = account.CurDown = reading;
      account.UpdateTraffic(clock.NowDateTime(), 30);
      clock.AdvanceMs(30000);
    }
    // A clock set back across the start of the month.
    clock.Set(QDateTime(QDate(2024, 2, 29), QTime(23, 59)));
    account.UpdateTraffic(clock.NowDateTime(), 30);
    if (!account.Save(folder.Path())) return 0;
  }
  const qsizetype before = log.Lines().size();
  TrafficAccount again(log, clock, perMinute, display);
  again.Load(folder.Path());
  for (qsizetype i = before; i < log.Lines().size(); ++i)
    if (log.Lines()[i].contains(QStringLiteral("Unable to")) || log.Lines()[i].contains(QStringLiteral("took their defaults")))
      __builtin_trap();  // our own files must read back
  return 0;
}
