// The margin extremes: which reading becomes an extreme and when, the rows of the per-band
// window, and the jumps of the time graphs to the moment of an extreme.
#include "history/maxmin.h"

#include <gtest/gtest.h>

#include "charts/bandchart.h"
#include "charts/linechart.h"
#include "common/clock.h"
#include "common/displayvalues.h"

namespace quellar {
namespace {

DateTime At(int hour, int minute) { return EncodeDateTime(2024, 3, 5, hour, minute, 0); }

struct Rig {
  ManualClock clock;
  DisplayValues display;
  TLinechart margin{clock};
  TSNRMperband up{clock}, down{clock};
  MaxMin extremes{display, margin, up, down};
};

TEST(MaxMin, ReadingsMoveTheExtremesAndTheirTimes) {
  struct Reading {
    double down, up;
    int hour, minute;
  };
  const struct {
    const char *name;
    std::vector<Reading> readings;
    MarginExtremes down, up;
  } cases[] = {
      {"first reading sets all four", {{6.1, 5.0, 10, 0}},
       {6.1f, 6.1f, At(10, 0), At(10, 0)}, {5.0f, 5.0f, At(10, 0), At(10, 0)}},
      {"equal to the maximum moves its time only", {{6.1, 5.0, 10, 0}, {6.1, 5.0, 10, 5}},
       {6.1f, 6.1f, At(10, 5), At(10, 0)}, {5.0f, 5.0f, At(10, 5), At(10, 0)}},
      {"equal to the minimum below the maximum moves the minimum's time",
       {{6.1, 5.0, 10, 0}, {7.0, 4.0, 10, 5}, {6.1, 4.0, 10, 10}},
       {7.0f, 6.1f, At(10, 5), At(10, 10)}, {5.0f, 4.0f, At(10, 0), At(10, 10)}},
      {"between the extremes changes nothing", {{5.0, 3.0, 10, 0}, {8.0, 9.0, 10, 5}, {6.0, 4.0, 10, 10}},
       {8.0f, 5.0f, At(10, 5), At(10, 0)}, {9.0f, 3.0f, At(10, 5), At(10, 0)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    for (const Reading &x : c.readings) r.extremes.UpdateMarginExtremes(x.down, x.up, At(x.hour, x.minute));
    for (const auto &[got, want] : {std::pair{r.extremes.Down, c.down}, std::pair{r.extremes.Up, c.up}}) {
      EXPECT_FLOAT_EQ(got.Max, want.Max);
      EXPECT_FLOAT_EQ(got.Min, want.Min);
      EXPECT_EQ(got.MaxTime, want.MaxTime);
      EXPECT_EQ(got.MinTime, want.MinTime);
    }
  }
}

TEST(MaxMin, WindowShowsValuesAndTimes) {
  Rig r;
  r.extremes.UpdateMarginExtremes(6.1, 5.0, At(10, 0));
  r.extremes.UpdateMarginExtremes(5.5, 5.3, At(10, 5));
  EXPECT_EQ(r.display.Text("Maxdown"), "6.1 dB");
  EXPECT_EQ(r.display.Text("Mindown"), "5.5 dB");
  EXPECT_EQ(r.display.Text("Maxup"), "5.3 dB");
  EXPECT_EQ(r.display.Text("Mindowntime"), "05 Mar 2024 10:05:00");
  EXPECT_EQ(r.display.Text("Minuptime"), "05 Mar 2024 10:00:00");
  // A new recording starts the whole-line extremes again, shown empty until its first
  // reading; the band extremes stay.
  r.extremes.UpdateBandExtremes(1, true, 7.0f, At(10, 0));
  r.extremes.ClearMarginExtremes();
  for (const char *name : {"Maxup", "Mindown", "Maxuptime", "Mindowntime"}) EXPECT_EQ(r.display.Text(name), "") << name;
  EXPECT_FALSE(r.extremes.HasMoment(0));
  r.extremes.UpdateMarginExtremes(3.0, 2.0, At(11, 0));
  EXPECT_EQ(r.display.Text("Maxdown"), "3.0 dB");
  EXPECT_TRUE(r.extremes.HasMoment(3));
  EXPECT_EQ(r.extremes.Down.Max, 3.0f);
  EXPECT_EQ(r.extremes.BandUp[1].MaxTime, At(10, 0));
}

TEST(MaxMin, BandRowsListBandsWithAValueUpFirst) {
  Rig r;
  std::array<float, 5> up{}, down{};
  for (int k = 0; k < 5; ++k) {
    up[size_t(k)] = 5.0f + k, down[size_t(k)] = 10.0f + k;
    r.extremes.UpdateBandExtremes(k, true, up[size_t(k)], At(10, k));
    r.extremes.UpdateBandExtremes(k, false, down[size_t(k)], At(11, k));
    r.extremes.UpdateBandExtremes(k, false, down[size_t(k)] - 2, At(12, k));
  }
  r.extremes.ShowBandExtremes(up, down);
  ASSERT_EQ(r.extremes.Rows().size(), 10u);
  EXPECT_EQ(r.extremes.Rows()[0].Band, "U0");
  EXPECT_EQ(r.extremes.Rows()[9].Band, "D4");
  EXPECT_EQ(r.display.Text("pbHighest10"), "14.0");
  EXPECT_EQ(r.display.Text("pbLowest10"), "12.0");
  EXPECT_EQ(r.display.Text("pbLowestTime10"), "05 Mar 2024 12:04:00");
  EXPECT_TRUE(r.display.Visible("pbMaxMinRow10"));

  // A band without a value now gets no row; the rows close up and the last ones hide.
  up[2] = kNoBandValue, down[0] = kNoBandValue;
  r.extremes.ShowBandExtremes(up, down);
  ASSERT_EQ(r.extremes.Rows().size(), 8u);
  EXPECT_EQ(r.display.Text("pbBand3"), "U3");
  EXPECT_EQ(r.display.Text("pbBand5"), "D1");
  EXPECT_TRUE(r.display.Visible("pbMaxMinRow8"));
  EXPECT_FALSE(r.display.Visible("pbMaxMinRow9"));
}

TEST(MaxMin, JumpsPutTheMomentInTheMiddleOfThePage) {
  const struct {
    int firstHour, firstMinute, momentHour, momentMinute, pageHours, startHour, startMinute;
  } cases[] = {
      {9, 0, 14, 0, 2, 13, 0},    // an earlier page: the moment in the middle
      {13, 30, 14, 0, 2, 13, 30}, // not before the first point
      {0, 0, 14, 0, 6, 11, 0},
  };
  for (const auto &c : cases) {
    Rig r;
    r.margin.SetHoursperpage(uint16_t(c.pageHours));
    r.up.SetHoursperpage(uint16_t(c.pageHours));
    const DateTime first = At(c.firstHour, c.firstMinute), moment = At(c.momentHour, c.momentMinute);
    // Points from the first one to 20:00, the extreme at the moment; the page shows the newest.
    for (DateTime t = first; t <= At(20, 0) + 1e-9; t += 1.0 / 96) {
      const bool extreme = std::abs(t - moment) < 1e-6;
      r.margin.AddPoint(false, t, 6.0f, extreme ? 2.0f : 6.0f);
      TBandPoint p;
      p.Time = t;
      p.Values = {5, 5, 5, 5, extreme ? 12.0f : 5.0f};
      r.up.AddSample(p), r.down.AddSample(p);
      r.extremes.UpdateMarginExtremes(extreme ? 2.0 : 6.0, 6.0, t);
      r.extremes.UpdateBandExtremes(4, true, p.Values[4], t);
    }
    r.extremes.ShowBandExtremes({5, 5, 5, 5, 12}, {kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue});
    const DateTime start = At(c.startHour, c.startMinute);
    r.extremes.MaxUpbuttonClick(3);  // the downstream minimum
    EXPECT_NEAR(r.margin.PageStart(), start, 1e-9);
    r.extremes.GoButtonClick(1, true);  // the only row: U4, its highest
    EXPECT_NEAR(r.up.PageStart(), start, 1e-9);
    EXPECT_NEAR(r.down.PageStart(), start, 1e-9);
    // A button of a row that is not filled does nothing.
    r.up.SetPageStart(At(19, 0));
    r.extremes.GoButtonClick(2, true);
    EXPECT_EQ(r.up.PageStart(), At(19, 0));
  }
}

}  // namespace
}  // namespace quellar
