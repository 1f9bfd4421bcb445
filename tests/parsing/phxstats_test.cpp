// The adslphxcmd statistics (" info --stats"): a whole sample, then the rules with edges.
#include <gmock/gmock.h>

#include "common/clock.h"
#include "parsing/standalonestats.h"

namespace quellar {
namespace {

using ::testing::ElementsAre;

const char *const kStats =
    "adslphxcmd info --stats\n"
    "adslphxcmd: ADSL PHY status\n"
    "Status: Showtime\n"
    "Mode:\t\t\tADSL2+ Annex A\n"
    "Channel:\t\tInterleave, Upstream rate = 1020 Kbps, Downstream rate = 15999 Kbps\n"
    "Link Power State:\tL0\n"
    "\t\tDown\t\tUp\n"
    "SNR (dB):\t 6.1\t\t 5.0\n"
    "Attn(dB):\t 20.5\t\t 10.0\n"
    "Pwr(dBm):\t 19.9\t\t 12.3\n"
    "Max(Kbps):\t16276\t\t1078\n"
    "Rate (Kbps):\t15000\t\t1000\n"
    "\t\t\tInterleave\n"
    "Depth:\t\t16\t\t4\n"
    "Delay(ms):\t8\t\t2\n"
    "\t\t\tCounters\n"
    "RS:\t\t100000\t\t5000\n"
    "RSCorr:\t\t10\t\t0\n"
    "RSUnCorr:\t2\t\t0\n"
    "HEC:\t\t3\t\t1\n"
    "ES:\t\t5\t\t2\n"
    "SES:\t\t1\t\t0\n"
    "UAS:\t\t10\t\t10\n"
    "CRC:\t\t40\t\t7\n"
    "FEC:\t\t900\t\t20\n"
    "# ";

// Replaces every occurrence of `from` in `text`, which defaults to a fresh copy of kStats, and
// fails the test without stopping it when `from` is absent, so a stale edit cannot quietly leave
// the sample unchanged. Because `text` is taken by value, calls can be nested to stack several
// edits.
QString With(const char *from, const char *to, QString text = QString::fromLatin1(kStats)) {
  EXPECT_TRUE(text.contains(QLatin1String(from))) << from;
  return text.replace(QLatin1String(from), QLatin1String(to));
}

// Members are initialised in declaration order, so `clock` must come before `run`, and the
// references must come after it, because they bind to parts of `run`.
class PhxStatsTest : public ::testing::Test {
 protected:
  ManualClock clock;
  StandaloneStats run{clock};
  StatsParser &parser = run.Parser;
  const LineStats &stats = parser.Stats;
  DataStoreRecord &record = run.Record;
  std::vector<std::string> calls;

  // Fixes a start time and replaces three hooks with recorders, so tests can check which hooks ran
  // and in what order.
  void SetUp() override {
    run.Series.SampleTime = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    StatsHooks &h = parser.Hooks;
    h.SetToneRangesForMode = [this](int mode) { calls.push_back("mode " + std::to_string(mode)); };
    h.DownstreamRateChanged = [this](StatsFormat f) { calls.push_back("new rate " + std::to_string(f)); };
    h.ModemIdentityUnknown = [this] { calls.push_back("identity unknown"); };
  }

  // Clears `calls` first, so each test sees only the hooks of this sample. The sample is dated 30
  // seconds after SampleTime, converted to a fraction of a day, and is read with the sfPhx rules.
  EventCode Sample(const QString &text) {
    calls.clear();
    return run.Sample(text, run.Series.SampleTime + 30 / kSecondsPerDay, sfPhx);
  }
};

// The phx output has no uptime, firmware or G.INP lines, so those fields come out as "Not
// reported" or "Not enabled" rather than empty.
TEST_F(PhxStatsTest, ReadsAWholeSample) {
  ASSERT_EQ(Sample(kStats), ev::None) << parser.LastError.toStdString();
  EXPECT_EQ(stats.SpeedDown, 15999.0f);  // from "Channel:", upstream first; not the "Rate" row
  EXPECT_EQ(stats.SpeedUp, 1020.0f);
  EXPECT_EQ(stats.DslMode, "adsl2+ annex a");
  EXPECT_EQ(stats.ModeClass, 1);
  EXPECT_EQ(stats.SnrMarginDownText, "6.1");
  EXPECT_EQ(stats.AttenuationUp, "10.0");
  EXPECT_EQ(stats.PowerDown, "19.9");
  EXPECT_EQ(stats.MaxRateDown, 16276.0f);
  EXPECT_EQ(stats.MaxRateUp, 1078.0f);
  EXPECT_EQ(parser.Display.MaxDownLabel, "Max attainable now: 16276 kbps");
  EXPECT_EQ(parser.Display.MaxUpLabel, "Max attainable now: 1078 kbps");
  EXPECT_EQ(stats.InterleaveDepthDown, "16");
  EXPECT_EQ(stats.RsCountDown, 100000);
  EXPECT_EQ(stats.UptimeText, "Not reported");
  EXPECT_EQ(parser.Display.Uptime, "DSL uptime: Not reported");
  EXPECT_EQ(parser.Display.SysUptime, "System uptime: Not reported");
  EXPECT_EQ(stats.Firmware, "Not reported");
  EXPECT_EQ(stats.GInpDown, "Not enabled");
  // The identity hook runs before the mode and rate hooks. The rate hook is given the format
  // number the sample was read with.
  EXPECT_THAT(calls, ElementsAre("identity unknown", "mode 1", "new rate 2"));
  const std::pair<StatsCounter, std::pair<double, double>> counters[] = {
      {StatsCounter::HEC, {3, 1}}, {StatsCounter::ES, {5, 2}}, {StatsCounter::CRC, {40, 7}},
      {StatsCounter::FEC, {900, 20}}};
  // Each row checks the downstream value as First and the upstream value as Second.
  for (const auto &[c, pair] : counters) {
    EXPECT_EQ(stats.Counter(c).First, pair.first) << StatsCounterName(c);
    EXPECT_EQ(stats.Counter(c).Second, pair.second) << StatsCounterName(c);
  }
  // One sample adds exactly one point. The speed chart's second series holds the attainable
  // maximum, not the line speed.
  ASSERT_EQ(run.Charts.Speedchart1.PointCount(), 1);
  EXPECT_EQ(run.Charts.Speedchart1.SecondPoint(0).Down, 16276.0f);
  EXPECT_EQ(run.Charts.Marginchart.Point(0).Down, 6.1f);
}

// Nothing of the statistics goes to the data store; only the counter increases do.
TEST_F(PhxStatsTest, DataStoreGetsOnlyTheCounterIncreases) {
  // The first sample only sets the baseline. The second raises CRC down from 40 to 43 and HEC up
  // from 1 to 4, which gives two increases of three each; every slot not named below must stay
  // "0".
  ASSERT_EQ(Sample(kStats), ev::None);
  ASSERT_EQ(Sample(With("CRC:\t\t40\t\t7", "CRC:\t\t43\t\t7", With("HEC:\t\t3\t\t1", "HEC:\t\t3\t\t4"))), ev::None);
  // Slots are numbered from 1 up to and including kSlots.
  for (int slot = 1; slot <= DataStoreRecord::kSlots; ++slot) {
    const char *expected = slot == 20 ? "3" : slot == 129 ? "3" : slot == 81 ? "-1" : "0";
    EXPECT_EQ(record[slot], QLatin1String(expected)) << "slot " << slot;
  }
}

TEST_F(PhxStatsTest, ModeLineIsReadInLowerCase) {
  const struct {
    const char *line;
    int modeClass;
    const char *mode;
  } cases[] = {
      {"Mode:\t\t\tADSL2_PLUS", 1, "adsl2_plus"}, {"Mode:\t\t\tVDSL2 17a", 2, "vdsl2 17a"},
      {"Mode:  G.DMT", 0, "g.dmt"},               {"Mode:\t\t\t", 0, ""},
      {"  Mode: VDSL2", 1, "adsl2+ annex a"},  // not at the start of the line: no mode read
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    // The stats are reset to known values on each pass, so the indented case can show that an
    // unread line leaves them unchanged.
    parser.Stats.DslMode = QStringLiteral("adsl2+ annex a");
    parser.Stats.ModeClass = 1;
    // The mode is lower-cased as read. "VDSL2" gives class 2, "ADSL2" gives class 1, and "G.DMT"
    // or an empty mode gives 0.
    ASSERT_EQ(Sample(With("Mode:\t\t\tADSL2+ Annex A", c.line)), ev::None);
    EXPECT_EQ(stats.ModeClass, c.modeClass);
    EXPECT_EQ(stats.DslMode, QLatin1String(c.mode));
  }
}

// The first speed line wins: "Channel:" (upstream first) or a "Rate" row (downstream first).
TEST_F(PhxStatsTest, SpeedComesFromTheFirstSpeedLine) {
  const struct {
    QString text;
    float down, up;
  } cases[] = {
      {QString::fromLatin1(kStats), 15999, 1020},
      {With("Channel:\t\tInterleave, Upstream rate = 1020 Kbps, Downstream rate = 15999 Kbps\n", ""), 15000, 1000},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Sample(c.text), ev::None);
    EXPECT_EQ(stats.SpeedDown, c.down);
    EXPECT_EQ(stats.SpeedUp, c.up);
  }
}

// Below "RS:" the counters are searched for in turn; one that is missing ends the others.
TEST_F(PhxStatsTest, CountersAreSearchedForBelowTheRsLine) {
  const struct {
    const char *name;
    QString text;
    bool hec, es, crc, fec;
  } cases[] = {
      {"all", QString::fromLatin1(kStats), true, true, true, true},
      {"no HEC: nothing more", With("HEC:\t\t3\t\t1\n", ""), false, false, false, false},
      {"FEC above CRC is not found", With("CRC:\t\t40\t\t7\nFEC:\t\t900\t\t20\n", "FEC:\t\t900\t\t20\nCRC:\t\t40\t\t7\n"),
       true, true, true, false},
      {"no RS line: no counters", With("RS:\t\t100000\t\t5000\n", ""), false, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the stats so that CounterSeen flags from an earlier case cannot carry over.
    parser.Stats = LineStats{};
    ASSERT_EQ(Sample(c.text), ev::None);
    EXPECT_EQ(stats.CounterSeen[size_t(StatsCounter::HEC)], c.hec);
    EXPECT_EQ(stats.CounterSeen[size_t(StatsCounter::ES)], c.es);
    EXPECT_EQ(stats.CounterSeen[size_t(StatsCounter::CRC)], c.crc);
    EXPECT_EQ(stats.CounterSeen[size_t(StatsCounter::FEC)], c.fec);
  }
}

}  // namespace
}  // namespace quellar
