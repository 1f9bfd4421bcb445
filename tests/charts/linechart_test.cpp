// Points, paging, property rules and the mouse operations of the line chart.
#include <QObject>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

#include "charts/linechart.h"
#include "charts/linecharts.h"
#include "common/clock.h"

namespace quellar {
namespace {

// Tests the line chart with a ManualClock: adding points (clip reports, autoscale, rounded axis
// bottom, paging, second points, undrawable values), Clear, the property setters with their limits
// and the Changed signal, wheel and drag scrolling bounded by the recording start and now, and the
// designer values of the LineCharts set. Each test builds its own clock and chart, so no state
// carries from one test to the next. Times are DateTime days, so kHour is one twenty-fourth and
// kT0 is noon.
constexpr DateTime kT0 = 45356.5;  // 5 Mar 2024 12:00
constexpr DateTime kHour = 1.0 / 24.0;

TEST(LinechartPoints, AddPointReportsClippingAndAutoscales) {
  struct Case {
    float up, down;
    bool autoscale;
    bool clipped;
    float max, min;
  } cases[] = {
      {5, 7, true, false, 10, 0},        // inside the axis: nothing moves
      {5, 25, true, true, 26.25f, 0},    // above ClipValue 20 and MaxYValue: max x 1.05
      {-1.0f, 3, true, false, 10, -2},   // round(-1.5) goes to the even -2
      {-2.0f, 3, true, false, 10, -2},   // round(-2.5) as well
      {-2.6f, 3, true, false, 10, -3},
      {5, 25, false, true, 10, 0},       // without Autoscale the axis stays
  };
  ManualClock clock;
  for (const Case &c : cases) {
    TLinechart chart(clock);
    chart.SetAutoscale(c.autoscale);
    // AddPoint returns whether a value was clipped, here only when a value passes ClipValue 20.
    EXPECT_EQ(chart.AddPoint(false, kT0, c.up, c.down), c.clipped) << c.up << " " << c.down;
    EXPECT_FLOAT_EQ(chart.MaxYValue(), c.max) << c.up << " " << c.down;
    EXPECT_FLOAT_EQ(chart.MinYValue(), c.min) << c.up << " " << c.down;
    EXPECT_FLOAT_EQ(chart.RunningMax(), std::max({c.up, c.down, 0.0f}));
  }
}

TEST(LinechartPoints, PagesAfterHoursperpageAndStoresTheAttainableRates) {
  ManualClock clock;
  TLinechart chart(clock);
  chart.SetChartType(ltSpeed);
  chart.SetHoursperpage(2);
  chart.AddSecondPoint(false, kT0, 1200, 24000);  // belongs to the point added next
  EXPECT_EQ(chart.PointCount(), 0);
  chart.AddPoint(false, kT0, 1000, 20000);
  EXPECT_DOUBLE_EQ(chart.PageStart(), kT0);
  chart.AddPoint(true, kT0 + 1.5 * kHour, 900, 19000);
  EXPECT_DOUBLE_EQ(chart.PageStart(), kT0);  // still within the first page
  chart.AddSecondPoint(false, kT0 + 5 * kHour, 50000, 60000);  // no paging
  EXPECT_DOUBLE_EQ(chart.PageStart(), kT0);
  chart.AddPoint(false, kT0 + 5 * kHour, 1100, 21000);
  // Worked: the point at kT0 + 5 h lies past the page end kT0 + 2 h, so the page moves until it
  // ends at the new point: 5 h − 2 h = kT0 + 3 h.
  EXPECT_DOUBLE_EQ(chart.PageStart(), kT0 + 5 * kHour - 2 * kHour);

  ASSERT_EQ(chart.PointCount(), 3);
  EXPECT_TRUE(chart.Point(1).DrawBlank);
  EXPECT_FLOAT_EQ(chart.Point(2).Down, 21000);
  EXPECT_FLOAT_EQ(chart.SecondPoint(0).Down, 24000);
  // Point 1 never got a second point, so it reads zero; index 7 lies past the three points and
  // also reads zero.
  EXPECT_FLOAT_EQ(chart.SecondPoint(1).Down, 0);  // a sample without attainable rates
  EXPECT_FLOAT_EQ(chart.SecondPoint(2).Up, 50000);
  EXPECT_FLOAT_EQ(chart.SecondPoint(7).Up, 0);
  EXPECT_FLOAT_EQ(chart.RunningMax(), 60000);
  // 63000 = 60000 × 1.05, the same autoscale factor, reached through the second point's Down
  // value.
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 63000);
  EXPECT_FLOAT_EQ(chart.LatestPoint().Up, 1100);
}

TEST(LinechartPoints, ClearForgetsThePointsButKeepsTheAxis) {
  ManualClock clock;
  TLinechart chart(clock);
  chart.AddPoint(false, kT0, 30, 2);
  clock.AdvanceMs(60000);
  chart.Clear();
  EXPECT_EQ(chart.PointCount(), 0);
  EXPECT_FLOAT_EQ(chart.RunningMax(), 0);
  // 31.5 = 30 × 1.05 is left over from the first point, while the page start moves to the clock's
  // current time.
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 31.5f);
  EXPECT_DOUBLE_EQ(chart.PageStart(), clock.NowDateTime());
  chart.AddPoint(false, kT0 + kHour, 4, 3);
  // An empty chart takes its page start from the first point added, as in the paging test.
  EXPECT_DOUBLE_EQ(chart.PageStart(), kT0 + kHour);
}

TEST(LinechartPoints, KeepsUndrawableValuesAsTheNearestDrawableOnes) {
  ManualClock clock;
  TLinechart chart(clock);
  // NaN is kept as 0 and −infinity as −FLT_MAX; non-finite or far-off times are refused and not
  // counted.
  chart.AddPoint(false, kT0, std::nanf(""), -INFINITY);
  EXPECT_FLOAT_EQ(chart.Point(0).Up, 0);
  EXPECT_FLOAT_EQ(chart.Point(0).Down, -FLT_MAX);
  EXPECT_FALSE(chart.AddPoint(false, std::nan(""), 1, 1));  // not a time: refused
  EXPECT_FALSE(chart.AddPoint(false, 1e300, 1, 1));
  EXPECT_EQ(chart.PointCount(), 1);
  EXPECT_FALSE(chart.Render().isNull());
}

TEST(LinechartProperties, SettersFollowTheirRulesAndSignalChanges) {
  ManualClock clock;
  TLinechart chart(clock);
  int changes = 0;
  QObject::connect(&chart, &TLinechart::Changed, [&] { ++changes; });

  chart.SetMaxYValue(0.5f);  // not above MinYValue + 0.5
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 10);
  chart.SetMaxYValue(0.51f);
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 0.51f);
  chart.SetMaxYValue(10);
  chart.SetMinYValue(9.5f);  // not below MaxYValue - 0.5
  EXPECT_FLOAT_EQ(chart.MinYValue(), 0);
  // Only the two accepted SetMaxYValue calls signal; the refused setters change nothing and emit
  // nothing.
  EXPECT_EQ(changes, 2);

  chart.SetClipValue(150);
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 150);
  // Lowering the clip value leaves the axis that the higher clip value widened.
  chart.SetClipValue(50);
  EXPECT_FLOAT_EQ(chart.MaxYValue(), 150);

  chart.SetLogYScale(true);  // a margin chart keeps its bottom
  EXPECT_FLOAT_EQ(chart.MinYValue(), 0);
  chart.SetLogYScale(false);
  chart.SetChartType(ltCRC);
  chart.SetLogYScale(true);
  EXPECT_FLOAT_EQ(chart.MinYValue(), 0.1f);

  // Margins are accepted only below half the size (200 x 150).
  chart.SetXOffset(100);
  // The refused offset leaves the previous value 40.
  EXPECT_EQ(chart.XOffset(), 40);
  chart.SetXOffset(99);
  EXPECT_EQ(chart.XOffset(), 99);
  chart.SetYOffset(75);
  EXPECT_EQ(chart.YOffset(), 65);
  chart.SetHoursperpage(0);
  EXPECT_EQ(chart.Hoursperpage(), 2);

  changes = 0;
  // Setting a value equal to the current one emits no Changed; only the switch to green counts.
  chart.SetPageStart(chart.PageStart());
  chart.SetGraphType(TLinechart::gtLine);
  chart.SetUpColour(colours::Black);
  EXPECT_EQ(changes, 0);
  chart.SetUpColour(colours::Green);
  EXPECT_EQ(changes, 1);
}

TEST(LinechartMouse, WheelAndDragScrollWithinTheirBounds) {
  ManualClock clock;
  TLinechart chart(clock);
  chart.SetHoursperpage(10);  // wheel steps of 1 hour, drag steps of 12 minutes
  const DateTime start = kT0, now = kT0 + 30 * kHour;
  chart.SetPageStart(kT0 + 2.5 * kHour);

  // Worked: two steps back from 2.5 h give 0.5 h.
  chart.Wheel(-2, start, now);
  EXPECT_NEAR(chart.PageStart(), kT0 + 0.5 * kHour, 1e-9);
  chart.Wheel(-1, start, now);  // not before the recording began
  EXPECT_NEAR(chart.PageStart(), start, 1e-9);
  // With the recording begun 39 s after kT0, the first page starts on the whole minute at kT0.
  chart.SetPageStart(kT0 + 0.5 * kHour);  // a recording begun at 39 s: its first page, whole minutes
  chart.Wheel(-1, start + 39 / kSecondsPerDay, now);
  EXPECT_NEAR(chart.PageStart(), start, 1e-9);
  chart.Wheel(3, start, now);
  EXPECT_NEAR(chart.PageStart(), kT0 + 3 * kHour, 1e-9);
  // This page ends at 20 h + 10 h = 30 h, which is now, so a step forward is refused.
  chart.SetPageStart(kT0 + 20 * kHour);  // the page reaches now: no further
  chart.Wheel(1, start, now);
  EXPECT_NEAR(chart.PageStart(), kT0 + 20 * kHour, 1e-9);

  chart.DragTo(50, start, now);  // no button held
  EXPECT_NEAR(chart.PageStart(), kT0 + 20 * kHour, 1e-9);
  chart.BeginDrag(100);
  chart.DragTo(100, start, now);
  chart.DragTo(110, start, now);  // moved right: earlier
  // A 10-pixel move to the right moves the page 0.2 h earlier.
  EXPECT_NEAR(chart.PageStart(), kT0 + 19.8 * kHour, 1e-9);
  chart.DragTo(105, start, now);  // moved left: later, while a page fits before now
  chart.DragTo(100, start, now);
  // The two leftward moves add back the 0.2 h, which stops where the page again reaches now.
  EXPECT_NEAR(chart.PageStart(), kT0 + 20 * kHour, 1e-9);
  chart.EndDrag();
  // After EndDrag, moves no longer scroll.
  chart.DragTo(200, start, now);
  EXPECT_NEAR(chart.PageStart(), kT0 + 20 * kHour, 1e-9);
}

TEST(LineCharts, StartWithTheirDesignerValues) {
  ManualClock clock;
  LineCharts charts(clock);
  // The set holds 13 charts.
  EXPECT_EQ(charts.All().size(), 13u);
  EXPECT_EQ(charts.Speedchart1.ChartType(), ltSpeed);
  EXPECT_FLOAT_EQ(charts.Speedchart1.MaxYValue(), 10000);
  EXPECT_FLOAT_EQ(charts.FECchart.MaxYValue(), 100);
  EXPECT_FLOAT_EQ(charts.FECchart.ClipValue(), 100);
  EXPECT_FLOAT_EQ(charts.OHFErrChart.MinYValue(), 0.1f);
  EXPECT_TRUE(charts.TrafficperminChart.LogYScale());
  EXPECT_EQ(charts.rtxucChart.YCaption(), QStringLiteral("rtx_uc"));
  EXPECT_EQ(charts.SESchart.UpColour(), colours::Black);
  EXPECT_EQ(charts.Marginchart.DownColour(), colours::Red);

  charts.Swapsperminchart.AddPoint(false, kT0, 80, 2);
  charts.ResetGraphs();
  EXPECT_EQ(charts.Swapsperminchart.PointCount(), 0);
  // ResetGraphs empties the points and puts back the designer axis of 20, undoing the growth from
  // the value 80.
  EXPECT_FLOAT_EQ(charts.Swapsperminchart.MaxYValue(), 20);
  EXPECT_FLOAT_EQ(charts.Marginchart.MaxYValue(), 10);
}

}  // namespace
}  // namespace quellar
