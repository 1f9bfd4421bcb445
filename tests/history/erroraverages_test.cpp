// The error averages as the engine drives them: the views, the text page, the alert and
// data-store hand-overs, and errors1.dat at start.

#include "history/erroraverages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "charts/linecharts.h"
#include "charts/trafficchart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "history/sampleseries.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// Members are built in declaration order, so the clock, charts, log, series and display must stay
// above the ErrorAverages that is handed references to them.
class ErrorAveragesTest : public ::testing::Test {
 protected:
  // Pins the decimal separator to '.', since every expected rate text here, such as "60.0", is
  // written with the locale's separator.
  test::ScopedDecimalSeparator dot{'.'};
  // The fixed moment makes 5 Mar 2024 today, so a record dated that day shows as "Today" and the
  // nine other choices count back from it.
  ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
  LineCharts charts{clock};
  EventLog log{clock};
  SampleSeries series{charts, log};
  DisplayValues display;
  ErrorAverages errors{series, display, log, clock};
  QTemporaryDir dir;
  // Load receives this folder, and WriteFile joins file names onto it, so it carries its trailing
  // slash.
  QString Folder() const { return dir.path() + u'/'; }

  void WriteFile(const QString &name, const QByteArray &bytes) {
    QFile f(Folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Reads back what ErrorAverages put into the named display slot, as a window would show it.
  QString View(const char *name) const { return display.Text(QLatin1String(name)); }
};

TEST_F(ErrorAveragesTest, ViewsShowTheChosenDaysRatesAndEsTotals) {
  // Today's record covers 1800 s, half an hour, so 30 CRC down shows as 60.0 per hour and 3 up as
  // 6.00; record 2 covers 36000 s, ten hours.
  ErrorDayArray days{};
  days[0].Day = EncodeDate(2024, 3, 5);
  days[0].SecondsRecorded = 1800;
  days[0].CrcDown = 30, days[0].CrcUp = 3, days[0].EsDown = 5, days[0].EsUp = 1;
  days[2].Day = EncodeDate(2024, 3, 3);
  days[2].SecondsRecorded = 36000;
  days[2].FecUp = 3, days[2].SesDown = 2500;
  WriteFile(QLatin1String(kErrorDaysFile), EncodeErrorDays(days));
  QString rowDown, rowUp;
  // The summary row receives the same per-hour ES rates as the ES view.
  errors.SummaryRates = [&](const QString &d, const QString &u) { rowDown = d, rowUp = u; };
  errors.Load(Folder());
  // The day's ES totals come from the chart's hours: for today 20 + 2 = 22 down and 10 + 1 = 11
  // up. The ES/hour line comes from the record instead: 5 down and 1 up over half an hour.
  errors.ES.Chart().SetHourES(0, 3, 10, 20);
  errors.ES.Chart().SetHourES(0, 24, 1, 2);
  errors.ES.Chart().SetHourES(2, 1, 100, 200);
  errors.ShowErrorAverages();

  EXPECT_EQ(View("StartingLabel1"), QStringLiteral("Today"));
  EXPECT_EQ(View("CRCAverageDown"), QStringLiteral("60.0"));
  EXPECT_EQ(View("CRCAverageUp"), QStringLiteral("6.00"));
  EXPECT_EQ(View("FECAverageUp"), QStringLiteral("0"));
  EXPECT_EQ(View("ESTotalDown"), QStringLiteral("22"));
  EXPECT_EQ(View("ESTotalUp"), QStringLiteral("11"));
  EXPECT_EQ(View("ES"), QStringLiteral("ES/hour (Down/Up): 10.0 / 2.00"));
  EXPECT_EQ(rowDown, QStringLiteral("10.0"));
  EXPECT_EQ(rowUp, QStringLiteral("2.00"));
  EXPECT_EQ(View("AverageDateBox").split(u'\n'),
            (QStringList{"Today", "04 Mar 2024 (No data)", "03 Mar 2024", "02 Mar 2024 (No data)", "01 Mar 2024 (No data)",
                         "29 Feb 2024 (No data)", "28 Feb 2024 (No data)", "27 Feb 2024 (No data)",
                         "26 Feb 2024 (No data)", "25 Feb 2024 (No data)"}));

  // Index 2 shows 3 Mar. FecUp 3 over ten hours gives 0.30, SesDown 2500 gives 250, and that day's
  // single chart hour gives 200 ES down.
  errors.AverageDateBoxChange(2);
  EXPECT_EQ(View("StartingLabel1"), QStringLiteral("03 Mar 2024"));
  EXPECT_EQ(View("FECAverageUp"), QStringLiteral("0.30"));
  EXPECT_EQ(View("SESAverageDown"), QStringLiteral("250"));
  EXPECT_EQ(View("CRCAverageDown"), QStringLiteral("0"));
  EXPECT_EQ(View("ESTotalDown"), QStringLiteral("200"));
  EXPECT_EQ(View("ES"), QStringLiteral("ES/hour (Down/Up): 10.0 / 2.00"));  // always today's
  errors.AverageDateBoxChange(1);  // a day without data
  for (const char *v : {"CRCAverageDown", "FECAverageUp", "HECAverageDown", "ESAverageUp", "SESAverageDown"})
    EXPECT_EQ(View(v), QStringLiteral("0")) << v;
  // An index beyond the ten choices falls back to today.
  errors.AverageDateBoxChange(11);
  EXPECT_EQ(View("StartingLabel1"), QStringLiteral("Today"));
}

TEST_F(ErrorAveragesTest, TextPageListsEveryDay) {
  ErrorDayArray days{};
  days[0].Day = EncodeDate(2024, 3, 5);
  days[0].SecondsRecorded = 7200;
  // Two hours of data. 3 CRC down is 1.50 per hour, 500 FEC down is 250, and EsDown 4 is 2.00. The
  // chart hour's 4 down and 3 up become the day's ES totals.
  days[0].CrcDown = 3, days[0].FecDown = 500, days[0].HecUp = 1, days[0].EsDown = 4, days[0].SesUp = 2;
  days[1].Day = EncodeDate(2024, 3, 4);  // a date but no seconds: no data
  WriteFile(QLatin1String(kErrorDaysFile), EncodeErrorDays(days));
  errors.Load(Folder());
  errors.ES.Chart().SetHourES(0, 10, 3, 4);
  const QStringList lines = errors.AveragesText().split(u'\n');
  const QStringList head{"Average error rates by day",
                         "",
                         "05 Mar 2024",
                         "CRC errors per hour: 1.50 Down, 0 Up",
                         "FEC errors per hour: 250 Down, 0 Up",
                         "HEC errors per hour: 0 Down, 0.50 Up",
                         "ES per hour: 2.00 Down, 0 Up",
                         "SES per hour: 0 Down, 1.00 Up",
                         "Total ES in the day: 4 Down, 3 Up",
                         "",
                         "04 Mar 2024",
                         "No Data",
                         "",
                         "03 Mar 2024",
                         "No Data",
                         ""};
  EXPECT_EQ(lines.mid(0, head.size()), head);
  // The count is 40 lines: two heading lines, eight for the one day with data (date, five rates,
  // the ES total, a blank), and three for each of the ten days without data (date, "No Data",
  // blank).
  EXPECT_EQ(lines.size(), 2 + 8 + 10 * 3);
  EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("24 Feb 2024"));  // the eleventh day
  errors.ShowErrorAverages();
  // The text page view holds exactly what AveragesText returns.
  EXPECT_EQ(View("AveragesText"), errors.AveragesText());
}

TEST_F(ErrorAveragesTest, StartingTheDayAfterShowsTodayEmpty) {
  ErrorDayArray days{};
  days[0].Day = EncodeDate(2024, 3, 4);
  days[0].SecondsRecorded = 3600;
  days[0].CrcDown = 12;
  WriteFile(QLatin1String(kErrorDaysFile), EncodeErrorDays(days));
  // The file was saved on 4 Mar and is loaded on 5 Mar, so Load moves that record to index 1 and
  // starts today empty.
  errors.Load(Folder());
  EXPECT_EQ(View("StartingLabel1"), QStringLiteral("Today"));
  EXPECT_EQ(View("CRCAverageDown"), QStringLiteral("0"));
  EXPECT_EQ(errors.Days.Days[1].CrcDown, 12);
  // Running totals are seeded only from today's record, so yesterday's 12 does not carry into
  // them.
  EXPECT_EQ(series.State(CounterKind::CRC).TotalDownInt, 0);
  EXPECT_EQ(View("AverageDateBox").split(u'\n').value(1), QStringLiteral("04 Mar 2024"));
}

TEST_F(ErrorAveragesTest, DamagedAveragesFileIsReportedSetAsideAndAllDaysReset) {
  const QByteArray good = EncodeErrorDays(ErrorDayArray{});
  // Three unusable forms: the first 500 bytes of a 1056-byte file, a text file, and a file twice
  // the right length.
  for (const QByteArray &bad : {good.left(500), QByteArray("[errors]\nnot=ours\n"), good + good}) {
    // Clearing the folder each round removes the .bad copy and saved file left by the previous
    // round.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    log.Clear();
    // A running total set beforehand must be zeroed by the reset that follows a failed load.
    series.State(CounterKind::FEC).TotalUp = 5;
    WriteFile(QLatin1String(kErrorDaysFile), bad);
    errors.Load(Folder());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Error reading average errors file. Average errors reset.")));
    QFile aside(Folder() + QLatin1String(kErrorDaysFile) + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), bad);
    EXPECT_EQ(series.State(CounterKind::FEC).TotalUp, 0);
    // The fresh record for today takes the clock's date.
    EXPECT_EQ(errors.Days.Days[0].Day, EncodeDate(2024, 3, 5));
    // The next save writes a good file beside the set-aside one.
    ASSERT_TRUE(errors.SaveAverages());
    QFile saved(Folder() + QLatin1String(kErrorDaysFile));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(DecodeErrorDays(saved.readAll()));
  }
}

// A file that cannot be read at all, or whose bytes are damaged, is reported with what is
// wrong and set aside whole.
TEST_F(ErrorAveragesTest, AnAveragesFileThatCannotBeUsedSaysWhy) {
  ErrorDayArray days{};
  days[0].Day = EncodeDate(2024, 3, 5);
  days[0].SecondsRecorded = 3600;
  days[1].Day = EncodeDate(2024, 3, 4);
  days[1].SecondsRecorded = 7200;
  const QByteArray good = EncodeErrorDays(days);
  QByteArray damaged = good;
  // Record 1 starts at 96, and its recorded seconds sit 88 bytes into it. In little-endian order
  // byte 3 is the most significant, so 0x7f there pushes the seconds far past a day.
  damaged[96 + 88 + 3] = char(0x7f);  // the top byte of yesterday's recorded seconds
  const QString path = Folder() + QLatin1String(kErrorDaysFile);
  for (const bool unreadable : {true, false}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "damaged");
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    log.Clear();
    WriteFile(QLatin1String(kErrorDaysFile), unreadable ? good : damaged);
    {
      // The lock lasts only while Load runs inside this block, so the set-aside copy can be opened
      // afterwards.
      std::optional<test::ScopedUnreadable> locked;
      if (unreadable) locked.emplace(path);
      errors.Load(Folder());
    }
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Error reading average errors file. Average errors reset.")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("The file ") + path +
                                    (unreadable ? QStringLiteral(" cannot be read: Permission denied")
                                                : QStringLiteral(" is damaged: record 1 holds more recorded time"))))
        << log.Text().toStdString();
    QFile aside(path + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy set aside is byte for byte what was on disk.
    EXPECT_EQ(aside.readAll(), unreadable ? good : damaged);
  }
}

TEST_F(ErrorAveragesTest, SaveAndLoadKeepTheRunningTotals) {
  errors.Load(Folder());
  // The first reading only sets the base; the second adds 17 - 10 = 7 down and 12 - 10 = 2 up.
  series.Count(CounterKind::HEC, 10, 10);
  series.Count(CounterKind::HEC, 17, 12);
  errors.AddRecordedTime(30);
  ASSERT_TRUE(errors.SaveAverages());
  LineCharts charts2{clock};
  SampleSeries series2{charts2, log};
  DisplayValues display2;
  // A second instance with its own charts, series and display shows the totals travel through the
  // saved file alone.
  ErrorAverages again{series2, display2, log, clock};
  again.Load(Folder());
  EXPECT_EQ(again.Days.Days, errors.Days.Days);
  // The new series is seeded from today's loaded record, with no counting of its own.
  EXPECT_EQ(series2.State(CounterKind::HEC).TotalDownInt, 7);
  EXPECT_EQ(series2.State(CounterKind::HEC).TotalUpInt, 2);
  EXPECT_EQ(again.Days.Days[0].SecondsRecorded, 30u);
}

TEST_F(ErrorAveragesTest, EachStoredHourGoesToTheAlertCheckAndTheDataStore) {
  errors.Load(Folder());
  std::vector<std::array<double, 3>> checks;
  QStringList storeSlots;
  errors.CheckAlerts = [&](int type, double a, double b) { checks.push_back({double(type), a, b}); };
  errors.StoreIncreases = [&](const QString &down, const QString &up) { storeSlots = {down, up}; };
  // The pair holds down first and up second, so the next reading adds 1070 - 1000 = 70 down and 52
  // - 50 = 2 up.
  errors.RecordErroredSeconds(EncodeDateTime(2024, 3, 5, 14, 0, 0), std::pair{int64_t(1000), int64_t(50)});
  EXPECT_TRUE(checks.empty());  // the first reading is only the base
  errors.RecordErroredSeconds(EncodeDateTime(2024, 3, 5, 14, 1, 0), std::pair{int64_t(1070), int64_t(52)});
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], (std::array<double, 3>{4, 2, 70}));  // up, then down
  EXPECT_EQ(storeSlots, (QStringList{"0", "2"}));                // 70 in one sample is more than it can hold
  // With no ES reading no alert check is added, and the store receives zeros.
  errors.RecordErroredSeconds(EncodeDateTime(2024, 3, 5, 14, 2, 0), std::nullopt);  // no ES line
  EXPECT_EQ(checks.back(), (std::array<double, 3>{4, 2, 70}));
  EXPECT_EQ(storeSlots, (QStringList{"0", "0"}));
}

TEST_F(ErrorAveragesTest, ChartControls) {
  errors.Load(Folder());
  // A fixed scale turns autoscale off and sets both the hourly maximum and the scale.
  errors.ApplyChartScale(true, 3);
  EXPECT_FALSE(errors.ES.Chart().Autoscale());
  EXPECT_EQ(errors.ES.Chart().HourlyMaxY(), 100);
  EXPECT_EQ(errors.ES.Chart().HourlyScale(), 100);
  errors.ApplyChartScale(false, 3);
  EXPECT_TRUE(errors.ES.Chart().Autoscale());
  // Seven days back from 5 Mar 2024, a leap year, is 27 Feb.
  errors.DaysAgoEditChange(7);
  EXPECT_EQ(errors.ES.Chart().DaysAgo(), 7);
  EXPECT_EQ(errors.ES.Chart().ESDate(), EncodeDate(2024, 2, 27));
  errors.ErrorResetButton1Click();
  EXPECT_TRUE(log.Text().contains(QStringLiteral("Average error data reset")));
}

}  // namespace
}  // namespace quellar
