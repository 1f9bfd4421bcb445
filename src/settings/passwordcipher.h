#pragma once
// Stored passwords: a length-prefixed string (32-bit little-endian byte count, then the
// UTF-8 bytes), enciphered with Blowfish block by block (8-byte blocks, the last one padded
// with zero bytes) and written as standard Base64. The key belongs to the installation: it
// lives in a key file of its own beside quellar.ini ("quellar.key", mode 0600), never in
// quellar.ini, and a new installation makes a random one.
//
// Earlier versions enciphered with one built-in key that every installation shares (and
// wrote it into the key file). That key is only ever used to read: a stored password that
// does not decipher with the installation's key is tried with it, and the next save
// enciphers it with the installation's own key.

#include <QString>
#include <optional>

namespace quellar {

class EventLog;

// The key every installation of earlier versions shared: four lower-case letters and four
// digits. Anyone can read passwords enciphered with it, so nothing is written with it.
inline constexpr char kSharedPasswordKey[] = "quel4729";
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

// A fresh key from OpenSSL's random generator: 32 random bytes in URL-safe Base64 (43
// characters). Empty when the generator fails.
QString NewPasswordKey();

// A key file is a few bytes; anything larger is not one.
inline constexpr qint64 kMaxPasswordKeyFileBytes = 4096;

// The installation's key from <folder>quellar.key; the key itself is never logged.
//
// With create set (the program starting):
// - a missing file is made with a new key (atomically, mode 0600);
// - a file that cannot be read (not a regular file, larger than kMaxPasswordKeyFileBytes,
//   no permission) or holds no usable key is set aside as quellar.key.bad, never
//   overwritten, and a new key made;
// - a file holding the shared key of earlier versions is given a new key (the shared one
//   is known to everyone: nothing is lost by replacing it);
// - a file other users can read is made the owner's alone.
// Each of these is logged. Without create (only looking at the settings) nothing is made
// or changed: problems are reported and the key is empty when the file gives none.
// The result is empty when no key could be had or kept in its file.
// keyDoubt, when given, receives why the key may not be the one the stored passwords were
// enciphered with ("the key file ... did not exist and was made with a new key"), or an
// empty text when the key came from the key file.
QString LoadPasswordKey(const QString &folder, EventLog &log, bool create, QString *keyDoubt = nullptr);

}  // namespace quellar
