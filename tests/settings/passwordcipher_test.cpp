#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "services/eventlog.h"
#include "settings/passwordcipher.h"

namespace quellar {
namespace {

const QString kKey = QString::fromLatin1(kDefaultPasswordKey);

TEST(PasswordCipher, StoredFormIsLengthPrefixedBlowfishInBase64) {
  // Worked out independently: 06 00 00 00 "secret" and six zero bytes, Blowfish ECB, Base64.
  EXPECT_EQ(EncipherPassword(QStringLiteral("secret"), kKey), QStringLiteral("au36I3C+jf78kEyOhQhjgA=="));
  EXPECT_EQ(DecipherPassword(QStringLiteral("au36I3C+jf78kEyOhQhjgA=="), kKey), QStringLiteral("secret"));
}

TEST(PasswordCipher, RoundTripsAnyLength) {
  for (const QString &plain : {QString(), QStringLiteral("abc"), QStringLiteral("1234"), QStringLiteral("12345"),
                               QStringLiteral("exactly twelve"), QStringLiteral("pässwörd ✓ with spaces")}) {
    const QString stored = EncipherPassword(plain, kKey);
    EXPECT_NE(stored, plain);
    EXPECT_EQ(DecipherPassword(stored, kKey), plain) << qPrintable(plain);
  }
}

TEST(PasswordCipher, UnreadableStoredTextGivesEmpty) {
  const QString good = EncipherPassword(QStringLiteral("secret"), kKey);
  for (const QString &bad : {QString(), QStringLiteral("not base64 !!"), QStringLiteral("YWJj"),  // 3 bytes
                             good.left(good.size() - 4)}) {
    EXPECT_EQ(DecipherPassword(bad, kKey), QString()) << qPrintable(bad);
  }
  // Another installation's key reads no password (the byte count comes out impossible).
  EXPECT_EQ(DecipherPassword(good, QStringLiteral("abcd1234")), QString());
}

TEST(PasswordCipher, KeyFileIsMadeOnceAndThenRead) {
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  const QString path = folder + QLatin1String(kPasswordKeyFileName);
  EventLog log;

  EXPECT_EQ(LoadPasswordKey(folder, log, false), kKey);
  EXPECT_FALSE(QFile::exists(path));  // only looking

  EXPECT_EQ(LoadPasswordKey(folder, log, true), kKey);
  ASSERT_TRUE(QFile::exists(path));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("mine9876\n");
  f.close();
  EXPECT_EQ(LoadPasswordKey(folder, log, true), QStringLiteral("mine9876"));
  EXPECT_TRUE(log.Lines().isEmpty());

  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("two words");
  f.close();
  EXPECT_EQ(LoadPasswordKey(folder, log, true), kKey);
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_TRUE(log.Lines().first().contains(QStringLiteral("holds no usable key")));
  EXPECT_FALSE(log.Lines().first().contains(QStringLiteral("two words")));
}

}  // namespace
}  // namespace quellar
