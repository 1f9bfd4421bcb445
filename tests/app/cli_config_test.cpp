// `quellar config`: quellar.ini set up from the shell, with the built program.
#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

#include "common/eventlog.h"
#include "common/singleinstance.h"
#include "recording/engine_rig.h"
#include "runprogram.h"
#include "settings/passwordcipher.h"
#include "settings/settingsfile.h"
#include "support/ftpserver.h"
#include "support/mailserver.h"

namespace quellar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// An unreadable or missing file reads as an empty array, so comparing contents also passes when
// both are absent.
QByteArray Contents(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loads the folder's settings file into a fresh Settings with createFolders off and returns the
// values as the program would see them.
SettingValues Loaded(const QString &dir) {
  Settings s(dir);
  EventLog log;
  LoadOptions options;
  options.createFolders = false;
  LoadSettings(s, dir + QLatin1String(kSettingsFileName), log, options);
  return s.Values();
}

// A folder made from scratch by set and set-password only, as the window would have saved it:
// the values in place, the passwords enciphered with the installation's key and never written
// in the clear, the file the owner's alone.
TEST(ConfigCommand, SetsUpAFolderFromScratch) {
  QTemporaryDir home;
  // No --config is given in the steps below, so the settings are expected under ".quellar" inside
  // the folder passed as the second argument to Quellar.
  const QString dir = home.path() + QStringLiteral("/.quellar/");
  // Spaces and a non-ASCII letter check that a password survives standard input and enciphering
  // intact.
  const QString secret = QStringLiteral("tel net pw ü");
  const struct {
    QStringList words;
    QByteArray input;
  } steps[] = {
      {{"set", "login", "IPaddress", "192.168.1.1"}, {}},
      {{"set", "LOGIN", "telnetname", "admin"}, {}},  // sections and keys in any case
      {{"set-password", "login", "Telnetpassword"}, secret.toUtf8() + "\n"},
      {{"set-password", "alerts", "Password"}, "mail-pw\r\n"},
      {{"set", "graphs", "Samplerate", "10000"}, {}},
      {{"set", "stats", "CommandPrefix", "XDSLCTL"}, {}},
      {{"set", "alerts", "Encryption type", "2"}, {}},
      {{"set", "DataStore", "FTPS", "1"}, {}},
      {{"set", "DataStore", "FTPS", "0"}, {}},  // back to the button without a key: plain FTP
      {{"set", "DataStore", "SFTP", "1"}, {}},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.words.join(u' ').toStdString());
    // The input bytes go to the program's standard input; set-password reads the password there,
    // and both "\n" and "\r\n" endings are stripped.
    const Outcome o = Quellar(QStringList{"config"} + step.words, home.path(), {}, step.input);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "");
  }

  const SettingValues s = Loaded(dir);
  EXPECT_EQ(s.IPedit, "192.168.1.1");
  EXPECT_EQ(s.Nameedit, "admin");
  EXPECT_EQ(s.Passwordedit, secret);
  EXPECT_EQ(s.SMTPPasswordEdit, "mail-pw");
  // Samplerate is given in milliseconds: 10000 is stored as 10 seconds.
  EXPECT_EQ(s.SampleRateEdit, 10);
  // "XDSLCTL" is matched in any case and stored as the seventh-indexed choice; list prints it back
  // as "xdslctl".
  EXPECT_EQ(s.Commandbox, 7);
  EXPECT_EQ(s.EncryptionType, MailEncryption::StartTls);
  // FTPS 1, then FTPS 0, then SFTP 1 leaves SFTP as the upload security.
  EXPECT_EQ(s.DSSecurity, UploadSecurity::Sftp);

  const QByteArray ini = Contents(dir + QLatin1String(kSettingsFileName));
  EXPECT_FALSE(ini.contains(secret.toUtf8()));
  EXPECT_FALSE(ini.contains("mail-pw"));
  // The key file holds the installation's key; enciphering the secret with it must give exactly
  // the stored value, so the ini holds only the ciphertext.
  const QString key = QString::fromUtf8(Contents(dir + QLatin1String(kPasswordKeyFileName))).trimmed();
  EXPECT_THAT(ini.toStdString(), HasSubstr("Telnetpassword=" + EncipherPassword(secret, key).toStdString() + "\n"));
  // 0x0077 covers every group and other bit of QFile::Permissions, so the file must be the owner's
  // alone.
  EXPECT_EQ(QFileInfo(dir + QLatin1String(kSettingsFileName)).permissions() & 0x0077, 0);

  // get prints the stored form: Samplerate in milliseconds, any key case accepted, and a password
  // masked as asterisks.
  const struct {
    QStringList words;
    const char *out;
  } gets[] = {
      {{"get", "login", "IPaddress"}, "192.168.1.1\n"},
      {{"get", "graphs", "samplerate"}, "10000\n"},
      {{"get", "login", "Telnetpassword"}, "********\n"},
      {{"get", "DataStore", "SFTP"}, "1\n"},
  };
  for (const auto &g : gets) {
    const Outcome o = Quellar(QStringList{"config"} + g.words, home.path());
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, g.out) << g.words.join(u' ').toStdString();
  }
  // Here the folder is named with --config rather than found through the home folder.
  const Outcome list = Quellar({"config", "list", "--config", dir});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("[login] Telnetpassword=********\n"));
  EXPECT_THAT(list.out, HasSubstr("[stats] CommandPrefix=xdslctl\n"));
  EXPECT_THAT(list.out, Not(HasSubstr(secret.toStdString())));
}

// Every refusal says why, exits 2 and leaves the file as it was.
TEST(ConfigCommand, RefusalsChangeNothing) {
  QTemporaryDir folder;
  const QString dir = folder.path() + u'/';
  // One value is set first so the file exists and refusals can be checked against its bytes.
  ASSERT_EQ(Quellar({"config", "--config", dir, "set", "login", "IPaddress", "10.0.0.138"}).exitCode, 0);
  const QByteArray before = Contents(dir + QLatin1String(kSettingsFileName));

  const struct {
    QStringList words;
    const char *message;
  } cases[] = {
      {{"set", "logon", "IPaddress", "1"}, "there is no section [logon] in quellar.ini; the sections are login, "},
      {{"set", "login", "IPadress", "1"}, "there is no key \"IPadress\" in [login]"},
      {{"get", "login", "IPadress"}, "there is no key \"IPadress\" in [login]"},
      {{"set", "graphs", "Samplerate", "500"}, "[graphs] Samplerate takes milliseconds in whole seconds from 1000 to 900000"},
      {{"set", "graphs", "Samplerate", "1500"}, "in whole seconds"},
      {{"set", "graphs", "Daysperpage", "15"}, "[graphs] Daysperpage takes a whole number from 0 to 14"},
      {{"set", "graphs", "Thickness", "wide"}, "[graphs] Thickness takes a whole number from 1 to 3"},
      {{"set", "alerts", "Encryption type", "7"}, "[alerts] Encryption type takes one of 0, 1, 2"},
      {{"set", "stats", "CommandPrefix", "xdslctl9"}, "takes one of adsl, adslcfg,"},
      {{"set", "snapshots", "Start of recording", "0"}, "set another of [snapshots] First at to 1 instead"},
      {{"set", "login", "Encrypted", "0"}, "passwords are always stored enciphered"},
      {{"set", "login", "Telnetpassword", "hunter2"}, "is a password: set it with `quellar config set-password login"},
      {{"set-password", "login", "Telnetpassword", "hunter2"}, "takes no password on the command line"},
      {{"set-password", "login", "IPaddress"}, "[login] IPaddress is no password"},
      {{"set", "login", "IPaddress"}, "set takes a SECTION, a KEY and one VALUE"},
      {{"set", "login", "IPaddress", "a\nb"}, "takes one line of text"},
      {{"frob"}, "unknown config command \"frob\""},
      {{}, "say what to do"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words.join(u' ').toStdString());
    // --config comes after the command words here, before them in other tests, so the option is
    // accepted in either place.
    const Outcome o = Quellar(QStringList{"config"} + c.words + QStringList{"--config", dir});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_THAT(o.err, HasSubstr(c.message));
    // Even a refused password must not show up in either output stream.
    EXPECT_THAT(o.err + o.out, Not(HasSubstr("hunter2")));
  }
  // Byte-for-byte the same file after every refusal.
  EXPECT_EQ(Contents(dir + QLatin1String(kSettingsFileName)), before);
}

// While a copy of Quellar records on the folder, a change is refused (the copy would save its
// own settings over it); reading is not.
TEST(ConfigCommand, RefusesToChangeTheFolderOfARunningCopy) {
  QTemporaryDir folder;
  const QString dir = folder.path() + u'/';
  ASSERT_EQ(Quellar({"config", "set", "login", "IPaddress", "10.0.0.1", "--config", dir}).exitCode, 0);
  const QByteArray before = Contents(dir + QLatin1String(kSettingsFileName));
  {
    // Holding the instance lock in this process makes the folder look as if a copy of Quellar is
    // recording on it.
    SingleInstance running(SingleInstance::LockPath(dir));  // this process is the running copy
    ASSERT_TRUE(running.Acquire());
    for (const QStringList &words : {QStringList{"set", "login", "IPaddress", "10.0.0.2"},
                                     QStringList{"set-password", "login", "Telnetpassword"}}) {
      const Outcome o = Quellar(QStringList{"config", "--config", dir} + words, {}, {}, "pw\n");
      EXPECT_EQ(o.exitCode, 2);
      EXPECT_THAT(o.err, HasSubstr("Quellar is running with the configuration folder " + dir.toStdString()));
    }
    // Reading is still allowed while the lock is held.
    EXPECT_EQ(Quellar({"config", "get", "login", "IPaddress", "--config", dir}).out, "10.0.0.1\n");
  }
  EXPECT_EQ(Contents(dir + QLatin1String(kSettingsFileName)), before);
  // With the lock released at the end of the scope, the same change now succeeds.
  EXPECT_EQ(Quellar({"config", "set", "login", "IPaddress", "10.0.0.2", "--config", dir}).exitCode, 0);
}

// A folder the user cannot write to: refused with the reason, nothing made. Run as a plain
// user when the tests run as root (root writes anywhere).
TEST(ConfigCommand, RefusesAFolderItCannotWrite) {
  QStringList wrapper;
  // Running as root, the program is started through setpriv with other user and group ids and no
  // extra groups; without setpriv the test is skipped.
  if (geteuid() == 0) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "running as root without setpriv";
    wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  QTemporaryDir folder;
  // Read and search for everyone but write for no one, so nothing can be created in the folder.
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
  for (const QStringList &words : {QStringList{"set", "login", "IPaddress", "10.0.0.2"},
                                   QStringList{"set-password", "alerts", "Password"}}) {
    const Outcome o =
        Quellar(QStringList{"config", "--config", folder.path()} + words, folder.path(), {}, "pw\n", wrapper);
    EXPECT_EQ(o.exitCode, 2) << o.err;
    EXPECT_THAT(o.err, HasSubstr("cannot write in the configuration folder " + folder.path().toStdString()));
  }
  // Hidden entries are listed too, so a lock file or key left behind would also fail the test.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A recorder set up with `quellar config` alone, every password typed in on standard input,
// logs in to the modem, mails its margin alert and uploads its data store.
TEST(ConfigCommand, ARecorderSetUpFromTheShellLogsInMailsAndUploads) {
  // A simulated modem, mail server and FTP server, each on a port of its own; the test stops early
  // if any failed to start.
  Simulator sim({"--user", "line", "--password", "modem pw", "--resync-every", "-1"});
  test::MailServer mail({"--user", "me@example.net", "--password", "mail pw"});
  test::FtpServer ftp(test::FtpServer::Plain);
  ASSERT_GT(sim.Port(), 0);
  ASSERT_GT(mail.Port(), 0);
  ASSERT_GT(ftp.Port(), 0);
  QTemporaryDir folder;
  const QString dir = folder.path() + u'/';
  const struct {
    QStringList words;
    QByteArray input;
  } steps[] = {
      {{"set", "login", "IPaddress", "127.0.0.1"}, {}},
      {{"set", "login", "TelnetPort", QString::number(sim.Port())}, {}},
      {{"set", "login", "Telnetname", "line"}, {}},
      {{"set-password", "login", "Telnetpassword"}, "modem pw\n"},
      {{"set", "stats", "CommandPrefix", "xdslcmd"}, {}},
      {{"set", "graphs", "Samplerate", "1000"}, {}},
      // Every sample's downstream margin is below 99 dB: the alert is raised and mailed.
      {{"set", "alerts", "SNRM", "1"}, {}},
      {{"set", "alerts", "SNRM trigger", "99"}, {}},
      {{"set", "alerts", "SNRM option", "2"}, {}},
      {{"set", "alerts", "SNRM email", "1"}, {}},
      {{"set", "alerts", "SMTP server", "127.0.0.1"}, {}},
      {{"set", "alerts", "SMTP port", QString::number(mail.Port())}, {}},
      {{"set", "alerts", "Username", "me@example.net"}, {}},
      {{"set-password", "alerts", "Password"}, "mail pw\n"},
      {{"set", "alerts", "Email address", "me@example.net"}, {}},
      {{"set", "DataStore", "Do data", "1"}, {}},
      {{"set", "DataStore", "Do upload", "1"}, {}},
      {{"set", "DataStore", "UploadURL", "127.0.0.1"}, {}},
      {{"set", "DataStore", "FTP port", QString::number(ftp.Port())}, {}},
      {{"set", "DataStore", "UploadDir", "dsl"}, {}},
      {{"set", "DataStore", "Username", "line"}, {}},
      {{"set-password", "DataStore", "Password"}, test::kFtpPassword.toUtf8() + "\n"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.words.join(u' ').toStdString());
    const Outcome o = Quellar(QStringList{"config", "--config", dir} + step.words, {}, {}, step.input);
    ASSERT_EQ(o.exitCode, 0) << o.err;
  }

  // A headless run of two samples with the folder configured above; --print-summary sends its
  // summary to the output shown on failure.
  const Outcome run = Quellar({"--headless", "--config", dir, "--samples", "2", "--print-summary"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const QList<test::ReceivedMail> mails = mail.Messages();
  ASSERT_FALSE(mails.isEmpty()) << run.out;
  EXPECT_EQ(mails.first().to, "me@example.net");
  // The first mail must go to the configured address and mention the downstream margin alert.
  EXPECT_TRUE(mails.first().data.contains("Downstream SNRM")) << mails.first().data.toStdString();
  QStringList uploaded;
  // Every file under the dsl folder of the FTP root counts, whatever subfolder the upload used.
  for (QDirIterator it(ftp.Root() + QStringLiteral("/dsl"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    uploaded << QFileInfo(it.next()).fileName();
  EXPECT_TRUE(uploaded.contains(QStringLiteral("Stats.log"))) << uploaded.join(u' ').toStdString() << run.out;
}

}  // namespace
}  // namespace quellar
