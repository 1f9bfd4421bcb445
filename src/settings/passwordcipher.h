#pragma once
// Stored passwords: a length-prefixed string (32-bit little-endian byte count, then the
// UTF-8 bytes), enciphered with Blowfish block by block (8-byte blocks, the last one padded
// with zero bytes) and written as standard Base64. The key belongs to the installation: it
// lives in a key file of its own beside quellar.ini, never in quellar.ini.

#include <QString>

namespace quellar {

class EventLog;

// The key an installation starts with: four lower-case letters and four digits.
inline constexpr char kDefaultPasswordKey[] = "quel4729";
inline constexpr char kPasswordKeyFileName[] = "quellar.key";

QString EncipherPassword(const QString &plain, const QString &key);
// The plain password, or an empty text when the stored text is not a password enciphered
// with this key (bad Base64, a length that is not whole blocks, an impossible byte count).
QString DecipherPassword(const QString &stored, const QString &key);

// A key Blowfish takes: 1 to 56 bytes, no white space.
bool IsUsablePasswordKey(const QString &key);

// The key from <folder>quellar.key. A missing file is created with the default key (mode
// 0600) when create is set; a file that cannot be read, or holds no usable key, is
// reported and the default key used. The key itself is never logged.
QString LoadPasswordKey(const QString &folder, EventLog &log, bool create);

}  // namespace quellar
