/*
 * Builds the text of an alert mail with pure functions. FormatMailDate writes the Date value,
 * OneLine flattens header values onto one line and EncodeHeaderText turns non-ASCII text into
 * Base64 encoded words. AlertMessageLines puts these together as the list of lines to send.
 */
#include "services/mailmessage.h"

#include <algorithm>
#include <cstdlib>

namespace quellar {

namespace {
// dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the index minus one; the month index
// works the same way.
constexpr const char *kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QString FormatMailDate(const QDateTime &dt) {
  const QDate d = dt.date();
  const int offset = dt.offsetFromUtc();  // seconds east of UTC
  // The sign is written separately; for example, -5400 s gives 90 minutes and is written "-0130".
  const int minutes = std::abs(offset) / 60;
  return QString::fromLatin1(kDays[d.dayOfWeek() - 1]) + QStringLiteral(", ") + QString::number(d.day()) + u' ' +
         QString::fromLatin1(kMonths[d.month() - 1]) + u' ' + QString::number(d.year()) + u' ' +
         dt.time().toString(QStringLiteral("HH:mm:ss")) + u' ' + (offset < 0 ? u'-' : u'+') +
         QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

bool HasLineBreak(const QString &text) { return text.contains(u'\r') || text.contains(u'\n'); }

QString OneLine(QString text) {
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

namespace {
bool PlainAscii(const QString &text) {
  // A tab, DEL or any control character counts as not plain, so the text is encoded.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}
}  // namespace

QString EncodeHeaderText(const QString &text) {
  if (PlainAscii(text)) return text;
  // 39 bytes make 52 Base64 characters: each word, "=?UTF-8?B?" and "?=" around them, is
  // 64 characters long, and the first line with "Subject: " before it stays below 78.
  constexpr qsizetype kWordBytes = 39;
  QStringList words;
  QByteArray word;
  const auto flush = [&] {
    if (!word.isEmpty()) words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(word.toBase64()) + QStringLiteral("?=");
    word.clear();
  };
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is taken as one unit, so a character outside the Basic Multilingual Plane
    // is never split between two words.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, n).toUtf8();
    // Flushing before the append keeps each word at 39 bytes or fewer; for example, thirteen
    // 3-byte characters fill exactly 39, and the fourteenth starts a new word.
    if (word.size() + bytes.size() > kWordBytes) flush();
    word += bytes;
    i += n;
  }
  flush();
  // CRLF followed by a space folds each later word onto a continuation line.
  return words.join(QStringLiteral("\r\n "));
}

QStringList AlertMessageLines(const AlertMail &mail, const QDateTime &now) {
  return {QStringLiteral("From: ") + OneLine(mail.From),
          QStringLiteral("To: ") + OneLine(mail.To),
          QStringLiteral("Date: ") + FormatMailDate(now),
          QStringLiteral("Subject: ") + EncodeHeaderText(OneLine(mail.Subject)),
          QStringLiteral("MIME-Version: 1.0"),
          QStringLiteral("Content-Type: text/plain; charset=UTF-8"),
          QStringLiteral("Content-Transfer-Encoding: ") + (PlainAscii(mail.Text) ? QStringLiteral("7bit") : QStringLiteral("8bit")),
          QString(),
          QString(),
          mail.Text};
}

}  // namespace quellar
