// Drawing a band margin chart whose page holds a fortnight of one-second band readings (1.2
// million samples of five bands): by pixel columns, and sample by sample as the reference.
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

#include "charts/bandchart.h"
#include "common/clock.h"
#include "guiapp.h"

namespace {

using quellar::TSNRMperband;

using quellar::bench::EnsureGuiApplication;

// Five bands with daily swings and noise; band 4 loses its value for a while every few hours.
TSNRMperband &FortnightBands() {
  static std::unique_ptr<TSNRMperband> chart = [] {
    EnsureGuiApplication();
    static quellar::ManualClock clock;
    auto c = std::make_unique<TSNRMperband>(clock);
    c->SetSize(600, 400);
    c->SetHoursperpage(14 * 24);
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    const quellar::DateTime start = quellar::EncodeDate(2024, 3, 1);
    const int seconds = 14 * 24 * 3600;
    quellar::TBandPoint p;
    for (int s = 0; s < seconds; ++s) {
      const double day = s / quellar::kSecondsPerDay;
      p.Time = start + day;
      for (int b = 0; b < 5; ++b)
        p.Values[size_t(b)] = float(4.0 + 2.0 * b + 1.5 * std::sin(day * 2 * M_PI + b)) + noise(rng);
      if (s % 20000 < 600) p.Values[4] = quellar::kNoBandValue;
      c->AddSample(p);
    }
    c->SetPageStart(start);
    return c;
  }();
  return *chart;
}

void Draw(benchmark::State &state, bool everyPoint) {
  TSNRMperband &chart = FortnightBands();
  chart.DrawEveryPoint = everyPoint;
  QImage image;
  for (auto _ : state) {
    chart.DrawChart(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  chart.DrawEveryPoint = false;
  state.counters["samples"] = chart.SampleCount();
  state.counters["bandpoints"] = 5.0 * chart.SampleCount();
}

void BM_BandChartPage(benchmark::State &state) { Draw(state, false); }
void BM_BandChartEveryPoint(benchmark::State &state) { Draw(state, true); }

BENCHMARK(BM_BandChartPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandChartEveryPoint)->Unit(benchmark::kMillisecond);

}  // namespace
