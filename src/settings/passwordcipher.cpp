/*
 * Enciphers and deciphers stored passwords with Blowfish, one 8-byte block at a time, and finds or
 * makes the installation's key file. EncipherPassword frames the UTF-8 text with a 4-byte
 * little-endian length and zero padding. TryDecipherPassword checks that framing to tell damaged
 * text from a wrong key. LoadPasswordKey reads the key file through ReadRegularFile; with create
 * set, it sets aside unusable files, tightens loose permissions and replaces the shared key with
 * one from NewPasswordKey, returning a new key only once it is written.
 */
#include "settings/passwordcipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED  // Blowfish is only in the low-level API (or the legacy provider)
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <sys/stat.h>

#include "common/boundedfile.h"

#include "common/eventlog.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

constexpr int kBlock = 8;

// Each block is enciphered on its own. in must be a whole number of blocks: EncipherPassword pads
// to one, and TryDecipherPassword checks the size before calling.
QByteArray Blowfish(const QByteArray &in, const QString &key, int direction) {
  const QByteArray k = key.toUtf8();
  BF_KEY bf;
  BF_set_key(&bf, static_cast<int>(k.size()), reinterpret_cast<const unsigned char *>(k.constData()));
  QByteArray out(in.size(), '\0');
  for (qsizetype i = 0; i < in.size(); i += kBlock)
    BF_ecb_encrypt(reinterpret_cast<const unsigned char *>(in.constData() + i),
                   reinterpret_cast<unsigned char *>(out.data() + i), &bf, direction);
  return out;
}

}  // namespace

bool IsUsablePasswordKey(const QString &key) {
  const qsizetype n = key.toUtf8().size();
  // Counts UTF-8 bytes, not characters: 30 two-byte letters make 60 bytes and are refused, while
  // the 43 characters from NewPasswordKey fit.
  return n >= 1 && n <= 56 && std::none_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); });
}

QString EncipherPassword(const QString &plain, const QString &key) {
  const QByteArray bytes = plain.toUtf8();
  QByteArray data(4, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), data.data());
  data += bytes;
  // A 5-byte password gives 4+5 = 9 bytes, then (8-9%8)%8 = 7 zero bytes, 16 in all. A 4-byte
  // password gives exactly 8 bytes and no padding.
  data.append((kBlock - data.size() % kBlock) % kBlock, '\0');
  return QString::fromLatin1(Blowfish(data, key, BF_ENCRYPT).toBase64());
}

std::optional<QString> TryDecipherPassword(const QString &stored, const QString &key, PasswordFault *fault) {
  const auto fail = [fault](PasswordFault why) -> std::optional<QString> {
    if (fault) *fault = why;
    return std::nullopt;
  };
  if (fault) *fault = PasswordFault::None;
  if (stored.isEmpty()) return QString();
  const auto decoded =
      QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Base64 that decodes to, say, 12 bytes cannot be Blowfish output, so it is Damaged rather than
  // another key.
  if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kBlock != 0)
    return fail(PasswordFault::Damaged);
  const QByteArray data = Blowfish(decoded.decoded, key, BF_DECRYPT);
  const quint32 n = qFromLittleEndian<quint32>(data.constData());
  // With a wrong key the length word is noise; a count larger than the bytes after it rules the
  // key out. data holds at least 8 bytes here, so the bound is never negative.
  if (n > static_cast<quint32>(data.size() - 4)) return fail(PasswordFault::OtherKey);
  // The padding after the password is zero bytes and less than one block; another key
  // leaves noise there.
  const qsizetype end = 4 + qsizetype(n);
  // Example: 16 bytes with n=5 leave 7 padding bytes, which must all be zero. n=2 would leave 10,
  // a full block more than EncipherPassword ever writes.
  if (data.size() - end >= kBlock ||
      std::any_of(data.begin() + end, data.end(), [](char c) { return c != '\0'; }))
    return fail(PasswordFault::OtherKey);
  return QString::fromUtf8(data.constData() + 4, n);
}

QString DecipherPassword(const QString &stored, const QString &key) {
  return TryDecipherPassword(stored, key).value_or(QString());
}

QString NewPasswordKey() {
  unsigned char bytes[32];
  // When the generator fails the key is empty, and makeKey in LoadPasswordKey then keeps no key at
  // all.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  const QByteArray raw(reinterpret_cast<const char *>(bytes), sizeof bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
  return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString LoadPasswordKey(const QString &folder, EventLog &log, bool create, QString *keyDoubt) {
  const QString path = folder + QLatin1String(kPasswordKeyFileName);
  const QString keyFile = QStringLiteral("the password key file ") + path;
  const auto doubt = [keyDoubt](const QString &why) {
    if (keyDoubt) *keyDoubt = why;
  };
  doubt(QString());
  const auto say = [&log, &path](const QString &what) {
    log.LogMessage(QStringLiteral("The password key file ") + path + what);
  };
  // A new key of this installation in place of what was there (nothing, a file set aside,
  // the shared key). Empty when it cannot be kept: a key that is not in its file would
  // encipher passwords that no later run can read.
  const auto makeKey = [&](const QString &done) {
    const QString key = NewPasswordKey();
    QString error = QStringLiteral("no random bytes");
    // The key is returned only after it is written, readable and writable by the owner alone. If
    // the write fails, an empty key comes back even though a key was generated.
    if (!key.isEmpty() && WriteFileAtomically(path, key.toLatin1() + '\n', QFile::ReadOwner | QFile::WriteOwner, &error)) {
      say(done);
      return key;
    }
    say(QStringLiteral(" could not be made (") + error + QStringLiteral("); passwords cannot be saved until it can"));
    return QString();
  };

  const BoundedRead read = ReadRegularFile(path, kMaxPasswordKeyFileBytes);
  // Only a missing file is made fresh; every other read failure takes the set-aside path below.
  if (read.status == BoundedRead::Status::Missing) {
    if (!create) {
      doubt(keyFile + QStringLiteral(" does not exist"));
      return {};
    }
    doubt(keyFile + QStringLiteral(" did not exist and was made with a new key"));
    return makeKey(QStringLiteral(" was made with a new key of this installation"));
  }

  QString problem = read.problem;  // the file cannot be read, or holds no key we can use
  QString key;
  if (read.Ok()) {
    // Trimmed, so the newline that makeKey writes after the key is not taken as part of it.
    key = QString::fromUtf8(read.data).trimmed();
    if (!IsUsablePasswordKey(key))
      problem = key.isEmpty() ? QStringLiteral("is empty") : QStringLiteral("holds no usable key");
  }
  if (!problem.isEmpty()) {
    if (!create) {
      say(u' ' + problem + QStringLiteral(". It is left as it is"));
      doubt(keyFile + u' ' + problem);
      return {};
    }
    // Never written over: it may be the user's own arrangement, and a key once
    // overwritten is lost for good. Set aside, it can still be put back.
    const QString aside = SetFileAside(path);
    if (aside.isEmpty()) {
      say(u' ' + problem + QStringLiteral(" and could not be set aside; passwords cannot be saved until it is put right"));
      doubt(keyFile + u' ' + problem);
      return {};
    }
    doubt(keyFile + u' ' + problem + QStringLiteral(" (it was set aside as ") + aside + u')');
    return makeKey(u' ' + problem + QStringLiteral("; it was set aside as ") + aside +
                   QStringLiteral(" and a new key of this installation was made"));
  }

  struct stat st {};
  // Tests the group and other bits (077): mode 0644 is reported as 644. If stat fails, the check
  // is skipped and the key is still returned.
  if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0) {
    const QString mode = QString::number(st.st_mode & 0777, 8);
    if (!create)
      say(QStringLiteral(" can be read by other users (mode ") + mode +
          QStringLiteral("); Quellar makes it the owner's alone (0600) when it next runs"));
    else if (QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
      say(QStringLiteral(" could be read by other users (mode ") + mode + QStringLiteral("); it is now the owner's alone (0600)"));
    else
      say(QStringLiteral(" can be read by other users (mode ") + mode + QStringLiteral(") and its mode could not be changed to 0600"));
  }

  // Only with create: a read-only look still returns the shared key, so passwords stored with it
  // can be read.
  if (create && key == QLatin1String(kSharedPasswordKey))
    return makeKey(QStringLiteral(" held the built-in key every installation shares; it now holds a new key of this "
                                  "installation, and the next save enciphers the stored passwords with it"));
  return key;
}

}  // namespace quellar
