// The per-column reduction must give exactly the picture that drawing every point gives.
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "charts/linechart.h"
#include "charts/sampleblocks.h"
#include "common/clock.h"

namespace quellar {
namespace {

constexpr DateTime kStart = 45356.0;  // 5 Mar 2024 00:00
constexpr double kSecond = 1.0 / kSecondsPerDay;

struct Sample {
  double seconds;  // after kStart
  float up, down;
  bool blank;
};
using Pattern = std::function<std::vector<Sample>(std::mt19937 &)>;

// Noise with blanks, spikes above the clip value, zeros, repeated times and a few points
// before and after the page.
std::vector<Sample> Noisy(std::mt19937 &rng) {
  std::uniform_real_distribution<float> value(0.0f, 30.0f);
  std::uniform_int_distribution<int> pct(0, 99);
  std::vector<Sample> s;
  double t = -300.0;
  for (int i = 0; i < 3000; ++i) {
    t += pct(rng) < 5 ? 0.0 : 2.6;
    const int kind = pct(rng);
    const float up = kind < 8 ? 0.0f : kind < 12 ? 80.0f : value(rng);
    s.push_back({t, up, value(rng) * 0.3f, pct(rng) < 3});
  }
  return s;
}

// Every point alternates between floor and ceiling.
std::vector<Sample> Sawtooth(std::mt19937 &) {
  std::vector<Sample> s;
  for (int i = 0; i < 2000; ++i) s.push_back({i * 3.6, i % 2 ? 25.0f : 0.0f, i % 3 ? 0.0f : 12.0f, false});
  return s;
}

// Only blank-marked points, so every segment is a gap.
std::vector<Sample> AllBlank(std::mt19937 &rng) {
  std::uniform_real_distribution<float> value(0.0f, 15.0f);
  std::vector<Sample> s;
  for (int i = 0; i < 1500; ++i) s.push_back({i * 4.0, value(rng), value(rng), true});
  return s;
}

// A blank mark in the middle of each column's run, between a low and a high stretch.
std::vector<Sample> SplitColumns(std::mt19937 &rng) {
  std::uniform_real_distribution<float> value(0.0f, 4.0f);
  std::vector<Sample> s;
  for (int i = 0; i < 2500; ++i) {
    const bool high = (i / 7) % 2;
    s.push_back({i * 2.8, (high ? 12.0f : 2.0f) + value(rng), high ? 0.0f : 9.0f, i % 7 == 0 && i % 3 == 0});
  }
  return s;
}

// Times that go back (a clock change) in the middle of the data.
std::vector<Sample> ClockBack(std::mt19937 &rng) {
  std::vector<Sample> s = Noisy(rng);
  for (size_t i = s.size() / 2; i < s.size(); ++i) s[i].seconds -= 2400.0;
  return s;
}

// Data from a day before the page to two days after it, with gaps from seconds to an hour, so
// lines cross both page edges from points near them and from points far away.
std::vector<Sample> PastBothEdges(std::mt19937 &rng) {
  const double gaps[] = {2.6, 45.0, 600.0, 3600.0};
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_real_distribution<float> value(0.0f, 30.0f);
  std::vector<Sample> s;
  for (double t = -86400.0; t < 2 * 86400.0; t += gaps[pick(rng)]) s.push_back({t, value(rng), value(rng), false});
  return s;
}

struct ChartSetup {
  const char *name;
  TLinechartType type;
  bool log;
  bool clip;
};

void Load(TLinechart &c, const ChartSetup &setup, const std::vector<Sample> &samples) {
  c.SetSize(300, 220);
  c.SetYOffset(65);
  c.SetChartType(setup.type);
  c.SetUpColour(RgbToColour(200, 0, 0));
  c.SetDownColour(RgbToColour(0, 0, 200));
  c.SetLogYScale(setup.log);
  c.SetUseClipping(setup.clip);
  for (const Sample &s : samples) {
    if (setup.type == ltSpeed) c.AddSecondPoint(s.blank, kStart + s.seconds * kSecond, s.up * 1.5f, s.down * 2.0f + 1.0f);
    c.AddPoint(s.blank, kStart + s.seconds * kSecond, s.up, s.down);
  }
  c.SetPageStart(kStart);
}

std::string FirstDifference(const QImage &a, const QImage &b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "first differing pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "same pixels";
}

TEST(LinechartReduction, DrawsTheSamePixelsAsEveryPoint) {
  const ChartSetup setups[] = {
      {"margin clipped", ltMargin, false, true},
      {"margin log", ltMargin, true, false},
      {"crc per minute", ltCRC, false, true},
      {"crc per minute log", ltCRC, true, false},
      {"speed with attainable", ltSpeed, false, false},
      {"speed log", ltSpeed, true, false},
  };
  const std::pair<const char *, Pattern> patterns[] = {
      {"noisy", Noisy}, {"sawtooth", Sawtooth}, {"all blank", AllBlank},
      {"split columns", SplitColumns}, {"clock back", ClockBack}, {"past both edges", PastBothEdges},
  };
  const TLinechart::TGraphType styles[] = {TLinechart::gtLine, TLinechart::gtBar, TLinechart::gtDot};
  ManualClock clock;
  std::mt19937 rng(20240305);
  for (const auto &[patternName, pattern] : patterns) {
    const std::vector<Sample> samples = pattern(rng);
    for (const ChartSetup &setup : setups) {
      TLinechart chart(clock);
      Load(chart, setup, samples);
      for (const TLinechart::TGraphType style : styles) {
        for (const uint16_t thickness : {1, 3}) {
          chart.SetGraphType(style);
          chart.SetGraphThickness(thickness);
          chart.DrawEveryPoint = false;
          const QImage reduced = chart.Render();
          chart.DrawEveryPoint = true;
          const QImage every = chart.Render();
          ASSERT_EQ(reduced, every) << patternName << ", " << setup.name << ", style " << style << ", thickness "
                                    << thickness << ": " << FirstDifference(reduced, every);
        }
      }
    }
  }
}

// A page over many compressed blocks: pixel columns that hold whole blocks and parts of two,
// blank marks on block edges, a page that starts and ends inside a block, a block whose values
// fit no decimal form, and the same after the oldest blocks are dropped (the new first point
// then has no per-minute rate).
TEST(LinechartReduction, PagesOverManyBlocksDrawTheSamePixels) {
  constexpr uint32_t kBlock = SampleBlocks::kBlock;
  std::mt19937 rng(32);
  std::uniform_int_distribution<int> tenth(0, 90);
  std::uniform_real_distribution<float> any(0.0f, 30.0f);
  std::vector<Sample> samples;
  for (uint32_t i = 0; i < 100 * kBlock; ++i) {
    const uint32_t k = i % kBlock, block = i / kBlock;
    const bool blank = (block % 7 == 3 && k == 0) || (block % 7 == 5 && k == kBlock - 1) || i % 9001 == 0;
    const float up = block == 40 ? any(rng) : float(tenth(rng) / 10.0);
    const double gap = i >= 70 * kBlock + 500 ? 4000.0 : 0.0;  // an hour without samples
    samples.push_back({double(i) + gap - 3000.0, up, float(tenth(rng)) * (k % 64 == 0 ? 3 : 1), blank});
  }
  const ChartSetup setups[] = {
      {"margin clipped", ltMargin, false, true},
      {"crc per minute log", ltCRC, true, false},
      {"speed with attainable", ltSpeed, false, false},
  };
  ManualClock clock;
  for (const ChartSetup &setup : setups) {
    TLinechart chart(clock);
    Load(chart, setup, samples);
    chart.SetSize(100, 220);  // a column holds two blocks or more
    chart.SetHoursperpage(30);
    for (const int dropped : {0, 3 * int(kBlock) + 5}) {
      EXPECT_EQ(chart.DropOldest(dropped), dropped / int(kBlock) * int(kBlock));
      chart.SetPageStart(kStart + (dropped ? 0.0 : 777.5 * kSecond));
      // Dots visit every point of a column anyway: lines and bars are what the summaries draw.
      for (const TLinechart::TGraphType style : {TLinechart::gtLine, TLinechart::gtBar}) {
        if (setup.type != ltMargin && style != TLinechart::gtLine) continue;
        chart.SetGraphType(style);
        chart.SetGraphThickness(style == TLinechart::gtBar ? 1 : 3);
        chart.DrawEveryPoint = false;
        const QImage reduced = chart.Render();
        chart.DrawEveryPoint = true;
        const QImage every = chart.Render();
        ASSERT_EQ(reduced, every) << setup.name << ", style " << style << ", dropped " << dropped << ": "
                                  << FirstDifference(reduced, every);
      }
    }
  }
}

}  // namespace
}  // namespace quellar
