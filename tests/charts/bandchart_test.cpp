// The band margin chart: the value range its samples set, clipping, the legend of present
// bands, hidden bands, clearing, PNG files, and the per-column drawing giving exactly the
// picture that drawing every sample gives.
#include "charts/bandchart.h"

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "common/clock.h"

namespace quellar {
namespace {

constexpr DateTime kStart = 45356.0;  // 5 Mar 2024 00:00
constexpr double kSecond = 1.0 / kSecondsPerDay;

TBandPoint Point(double seconds, std::array<float, 5> values) {
  TBandPoint p;
  p.Time = kStart + seconds * kSecond;
  p.Values = values;
  return p;
}

struct Chart {
  ManualClock clock;
  TSNRMperband chart{clock};
  Chart() { chart.SetSize(600, 400); }
};

// Pixels of a colour inside the plot area (right of the value axis, above the time axis and
// below the legend box).
int CountColour(const QImage &image, TColor colour, int left) {
  const QRgb rgb = ToQColor(colour).rgb();
  int n = 0;
  for (int y = 90; y < image.height() - 65; ++y)
    for (int x = left; x < image.width(); ++x) n += image.pixel(x, y) == rgb;
  return n;
}

TEST(BandChart, SamplesSetTheTopOfTheAxis) {
  const struct {
    std::vector<float> largest;  // the largest value of each sample in turn
    float max;
  } cases[] = {{{12.5f}, 20.0f}, {{25.0f}, 40.0f}, {{3.0f, 9.9f}, 10.0f}, {{12.0f, 3.0f}, 20.0f},
               {{15.0f, 30.0f}, 40.0f}, {{100.0f}, 40.0f}, {{20.0f}, 20.0f}};
  for (const auto &c : cases) {
    Chart t;
    double s = 0;
    for (float v : c.largest) t.chart.AddSample(Point(s += 30, {1.0f, v, kNoBandValue, 2.0f, 0.5f}));
    EXPECT_EQ(t.chart.MaxYValue(), c.max) << c.largest.back();
  }
}

TEST(BandChart, ClippingLowersTheTopForGood) {
  Chart t;
  t.chart.AddSample(Point(0, {12.5f, 5, 5, 5, 5}));
  ASSERT_EQ(t.chart.MaxYValue(), 20.0f);
  t.chart.SetClipValue(15.0f);
  t.chart.SetUseClipping(true);
  t.chart.Render();
  EXPECT_EQ(t.chart.MaxYValue(), 15.0f);
  t.chart.SetUseClipping(false);
  t.chart.Render();
  EXPECT_EQ(t.chart.MaxYValue(), 15.0f);
}

TEST(BandChart, AbsentAndHiddenBands) {
  Chart t;
  for (int i = 0; i < 50; ++i) t.chart.AddSample(Point(i * 30.0, {2.0f + i % 3, 3.0f, 4.0f, kNoBandValue, 5.0f}));
  t.chart.SetBandVisible(2, false);
  t.chart.SetLegendPosition(TSNRMperband::lppRight);
  const QImage image = t.chart.Render();
  const int left = t.chart.XOffset() + 5;
  // Band 3 never had a value: not in the legend, nothing drawn. Band 2 is hidden: in the
  // legend, not drawn.
  EXPECT_FALSE(t.chart.BandPresent(3));
  EXPECT_TRUE(t.chart.BandPresent(2));
  EXPECT_EQ(CountColour(image, t.chart.BandColour(2), left), 0);
  EXPECT_EQ(CountColour(image, t.chart.BandColour(3), left), 0);
  EXPECT_GT(CountColour(image, t.chart.BandColour(0), left), 50);
  EXPECT_GT(CountColour(image, t.chart.BandColour(4), left), 50);
  // The legend box (right, four present bands) holds the hidden band's line.
  const int w = image.width();
  EXPECT_EQ(image.pixel(w - 40, 3 * 14), ToQColor(t.chart.BandColour(2)).rgb());
  EXPECT_EQ(image.pixel(w - 40, 4 * 14), ToQColor(t.chart.BandColour(4)).rgb());
  EXPECT_EQ(image.pixel(w - 30, 4 * 14 + 12 - 1), ToQColor(colours::Black).rgb());  // bottom of the box
}

TEST(BandChart, ClearStartsAgainFromTheFirstSlot) {
  Chart t;
  for (int i = 0; i < 1500; ++i) t.chart.AddSample(Point(i, {float(i % 7), 1, 2, 3, 4}));
  t.chart.SetPageStart(kStart);
  t.chart.Clear();
  EXPECT_EQ(t.chart.SampleCount(), 0);
  EXPECT_EQ(t.chart.MaxYValue(), 10.0f);
  EXPECT_EQ(t.chart.PageStart(), t.clock.NowDateTime());
  t.chart.AddSample(Point(7200, {3, 4, 5, 6, 7}));
  t.chart.AddSample(Point(7230, {3.5f, 4, 5, 6, 7}));
  ASSERT_EQ(t.chart.SampleCount(), 2);
  EXPECT_EQ(t.chart.Sample(0).Values[0], 3.0f);
  EXPECT_EQ(t.chart.Sample(1).Values[0], 3.5f);
  EXPECT_EQ(t.chart.PageStart(), t.chart.Sample(0).Time);  // the page shows the new samples
}

TEST(BandChart, PageFollowsTheNewestSample) {
  Chart t;
  t.chart.AddSample(Point(0, {1, 1, 1, 1, 1}));
  t.chart.AddSample(Point(3600, {1, 1, 1, 1, 1}));
  EXPECT_EQ(t.chart.PageStart(), t.chart.Sample(0).Time);
  t.chart.AddSample(Point(3 * 3600, {1, 1, 1, 1, 1}));
  EXPECT_NEAR(t.chart.PageStart(), kStart + 3600 * kSecond, 1e-9);
  // A sample that is not a number is no value.
  t.chart.AddSample(Point(3 * 3600 + 30, {std::nanf(""), 1, 1, 1, 1}));
  EXPECT_EQ(t.chart.Sample(3).Values[0], kNoBandValue);
}

TEST(BandChart, DragScrollsAFiftiethOfThePageWithinTheRecording) {
  Chart t;
  t.chart.SetHoursperpage(10);  // drag steps of 12 minutes
  const DateTime first = kStart, now = kStart + 30 * 3600 * kSecond;
  const DateTime middle = kStart + 20 * 3600 * kSecond, step = 12 * 60 * kSecond;
  t.chart.SetPageStart(middle);
  t.chart.DragTo(150, first, now);  // no button held
  EXPECT_NEAR(t.chart.PageStart(), middle, 1e-9);
  t.chart.BeginDrag(100);
  t.chart.DragTo(110, first, now);  // moved right: earlier
  EXPECT_NEAR(t.chart.PageStart(), middle - step, 1e-9);
  t.chart.DragTo(105, first, now);  // moved left: later, while a page fits before now
  t.chart.DragTo(100, first, now);  // the page reaches now: no further
  EXPECT_NEAR(t.chart.PageStart(), middle, 1e-9);
  t.chart.SetPageStart(first);
  t.chart.DragTo(120, first, now);  // not before the first sample
  EXPECT_NEAR(t.chart.PageStart(), first, 1e-9);
  t.chart.EndDrag();
  t.chart.DragTo(10, first, now);
  EXPECT_NEAR(t.chart.PageStart(), first, 1e-9);
}

TEST(BandChart, WritesPngFilesAtTheirSizes) {
  Chart t;
  for (int i = 0; i < 20; ++i) t.chart.AddSample(Point(i * 30.0, {6, 7, 8, 9, 10}));
  QTemporaryDir dir;
  EXPECT_TRUE(t.chart.SaveToPNG(dir.filePath("plain.png")));
  EXPECT_EQ(QImage(dir.filePath("plain.png")).size(), QSize(600, 400));
  t.chart.SetScaleSnap(true);
  t.chart.SetSnapWidth(300);
  t.chart.SetSnapHeight(200);
  EXPECT_TRUE(t.chart.SaveToPNG(dir.filePath("scaled.png")));
  EXPECT_EQ(QImage(dir.filePath("scaled.png")).size(), QSize(300, 200));
  EXPECT_FALSE(t.chart.SaveToPNG(dir.filePath("no/such/folder/x.png")));
}

// ---- the per-column drawing ----

using Pattern = std::function<std::vector<TBandPoint>(std::mt19937 &)>;

// Noise with values missing now and then, spikes above the axis and below zero, repeated times
// and samples before and after the page.
std::vector<TBandPoint> Noisy(std::mt19937 &rng) {
  std::uniform_real_distribution<float> value(-2.0f, 30.0f);
  std::uniform_int_distribution<int> pct(0, 99);
  std::vector<TBandPoint> s;
  double t = -300.0;
  for (int i = 0; i < 4000; ++i) {
    t += pct(rng) < 5 ? 0.0 : 1.9;
    TBandPoint p = Point(t, {});
    for (float &v : p.Values) v = pct(rng) < 6 ? kNoBandValue : pct(rng) < 3 ? 90.0f : value(rng);
    s.push_back(p);
  }
  return s;
}

// A band that keeps losing and gaining its value, one column at a time.
std::vector<TBandPoint> Flicker(std::mt19937 &) {
  std::vector<TBandPoint> s;
  for (int i = 0; i < 3000; ++i)
    s.push_back(Point(i * 2.4, {i % 5 ? 5.0f : kNoBandValue, (i / 9) % 2 ? kNoBandValue : 8.0f + i % 4,
                                i % 2 ? 0.0f : 40.0f, 3.0f, kNoBandValue}));
  return s;
}

// Times that go backwards now and then (a clock set back).
std::vector<TBandPoint> Unordered(std::mt19937 &rng) {
  std::uniform_real_distribution<float> value(0.0f, 15.0f);
  std::vector<TBandPoint> s;
  double t = 0;
  for (int i = 0; i < 2000; ++i) {
    t += i % 97 == 0 ? -400.0 : 3.3;
    s.push_back(Point(t, {value(rng), value(rng), value(rng), value(rng), value(rng)}));
  }
  return s;
}

// A page over many compressed blocks: a band missing for a whole block and on block edges, a
// block of values with no decimal form, columns holding whole blocks and parts of two.
std::vector<TBandPoint> ManyBlocks(std::mt19937 &rng) {
  constexpr uint32_t kBlock = SampleBlocks::kBlock;
  std::uniform_int_distribution<int> step(-3, 3);
  std::uniform_real_distribution<float> any(0.0f, 14.0f);
  std::array<int, 5> tenths{60, 60, 60, 60, 60};  // margins wandering between 0 and 15 dB
  std::vector<TBandPoint> s;
  for (uint32_t i = 0; i < 100 * kBlock; ++i) {
    const uint32_t k = i % kBlock, block = i / kBlock;
    TBandPoint p = Point(double(i) - 3000.0, {});
    for (size_t b = 0; b < 5; ++b) {
      tenths[b] = std::clamp(tenths[b] + step(rng), 0, 150);
      p.Values[b] = float(tenths[b] / 10.0);
    }
    if (block == 40) p.Values[0] = any(rng);
    if (block == 50 || (block % 7 == 2 && (k == 0 || k == kBlock - 1))) p.Values[2] = kNoBandValue;
    p.Values[4] = kNoBandValue;
    s.push_back(p);
  }
  return s;
}

TEST(BandChart, ColumnDrawingIsTheEveryPointPicture) {
  const struct {
    const char *name;
    Pattern pattern;
    int thickness;
    bool clip;
    int hidden;  // a band switched off, or -1
    int width;
    int hours = 2;  // per page
  } cases[] = {
      {"noisy", Noisy, 1, false, -1, 600},       {"noisy thick", Noisy, 3, false, -1, 600},
      {"noisy clipped", Noisy, 2, true, 1, 450}, {"flicker", Flicker, 1, false, -1, 600},
      {"flicker thick", Flicker, 2, false, 3, 300}, {"unordered", Unordered, 1, false, -1, 600},
      {"many blocks", ManyBlocks, 1, false, -1, 100, 30},  {"many blocks clipped", ManyBlocks, 2, true, 1, 100, 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(5);
    Chart t;
    t.chart.SetSize(c.width, 400);
    t.chart.SetGraphThickness(uint16_t(c.thickness));
    t.chart.SetHoursperpage(uint16_t(c.hours));
    t.chart.SetClipValue(15.0f);
    t.chart.SetUseClipping(c.clip);
    if (c.hidden >= 0) t.chart.SetBandVisible(c.hidden, false);
    for (const TBandPoint &p : c.pattern(rng)) t.chart.AddSample(p);
    t.chart.SetPageStart(kStart + (c.hours > 2 ? 777.5 * kSecond : 0.0));  // long pages start inside a block
    const QImage reduced = t.chart.Render();
    t.chart.DrawEveryPoint = true;
    const QImage every = t.chart.Render();
    ASSERT_EQ(reduced.size(), every.size());
    EXPECT_TRUE(reduced == every);
  }
}

}  // namespace
}  // namespace quellar
