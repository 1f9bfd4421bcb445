// quellar.ini and quellar.key as someone else may leave them: a FIFO, a device, a folder or a
// huge file is refused without waiting or reading it into memory, and never written over;
// stored passwords that the key at hand cannot decipher survive a save byte for byte.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "common/eventlog.h"
#include "settings/passwordcipher.h"
#include "settings/settingsfile.h"

namespace quellar {
namespace {

using ::testing::HasSubstr;

const QString kOwnKey = QStringLiteral("mine9876");

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    log_.Options().SnapDirEdit = folder_;
  }

  void Write(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  }
  static QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // What a test puts where a file is expected: a FIFO, a link to an endless device, a
  // folder, or a regular file of size bytes beginning with head (sparse beyond it).
  enum class Kind { Fifo, DevZero, Folder, Huge };
  static void Plant(const QString &path, Kind kind, qint64 size = 0, const QByteArray &head = {}) {
    switch (kind) {
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
      case Kind::DevZero:
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
      case Kind::Folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
      case Kind::Huge: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(size));
        break;
      }
    }
  }
  // The file's kind and size as the system sees it, without following a link.
  static std::pair<unsigned, qint64> Shape(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {0, -1};
    return {st.st_mode & S_IFMT, S_ISREG(st.st_mode) ? qint64(st.st_size) : 0};
  }

  int CountLogged(const QString &text) const {
    return int(std::count_if(log_.Lines().begin(), log_.Lines().end(),
                             [&](const QString &l) { return l.contains(text); }));
  }

  std::unique_ptr<Settings> Load(bool create = true) {
    auto s = std::make_unique<Settings>(folder_);
    LoadOptions options;
    options.createFolders = create;
    LoadSettings(*s, path_, log_, options);
    return s;
  }

  QTemporaryDir dir_;
  const QString folder_ = dir_.path() + u'/';
  const QString path_ = folder_ + QLatin1String(kSettingsFileName);
  const QString keyPath_ = folder_ + QLatin1String(kPasswordKeyFileName);
  EventLog log_;
};

// The names of the settings whose values differ.
QStringList Differences(const Settings &a, const Settings &b) {
  QStringList out;
  for (const SettingDef &d : AllSettingDefs())
    if (a.Get(d.id) != b.Get(d.id)) out << QString::fromLatin1(d.name);
  return out;
}

TEST_F(HostileFiles, SettingsFileThatIsNoFileOrTooLargeIsRefusedAndNeverWritten) {
  const struct {
    Kind kind;
    const char *problem;
  } cases[] = {
      {Kind::Fifo, "is a FIFO, not a regular file"},
      {Kind::DevZero, "is a character device, not a regular file"},
      {Kind::Folder, "is a folder, not a regular file"},
      {Kind::Huge, "is larger than 1 MiB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.problem);
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    log_.Clear();
    Plant(path_, c.kind, (qint64(1) << 20) + 1, "[login]\nIPaddress=10.0.0.138\n");
    const auto shape = Shape(path_);

    const auto s = Load();
    Settings defaults(folder_);
    defaults.SetEncrypted(true);
    EXPECT_EQ(Differences(*s, defaults), QStringList());
    const QString refused = QStringLiteral("The settings file ") + path_ + u' ' + QLatin1String(c.problem);
    EXPECT_EQ(CountLogged(refused), 1) << log_.Text().toStdString();
    EXPECT_EQ(CountLogged(QStringLiteral("It is not read and will not be written over; default settings are used")), 1);

    s->SetIPedit(QStringLiteral("192.168.1.1"));
    EXPECT_FALSE(SaveSettings(*s, path_, log_).written);
    EXPECT_EQ(CountLogged(QStringLiteral("Settings not saved: ") + path_ + u' ' + QLatin1String(c.problem)), 1);
    EXPECT_EQ(Shape(path_), shape);
    if (c.kind == Kind::Huge) {
      EXPECT_TRUE(Read(path_).startsWith("[login]\nIPaddress=10.0.0.138\n"));
    }
  }
}

TEST_F(HostileFiles, KeyFileThatIsNoFileOrTooLargeIsSetAsideAndNeverWritten) {
  const struct {
    Kind kind;
    const char *problem;
  } cases[] = {
      {Kind::Fifo, "is a FIFO, not a regular file"},
      {Kind::DevZero, "is a character device, not a regular file"},
      {Kind::Folder, "is a folder, not a regular file"},
      {Kind::Huge, "is larger than 4 KiB (8192 bytes)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.problem);
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    log_.Clear();
    const QString stored = EncipherPassword(QStringLiteral("line-pw"), kOwnKey);
    Write(path_, "[login]\nEncrypted=1\nTelnetpassword=" + stored.toLatin1() + "\n");
    Plant(keyPath_, c.kind, 8192, "mine9876\n");
    const auto shape = Shape(keyPath_);

    // Only looking leaves it where it is.
    Load(false);
    EXPECT_EQ(Shape(keyPath_), shape);
    EXPECT_EQ(CountLogged(QStringLiteral("The password key file ") + keyPath_ + u' ' + QLatin1String(c.problem) +
                          QStringLiteral(". It is left as it is")),
              1)
        << log_.Text().toStdString();

    log_.Clear();
    const auto s = Load();
    EXPECT_EQ(s->Passwordedit(), QString());
    const QString aside = keyPath_ + QStringLiteral(".bad");
    EXPECT_EQ(CountLogged(QStringLiteral("The password key file ") + keyPath_ + u' ' + QLatin1String(c.problem) +
                          QStringLiteral("; it was set aside as ") + aside +
                          QStringLiteral(" and a new key of this installation was made")),
              1)
        << log_.Text().toStdString();
    // The one message about the passwords names the key file's problem as the likely reason.
    EXPECT_EQ(CountLogged(QStringLiteral("Stored passwords that could not be read: [login] Telnetpassword")), 1);
    EXPECT_EQ(CountLogged(QStringLiteral("The reason is likely that the password key file ") + keyPath_ + u' ' +
                          QLatin1String(c.problem)),
              1);

    ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
    EXPECT_EQ(Shape(aside), shape);
    EXPECT_EQ(Shape(keyPath_).first, unsigned(S_IFREG));
    EXPECT_TRUE(Read(path_).contains("Telnetpassword=" + stored.toLatin1() + "\n"));
  }
}

// Every password setting: its section, its key, a secret to store in it.
struct PasswordRow {
  SettingId id;
  const char *section;
  const char *key;
  QString secret;
};
std::vector<PasswordRow> PasswordRows() {
  return {{SettingId::Passwordedit, "login", "Telnetpassword", QStringLiteral("tel-S3cret")},
          {SettingId::Response2, "special login", "Response2", QStringLiteral("resp2-S3cret")},
          {SettingId::SSUploadPassword, "snapshots", "Password", QStringLiteral("snap-S3cret")},
          {SettingId::SMTPPasswordEdit, "alerts", "Password", QStringLiteral("mail-S3cret")},
          {SettingId::WSUploadPassword, "webserver", "Password", QStringLiteral("web-S3cret")},
          {SettingId::DSUploadPassword, "DataStore", "Password", QStringLiteral("ds-S3cret")}};
}

// The value text of key in section, as the file holds it.
QByteArray StoredValue(const QByteArray &ini, const char *section, const char *key) {
  bool inSection = false;
  for (const QByteArray &line : ini.split('\n')) {
    if (line.startsWith('[')) {
      inSection = line == QByteArray("[") + section + "]";
    } else if (inSection && line.startsWith(QByteArray(key) + '=')) {
      return line.mid(qsizetype(qstrlen(key)) + 1);
    }
  }
  return "<missing>";
}

TEST_F(HostileFiles, PasswordsTheKeyCannotReadAreKeptByteForByteAndReportedOnce) {
  const auto rows = PasswordRows();
  const struct {
    const char *situation;
    std::function<void(const QString &keyPath)> keyFile;
    const char *reason;
  } cases[] = {
      {"key file missing", [](const QString &k) { QFile::remove(k); },
       "the password key file %1 did not exist and was made with a new key"},
      {"key file empty", [this](const QString &k) { Write(k, ""); }, "the password key file %1 is empty"},
      {"key file replaced", [this](const QString &k) { Write(k, "othr1234\n"); },
       "The password key file was probably replaced since they were saved"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.situation);
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    log_.Clear();

    // Saved with the installation's own key.
    Write(keyPath_, kOwnKey.toLatin1() + '\n');
    {
      Settings saved(folder_);
      saved.SetPasswordKey(kOwnKey);
      for (const PasswordRow &r : rows) saved.Set(r.id, r.secret);
      ASSERT_TRUE(SaveSettings(saved, path_, log_).written);
    }
    const QByteArray original = Read(path_);
    c.keyFile(keyPath_);

    const auto s = Load();
    QStringList names;
    for (const PasswordRow &r : rows) {
      EXPECT_EQ(s->Get(r.id).toString(), QString()) << r.key;
      names << QStringLiteral("[%1] %2").arg(QLatin1String(r.section), QLatin1String(r.key));
    }
    ASSERT_EQ(CountLogged(QStringLiteral("Stored passwords that could not be read: ")), 1) << log_.Text().toStdString();
    const QString message = *std::find_if(log_.Lines().begin(), log_.Lines().end(), [](const QString &l) {
      return l.contains(QStringLiteral("Stored passwords that could not be read: "));
    });
    for (const QString &name : names) EXPECT_THAT(message.toStdString(), HasSubstr(name.toStdString()));
    EXPECT_THAT(message.toStdString(), HasSubstr(QString::fromLatin1(c.reason).arg(keyPath_).toStdString()));

    // The next save writes each stored text back exactly as it was, and says nothing more.
    ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
    const QByteArray after = Read(path_);
    for (const PasswordRow &r : rows)
      EXPECT_EQ(StoredValue(after, r.section, r.key), StoredValue(original, r.section, r.key)) << r.key;
    EXPECT_EQ(CountLogged(QStringLiteral("Stored passwords that could not be read: ")), 1);

    // Neither a password nor its stored text reaches the log or the shown settings.
    const QString shown = ShowSettingsLines(*s, path_).join(u'\n');
    for (const PasswordRow &r : rows) {
      const QString stored = QString::fromLatin1(StoredValue(original, r.section, r.key));
      for (const QString &hidden : {r.secret, stored}) {
        EXPECT_FALSE(log_.Text().contains(hidden)) << r.key;
        EXPECT_FALSE(shown.contains(hidden)) << r.key;
      }
    }

    // With the right key back, every password reads again.
    Write(keyPath_, kOwnKey.toLatin1() + '\n');
    const auto back = Load();
    for (const PasswordRow &r : rows) EXPECT_EQ(back->Get(r.id).toString(), r.secret) << r.key;
  }
}

TEST_F(HostileFiles, DamagedStoredTextIsKeptAndNamedAsSuch) {
  Write(keyPath_, kOwnKey.toLatin1() + '\n');
  Write(path_, "[login]\nEncrypted=1\nTelnetpassword=%%not base64%%\n[alerts]\nPassword=AAAA\n"
               "SMTP server=mail.example.org\n");
  const auto s = Load();
  EXPECT_EQ(s->Passwordedit(), QString());
  EXPECT_EQ(s->SMTPServerEdit(), QStringLiteral("mail.example.org"));
  EXPECT_EQ(CountLogged(QStringLiteral("[login] Telnetpassword (the stored text is not an enciphered password), "
                                       "[alerts] Password (the stored text is not an enciphered password)")),
            1)
      << log_.Text().toStdString();
  ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
  EXPECT_TRUE(Read(path_).contains("Telnetpassword=%%not base64%%\n"));
  EXPECT_TRUE(Read(path_).contains("Password=AAAA\n"));
}

TEST_F(HostileFiles, ANewPasswordReplacesTheKeptOne) {
  Write(keyPath_, "othr1234\n");
  Write(path_, "[alerts]\nPassword=" + EncipherPassword(QStringLiteral("old"), kOwnKey).toLatin1() +
                   "\n[webserver]\nPassword=" + EncipherPassword(QStringLiteral("web"), kOwnKey).toLatin1() + "\n");
  const QByteArray original = Read(path_);
  const auto s = Load();
  s->SetSMTPPasswordEdit(QStringLiteral("new-one"));
  ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
  const QByteArray after = Read(path_);
  EXPECT_EQ(DecipherPassword(QString::fromLatin1(StoredValue(after, "alerts", "Password")), QStringLiteral("othr1234")),
            QStringLiteral("new-one"));
  EXPECT_EQ(StoredValue(after, "webserver", "Password"), StoredValue(original, "webserver", "Password"));
}

TEST_F(HostileFiles, KeyFileOthersCanReadIsMadeTheOwnersAlone) {
  Write(keyPath_, kOwnKey.toLatin1() + '\n');
  ASSERT_TRUE(QFile::setPermissions(keyPath_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

  // Only looking (`quellar --show-settings`) changes nothing and says what will happen.
  Load(false);
  EXPECT_EQ(Shape(keyPath_).first, unsigned(S_IFREG));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(keyPath_).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(CountLogged(QStringLiteral("can be read by other users (mode 644); Quellar makes it the owner's alone "
                                       "(0600) when it next runs")),
            1);

  const auto s = Load();
  ASSERT_EQ(::stat(QFile::encodeName(keyPath_).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(CountLogged(QStringLiteral("The password key file ") + keyPath_ +
                        QStringLiteral(" could be read by other users (mode 644); it is now the owner's alone (0600)")),
            1);
  EXPECT_EQ(s->PasswordKey(), kOwnKey);
  EXPECT_FALSE(log_.Text().contains(kOwnKey));
}

TEST_F(HostileFiles, RelativeFoldersAreInsideTheConfigurationFolder) {
  QTemporaryDir elsewhere;
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  Write(path_,
        "[snapshots]\nSnapshotdir=snaps\n[misc]\nDownloadDir=dl/\n[webserver]\nWSdir=web\n"
        "[DataStore]\nDataStore path=../store\n");
  const auto s = Load();
  EXPECT_EQ(s->SnapDirEdit(), folder_ + QStringLiteral("snaps/"));
  EXPECT_EQ(s->DownloadDirEdit(), folder_ + QStringLiteral("dl/"));
  EXPECT_EQ(s->WebserverDirEdit(), folder_ + QStringLiteral("web/"));
  EXPECT_EQ(s->DataFolderEdit(), QFileInfo(dir_.path()).absolutePath() + QStringLiteral("/store/"));
  EXPECT_TRUE(QDir(folder_ + QStringLiteral("web")).exists());
  EXPECT_FALSE(QDir(elsewhere.filePath(QStringLiteral("web"))).exists());

  // The older keys name parent folders; relative ones are inside the configuration folder too.
  Write(path_, "[webserver]\nWebserverdir=www\n[DataStore]\nData path=data\n[snapshots]\nSnapshotdir=/abs/snaps\n");
  const auto t = Load();
  EXPECT_EQ(t->WebserverDirEdit(), folder_ + QStringLiteral("www/Webserver/"));
  EXPECT_EQ(t->DataFolderEdit(), folder_ + QStringLiteral("data/DataStore/"));
  EXPECT_EQ(t->SnapDirEdit(), QStringLiteral("/abs/snaps/"));
  EXPECT_FALSE(QDir(elsewhere.filePath(QStringLiteral("www"))).exists());
  QDir::setCurrent(cwd);
}

TEST(ResolveFolder, RelativeFoldersAreTakenInsideTheBase) {
  const struct {
    const char *folder;
    const char *resolved;
  } cases[] = {
      {"", ""},
      {"snaps", "/home/u/.quellar/snaps/"},
      {"a/b/", "/home/u/.quellar/a/b/"},
      {"../x", "/home/u/x/"},
      {"./", "/home/u/.quellar/"},
      {"/srv/snaps", "/srv/snaps/"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ResolveFolder(QStringLiteral("/home/u/.quellar/"), QString::fromUtf8(c.folder)),
              QString::fromUtf8(c.resolved))
        << c.folder;
}

}  // namespace
}  // namespace quellar
