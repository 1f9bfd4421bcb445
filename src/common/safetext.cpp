/*
 * Detects characters that could break a protocol or configuration line, and words the refusal
 * message for a named field.
 */
#include "common/safetext.h"

#include <algorithm>

namespace quellar {

bool HasControlCharacter(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
  });
}

QString ControlCharacterRefusal(const QString &field) {
  return field + QStringLiteral(" may not contain control characters (a line break, a tab, ...); it was refused");
}

}  // namespace quellar
