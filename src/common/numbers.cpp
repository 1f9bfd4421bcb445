/*
 * Rounds ties to even, holds a process-wide decimal separator, and formats fixed-point numbers
 * with a dot first, then swaps in that separator.
 */
#include "common/numbers.h"

#include <QLocale>
#include <atomic>
#include <cmath>

namespace quellar {

namespace {
std::atomic<char16_t> &Separator() {
  // Read from the system locale on first use only; an empty decimalPoint falls back to a dot.
  static std::atomic<char16_t> sep{[] {
    const QString p = QLocale::system().decimalPoint();
    return p.isEmpty() ? u'.' : p.at(0).unicode();
  }()};
  return sep;
}
}  // namespace

int64_t RoundHalfEven(double v) {
  // Exact halves go to the even neighbour; everything else to the nearest integer.
  const double r = v - std::floor(v) == 0.5 ? 2.0 * std::round(v / 2.0) : std::round(v);
  return static_cast<int64_t>(r);
}

QChar DecimalSeparator() { return QChar(Separator().load()); }
void SetDecimalSeparator(QChar sep) { Separator().store(sep.unicode()); }

QString FormatFixedDot(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString FormatFixed(double v, int decimals) { return ToLocaleDecimal(FormatFixedDot(v, decimals)); }

QString ToLocaleDecimal(QString text) {
  const QChar sep = DecimalSeparator();
  if (sep != u'.') text.replace(u'.', sep);
  return text;
}

}  // namespace quellar
