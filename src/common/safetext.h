#pragma once
// Text that goes into a line of a protocol (an FTP or telnet login) or into a program's
// configuration (curl's): a control character there would end the line early and let the
// rest of the value be read as another command. Such values are refused, never cleaned up.

#include <QString>
#include <QStringView>

namespace quellar {

// True when text holds a C0 control (NUL, TAB, LF, CR, ...), DEL, a C1 control (NEL, ...)
// or the Unicode line or paragraph separator.
bool HasControlCharacter(QStringView text);

// "... may not contain control characters (a line break, a tab, ...)": the refusal of a
// field, named as its page names it (e.g. "The upload password").
QString ControlCharacterRefusal(const QString &field);

}  // namespace quellar
