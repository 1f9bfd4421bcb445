// Drawing a line chart whose page holds a fortnight of one-second samples (1.2 million
// points), and one whose page holds a year of them (31.5 million): by pixel columns, and point
// by point as the reference. The year also says what a point costs in memory.
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

#include "charts/linechart.h"
#include "common/clock.h"
#include "common/residentmemory.h"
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

void Draw(benchmark::State &state, TLinechart &chart, bool everyPoint) {
  chart.DrawEveryPoint = everyPoint;
  QImage image;
  for (auto _ : state) {
    chart.DrawChart(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  chart.DrawEveryPoint = false;
  state.counters["points"] = chart.PointCount();
}

void BM_LineChartPage(benchmark::State &state) { Draw(state, FortnightChart(), false); }
void BM_LineChartEveryPoint(benchmark::State &state) { Draw(state, FortnightChart(), true); }

BENCHMARK(BM_LineChartPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineChartEveryPoint)->Unit(benchmark::kMillisecond);

// A year of one-second margins as the modem reports them (one decimal): a daily swing, line
// noise, a resync with a blank mark every ten days, readings a few milliseconds late.
struct YearChart {
  std::unique_ptr<TLinechart> chart;
  double rssGrowthMB = 0;
};
YearChart &Year() {
  static YearChart year = [] {
    EnsureGuiApplication();
    static quellar::ManualClock clock;
    YearChart y;
    const double rss = quellar::ResidentMB();
    y.chart = std::make_unique<TLinechart>(clock);
    TLinechart &c = *y.chart;
    c.SetSize(600, 400);
    c.SetHoursperpage(365 * 24);
    c.SetUpColour(quellar::colours::Green);
    c.SetDownColour(quellar::colours::Red);
    std::mt19937 rng(365);
    std::uniform_int_distribution<int> noise(-2, 2), late(0, 15);
    const quellar::DateTime start = quellar::EncodeDate(2024, 3, 1);
    const int64_t seconds = int64_t(365) * 24 * 3600;
    for (int64_t s = 0; s < seconds; ++s) {
      const int64_t ms = s * 1000 + late(rng);
      const double day = double(ms) / 86400000.0;
      const int down = 60 + int(std::lround(15 * std::sin(day * 2 * M_PI))) + noise(rng);
      const int up = 90 + int(std::lround(5 * std::cos(day * 2 * M_PI))) + noise(rng);
      const quellar::DateTime t = (start + double(ms / 86400000)) + double(ms % 86400000) / 86400000.0;
      c.AddPoint(s % 864000 == 0 && s > 0, t, float(up / 10.0), float(down / 10.0));
    }
    c.SetPageStart(start);
    y.rssGrowthMB = quellar::ResidentMB() - rss;
    return y;
  }();
  return year;
}

void DrawYear(benchmark::State &state, bool everyPoint) {
  YearChart &year = Year();
  TLinechart &chart = *year.chart;
  Draw(state, chart, everyPoint);
  state.counters["bytes_per_point"] = double(chart.MemoryBytes()) / chart.PointCount();
  state.counters["rss_growth_mb"] = year.rssGrowthMB;
}

void BM_LineChartPageYear1s(benchmark::State &state) { DrawYear(state, false); }
void BM_LineChartEveryPointYear1s(benchmark::State &state) { DrawYear(state, true); }

BENCHMARK(BM_LineChartPageYear1s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineChartEveryPointYear1s)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
