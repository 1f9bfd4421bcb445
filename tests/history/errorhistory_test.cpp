// The daily error averages: the errors1.dat layout, the rate texts, and the days moving on.

#include "history/errorhistory.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "charts/linecharts.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "history/erroraverages.h"
#include "history/sampleseries.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// A file built field by field, as another program would write it: little-endian, with
// padding bytes that mean nothing.
QByteArray HandBuiltFile(const std::array<std::array<qint64, 10>, 11> &counts, const std::array<double, 11> &days,
                         const std::array<quint32, 11> &seconds) {
  // The record layout is ten 64-bit counts in bytes 0 to 79, the day as an 8-byte double at 80,
  // the recorded seconds as a 32-bit value at 88, and four padding bytes at 92. That makes 96
  // bytes a record and 1056 for eleven.
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Without this the stream would write in Qt's big-endian default, not the layout the file uses.
  out.setByteOrder(QDataStream::LittleEndian);
  out.setFloatingPointPrecision(QDataStream::DoublePrecision);
  for (int r = 0; r < 11; ++r) {
    for (qint64 c : counts[size_t(r)]) out << c;
    out << days[size_t(r)] << seconds[size_t(r)];
    // The padding is non-zero so the test shows that decoding ignores it.
    out << quint32(0xDEADBEEF);  // padding
  }
  return bytes;
}

TEST(ErrorDaysFile, HandBuiltFileLoadsToTheRightCounts) {
  std::array<std::array<qint64, 10>, 11> counts{};
  std::array<double, 11> days{};
  std::array<quint32, 11> seconds{};
  // Counts run up then down for each kind in the order CRC, FEC, HEC, ES, SES, so 1 lands in CrcUp
  // and 10 in SesDown.
  counts[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  days[0] = 45356;  // 05 Mar 2024
  seconds[0] = 3600;
  // A count of 2^40 checks that all eight bytes are read, not only the low four.
  counts[3] = {int64_t(1) << 40, 0, 0, 0, 0, 0, 0, 0, 0, 77};
  days[3] = 45353;
  seconds[3] = 86400;
  const auto decoded = DecodeErrorDays(HandBuiltFile(counts, days, seconds));
  ASSERT_TRUE(decoded);
  const ErrorDayRecord &today = (*decoded)[0];
  EXPECT_EQ(today.CrcUp, 1);
  EXPECT_EQ(today.CrcDown, 2);
  EXPECT_EQ(today.FecUp, 3);
  EXPECT_EQ(today.FecDown, 4);
  EXPECT_EQ(today.HecUp, 5);
  EXPECT_EQ(today.HecDown, 6);
  EXPECT_EQ(today.EsUp, 7);
  EXPECT_EQ(today.EsDown, 8);
  EXPECT_EQ(today.SesUp, 9);
  EXPECT_EQ(today.SesDown, 10);
  EXPECT_EQ(today.Day, 45356);
  EXPECT_EQ(today.SecondsRecorded, 3600u);
  EXPECT_EQ((*decoded)[3].CrcUp, int64_t(1) << 40);
  EXPECT_EQ((*decoded)[3].SesDown, 77);
  EXPECT_EQ((*decoded)[3].SecondsRecorded, 86400u);
  // Record 1 was left all zero, so it holds no data.
  EXPECT_FALSE((*decoded)[1].HasData());
}

TEST(ErrorDaysFile, WrittenFileReadsBackEqualAndIsTheDocumentedSize) {
  ErrorDayArray days{};
  for (int i = 0; i < kErrorDayCount; ++i) {
    ErrorDayRecord &r = days[size_t(i)];
    r.CrcUp = i * 1000 + 1, r.CrcDown = 3 * i, r.FecUp = int64_t(1) << (20 + i), r.FecDown = 4;
    r.HecUp = 5, r.HecDown = 6, r.EsUp = 7 * i, r.EsDown = 8, r.SesUp = 9, r.SesDown = 10 + i;
    r.Day = 45356 - i;
    r.SecondsRecorded = 90000u - uint32_t(i);
  }
  const QByteArray bytes = EncodeErrorDays(days);
  // Eleven records of 96 bytes.
  ASSERT_EQ(bytes.size(), 1056);
  // The day of record 1 sits at offset 96 + 80 as a little-endian double.
  double day1 = 0;
  // 96 + 80 = 176 is where the second record's day starts.
  QDataStream in(bytes.mid(96 + 80, 8));
  in.setByteOrder(QDataStream::LittleEndian);
  in.setFloatingPointPrecision(QDataStream::DoublePrecision);
  in >> day1;
  EXPECT_EQ(day1, 45355);
  const auto back = DecodeErrorDays(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, days);
}

// What a damaged byte (or a file of another program) shows as, each refused with what is
// wrong: the size, a day that is no whole date of ours, recorded time without a day or
// beyond a day, a count below zero.
TEST(ErrorDaysFile, DamagedFilesAreRefused) {
  ErrorDayArray days{};
  for (int i = 0; i < 3; ++i) {
    days[size_t(i)].Day = 45356 - i;
    days[size_t(i)].SecondsRecorded = 3600;
    days[size_t(i)].CrcDown = 12;
  }
  const QByteArray good = EncodeErrorDays(days);
  ASSERT_TRUE(DecodeErrorDays(good));
  // Copies a value's bytes over one field, at 96 per record plus the field's offset, to build a
  // file damaged in just that place.
  const auto with = [&good](int record, int offset, auto value) {
    QByteArray bytes = good;
    memcpy(bytes.data() + 96 * record + offset, &value, sizeof value);
    return bytes;
  };
  QByteArray flipped = good;
  // Flipping a bit in the lowest byte of the double 45355 leaves it no longer a whole number.
  flipped[96 * 1 + 80] = char(flipped[96 * 1 + 80] ^ 0x10);  // the lowest byte of a day
  // The round-trip test keeps 90000 seconds, so 90001 is refused. Offset 8 in record 1 is CrcDown.
  // Record 5 was left empty, so 60 seconds there has no day.
  const struct {
    const char *what;
    QByteArray bytes;
    const char *problem;
  } cases[] = {
      {"empty", {}, "is 0 bytes long, not 1056"},
      {"truncated by one byte", good.left(1055), "is 1055 bytes long"},
      {"ten records", good.left(960), "is 960 bytes long"},
      {"a byte too many", good + 'x', "is 1057 bytes long"},
      {"a day that is not a number", with(2, 80, std::numeric_limits<double>::quiet_NaN()), "record 2 has no valid day"},
      {"a negative day", with(0, 80, -3.0), "record 0 has no valid day"},
      {"a flipped byte in a day", flipped, "record 1 has no valid day"},
      {"a day before 1970", with(3, 80, 100.0), "record 3 has no valid day"},
      {"recorded time without a day", with(5, 88, quint32(60)), "record 5 has recorded time but no day"},
      {"more time than a day has", with(0, 88, quint32(90001)), "record 0 holds more recorded time than a day has"},
      {"a negative count", with(1, 8, qint64(-1)), "record 1 holds an impossible count"},
  };
  for (const auto &c : cases) {
    QString problem;
    // Every refusal must also hand back a reason naming the problem.
    EXPECT_FALSE(DecodeErrorDays(c.bytes, &problem)) << c.what;
    EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << c.what << ": " << problem.toStdString();
  }
}

TEST(RateText, FollowsTheDecimalsLadder) {
  const test::ScopedDecimalSeparator dot('.');
  const struct {
    int64_t count;
    double hours;
    const char *text;
  } cases[] = {
      {30, 0.5, "60.0"},      // 1800 s, 30 errors
      {3, 10, "0.30"},
      {5, 1000, "0"},        // 0.005 per hour
      {4, 1000, "0"},        // 0.004
      {6, 1000, "0.01"},     // 0.006
      {3, 2, "1.50"},
      {250, 1, "250"},
      {999, 100, "9.99"},
      {10, 1, "10.0"},
      {100, 1, "100"},
      {7, 0, "0"},            // no hours recorded
      {-20, 1, "0"},          // never negative
  };
  for (const auto &c : cases) EXPECT_EQ(RateText(c.count, c.hours), QLatin1String(c.text)) << c.count << "/" << c.hours;
  const test::ScopedDecimalSeparator comma(',');
  // The separator follows the locale, so with ',' 3 over 2 hours reads 1,50.
  EXPECT_EQ(RateText(3, 2), QStringLiteral("1,50"));
}

// ---- days moving on ----

class ErrorDaysTest : public ::testing::Test {
 protected:
  ManualClock clock;
  LineCharts charts{clock};
  EventLog log;
  SampleSeries series{charts, log};
  // ErrorDays works on the series above it, so it must be declared after it.
  ErrorDays days{series};
};

TEST_F(ErrorDaysTest, RollingMovesRecordsBackByTheDaysThatPassed) {
  // Dates are day numbers with the time of day as the fraction, so floor gives the date and last +
  // 0.5 is noon on 5 Mar.
  const DateTime last = EncodeDate(2024, 3, 5);
  // Records move back by the whole days passed. Ten days puts the old today at index 10, the
  // eleventh record, kept but beyond the ten choices; twelve days pushes it off.
  const struct {
    const char *what;
    DateTime now;
    int movedTo;  // where the last run's today is now; -1: dropped or unchanged below
    bool rolled;
  } cases[] = {
      {"the same day", EncodeDateTime(2024, 3, 5, 23, 59, 59), 0, false},
      {"the day after the last run", EncodeDateTime(2024, 3, 6, 0, 0, 1), 1, true},
      {"three days later", EncodeDateTime(2024, 3, 8, 12, 0, 0), 3, true},
      {"ten days later (kept, not shown)", EncodeDateTime(2024, 3, 15, 8, 0, 0), 10, true},
      {"a gap of more than ten days", EncodeDateTime(2024, 3, 17, 8, 0, 0), -1, true},
      {"years later", EncodeDateTime(2031, 1, 1, 8, 0, 0), -1, true},
      {"a clock set back", EncodeDateTime(2024, 3, 4, 8, 0, 0), 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ErrorDayArray stored{};
    stored[0].CrcDown = 42, stored[0].EsUp = 7, stored[0].Day = last, stored[0].SecondsRecorded = 3600;
    stored[1].FecUp = 99, stored[1].Day = last - 1, stored[1].SecondsRecorded = 60;
    // Restoring at noon on the saved day rolls nothing and seeds the running totals from record 0.
    days.Restore(stored, last + 0.5);
    EXPECT_EQ(series.State(CounterKind::CRC).TotalDownInt, 42);  // seeded from today's record
    // Only a later date rolls; the same day and a clock set back leave every record as it was.
    EXPECT_EQ(days.RollErrorDays(c.now), c.rolled);
    if (!c.rolled) {
      EXPECT_EQ(days.Days[0].CrcDown, 42);
      continue;
    }
    EXPECT_EQ(days.Days[0].Day, std::floor(c.now));
    EXPECT_EQ(days.Days[0].SecondsRecorded, 0u);
    EXPECT_EQ(days.Days[0].CrcDown, 0);
    EXPECT_EQ(series.State(CounterKind::CRC).TotalDownInt, 0);  // the running totals start again
    EXPECT_EQ(series.State(CounterKind::CRC).TotalDown, 0);
    int found = -1, foundYesterday = -1;
    for (int i = 0; i < kErrorDayCount; ++i) {
      if (days.Days[size_t(i)].CrcDown == 42) found = i;
      if (days.Days[size_t(i)].FecUp == 99) foundYesterday = i;
    }
    EXPECT_EQ(found, c.movedTo);
    if (found > 0) {
      EXPECT_EQ(days.Days[size_t(found)].Day, last);
      EXPECT_EQ(days.Days[size_t(found)].EsUp, 7);
      // Yesterday's record moves along one place behind, unless that takes it past the last
      // record.
      EXPECT_EQ(foundYesterday, found + 1 < kErrorDayCount ? found + 1 : -1);
    }
    const QStringList entries = days.Entries();
    ASSERT_EQ(entries.size(), kErrorDayChoices);
    EXPECT_EQ(entries[0], QStringLiteral("Today"));
    for (int i = 1; i < kErrorDayChoices; ++i) {
      const QString expected =
          i == found ? QStringLiteral("05 Mar 2024") : FormatDate(std::floor(c.now) - i) + QStringLiteral(" (No data)");
      // Every entry is expected to read "(No data)" except the old today, and the place just below
      // it, which holds yesterday's record when that was kept.
      if (i != found + 1 || found < 0) {
        EXPECT_EQ(entries[i], expected) << i;
      }
    }
  }
}

TEST_F(ErrorDaysTest, TodaysCountsFollowTheRunningTotalsAndResetTodayZeroesBoth) {
  // With no stored days everything starts empty, today being 5 Mar.
  days.Restore(std::nullopt, EncodeDateTime(2024, 3, 5, 10, 0, 0));
  series.Count(CounterKind::CRC, 100, 10);  // the first reading only sets the base
  // CRC adds 130 - 100 = 30 down and 15 - 10 = 5 up; SES below adds 5 - 2 = 3 and 1 - 0 = 1.
  series.Count(CounterKind::CRC, 130, 15);
  series.Count(CounterKind::SES, 2, 0);
  series.Count(CounterKind::SES, 5, 1);
  // TakeTotals copies the running totals into today's record.
  days.TakeTotals();
  EXPECT_EQ(days.Days[0].CrcDown, 30);
  EXPECT_EQ(days.Days[0].CrcUp, 5);
  EXPECT_EQ(days.Days[0].SesDown, 3);
  EXPECT_EQ(days.Days[0].SesUp, 1);
  // Resetting today zeroes the running totals too. The next reading, 131 against the base of 130,
  // then adds just 1.
  days.ResetErrorDay(0);
  EXPECT_EQ(series.State(CounterKind::CRC).TotalDownInt, 0);
  series.Count(CounterKind::CRC, 131, 15);
  days.TakeTotals();
  EXPECT_EQ(days.Days[0].CrcDown, 1);
}

}  // namespace
}  // namespace quellar
