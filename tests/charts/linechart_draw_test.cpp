// The picture of the line chart, checked at computed pixel positions. A 600 x 400 chart with
// YOffset 65 has its time axis at y 335; the bottom line of the values is row 334 and with
// ten label steps a step is round(325 / 10 - 0.5) = 32 pixels high.
#include <QImage>
#include <gtest/gtest.h>

#include "charts/chartcanvas.h"
#include "charts/linechart.h"
#include "charts/timepage.h"
#include "common/clock.h"

namespace quellar {
namespace {

constexpr DateTime kT0 = 45356.5;  // 5 Mar 2024 12:00
constexpr DateTime kMinute = 1.0 / 1440.0;
constexpr TColor kUp = RgbToColour(220, 0, 0);
constexpr TColor kDown = RgbToColour(0, 0, 220);
constexpr int kBottom = 334;

struct Picture {
  QImage image;
  TimePage page;

  bool Is(int64_t x, int64_t y, TColor c) const { return image.pixel(int(x), int(y)) == ToQColor(c).rgb(); }
  int Count(TColor c) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += Is(x, y, c);
    return n;
  }
  int64_t X(DateTime t) const { return page.X(t); }
};

Picture Draw(TLinechart &chart) {
  Picture p;
  chart.DrawChart(p.image);
  p.page = LayoutTimePage(chart.Width(), chart.Height(), chart.XOffset(), chart.YOffset(), chart.Hoursperpage(),
                          chart.PageStart());
  return p;
}

class LinechartDraw : public ::testing::Test {
 protected:
  LinechartDraw() {
    chart.SetSize(600, 400);
    chart.SetUpColour(kUp);
    chart.SetDownColour(kDown);
    chart.SetShowLegend(false);
    chart.SetPlotDownstream(false);
  }
  // A flat upstream line of value v from t0 over `minutes`.
  void Flat(float v, int minutes = 60) {
    chart.AddPoint(false, kT0, v, 0);
    chart.AddPoint(false, kT0 + minutes * kMinute, v, 0);
  }

  ManualClock clock;
  TLinechart chart{clock};
};

TEST_F(LinechartDraw, DrawsFrameAxesAndLegendButNoCurveBelowTwoPoints) {
  chart.SetShowLegend(true);
  chart.SetPlotDownstream(true);
  chart.SetLinechartColour(RgbToColour(230, 230, 230));
  for (int points = 0; points < 2; ++points) {
    if (points == 1) chart.AddPoint(false, kT0, 5, 5);
    const Picture p = Draw(chart);
    const int x0 = chart.XOffset(), w = 600;
    EXPECT_TRUE(p.Is(5, 100, RgbToColour(230, 230, 230)));           // background
    EXPECT_TRUE(p.Is(x0, 100, colours::Black));                        // plot frame
    EXPECT_TRUE(p.Is(x0 + 3, 200, colours::LightYellow));               // plot area
    EXPECT_TRUE(p.Is(x0 + 5, 335 + 4, colours::Black));                 // first time tick
    EXPECT_TRUE(p.Is(w - 110, 5, colours::Black));                      // legend box
    EXPECT_TRUE(p.Is(w - 100, 15, kUp) && p.Is(w - 100, 16, kUp));    // legend lines, 2 wide
    EXPECT_TRUE(p.Is(w - 100, 30, kDown));
    EXPECT_EQ(p.Count(kUp), 22 * 2);  // only the legend line: 21 long, drawn with a 2-pixel nib
  }
  chart.SetLegendPosition(TLinechart::lplLeft);
  EXPECT_TRUE(Draw(chart).Is(chart.XOffset() + 5, 5, colours::Black));
}

TEST_F(LinechartDraw, PageWithOnePointDrawsOnlyItsBarOrDot) {
  chart.AddPoint(false, kT0, 4, 0);
  chart.AddPoint(false, kT0 + 60 * kMinute, 6, 0);
  chart.AddPoint(false, kT0 + 180 * kMinute, 5, 0);
  chart.SetPageStart(kT0 + 120 * kMinute);  // only the last point is on the page
  const int y = kBottom - 5 * 32;
  for (const auto style : {TLinechart::gtLine, TLinechart::gtBar, TLinechart::gtDot}) {
    chart.SetGraphType(style);
    const Picture p = Draw(chart);
    const int64_t x = p.X(kT0 + 180 * kMinute);
    EXPECT_EQ(p.Is(x, y, kUp), style != TLinechart::gtLine) << style;
    EXPECT_EQ(p.Is(x, 300, kUp), style == TLinechart::gtBar) << style;
    EXPECT_EQ(p.Count(kUp), style == TLinechart::gtLine ? 0 : style == TLinechart::gtBar ? 335 - y + 1 : 21) << style;
  }
  chart.SetPageStart(kT0 + 200 * kMinute);  // the last point lies before the page
  EXPECT_EQ(Draw(chart).Count(kUp), 0);
}

TEST_F(LinechartDraw, PlacesTheLineFromPageStartToPageEnd) {
  chart.AddPoint(false, kT0, 5, 0);
  chart.AddPoint(false, kT0 + 120 * kMinute, 5, 0);
  const Picture p = Draw(chart);
  const int x0 = chart.XOffset(), step = (600 - x0 - 15) / 12;
  EXPECT_EQ(p.page.lastX, x0 + 5 + 12 * step);
  EXPECT_TRUE(p.Is(x0 + 5, kBottom - 160, kUp));
  EXPECT_TRUE(p.Is(p.page.lastX, kBottom - 160, kUp));
  EXPECT_FALSE(p.Is(p.page.lastX + 1, kBottom - 160, kUp));
  EXPECT_FALSE(p.Is(x0 + 4, kBottom - 160, kUp));
}

// A recording begun at any second of a minute: the page starts with that minute, so its
// first time label (the page start to the minute) never lies after the first sample, and the
// first sample is drawn where it belongs, from the first tick on.
TEST_F(LinechartDraw, TheFirstPageHoldsTheFirstSampleWhateverItsSecond) {
  for (const int second : {0, 29, 30, 59}) {
    SCOPED_TRACE(second);
    chart.Clear();
    const DateTime first = kT0 + 7 * kMinute + second / kSecondsPerDay;
    for (int k = 0; k < 3; ++k) chart.AddPoint(false, first + k * 30 / kSecondsPerDay, 5, 0);
    EXPECT_NEAR(chart.PageStart(), kT0 + 7 * kMinute, 1e-9);
    const Picture p = Draw(chart);
    EXPECT_GE(p.X(first), chart.XOffset() + 5);
    EXPECT_TRUE(p.Is(p.X(first), kBottom - 5 * 32, kUp));
  }
}

TEST_F(LinechartDraw, AutoscaleChoosesRoundLabelSteps) {
  struct Case {
    float value;
    int row;  // ten steps of 32 pixels over a scale of 10, 20 or 200
  } cases[] = {{7, kBottom - 7 * 32}, {10.4f, kBottom - 166}, {150, kBottom - 240}};
  for (const Case &c : cases) {
    chart.Clear();
    chart.SetMaxYValue(10);
    Flat(c.value);
    const Picture p = Draw(chart);
    const int64_t x = p.X(kT0 + 30 * kMinute);
    EXPECT_TRUE(p.Is(x, c.row, kUp)) << c.value;
    EXPECT_FALSE(p.Is(x, c.row - 1, kUp) || p.Is(x, c.row + 1, kUp)) << c.value;
  }
}

TEST_F(LinechartDraw, ErrorChartsPlotPerMinuteUnlessPerSample) {
  chart.SetChartType(ltCRC);
  chart.SetAutoscale(false);  // a fixed axis 0..10: 32 pixels per unit
  chart.SamplesPerMinute = 1.0f;
  const double seconds[] = {0, 30, 60, 120};
  for (const double s : seconds) chart.AddPoint(false, kT0 + s / kSecondsPerDay, 3, 0);
  for (const bool perSample : {false, true}) {
    chart.SetPerSample(perSample);
    const Picture p = Draw(chart);
    const int64_t x1 = p.X(kT0 + 30 / kSecondsPerDay), x3 = p.X(kT0 + 120 / kSecondsPerDay);
    EXPECT_EQ(p.Is(x1, kBottom - 6 * 32, kUp), !perSample);  // 3 in 30 s: 6 per minute
    EXPECT_EQ(p.Is(x1, kBottom - 3 * 32, kUp), perSample);
    EXPECT_TRUE(p.Is(x3, kBottom - 3 * 32, kUp));             // 3 in 60 s
    EXPECT_EQ(p.Is(p.X(kT0), kBottom, kUp), !perSample);       // the first point counts 0
  }
}

TEST_F(LinechartDraw, ClipsOnLinearAxesOnly) {
  chart.SetUseClipping(true);  // ClipValue 20
  chart.AddPoint(false, kT0, 35, 0);
  EXPECT_TRUE(chart.AddPoint(false, kT0 + 60 * kMinute, 35, 0));
  const int64_t x = Draw(chart).X(kT0 + 30 * kMinute);
  EXPECT_TRUE(Draw(chart).Is(x, kBottom - 320, kUp));  // at 20 on a scale of 20
  chart.SetLogYScale(true);
  // Two decades of round(325 / 2) pixels: 35 at log10(35) x 162.
  EXPECT_TRUE(Draw(chart).Is(x, kBottom - 250, kUp));
}

TEST_F(LinechartDraw, LogErrorChartPutsZeroOnTheBottomWithoutALineAlongIt) {
  chart.SetChartType(ltCRC);
  chart.SetPerSample(true);
  chart.SetLogYScale(true);
  const float values[] = {0, 0, 0, 10};
  for (int i = 0; i < 4; ++i) chart.AddPoint(false, kT0 + i * 10 * kMinute, values[i], 0);
  const Picture p = Draw(chart);
  for (int64_t x = p.X(kT0); x < p.X(kT0 + 20 * kMinute); ++x) EXPECT_FALSE(p.Is(x, kBottom, kUp)) << x;
  EXPECT_TRUE(p.Is(p.X(kT0 + 20 * kMinute), kBottom, kUp));     // where the rise starts
  EXPECT_TRUE(p.Is(p.X(kT0 + 30 * kMinute), kBottom - 216, kUp));  // 10: two of three decades of 108
}

TEST_F(LinechartDraw, GapsAndAttainableRatesUseThinOrDottedPens) {
  chart.SetChartType(ltSpeed);
  chart.SetMaxYValue(10000);  // ten steps of 1000
  chart.SetGraphThickness(3);
  for (int i = 0; i < 3; ++i) {
    chart.AddSecondPoint(i == 2, kT0 + i * 30 * kMinute, 2000, 0);
    chart.AddPoint(i == 2, kT0 + i * 30 * kMinute, 1000, 0);
  }
  Picture p = Draw(chart);
  const int64_t solid = p.X(kT0 + 15 * kMinute), gap = p.X(kT0 + 45 * kMinute);
  const int row = kBottom - 32, attainable = kBottom - 64;
  EXPECT_TRUE(p.Is(solid, row - 1, kUp) && p.Is(solid, row + 1, kUp));  // 3 wide
  EXPECT_TRUE(p.Is(gap, row, kUp));                                     // after the gap: 1 wide
  EXPECT_FALSE(p.Is(gap, row - 1, kUp) || p.Is(gap, row + 1, kUp));
  EXPECT_TRUE(p.Is(solid, attainable, kUp) && p.Is(solid + 1, attainable, kUp));  // thin, solid

  chart.SetGraphThickness(1);
  p = Draw(chart);
  EXPECT_TRUE(p.Is(solid, row, kUp) && p.Is(solid + 1, row, kUp));             // solid
  EXPECT_NE(p.Is(gap, row, kUp), p.Is(gap + 1, row, kUp));                     // dotted
  EXPECT_NE(p.Is(solid, attainable, kUp), p.Is(solid + 1, attainable, kUp));   // dotted
  EXPECT_FALSE(p.Is(gap, attainable, kUp) || p.Is(gap + 1, attainable, kUp));  // a gap is not drawn
}

TEST_F(LinechartDraw, LeftMarginGrowsWithTheLargestValue) {
  QImage probe(8, 8, QImage::Format_RGB32);
  probe.setDotsPerMeterX(3780);
  probe.setDotsPerMeterY(3780);
  ChartCanvas canvas(probe, chart.FontName());
  Flat(9);
  Draw(chart);
  const int narrow = chart.XOffset();
  EXPECT_EQ(narrow, canvas.TextWidth(QStringLiteral("90"), 8) + 25);
  chart.AddPoint(false, kT0 + 90 * kMinute, 12345, 0);
  Draw(chart);
  EXPECT_EQ(chart.XOffset(), canvas.TextWidth(QStringLiteral("123450"), 8) + 25);
  EXPECT_GT(chart.XOffset(), narrow);
}

}  // namespace
}  // namespace quellar
