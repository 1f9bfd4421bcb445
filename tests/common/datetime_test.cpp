/*
 * Pins down the day-number date encoding, where day 0 is 30 Dec 1899 and the fraction is the time
 * of day, along with its whole-unit differences and English-only formatting under other default
 * locales. It also covers the rounding, truncating division and decimal-separator helpers of the
 * numbers module.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "common/datetime.h"
#include "common/numbers.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

TEST(DateTime, EpochAndRoundTrip) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  // 1 Jan 1900 is day 2 because 30 and 31 Dec 1899 are days 0 and 1.
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2016, 3, 5, 12, 0, 0), EncodeDate(2016, 3, 5) + 0.5);
  const DateTime t = EncodeDateTime(2016, 3, 5, 14, 7, 9, 250);
  const QDateTime q = ToQDateTime(t);
  EXPECT_EQ(q.date(), QDate(2016, 3, 5));
  EXPECT_EQ(q.time(), QTime(14, 7, 9, 250));
  EXPECT_DOUBLE_EQ(ToDateTime(q), t);
}

// Units are counted whole and toward zero, whatever the order of the two times: 59.999 seconds
// gives 0 minutes, 1.5 days gives 36 hours but 1 day, and an earlier b still gives positive
// counts.
TEST(DateTime, WholeUnitsBetween) {
  const DateTime a = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  struct Case { DateTime b; int64_t s, m, h, d; };
  const Case cases[] = {
      {a, 0, 0, 0, 0},
      {a + 59.999 / kSecondsPerDay, 59, 0, 0, 0},
      {a + 60.0 / kSecondsPerDay, 60, 1, 0, 0},
      {a + 1.5, 129600, 2160, 36, 1},
      {a - 1.0 / 24, 3600, 60, 1, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SecondsBetween(a, c.b), c.s);
    EXPECT_EQ(MinutesBetween(c.b, a), c.m);
    EXPECT_EQ(HoursBetween(a, c.b), c.h);
    EXPECT_EQ(DaysBetween(a, c.b), c.d);
  }
}

TEST(DateTime, FormatsStayEnglishInAnyLocale) {
  // The default locale is saved and put back so the German and French defaults set in the loop do
  // not leak into later tests.
  const QLocale previous;
  for (const QLocale::Language lang : {QLocale::English, QLocale::German, QLocale::French}) {
    QLocale::setDefault(QLocale(lang));
    const DateTime t = EncodeDateTime(2016, 3, 5, 14, 7, 9);
    EXPECT_EQ(FormatDateTime(t), "05 Mar 2016 14:07:09");
    EXPECT_EQ(FormatDate(t), "05 Mar 2016");
    EXPECT_EQ(FormatIsoDate(t), "2016-03-05");
    EXPECT_EQ(FormatFileStamp(t), "2016-03-05-14.07.09");
    EXPECT_EQ(FormatDateTime(EncodeDateTime(2016, 12, 31, 0, 0, 0)), "31 Dec 2016 00:00:00");
  }
  QLocale::setDefault(previous);
}

// Exact halves go to the even neighbour (2.5 → 2, 3.5 → 4, -2.5 → -2), while other fractions round
// to the nearest. Div and Mod truncate toward zero, so -7 by 2 gives -3 remainder -1, not -4
// remainder 1.
TEST(Numbers, RoundHalfEvenAndDivMod) {
  const std::pair<double, int64_t> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},  {-2.5, -2},
                                              {-3.5, -4}, {2.49, 2}, {2.51, 3}, {-0.4, 0}, {7.0, 7}};
  for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Mod(7, 2), 1);
}

TEST(Numbers, DecimalSeparator) {
  for (const QChar sep : {QChar(u'.'), QChar(u',')}) {
    test::ScopedDecimalSeparator scoped(sep);
    // FormatFixed follows the current separator, so 20.04 to one place reads 20, separator, 0.
    // FormatFixedDot keeps a dot either way. ToLocaleDecimal turns dot text into the current
    // separator.
    EXPECT_EQ(FormatFixed(20.04, 1), QStringLiteral("20") + sep + "0");
    EXPECT_EQ(FormatFixedDot(20.05, 2), "20.05");
    EXPECT_EQ(ToLocaleDecimal("12.5"), QStringLiteral("12") + sep + "5");
  }
}

}  // namespace
}  // namespace quellar
