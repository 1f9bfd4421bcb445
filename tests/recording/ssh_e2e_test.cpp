// The engine over SSH end to end: a real sshd on loopback whose sessions run the modem
// simulator, the samples of the program with password and key logins, the refusals, a modem
// that stalls, a FIFO where the trusted keys or the key file belong, and
// `quellar --accept-host-key` in the built program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

#include "modem/sshaccess.h"
#include "modem/sshhostkeys.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "settings/settingsfile.h"
#include "support/sshdserver.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// A server with the test password, and the key and command given.
inline test::SshdOptions SshdWith(const QString &forceCommand, const QString &authorizedKey = {}) {
  test::SshdOptions o;
  o.Password = QString::fromLatin1(test::kSshdTestPassword);
  o.AuthorizedKey = authorizedKey;
  o.ForceCommand = forceCommand;
  return o;
}

using test::SshdServer;

const QString kPassword = QString::fromLatin1(test::kSshdTestPassword);
// One simulator session per SSH session: the line of the first telnet session.
const QStringList kSimArgs = {"--login", "shell", "--step-seconds", "10", "--resync-every", "-1"};

QString ForceCommand(const QString &extra = {}) {
  return QStringLiteral(QUELLAR_MODEMSIM) + " --stdio " + kSimArgs.join(u' ') + extra;
}

SshHostKey KeyOf(const SshdServer &server) {
  return SshHostKey{"127.0.0.1", uint16_t(server.Port()), server.HostKeyType(), server.HostKeyBase64(), {}};
}

void WriteSshConfig(const QString &dir, const SshdServer &server, const QString &password, const QString &keyFile = {}) {
  WriteConfig(dir, server.Port(), [&](Settings &s) {
    s.SetTransportBox(kTransportSsh);
    s.SetNameedit(QStringLiteral("quellartest"));
    s.SetPasswordedit(password);
    s.SetSSHKeyFileEdit(keyFile);
    s.SetSecondstage(true);
    s.SetShellcommand(QStringLiteral("sh"));
  });
}

struct Recording {
  int good = 0;
  QList<EventCode> results;
};

// Records with the configuration in `dir` until `enough` holds; returns what the samples gave.
Recording Record(Engine &engine, const std::function<bool(const Recording &)> &enough) {
  Recording r;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode result) {
    r.results << result;
    r.good += result == ev::None;
  });
  engine.Cycle().StartButtonClick();
  EXPECT_TRUE(WaitFor([&] { return enough(r); }, 60000)) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; });
  return r;
}

// The summary of the first good sample recorded with the configuration in `dir`.
QString FirstSummary(const QString &dir, QString *log = nullptr) {
  Engine engine(EngineOptions{dir, {}, nullptr});
  engine.Load();
  Record(engine, [](const Recording &r) { return r.good >= 1 || r.results.size() >= 3; });
  if (log) *log = engine.Log().Text();
  // The figures, without the moments they were recorded at.
  const QString summary = engine.SummaryText().replace(
      QRegularExpression(QStringLiteral("\\d\\d \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d")), QStringLiteral("<time>"));
  engine.Shutdown();
  return summary;
}

class SshEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    clientPub_ = SshdServer::MakeKeyPair(keys_.filePath("client"), "ed25519", "", &error);
    ASSERT_FALSE(clientPub_.isEmpty()) << error.toStdString();
  }
  QTemporaryDir keys_;
  QString clientPub_;
};

TEST_F(SshEndToEnd, PasswordAndKeyLoginsRecordTheFiguresTelnetRecords) {
  QString telnetSummary;
  {
    Simulator sim(kSimArgs + QStringList{"--user", "admin", "--password", "admin"});
    ASSERT_GT(sim.Port(), 0);
    QTemporaryDir dir;
    WriteConfig(dir.path(), sim.Port(), [](Settings &s) {
      s.SetPasswordedit(QStringLiteral("admin"));
      s.SetSecondstage(true);
    });
    telnetSummary = FirstSummary(dir.path());
  }
  ASSERT_TRUE(telnetSummary.contains(QStringLiteral("Connection speed"))) << telnetSummary.toStdString();

  SshdServer server(SshdWith(ForceCommand(), clientPub_));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  struct Case {
    const char *name;
    QString password, keyFile;
  };
  for (const Case &c : {Case{"password", kPassword, {}}, Case{"key", {}, keys_.filePath("client")}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    WriteSshConfig(dir.path(), server, c.password, c.keyFile);
    ASSERT_TRUE(RecordHostKey(QDir(dir.path()).filePath("known_hosts"), KeyOf(server)));
    QString log;
    EXPECT_EQ(FirstSummary(dir.path(), &log).toStdString(), telnetSummary.toStdString()) << log.toStdString();
    EXPECT_FALSE(log.contains(kPassword));
  }
}

TEST_F(SshEndToEnd, RefusedLoginsAndHostKeysEndEverySampleWithTheirMessage) {
  SshdServer server(SshdWith(ForceCommand(), clientPub_));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  SshHostKey stale = KeyOf(server);
  stale.Base64 = QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIStaleStaleStaleStaleStaleStaleStaleStale0");
  struct Case {
    const char *name;
    QString password;
    std::optional<SshHostKey> trusted;  // what known_hosts holds for the modem
    EventCode result;
    QString message;
  };
  const std::vector<Case> cases = {
      {"wrong password", QStringLiteral("wrong-pw"), KeyOf(server), ev::IncorrectLogin,
       "refused the SSH login of \"quellartest\": wrong login name or password"},
      {"unknown host key, headless", kPassword, std::nullopt, ev::UnableToLogin, "--accept-host-key --config "},
      {"changed host key", kPassword, stale, ev::UnableToLogin, "has CHANGED"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    WriteSshConfig(dir.path(), server, c.password);
    const QString hosts = QDir(dir.path()).filePath("known_hosts");
    if (c.trusted) {
      ASSERT_TRUE(RecordHostKey(hosts, *c.trusted));
    }
    Engine engine(EngineOptions{dir.path(), {}, nullptr});
    engine.Load();
    const Recording r = Record(engine, [](const Recording &r) { return r.results.size() >= 2; });
    EXPECT_EQ(r.good, 0);
    EXPECT_EQ(r.results.value(0), c.result);
    EXPECT_EQ(r.results.value(1), c.result);
    const QString log = engine.Log().Text();
    EXPECT_TRUE(log.contains(c.message)) << log.toStdString();
    EXPECT_FALSE(log.contains(kPassword) || log.contains("wrong-pw")) << log.toStdString();
    // Nothing was accepted on the way.
    EXPECT_EQ(CheckHostKey(hosts, KeyOf(server)), c.trusted && c.trusted->Base64 == server.HostKeyBase64()
                                                      ? HostKeyMatch::Known
                                                      : c.trusted ? HostKeyMatch::Changed : HostKeyMatch::Unknown);
    engine.Shutdown();
  }
}

TEST_F(SshEndToEnd, WindowQuestionOnceAndTheSampleAfterTheAnswerConnects) {
  SshdServer server(SshdWith(ForceCommand()));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  QTemporaryDir dir;
  WriteSshConfig(dir.path(), server, kPassword);
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  engine.Ssh().SetInteractive(true);
  QList<SshHostKey> asked;
  // The window's answer comes after two refused samples.
  QObject::connect(&engine.Ssh(), &SshAccess::UnknownHostKey, [&](const SshHostKey &key) { asked << key; });
  int refused = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode result) {
    if (result == ev::UnableToLogin && ++refused == 2 && asked.size() == 1) engine.Ssh().AcceptHostKey(asked[0]);
  });
  const Recording r = Record(engine, [](const Recording &r) { return r.good >= 1 || r.results.size() >= 6; });
  EXPECT_GE(r.good, 1);  // a sample may end while the stop waits for it
  EXPECT_EQ(asked.size(), 1);  // asked once, not at every sample
  EXPECT_EQ(r.results.mid(0, 3), (QList<EventCode>{ev::UnableToLogin, ev::UnableToLogin, ev::None}));
  EXPECT_EQ(CheckHostKey(QDir(dir.path()).filePath("known_hosts"), KeyOf(server)), HostKeyMatch::Known);
  EXPECT_TRUE(engine.Log().Text().contains("is now trusted"));
  engine.Shutdown();
}

TEST_F(SshEndToEnd, AModemThatStallsAfterTheLoginEndsThatSampleAndTheNextOneRuns) {
  // The first session's shell says nothing; the later ones answer.
  QTemporaryDir marks;
  QFile::setPermissions(marks.path(), QFile::Permissions(0x7777));
  const QString mark = QDir(marks.path()).filePath("stalled");
  SshdServer server(SshdWith(QStringLiteral("if mkdir %1 2>/dev/null; then exec %2; else exec %3; fi")
                                       .arg(mark, ForceCommand(" --fault silent"), ForceCommand())));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  QTemporaryDir dir;
  WriteSshConfig(dir.path(), server, kPassword);
  ASSERT_TRUE(RecordHostKey(QDir(dir.path()).filePath("known_hosts"), KeyOf(server)));
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  const Recording r = Record(engine, [](const Recording &r) { return r.good >= 2 || r.results.size() >= 5; });
  ASSERT_GE(r.results.size(), 3);
  EXPECT_EQ(r.results.mid(0, 3), (QList<EventCode>{ev::UnableToLogin, ev::None, ev::None}));
}

// libssh would open these files itself and wait on a FIFO for ever, inside the sample: the
// samples would stop ("Previous sample still being processed") and a SIGTERM could no longer
// end the program. Each sample is refused at once instead, and the FIFO is left alone.
TEST_F(SshEndToEnd, AFifoForTheTrustedKeysOrTheKeyFileIsRefusedAtOnce) {
  SshdServer server(SshdWith(ForceCommand(), clientPub_));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  const struct {
    const char *name;
    const char *fifo;  // in the configuration folder
    bool keyLogin;
    EventCode result;
    const char *message;  // follows the FIFO's path
  } cases[] = {
      {"known_hosts", "known_hosts", false, ev::UnableToLogin, " is a FIFO, not a regular file; not connecting"},
      {"key file", "client_key", true, ev::IncorrectLogin, "\" is a FIFO, not a regular file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath(QLatin1String(c.fifo));
    WriteSshConfig(dir.path(), server, c.keyLogin ? QString() : kPassword, c.keyLogin ? fifo : QString());
    if (c.keyLogin) {
      ASSERT_TRUE(RecordHostKey(QDir(dir.path()).filePath("known_hosts"), KeyOf(server)));
    }
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &before), 0);

    Engine engine(EngineOptions{dir.path(), {}, nullptr});
    engine.Load();
    engine.Config().SetPauseBox(false);  // a refused login does not pause: every sample tries
    QElapsedTimer took;
    took.start();
    const Recording r = Record(engine, [](const Recording &r) { return r.results.size() >= 2; });
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(r.results.value(0), c.result);
    EXPECT_EQ(r.results.value(1), c.result);
    EXPECT_TRUE(engine.Log().Text().contains(fifo + QLatin1String(c.message))) << engine.Log().Text().toStdString();
    engine.Shutdown();
    struct stat after {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);

    // The built program goes on refusing, and a SIGTERM still ends it with its exit saves.
    if (!c.keyLogin) {
      const QString ini = QDir(dir.path()).filePath("quellar.ini");
      struct stat saved {};
      ASSERT_EQ(stat(QFile::encodeName(ini).constData(), &saved), 0);
      QProcess quellar;
      quellar.setProcessChannelMode(QProcess::MergedChannels);
      quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
      QByteArray out;
      ASSERT_TRUE(WaitFor([&] {
        out += quellar.readAll();
        return out.count("is a FIFO, not a regular file") >= 2;
      })) << out.toStdString();
      ::kill(pid_t(quellar.processId()), SIGTERM);
      EXPECT_TRUE(quellar.waitForFinished(10000)) << out.toStdString();
      EXPECT_EQ(quellar.exitStatus(), QProcess::NormalExit);
      struct stat resaved {};
      ASSERT_EQ(stat(QFile::encodeName(ini).constData(), &resaved), 0);
      EXPECT_NE(resaved.st_ino, saved.st_ino);  // replaced by the exit's save
    }
  }
}

TEST_F(SshEndToEnd, AcceptHostKeyCommandShowsTheKeyAndTrustsItOnlyOnYes) {
  SshdServer server(SshdWith(ForceCommand()));
  ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
  QTemporaryDir dir;
  WriteSshConfig(dir.path(), server, kPassword);
  const QString hosts = QDir(dir.path()).filePath("known_hosts");
  const auto run = [&](const QStringList &args, const QByteArray &input, QByteArray *out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QUELLAR_PROGRAM), args + QStringList{"--config", dir.path()});
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    *out = p.readAll();
    return p.exitCode();
  };
  QByteArray out;
  struct Case {
    const char *name;
    QByteArray answer;
    int exitCode;
    HostKeyMatch after;
  };
  for (const Case &c : {Case{"no", "no\n", 1, HostKeyMatch::Unknown}, Case{"nothing typed", "", 1, HostKeyMatch::Unknown},
                        Case{"yes", "yes\n", 0, HostKeyMatch::Known}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({"--accept-host-key"}, c.answer, &out), c.exitCode) << out.toStdString();
    EXPECT_TRUE(out.contains(server.HostKeyType().toLatin1() + " SHA256:")) << out.toStdString();
    EXPECT_EQ(CheckHostKey(hosts, KeyOf(server)), c.after);
  }
  EXPECT_EQ(QFile::permissions(hosts), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  // Now the headless program records over SSH.
  EXPECT_EQ(run({"--headless", "--samples", "1"}, {}, &out), 0) << out.toStdString();
  EXPECT_FALSE(out.contains(kPassword.toUtf8()));
}

}  // namespace
}  // namespace quellar
