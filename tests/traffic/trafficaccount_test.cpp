// Traffic accounting: counter growth, days and months, the billing box, the limit and the
// reset buttons, through TrafficAccount with a manual clock.

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "charts/linechart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "support/testsupport.h"
#include "traffic/trafficaccount.h"

namespace quellar {
namespace {

// Members are built in declaration order and each later one takes the earlier ones by reference,
// so the clock must come first. The clock starts at 2026-03-05 12:00.
struct Rig {
  ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(12, 0))};
  EventLog log{clock};
  DisplayValues display;
  TLinechart perMinute{clock};
  TrafficAccount account{log, clock, perMinute, display};
  QTemporaryDir dir;

  QString Dir() const { return dir.path() + u'/'; }
  // Hour and minute default to noon, away from any day change.
  void At(int y, int mo, int d, int h = 12, int mi = 0) { clock.Set(QDateTime(QDate(y, mo, d), QTime(h, mi))); }
  // Sets the cumulative counters the modem would report, then lets the account take the reading;
  // period defaults to 30, the seconds a reading covers.
  void Sample(int64_t up, int64_t down, int period = 30) {
    account.CurUp = up;
    account.CurDown = down;
    account.UpdateTraffic(clock.NowDateTime(), period);
  }
  // Chart month 0 is the current month and 1 the previous one; the pair is up and down, in MB.
  std::pair<int64_t, int64_t> Day(int month, int day) {
    std::pair<int64_t, int64_t> v;
    account.Chart().GetDayTraffic(month, day, v.first, v.second);
    return v;
  }
  // Slot 12 is the current month and slot 11 the one before it; values in MB.
  std::pair<int64_t, int64_t> Month(int slot) {
    std::pair<int64_t, int64_t> v;
    account.Chart().GetMonthTraffic(slot, v.first, v.second);
    return v;
  }
  // Counts occurrences anywhere in the event log text, so a shorter text also matches inside
  // longer messages.
  int Count(const QString &text) const { return int(log.Text().count(text)); }
};

constexpr int64_t MB = 1000000;

// ---- counter growth ----

struct GrowthCase {
  const char *name;
  std::vector<std::pair<int64_t, int64_t>> readings;  // up, down
  int64_t dailyUp, dailyDown;
  int64_t lastUp, lastDown;
};

void PrintTo(const GrowthCase &c, std::ostream *os) { *os << c.name; }

class TrafficGrowth : public testing::TestWithParam<GrowthCase> {};

// Monthly totals equal daily ones here because every reading falls on the same day.
TEST_P(TrafficGrowth, CountsOnlyWhatTheCountersGrew) {
  const GrowthCase &c = GetParam();
  Rig rig;
  rig.account.Load(rig.Dir());
  for (auto [up, down] : c.readings) rig.Sample(up, down);
  EXPECT_EQ(rig.account.DailyUp, c.dailyUp);
  EXPECT_EQ(rig.account.DailyDown, c.dailyDown);
  EXPECT_EQ(rig.account.MonthlyUp, c.dailyUp);
  EXPECT_EQ(rig.account.MonthlyDown, c.dailyDown);
  EXPECT_EQ(rig.account.LastUp, c.lastUp);
  EXPECT_EQ(rig.account.LastDown, c.lastDown);
}

// The restart case: 10000 then 4000 goes backwards, so 4000 becomes the new reference and only
// 6000 - 4000 = 2000 counts. A 32-bit wrap is handled the same way: 4294000000 then 1000000 counts
// nothing, and only the later 1000000 counts. A zero reading is skipped and keeps 5000, so 7000
// adds 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficGrowth,
    testing::Values(
        GrowthCase{"FirstSampleEverIsOnlyTheReference", {{1000, 2000}}, 0, 0, 1000, 2000},
        GrowthCase{"GrowthAddsUp", {{1 * MB, 2 * MB}, {3 * MB, 7 * MB}, {4 * MB, 9 * MB}}, 3 * MB, 7 * MB, 4 * MB, 9 * MB},
        GrowthCase{"ModemRestartLosesOneSample", {{10000, 10000}, {4000, 4000}, {6000, 6000}}, 2000, 2000, 6000, 6000},
        GrowthCase{"ThirtyTwoBitWrap", {{4294000000, 1}, {1000000, 1}, {2000000, 1}}, 1000000, 0, 2000000, 1},
        GrowthCase{"ZeroReadingKeepsTheReference", {{5000, 5000}, {0, 0}, {7000, 7000}}, 2000, 2000, 7000, 7000},
        GrowthCase{"NothingReadEverStaysWithoutReference", {{0, 0}, {0, 0}}, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Growth of 150000 up and 300000 down over 30 s is 300000 and 600000 bytes a minute, so the point
// holds 300 and 600 kilobytes.
TEST(TrafficAccount, PerMinutePointIsKilobytesPerMinute) {
  Rig rig;
  rig.account.Load(rig.Dir());
  rig.Sample(1000, 1000);
  rig.clock.AdvanceMs(30000);
  rig.Sample(1000 + 150000, 1000 + 300000, 30);
  ASSERT_EQ(rig.perMinute.PointCount(), 1);
  EXPECT_FLOAT_EQ(rig.perMinute.LatestPoint().Down, 600.0f);
  EXPECT_FLOAT_EQ(rig.perMinute.LatestPoint().Up, 300.0f);
  rig.Sample(2000000, 2000000, 0);  // an impossible period: reported, the point is 0
  EXPECT_EQ(rig.Count("***Sample rate value equals zero (should be impossible) - 3"), 1);
  EXPECT_FLOAT_EQ(rig.perMinute.LatestPoint().Down, 0.0f);
}

// ---- days and months ----

struct Step {
  QDateTime when;
  int64_t down;  // cumulative counter (up stays 1, so only down grows)
};
QDateTime T(int y, int mo, int d, int h = 12, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

struct CalendarCase {
  const char *name;
  std::vector<Step> steps;
  int64_t dailyDown, monthlyDown;  // bytes
  int currentDay;
  TMonths firstMonth;
  int firstYear;
  std::vector<std::tuple<int, int, int64_t>> days;    // chart month, day, MB down
  std::vector<std::pair<int, int64_t>> months;        // slot, MB down
};

void PrintTo(const CalendarCase &c, std::ostream *os) { *os << c.name; }

class TrafficCalendar : public testing::TestWithParam<CalendarCase> {};

TEST_P(TrafficCalendar, DaysAndMonthsRollAsTheClockSays) {
  const CalendarCase &c = GetParam();
  Rig rig;
  // The clock is set before Load so the chart's months are laid out for the first step's date.
  rig.clock.Set(c.steps.front().when);
  rig.account.Load(rig.Dir());
  for (const Step &s : c.steps) {
    rig.clock.Set(s.when);
    // The first step's sample only sets the reference, so each step's down is the growth since the
    // first step.
    rig.Sample(1, s.down + 1);
  }
  EXPECT_EQ(rig.account.DailyDown, c.dailyDown);
  EXPECT_EQ(rig.account.MonthlyDown, c.monthlyDown);
  EXPECT_EQ(rig.account.CurrentDay, c.currentDay);
  EXPECT_EQ(rig.account.Chart().FirstMonth(), c.firstMonth);
  EXPECT_EQ(rig.account.Chart().FirstYear(), c.firstYear);
  for (auto [month, day, mb] : c.days) EXPECT_EQ(rig.Day(month, day).second, mb) << "month " << month << " day " << day;
  for (auto [slot, mb] : c.months) EXPECT_EQ(rig.Month(slot).second, mb) << "slot " << slot;
}

// Trace of GapOverTwoMonthEnds. Mar 31 gets 3 MB. The May 2 sample adds all 7 MB to May 2,
// whatever the gap was. The months shift twice, so the first month moves from April to June 2025.
// March is slot 10, April slot 11 with 0, and May slot 12. The previous day month is now April,
// whose day 31 holds 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficCalendar,
    testing::Values(
        CalendarCase{"NextDay",
                     {{T(2026, 3, 5, 23, 50), 0}, {T(2026, 3, 5, 23, 59), 5 * MB}, {T(2026, 3, 6, 0, 1), 8 * MB}},
                     3 * MB, 8 * MB, 6, fmApr, 2025,
                     {{0, 5, 5}, {0, 6, 3}}, {{12, 8}}},
        CalendarCase{"MonthChangeKeepsFebruaryAsThePreviousMonth",
                     {{T(2026, 2, 27), 0}, {T(2026, 2, 28), 4 * MB}, {T(2026, 3, 1), 6 * MB}},
                     2 * MB, 2 * MB, 1, fmApr, 2025,
                     {{1, 28, 4}, {0, 28, 0}, {0, 1, 2}}, {{11, 4}, {12, 2}}},
        CalendarCase{"YearChange",
                     {{T(2025, 12, 31), 0}, {T(2025, 12, 31, 23, 59), 9 * MB}, {T(2026, 1, 1, 0, 1), 10 * MB}},
                     1 * MB, 1 * MB, 1, fmFeb, 2025,
                     {{1, 31, 9}, {0, 1, 1}}, {{11, 9}, {12, 1}}},
        CalendarCase{"ClockSetBackOverMidnightKeepsCountingIntoTheLaterDay",
                     {{T(2026, 3, 6, 0, 1), 0}, {T(2026, 3, 6, 0, 2), 2 * MB}, {T(2026, 3, 5, 23, 58), 5 * MB}},
                     5 * MB, 5 * MB, 6, fmApr, 2025,
                     {{0, 5, 0}, {0, 6, 5}}, {{12, 5}}},
        CalendarCase{"ClockSetBackOverAMonthEndKeepsTheStoredMonths",
                     {{T(2026, 3, 1, 0, 1), 0}, {T(2026, 3, 1, 0, 2), 2 * MB}, {T(2026, 2, 28, 23, 58), 5 * MB}},
                     5 * MB, 5 * MB, 1, fmApr, 2025,
                     {{0, 1, 5}}, {{12, 5}}},
        CalendarCase{"GapOfSeveralDays",
                     {{T(2026, 3, 5), 0}, {T(2026, 3, 5, 13), 3 * MB}, {T(2026, 3, 9), 10 * MB}},
                     7 * MB, 10 * MB, 9, fmApr, 2025,
                     {{0, 5, 3}, {0, 6, 0}, {0, 9, 7}}, {{12, 10}}},
        CalendarCase{"GapOverTwoMonthEnds",
                     {{T(2026, 3, 30), 0}, {T(2026, 3, 31), 3 * MB}, {T(2026, 5, 2), 10 * MB}},
                     7 * MB, 7 * MB, 2, fmJun, 2025,
                     {{1, 31, 0}, {0, 2, 7}}, {{10, 3}, {11, 0}, {12, 7}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the billing box ----

struct BillingCase {
  const char *name;
  int billingDay;
  QDate today;
  const char *down;  // the billing box's downstream text
};

void PrintTo(const BillingCase &c, std::ostream *os) { *os << c.name; }

class TrafficBilling : public testing::TestWithParam<BillingCase> {};

// A billing day later than the month's last day starts on that last day. With day 31 on 30 April,
// only April 30 is summed: 30 MB, shown as 0.03 GB.
TEST_P(TrafficBilling, SumsTheDaysOfTheBillingMonth) {
  const BillingCase &c = GetParam();
  Rig rig;
  rig.clock.Set(QDateTime(c.today, QTime(12, 0)));
  rig.account.Load(rig.Dir());
  // Every day of both months holds its own number in MB (previous month: 100 + day).
  for (int d = 1; d <= 31; ++d) {
    // Previous month day d holds 100 + d, and current month days up to today hold d; later days
    // are 0.
    rig.account.Chart().SetDayTraffic(1, d, 0, 100 + d);
    rig.account.Chart().SetDayTraffic(0, d, 0, d <= c.today.day() ? d : 0);
  }
  rig.account.Options.DayEdit = c.billingDay;
  // Billing totals are worked out from the day charts at the given time.
  rig.account.UpdateBillingTotals(rig.clock.NowDateTime());
  EXPECT_EQ(rig.account.Chart().DownString(), QString::fromLatin1(c.down));
  EXPECT_EQ(rig.account.Chart().BillingDay(), c.billingDay);
}

// Sums in MB: previous month days a..31 are sum(100 + d); current days 1..n are n(n+1)/2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficBilling,
    testing::Values(
        BillingCase{"FirstOfTheMonth", 1, QDate(2026, 3, 11), "0.07 GB"},            // 1..11 = 66
        BillingCase{"Day15OnThe3rd", 15, QDate(2026, 3, 3), "2.10 GB"},              // 2091 (15..31) + 6
        BillingCase{"Day15OnThe21st", 15, QDate(2026, 3, 21), "0.13 GB"},            // 15..21 = 126
        BillingCase{"Day31In30DayAprilBeforeItsEnd", 31, QDate(2026, 4, 29), "0.57 GB"},  // 131 + 435
        BillingCase{"Day31On30April", 31, QDate(2026, 4, 30), "0.03 GB"},            // starts on the 30th
        BillingCase{"Day31OnTheLastDayOfFebruary", 31, QDate(2026, 2, 28), "0.03 GB"},  // starts on the 28th
        BillingCase{"Day31InFebruaryBeforeItsEnd", 31, QDate(2026, 2, 27), "0.51 GB"},  // 131 + 378
        BillingCase{"Day30InALeapFebruary", 30, QDate(2028, 2, 28), "0.67 GB"},      // 130 + 131 + 406
        BillingCase{"Day30OnTheLeapDay", 30, QDate(2028, 2, 29), "0.03 GB"}),        // starts on the 29th
    [](const auto &info) { return std::string(info.param.name); });

// ---- limit, resets, labels ----

TEST(TrafficAccount, LimitWarningIsLoggedOnceAMonth) {
  Rig rig;
  rig.account.Load(rig.Dir());
  rig.account.Options.LimitWarningBox = true;
  rig.account.Options.LimitEdit = QStringLiteral("2");
  rig.account.Options.DownonlyButton = true;
  rig.account.ApplyOptions();
  EXPECT_EQ(rig.account.Chart().MonthlyLimit(), 2);
  rig.Sample(1, 1);
  // Reference 1, then 1500, 2100, 2500 and 3000 MB down; the limit is crossed at 2100, and the
  // later readings do not log it again.
  for (int64_t down : {1500 * MB, 2100 * MB, 2500 * MB, 3000 * MB}) rig.Sample(1, down);
  EXPECT_EQ(rig.Count("Monthly traffic limit of 2 GB reached"), 1) << rig.log.Text().toStdString();
  // On April 1, 3500 adds 500 MB to April and 5600 brings April to 2600 MB, over 2 GB again, so
  // the warning is logged a second time.
  rig.At(2026, 4, 1);
  rig.Sample(1, 3500 * MB);
  rig.Sample(1, 5600 * MB);
  EXPECT_EQ(rig.Count("Monthly traffic limit of 2 GB reached"), 2);

  // With the box cleared, the chart's limit falls back to 0.
  rig.account.Options.LimitWarningBox = false;
  rig.account.ApplyOptions();
  EXPECT_EQ(rig.account.Chart().MonthlyLimit(), 0);
}

TEST(TrafficAccount, UpPlusDownLimitCountsBothDirections) {
  Rig rig;
  rig.account.Load(rig.Dir());
  rig.account.Options.LimitWarningBox = true;
  rig.account.Options.LimitEdit = QStringLiteral("1");
  rig.account.Options.DownonlyButton = false;
  rig.account.ApplyOptions();
  rig.Sample(1, 1);
  // 600 MB up plus 600 MB down is 1.2 GB, over the 1 GB limit; counting down alone it would stay
  // under.
  rig.Sample(600 * MB, 600 * MB);
  EXPECT_EQ(rig.Count("Monthly traffic limit of 1 GB reached"), 1);
}

TEST(TrafficAccount, ResetDayAndMonth) {
  Rig rig;
  rig.At(2026, 3, 4);
  rig.account.Load(rig.Dir());
  rig.Sample(1, 1);
  // March 4 gets about 2 MB up and 3 MB down; the next day's sample adds 2 MB up and 6 MB down to
  // March 5.
  rig.Sample(2 * MB, 3 * MB);
  rig.At(2026, 3, 5);
  rig.Sample(4 * MB, 9 * MB);
  EXPECT_EQ(rig.display.Text("DownDay"), "6.00 MB (5.72 MiB)");
  // Resetting the day clears the 5th and takes its share out of the month, so the month keeps only
  // the 4th's 2 and 3 MB.
  rig.account.ResetDayButtonClick();
  EXPECT_EQ(rig.Day(0, 5), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(rig.account.MonthlyDown, 3 * MB);
  EXPECT_EQ(rig.Month(12), (std::pair<int64_t, int64_t>{2, 3}));
  EXPECT_EQ(rig.display.Text("DownDay"), "");
  EXPECT_EQ(rig.display.Text("DownMonth"), "3.00 MB (2.86 MiB)");
  EXPECT_EQ(rig.Count("Reset the current day's traffic"), 1);

  // Resetting the month clears the earlier days of the month and slot 12 as well.
  rig.account.ResetMonthButtonClick();
  EXPECT_EQ(rig.account.MonthlyDown, 0);
  EXPECT_EQ(rig.Day(0, 4), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(rig.Month(12), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(rig.display.Text("UpMonth"), "");
}

TEST(TrafficAccount, FormatTraffic) {
  const std::pair<int64_t, const char *> cases[] = {
      {1500000000, "1.50 GB (1.40 GiB)"}, {999000000, "999.00 MB (952.72 MiB)"}, {0, "0.00 MB (0.00 MiB)"},
      {1000000000, "1.00 GB (0.93 GiB)"}};
  // From 1000000000 bytes up the text is in GB, and below that in MB. For example, 1500000000 /
  // 2^30 = 1.397 gives 1.40 GiB, and 999000000 / 2^20 gives 952.72 MiB.
  for (auto [bytes, text] : cases) EXPECT_EQ(FormatTraffic(bytes), QString::fromLatin1(text)) << bytes;
  test::ScopedDecimalSeparator comma(u',');
  EXPECT_EQ(FormatTraffic(1500000000), "1,50 GB (1,40 GiB)");
}

// ---- traffic.ini and traffic.txt ----

TEST(TrafficFiles, FirstStartResetsTheMonthAndSavedStateComesBack) {
  Rig rig;
  rig.account.Load(rig.Dir());
  // With no saved files, Load resets the month once.
  EXPECT_EQ(rig.Count("Reset the current month's traffic"), 1);
  // The months run from the month after the current one, a year back, so the current month (March
  // 2026) ends at slot 12.
  EXPECT_EQ(rig.account.Chart().FirstMonth(), fmApr);  // the month after March
  EXPECT_EQ(rig.account.Chart().FirstYear(), 2025);
  rig.account.Options.MonitorTrafficBox = true;
  rig.account.Options.CommandGroup = 2;
  rig.account.Options.InterfaceGroup = 5;
  rig.account.Options.OtherInterfaceEdit = QStringLiteral("ptm0.1");
  rig.account.Options.DayEdit = 12;
  rig.Sample(100, 200);
  // The first sample is the reference, so the day gets 3 MB up and 7 MB down.
  rig.Sample(3 * MB + 100, 7 * MB + 200);
  ASSERT_TRUE(rig.account.Save(rig.Dir()));
  const QByteArray ini = rig.account.IniText();
  // The group numbers are saved as their texts, not as the numbers set above.
  EXPECT_TRUE(ini.startsWith("[traffic]\nTraffic command=cat /proc/net/dev\nTraffic interface=Other...\n"));
  EXPECT_TRUE(ini.contains("\nNewDataFile=1\n"));
  EXPECT_TRUE(ini.contains("\nFirst month=4\n"));

  Rig again;
  // An hour later is still the same day, so nothing shifts or resets on reload.
  again.clock.Set(rig.clock.Now().addSecs(3600));
  again.account.Load(rig.Dir());
  EXPECT_EQ(again.Count("Reset"), 0);
  EXPECT_EQ(again.account.Options.CommandGroup, 2);
  EXPECT_EQ(again.account.Options.OtherInterfaceEdit, "ptm0.1");
  EXPECT_EQ(again.account.Options.DayEdit, 12);
  EXPECT_TRUE(again.account.Options.MonitorTrafficBox);
  EXPECT_EQ(again.account.LastDown, 7 * MB + 200);
  EXPECT_EQ(again.account.DailyDown, 7 * MB);
  EXPECT_EQ(again.account.MonthlyDown, 7 * MB);
  EXPECT_EQ(again.Day(0, 5).second, 7);
  EXPECT_EQ(again.Month(12).second, 7);
  // Growth while the program was off counts at the first sample.
  again.Sample(3 * MB + 100, 9 * MB + 200);
  // 9 MB + 200 against the saved 7 MB + 200 adds 2 MB to the 7 MB already there.
  EXPECT_EQ(again.account.MonthlyDown, 9 * MB);
}

TEST(TrafficFiles, StartInANewMonthShiftsOnceAndTheFirstSampleDoesNotShiftAgain) {
  Rig rig;
  rig.At(2026, 2, 27);
  rig.account.Load(rig.Dir());
  rig.Sample(1, 1);
  rig.Sample(1, 4 * MB + 1);
  ASSERT_TRUE(rig.account.Save(rig.Dir()));

  Rig again;
  // Saved on Feb 27 and loaded on Mar 2: Load shifts one month, so February moves to slot 11 and
  // to previous month day 27.
  again.At(2026, 3, 2);
  again.account.Load(rig.Dir());
  EXPECT_EQ(again.account.Chart().FirstMonth(), fmApr);
  EXPECT_EQ(again.account.MonthlyDown, 0);
  EXPECT_EQ(again.Month(11).second, 4);  // February
  EXPECT_EQ(again.Day(1, 27).second, 4);
  // 6 MB + 1 against the saved 4 MB + 1 adds 2 MB to March, and the month is not shifted again.
  again.Sample(1, 6 * MB + 1);
  EXPECT_EQ(again.account.Chart().FirstMonth(), fmApr);
  EXPECT_EQ(again.Month(11).second, 4);
  EXPECT_EQ(again.Month(12).second, 2);
  EXPECT_EQ(again.Day(1, 27).second, 4);
}

TEST(TrafficFiles, UnreadableFilesAreReportedAndSetAsideNotOverwritten) {
  struct Case {
    const char *name;
    QByteArray ini;
    QByteArray txt;
    const char *message;
    const char *asideFile;
  };
  QByteArray goodIni = "[traffic]\nMonitor traffic=1\nUp=5\nDown=6\nFirst month=4\nCurrent day=5\nNewDataFile=1\n";
  // The second line's first field is not a number.
  QByteArray badTxt = "1,2,3,4,5,6\nx,2,3,4,5,6\n";
  const Case cases[] = {
      {"GarbageIni", QByteArray("\x00\x01\xff garbage", 11), {}, "Unable to read the saved traffic settings", "traffic.ini.bad"},
      {"NoTrafficSection", "[traffic data]\nUp=5\n", {}, "Unable to read the saved traffic settings", "traffic.ini.bad"},
      {"TextWithAFieldThatIsNotANumber", goodIni, badTxt, "Unable to restore saved traffic monitoring data",
       "traffic.txt.bad"},
      {"TruncatedText", goodIni, "1,2,3,4,5,6\n1,2,3,4,5,6\n1,2,3", "Unable to restore saved traffic monitoring data",
       "traffic.txt.bad"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto write = [&](const char *name, const QByteArray &data) {
      QFile f(rig.Dir() + QLatin1String(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(data);
    };
    write("traffic.ini", c.ini);
    if (!c.txt.isEmpty()) write("traffic.txt", c.txt);
    // Whichever file the case breaks is the one set aside, so its bytes are what the .bad copy
    // must hold.
    const QByteArray original = c.txt.isEmpty() ? c.ini : c.txt;
    rig.account.Load(rig.Dir());
    EXPECT_EQ(rig.Count(QString::fromLatin1(c.message)), 1) << rig.log.Text().toStdString();
    QFile aside(rig.Dir() + QLatin1String(c.asideFile));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), original);
    // The next save writes fresh files and leaves the set-aside copy alone.
    ASSERT_TRUE(rig.account.Save(rig.Dir()));
    // The QFile stays open across the save, so it rereads from the start.
    aside.seek(0);
    EXPECT_EQ(aside.readAll(), original);
    // The broken data is not taken in: every current day starts at zero.
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(rig.Day(0, d), (std::pair<int64_t, int64_t>{0, 0}));
  }
}

TEST(TrafficFiles, AFailedSaveIsReportedOnceAndKeepsTheOldFiles) {
  Rig rig;
  rig.account.Load(rig.Dir());
  ASSERT_TRUE(rig.account.Save(rig.Dir()));
  const QString missing = rig.Dir() + QStringLiteral("no/such/folder/");
  // The second failing save is not logged again; a later success shows the state recovers.
  EXPECT_FALSE(rig.account.Save(missing));
  EXPECT_FALSE(rig.account.Save(missing));
  EXPECT_EQ(rig.Count("Unable to save traffic settings"), 1);
  EXPECT_TRUE(rig.account.Save(rig.Dir()));
}

}  // namespace
}  // namespace quellar

namespace quellar {
namespace {

using test::ReadFile;
using test::WriteFile;

QByteArray GoodTrafficText() { return test::NumberedTrafficText(); }

// A value traffic.ini holds that its reader once refused, beside a good traffic.txt: the value
// is read by the settings file's rules or takes its default, and traffic.txt keeps every total
// through the load and the next save.
TEST(TrafficFiles, AValueThatCannotBeReadNeverCostsTheOtherFile) {
  // Every case has this month's down total, and a day for the chart to lay out by.
  const QByteArray base = "[traffic]\nFirst month=4\nCurrent day=5\nNewDataFile=1\nMonthlyDownValue=12000000\n";
  const struct {
    const char *name;
    QByteArray line;
    bool monitor;
    const char *logged;  // named among the values that took their defaults ("" : none)
  } cases[] = {
      {"BooleanWrittenAsWord", "Monitor traffic=true\n", true, ""},
      {"EmptyInteger", "Monitor traffic=1\nBilling day=\n", true, ""},
      {"CorruptNumber", "Up=12ab\nDown=7\n", false, "\"Up\" (\"12ab\")"},
      {"CorruptTotal", "MonthlyUpValue=9x9\n", false, "\"MonthlyUpValue\" (\"9x9\")"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    WriteFile(rig.Dir() + "traffic.ini", base + c.line);
    WriteFile(rig.Dir() + "traffic.txt", GoodTrafficText());
    rig.account.Load(rig.Dir());
    EXPECT_FALSE(QFile::exists(rig.Dir() + "traffic.ini.bad"));
    EXPECT_EQ(rig.account.Options.MonitorTrafficBox, c.monitor);
    // Day 1 is the billing day's default; the empty "Billing day=" case takes it without a log
    // line.
    EXPECT_EQ(rig.account.Options.DayEdit, 1);
    EXPECT_EQ(rig.Count("took their defaults"), *c.logged ? 1 : 0) << rig.log.Text().toStdString();
    if (*c.logged) {
      EXPECT_TRUE(rig.log.Text().contains(QLatin1String(c.logged))) << rig.log.Text().toStdString();
    }
    // A reading that cannot be read leaves no reference: the next sample sets one.
    EXPECT_EQ(rig.account.LastUp, 0);
    // A total that cannot be read is the chart's: this month holds 121 MB up (slot 12).
    EXPECT_EQ(rig.account.MonthlyUp, QByteArray(c.name) == "CorruptTotal" ? 121 * MB : 0);
    // Saving must write traffic.txt back byte for byte as it was read.
    ASSERT_TRUE(rig.account.Save(rig.Dir()));
    EXPECT_EQ(ReadFile(rig.Dir() + "traffic.txt"), GoodTrafficText());
  }
}

// Files put in the place of traffic.ini or traffic.txt that are not regular files within the
// bound: nothing waits on them or reads them, the user is told, the thing is set aside (never
// written over) and the other file is read and kept.
TEST(TrafficFiles, FilesThatAreNoFilesOfOursAreNeitherReadNorOverwritten) {
  // A FIFO would block a plain read, and /dev/zero never ends; both are refused before reading.
  enum Kind { Fifo, LinkToZero, OverSize };
  const struct {
    const char *name;
    const char *file;
    Kind kind;
    const char *problem;
  } cases[] = {
      {"IniFifo", "traffic.ini", Fifo, "is a FIFO, not a regular file"},
      {"IniLinkToDevZero", "traffic.ini", LinkToZero, "is a character device, not a regular file"},
      {"IniOverSize", "traffic.ini", OverSize, "is larger than 64 KiB"},
      {"TextFifo", "traffic.txt", Fifo, "is a FIFO, not a regular file"},
      {"TextLinkToDevZero", "traffic.txt", LinkToZero, "is a character device, not a regular file"},
      {"TextOverSize", "traffic.txt", OverSize, "is larger than 64 KiB"},
  };
  const QByteArray goodIni = "[traffic]\nMonitor traffic=1\nUp=5\nDown=6\nFirst month=4\nCurrent day=5\nNewDataFile=1\n";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const QString path = rig.Dir() + QLatin1String(c.file);
    const bool ini = QByteArray(c.file) == "traffic.ini";
    WriteFile(rig.Dir() + (ini ? "traffic.txt" : "traffic.ini"), ini ? GoodTrafficText() : goodIni);
    // 100 KiB, over the 64 KiB bound.
    const QByteArray big(100 * 1024, '1');
    switch (c.kind) {
      case Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
      case LinkToZero: ASSERT_TRUE(QFile::link("/dev/zero", path)); break;
      case OverSize: WriteFile(path, big); break;
    }
    rig.account.Load(rig.Dir());
    EXPECT_TRUE(rig.log.Text().contains(path + u' ' + QLatin1String(c.problem))) << rig.log.Text().toStdString();
    const QString aside = path + ".bad";
    EXPECT_TRUE(rig.log.Text().contains("It was set aside as " + aside)) << rig.log.Text().toStdString();
    ASSERT_TRUE(rig.account.Save(rig.Dir()));
    // What was set aside is what was there: the FIFO, the link, the whole large file.
    const QFileInfo kept(aside);
    switch (c.kind) {
      case Fifo: {
        struct stat st {};
        // lstat, so the FIFO itself is checked rather than anything it leads to.
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
      }
      // The link is moved aside as a link; its target is not followed or copied.
      case LinkToZero: EXPECT_EQ(kept.symLinkTarget(), "/dev/zero"); break;
      case OverSize: EXPECT_EQ(ReadFile(aside), big); break;
    }
    // The other file was read and is kept.
    if (ini) {
      EXPECT_EQ(ReadFile(rig.Dir() + "traffic.txt"), GoodTrafficText());
    } else {
      EXPECT_TRUE(rig.account.Options.MonitorTrafficBox);
    }
  }
}

// The older layout keeps the days and months in traffic.ini itself; a value there that
// traffic.txt could not hold (below zero, too long) takes its default, so the traffic.txt
// written from it reads back at the next start. (Found by fuzzing.)
TEST(TrafficFiles, OlderLayoutValuesAreCarriedOnlyAsTrafficTextCanHoldThem) {
  // NewDataFile=0 selects the older layout.
  Rig rig;
  WriteFile(rig.Dir() + "traffic.ini", "[traffic]\nNewDataFile=0\nFirst month=4\nCurrent day=5\n"
                                       "Day10up=-82\nDay10down=7\nMonth3down=1234567890123456789\nMonth4down=40\n");
  rig.account.Load(rig.Dir());
  // The negative up takes its default of 0, and down keeps 7.
  EXPECT_EQ(rig.Day(0, 10), (std::pair<int64_t, int64_t>{0, 7}));
  EXPECT_EQ(rig.Month(4).second, 40);
  // Both bad values, -82 and the overlong month, are named in one log line.
  EXPECT_EQ(rig.Count("took their defaults"), 1);
  ASSERT_TRUE(rig.account.Save(rig.Dir()));
  Rig again;
  again.account.Load(rig.Dir());
  // Any "Unable to" message would mean the written traffic.txt could not be read back.
  EXPECT_EQ(again.Count("Unable to"), 0) << again.log.Text().toStdString();
  EXPECT_EQ(again.Day(0, 10), (std::pair<int64_t, int64_t>{0, 7}));
}

// Without traffic.ini (deleted, or set aside) a good traffic.txt is not a first start: its
// days and months stay, taken as ending with the current month, and this month goes on from
// its total.
TEST(TrafficFiles, TrafficTextWithoutItsSettingsIsKept) {
  // Only traffic.txt is written, so Load finds no settings file.
  Rig rig;
  WriteFile(rig.Dir() + "traffic.txt", GoodTrafficText());
  rig.account.Load(rig.Dir());
  EXPECT_EQ(rig.Count("Reset the current month's traffic"), 0);
  EXPECT_EQ(rig.account.Chart().FirstMonth(), fmApr);
  // Month 12's down in the numbered text is 122 MB, and day 5's down is 50 MB.
  EXPECT_EQ(rig.account.MonthlyDown, 122 * MB);
  EXPECT_EQ(rig.account.DailyDown, 50 * MB);  // the 5th
  rig.Sample(1, 1);                           // the reference
  rig.Sample(1, 3 * MB + 1);
  // 3 MB more takes month 12 from 122 to 125 and day 5 from 50 to 53; last month's day 7 keeps its
  // 7000.
  EXPECT_EQ(rig.Month(12).second, 125);
  EXPECT_EQ(rig.Day(0, 5).second, 53);
  EXPECT_EQ(rig.Day(1, 7).second, 7000);
}

}  // namespace
}  // namespace quellar
