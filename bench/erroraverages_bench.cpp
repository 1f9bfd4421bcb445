/*
 * Times two parts of error history: adding one sample's errored seconds and refreshing the views,
 * and writing the errored-seconds history as text. Each benchmark builds its own Rig on a manual
 * clock.
 */
#include <benchmark/benchmark.h>

#include "charts/linecharts.h"
#include "charts/trafficchart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "history/erroraverages.h"
#include "history/sampleseries.h"

namespace {

// Members are built in declaration order, so charts and log exist before series, and series and
// display before errors, which take them in their constructors.
struct Rig {
  quellar::ManualClock clock;
  quellar::LineCharts charts{clock};
  quellar::EventLog log{clock};
  quellar::SampleSeries series{charts, log};
  quellar::DisplayValues display;
  quellar::ErrorAverages errors{series, display, log, clock};
};

}  // namespace

// What every sample adds: the hour's errored seconds, then the views and the text page.
static void BM_ErrorAveragesPerSample(benchmark::State &state) {
  Rig rig;
  for (int d = 0; d < 11; ++d) rig.errors.Days.Days[size_t(d)] = {d, 2, 3, 4, 5, 6, 7, 8, 9, 10, 45356.0 - d, 3600};
  int64_t counter = 1000;
  quellar::DateTime t = quellar::EncodeDateTime(2024, 3, 5, 14, 0, 0);
  for (auto _ : state) {
    counter += 1;
    // Each iteration moves time on by one 30-second sample, as a fraction of a day.
    t += 30 / quellar::kSecondsPerDay;
    rig.errors.RecordErroredSeconds(t, std::pair{counter, counter / 2});
    rig.errors.ShowErrorAverages();
  }
}
BENCHMARK(BM_ErrorAveragesPerSample);

// The hourly save: the 101 days of the history as text.
static void BM_ESHistoryText(benchmark::State &state) {
  Rig rig;
  for (int d = 0; d <= 100; ++d)
    for (int h = 1; h <= 24; ++h) rig.errors.ES.Chart().SetHourES(d, h, uint32_t(d * h % 3600), uint32_t(h));
  for (auto _ : state) benchmark::DoNotOptimize(rig.errors.ES.Chart().ESText(45356));
}
BENCHMARK(BM_ESHistoryText);
