/*
 * Covers how two counter readings become per-sample increases, and how SampleSeries passes them
 * on. CounterDelta takes the stored previous readings and a new pair, returns the increases and
 * flags a blank sample when both read zero. SampleSeries.Count keeps per-kind state and totals,
 * adds a point to the kind's graph and reports every increase through the CheckAlerts callback,
 * scaled per minute when asked. FillMissedMinutes pads graphs with flat blank points after a gap
 * and resets the counters it restarts.
 */
#include "history/sampleseries.h"

#include <gmock/gmock.h>

#include "charts/linecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"

namespace quellar {
namespace {

using ::testing::ElementsAre;

struct DeltaCase {
  const char *name;
  int64_t oldDown, oldUp, newDown, newUp;
  int64_t incDown, incUp;
  bool blank;
};

// A counter that went down counts 0 on that side: upstream 20 to 2 gives 0 while downstream 500 to
// 505 gives 5. Only both reading 0 is a gap, and -1 means no number.
TEST(CounterDeltaTest, FormsIncreasesAcrossRestarts) {
  const DeltaCase cases[] = {
      {"first sample counts nothing", 0, 0, 500, 20, 0, 0, false},
      {"growth", 500, 20, 510, 20, 10, 0, false},
      {"both went down", 500, 20, 3, 0, 0, 0, false},
      {"both read zero: gap", 500, 20, 0, 0, 0, 0, true},
      {"upstream restarted", 500, 20, 505, 2, 5, 0, false},
      {"downstream restarted", 500, 20, 2, 25, 0, 5, false},
      {"zero stays zero", 0, 0, 0, 0, 0, 0, false},
      {"missing numbers (-1) count nothing", 500, 20, -1, -1, 0, 0, false},
  };
  for (const DeltaCase &c : cases) {
    SCOPED_TRACE(c.name);
    CounterState s;
    s.PrevDown = c.oldDown;
    s.PrevUp = c.oldUp;
    bool blank = false;
    // The new readings are passed upstream first, then downstream.
    const CounterIncrease inc = CounterDelta(s, c.newUp, c.newDown, blank);
    EXPECT_EQ(inc.Down, c.incDown);
    EXPECT_EQ(inc.Up, c.incUp);
    EXPECT_EQ(blank, c.blank);
  }
}

TEST(CounterDeltaTest, AbsurdReadingsCannotOverflow) {
  CounterState s;
  s.PrevDown = WholeCount(-1e300);
  s.PrevUp = 1;
  bool blank = false;
  // The difference of ±1e300 does not fit in 64 bits, yet the result must stay positive.
  // WholeCount rounds halves to even: 2.5 to 2, 3.5 to 4.
  const CounterIncrease inc = CounterDelta(s, WholeCount(1e300), WholeCount(1e300), blank);
  EXPECT_GT(inc.Down, 0);
  EXPECT_EQ(WholeCount(2.5), 2);
  EXPECT_EQ(WholeCount(3.5), 4);
}

class SampleSeriesTest : public ::testing::Test {
 protected:
  ManualClock clock;
  EventLog log{clock};
  LineCharts charts{clock};
  SampleSeries series{charts, log};
  std::vector<std::tuple<int, double, double>> alerts;

  void SetUp() override {
    // Records every alert check as (type, downstream, upstream) so the tests can compare the exact
    // calls.
    series.CheckAlerts = [this](int type, double a, double b) { alerts.emplace_back(type, a, b); };
    series.SampleTime = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  }
};

TEST_F(SampleSeriesTest, CountFeedsTotalsGraphAndAlerts) {
  series.Count(CounterKind::CRC, 500, 20);
  series.SampleTime += 30.0 / kSecondsPerDay;
  const CounterIncrease inc = series.Count(CounterKind::CRC, 510, 23);
  EXPECT_EQ(inc.Down, 10);
  EXPECT_EQ(inc.Up, 3);
  const CounterState &s = series.State(CounterKind::CRC);
  EXPECT_EQ(s.PrevDown, 510);
  EXPECT_EQ(s.TotalDownInt, 10);
  EXPECT_EQ(s.TotalUpInt, 3);
  ASSERT_EQ(charts.CRCchart.PointCount(), 2);
  EXPECT_EQ(charts.CRCchart.Point(1).Down, 10.0f);
  EXPECT_EQ(charts.CRCchart.Point(1).Up, 3.0f);
  // The first reading still produces a chart point and an alert check, with zero increases. CRC
  // checks use type 2.
  EXPECT_THAT(alerts, ElementsAre(std::make_tuple(2, 0.0, 0.0), std::make_tuple(2, 10.0, 3.0)));

  // Kinds without a graph of their own only count.
  series.Count(CounterKind::RtxTx, 7, 7);
  EXPECT_EQ(charts.rtxtxChart.PointCount(), 0);
  // The first reading of a kind only sets its base.
  EXPECT_EQ(series.State(CounterKind::RtxTx).TotalDown, 0);
}

TEST_F(SampleSeriesTest, PerMinuteAlertsScaleOnlyTheCheck) {
  series.Options.FECpm = true;
  series.Count(CounterKind::FEC, 100, 0);
  alerts.clear();
  series.Count(CounterKind::FEC, 110, 0);
  // The check sees 10 per sample doubled to 20 per minute, while the graph keeps 10.
  EXPECT_THAT(alerts, ElementsAre(std::make_tuple(3, 20.0, 0.0)));
  EXPECT_EQ(charts.FECchart.Point(1).Down, 10.0f);

  // A zero sample rate makes the scaled value 0 and logs the message tagged 2.
  series.Options.SampleRateEdit = 0;
  alerts.clear();
  series.Count(CounterKind::FEC, 120, 0);
  EXPECT_THAT(alerts, ElementsAre(std::make_tuple(3, 0.0, 0.0)));
  EXPECT_THAT(log.Text().toStdString(),
              ::testing::HasSubstr("***Sample rate equals zero (should be impossible) - 2"));
}

TEST_F(SampleSeriesTest, ZeroReadingMarksTheRestOfTheSampleBlank) {
  series.Count(CounterKind::SES, 5, 5);
  series.Count(CounterKind::SES, 0, 0);
  EXPECT_TRUE(series.DrawBlank);
  EXPECT_TRUE(charts.SESchart.Point(1).DrawBlank);
  // DrawBlank set by the zero reading also marks the next point plotted on another graph.
  series.Plot(charts.Marginchart, 1, 2);
  EXPECT_TRUE(charts.Marginchart.Point(0).DrawBlank);
}

TEST_F(SampleSeriesTest, PerSampleChoiceTouchesOnlyItsGraph) {
  series.Options.SampleRateEdit = 30;
  const ChoiceCaption perSample = series.ApplyPerSampleChoice(PerSampleChoice::R, true);
  EXPECT_EQ(perSample.Label, "RperminLabel");
  EXPECT_EQ(perSample.Text, "RSCorr/sample");
  EXPECT_TRUE(charts.RSCorrchart.PerSample());
  EXPECT_EQ(charts.RSCorrchart.SamplesPerMinute, 1.0f);
  EXPECT_FALSE(charts.OHFErrChart.PerSample());

  EXPECT_EQ(series.ApplyPerSampleChoice(PerSampleChoice::R, false).Text, "RSCorr/min");
  // At 30 seconds per sample a minute holds 60 / 30 = 2 samples. Per sample it is 1.
  EXPECT_EQ(charts.RSCorrchart.SamplesPerMinute, 2.0f);
  EXPECT_FALSE(charts.RSCorrchart.PerSample());

  series.Options.SampleRateEdit = 0;
  // A zero rate falls back to 1 sample per minute and logs the message tagged 12.
  series.ApplyPerSampleChoice(PerSampleChoice::rtxuc, false);
  EXPECT_EQ(charts.rtxucChart.SamplesPerMinute, 1.0f);
  EXPECT_THAT(log.Text().toStdString(),
              ::testing::HasSubstr("***Sample rate equals zero (should be impossible) - 12"));
}

TEST_F(SampleSeriesTest, MissedMinutesGetFlatBlankPoints) {
  const DateTime last = series.SampleTime;
  charts.Speedchart1.AddSecondPoint(false, last, 30000, 80000);
  charts.Speedchart1.AddPoint(false, last, 20000, 70000);
  charts.Marginchart.AddPoint(false, last, 6.0f, 5.0f);
  series.LastGoodSampleTime = last;
  series.State(CounterKind::CRC).PrevDown = 500;
  series.State(CounterKind::HEC).PrevDown = 9;
  series.PrevSwapsDown = 40;

  // Within two periods nothing happens.
  series.FillMissedMinutes(last + 60.0 / kSecondsPerDay);
  EXPECT_EQ(charts.Marginchart.PointCount(), 1);

  // Five minutes later, each of minutes 1 to 4 gets a blank point that repeats the last values.
  // The last good sample time then moves on 240 seconds.
  series.FillMissedMinutes(last + 5.0 / 1440.0);
  ASSERT_EQ(charts.Marginchart.PointCount(), 5);  // +1 .. +4 minutes
  for (int i = 1; i <= 4; ++i) {
    const TChartPoint &p = charts.Marginchart.Point(i);
    EXPECT_TRUE(p.DrawBlank);
    EXPECT_EQ(p.Up, 6.0f);
    EXPECT_EQ(p.Down, 5.0f);
    EXPECT_EQ(SecondsBetween(last, p.Time), 60 * i);
  }
  EXPECT_EQ(charts.Speedchart1.PointCount(), 5);
  EXPECT_EQ(charts.Speedchart1.SecondPoint(4).Down, 80000.0f);
  EXPECT_EQ(charts.rtxtxChart.PointCount(), 0);  // G.INP off
  EXPECT_EQ(SecondsBetween(last, series.LastGoodSampleTime), 240);
  EXPECT_EQ(series.PreviousSampleTime, series.LastGoodSampleTime);
  // CRC and the swap count restart from 0, while HEC keeps its previous reading.
  EXPECT_EQ(series.State(CounterKind::CRC).PrevDown, 0);
  EXPECT_EQ(series.State(CounterKind::HEC).PrevDown, 9);
  EXPECT_EQ(series.PrevSwapsDown, 0);
}

TEST_F(SampleSeriesTest, NoFillBeforeTheFirstGoodSample) {
  // 0 means no good sample yet, so there is nothing to repeat and every graph stays empty.
  series.LastGoodSampleTime = 0;
  series.FillMissedMinutes(series.SampleTime);
  for (TLinechart *chart : charts.All()) EXPECT_EQ(chart->PointCount(), 0);
}

}  // namespace
}  // namespace quellar
