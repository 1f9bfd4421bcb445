#include "settings/passwordcipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED  // Blowfish is only in the low-level API (or the legacy provider)
#include <openssl/blowfish.h>

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>

#include "services/eventlog.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

constexpr int kBlock = 8;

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
  return n >= 1 && n <= 56 && std::none_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); });
}

QString EncipherPassword(const QString &plain, const QString &key) {
  const QByteArray bytes = plain.toUtf8();
  QByteArray data(4, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), data.data());
  data += bytes;
  data.append((kBlock - data.size() % kBlock) % kBlock, '\0');
  return QString::fromLatin1(Blowfish(data, key, BF_ENCRYPT).toBase64());
}

QString DecipherPassword(const QString &stored, const QString &key) {
  const auto decoded =
      QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kBlock != 0) return {};
  const QByteArray data = Blowfish(decoded.decoded, key, BF_DECRYPT);
  const quint32 n = qFromLittleEndian<quint32>(data.constData());
  if (n > static_cast<quint32>(data.size() - 4)) return {};
  return QString::fromUtf8(data.constData() + 4, n);
}

QString LoadPasswordKey(const QString &folder, EventLog &log, bool create) {
  const QString path = folder + QLatin1String(kPasswordKeyFileName);
  const QString fallback = QString::fromLatin1(kDefaultPasswordKey);
  QFile file(path);
  if (!file.exists()) {
    if (create && !WriteFileAtomically(path, QByteArray(kDefaultPasswordKey) + '\n'))
      log.LogMessage(QStringLiteral("Unable to create the password key file ") + path);
    return fallback;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    log.LogMessage(QStringLiteral("Unable to read the password key file ") + path +
                   QStringLiteral(". The built-in key is used"));
    return fallback;
  }
  const QString key = QString::fromUtf8(file.readAll()).trimmed();
  if (IsUsablePasswordKey(key)) return key;
  log.LogMessage(QStringLiteral("The password key file ") + path +
                 QStringLiteral(" holds no usable key. The built-in key is used"));
  return fallback;
}

}  // namespace quellar
