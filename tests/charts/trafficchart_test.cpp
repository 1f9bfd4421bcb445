// TTraffic: its stores, scale ladders, the two text layouts and what the drawing puts where.

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
