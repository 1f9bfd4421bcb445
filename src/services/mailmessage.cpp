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

QStringList AlertMessageLines(const AlertMail &mail, const QDateTime &now) {
  return {QStringLiteral("From: ") + OneLine(mail.From),
          QStringLiteral("To: ") + OneLine(mail.To),
          QStringLiteral("Date: ") + FormatMailDate(now),
          QStringLiteral("Subject: ") + OneLine(mail.Subject),
          QString(),
          QString(),
          mail.Text};
}

}  // namespace quellar
