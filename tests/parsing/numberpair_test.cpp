/*
 * Checks ExtractTwoNumbers, which takes the first two numbers of a modem statistics line both as
 * values and as texts, and the helpers that format uptime and numbers and split output into lines.
 * A table of real line shapes drives the extractor. The locale tests switch the decimal separator
 * for one scope and check that values parse with either separator while the texts follow the
 * locale.
 */
#include "parsing/numberpair.h"

#include <gmock/gmock.h>

#include "parsing/statsparser.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// A number that is not found reads -1 as a value and "0" as text.
struct PairCase {
  const char *line;
  bool skip;
  double first, second;
  const char *firstText, *secondText;
};

TEST(ExtractTwoNumbersTest, ReadsTheFirstTwoNumbers) {
  const PairCase cases[] = {
      {"Bitswap:\t1234/1234\t\t56/56", false, 1234, 56, "1234", "56"},
      {"Bitswap:        70/493          220/220", false, 70, 220, "70", "220"},
      {"Max:\tUpstream rate = 1078 Kbps, Downstream rate = 16276 Kbps", true, 1078, 16276, "1078", "16276"},
      {"Bearer:\t0, Upstream rate = 1020 Kbps, Downstream rate = 15999 Kbps", true, 1020, 15999, "1020", "15999"},
      {"Bearer:\t0, Upstream rate = 1020 Kbps", false, 0, 1020, "0.", "1020"},  // "," is a decimal point
      {"Pwr(dBm):        14.2           -14.5", false, 14.2, -14.5, "14.2", "-14.5"},
      {"SNR (dB):\t 5,1\t\t 9.8", false, 5.1, 9.8, "5.1", "9.8"},
      {"MSGc:\t\t-6\t\t20", false, -6, 20, "-6", "20"},
      {"AS:\t\t279967", false, 279967, -1, "279967", "0"},
      {"Training Status:\tShowtime", false, -1, -1, "0", "0"},
      {"Rate = none", true, -1, -1, "0", "0"},
      {"5.", false, 5, -1, "5.", "0"},
  };
  for (const PairCase &c : cases) {
    SCOPED_TRACE(c.line);
    // With skip set, the Bearer line with two rates gives 1020 and 15999; without it, the shorter
    // line gives the bearer number 0 and then its rate.
    const NumberPair p = ExtractTwoNumbers(QString::fromLatin1(c.line), c.skip);
    EXPECT_DOUBLE_EQ(p.First, c.first);
    EXPECT_DOUBLE_EQ(p.Second, c.second);
    EXPECT_EQ(p.FirstText, QLatin1String(c.firstText));
    EXPECT_EQ(p.SecondText, QLatin1String(c.secondText));
  }
}

TEST(ExtractTwoNumbersTest, TextsUseTheLocaleSeparator) {
  // The comma stays the separator until the guard leaves scope. Values still parse with either
  // separator, the texts print the comma, and StoreText turns it back into a point.
  test::ScopedDecimalSeparator comma(u',');
  const NumberPair p = ExtractTwoNumbers(u"SNR (dB):\t 5.1\t\t 9,8");
  EXPECT_DOUBLE_EQ(p.First, 5.1);
  EXPECT_DOUBLE_EQ(p.Second, 9.8);
  EXPECT_EQ(p.FirstText, "5,1");
  EXPECT_EQ(StoreText(p.SecondText), "9.8");
}

TEST(ExtractTwoNumbersTest, ANumberThatIsNoNumberThrows) {
  // Each line holds a token that starts like a number but is not one: a lone minus, two decimal
  // points, or a comma mixed with a point.
  for (const char *line : {"SNR: - -", "Attn: 1.2.3 4", "Pwr: 4 5,5.5", "x -.--"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(ExtractTwoNumbers(QString::fromLatin1(line)), StatsFormatError);
  }
}

TEST(StatsTextsTest, UptimeTexts) {
  // Under one day a leading space replaces the day count, and units take a plural only above one,
  // as "0 hour" shows. 279967 seconds is 3 days (259200) plus 5 hours (18000), 46 min (2760) and 7
  // sec.
  EXPECT_EQ(UptimeTextFromSeconds(3661), " 1 hour 1 min 1 sec");
  EXPECT_EQ(UptimeTextFromSeconds(90061), "1 day 1 hour 1 min 1 sec");
  EXPECT_EQ(UptimeTextFromSeconds(172800), "2 days 0 hour 0 min 0 sec");
  EXPECT_EQ(UptimeTextFromSeconds(279967), "3 days 5 hours 46 min 7 sec");
}

TEST(StatsTextsTest, NumberTexts) {
  EXPECT_EQ(FormatGeneral(1024), "1024");
  EXPECT_EQ(FormatGeneral(12.5), "12.5");
  // FormatStoreNumber rounds to the given places and uses a point whatever the locale: 279967/3600
  // is 77.7686..., stored as "77.769". FormatGeneral follows the locale.
  EXPECT_EQ(FormatStoreNumber(279967 / 3600.0, 3), "77.769");
  test::ScopedDecimalSeparator comma(u',');
  EXPECT_EQ(FormatGeneral(12.5), "12,5");
  EXPECT_EQ(FormatStoreNumber(1.5, 3), "1.500");
}

TEST(StatsTextsTest, OutputLines) {
  // CRLF, LF and a lone CR all end a line; a final newline adds no empty item, but an empty line
  // inside is kept.
  EXPECT_EQ(SplitOutputLines("a\r\nb\nc\rd\n"), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(SplitOutputLines("a\n\n# "), QStringList({"a", "", "# "}));
  EXPECT_TRUE(SplitOutputLines("").isEmpty());
}

}  // namespace
}  // namespace quellar
