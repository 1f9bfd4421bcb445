#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "common/eventlog.h"
#include "services/attenuationlog.h"

// Every notable outcome of a sample goes through LogEvent; every 500th line also writes the
// whole log to a text page, so this is the cost per line including that save.
static void BM_LogEventWithOverflowSaves(benchmark::State &state) {
  QTemporaryDir tmp;
  quellar::ManualClock clock;
  quellar::EventLog log(clock);
  log.Options().SnapDirEdit = tmp.path();
  for (auto _ : state) log.LogEvent(quellar::ev::NoStatsReceived);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventWithOverflowSaves);

// A stable line: the attenuation logs compare and add nothing, once per sample.
static void BM_AttenuationSampleUnchanged(benchmark::State &state) {
  quellar::ManualClock clock;
  quellar::AttenuationLogs logs(clock);
  for (auto _ : state) {
    logs.AddLineAttenuation(20.5, 10.1, quellar::kModeAdsl2Plus);
    logs.AddSignalAttenuation(19.5, 9.1, quellar::kModeAdsl2Plus);
  }
}
BENCHMARK(BM_AttenuationSampleUnchanged);
