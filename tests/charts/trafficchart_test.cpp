// TTraffic: its stores, scale ladders, the two text layouts and what the drawing puts where.

#include <gtest/gtest.h>

#include <QRect>
#include <QTemporaryDir>
#include <climits>

#include "charts/trafficchart.h"
#include "common/clock.h"

namespace quellar {
namespace {

struct ChartRig {
  ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(12, 0))};
  TTraffic chart{clock};
};

TEST(TrafficChart, ScaleLaddersGrowOnlyAndResetWhereSaid) {
  const std::tuple<int64_t, int64_t, int64_t> hourly[] = {{10, 5, 10}, {10, 11, 20}, {10, 3600, 4000}, {40, 30, 40}, {10, 401, 1000}};
  for (auto [cur, v, want] : hourly) EXPECT_EQ(GrowHourlyScale(cur, v), want) << v;
  const std::tuple<int64_t, int64_t, int64_t> traffic[] = {
      {10, 10, 10}, {10, 11, 40}, {10, 4000, 4000}, {10, 4001, 10000}, {100000, 5, 100000}, {10, 1000001, 2000000}};
  for (auto [cur, v, want] : traffic) EXPECT_EQ(GrowTrafficScale(cur, v), want) << v;

  ChartRig r;
  r.chart.SetDayTraffic(0, 3, 5, 4100);
  EXPECT_EQ(r.chart.DailyScale(), 10000);
  r.chart.SetMonthTraffic(4, 1, 350);
  EXPECT_EQ(r.chart.MonthlyScale(), 400);
  // Month (0, 0) clears the current month's days and the daily scale.
  r.chart.SetMonthTraffic(3, 0, 0);
  int64_t up = -1, down = -1;
  r.chart.GetDayTraffic(0, 3, up, down);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(r.chart.DailyScale(), 10);
}

TEST(TrafficChart, HourlyErroredSeconds) {
  ChartRig r;
  r.chart.SetHourES(0, 5, 4000, 12);  // above 3600: stored as 0
  uint16_t up = 1, down = 1;
  r.chart.GetHourES(0, 5, up, down);
  EXPECT_EQ(up, 0);
  EXPECT_EQ(down, 12);
  EXPECT_EQ(r.chart.HourlyScale(), 20);
  r.chart.SetHourES(0, 6, 3600, 0);
  EXPECT_EQ(r.chart.HourlyScale(), 4000);
  r.chart.ShiftESDays(2);
  r.chart.GetHourES(2, 6, up, down);
  EXPECT_EQ(up, 3600);
  r.chart.GetHourES(0, 6, up, down);
  EXPECT_EQ(up, 0);
  EXPECT_EQ(r.chart.HourlyScale(), 10);
  r.chart.ShiftESDays(100);  // day 2 moves past the last day and drops out
  r.chart.GetHourES(101, 6, up, down);
  EXPECT_EQ(up, 0);
}

TEST(TrafficChart, NewMonthAdvancesFirstMonthOverTheYearEnd) {
  ChartRig r;
  r.chart.SetFirstMonth(fmDec);
  r.chart.SetFirstYear(2025);
  r.chart.SetMonthTraffic(12, 7, 8);
  r.chart.SetMonthTraffic(1, 1, 2);
  r.chart.SetDayTraffic(0, 9, 3, 4);
  r.chart.NewMonth();
  EXPECT_EQ(r.chart.FirstMonth(), fmJan);
  EXPECT_EQ(r.chart.FirstYear(), 2026);
  int64_t up = 0, down = 0;
  r.chart.GetMonthTraffic(11, up, down);
  EXPECT_EQ(down, 8);
  r.chart.GetMonthTraffic(12, up, down);
  EXPECT_EQ(down, 0);
  r.chart.GetDayTraffic(1, 9, up, down);
  EXPECT_EQ(down, 4);
  r.chart.GetDayTraffic(0, 9, up, down);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(r.chart.MonthOfSlot(12), (std::pair<int, int>{2026, 12}));
}

TEST(TrafficChart, TrafficTextRoundTripAndDamagedTextClearsEverything) {
  ChartRig r;
  r.chart.SetDayTraffic(0, 1, 11, 12);
  r.chart.SetDayTraffic(1, 31, 21, 22);
  r.chart.SetMonthTraffic(12, 5001, 5002);
  const QByteArray text = r.chart.TrafficText();
  const QList<QByteArray> lines = text.split('\n');
  ASSERT_EQ(lines.size(), 32);  // 31 lines and the final newline
  EXPECT_EQ(lines[0], "11,12,0,0,0,0");
  EXPECT_EQ(lines[11], "0,0,0,0,5001,5002");
  EXPECT_EQ(lines[30], "0,0,21,22,0,0");

  ChartRig back;
  ASSERT_TRUE(back.chart.RestoreTrafficText(text));
  EXPECT_EQ(back.chart.TrafficText(), text);
  EXPECT_EQ(back.chart.MonthlyScale(), 10000);

  QByteArray damaged = text;
  damaged.replace("5001", "50x1");
  EXPECT_FALSE(back.chart.RestoreTrafficText(damaged));
  EXPECT_EQ(back.chart.TrafficText(), ChartRig().chart.TrafficText());  // all zero
  EXPECT_FALSE(back.chart.RestoreTrafficText(text.left(text.size() / 2)));
}

TEST(TrafficChart, ErroredSecondsTextRoundTrip) {
  ChartRig r;
  r.chart.SetHourES(0, 1, 5, 6);
  r.chart.SetHourES(100, 24, 3600, 7);
  r.chart.SetHourES(101, 24, 9, 9);  // day 101 is not kept in the file
  const QByteArray text = r.chart.ESText(46000.5);
  const QList<QByteArray> lines = text.split('\n');
  ASSERT_EQ(lines.size(), 1 + 101 * 25 + 1);
  EXPECT_EQ(lines[0], "46000.5");
  EXPECT_EQ(lines[1], "Days ago = 0");
  EXPECT_EQ(lines[2], "5,6");
  EXPECT_EQ(lines[1 + 100 * 25], "Days ago = 100");
  EXPECT_EQ(lines[1 + 100 * 25 + 24], "3600,7");

  ChartRig back;
  ASSERT_TRUE(back.chart.RestoreESText(text));
  uint16_t up = 0, down = 0;
  back.chart.GetHourES(100, 24, up, down);
  EXPECT_EQ(up, 3600);
  EXPECT_EQ(back.chart.HourlyScale(), 10);  // regrown from day 0 only

  // An unreadable hour line reads as 0,0; a truncated file keeps what it read.
  QByteArray damaged = text;
  damaged.replace("\n5,6\n", "\nfive,6\n");
  ChartRig third;
  EXPECT_TRUE(third.chart.RestoreESText(damaged));
  third.chart.GetHourES(0, 1, up, down);
  EXPECT_EQ(down, 0);
  ChartRig fourth;
  EXPECT_FALSE(fourth.chart.RestoreESText(text.left(80)));
  fourth.chart.GetHourES(0, 1, up, down);
  EXPECT_EQ(up, 5);
}

QRgb Colour(TColor c) { return ToQColor(c).rgb(); }

// Columns of the bars: the pixel a little above the axis in the middle of each half of a slot.
TEST(TrafficChart, DailyBarsSitInTheirSlotsWithTheRightHeights) {
  ChartRig r;
  r.chart.SetSize(600, 400);
  r.chart.SetShowLegend(false);
  r.chart.SetDayTraffic(0, 1, 20, 40);  // scale 40: the Down bar of day 1 reaches the top line
  r.chart.SetDayTraffic(0, 31, 0, 10);
  QImage image = r.chart.Render();
  ASSERT_EQ(image.size(), QSize(600, 400));
  const int axisY = 400 - r.chart.YOffset();
  const int pxStep = (axisY - 8) / 10;
  const int x1 = r.chart.SlotPosition(1), x2 = r.chart.SlotPosition(2);
  const int slotW = x2 - x1;
  EXPECT_EQ(r.chart.SlotPosition(1), r.chart.XOffset() + 5);
  EXPECT_EQ(r.chart.SlotPosition(33), 0);
  // Up bar: half height; Down bar: full height.
  EXPECT_EQ(image.pixel(x1 + 2, axisY - 2), Colour(colours::Green));
  EXPECT_EQ(image.pixel(x1 + 2, axisY - 5 * pxStep + 2), Colour(colours::Green));
  EXPECT_NE(image.pixel(x1 + 2, axisY - 5 * pxStep - 3), Colour(colours::Green));
  EXPECT_EQ(image.pixel(x1 + slotW - 2, axisY - 10 * pxStep + 2), Colour(colours::Red));
  // Day 31: only a quarter-height Down bar.
  const int x31 = r.chart.SlotPosition(31);
  EXPECT_EQ(image.pixel(x31 + slotW - 2, axisY - 2), Colour(colours::Red));
  EXPECT_NE(image.pixel(x31 + 1, axisY - 2), Colour(colours::Green));
}

TEST(TrafficChart, MonthlyViewWithALimitDrawsThreeBarsAndTheLimitLine) {
  ChartRig r;
  r.chart.SetGraphType(utMonthly);
  r.chart.SetMonthTraffic(12, 1000, 3000);  // scale 4000 MB: shown as 4 GB
  r.chart.SetMonthlyLimit(2);
  r.chart.SetMonthlyLimitDownOnly(false);
  QImage image = r.chart.Render();
  const int axisY = 400 - r.chart.YOffset();
  const int x12 = r.chart.SlotPosition(12), slotW = r.chart.SlotPosition(13) - x12, third = slotW / 3;
  EXPECT_EQ(image.pixel(x12 + third / 2, axisY - 2), Colour(colours::Green));
  EXPECT_EQ(image.pixel(x12 + third + third / 2, axisY - 2), Colour(colours::Red));
  EXPECT_EQ(image.pixel(x12 + 2 * third + third / 2, axisY - 2), Colour(r.chart.BothColour()));
  // The limit line half way up (2 of 4 GB), across the plot area.
  const int y = axisY - int(std::lround((axisY - 5) * 2 / 4.0));
  EXPECT_EQ(image.pixel(r.chart.XOffset() + 20, y), Colour(r.chart.LimitColour()));
}

// The pixels where two pictures differ, as a rectangle (null when none).
QRect Difference(const QImage &a, const QImage &b, int fromX = 0, int toX = INT_MAX) {
  QRect r;
  for (int y = 0; y < a.height(); ++y)
    for (int x = fromX; x < std::min(a.width(), toX); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
  return r;
}

// Each label's footprint is found by drawing the picture twice with only that label changed.
TEST(TrafficChart, VersionKeepsClearOfTheYearsAndMonthsBelowTheMonthlyBars) {
  for (const int width : {840, 600, 420}) {
    SCOPED_TRACE(width);
    ChartRig r;
    r.chart.SetGraphType(utMonthly);
    r.chart.SetFirstMonth(fmAug);
    r.chart.SetSize(width, 330);
    const auto draw = [&](const QString &version, uint16_t year) {
      r.chart.SetVersionString(version);
      r.chart.SetFirstYear(year);
      return r.chart.Render();
    };
    const QString version = QStringLiteral("Quellar v1.23.4");
    const QImage base = draw(version, 2012);
    const QRect versionBox = Difference(base, draw(QString(), 2012));
    const QImage otherYears = draw(version, 3987);  // every digit of both years differs
    const int middle = width / 2;
    const QRect firstYear = Difference(base, otherYears, 0, middle), lastYear = Difference(base, otherYears, middle);
    ASSERT_FALSE(firstYear.isNull());
    ASSERT_FALSE(lastYear.isNull());
    // The year of the last slot stays under it.
    const int x12 = r.chart.SlotPosition(12), x13 = r.chart.SlotPosition(13);
    EXPECT_LE(std::abs(lastYear.center().x() - (x12 + x13) / 2), 2);
    if (versionBox.isNull()) continue;  // no room left for the version: not drawn at all
    EXPECT_FALSE(versionBox.adjusted(-2, -2, 2, 2).intersects(lastYear)) << lastYear.x() << " " << versionBox.x();
    EXPECT_FALSE(versionBox.adjusted(-2, -2, 2, 2).intersects(firstYear));
    // On the captions' row, below the month names.
    EXPECT_GE(versionBox.top(), 330 - r.chart.YOffset() + 20);
  }
  // At the start size the version stays in view.
  ChartRig r;
  r.chart.SetGraphType(utMonthly);
  r.chart.SetSize(840, 330);
  r.chart.SetVersionString(QStringLiteral("Quellar v1.23.4"));
  const QImage with = r.chart.Render();
  r.chart.SetVersionString(QString());
  EXPECT_FALSE(Difference(with, r.chart.Render()).isNull());
}

TEST(TrafficChart, ReadoutNamesTheBarUnderTheMouseInMBAndMiB) {
  ChartRig r;
  r.chart.SetDayTraffic(0, 1, 1000, 2000);
  r.chart.SetDayTraffic(0, 31, 1, 1048576);
  r.chart.SetFirstMonth(fmNov);
  r.chart.SetFirstYear(2024);
  r.chart.SetMonthTraffic(2, 5, 0);  // December 2024
  r.chart.SetMonthTraffic(12, 0, 7);  // October 2025
  const DateTime now = r.clock.NowDateTime();  // 5 Mar 2026
  r.chart.Render();  // the slots as drawn
  const int x1 = r.chart.SlotPosition(1), x2 = r.chart.SlotPosition(2);
  const struct {
    int x;
    const char *lines;
  } daily[] = {
      {x1, "1 Mar 2026\nUpstream: 1000 MB (954 MiB)\nDownstream: 2000 MB (1907 MiB)"},
      {x2 - 1, "1 Mar 2026\nUpstream: 1000 MB (954 MiB)\nDownstream: 2000 MB (1907 MiB)"},
      {x2, "2 Mar 2026\nUpstream: 0 MB (0 MiB)\nDownstream: 0 MB (0 MiB)"},
      {r.chart.Width() - 2, "31 Mar 2026\nUpstream: 1 MB (1 MiB)\nDownstream: 1048576 MB (1000000 MiB)"},
  };
  for (const auto &c : daily) EXPECT_EQ(r.chart.ReadoutLines(c.x, utDaily, now).join(u'\n'), QString::fromUtf8(c.lines)) << c.x;

  r.chart.SetGraphType(utMonthly);
  r.chart.Render();
  EXPECT_EQ(r.chart.ReadoutLines(r.chart.SlotPosition(2) + 1, utMonthly, now).join(u'\n'),
            QStringLiteral("Dec 2024\nUpstream: 5 MB (5 MiB)\nDownstream: 0 MB (0 MiB)"));
  // Past the last bar: still the twelfth month.
  EXPECT_EQ(r.chart.ReadoutLines(r.chart.Width() - 2, utMonthly, now).join(u'\n'),
            QStringLiteral("Oct 2025\nUpstream: 0 MB (0 MiB)\nDownstream: 7 MB (7 MiB)"));
  EXPECT_TRUE(r.chart.ReadoutLines(x1, utHourly, now).isEmpty());
}

TEST(TrafficChart, SavesAPngStretchedWhenAsked) {
  ChartRig r;
  r.chart.SetGraphType(utHourly);
  for (int h = 1; h <= 24; ++h) r.chart.SetHourES(0, h, h, 2 * h);
  QTemporaryDir dir;
  const QString path = dir.filePath("es.png");
  ASSERT_TRUE(r.chart.SaveToPNG(path));
  EXPECT_EQ(QImage(path).size(), QSize(600, 400));
  r.chart.SetSize(300, 200);
  r.chart.SetScaleSnap(true);
  ASSERT_TRUE(r.chart.SaveToPNG(path));
  EXPECT_EQ(QImage(path).size(), QSize(600, 400));
  EXPECT_FALSE(r.chart.SaveToPNG(dir.filePath("no/such/folder/x.png")));
}

}  // namespace
}  // namespace quellar
