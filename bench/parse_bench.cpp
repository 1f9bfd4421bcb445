#include <benchmark/benchmark.h>

#include <QFile>

#include "common/clock.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"

// Samples of one capture, from the modem's text to the summary: the parse, the counters, the
// graph points, the data store slots and the G.INP table.
static void ParseSamples(benchmark::State &state, const char *capture, quellar::StatsFormat format,
                         const QStringList &ginpLines = {}) {
  using namespace quellar;
  QFile f(QStringLiteral(QUELLAR_FIXTURES_DIR "/") + QLatin1String(capture));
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
    if (stats.Sample(output, time, format, ginpLines) != ev::None) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(
        WriteSummary(MakeSummaryTable(stats.Parser.Stats, QStringLiteral("0")), time, format == sfThomson));
    if (++samples % 8192 == 0) {  // a recording does not run for millions of samples
      state.PauseTiming();
      stats.Charts.ResetGraphs();
      state.ResumeTiming();
    }
  }
}

// A VDSL2 line with G.INP.
static void BM_ParseStatsVdsl2(benchmark::State &state) {
  ParseSamples(state, "broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt", quellar::sfBroadcom);
}
BENCHMARK(BM_ParseStatsVdsl2);

// A Technicolor VDSL2 line, its G.INP figures from the second output.
static void BM_ParseStatsThomson(benchmark::State &state) {
  const QStringList ginp = {"{admin}=>xdsl info ginp=yes",   "  Status:           1      1",
                            "  RxQueue:          75     0",   "  TxQueue:          15     0",
                            "  G.INP Framing:    18     0",   "  G.INP Lookback:   15     0",
                            "  RRC bits:         0      24",  "  rtx_tx:           5000   0",
                            "  rtx_c:            300    0",   "  rtx_uc:           20     0",
                            "  LEFTRS:           7      0",   "  minEFTR:          39972  0",
                            "  errFreeBits:      123456 0",   "{admin}=>"};
  ParseSamples(state, "thomson/technicolor-tg788vn-v2-xdsl-info-counter-period-current-CORRUPTED.txt",
               quellar::sfThomson, ginp);
}
BENCHMARK(BM_ParseStatsThomson);
