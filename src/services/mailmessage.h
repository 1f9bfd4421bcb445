#pragma once
// The alert mail as text: its header lines, its date line and the guards that keep a value
// from starting a header line of its own. Pure functions: the SMTP client sends what they
// build, and tests read it back from a real server.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quellar {

// "Mon, 5 Mar 2016 14:07:09 +0100": English day and month names, the day without a leading
// zero, and the offset of dt from UTC ("+0000" when there is none).
QString FormatMailDate(const QDateTime &dt);

// True when text holds a CR or an LF (such an address is refused, never sent).
bool HasLineBreak(const QString &text);
// text on one line: each CR or LF becomes a space (subjects and other header values).
QString OneLine(QString text);

struct AlertMail {
  QString From;     // "Email from"
  QString To;       // "Email address"
  QString Subject;  // "Email subject"
  QString Text;     // the alert text
};

// A header value as a mail reader expects it: printable ASCII as it is, anything else as
// RFC 2047 encoded words (UTF-8, Base64), folded onto continuation lines so that no word
// is longer than 75 characters and no character is cut in two.
QString EncodeHeaderText(const QString &text);

// The lines of the message: From, To, Date, Subject (encoded when it is not plain ASCII),
// the MIME headers of UTF-8 text, two empty lines, the alert text.
QStringList AlertMessageLines(const AlertMail &mail, const QDateTime &now);

}  // namespace quellar
