// The per-tone step of a sample: what each step hands to the charts, the summary texts and
// the data store, and that a failing step never stops the ones after it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "charts/tonecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "parsing/tonedata.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A per-tone output: echo, state header, the "Tone number" line, one line per value (tone
// numbers from 0) and the prompt.
QString Table(const char *caption, const QStringList &values) {
  // Five lines precede the values (echo, two status lines, a blank and the header) and the prompt
  // follows, so n values make n + 6 lines.
  QString s = QStringLiteral("xdslctl info --x\nxdslctl: ADSL driver and PHY status\nStatus: Showtime\n\nTone number      ") +
              QLatin1String(caption) + u'\n';
  // Values are numbered from tone 0, with two tabs between tone and value.
  for (int t = 0; t < values.size(); ++t) s += QStringLiteral("%1\t\t%2\n").arg(t).arg(values[t]);
  return s + QStringLiteral("# ");
}
// A list of n copies of value.
QStringList Repeat(const QString &value, int n) {
  QStringList l;
  for (int i = 0; i < n; ++i) l << value;
  return l;
}
// Bit counts for the first tones, padded with zeros up to pad tones, 30 by default.
QStringList Bits(std::initializer_list<int> values, int pad = 30) {
  QStringList l;
  for (int v : values) l << QString::number(v);
  while (l.size() < pad) l << QStringLiteral("0");
  return l;
}

class ToneDataTest : public ::testing::Test {
 protected:
  ToneDataTest() {
    in.ModeClass = 1;  // ADSL2+: highest tone 511
    in.SampleTime = 45356.5;
    // Steps that read other outputs stay off unless a test turns them on.
    data.Options.DoVendor = data.Options.DoFirmware = data.Options.DoVectoring = data.Options.DoSysuptime = false;
  }
  QString Log() const { return log.Text(); }

  // Declared before data, so the objects data takes references to are built first.
  ManualClock clock;
  EventLog log{clock};
  ToneCharts charts{clock};
  LineStats stats;
  DataStoreRecord record;
  ToneData data{charts, stats, record, log};
  // One sample's inputs; tests change fields between calls to ParseToneData.
  ToneSampleInputs in;
};

TEST_F(ToneDataTest, BitSwapsCountFromTheSecondReadingAfterAReset) {
  data.Options.DoBitswaps = true;
  // After a reset the first bit reading only sets a baseline.
  data.ResetButtonClick(45356.0);
  in.BitsOutput = Table("Bit Allocation", Bits({5, 9}));
  data.ParseToneData(in);
  EXPECT_EQ(charts.Bitswapchart.GetToneValue(0), 0);  // the first reading only records
  EXPECT_TRUE(data.BitswapBaseline);
  in.BitsOutput = Table("Bit Allocation", Bits({3, 9}));
  data.ParseToneData(in);
  in.BitsOutput = Table("Bit Allocation", Bits({5, 9}));
  data.ParseToneData(in);
  // Tone 0 moved 2 bits down and 2 back up, 4 in all; tone 1 never changed.
  EXPECT_EQ(charts.Bitswapchart.GetToneValue(0), 4);  // 5 -> 3 -> 5
  EXPECT_EQ(charts.Bitswapchart.GetToneValue(1), 0);
  // The bit chart holds the latest reading, not the swap count.
  EXPECT_EQ(charts.Bitchart1.GetToneValue(0), 5);
}

TEST_F(ToneDataTest, MaxreportedFollowsHowManyTonesCame) {
  struct Case {
    int tones, maxReported;
  } cases[] = {{300, 299}, {511, 8191}, {512, 8191}};
  for (const Case &c : cases) {
    in.BitsOutput = Table("Bit Allocation", Repeat(QStringLiteral("4"), c.tones));
    data.ParseToneData(in);
    EXPECT_EQ(charts.Bitchart1.Maxreported(), c.maxReported) << c.tones;
    EXPECT_EQ(charts.Bitswapchart.Maxreported(), c.maxReported) << c.tones;
    EXPECT_EQ(charts.Bitchart1.HighestTone(), 511);
  }
}

TEST_F(ToneDataTest, AFailedBitCommandOrAShortOutputLeavesTheChartsAlone) {
  in.BitsOutput = Table("Bit Allocation", Bits({7}));
  data.ParseToneData(in);
  ASSERT_EQ(charts.Bitchart1.GetToneValue(0), 7);
  in.BitsOutput = Table("Bit Allocation", Bits({3}));
  // A failed bit command is logged and leaves the chart at 7, even though its output holds a valid
  // table.
  in.SessionResult = ev::NoBitloadingData;
  data.ParseToneData(in);
  EXPECT_EQ(charts.Bitchart1.GetToneValue(0), 7);
  EXPECT_THAT(Log().toStdString(), HasSubstr("Unable to process bitloading data"));
  in.SessionResult = 0;
  in.BitsOutput = QStringLiteral("blank");
  data.ParseToneData(in);
  // Five values make 11 lines, too few to be taken as a table.
  in.BitsOutput = Table("Bit Allocation", Bits({3}, 5));  // 11 lines: not a table
  data.ParseToneData(in);
  EXPECT_EQ(charts.Bitchart1.GetToneValue(0), 7);
}

TEST_F(ToneDataTest, SnrOverTheBitsScalesItsAxisAndClampsNegatives) {
  data.Options.DoSNRpertone = data.Options.SNRwithbitloading = true;
  struct Case {
    const char *largest;
    int yMax;
  } cases[] = {{"60", 20}, {"61", 22}, {"64.5", 22}, {"66.1", 24}};
  for (const Case &c : cases) {
    // Reset the scale so each case starts from 20.
    charts.Bitchart1.SetYMax(20);
    QStringList values = Repeat(QStringLiteral("30.5"), 40);
    values[3] = QLatin1String(c.largest);
    values[4] = QStringLiteral("-3.5");
    in.SnrOutput = Table("SNR", values);
    data.ParseToneData(in);
    EXPECT_EQ(charts.Bitchart1.YMax(), c.yMax) << c.largest;
    // On the bit chart a negative SNR is drawn as 0.
    EXPECT_EQ(charts.Bitchart1.GetToneSNR(4), 0.0f);
    EXPECT_FLOAT_EQ(charts.Bitchart1.GetToneSNR(5), 30.5f);
  }
  data.Options.SNRseparate = true;
  data.ParseToneData(in);
  // The separate SNR chart keeps the negative value.
  EXPECT_FLOAT_EQ(charts.SNRchart.GetToneValue(4), -3.5f);
  // A garbled huge value neither overflows the scale nor stops the reading.
  QStringList huge = Repeat(QStringLiteral("30"), 40);
  huge[2] = QStringLiteral("44444444444444444444444444444444");
  in.SnrOutput = Table("SNR", huge);
  data.ParseToneData(in);
  // The huge value gives a scale of 333334, and the tones after it are still read.
  EXPECT_EQ(charts.Bitchart1.YMax(), 333334);
  EXPECT_FLOAT_EQ(charts.Bitchart1.GetToneSNR(39), 30.0f);
  EXPECT_TRUE(charts.SNRchart.DataPresent());
}

TEST_F(ToneDataTest, AFailingStepIsLoggedAndTheNextStepsStillRun) {
  data.Options.DoSNRpertone = data.Options.SNRwithbitloading = true;
  data.Options.DoQLN = data.Options.DoHlog = data.Options.DoVendor = data.Options.DoVectoring = true;
  QStringList snr = Repeat(QStringLiteral("20"), 40);
  snr[10] = QStringLiteral("1.2.3");  // not a number: SNR reading stops here
  in.SnrOutput = Table("SNR", snr);
  QStringList qln = Repeat(QStringLiteral("-140.5"), 40);
  qln[5] = QStringLiteral("N/A");  // no value for tone 5
  qln[6] = QStringLiteral("-");    // a value that is not a number
  in.QlnOutput = Table("QLN", qln);
  in.HlogOutput = Table("HLog", Repeat(QStringLiteral("-30.25"), 40));
  in.VendorOutput = QStringLiteral("x\n\nChipSet Vendor Id:\tBDCM:0xa48c\nChipSet VersionNumber:\t4.15\n# ");
  in.VectoringOutput = QStringLiteral("Vectoring state: 3\nVCE MAC Address: 0:19:8f:6c:44:68\n");
  data.ParseToneData(in);

  // Each failing step adds its own log line, and the later steps still run.
  EXPECT_THAT(Log().toStdString(), HasSubstr("Unknown error. Zero dB SNR returned"));
  EXPECT_THAT(Log().toStdString(), HasSubstr("No SNR per tone data received"));
  EXPECT_THAT(Log().toStdString(), HasSubstr("Unknown error. Zero QLN value returned"));
  EXPECT_FLOAT_EQ(charts.Bitchart1.GetToneSNR(9), 20.0f);
  // Tone 11 comes after the unreadable value, so it stays 0.
  EXPECT_EQ(charts.Bitchart1.GetToneSNR(11), 0.0f);
  EXPECT_FLOAT_EQ(charts.QLNchart.GetToneValue(4), -140.5f);
  // "N/A" gives NaN, marking no value; "-" gives 0.
  EXPECT_TRUE(std::isnan(charts.QLNchart.GetToneValue(5)));
  EXPECT_EQ(charts.QLNchart.GetToneValue(6), 0.0f);
  EXPECT_TRUE(charts.QLNchart.DataPresent());
  EXPECT_FLOAT_EQ(charts.HLogchart.GetToneValue(39), -30.25f);
  // The HLog chart's lower bound after this sample.
  EXPECT_EQ(charts.HLogchart.YMin(), -140);
  // The vendor id and version lines combine into one DSLAM text.
  EXPECT_EQ(stats.DslamType, QStringLiteral("BDCM:0xa48c (164.140) / v4.15"));
  EXPECT_EQ(charts.QLNchart.DSLAMType(), TLinediagchart::dslHuawei);
  // Vectoring state 3 is shown with its name.
  EXPECT_EQ(stats.VectoringDown, QStringLiteral("3 (VECT_RUNNING)"));
}

TEST_F(ToneDataTest, VendorIsDecidedOncePerSampleAndKeptWhenUnreported) {
  data.Options.DoVendor = true;
  in.VendorOutput = QStringLiteral("x\nChipSet Vendor Id:\tIFTN:0xb206\ny\n# ");
  data.ParseToneData(in);
  EXPECT_EQ(stats.DslamType, QStringLiteral("IFTN:0xb206 (178.6)"));
  in.VendorOutput = QStringLiteral("x\nnothing\ny\n# ");  // no "Vendor Id": the text stays
  // VendorDecided stops a second vendor reading within a sample; clearing it stands for a new
  // sample.
  data.VendorDecided = false;
  data.ParseToneData(in);
  EXPECT_EQ(stats.DslamType, QStringLiteral("IFTN:0xb206 (178.6)"));
  in.VendorOutput = QStringLiteral("a\nb\nc");
  data.VendorDecided = false;
  data.ParseToneData(in);
  // Unlike the output above, this one ends without the "# " prompt; the text becomes "Not reported
  // by modem" and the charts' DSLAM type is cleared.
  EXPECT_EQ(stats.DslamType, QStringLiteral("Not reported by modem"));
  EXPECT_EQ(charts.HLogchart.DSLAMType(), TLinediagchart::dslNone);
  data.Options.DoVendor = false;
  data.ParseToneData(in);
  // With the step off, the text says the vendor is not monitored.
  EXPECT_EQ(stats.DslamType, QStringLiteral("Not monitored"));
}

TEST_F(ToneDataTest, SignalAttenuationByModeAndLineCount) {
  data.Options.DoSignalAttn = true;
  int logged = 0;
  // Counts the log lines the attenuation step adds.
  data.AddSignalAttenuation = [&](double, double, int) { ++logged; };
  QStringList diag = Repeat(QStringLiteral("x"), 21);
  diag[3] = QStringLiteral("SATN:\t12.34\t5");
  in.LinediagOutput = diag.join(u'\n');
  data.ParseToneData(in);
  // 12.34 is shown with one decimal as 12.3, and 5 as 5.0.
  EXPECT_EQ(stats.SignalAttenuationDown, QStringLiteral("12.3"));
  EXPECT_EQ(stats.SignalAttenuationUp, QStringLiteral("5.0"));
  data.ParseToneData(in);
  EXPECT_EQ(logged, 1);  // the same values again add no log line

  // With only 15 lines both values become N/A.
  in.LinediagOutput = diag.mid(0, 15).join(u'\n');
  data.ParseToneData(in);
  EXPECT_EQ(stats.SignalAttenuationDown, QStringLiteral("N/A"));
  EXPECT_EQ(stats.SignalAttenuationUp, QStringLiteral("N/A"));

  struct Case {
    int mode;
    bool on;
    const char *down;
  } cases[] = {{2, true, "Not available on VDSL2"}, {-1, true, "Not yet available"}, {1, false, "Not monitored"}};
  for (const Case &c : cases) {
    in.ModeClass = c.mode;
    data.Options.DoSignalAttn = c.on;
    data.ParseToneData(in);
    EXPECT_EQ(stats.SignalAttenuationDown, QLatin1String(c.down));
    EXPECT_TRUE(stats.SignalAttenuationUp.isEmpty());
  }
  EXPECT_EQ(logged, 1);
}

TEST_F(ToneDataTest, FirmwareVectoringAndUptimeTexts) {
  data.Options.DoFirmware = data.Options.DoVectoring = data.Options.DoSysuptime = true;
  struct Case {
    const char *version, *firmware;
  } cases[] = {{"xdslctl --version\nxdslctl version 1.0\nADSL PHY: AnnexB version - A2pv6F039v.d26d\n# ",
                "AnnexB version - A2pv6F039v.d26d"},
               {"modem says hello", "modem says hello"},
               {"Unknown", "modem says hello"},  // a failed command keeps the last text
               {"Not reported", "modem says hello"}};
  // The firmware is what follows "ADSL PHY: " on its line, output without that line is taken
  // whole, and "Unknown" or "Not reported" keeps the last text.
  for (const Case &c : cases) {
    in.VersionOutput = QLatin1String(c.version);
    data.ParseToneData(in);
    EXPECT_EQ(stats.Firmware, QLatin1String(c.firmware));
  }
  in.VectoringOutput = QStringLiteral("Vectoring state: 7\n");
  data.ParseToneData(in);
  // An unlisted state such as 7 reads as Unknown.
  EXPECT_EQ(stats.VectoringDown, QStringLiteral("Unknown"));
  in.UptimeOutput = QStringLiteral("cat /proc/uptime\n12345.67 45678.90\n# ");
  data.ParseToneData(in);
  // The first /proc/uptime number: 12345.67 s is 3 h (10800 s), 25 min (1500 s) and 45.67 s, shown
  // as 46.
  EXPECT_EQ(data.SysUptime, QStringLiteral("Modem uptime:  3 hours 25 min 46 sec"));
  data.Options.ThomBox = true;
  data.ParseToneData(in);
  // With ThomBox set the modem uptime is not read.
  EXPECT_EQ(data.SysUptime, QStringLiteral("Modem uptime: Not available"));
}

TEST_F(ToneDataTest, TablesGoToTheDataStoreOnlyWhenDue) {
  data.Options.DoQLN = data.Options.DoSNRpertone = data.Options.SNRseparate = true;
  data.Options.DoVectoring = true;
  in.BitsOutput = Table("Bit Allocation", Bits({2, 3, 4}));
  in.SnrOutput = Table("SNR", Repeat(QStringLiteral("12.375"), 30));
  in.QlnOutput = Table("QLN", Repeat(QStringLiteral("-123.45"), 30));
  in.VectoringOutput = QStringLiteral("Vectoring state: 3\n");
  data.ParseToneData(in);
  // Not saving: no per-tone table is built.
  EXPECT_FALSE(data.Tables.Bits || data.Tables.SNR || data.Tables.QLN);

  in.DataSaving = true;
  data.ParseToneData(in);
  EXPECT_FALSE(data.Tables.Bits);  // saving, but the hour is not up
  // The vectoring state still reaches slot 112, as "V3".
  EXPECT_EQ(record[112], QStringLiteral("V3"));

  // Under a comma decimal separator the tables still put a point inside numbers and a comma after
  // each value.
  test::ScopedDecimalSeparator comma(u',');
  in.PerToneTablesDue = true;
  data.ParseToneData(in);
  ASSERT_TRUE(data.Tables.Bits && data.Tables.SNR && data.Tables.QLN);
  EXPECT_FALSE(data.Tables.Hlog);
  EXPECT_TRUE(data.Tables.Bits->Text.startsWith(QStringLiteral("2,3,4,0,")));
  // The values after the third are 0.
  EXPECT_EQ(data.Tables.Bits->Text.count(u','), 512);  // tones 0..511
  // 12.375 becomes 12.3 and -123.45 becomes -123.4, one decimal each, for just the 30 tones that
  // came.
  EXPECT_EQ(data.Tables.SNR->Text, QStringLiteral("12.3,").repeated(30));
  EXPECT_EQ(data.Tables.QLN->Text, QStringLiteral("-123.4,").repeated(30));
  // The tables carry the sample's time.
  EXPECT_EQ(data.Tables.PerToneStoreTime, in.SampleTime);
}

TEST_F(ToneDataTest, Vdsl2WithoutABandPlanReachesTheHighestToneReported) {
  in.ModeClass = 2;
  in.Vdsl2Profile = QStringLiteral("17a");
  in.BitsOutput = Table("Bit Allocation", Repeat(QStringLiteral("9"), 4096));
  data.ParseToneData(in);
  // With 4096 tones the highest tone is 4095, above ADSL2+'s 511.
  EXPECT_EQ(data.HighestTone, 4095);
  EXPECT_EQ(charts.Bitchart1.HighestTone(), 4095);
  EXPECT_TRUE(charts.Bitchart1.VDSL2());
  // Profile 17a gives the charts an upstream band at tone 1000 and a downstream band at 3000.
  EXPECT_TRUE(charts.Bitchart1.Bands().InUp(1000));
  EXPECT_TRUE(charts.Bitchart1.Bands().InDown(3000));
  // A profile the statistics do not name: no band colours rather than a guessed plan's.
  in.Vdsl2Profile = QStringLiteral("N/A");
  data.ParseToneData(in);
  EXPECT_FALSE(charts.QLNchart.Bands().InUp(1000));
  EXPECT_FALSE(charts.QLNchart.Bands().InDown(3000));
  in.BitsOutput = Table("Bit Allocation", Repeat(QStringLiteral("9"), 8192));
  data.ParseToneData(in);
  // 8192 tones raise the highest tone to 8191, and the last tone's value is kept.
  EXPECT_EQ(charts.Bitchart1.HighestTone(), 8191);
  EXPECT_EQ(charts.Bitchart1.GetToneValue(8191), 9);
}

// Each tone's band in the plan the charts colour by before the band parameters give one.
TEST(ToneDataPlan, ComesFromTheModeAnnexOrVdsl2Profile) {
  // None means the tone is in neither band.
  enum Band { Up, Down, None };
  const struct {
    int mode;
    bool annexM;
    const char *profile;
    std::vector<std::pair<int, Band>> tones;
  } cases[] = {
      {0, false, "", {{31, Up}, {32, Down}, {255, Down}, {256, None}}},
      {1, false, "", {{31, Up}, {32, Down}, {511, Down}, {512, None}}},
      {1, true, "", {{56, Up}, {58, None}, {60, Down}, {511, Down}}},
      {2, false, "8b", {{31, Up}, {32, None}, {95, None}, {96, Down}, {859, Down}, {1000, Up}, {1959, Down}, {2000, None}, {3000, None}}},
      {2, false, "8d", {{1500, Down}, {2500, None}}},
      {2, false, "12a", {{2000, Up}, {2771, Up}, {3000, None}}},
      {2, false, "12b", {{2500, Up}, {4000, None}}},
      {2, false, "17a", {{2771, Up}, {2792, Down}, {4083, Down}, {5000, None}}},
      {2, false, "Profile 35b", {{4083, Down}, {5000, Down}, {8191, Down}, {2000, Up}}},
      {2, false, "35B", {{8000, Down}}},
      {2, false, "30a", {{100, None}, {1000, None}, {3000, None}}},  // tones of another width
      {2, false, "N/A", {{100, None}, {1000, None}, {3000, None}}},
      {2, false, "", {{100, None}, {5000, None}}},
  };
  // "Profile 35b" and "35B" both give the 35b plan, while 30a, "N/A" or an empty profile give no
  // bands at all.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " mode " + std::to_string(c.mode));
    // DefaultPlan is called on the class, with no ToneData object.
    const TonePlan plan = ToneData::DefaultPlan(c.mode, c.annexM, QString::fromLatin1(c.profile));
    for (const auto &[tone, band] : c.tones) {
      // Both checks run for every tone, so a tone placed in both bands fails.
      EXPECT_EQ(plan.InUp(tone), band == Up) << tone;
      EXPECT_EQ(plan.InDown(tone), band == Down) << tone;
    }
  }
}

}  // namespace
}  // namespace quellar
