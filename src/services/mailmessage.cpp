#include "services/mailmessage.h"

#include <cstdlib>

namespace quellar {

namespace {
constexpr const char *kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QString FormatMailDate(const QDateTime &dt) {
  const QDate d = dt.date();
  const int offset = dt.offsetFromUtc();  // seconds east of UTC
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

QString EncodedHeaderValue(const QString &text) {
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) return text;
  // Up to 45 bytes of UTF-8 a word: 60 characters of Base64 and 12 around them.
  QStringList words;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, n).toUtf8();
    if (chunk.size() + bytes.size() > 45) flush();
    chunk += bytes;
    i += n;
  }
  flush();
  return words.join(u' ');
}

QStringList AlertMessageLines(const AlertMail &mail, const QDateTime &now) {
  return {QStringLiteral("From: ") + OneLine(mail.From),
          QStringLiteral("To: ") + OneLine(mail.To),
          QStringLiteral("Date: ") + FormatMailDate(now),
          QStringLiteral("Subject: ") + EncodedHeaderValue(OneLine(mail.Subject)),
          QString(),
          QString(),
          mail.Text};
}

}  // namespace quellar
