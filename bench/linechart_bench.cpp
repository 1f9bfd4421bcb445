// Drawing a line chart whose page holds a fortnight of one-second samples (1.2 million
// points): by pixel columns, and point by point as the reference.
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

#include "charts/linechart.h"
#include "common/clock.h"
#include "guiapp.h"

namespace {

using quellar::TLinechart;

using quellar::bench::EnsureGuiApplication;

// Margins with a daily swing, line noise and a short sampling gap every few hours.
TLinechart &FortnightChart() {
  static std::unique_ptr<TLinechart> chart = [] {
    EnsureGuiApplication();
    static quellar::ManualClock clock;
    auto c = std::make_unique<TLinechart>(clock);
    c->SetSize(600, 400);
    c->SetHoursperpage(14 * 24);
    c->SetUpColour(quellar::colours::Green);
    c->SetDownColour(quellar::colours::Red);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    const quellar::DateTime start = quellar::EncodeDate(2024, 3, 1);
    const int seconds = 14 * 24 * 3600;
    for (int s = 0; s < seconds; ++s) {
      const double day = s / quellar::kSecondsPerDay;
      const float down = float(6.0 + 1.5 * std::sin(day * 2 * M_PI)) + noise(rng);
      const float up = float(9.0 + 0.5 * std::cos(day * 2 * M_PI)) + noise(rng);
      c->AddPoint(s % 20000 == 0 && s > 0, start + day, up, down);
    }
    c->SetPageStart(start);
    return c;
  }();
  return *chart;
}

void Draw(benchmark::State &state, bool everyPoint) {
  TLinechart &chart = FortnightChart();
  chart.DrawEveryPoint = everyPoint;
  QImage image;
  for (auto _ : state) {
    chart.DrawChart(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  chart.DrawEveryPoint = false;
  state.counters["points"] = chart.PointCount();
}

void BM_LineChartPage(benchmark::State &state) { Draw(state, false); }
void BM_LineChartEveryPoint(benchmark::State &state) { Draw(state, true); }

BENCHMARK(BM_LineChartPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineChartEveryPoint)->Unit(benchmark::kMillisecond);

}  // namespace
