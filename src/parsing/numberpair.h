#pragma once
// The first two numbers of a modem output line, and the number texts every statistics
// parser shares.

#include <QString>
#include <QStringView>
#include <stdexcept>

namespace quellar {

// A statistics text the parser cannot make sense of (a number that cannot be converted).
// Thrown inside a parse and caught by it: the sample then counts as unusable.
class StatsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NumberPair {
  double First = -1;   // -1 when the line holds no such number
  double Second = -1;
  QString FirstText = QStringLiteral("0");  // as read, with the locale's decimal separator
  QString SecondText = QStringLiteral("0");
};

// A number starts at "-" or a digit and runs over digits, "," and "." (both read as the
// decimal point). In the first number a "/" ends it and the digits after the "/" are skipped
// ("94218/94218" is 94218). With skipToEquals the scan starts at the first "=" after the
// first character, so labels such as "Bearer: 0," are passed over. Throws StatsFormatError
// for a number text that is not a number ("-", "1.2.3").
NumberPair ExtractTwoNumbers(QStringView line, bool skipToEquals = false);

// Shortest text that reads back as v, with the locale's separator ("1024", "12.5").
QString FormatGeneral(double v);
// A text as read (locale separator) as the data store writes it: "." as the decimal point.
QString StoreText(QString text);
// v fixed-point with "." whatever the locale (data store figures such as uptime hours).
QString FormatStoreNumber(double v, int decimals);

}  // namespace quellar
