// The Thomson/Technicolor statistics ("xdsl info expand=enabled" and "xdsl info ginp=yes"):
// a whole sample, then one table per rule that has edges of its own.
#include <gmock/gmock.h>

#include "common/clock.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"

namespace quellar {
namespace {

using ::testing::ElementsAre;

// Laid out as a TG788vn prints it; line numbers matter for the chipset block (line 10).
const char *const kStats =
    "{admin}=>xdsl info expand=enabled\n"                       // 0
    "Physical Layer Statistics:        \n"                      // 1
    "\n"                                                        // 2
    "  Modem state:                       up\n"                 // 3
    "  Up time (Days hh:mm:ss):           2 days, 3:04:05\n"    // 4
    "  xDSL Standard:                     ITU-T G.993.2\n"      // 5
    "  Channel Mode:                      Annex B\n"            // 6
    "\n"                                                        // 7
    "  Number of reset:                   0\n"                  // 8
    "\n"                                                        // 9
    "  Chipset Vendor info (G.994.1):       Local    Remote\n"  // 10
    "    Country code:                      B500     B500\n"    // 11
    "    ID:                                BDCM     IFTN\n"    // 12
    "\n"
    "  Bearers generic info               DS         US\n"
    "    Payload rate [kbps]:           39999      9999\n"
    "    Attenuation [dB]:              12.5       0.0\n"
    "    Margins [dB]:                  6.4        8.1\n"
    "    Output power [dBm]:            13.9       6.2\n"
    "    Bearer 0                         DS           US       \n"
    "      INP [DMT symbols]:           2.00           0.00           \n"
    "      Delay [ms]:                  8.00           0.00           \n"
    "      Depth []:                    265            1\n"
    "G.997.1 Statistics (Current):        \n"
    "    Line PM:                         Near end   Far end\n"
    "      Error second (ES):             12         3\n"
    "      Severely error second (SES):   1          0\n"
    "    Channel PM:                      Near end   Far end\n"
    "        Code Violation (CV):         40         7\n"
    "        FEC:                         9810       2\n"
    "HEC violation count (HEC):           5          0\n"
    "{admin}=>";

// The G.INP output in its DS and US columns; its figures are the ones the whole-sample test
// expects, and its Status line is the one the G.INP status test swaps.
const char *const kGinp =
    "{admin}=>xdsl info ginp=yes\n"
    "                              DS          US\n"
    "  Status:                     1           1\n"
    "  RxQueue:                    75          0\n"
    "  TxQueue:                    15          0\n"
    "  G.INP Framing:              18          1\n"
    "  G.INP Lookback:             15          0\n"
    "  RRC bits:                   0           24\n"
    "  rtx_tx:                     5000        0\n"
    "  rtx_c:                      300         0\n"
    "  rtx_uc:                     20          0\n"
    "  LEFTRS:                     7           0\n"
    "  minEFTR:                    39972       0\n"
    "  errFreeBits:                123456      0\n"
    "{admin}=>";

// Returns a copy of text with every occurrence of from replaced by to. The EXPECT fails when from
// is absent, so a case whose anchor no longer matches cannot pass by quietly testing the unchanged
// sample. Calls nest by passing one With result in as text.
QString With(const char *from, const char *to, QString text = QString::fromLatin1(kStats)) {
  EXPECT_TRUE(text.contains(QLatin1String(from))) << from;
  return text.replace(QLatin1String(from), QLatin1String(to));
}

// Each test gets a fresh StandaloneStats with its own clock; the parser, its statistics and the
// data store record are reached through references into it.
class ThomsonStatsTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // Members are built in declaration order, so run must follow clock and come before the
  // references below that bind to its members.
  StandaloneStats run{clock};
  StatsParser &parser = run.Parser;
  const LineStats &stats = parser.Stats;
  DataStoreRecord &record = run.Record;
  // Names of the hooks the parser called, in call order; SetUp installs the hooks that fill it and
  // Sample clears it.
  std::vector<std::string> calls;

  void SetUp() override {
    // A fixed series time; every sample's time is computed from this value.
    run.Series.SampleTime = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    StatsHooks &h = parser.Hooks;
    // Each hook only records its call and argument, so a test can check which hooks one sample
    // fired and in what order.
    h.SetToneRangesForMode = [this](int mode) { calls.push_back("mode " + std::to_string(mode)); };
    h.DownstreamRateChanged = [this](StatsFormat f) { calls.push_back("new rate " + std::to_string(f)); };
    h.ReadBitLoading = [this] { calls.push_back("bits"); };
    h.DslamTypeDecided = [this] { calls.push_back("dslam"); };
  }

  // Runs one sample of text as Thomson output, with ginp split into lines as the G.INP output, and
  // returns the event code; calls is cleared first so it holds only this sample's hooks.
  EventCode Sample(const QString &text, const QString &ginp = QString::fromLatin1(kGinp)) {
    calls.clear();
    return run.Sample(text, run.Series.SampleTime + 30 / kSecondsPerDay, sfThomson, SplitOutputLines(ginp));
  }
};

TEST_F(ThomsonStatsTest, ReadsAWholeSampleWithItsGInpOutput) {
  // If the sample is refused, the parser's last error is printed.
  ASSERT_EQ(Sample(kStats), ev::None) << parser.LastError.toStdString();
  EXPECT_EQ(stats.SpeedDown, 39999.0f);
  EXPECT_EQ(stats.SpeedUp, 9999.0f);
  EXPECT_EQ(stats.SnrMarginDownText, "6.4");
  EXPECT_EQ(stats.AttenuationDown, "12.5");
  EXPECT_EQ(stats.PowerUp, "6.2");
  EXPECT_EQ(stats.InpDown, "2.00");
  EXPECT_EQ(stats.InterleaveDepthDown, "265");
  EXPECT_EQ(stats.UptimeText, "2 days, 3:04:05");
  // 2 days, 3:04:05 is 2*86400 + 3*3600 + 4*60 + 5 = 183845 seconds, the text slot 18 is expected
  // to hold below.
  EXPECT_EQ(stats.UptimeSeconds, 2u * 86400 + 3 * 3600 + 4 * 60 + 5);
  EXPECT_EQ(parser.Display.Uptime, "DSL uptime: 2 days, 3:04:05");
  // The standard loses its "ITU-T " prefix and the Channel Mode value is appended; G.993.2 gives
  // mode class 2.
  EXPECT_EQ(stats.DslMode, "G.993.2 Annex B");
  EXPECT_EQ(stats.ModeClass, 2);
  EXPECT_EQ(stats.Status, "Showtime");
  // The ID line has Local and Remote columns, and the second one is taken.
  EXPECT_EQ(stats.DslamType, "IFTN");  // the remote side's chipset
  EXPECT_EQ(stats.Firmware, "Not reported");
  EXPECT_EQ(stats.RsCorrPercentDown, "N/A");
  EXPECT_EQ(stats.GInpDown, "Enabled");
  EXPECT_EQ(stats.GInpUp, "Enabled");
  EXPECT_EQ(parser.Display.Downspeed, "Down speed: 39999 kbps");
  EXPECT_TRUE(parser.Display.GInpPageVisible);
  // The order in which the first sample fires the hooks; the rate hook's format argument is
  // recorded as a number.
  EXPECT_THAT(calls, ElementsAre("mode 2", "new rate 1", "bits", "dslam"));

  // Near-end and far-end value per counter: CRC comes from the CV line, Delay from the bearer's
  // Delay line, and the rtx, LEFTRS, minEFTR, RxQueue, RRC and errFreeBits figures from the G.INP
  // output.
  const std::pair<StatsCounter, std::pair<double, double>> counters[] = {
      {StatsCounter::ES, {12, 3}},          {StatsCounter::CRC, {40, 7}},         {StatsCounter::FEC, {9810, 2}},
      {StatsCounter::HEC, {5, 0}},          {StatsCounter::Delay, {8, 0}},        {StatsCounter::rtx_tx, {5000, 0}},
      {StatsCounter::rtx_c, {300, 0}},      {StatsCounter::rtx_uc, {20, 0}},      {StatsCounter::LEFTRS, {7, 0}},
      {StatsCounter::minEFTR, {39972, 0}},  {StatsCounter::RxQueue, {75, 0}},     {StatsCounter::RRCBits, {0, 24}},
      {StatsCounter::errFreeBits, {123456, 0}},
  };
  for (const auto &[c, pair] : counters) {
    // The counter's name is printed beside any value that differs.
    EXPECT_EQ(stats.Counter(c).First, pair.first) << StatsCounterName(c);
    EXPECT_EQ(stats.Counter(c).Second, pair.second) << StatsCounterName(c);
  }
  // Record slots and their text after the first sample; most are copied from the sample, while
  // slot 18's 183845 and slot 125's "VDSL2" are derived.
  const std::pair<int, const char *> slotTexts[] = {
      {3, "39999"}, {4, "9999"}, {5, "6.4"}, {6, "8.1"}, {7, "13.9"}, {8, "6.2"}, {9, "0"}, {18, "183845"},
      {19, "1"}, {24, "75"}, {30, "18"}, {31, "1"}, {39, "265"}, {41, "12"}, {42, "3"}, {79, "Showtime"},
      {83, "N/A"}, {87, "Showtime"}, {88, "12.5"}, {110, "39972"}, {115, "2.00"}, {119, "8.00"}, {125, "VDSL2"},
      {130, "12.5"}, {134, "0"},
  };
  for (const auto &[slot, text] : slotTexts) EXPECT_EQ(record[slot], QLatin1String(text)) << "slot " << slot;

  // The displayed G.INP table: a header, then one tab-separated row per figure, each column padded
  // to 16 characters, and "Not available" for figures the output lacks.
  const QStringList table = parser.Display.GDotInpList;
  ASSERT_EQ(table.size(), 23);
  EXPECT_EQ(table[0], GInpTable::kHeader);
  EXPECT_EQ(table[2], "\trtx_tx          \t5000            \t0               ");
  EXPECT_EQ(table[14], "\tInterleave depth\t265             \t1               ");
  EXPECT_EQ(table[16], "\tINPRein         \tNot available");
  EXPECT_EQ(table[22], "\tDelay           \tNot available");
  // The summary line for the RSCorr percentage has only tabs after its label, although stats holds
  // "N/A".
  EXPECT_EQ(WriteSummary(MakeSummaryTable(stats, "0"), run.Series.SampleTime, true).contains("RSCorr/RS (%):          \t\t\t"),
            true);

  // The next sample: counter increases; the CRC and FEC increases also fill the slots that
  // other modems give to OHFErr and RSCorr.
  ASSERT_EQ(Sample(With("40         7", "45         9", With("9810       2", "9900       2"))), ev::None);
  // Second-sample increases: CV near end 40 to 45 puts 5 in slots 20 and 32, CV far end 7 to 9
  // puts 2 in slot 128, FEC near end 9810 to 9900 puts 90 in slots 21 and 26, and slots 47 and 102
  // hold 0.
  const std::pair<int, const char *> increases[] = {
      {20, "5"}, {32, "5"}, {128, "2"}, {21, "90"}, {26, "90"}, {47, "0"}, {102, "0"}};
  for (const auto &[slot, text] : increases) EXPECT_EQ(record[slot], QLatin1String(text)) << "slot " << slot;
  // Each of the two samples adds one point to the rtx_tx chart.
  EXPECT_EQ(run.Charts.rtxtxChart.PointCount(), 2);
  // The downstream rate is still 39999, so the rate hook does not fire a second time.
  EXPECT_THAT(calls, ElementsAre("mode 2", "bits", "dslam"));  // same rate: no new connection
}

// Days, then the time of day after them; an unreadable time of day still counts the days.
TEST_F(ThomsonStatsTest, UptimeLineGivesDaysAndTimeOfDay) {
  // line replaces the sample's uptime line; text is the expected UptimeText, or null when the old
  // text must stay; seconds is the expected UptimeSeconds.
  const struct {
    const char *line;
    const char *text;
    uint32_t seconds;
  } cases[] = {
      {"  Up time (Days hh:mm:ss):           1 days, 02:03:04", "1 days, 02:03:04", 93784},
      {"  Up time (Days hh:mm:ss):           1 days, 02:03", "1 days, 02:03", 86400},
      {"  Up time (Days hh:mm:ss):           1 days, 2x:03:04", "1 days, 2x:03:04", 86400},
      {"  Up time (Days hh:mm:ss):           1 days, 24:00:00", "1 days, 24:00:00", 86400},
      {"  Modem state:                       up", nullptr, 0},  // no uptime line: the value stays
      {"  Up time (Jours hh:mm:ss):          0 jours, 1:06:47", "0 jours, 1:06:47", 4007},
      {"Up time (Days hh:mm:ss):      \t\t 6 days, 16:17:26", "6 days, 16:17:26", 577046},
      {"  Up time (Days hh:mm:ss):           unknown", nullptr, 0},
      {"  Up time: 99999999999999999999 days, 1:00:00", "99999999999999999999 days, 1:00:00", UINT32_MAX},
  };
  // 1 days, 02:03:04 is 86400 + 7200 + 180 + 4 = 93784; a short or garbled time of day, or hour
  // 24, leaves only the 86400 of the day; a day count beyond 32 bits gives UINT32_MAX.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    // Uptime state is reset per case so one case's reading cannot leak into the next; "before"
    // marks a text the sample left alone.
    parser.UptimeSecondsPrev = 0;
    parser.Stats.UptimeText = QStringLiteral("before");
    parser.Stats.UptimeSeconds = 0;
    // The "Modem state" case leaves the sample with two state lines and no uptime line at all.
    ASSERT_EQ(Sample(With("  Up time (Days hh:mm:ss):           2 days, 3:04:05", c.line)), ev::None);
    EXPECT_EQ(stats.UptimeText, c.text ? QString::fromUtf8(c.text) : QStringLiteral("before"));
    EXPECT_EQ(stats.UptimeSeconds, c.seconds);
  }
}

TEST_F(ThomsonStatsTest, StandardLineNamesTheModeAndItsAnnex) {
  // The Standard value, the line put right after it, then the expected DslMode, ModeClass and slot
  // 125 text.
  const struct {
    const char *standard, *next;
    const char *mode;
    int modeClass;
    const char *slot125;
  } cases[] = {
      {"ITU-T G.993.2", "  Channel Mode:   Interleaved", "G.993.2 (VDSL2)", 2, "VDSL2"},
      {"ITU-T G.993.2", "  Channel Mode:   Annex B", "G.993.2 Annex B", 2, "VDSL2"},
      {"ITU-T G.992.5", "  Line:     Annex A (POTS)", "G.992.5 Annex A", 1, "ADSL2+"},
      {"ITU-T G.992.5", "Annex M", "G.992.5", 1, "ADSL2+"},  // "Annex" in the label is no annex
      {"ITU-T G.992.1", "  Channel Mode:   Fast", "G.992.1", 0, "ADSL"},
      {"ADSL2+", "  Channel Mode:   Fast", "", 0, "ADSL"},
  };
  // "Annex B" or "Annex A (POTS)" in the next line's value adds "Annex B" or "Annex A", G.993.2
  // without an annex adds "(VDSL2)", and an unrecognised standard such as "ADSL2+" leaves the mode
  // empty, class 0 and "ADSL" in slot 125.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.standard) + " / " + c.next);
    QString text = With("ITU-T G.993.2", c.standard);
    // Passing text nests the two replacements, so the standard and its next line both change.
    text = With("  Channel Mode:                      Annex B", c.next, text);
    ASSERT_EQ(Sample(text), ev::None);
    EXPECT_EQ(stats.DslMode, QLatin1String(c.mode));
    EXPECT_EQ(stats.ModeClass, c.modeClass);
    EXPECT_EQ(record[125], QLatin1String(c.slot125));
    // The line state stays "Showtime" whatever the standard.
    EXPECT_EQ(stats.Status, "Showtime");
  }
}

// Each label is read from its first line only.
TEST_F(ThomsonStatsTest, OnlyTheFirstLineOfALabelCounts) {
  // Repeats of the Margins, Payload rate and Up time labels below their first lines, and an INP
  // line that now comes before the bearer block's own INP line.
  const QString text = With("    Margins [dB]:                  6.4        8.1",
                            "    Margins [dB]:                  6.4        8.1\n"
                            "    Margins [dB]:                  1.0        1.0\n"
                            "    Payload rate [kbps]:           100        100\n"
                            "  Up time (Days hh:mm:ss):           0 days, 0:00:01\n"
                            "      INP [DMT symbols]:           9.00           9.00");
  ASSERT_EQ(Sample(text), ev::None);
  // The first Margins, Payload rate and Up time lines win, so these keep the values of the
  // unchanged sample.
  EXPECT_EQ(stats.SnrMarginDownText, "6.4");
  EXPECT_EQ(stats.SpeedDown, 39999.0f);
  EXPECT_EQ(stats.UptimeSeconds, 183845u);
  EXPECT_EQ(stats.InpDown, "9.00");  // the first INP line, above the bearer block
}

// The counters below "(ES)" are searched for in turn, each search going on where the last
// stopped; one that finds nothing ends the others and the whole pass.
TEST_F(ThomsonStatsTest, ErrorCountersAreSearchedForBelowTheErroredSeconds) {
  // The counter lines exactly as kStats has them; each case swaps this block for its own.
  const char *const block =
      "      Error second (ES):             12         3\n"
      "      Severely error second (SES):   1          0\n"
      "    Channel PM:                      Near end   Far end\n"
      "        Code Violation (CV):         40         7\n"
      "        FEC:                         9810       2\n"
      "HEC violation count (HEC):           5          0";
  // Expected near-end CRC, FEC and HEC, or -2 for a counter the pass never saw.
  const struct {
    const char *name, *replacement;
    double crc, fec, hec;
    bool depthAfter;  // a "Depth" line after the block is still read
  } cases[] = {
      {"all four", block, 40, 9810, 5, true},
      {"code violation spelt out",
       "      Error second (ES):             12         3\n"
       "  Code violation:  41  7\n"
       "  FEC:  9811  2\n"
       "HEC:  6  0",
       41, 9811, 6, true},
      {"no CV: nothing more, and the pass ends",
       "      Error second (ES):             12         3\n"
       "        FEC:                         9810       2\n"
       "HEC violation count (HEC):           5          0",
       -2, -2, -2, false},
      {"FEC above CV is not found",
       "      Error second (ES):             12         3\n"
       "        FEC:                         9810       2\n"
       "        Code Violation (CV):         40         7\n"
       "HEC violation count (HEC):           5          0",
       40, -2, -2, false},
      {"HEC indented is not at the start",
       "      Error second (ES):             12         3\n"
       "        Code Violation (CV):         40         7\n"
       "        FEC:                         9810       2\n"
       "        HEC violation count (HEC):   5          0",
       40, 9810, -2, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh LineStats per case, so CounterSeen flags from an earlier case cannot satisfy a later
    // one.
    parser.Stats = LineStats{};
    // The depth line moves below the counters.
    QString text = With("      Depth []:                    265            1\n", "");
    // Depth 99 now follows the counters, so whether it is read shows whether the pass went on past
    // them.
    text = With(block, (std::string(c.replacement) + "\n      Depth []:       99     1").c_str(), text);
    ASSERT_EQ(Sample(text), ev::None);
    // ES is read in every case, since every block starts with the ES line.
    EXPECT_EQ(stats.Counter(StatsCounter::ES).First, 12);
    // -2 for a counter never seen, its near-end value otherwise.
    const auto value = [&](StatsCounter k) { return stats.CounterSeen[size_t(k)] ? stats.Counter(k).First : -2; };
    EXPECT_EQ(value(StatsCounter::CRC), c.crc);
    EXPECT_EQ(value(StatsCounter::FEC), c.fec);
    EXPECT_EQ(value(StatsCounter::HEC), c.hec);
    // The original Depth line was removed, so an ended pass leaves the depth empty rather than
    // 265.
    EXPECT_EQ(stats.InterleaveDepthDown, c.depthAfter ? "99" : "");
  }
}

// The DSLAM chipset: a "Chipset" line among lines 6 to 15, the ID two lines below it.
TEST_F(ThomsonStatsTest, ChipsetIsLookedForNearTheTop) {
  const struct {
    // Each blank line pushes the Chipset line, and the ID line two below it, one line down.
    int blankLinesBefore;  // moves the "Chipset" line (line 10) down
    const char *id;
    const char *dslam;
  } cases[] = {
      {0, "    ID:                                BDCM     IFTN", "IFTN"},
      {4, "    ID:                                BDCM     BDCM", "BDCM"},  // line 14
      {5, "    ID:                                BDCM     BDCM", "BDCM"},    // line 15, the last looked at
      {6, "    ID:                                BDCM     BDCM", "before"},  // line 16: never read
      {0, "    ID:                                BDCM", "before"},           // a single word
      {0, "    ID                                 BDCM     IFTN", "before"},  // no colon
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.blankLinesBefore) + " " + c.id);
    // "before" shows whether the sample wrote DslamType at all.
    parser.Stats.DslamType = QStringLiteral("before");
    // QString(n, '\n') makes n blank lines, inserted ahead of the Chipset line.
    QString text = With("  Chipset Vendor", (QString(c.blankLinesBefore, u'\n') + "  Chipset Vendor").toLatin1().constData());
    // The ID line needs a colon and a second column; with one word or no colon DslamType is not
    // set.
    text = With("    ID:                                BDCM     IFTN", c.id, text);
    ASSERT_EQ(Sample(text), ev::None);
    EXPECT_EQ(stats.DslamType, QLatin1String(c.dslam));
  }
}

// Each case swaps the G.INP Status line; enabled is expected to show in GInpDown, slot 19, the
// G.INP page, the series flag and whether rtx_tx was read.
TEST_F(ThomsonStatsTest, GInpStatusDecidesWhetherTheFiguresAreRead) {
  const struct {
    const char *status;
    bool enabled;
  } cases[] = {
      {"  Status:                     1           1", true},
      {"  Status:                     0           0", false},
      {"  Status:                     enabled", true},  // no number reads as -1: enabled
      {"  State:                      1           1", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    QString ginp = QString::fromLatin1(kGinp).replace(QLatin1String("  Status:                     1           1"),
                                                      QLatin1String(c.status));
    ASSERT_EQ(Sample(kStats, ginp), ev::None);
    EXPECT_EQ(stats.GInpDown, c.enabled ? "Enabled" : "Not enabled");
    EXPECT_EQ(record[19], c.enabled ? "1" : "0");
    EXPECT_EQ(parser.Display.GInpPageVisible, c.enabled);
    EXPECT_EQ(run.Series.GInpEnabled, c.enabled);
    // With G.INP off the rtx figures are not read at all.
    EXPECT_EQ(stats.CounterSeen[size_t(StatsCounter::rtx_tx)], c.enabled);
    // Reset so the next case's CounterSeen starts clear.
    parser.Stats = LineStats{};
  }
  // The status on the first line (the echoed command) does not count.
  ASSERT_EQ(Sample(kStats, "  Status: 1\nG.INP Info:\n  rtx_tx: 5 0\n"), ev::None);
  // A Status line that is the first line of the output is skipped, so G.INP stays off even with an
  // rtx_tx line below it.
  EXPECT_EQ(stats.GInpDown, "Not enabled");
}

TEST_F(ThomsonStatsTest, SampleWithoutASpeedLeavesTheGInpTableAlone) {
  // This first sample builds the G.INP table the rest of the test compares against.
  ASSERT_EQ(Sample(kStats), ev::None);
  const QStringList table = parser.Display.GDotInpList;
  const GInpTable before = parser.GInp;
  const QString noSpeed = With("    Payload rate [kbps]:           39999      9999\n", "");
  // Without the payload rate line the sample is refused, even though its G.INP output now reports
  // status 0.
  EXPECT_EQ(Sample(noSpeed, "G.INP Info:\n  Status: 0 0\n"), ev::NoDataReceived);
  // The refused sample changes neither the displayed table, the parser's G.INP lines nor GInpDown.
  EXPECT_EQ(parser.Display.GDotInpList, table);
  EXPECT_EQ(parser.GInp.Lines(), before.Lines());
  EXPECT_EQ(stats.GInpDown, "Enabled");
  EXPECT_EQ(parser.LastError, "no connection speed line");
}

TEST_F(ThomsonStatsTest, UnusableNumbersEndTheSample) {
  // A number with two points, in the margins line or in the G.INP status, refuses the whole
  // sample.
  EXPECT_EQ(Sample(With("6.4        8.1", "6.4.1      8.1")), ev::NoDataReceived);
  EXPECT_EQ(Sample(kStats, With("  Status:                     1           1", "  Status: 1.2.3", kGinp)),
            ev::NoDataReceived);
}

}  // namespace
}  // namespace quellar
