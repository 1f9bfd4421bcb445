// The band parameters: the tidied block, the band plan, the per-band margins and values, and
// the step's state across samples, on the real capture and on tables of the cases that break.

#include "parsing/bandparams.h"

#include <gmock/gmock.h>

#include "charts/bandchart.h"
#include "charts/tonecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// Capture read through test::ReadFixture by the first and last tests, so their expected margins,
// attenuations, edges and tidied rows are this capture's values.
const QString kCapture = QStringLiteral("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt");

// A pbParams output with the given band status row, margin row and plan rows.
QString Output(const QString &status, const QString &margins, const QString &up = "US: (0,95) (880,1195) (1984,2771) ",
               const QString &down = "DS: (32,859) (1216,1959) (2792,4083) ") {
  // The lines are joined without a trailing newline, giving 18 lines with the band status row at
  // index 13, which the status-row test reads back. The default plan rows put the first up band
  // (0,95) across the start of the first down band (32,859), so every output built here has the
  // overlap that plan parsing moves apart.
  return QStringList{"xdslcmd: ADSL driver and PHY status", "Status: Showtime", "Retrain Reason:\t0",
                     "Max:\tUpstream rate = 8556 Kbps, Downstream rate = 46488 Kbps", "", "Discovery Phase (Initial) Band Plan",
                     up, down, "Medley Phase (Final) Band Plan", up, down,
                     "       VDSL Port Details       Upstream        Downstream", "=====", status,
                     "  Line Attenuation(dB):\t 3.4\t 37.5\t 57.4\t 18.4\t 47.6\t 69.7\t",
                     "Signal Attenuation(dB):\t 3.4\t 37.4\t 55.7\t 18.4\t 47.6\t  N/A\t", margins,
                     "         TX Power(dBm):\t-3.6\t-4.8\t 4.4\t 8.3\t 7.3\t  N/A\t"}
      .join("\n");
}

// Members are built in declaration order, so the clock must come before the charts and log that
// take it, and bands must come last because its constructor binds to tones, both per-band margin
// charts, record and log.
struct Rig {
  ManualClock clock;
  ToneCharts tones{clock};
  BandCharts charts{clock};
  DataStoreRecord record;
  EventLog log{clock};
  // The per-band margin charts are handed over on their own, apart from the tone charts; the tests
  // below count and read the samples each Sample call appends to them.
  BandParameters bands{tones, charts.SNRMpbChartup, charts.SNRMpbChartdown, record, log};
};

TEST(BandParams, CaptureGivesItsPlanValuesAndTidiedBlock) {
  Rig rig;
  BandParameters &b = rig.bands;
  // The time 45000.5 is checked below as the time of the first down margin chart sample.
  b.Sample(test::ReadFixture(kCapture), 45000.5, true);
  ASSERT_TRUE(b.BandValuesInUse);
  EXPECT_TRUE(b.PlanRead);
  // The discovery plan as printed, then the overlapping first bands moved into adjacency.
  const std::array<int32_t, 8> up{0, 31, 880, 1195, 1984, 2771, 0, 0}, down{96, 859, 1216, 1959, 2792, 4083, 0, 0};
  EXPECT_EQ(b.Plan.UpEdges, up);
  EXPECT_EQ(b.Plan.DownEdges, down);
  // The highest tone is the last nonzero down edge.
  EXPECT_EQ(b.HighestTone(), 4083);
  // The same down edges reach Bitchart1 and SNRchart is set to VDSL2, so a sample pushes its plan
  // into the tone charts as well.
  EXPECT_EQ(rig.tones.Bitchart1.Bands().Down, down);
  EXPECT_TRUE(rig.tones.SNRchart.VDSL2());

  // -255 is what every band left without a margin holds after Sample: U3 and D3, whose cells read
  // N/A, and U4 and D0, which the status row does not list.
  const std::array<float, 5> upMargins{6.3f, 6.0f, 6.0f, -255.0f, -255.0f}, downMargins{-255.0f, 5.7f, 5.8f, -255.0f, -255.0f};
  EXPECT_EQ(b.BandMarginsUp, upMargins);
  EXPECT_EQ(b.BandMarginsDown, downMargins);
  // Each Sample call adds one sample per margin chart, carrying the same values as the margin
  // arrays.
  ASSERT_EQ(rig.charts.SNRMpbChartup.SampleCount(), 1);
  EXPECT_EQ(rig.charts.SNRMpbChartdown.Sample(0).Values, downMargins);
  EXPECT_EQ(rig.charts.SNRMpbChartdown.Sample(0).Time, 45000.5);
  // The choice flags follow the margins: U3 has none and is disabled, D2 has 5.8 and is enabled.
  EXPECT_FALSE(b.UpChoiceEnabled[3]);
  EXPECT_TRUE(b.DownChoiceEnabled[2]);

  // Data store slots: margins 65-71, line attenuation 51-57, signal 58-64, TX power 72-78;
  // the fifth column is not stored, a "N/A" cell leaves its slot at "0" (TX power: writes it).
  const std::vector<std::pair<int, const char *>> stored = {
      {65, "6.3"},  {66, "6.0"},  {67, "6.0"},  {68, "0"},    {69, "5.7"},  {70, "5.8"},  {71, "0"},
      {51, "3.4"},  {52, "37.5"}, {53, "57.4"}, {54, "0"},    {55, "47.6"}, {56, "69.7"}, {57, "0"},
      {58, "3.4"},  {59, "37.4"}, {60, "55.7"}, {61, "0"},    {62, "47.6"}, {63, "0"},    {64, "0"},
      {72, "-3.6"}, {73, "-4.8"}, {74, "4.4"},  {75, "0"},    {76, "7.3"},  {77, "0"},    {78, "0"}};
  // Slots are compared as text, so "6.0" and "0" must match the stored formatting exactly; the
  // slot is streamed so a failing entry names it.
  for (auto [slot, text] : stored) EXPECT_EQ(rig.record[slot], QLatin1String(text)) << slot;

  // The tidied block is split back into lines and searched with Contains, so only each row's
  // content is fixed, not its position: single tabs between cells, no padding before values, and
  // N/A where a band has no value.
  const QStringList tidy = b.ParamsList.split('\n');
  EXPECT_THAT(tidy, ::testing::Contains(QString("  VDSL Band Status\tU0\tU1\tU2\tU3\tD1\tD2\tD3")));
  EXPECT_THAT(tidy, ::testing::Contains(QString("  Line Attenuation(dB):\t3.4\t37.5\t57.4\tN/A\t18.4\t47.6\t69.7")));
  EXPECT_THAT(tidy, ::testing::Contains(QString("         TX Power(dBm):\t-3.6\t-4.8\t4.4\tN/A\t8.3\t7.3\tN/A")));
}

TEST(BandParams, StatusRowNamesThePresentBands) {
  const struct {
    const char *row, *tidy;
  } cases[] = {
      {"  VDSL Band Status        U0      U1      U2      D1      D2      D3", "  VDSL Band Status\tU0\tU1\tU2\tD1\tD2\tD3"},
      {"VDSL Band Status  U1  U2  D1  D2", "  VDSL Band Status\tU1\tU2\tD1\tD2"},
      {"  VDSL Band Status        U0      U1      U2      U3      U4      D0      D1      D2      D3      D4",
       "  VDSL Band Status\tU0\tU1\tU2\tU3\tU4\tD0\tD1\tD2\tD3\tD4"},
  };
  // Each row pads its names differently; the tidied form is always the label with one tab before
  // each band name.
  for (const auto &c : cases) {
    QStringList lines = Output(c.row, "        SNR Margin(dB):\t 6.3\t").split('\n');
    // FormatBandStatus rewrites the status line of the list in place and returns which bands the
    // row names.
    const BandPresence p = FormatBandStatus(lines);
    EXPECT_EQ(lines[13], QLatin1String(c.tidy));
    // Presence mirrors the names in the row, checked at both ends, U0 and D4.
    EXPECT_EQ(p.Up[0], QString(c.row).contains("U0"));
    EXPECT_EQ(p.Down[4], QString(c.row).contains("D4"));
  }
  QStringList shortOutput = QString("a\nb\nVDSL Band Status U0").split('\n');
  EXPECT_FALSE(FormatBandStatus(shortOutput).Any());  // 11 lines or fewer: left alone
}

TEST(BandParams, MarginTokensWalkThePresentBands) {
  // Builds a BandPresence from lists of up and down band indices, every other band left absent.
  const auto present = [](std::initializer_list<int> up, std::initializer_list<int> down) {
    BandPresence p;
    for (int k : up) p.Up[size_t(k)] = true;
    for (int k : down) p.Down[size_t(k)] = true;
    return p;
  };
  const float x = 99.0f;  // the value before the sample
  // Across these cases a present band whose token is N/A gets -255 (U3 in the first case), an
  // absent U0 uses up the first token without storing it, a token that does not parse reads 0 and
  // a decimal comma reads as a point.
  const struct {
    const char *name;
    BandPresence present;
    const char *row;
    std::array<float, 5> up, down;
  } cases[] = {
      {"all seven", present({0, 1, 2, 3}, {1, 2, 3}), "        SNR Margin(dB):\t 6.3\t 6.0\t 6.0\t  N/A\t 5.7\t 5.8\t  N/A\t",
       {6.3f, 6.0f, 6.0f, -255, x}, {x, 5.7f, 5.8f, -255, x}},
      {"absent U0 drops the first token", present({1, 2}, {1, 2}), "        SNR Margin(dB):\t  N/A\t 7.1\t 7.2\t 8.1\t 8.2",
       {x, 7.1f, 7.2f, x, x}, {x, 8.1f, 8.2f, x, x}},
      {"a token that is no number reads 0", present({0}, {1}), "        SNR Margin(dB):\t 1.2.3\t NN",
       {0.0f, x, x, x, x}, {x, 0.0f, x, x, x}},
      {"too few tokens keep the rest", present({0, 1, 2}, {1}), "        SNR Margin(dB):\t 4.5",
       {4.5f, x, x, x, x}, {x, x, x, x, x}},
      {"a negative margin stays negative", present({0}, {1}), "        SNR Margin(dB):\t -0.4\t 3.0",
       {-0.4f, x, x, x, x}, {x, 3.0f, x, x, x}},
      {"decimal comma", present({0}, {}), "        SNR Margin(dB):\t 6,5", {6.5f, x, x, x, x}, {x, x, x, x, x}},
      {"at most eight tokens", present({0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}),
       "        SNR Margin(dB):\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10", {1, 2, 3, 4, 5}, {6, 7, 8, x, x}},
  };
  // Each array starts filled with x, so a slot still holding 99 afterwards was never written.
  // Tokens go in order to the present up bands, then to the present down bands, and stop when they
  // run out. In the last case ten tokens meet ten bands but only eight are read: U0 to U4 get 1 to
  // 5, D0 to D2 get 6 to 8, and D3 and D4 keep 99.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 5> up, down;
    up.fill(x), down.fill(x);
    AssignBandMargins(BandValueTokens(QString(c.row) + ' '), c.present, up, down);
    for (int k = 0; k < 5; ++k) {
      EXPECT_FLOAT_EQ(up[size_t(k)], c.up[size_t(k)]) << "U" << k;
      EXPECT_FLOAT_EQ(down[size_t(k)], c.down[size_t(k)]) << "D" << k;
    }
  }
}

TEST(BandParams, AttenuationColumnsCountNotAvailableCells) {
  const struct {
    const char *row;
    QStringList columns;
  } cases[] = {
      {"Signal Attenuation(dB):\tN/A\t17.6\t 30.1", {"", "17.6", "30.1"}},
      {"  Line Attenuation(dB):\t 3.4\t 37.5\t  N/A\t 18.4", {"3.4", "37.5", "", "18.4"}},
      {"  Line Attenuation(dB):\t1\t2\t3\t4\t5\t6\t7\t8\t9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  // Padding is trimmed, N/A becomes an empty string so the column is still counted, and at most
  // eight columns are kept, so the ninth value is dropped.
  for (const auto &c : cases) EXPECT_EQ(AttenuationColumns(QString(c.row)), c.columns) << c.row;
}

TEST(BandParams, PlanRowsBecomeEdgesWithOverlapsMovedApart) {
  const QString margin = "        SNR Margin(dB):\t 6.3\t";
  const QString naMargin = "        SNR Margin(dB):\t  N/A\t 6.0";
  // Worked overlap: up (0,100) and down (96,859) give an up end of 95, one below the down start,
  // and a down start of 101, one above the old up end; adjacent bands such as 31 and 32 stay as
  // printed. With the margin row's first token N/A, the printed pair (0,95) is not kept and the up
  // pairs fill from band 1, so 880 lands at index 2. Edges above 8191 are cut to 8191, and the
  // highest tone is the largest edge kept.
  const struct {
    const char *name;
    QString up, down, margin;
    std::array<int32_t, 8> upEdges, downEdges;
    int highest;
  } cases[] = {
      {"overlap of the first bands", "US: (0,100) (880,1195) ", "DS: (96,859) (1216,1959) ", margin,
       {0, 95, 880, 1195, 0, 0, 0, 0}, {101, 859, 1216, 1959, 0, 0, 0, 0}, 1959},
      {"adjacent bands stay", "US: (0,31) (860,1195) ", "DS: (32,859) (1196,1959) (2000,4000) ", margin,
       {0, 31, 860, 1195, 0, 0, 0, 0}, {32, 859, 1196, 1959, 2000, 4000, 0, 0}, 4000},
      {"fewer upstream edges leave the last down band alone", "US: (0,31) ", "DS: (32,859) (1216,1959) ", margin,
       {0, 31, 0, 0, 0, 0, 0, 0}, {32, 859, 1216, 1959, 0, 0, 0, 0}, 1959},
      {"no U0: upstream edges start at band 1", "US: (0,95) (880,1195) (1984,2771) ", "DS: (96,859) (1216,1959) ",
       naMargin, {0, 0, 880, 1195, 1984, 2771, 0, 0}, {96, 859, 1216, 1959, 0, 0, 0, 0}, 2771},
      {"35b reaches the last tone", "US: (0,95) (880,1195) ", "DS: (96,859) (1216,8191) ", margin,
       {0, 95, 880, 1195, 0, 0, 0, 0}, {96, 859, 1216, 8191, 0, 0, 0, 0}, 8191},
      {"garbage digits stop at the last tone", "US: (0,95) ", "DS: (96,99999999999999) ", margin,
       {0, 95, 0, 0, 0, 0, 0, 0}, {96, 8191, 0, 0, 0, 0, 0, 0}, 8191},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same status row naming U0, U1, D1 and D2, so the differences come only
    // from the plan rows and the margin row.
    const BandPlanReading r = ParseBandPlan(Output("  VDSL Band Status  U0  U1  D1  D2", c.margin, c.up, c.down).split('\n'));
    EXPECT_TRUE(r.PlanFound);
    EXPECT_EQ(r.Plan.UpEdges, c.upEdges);
    EXPECT_EQ(r.Plan.DownEdges, c.downEdges);
    EXPECT_EQ(r.Plan.HighestTone, c.highest);
  }
}

TEST(BandParams, OutputsWithoutAPlanFallBackToAdsl2Plus) {
  Rig rig;
  const QStringList nine = QString("1\n2\n3\n4\n5\n6\n7\n8\n9").split('\n');
  // Nine lines are too few for a plan: the reading falls back to ModeClass 1 with extended mode
  // off, and it is not flagged Bad.
  BandPlanReading r = ParseBandPlan(nine);
  EXPECT_EQ(r.ModeClass, 1);
  EXPECT_FALSE(r.ExtendedEnabled);
  EXPECT_FALSE(r.Bad);
  // A full-length output without status and margin rows is flagged Bad and still reports ModeClass
  // 1.
  QString noMargin = Output("no status row", "nothing here");
  r = ParseBandPlan(noMargin.split('\n'));
  EXPECT_TRUE(r.Bad);
  EXPECT_EQ(r.ModeClass, 1);

  // In a sample: the message, and the plan counts as read for the recording.
  rig.bands.Sample(noMargin, 45000, false);
  EXPECT_THAT(rig.log.Text().toStdString(), ::testing::HasSubstr("Bad pbParams data received from modem"));
  // After the bad sample no plan is in force, so HighestTone reports -1.
  EXPECT_EQ(rig.bands.HighestTone(), -1);
}

TEST(BandParams, StepFollowsTheLineAcrossSamples) {
  Rig rig;
  BandParameters &b = rig.bands;
  bool pageShown = true;
  // The callbacks stand in for the band page and the extremes display; the test only records what
  // Sample passes to them.
  b.ShowBandPage = [&](bool shown) { pageShown = shown; };
  std::vector<std::tuple<int, bool, float>> extremes;
  b.UpdateBandExtremes = [&](int band, bool up, float v, DateTime) { extremes.emplace_back(band, up, v); };

  // Short output: no band data this recording.
  b.Sample("blank", 45000, false);
  EXPECT_FALSE(b.BandValuesInUse);
  EXPECT_FALSE(pageShown);

  const QString all = Output("  VDSL Band Status  U0  U1  U2  D1  D2  D3",
                             "        SNR Margin(dB):\t 6.3\t 6.0\t 6.1\t 5.7\t 5.8\t 5.9\t");
  // One extremes update per band with a value: three up and three down.
  b.Sample(all, 45001, false);
  EXPECT_TRUE(b.BandValuesInUse);
  EXPECT_TRUE(pageShown);
  EXPECT_EQ(extremes.size(), 6u);
  EXPECT_FLOAT_EQ(b.BandMarginsDown[3], 5.9f);

  // After a resync the modem no longer lists D3: it has no value now, not its old one.
  extremes.clear();
  // This sample's status row ends at D2, so five bands have values and five extremes updates
  // follow. D3's data store slot reads "0" and its chart value reads kNoBandValue.
  b.Sample(Output("  VDSL Band Status  U0  U1  U2  D1  D2", "        SNR Margin(dB):\t 6.4\t 6.1\t 6.2\t 5.5\t 5.6\t"),
           45002, true);
  EXPECT_EQ(b.BandMarginsDown[3], kNoBandValue);
  EXPECT_FALSE(b.DownChoiceEnabled[3]);
  EXPECT_EQ(extremes.size(), 5u);
  EXPECT_EQ(rig.record[71], "0");
  EXPECT_EQ(rig.charts.SNRMpbChartdown.Sample(1).Values[3], kNoBandValue);

  // ADSL2+ after a resync: no plan in force; back to VDSL2: the latest plan again.
  b.SetToneRangesForMode(1);
  EXPECT_EQ(b.HighestTone(), -1);
  b.SetToneRangesForMode(2);
  EXPECT_EQ(b.HighestTone(), 4083);

  // A Thomson modem has no band parameters.
  b.Options.ThomBox = true;
  // With ThomBox set the sample is skipped: no band values and the page is hidden. The up chart
  // stays at two samples, one from each VDSL2 output, because the blank sample added none.
  b.Sample(all, 45003, false);
  EXPECT_FALSE(b.BandValuesInUse);
  EXPECT_FALSE(pageShown);
  EXPECT_EQ(rig.charts.SNRMpbChartup.SampleCount(), 2);
}

TEST(BandParams, AttenuationRowsAreLoggedWhenTheyChange) {
  Rig rig;
  BandParameters &b = rig.bands;
  QStringList logged;
  // Each callback gets the row's cells as a tab-led string without the label; the L and S prefixes
  // record which row was passed.
  b.AddLineAttenuationBands = [&](const QString &text, DateTime) { logged << "L" + text; };
  b.AddSignalAttenuationBands = [&](const QString &text, DateTime) { logged << "S" + text; };
  b.Sample(test::ReadFixture(kCapture), 45000, false);
  // The signal attenuation row is passed before the line attenuation row.
  EXPECT_EQ(logged, (QStringList{"S\t3.4\t37.4\t55.7\tN/A\t18.4\t47.6\tN/A", "L\t3.4\t37.5\t57.4\tN/A\t18.4\t47.6\t69.7"}));
  // With LoggingButton off, a second sample of the same capture passes nothing more.
  b.Options.LoggingButton = false;
  b.Sample(test::ReadFixture(kCapture), 45001, false);
  EXPECT_EQ(logged.size(), 2);
}

}  // namespace
}  // namespace quellar
