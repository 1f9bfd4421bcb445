/*
 * Tests the line- and signal-attenuation logs of AttenuationLogs against a manual clock. Each
 * accepted sample adds a time-stamped line below a two-line Down/Up header, and a sample whose
 * rounded values match the last ones adds nothing. ClearLogs and the logging switch reset or pause
 * the logs. Per-band logging replaces the header with band columns and takes whole band rows.
 * SaveAttenuationLogs writes each log to its own text file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "services/attenuationlog.h"
#include "support/testsupport.h"

// Readable failure output for texts.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

// Every logged line starts with this prefix: the fixture clock's time in day-month-year form, then
// a tab. Expected lines are therefore kTime followed by the tab-separated values.
const QString kTime = QStringLiteral("05 Mar 2024 14:07:09\t");
// Both logs start with a column header and an empty line. An emptied log equals kAdslHeader alone,
// and sample lines are expected after it.
const QStringList kAdslHeader = {"\t\t\tDown\tUp", ""};

class AttenuationLogTest : public ::testing::Test {
 protected:
  ManualClock clock;  // 05 Mar 2024 14:07:09
  AttenuationLogs logs{clock};
};

// A change is judged on values rounded to one decimal. In the first case 20.54 and 9.96 print as
// 20.5 and 10.0, which repeats the line before, so the third sample adds nothing. In the second
// case 20.04 and 20.03 both print as 20.0.
TEST_F(AttenuationLogTest, AdslSamplesLogOnlyChanges) {
  struct Sample {
    double down, up;
    // Samples default to ADSL2+, so a case names the mode only where it differs. Plain ADSL
    // samples go into the same Down/Up logs.
    int mode = kModeAdsl2Plus;
  };
  struct Case {
    const char *what;
    std::vector<Sample> samples;
    QStringList line, signal;  // lines after the header
  };
  const Case cases[] = {
      {"same rounded values", {{20.5, 10.0}, {20.5, 10.0}, {20.54, 9.96}}, {kTime + "20.5\t10.0"}, {kTime + "20.5\t10.0"}},
      {"second decimal only", {{20.04, 5.0}, {20.03, 5.0}}, {kTime + "20.0\t5.0"}, {kTime + "20.0\t5.0"}},
      {"each change", {{20.0, 5.0, kModeAdsl}, {20.1, 5.0}, {20.1, 5.2}}, {kTime + "20.0\t5.0", kTime + "20.1\t5.0", kTime + "20.1\t5.2"}, {kTime + "20.0\t5.0", kTime + "20.1\t5.0", kTime + "20.1\t5.2"}},
      // A line attenuation of zero both ways was not reported; a signal attenuation was.
      {"zero values", {{0.0, 0.0}}, {}, {kTime + "0.0\t0.0"}},
      {"one value zero", {{0.0, 3.5}}, {kTime + "0.0\t3.5"}, {kTime + "0.0\t3.5"}},
      // VDSL2 samples are remembered but not logged here, so the same values later add nothing.
      {"VDSL2 mode", {{20.5, 10.0, kModeVdsl2}, {20.5, 10.0}}, {}, {}},
  };
  // One fixture object serves every case. ClearLogs drops the previous case's lines and its
  // remembered values; without it, a case could add nothing because an earlier case already logged
  // the same rounded values.
  for (const Case &c : cases) {
    logs.ClearLogs();
    for (const Sample &s : c.samples) {
      // Each sample goes to both logs with the same numbers. The two logs then differ only where
      // the code treats them differently, as in the zero case.
      logs.AddLineAttenuation(s.down, s.up, s.mode);
      logs.AddSignalAttenuation(s.down, s.up, s.mode);
    }
    // The header is put in front of the expected lines, so a case with no lines expects the header
    // alone.
    EXPECT_EQ(logs.LAttenuationLog(), kAdslHeader + c.line) << c.what;
    EXPECT_EQ(logs.SAttenuationLog(), kAdslHeader + c.signal) << c.what;
  }
}

// ClearLogs leaves only the header and also forgets the last values. That is why the same numbers
// logged again afterwards add a line: the header plus one makes 3.
TEST_F(AttenuationLogTest, ClearLogsAndLoggingSwitch) {
  logs.AddLineAttenuation(30.2, 12.1, kModeAdsl);
  logs.AddSignalAttenuation(29.8, 11.9, kModeAdsl);
  logs.ClearLogs();
  EXPECT_EQ(logs.LAttenuationLog(), kAdslHeader);
  EXPECT_EQ(logs.SAttenuationLog(), kAdslHeader);
  // The same values again: a fresh line in each log.
  logs.AddLineAttenuation(30.2, 12.1, kModeAdsl);
  logs.AddSignalAttenuation(29.8, 11.9, kModeAdsl);
  EXPECT_EQ(logs.LAttenuationLog().size(), 3);
  EXPECT_EQ(logs.SAttenuationLog().size(), 3);

  // The caption names the action the switch would take. It reads "Stop logging" in the starting
  // state, where logging is on.
  EXPECT_EQ(logs.LoggingCaption(), "Stop logging");
  logs.ToggleLogging();
  EXPECT_FALSE(logs.Logging());
  EXPECT_EQ(logs.LoggingCaption(), "Start logging");
  logs.AddLineAttenuation(31.0, 12.1, kModeAdsl);  // not logged, but remembered
  logs.ToggleLogging();
  // With logging back on, 31.0/12.1 equals the value remembered while logging was off, so no line
  // is added and the size stays 3.
  logs.AddLineAttenuation(31.0, 12.1, kModeAdsl);
  EXPECT_EQ(logs.LAttenuationLog().size(), 3);
}

// Values follow the locale's decimal separator. With a comma, 20.46 rounds to 20.5 and is written
// 20,5, while the time stamp and the tab between columns are unchanged.
TEST_F(AttenuationLogTest, DecimalSeparatorOfTheLocale) {
  test::ScopedDecimalSeparator comma(u',');
  logs.AddLineAttenuation(20.46, 9.0, kModeAdsl2Plus);
  EXPECT_EQ(logs.LAttenuationLog().last(), kTime + "20,5\t9,0");
}

// Feeds in a band status row from a captured VDSL2 17a report. StartBandLogs replaces each log's
// Down/Up header with one header line that names the reported bands, and drops the line logged
// before it.
TEST_F(AttenuationLogTest, PerBandLogs) {
  // The band status row of a captured 17a line: U0-U3, D1-D3.
  const QString capture = test::ReadFixture("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt");
  // The test takes the first line that has the attenuation label and keeps what follows its first
  // colon as the band values. If that text were empty, every later check would be meaningless,
  // hence the ASSERT.
  const QString row = capture.split(u'\n').filter("Line Attenuation(dB):").value(0);
  const QString text = row.section(u':', 1);
  ASSERT_FALSE(text.isEmpty());

  logs.AddLineAttenuation(20.0, 5.0, kModeAdsl2Plus);
  ReportedBands bands;
  // Each list holds five flags, one per band. The fifth up flag and the first and fifth down flags
  // are false, so U4, D0 and D4 get no column.
  bands.up = {true, true, true, true, false};
  bands.down = {false, true, true, true, false};
  logs.StartBandLogs(bands);
  EXPECT_EQ(logs.LAttenuationLog(), QStringList{"Line attenuation (dB)    \tU0\tU1\tU2\tU3\tD1\tD2\tD3"});
  EXPECT_EQ(logs.SAttenuationLog(), QStringList{"Signal attenuation (dB) \tU0\tU1\tU2\tU3\tD1\tD2\tD3"});

  const DateTime sample = EncodeDateTime(2024, 3, 5, 9, 0, 30);  // the sample's time, not now
  logs.AddLineAttenuationBands(text, sample);
  // 1/2880 of a day is 30 seconds. The row at 09:01:00 has the same text as the one before and is
  // not logged. The changed row at +60 s is logged, stamped 09:01:30 from its own time.
  logs.AddLineAttenuationBands(text, sample + 1.0 / 2880);
  const QString changed = QString(text).replace("37.5", "37.6");
  logs.AddLineAttenuationBands(changed, sample + 2.0 / 2880);
  // mid(1) skips the band header line.
  EXPECT_EQ(logs.LAttenuationLog().mid(1), (QStringList{"05 Mar 2024 09:00:30\t" + text,
                                                        "05 Mar 2024 09:01:30\t" + changed}));

  // Clear logs keeps the per-band headers and forgets the last text.
  logs.ClearLogs();
  // Only the band header remains.
  EXPECT_EQ(logs.LAttenuationLog().size(), 1);
  // The last text was forgotten, so the same changed row logs again. The signal log, which has
  // only its header, gets its first row.
  logs.AddLineAttenuationBands(changed, sample);
  logs.AddSignalAttenuationBands(changed, sample);
  EXPECT_EQ(logs.LAttenuationLog().size(), 2);
  EXPECT_EQ(logs.SAttenuationLog().size(), 2);

  // With logging off nothing is logged; switched on again, the line as it is then is.
  logs.SetLogging(false);
  logs.AddLineAttenuationBands(text, sample);
  EXPECT_EQ(logs.LAttenuationLog().size(), 2);
  logs.SetLogging(true);
  // The row differs from the last one logged (changed), so it is logged now that the switch is on.
  logs.AddLineAttenuationBands(text, sample);
  EXPECT_EQ(logs.LAttenuationLog().size(), 3);
}

// With CategoryBox on, each log is written to a folder named after it, in a file named after the
// log and the time passed in. Although DoUploadSS is set, the Uploads folder stays empty and no
// event is logged.
TEST_F(AttenuationLogTest, SavedAsTwoPagesWithoutUploadCopies) {
  QTemporaryDir tmp;
  EventLog events(clock);
  SnapshotOptions options;
  options.SnapDirEdit = tmp.path();
  options.CategoryBox = options.DoUploadSS = true;
  logs.AddLineAttenuation(20.0, 5.0, kModeAdsl);
  ASSERT_TRUE(SaveAttenuationLogs(logs, options, events, clock.Now()));
  // The signal log got no sample, so its file holds only the two header lines, each ended by a
  // newline.
  for (const QString name : {"LAttenuationLog", "SAttenuationLog"}) {
    QFile f(tmp.path() + "/" + name + "/" + name + "-2024-03-05-14.07.09.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(f.readAll(), name.startsWith(u'L') ? "\t\t\tDown\tUp\n\n05 Mar 2024 14:07:09\t20.0\t5.0\n"
                                                 : "\t\t\tDown\tUp\n\n");
  }
  EXPECT_TRUE(QDir(tmp.path() + "/Uploads").isEmpty());
  EXPECT_TRUE(events.Lines().isEmpty());

  // A snapshot folder that does not exist makes the save return false.
  options.SnapDirEdit = tmp.path() + "/missing";
  EXPECT_FALSE(SaveAttenuationLogs(logs, options, events, clock.Now()));
  EXPECT_EQ(events.Lines().size(), 2);  // read-only folder and "Unable to write ...", once
}

}  // namespace
}  // namespace quellar
