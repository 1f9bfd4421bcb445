#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "common/eventlog.h"
#include "settings/passwordcipher.h"
#include "settings/settingsfile.h"

namespace quellar {
namespace {

const QString kKey = QString::fromLatin1(kSharedPasswordKey);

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

// The installation's key through the life of a configuration folder: which key reads the
// stored passwords, what the key file holds afterwards, what the next save writes, and what
// the log says. Shared-key passwords are read once and never written with that key again.
TEST(InstallationKey, EachFolderGetsAKeyOfItsOwnAndTheSharedOneOnlyReads) {
  const QString secret = QStringLiteral("tel-S3cret");
  const QString ownKey = QStringLiteral("mine9876");
  enum class Key { None, Own, Shared, Fifo };
  const struct {
    const char *situation;
    bool ini;
    QString passwordKey;  // what the stored password was enciphered with
    Key keyFile;
    bool readable;       // the stored password reads at load
    const char *logged;  // what the load says about the key (empty: nothing)
  } cases[] = {
      {"new installation: no settings file, no key file", false, {}, Key::None, true,
       "was made with a new key of this installation"},
      {"settings saved with the shared key, no key file beside them", true, kKey, Key::None, true,
       "Stored passwords enciphered with the built-in key every installation shares were read with it: "
       "[login] Telnetpassword. The next save enciphers them with this installation's own key"},
      {"settings and their own key file", true, ownKey, Key::Own, true, ""},
      {"a key file of an earlier version, holding the shared key", true, kKey, Key::Shared, true,
       "held the built-in key every installation shares; it now holds a new key of this installation"},
      {"a key file that cannot be read (a FIFO)", true, ownKey, Key::Fifo, false,
       "is a FIFO, not a regular file; it was set aside as "},
  };
  QStringList keysMade;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.situation);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString ini = folder + QLatin1String(kSettingsFileName);
    const QString keyPath = folder + QLatin1String(kPasswordKeyFileName);
    if (c.ini) {
      QFile f(ini);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[login]\nEncrypted=1\nTelnetpassword=" + EncipherPassword(secret, c.passwordKey).toLatin1() + "\n");
    }
    if (c.keyFile == Key::Own || c.keyFile == Key::Shared) {
      QFile f(keyPath);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write((c.keyFile == Key::Own ? ownKey : kKey).toLatin1() + "\n");
      f.close();
      QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (c.keyFile == Key::Fifo) {
      ASSERT_EQ(mkfifo(QFile::encodeName(keyPath).constData(), 0600), 0);
    }

    EventLog log;
    Settings s(folder);
    LoadSettings(s, ini, log);
    const QString keyLines = log.Lines().filter(QRegularExpression(QStringLiteral("key file|built-in key"))).join(u'\n');
    if (*c.logged) {
      EXPECT_EQ(log.Lines().filter(QLatin1String(c.logged)).size(), 1) << log.Text().toStdString();
    } else {
      EXPECT_TRUE(keyLines.isEmpty()) << keyLines.toStdString();
    }
    EXPECT_EQ(s.Passwordedit(), c.ini && c.readable ? secret : QString());
    EXPECT_EQ(QFile::exists(ini), c.ini);  // loading writes no settings file

    // The key file holds the installation's key: kept when it was its own, otherwise a new
    // random one, private to the owner from the moment it exists.
    QFile f(keyPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString key = QString::fromLatin1(f.readAll()).trimmed();
    EXPECT_EQ(s.PasswordKey(), key);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (c.keyFile == Key::Own) {
      EXPECT_EQ(key, ownKey);
    } else {
      EXPECT_EQ(key.size(), 43);
      EXPECT_NE(key, kKey);
      EXPECT_FALSE(keysMade.contains(key));
      keysMade << key;
    }
    EXPECT_FALSE(log.Text().contains(key));
    if (c.keyFile == Key::Fifo) {  // set aside, never opened or written over
      struct stat aside {};
      ASSERT_EQ(lstat(QFile::encodeName(keyPath + QStringLiteral(".bad")).constData(), &aside), 0);
      EXPECT_TRUE(S_ISFIFO(aside.st_mode));
    }

    // The next save enciphers with the installation's key only, and the shared-key
    // message is not repeated.
    if (!c.ini) s.SetPasswordedit(secret);
    ASSERT_TRUE(SaveSettings(s, ini, log).written);
    QFile saved(ini);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString stored = QString::fromLatin1(saved.readAll()).section(QStringLiteral("Telnetpassword="), 1).section(u'\n', 0, 0);
    if (c.readable) {
      EXPECT_EQ(DecipherPassword(stored, key), secret);
      EXPECT_EQ(DecipherPassword(stored, kKey), QString());
    } else {
      EXPECT_EQ(stored, EncipherPassword(secret, c.passwordKey));  // kept as stored
    }
    EventLog again;
    Settings reloaded(folder);
    LoadSettings(reloaded, ini, again);
    EXPECT_EQ(reloaded.Passwordedit(), c.readable ? secret : QString());
    EXPECT_EQ(again.Lines().filter(QStringLiteral("shares")).size(), 0) << again.Text().toStdString();
  }
}

}  // namespace
}  // namespace quellar
