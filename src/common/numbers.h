#pragma once
// Arithmetic and number texts shared by the charts, parsers and files.

#include <QChar>
#include <QString>
#include <cstdint>

namespace quellar {

// Round to the nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t RoundHalfEven(double v);

// Integer division truncating towards zero, and the remainder with the sign of the dividend.
constexpr int64_t Div(int64_t a, int64_t b) { return a / b; }
constexpr int64_t Mod(int64_t a, int64_t b) { return a % b; }

// The decimal separator of the user's locale, read once at start; texts read from the modem
// are shown with it. Files and the data store always write ".".
QChar DecimalSeparator();
void SetDecimalSeparator(QChar sep);  // start-up and tests

// v with exactly `decimals` places and the locale's separator ("20.5" or "20,5").
QString FormatFixed(double v, int decimals);
// v with exactly `decimals` places and "." whatever the locale (files, the data store).
QString FormatFixedDot(double v, int decimals);
// A number text as read (with ".") shown with the locale's separator.
QString ToLocaleDecimal(QString text);

}  // namespace quellar
