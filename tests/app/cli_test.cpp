// The command line of the built program, run as a user would run it: answers, exit codes,
// what is read and what is left untouched.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "runprogram.h"
#include "common/eventlog.h"
#include "settings/passwordcipher.h"
#include "settings/settingsfile.h"

namespace quellar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The folder is joined to the file name with no separator, so callers pass it with a trailing
// slash. The event log only collects the save's messages and is dropped. An ASSERT failure here
// returns from this helper only, not from the calling test.
void WriteSettings(const QString &dir, const std::function<void(Settings &)> &fill) {
  EventLog scratch;
  Settings s(dir);
  fill(s);
  ASSERT_TRUE(SaveSettings(s, dir + QLatin1String(kSettingsFileName), scratch).written);
}

// Hidden and system entries are counted too, so an empty list means nothing at all was created,
// not even a hidden ".quellar" folder.
QStringList Entries(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Each row gives the arguments, the exit code, and text that standard output and standard error
// must contain. An empty string matches any output, so "" leaves that stream unchecked. Exit code
// 2 marks a usage error.
TEST(CommandLine, AnswersAndUsageErrors) {
  const struct {
    QStringList args;
    int exitCode;
    const char *out;
    const char *err;
  } cases[] = {
      {{"--help"}, 0, "quellar --headless [--samples N] [--print-summary] [--config DIR]", ""},
      {{"-h"}, 0, "quellar --show-settings [--config DIR]", ""},
      // Every form the user's guide documents, and both ways to the modem.
      {{"--help"}, 0, "over telnet or\nSSH", ""},
      {{"--help"}, 0, "quellar parse [--format broadcom|thomson|phx] [--kind KIND] FILE...", ""},
      {{"--help"}, 0, "quellar parse --traffic IFACE FILE", ""},
      {{"--bogus"}, 2, "", "quellar parse --traffic IFACE FILE"},
      {{"--version"}, 0, "Quellar v" QUELLAR_VERSION "\n", ""},
      {{"--bogus"}, 2, "", "quellar: unknown option \"--bogus\"\nusage: quellar "},
      {{"startrecordng"}, 2, "", "unknown word \"startrecordng\""},
      {{"minimised", "--verbose"}, 2, "", "unknown option \"--verbose\""},
      {{"--headless", "--frobnicate"}, 2, "", "unknown option \"--frobnicate\""},
      {{"--headless", "--samples", "0"}, 2, "", "--samples takes a whole number of at least 1"},
      {{"--headless", "--samples"}, 2, "", "--samples takes a whole number of at least 1"},
      {{"--headless", "--samples=x"}, 2, "", "--samples takes a whole number of at least 1"},
      {{"--samples", "3"}, 2, "", "--samples and --print-summary go with --headless"},
      {{"--print-summary"}, 2, "", "--samples and --print-summary go with --headless"},
      {{"--headless", "--show-settings"}, 2, "", "does not go with the other command given"},
      {{"--show-settings", "startrecording"}, 2, "", "\"startrecording\" is a word for the window"},
      {{"--show-settings", "--config"}, 2, "", "--config takes a folder"},
      {{"--demo", "--config", "/tmp"}, 2, "", "--config does not go with it"},
  };
  for (const auto &c : cases) {
    // Failures inside the loop name the arguments of the row that failed.
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const Outcome o = Quellar(c.args);
    // The run must finish first; otherwise its exit code and output say nothing.
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_THAT(o.out, HasSubstr(c.out));
    EXPECT_THAT(o.err, HasSubstr(c.err));
    // Every usage error, whatever its message, must also point the user at --help.
    if (c.exitCode == 2) {
      EXPECT_THAT(o.err, HasSubstr("Try `quellar --help` for more."));
    }
  }
  // The table only checks for a substring; this pins the version answer to exactly that one line
  // and nothing else.
  EXPECT_EQ(Quellar({"--version"}).out, "Quellar v" QUELLAR_VERSION "\n");
}

// The same settings are written twice with different addresses: once in the home folder's
// ".quellar" and once in a separate folder. --config must select the second file, and the first
// must not be mixed in.
TEST(CommandLine, EveryCommandThatReadsSettingsHonoursConfig) {
  QTemporaryDir home, config;
  const QString own = home.path() + QStringLiteral("/.quellar/");
  ASSERT_TRUE(QDir().mkpath(own));
  WriteSettings(own, [](Settings &s) { s.SetIPedit(QStringLiteral("10.1.1.1")); });
  WriteSettings(config.path() + u'/', [](Settings &s) {
    s.SetIPedit(QStringLiteral("10.9.8.7"));
    s.SetCommandbox(6);
  });

  const Outcome shown = Quellar({"--show-settings", "--config", config.path()}, home.path());
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr(config.path().toStdString() + "/quellar.ini\n"));
  EXPECT_THAT(shown.out, HasSubstr("[login] IPaddress=10.9.8.7\n"));
  // The home file's address appearing would mean both files were read.
  EXPECT_THAT(shown.out, Not(HasSubstr("10.1.1.1")));

  // A relative folder is taken from where the program was started.
  const QDir parent = QFileInfo(config.path()).dir();
  // The third argument is the folder the program starts in; the bare folder name is resolved
  // against it, so it finds the same file as the absolute path.
  const Outcome relative =
      Quellar({"--show-settings", "--config=" + QFileInfo(config.path()).fileName()}, home.path(), parent.path());
  EXPECT_THAT(relative.out, HasSubstr("[login] IPaddress=10.9.8.7\n"));

  // The two files differ, and the exit code of --modem-configured shows which one was read: 0 with
  // --config, 1 without.
  EXPECT_EQ(Quellar({"--modem-configured", "--config", config.path()}, home.path()).exitCode, 0);
  EXPECT_EQ(Quellar({"--modem-configured"}, home.path()).exitCode, 1);
}

// Only looking at settings must leave the disk untouched. The default path is printed with a note
// that the defaults are shown, and the home folder stays empty.
TEST(CommandLine, ShowSettingsWithoutAConfigurationFolderCreatesNothing) {
  QTemporaryDir home;
  const Outcome o = Quellar({"--show-settings"}, home.path());
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr(home.path().toStdString() + "/.quellar/quellar.ini\n(this file does not exist yet: "
                                                           "the settings shown are the defaults)\n"));
  EXPECT_THAT(o.out, HasSubstr("[alerts] Email subject=Quellar alert\n"));
  EXPECT_THAT(o.out, HasSubstr("[graphs] Samplerate=30000\n"));
  EXPECT_THAT(o.err, Not(HasSubstr("Unable to create")));
  EXPECT_EQ(Entries(home.path()), QStringList());

  // A --config folder that does not exist is reported the same way and is not created either.
  const QString missing = home.path() + QStringLiteral("/not/yet");
  const Outcome m = Quellar({"--show-settings", "--config", missing}, home.path());
  EXPECT_EQ(m.exitCode, 0) << m.err;
  EXPECT_THAT(m.out, HasSubstr("does not exist yet"));
  EXPECT_EQ(Entries(home.path()), QStringList());
}

// Reading a FIFO blocks until a writer appears, and /dev/zero never ends. Both must be refused by
// their file type, before any read, with exit code 2 and nothing on standard output.
TEST(CommandLine, ParseRefusesWhatIsNoSavedOutputWithoutWaiting) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("stats.fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QString file;
    const char *message;
  } cases[] = {
      {fifo, "is a FIFO, not a regular file; only regular files up to 1 MiB are read"},
      {QStringLiteral("/dev/zero"), "is a character device, not a regular file; only regular files up to 1 MiB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const Outcome o = Quellar({"parse", c.file});
    // A run that did not finish means the program started reading the special file.
    ASSERT_TRUE(o.finished) << "quellar parse waited on " << c.file.toStdString();
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_THAT(o.err, HasSubstr(c.message));
    EXPECT_EQ(o.out, "");
  }
}

// A one-shot check from cron against a modem that does not answer: each failure is logged
// before "Recording stopped", --print-summary says there were no statistics, the exit code
// is 1. A password the key cannot read is reported once and written back unchanged.
TEST(CommandLine, HeadlessSamplesThatAllFailExitWith1) {
  // The port is taken from a loopback listener that is closed at the end of the block, so
  // connecting to it is refused.
  quint16 port = 0;
  {
    QTcpServer probe;  // a loopback port nobody listens on any more
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  QTemporaryDir config;
  const QString dir = config.path() + u'/';
  const QString secret = QStringLiteral("S3cret-line-pw");
  // The settings are saved with the key "mine9876"; the stored Telnetpassword line is written
  // under that key.
  WriteSettings(dir, [&](Settings &s) {
    s.SetPasswordKey(QStringLiteral("mine9876"));
    s.SetIPedit(QStringLiteral("127.0.0.1"));
    s.SetPortEdit(QString::number(port));
    s.SetCommandbox(6);
    s.SetSecondstage(false);
    s.SetSampleRateEdit(1);
    s.SetPasswordedit(secret);
    // No diagnostic raw lines (an empty one follows a failed first sample): the output below
    // holds only event lines and summaries.
    s.SetDiagnosticsBox(false);
  });
  // The key file is then replaced with a different key, so the program cannot read the stored
  // password.
  QFile key(dir + QLatin1String(kPasswordKeyFileName));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("othr1234\n");
  key.close();
  ASSERT_TRUE(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  QFile ini(dir + QLatin1String(kSettingsFileName));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray before = ini.readAll();
  ini.close();
  // The stored password line, newline included, is kept so it can be compared after the run.
  const QByteArray stored = before.mid(before.indexOf("Telnetpassword="));
  const QByteArray storedLine = stored.left(stored.indexOf('\n') + 1);

  const Outcome o = Quellar({"--headless", "--config", config.path(), "--samples", "2", "--print-summary"});
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
  EXPECT_THAT(o.err, HasSubstr("quellar: none of the 2 samples brought line statistics"));

  const QString out = QString::fromStdString(o.out);
  const qsizetype stopped = out.indexOf(QStringLiteral("\tRecording stopped"));
  ASSERT_GE(stopped, 0) << o.out;
  EXPECT_EQ(out.count(QStringLiteral("No line statistics in this sample: ")), 2) << o.out;
  // The last sample's failure is logged, then its summary line, then the stop.
  const QStringList lines = out.left(out.lastIndexOf(u'\n', stopped)).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 2);
  const QString noStats = QStringLiteral("No line statistics in this sample: ");
  ASSERT_TRUE(lines.last().startsWith(noStats)) << o.out;
  const QString why = lines.last().mid(noStats.size());
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(lines[lines.size() - 2].endsWith(u'\t' + why)) << o.out;
  EXPECT_FALSE(out.contains(QStringLiteral("\n\n")));  // no empty summary line

  // The unreadable password is reported exactly once in total, not once per sample.
  EXPECT_EQ(out.count(QStringLiteral("Stored passwords that could not be read: [login] Telnetpassword")), 1) << o.out;
  EXPECT_FALSE(out.contains(QStringLiteral("[alerts] Password")));  // no password was set there
  EXPECT_FALSE(out.contains(secret));
  EXPECT_FALSE(QString::fromStdString(o.err).contains(secret));
  // mid(15) skips the 15 characters of "Telnetpassword=", so this checks that the stored value
  // itself is never printed.
  EXPECT_FALSE(out.contains(QString::fromLatin1(storedLine.trimmed().mid(15))));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // The program saves settings again, but the password it could not read must keep its stored form
  // byte for byte.
  EXPECT_TRUE(ini.readAll().contains(storedLine)) << "the stored password was not written back unchanged";
}

}  // namespace
}  // namespace quellar
