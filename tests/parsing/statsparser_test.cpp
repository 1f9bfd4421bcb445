/*
 * These tests drive StatsParser through StandaloneStats with Broadcom-style statistics output:
 * kAdsl2, edits of it made by With, or a G.INP fixture file. They check the parsed LineStats, the
 * display strings, the numbered slots of the data store record, the chart points and the order of
 * hook calls. Several tests send a series of samples to one fixture, and the parser keeps state
 * between them (previous uptime, bitswap totals, counter baselines), so the order of the samples
 * is part of what is tested. Samples whose output is unusable must return NoDataReceived, set
 * LastError, and leave charts and earlier results in place.
 */
#include "parsing/statsparser.h"

#include <gmock/gmock.h>

#include "common/clock.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small but complete ADSL2+ statistics output.
const char *const kAdsl2 =
    "Status: Showtime\n"
    "Retrain Reason:\t0\n"
    "Max:\tUpstream rate = 1078 Kbps, Downstream rate = 16276 Kbps\n"
    "Bearer:\t0, Upstream rate = 1020 Kbps, Downstream rate = 15999 Kbps\n"
    "Link Power State:\tL0\n"
    "Mode:\t\t\tADSL2+\n"
    "TPS-TC:\t\t\tATM Mode\n"
    "Trellis:\t\tU:ON /D:OFF\n"
    "Line Status:\t\tNo Defect\n"
    "\t\tDown\t\tUp\n"
    "SNR (dB):\t 6.1\t\t 5.0\n"
    "Attn(dB):\t 20.5\t\t 10.0\n"
    "Pwr(dBm):\t 19.9\t\t 12.3\n"
    "B:\t\t47\t\t11\n"
    "M:\t\t1\t\t8\n"
    "T:\t\t1\t\t8\n"
    "R:\t\t16\t\t0\n"
    "S:\t\t0.2\t\t3.9\n"
    "L:\t\t4000\t\t500\n"
    "D:\t\t16\t\t4\n"
    "SF:\t\t100\t\t100\n"
    "SFErr:\t\t3\t\t1\n"
    "RS:\t\t1000\t\t0\n"
    "RSCorr:\t\t10\t\t0\n"
    "RSUnCorr:\t2\t\t0\n"
    "HEC:\t\t1\t\t0\n"
    "ES:\t\t5\t\t2\n"
    "SES:\t\t1\t\t0\n"
    "UAS:\t\t10\t\t10\n"
    "AS:\t\t3661\n"
    "INP:\t\t2.00\t\t0.00\n"
    "INPRein:\t0.00\t\t0.00\n"
    "delay:\t\t8\t\t0\n"
    "Bitswap:\t100/100\t\t50/50\n"
    "Total time = 1 days\n"
    "FEC:\t\t20\t\t3\n"
    "CRC:\t\t4\t\t1\n"
    "ES:\t\t5\t\t2\n"
    "SES:\t\t1\t\t0\n"
    "UAS:\t\t10\t\t10\n"
    "Since Link time = 1 hour\n"
    "FEC:\t\t20\t\t3\n"
    "CRC:\t\t4\t\t1\n"
    "LOS:\t\t1\t\t0\n"
    "LOF:\t\t0\t\t0\n"
    "LOM:\t\t0\t\t0\n";

// Same helper as in the phx test, with kAdsl2 as the default text: it replaces all matches, and
// fails without stopping if there are none.
QString With(const char *from, const char *to, QString text = QString::fromLatin1(kAdsl2)) {
  EXPECT_TRUE(text.contains(QLatin1String(from))) << from;
  return text.replace(QLatin1String(from), QLatin1String(to));
}

// Declaration order matters: `clock` comes before `run`, and every reference below binds into
// `run`.
class StatsParserTest : public ::testing::Test {
 protected:
  ManualClock clock;
  StandaloneStats run{clock};
  EventLog &log = run.Log;
  LineCharts &charts = run.Charts;
  SampleSeries &series = run.Series;
  DataStoreRecord &record = run.Record;
  StatsParser &parser = run.Parser;
  const LineStats &stats = parser.Stats;
  std::vector<std::string> calls;

  // Hooks are replaced by recorders that print their arguments. QString::arg prints 5.0 as "5",
  // which the expected strings rely on.
  void SetUp() override {
    series.SampleTime = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    StatsHooks &h = parser.Hooks;
    h.CheckAlerts = [this](int type, double a, double b) {
      calls.push_back(QStringLiteral("alert %1 %2 %3").arg(type).arg(a).arg(b).toStdString());
    };
    h.UpdateMarginExtremes = [this](double down, double up, DateTime t) {
      calls.push_back(QStringLiteral("extremes %1 %2 %3").arg(down).arg(up).arg(FormatDateTime(t)).toStdString());
    };
    h.AddLineAttenuation = [this](double down, double up, const LineStats &s) {
      calls.push_back(
          QStringLiteral("attenuation %1 %2 after '%3'").arg(down).arg(up).arg(s.AttenuationDown).toStdString());
    };
    h.SetToneRangesForMode = [this](int mode) { calls.push_back("mode " + std::to_string(mode)); };
    h.DownstreamRateChanged = [this](StatsFormat) { calls.push_back("new rate"); };
  }

  // One sample, `seconds` after the previous one.
  EventCode Sample(const QString &text, int seconds = 30) {
    calls.clear();
    return run.Sample(text, series.SampleTime + seconds / kSecondsPerDay);
  }
};

// The uptime string comes from "AS: 3661", that is 3600 + 60 + 1, so 1 hour 1 min 1 sec. The
// percentages are RSCorr/RS = 10/1000 = 1.0000 % and RSUnCorr/RS = 2/1000 = 0.2000 %. The upstream
// RS is 0, so its percentage is "N/A".
TEST_F(StatsParserTest, ReadsAnAdsl2Sample) {
  ASSERT_EQ(Sample(kAdsl2), ev::None) << parser.LastError.toStdString();
  EXPECT_EQ(stats.Status, "Showtime");
  EXPECT_EQ(stats.RetrainReason, "0");
  EXPECT_EQ(stats.SpeedDown, 15999.0f);  // not the bearer number, not the Max line
  EXPECT_EQ(stats.SpeedUp, 1020.0f);
  EXPECT_EQ(stats.MaxRateDown, 16276.0f);
  EXPECT_EQ(parser.Display.MaxUpLabel, "Max attainable now: 1078 kbps");
  EXPECT_EQ(parser.Display.MaxDownLabel, "Max attainable now: 16276 kbps");
  EXPECT_EQ(parser.Display.Downspeed, "Down speed: 15999 kbps");
  EXPECT_EQ(parser.Display.UpSNRMargin, "Up SNRM: 5.0 dB");
  EXPECT_EQ(parser.Display.Interleave, "Interleave (Down/Up): 16 / 4");
  EXPECT_EQ(parser.Display.Uptime, "DSL uptime:  1 hour 1 min 1 sec");
  EXPECT_EQ(parser.Display.TrayHint, "Downstream speed: 15999 kbps\nDownstream SNRM: 6.1 dB");
  EXPECT_EQ(stats.DslMode, "ADSL2+");
  EXPECT_EQ(stats.ModeClass, 1);
  EXPECT_EQ(stats.TpsTc, "ATM");
  EXPECT_EQ(stats.LinkPower, "L0");
  EXPECT_EQ(stats.TrellisUp, "ON");
  EXPECT_EQ(stats.TrellisDown, "OFF");
  EXPECT_EQ(stats.InpDown, "2.00");
  EXPECT_EQ(stats.RsCorrPercentDown, "1.0000");
  EXPECT_EQ(stats.RsUncorrPercentDown, "0.2000");
  EXPECT_EQ(stats.RsCorrPercentUp, "N/A");
  EXPECT_EQ(stats.Vdsl2Profile, "N/A");
  EXPECT_EQ(stats.GInpDown, "Not enabled");
  EXPECT_EQ(stats.UptimeSeconds, 3661u);
  EXPECT_EQ(stats.Counter(StatsCounter::LOS).First, 1);  // from the "Since Link" block

  // Pairs of record slot and expected text after a single first sample.
  const std::pair<int, const char *> expected[] = {
      {3, "15999"}, {4, "1020"}, {5, "6.1"}, {6, "5.0"}, {7, "19.9"}, {9, "16276"}, {10, "1078"}, {11, "ATM"},
      {18, "3661"}, {19, "0"}, {23, "1.017"}, {36, "2"}, {39, "16"}, {40, "4"}, {41, "5"}, {79, "Showtime"},
      {80, "0"}, {82, "L0"}, {83, "N/A"}, {84, "ON"}, {85, "OFF"}, {86, "No"}, {88, "20.5"}, {90, "47"},
      {101, "500"}, {113, "10"}, {115, "2.00"}, {119, "8"}, {123, "100"}, {124, "50"}, {125, "ADSL2+"},
      {131, "10.0"}, {135, "1078"}, {136, "0"}, {20, "0"}, {29, "0"}, {81, "-1"},
  };
  for (const auto &[slot, text] : expected) EXPECT_EQ(record[slot], QLatin1String(text)) << "slot " << slot;

  ASSERT_EQ(charts.Speedchart1.PointCount(), 1);
  EXPECT_EQ(charts.Speedchart1.Point(0).Down, 15999.0f);
  EXPECT_EQ(charts.Speedchart1.SecondPoint(0).Up, 1078.0f);
  EXPECT_EQ(charts.Marginchart.Point(0).Up, 5.0f);
  EXPECT_EQ(charts.CRCchart.PointCount(), 1);
}

TEST_F(StatsParserTest, LinesMayKeepTheirCarriageReturns) {
  // Replacing "\n" with "\r\n" and then splitting on '\n' leaves a '\r' at the end of each line,
  // which the parser must strip before it matches values such as "OFF".
  const QStringList lines = QString::fromLatin1(kAdsl2).replace("\n", "\r\n").split(u'\n');
  // ParseLineStats takes no time argument, so the series time is moved on here before the direct
  // call.
  series.SampleTime += 30 / kSecondsPerDay;
  ASSERT_EQ(parser.ParseLineStats(lines, sfBroadcom), ev::None);
  EXPECT_EQ(stats.Status, "Showtime");
  EXPECT_EQ(stats.TrellisDown, "OFF");
  EXPECT_EQ(stats.SpeedDown, 15999.0f);
}

TEST_F(StatsParserTest, HooksSeeTheSampleInLineOrder) {
  ASSERT_EQ(Sample(kAdsl2), ev::None);
  // The attenuation hook still sees "Not yet determined", so it runs before AttenuationDown is
  // filled in. The extremes hook receives the sample time, 30 seconds past the start.
  EXPECT_THAT(calls,
              ElementsAre("new rate", "mode 1", "alert 0 6.1 5", "alert 1 6.1 5", "extremes 6.1 5 05 Mar 2024 10:00:30",
                          "attenuation 20.5 10 after 'Not yet determined'"));
  ASSERT_EQ(Sample(kAdsl2), ev::None);
  // An unchanged downstream rate on the second sample must not fire the rate hook.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "new rate"), 0);  // same rate: same connection
}

TEST_F(StatsParserTest, MarginsOutsideTheScaleAreClamped) {
  const struct {
    const char *line;
    float down, up;
    const char *slot5, *downText;
  } cases[] = {
      {"SNR (dB):\t 85.0\t\t 6.1", 0.0f, 6.1f, "0", "0.0"},
      {"SNR (dB):\t -3.0\t\t 6.1", -2.0f, 6.1f, "-3.0", "-2.0"},
      {"SNR (dB):\t 80.0\t\t -2.0", 80.0f, -2.0f, "80.0", "80.0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Sample(With("SNR (dB):\t 6.1\t\t 5.0", c.line)), ev::None);
    EXPECT_EQ(stats.SnrMarginDown, c.down);
    EXPECT_EQ(stats.SnrMarginUp, c.up);
    EXPECT_EQ(record[5], QLatin1String(c.slot5));
    EXPECT_EQ(stats.SnrMarginDownText, QLatin1String(c.downText));
  }
}

TEST_F(StatsParserTest, LowerUptimeMeansResync) {
  const struct {
    const char *uptime;
    bool resync;
  } samples[] = {{"AS:\t\t3661", false}, {"AS:\t\t3661", false}, {"AS:\t\t120", true},
                 {"AS:\t\t150", false},  {"AS:", false}};
  for (const auto &s : samples) {
    SCOPED_TRACE(s.uptime);
    ASSERT_EQ(Sample(With("AS:\t\t3661", s.uptime)), ev::None);
    EXPECT_EQ(stats.ResyncDetected, s.resync);
  }
  EXPECT_EQ(parser.UptimeSecondsPrev, 150u);  // a line without a number is not a reading
}

TEST_F(StatsParserTest, UnusableOutputsAreRefused) {
  ASSERT_EQ(Sample(kAdsl2), ev::None);
  const LineStats before = stats;
  const int points = charts.Marginchart.PointCount();

  // Only the first 19 lines are kept, one fewer than the minimum of 20.
  QStringList short19 = SplitOutputLines(kAdsl2).mid(0, 19);
  EXPECT_EQ(Sample(short19.join(u'\n')), ev::NoDataReceived);
  EXPECT_THAT(parser.LastError.toStdString(), HasSubstr("fewer than 20"));
  EXPECT_EQ(stats.Status, before.Status);
  EXPECT_EQ(charts.Marginchart.PointCount(), points);
  EXPECT_THAT(log.Text().toStdString(), HasSubstr("Statistics not usable: the statistics output has 19 lines"));

  // A number that is no number ends the parse; what was read before it stays.
  EXPECT_EQ(Sample(With("Pwr(dBm):\t 19.9", "Pwr(dBm):\t -", With("15999", "16000"))), ev::NoDataReceived);
  EXPECT_EQ(stats.SpeedDown, 16000.0f);
  EXPECT_EQ(stats.PowerDown, before.PowerDown);
  EXPECT_THAT(parser.LastError.toStdString(), HasSubstr("\"-\" is not a number"));

  const QString noSpeed = With("Bearer:\t0, Upstream rate = 1020 Kbps, Downstream rate = 15999 Kbps", "Bearer:\t0");
  EXPECT_EQ(Sample(noSpeed), ev::NoDataReceived);
  EXPECT_THAT(parser.LastError.toStdString(), HasSubstr("no connection speed"));

  // Read with another layout's rules the output brings no speed.
  EXPECT_EQ(parser.ParseLineStats(SplitOutputLines(kAdsl2), sfThomson), ev::NoDataReceived);
  EXPECT_THAT(parser.LastError.toStdString(), HasSubstr("no connection speed"));
}

TEST_F(StatsParserTest, AbsurdNumbersAreHarmless) {
  // Replaces the upstream maximum with a 91-digit number, which is shown as 9007199254740992
  // (2^53). An uptime of 99999999999 is held at 4294967295, the largest 32-bit unsigned value.
  // None of these values makes the sample fail.
  QString text = With("Upstream rate = 1078", "Upstream rate = 9" + QByteArray(90, '9'));
  text = With("AS:\t\t3661", "AS:\t\t99999999999", text);
  text = With("CRC:\t\t4\t\t1\nES", "CRC:\t\t1e999999999999999999999\t\t-99999999999999999999\nES", text);
  ASSERT_EQ(Sample(text), ev::None);
  EXPECT_EQ(parser.Display.MaxUpLabel, "Max attainable now: 9007199254740992 kbps");
  EXPECT_EQ(stats.UptimeSeconds, 4294967295u);
  EXPECT_EQ(stats.Counter(StatsCounter::CRC).First, 1);
}

// With RS at zero no division is made: all four percentages read "N/A".
TEST_F(StatsParserTest, RsCountZeroGivesNoPercentages) {
  ASSERT_EQ(Sample(With("RS:\t\t1000\t\t0", "RS:\t\t0\t\t0")), ev::None);
  EXPECT_EQ(stats.RsCorrPercentDown, "N/A");
  EXPECT_EQ(stats.RsCorrPercentUp, "N/A");
  EXPECT_EQ(stats.RsUncorrPercentDown, "N/A");
  EXPECT_EQ(stats.RsUncorrPercentUp, "N/A");
}

TEST_F(StatsParserTest, BitSwapsPerMinute) {
  const struct {
    const char *line;
    int seconds;
    int points;  // on the graph after the sample
    float down, up;
    const char *slot126, *slot127;
  } samples[] = {
      {"Bitswap:\t100/100\t\t50/50", 30, 0, 0, 0, "0", "0"},  // no previous reading: nothing drawn
      {"Bitswap:\t110/110\t\t53/53", 30, 1, 20, 6, "10", "3"},
      {"Bitswap:\t120/120\t\t54/54", 0, 2, 10, 1, "10", "1"},  // same time: not scaled
      {"Bitswap:\t5/5\t\t60/60", 30, 3, 0, 0, "0", "0"},       // restarted
  };
  for (const auto &s : samples) {
    SCOPED_TRACE(s.line);
    ASSERT_EQ(Sample(With("Bitswap:\t100/100\t\t50/50", s.line), s.seconds), ev::None);
    ASSERT_EQ(charts.Swapsperminchart.PointCount(), s.points);
    if (s.points) {
      EXPECT_FLOAT_EQ(charts.Swapsperminchart.Point(s.points - 1).Down, s.down);
      EXPECT_FLOAT_EQ(charts.Swapsperminchart.Point(s.points - 1).Up, s.up);
    }
    EXPECT_EQ(record[126], QLatin1String(s.slot126));
    EXPECT_EQ(record[127], QLatin1String(s.slot127));
  }
}

TEST_F(StatsParserTest, CountersFeedTheHistory) {
  ASSERT_EQ(Sample(kAdsl2), ev::None);
  // CRC down rises from 4 to 9 (an increase of 5, record slot 20) and HEC down from 1 to 4 (an
  // increase of 3, slot 22). rtx_tx has no line, so it has no increase entry.
  ASSERT_EQ(Sample(With("CRC:\t\t4\t\t1\nES", "CRC:\t\t9\t\t1\nES", With("HEC:\t\t1", "HEC:\t\t4"))), ev::None);
  EXPECT_EQ(record[20], "5");
  EXPECT_EQ(record[22], "3");
  EXPECT_EQ(series.State(CounterKind::CRC).TotalDownInt, 5);
  ASSERT_TRUE(parser.Increases[size_t(StatsCounter::CRC)]);
  EXPECT_EQ(parser.Increases[size_t(StatsCounter::CRC)]->Down, 5);
  EXPECT_FALSE(parser.Increases[size_t(StatsCounter::rtx_tx)]);
}

TEST_F(StatsParserTest, PassEndsOnceEverythingIsRead) {
  // An uptime after the complete "Total time" block is never reached.
  QString text = With("AS:\t\t3661\n", "");
  // The uptime is moved below the complete "Total time" block. Parsing stops once that block has
  // been read, so UptimeSeconds stays 0.
  ASSERT_EQ(Sample(With("Since Link", "AS:\t\t7200\nSince Link", text)), ev::None);
  EXPECT_EQ(stats.UptimeSeconds, 0u);
}

TEST_F(StatsParserTest, NoDataSavingLeavesTheRecordAlone) {
  // With DataSaving off the record keeps its initial "0" values, even for a valid sample.
  parser.DataSaving = false;
  ASSERT_EQ(Sample(kAdsl2), ev::None);
  EXPECT_EQ(record[3], "0");
  EXPECT_EQ(record[20], "0");
}

// A G.INP output: bearer 1 blocks, retransmission and G.INP counters.
QString GInpSample(const QString &fixture = QStringLiteral("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt")) {
  // Loads the G.INP output from the test fixture directory by relative name.
  return test::ReadFixture(fixture);
}

TEST_F(StatsParserTest, GInpTableAndSecondBearer) {
  ASSERT_EQ(Sample(GInpSample()), ev::None);
  // The second sample raises rtx_tx by exactly 100, which shows up as record slot 102 and as the
  // second rtx_tx chart point. The table columns are padded to 16 characters.
  ASSERT_EQ(Sample(With("rtx_tx:\t\t277891628", "rtx_tx:\t\t277891728", GInpSample())), ev::None);
  const QStringList lines = parser.Display.GDotInpList;
  ASSERT_EQ(lines.size(), 23);
  EXPECT_EQ(lines[0], "\t\t\t\tDownstream\t\tUpstream");
  EXPECT_EQ(lines[1], "General");
  EXPECT_EQ(lines[2], "\trtx_tx          \t277891728       \t0               ");
  EXPECT_EQ(lines[9], "\tRxQueue         \t75              \t0               ");
  EXPECT_EQ(lines[13], "\tRRC Bits        \t0               \t24              ");
  EXPECT_EQ(lines[19], "\tInterleave depth\t3               \t0               ");
  EXPECT_EQ(lines[22], "\tDelay           \t3               \t0               ");
  EXPECT_TRUE(parser.Display.GInpPageVisible);
  EXPECT_EQ(record[19], "1");
  EXPECT_EQ(record[102], "100");
  EXPECT_EQ(record[121], "3");
  EXPECT_EQ(record[14], "4.50");
  ASSERT_EQ(charts.rtxtxChart.PointCount(), 2);
  EXPECT_EQ(charts.rtxtxChart.Point(1).Down, 100.0f);
  // Two samples give two points on each chart, including the second bearer's.
  EXPECT_EQ(charts.OHFErrChart.PointCount(), 2);  // second bearer
  EXPECT_EQ(charts.RSCorrchart.PointCount(), 2);
  EXPECT_TRUE(series.GInpEnabled);
}

TEST_F(StatsParserTest, GInpWordAnywhereTurnsGInpOn) {
  // "Bearer 1" in a comment is enough; then every line before "rtx_tx" that no earlier rule
  // takes is passed over, so this "Total time" block is not read.
  ASSERT_EQ(Sample(QStringLiteral("# Bearer 1 (comment)\n") + kAdsl2 + "rtx_tx:\t\t5\t\t0\nLEFTRS:\t\t1\t\t0\n"),
            ev::None);
  EXPECT_EQ(stats.GInpDown, "Enabled");
  EXPECT_FALSE(stats.CounterSeen[size_t(StatsCounter::CRC)]);
  EXPECT_EQ(stats.Counter(StatsCounter::FEC).First, 10);  // RSCorr stands in
  EXPECT_EQ(stats.Counter(StatsCounter::rtx_tx).First, 5);
  EXPECT_EQ(stats.UptimeSeconds, 0u);
}

TEST(SummaryTest, WritesTheSummaryText) {
  // Only a few fields are set, and unset values appear as blank cells or as the LineStats
  // defaults.
  LineStats s;
  s.DslMode = "VDSL2 Profile 17a";
  s.SpeedDownText = "69441";
  s.SpeedUpText = "20000";
  s.RsCorrPercentDown = "0.0758";
  s.EsPerHourUp = "1.5";
  const QStringList lines =
      WriteSummary(MakeSummaryTable(s, "2 (since 05 Mar 2024 10:00:00)"), EncodeDateTime(2024, 3, 5, 14, 7, 9), false)
          .split(u'\n');
  ASSERT_EQ(lines.size(), 23);
  EXPECT_EQ(lines[0], "Stats recorded 05 Mar 2024 14:07:09");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[4], "DSL mode:               \tVDSL2 Profile 17a");
  EXPECT_EQ(lines[7], "Resyncs:                \t2 (since 05 Mar 2024 10:00:00)");
  EXPECT_EQ(lines[8], "\t\t\t");
  EXPECT_EQ(lines[9], "\t\t\t\tDownstream\tUpstream");
  EXPECT_EQ(lines[10], "Line attenuation (dB):  \tNot yet determined\t\t");
  EXPECT_EQ(lines[12], "Connection speed (kbps):\t69441\t\t20000");
  EXPECT_EQ(lines[17], "G.INP:                  \tNot enabled\t\t");
  EXPECT_EQ(lines[19], "");
  EXPECT_EQ(lines[20], "RSCorr/RS (%):          \t0.0758\t\t");
  EXPECT_EQ(lines[22], "ES/hour:                \t\t\t1.5");

  // Passing true as the last argument leaves the RSCorr cells empty even when a value is set.
  const QStringList thomson = WriteSummary(MakeSummaryTable(s, "0"), 0, true).split(u'\n');
  EXPECT_EQ(thomson[20], "RSCorr/RS (%):          \t\t\t");
}

}  // namespace
}  // namespace quellar
