#include "parsing/numberpair.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/numbers.h"

namespace quellar {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads the number text that starts at i; leaves i on the character that ended it.
double ReadNumber(QStringView line, qsizetype &i, QString &text) {
  const char16_t sep = DecimalSeparator().unicode();
  // The number as "C" text for from_chars; a number longer than any a modem prints is read
  // from a string of its own.
  char small[64];
  std::string large;
  size_t n = 0;
  bool hasDigit = false;
  const qsizetype start = i;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i].unicode();
    const bool digit = c >= u'0' && c <= u'9';
    const bool point = c == u'.' || c == u',';
    if (!(digit || point || (i == start && c == u'-'))) break;
    hasDigit = hasDigit || digit;
    const char ch = point ? '.' : char(c);
    if (n < sizeof small)
      small[n] = ch;
    else if (n == sizeof small)
      large.assign(small, n).push_back(ch);
    else
      large.push_back(ch);
    ++n;
  }
  text = line.sliced(start, i - start).toString();
  if (sep != u'.' || text.contains(u','))
    for (QChar &c : text)
      if (c == u'.' || c == u',') c = QChar(sep);

  double value = 0;
  const char *const first = n <= sizeof small ? small : large.data();
  const char *const last = first + n;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (!hasDigit || ec != std::errc() || end != last || !std::isfinite(value))
    throw StatsFormatError("\"" + text.toStdString() + "\" is not a number");
  return value;
}

qsizetype FindNumberStart(QStringView line, qsizetype i) {
  while (i < line.size() && !(IsDigit(line[i]) || line[i] == u'-')) ++i;
  return i;
}

}  // namespace

NumberPair ExtractTwoNumbers(QStringView line, bool skipToEquals) {
  NumberPair pair;
  qsizetype i = 0;
  if (skipToEquals) {
    i = 1;
    while (i < line.size() && line[i] != u'=') ++i;
  }
  i = FindNumberStart(line, i);
  if (i >= line.size()) return pair;
  pair.First = ReadNumber(line, i, pair.FirstText);
  if (i < line.size() && line[i] == u'/') {
    ++i;
    while (i < line.size() && IsDigit(line[i])) ++i;
  }
  // The character that ended the first number is not part of the second.
  i = FindNumberStart(line, i + 1);
  if (i >= line.size()) return pair;
  pair.Second = ReadNumber(line, i, pair.SecondText);
  return pair;
}

QString FormatGeneral(double v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return ToLocaleDecimal(QString::fromLatin1(buf, res.ptr - buf));
}

QString StoreText(QString text) {
  const QChar sep = DecimalSeparator();
  if (sep != u'.') text.replace(sep, u'.');
  return text;
}

QString FormatStoreNumber(double v, int decimals) { return FormatFixedDot(v, decimals); }

}  // namespace quellar
