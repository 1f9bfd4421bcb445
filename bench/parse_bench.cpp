#include <benchmark/benchmark.h>

#include <QFile>

#include "common/clock.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"

// One sample of a VDSL2 line with G.INP, from the modem's text to the summary: the parse,
// the counters, the graph points, the data store slots and the G.INP table.
static void BM_ParseStatsVdsl2(benchmark::State &state) {
  using namespace quellar;
  QFile f(QStringLiteral(QUELLAR_FIXTURES_DIR "/broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt"));
  if (!f.open(QIODevice::ReadOnly)) {
    state.SkipWithError("capture not found");
    return;
  }
  const QString output = QString::fromLatin1(f.readAll());
  ManualClock clock;
  StandaloneStats stats(clock);
  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  int64_t samples = 0;
  for (auto _ : state) {
    time += 30.0 / kSecondsPerDay;
    if (stats.Sample(output, time) != ev::None) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(WriteSummary(MakeSummaryTable(stats.Parser.Stats, QStringLiteral("0")), time, false));
    if (++samples % 8192 == 0) {  // a recording does not run for millions of samples
      state.PauseTiming();
      stats.Charts.ResetGraphs();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ParseStatsVdsl2);
