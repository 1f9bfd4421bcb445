#pragma once
// Stored passwords: a length-prefixed string (32-bit little-endian byte count, then the
// UTF-8 bytes), enciphered with Blowfish block by block (8-byte blocks, the last one padded
// with zero bytes) and written as standard Base64. The key belongs to the installation: it
// lives in a key file of its own beside quellar.ini, never in quellar.ini.

#include <QString>
#include <optional>

namespace quellar {

class EventLog;

// The key an installation starts with: four lower-case letters and four digits.
inline constexpr char kDefaultPasswordKey[] = "quel4729";
inline constexpr char kPasswordKeyFileName[] = "quellar.key";

QString EncipherPassword(const QString &plain, const QString &key);

// Why a stored password did not decipher.
enum class PasswordFault {
  None,
  Damaged,   // not an enciphered password at all: bad Base64, not whole 8-byte blocks
  OtherKey,  // whole blocks that do not decipher with this key: an impossible byte count or
             // padding that is not zero, as another key gives
};
// The plain password (an empty stored text is an empty password), or nothing when the
// stored text does not decipher with this key; fault, when given, says why.
std::optional<QString> TryDecipherPassword(const QString &stored, const QString &key,
                                           PasswordFault *fault = nullptr);
// The plain password, or an empty text when it does not decipher.
QString DecipherPassword(const QString &stored, const QString &key);

// A key Blowfish takes: 1 to 56 bytes, no white space.
bool IsUsablePasswordKey(const QString &key);

// A key file is a few bytes; anything larger is not one.
inline constexpr qint64 kMaxPasswordKeyFileBytes = 4096;

// The key from <folder>quellar.key. A missing file is created with the default key (mode
// 0600) when create is set; a file that is not a regular file, is larger than
// kMaxPasswordKeyFileBytes, cannot be read or holds no usable key is reported, left as it
// is, and the default key used. A key file other users can read is made the owner's alone
// (when create is set; otherwise only reported). The key itself is never logged.
// keyDoubt, when given, receives why the key may not be the one the stored passwords were
// enciphered with ("the key file ... did not exist and was made new"), or an empty text
// when the key came from the key file.
QString LoadPasswordKey(const QString &folder, EventLog &log, bool create, QString *keyDoubt = nullptr);

}  // namespace quellar
