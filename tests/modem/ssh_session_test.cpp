// The dialogue over SSH against a real OpenSSH server on loopback whose every session runs the
// modem simulator on its terminal: logins with a password and with keys, the host key checks,
// the refusals and a modem that stalls. Also the known-hosts file on its own.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/eventlog.h"
#include "modem/sshhostkeys.h"
#include "modem/sshlink.h"
#include "modem/telnetform.h"
#include "support/listening.h"
#include "support/sshdserver.h"
#include "support/testsupport.h"
#include "telnet_testcommands.h"

namespace quellar::test {
namespace {

// A server with the test password, and the key and command given.
inline test::SshdOptions SshdWith(const QString &forceCommand, const QString &authorizedKey = {}) {
  test::SshdOptions o;
  o.Password = QString::fromLatin1(test::kSshdTestPassword);
  o.AuthorizedKey = authorizedKey;
  o.ForceCommand = forceCommand;
  return o;
}

using ::testing::HasSubstr;
using ::testing::Not;

// Every session test asserts in SetUp that this binary is executable, so an unbuilt simulator
// fails each test at once instead of failing inside sshd.
QString SimPath() { return BinaryDir() + QStringLiteral("/tools/modemsim/quellar-modemsim"); }

const QString kPassword = QString::fromLatin1(kSshdTestPassword);
// The leading space lets the flags be appended straight after SimPath() into one forced command
// line; the telnet comparison strips " --stdio" from it and splits the rest on spaces to pass as
// separate arguments.
const QString kSimArgs = QStringLiteral(" --stdio --login shell --step-seconds 10 --resync-every -1");

SshHostKey KeyOf(const SshdServer &server) {
  SshHostKey key;
  key.Host = QStringLiteral("127.0.0.1");
  key.Port = uint16_t(server.Port());
  key.Type = server.HostKeyType();
  key.Base64 = server.HostKeyBase64();
  return key;
}

// Known hosts ------------------------------------------------------------------------------

TEST(SshHostKeysTest, LookupTellsKnownUnknownAndChangedPerModem) {
  QTemporaryDir dir;
  const QString file = dir.filePath("known_hosts");
  // The fingerprint is set here but never written to the file, so the later cases with empty
  // fingerprints still match on host, port, type and key text alone.
  const SshHostKey a{"192.168.1.1", 22, "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKeyA", "SHA256:a"};
  EXPECT_EQ(CheckHostKey(file, a), HostKeyMatch::Unknown);  // no file yet

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file mixes a comment line, a plain name (port 22 implied), a bracketed name:port followed
  // by a second comma-separated name and a trailing comment, and a line with too few fields. The
  // lookups below must get past the comment and the broken line.
  f.write("# trusted modems\n"
          "192.168.1.1 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKeyA\n"
          "[10.0.0.138]:2222,10.0.0.139 ecdsa-sha2-nistp256 AAAAE2VjZHNhKeyB comment\n"
          "broken line\n");
  f.close();
  struct Case {
    const char *name;
    SshHostKey key;
    HostKeyMatch expected;
  };
  const std::vector<Case> cases = {
      {"the recorded key", a, HostKeyMatch::Known},
      {"another key of the same type", {"192.168.1.1", 22, "ssh-ed25519", "AAAAC3NzaOther", ""}, HostKeyMatch::Changed},
      {"a key of another type", {"192.168.1.1", 22, "ssh-rsa", "AAAAB3NzaC1yc2E", ""}, HostKeyMatch::Changed},
      {"the same address on another port", {"192.168.1.1", 2222, "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKeyA", ""},
       HostKeyMatch::Unknown},
      {"a port in brackets", {"10.0.0.138", 2222, "ecdsa-sha2-nistp256", "AAAAE2VjZHNhKeyB", ""}, HostKeyMatch::Known},
      {"the second name of a line, port 22", {"10.0.0.139", 22, "ecdsa-sha2-nistp256", "AAAAE2VjZHNhKeyB", ""},
       HostKeyMatch::Known},
      {"a name that only starts like one", {"192.168.1.10", 22, "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKeyA", ""},
       HostKeyMatch::Unknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckHostKey(file, c.key), c.expected);
  }
}

TEST(SshHostKeysTest, RecordingReplacesThatModemOnlyAndKeepsTheFilePrivate) {
  QTemporaryDir dir;
  const QString file = dir.filePath("known_hosts");
  const SshHostKey first{"192.168.1.1", 22, "ssh-ed25519", "AAAAFirst", "SHA256:1"};
  const SshHostKey other{"192.168.1.254", 2200, "ssh-rsa", "AAAAOther", "SHA256:2"};
  const SshHostKey second{"192.168.1.1", 22, "ecdsa-sha2-nistp256", "AAAASecond", "SHA256:3"};
  // Recording the same host and port again drops its old line and appends the new one at the end.
  // That is why the expected file below lists other first, then second.
  ASSERT_TRUE(RecordHostKey(file, first));
  ASSERT_TRUE(RecordHostKey(file, other));
  ASSERT_TRUE(RecordHostKey(file, second));
  EXPECT_EQ(CheckHostKey(file, second), HostKeyMatch::Known);
  EXPECT_EQ(CheckHostKey(file, first), HostKeyMatch::Changed);
  EXPECT_EQ(CheckHostKey(file, other), HostKeyMatch::Known);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Port 2200 is written in bracket form and port 22 plain; only host, type and key are stored.
  EXPECT_EQ(f.readAll(), "[192.168.1.254]:2200 ssh-rsa AAAAOther\n192.168.1.1 ecdsa-sha2-nistp256 AAAASecond\n");
  // On Unix Qt reports the User flags as a mirror of the Owner ones, so this is owner read and
  // write only, with nothing for group or others.
  EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

  // A path that is no regular file trusts nothing and is not replaced.
  const QString folder = dir.filePath("folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  QString problem;
  // The path is a directory, so it counts as unreadable rather than as an empty file, and the
  // out-parameter carries text explaining why.
  EXPECT_EQ(CheckHostKey(folder, first, &problem), HostKeyMatch::Unreadable);
  EXPECT_FALSE(problem.isEmpty());
  EXPECT_FALSE(RecordHostKey(folder, first, &problem));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Sessions over sshd -----------------------------------------------------------------------

class SshSessionTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the client keys and one sshd are shared by every test. They are
  // created on the heap so they outlive each test, and TearDownTestSuite deletes them.
  static void SetUpTestSuite() {
    keys_ = new QTemporaryDir;
    // The test user reads nothing here; the keys are ours (the client's).
    QString error;
    // Returns the public half as text, or empty with error set; the empty passphrase leaves the
    // private key unencrypted. This text becomes the server's authorised key below.
    const QString pub = SshdServer::MakeKeyPair(keys_->filePath("client"), "ed25519", "", &error);
    ASSERT_FALSE(pub.isEmpty()) << error.toStdString();
    // The stranger pair is never authorised on any server, so logging in with it must be refused.
    ASSERT_FALSE(SshdServer::MakeKeyPair(keys_->filePath("stranger"), "ed25519", "", &error).isEmpty());
    // The same authorised key, encrypted: its passphrase goes in the password field.
    ASSERT_TRUE(QFile::copy(keys_->filePath("client"), keys_->filePath("locked")));
    QProcess keygen;
    // ssh-keygen -p rewrites the copy in place, from old passphrase -P "" to new -N "key-phrase".
    // As a result locked holds the same key as client, only encrypted.
    keygen.start("/usr/bin/ssh-keygen", {"-q", "-p", "-N", "key-phrase", "-P", "", "-f", keys_->filePath("locked")});
    ASSERT_TRUE(keygen.waitForFinished() && keygen.exitCode() == 0) << keygen.readAll().toStdString();
    // The server is started last because its authorised key is the public half made above.
    server_ = new SshdServer(SshdWith(SimPath() + kSimArgs, pub));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete keys_;
  }

  // knownHosts_ lives in a fresh per-test directory, so every test starts with the shared server's
  // key trusted. Tests that start their own servers or proxies record those separately.
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(SimPath()).isExecutable()) << "quellar-modemsim is not built";
    ASSERT_TRUE(server_->Error().isEmpty()) << server_->Error().toStdString();
    ASSERT_TRUE(RecordHostKey(knownHosts_, KeyOf(*server_)));
  }

  // A port of 0 means the shared server. commands defaults to the full xdslcmd set.
  SessionResult Run(const QString &password, const QString &keyFile = {}, uint16_t port = 0,
                    const std::optional<CommandSet> &commands = std::nullopt) {
    // Marks where this run's log lines begin, so Messages() shows only what this Run logged.
    logged_ = log.Lines().size();
    LoginDetails login;
    login.Host = QStringLiteral("127.0.0.1");
    login.Port = port ? port : uint16_t(server_->Port());
    login.LoginName = QStringLiteral("quellartest");
    login.Password = password;
    login.UseShell = true;
    login.ShellCommand = QStringLiteral("sh");
    // Each session builds its own SshLink from the same name, password, key file and per-test
    // known hosts. The callback collects every host key handed on as unknown, and the command text
    // is what the unknown-key message is expected to contain.
    form.SetLinkFactory([this, password, keyFile] {
      SshLinkOptions o{QStringLiteral("quellartest"), password, keyFile, knownHosts_,
                       QStringLiteral("run the accepting command"),
                       [this](const SshHostKey &key) { unknownKeys.push_back(key); }};
      return std::make_unique<SshLink>(o);
    });
    // Resets the form's carried-over state before each run, so a session that follows another
    // still sends the full command set.
    form.ModeClass = -1;
    form.QlnCollected = form.HlogCollected = false;
    return form.RunSampleSession(login, commands ? *commands : AllCommands("xdslcmd"));
  }
  std::string Messages() const {
    QStringList texts;
    // Each log line's first tab-separated field is dropped, keeping only the message text.
    for (const QString &line : log.Lines().mid(logged_)) texts << line.section(u'\t', 1);
    return texts.join(u'\n').toStdString();
  }

  static inline SshdServer *server_ = nullptr;
  static inline QTemporaryDir *keys_ = nullptr;
  QTemporaryDir dir_;
  // dir_ is declared before this member so the directory exists when the path is taken from it.
  QString knownHosts_ = dir_.filePath("known_hosts");
  EventLog log;
  // log is declared before form, so it is constructed first and the form can be given it.
  TTelnetForm form{log};
  qsizetype logged_ = 0;
  std::vector<SshHostKey> unknownKeys;
};

TEST_F(SshSessionTest, PasswordAndKeyLoginsCollectWhatTelnetCollects) {
  // The same simulator over telnet, for the outputs to compare with.
  QProcess telnetSim;
  // The same simulator and flags without --stdio, listening on a port of its own choosing, with
  // admin/admin as its telnet login.
  telnetSim.start(SimPath(), QString(kSimArgs).remove(" --stdio").split(u' ', Qt::SkipEmptyParts) +
                                 QStringList{"--port", "0", "--user", "admin", "--password", "admin"});
  ASSERT_TRUE(telnetSim.waitForStarted());
  // Waits up to 5 s at a time until a whole line is available; the simulator's first line carries
  // its port after a colon.
  while (!telnetSim.canReadLine() && telnetSim.waitForReadyRead(5000)) {
  }
  // If no line arrived, the section is empty and toUInt gives 0, which the next assertion catches.
  const uint16_t telnetPort = uint16_t(QString::fromLatin1(telnetSim.readLine()).section(u':', 1).trimmed().toUInt());
  ASSERT_NE(telnetPort, 0);
  LoginDetails telnetLogin;
  telnetLogin.Host = QStringLiteral("127.0.0.1");
  telnetLogin.Port = telnetPort;
  telnetLogin.LoginName = telnetLogin.Password = QStringLiteral("admin");
  telnetLogin.UseShell = true;
  telnetLogin.ShellCommand = QStringLiteral("sh");
  EventLog telnetLog;
  TTelnetForm telnet(telnetLog);
  // The telnet run is the reference: each SSH case below must reproduce its outputs exactly.
  ASSERT_EQ(telnet.RunSampleSession(telnetLogin, AllCommands("xdslcmd")), ev::None) << telnetLog.Text().toStdString();
  telnetSim.terminate();
  telnetSim.waitForFinished();

  struct Case {
    const char *name;
    QString password;
    QString keyFile;
  };
  const std::vector<Case> cases = {
      {"password", kPassword, {}},
      {"key", {}, keys_->filePath("client")},
      {"encrypted key, passphrase in the password field", QStringLiteral("key-phrase"), keys_->filePath("locked")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT stops at the first login method that fails, printing both the messages and the raw
    // receive buffer.
    ASSERT_EQ(Run(c.password, c.keyFile), ev::None) << Messages() << "\n" << form.ReceiveBuffer.toStdString();
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(form.Prompt, "#");
    // Every output byte for byte as over telnet: the terminal adds and loses nothing.
    for (const auto &[ssh, tel] : {std::pair{&form.StatsOutput, &telnet.StatsOutput}, {&form.BitsOutput, &telnet.BitsOutput},
                                   {&form.SnrOutput, &telnet.SnrOutput}, {&form.PbParamsOutput, &telnet.PbParamsOutput},
                                   {&form.TrafficOutput, &telnet.TrafficOutput}, {&form.UptimeOutput, &telnet.UptimeOutput},
                                   {&form.VersionOutput, &telnet.VersionOutput}})
      EXPECT_EQ(ssh->toStdString(), tel->toStdString());
    // Guards the byte-for-byte comparison against passing merely because both sides are empty.
    EXPECT_THAT(form.StatsOutput.toStdString(), HasSubstr("Showtime"));
  }
  // SetUp recorded the server's key, so none of the three logins should have been asked about an
  // unknown key.
  EXPECT_TRUE(unknownKeys.empty());
}

TEST_F(SshSessionTest, RefusalsEndTheSessionWithTheirResultAndMessage) {
  SshHostKey other = KeyOf(*server_);
  // Same type, different key text: CheckHostKey reports Changed for the server's real key.
  other.Base64 = QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIOtherKeyOtherKeyOtherKeyOtherKeyOtherKey0");
  struct Case {
    const char *name;
    QString password;
    QString keyFile;
    std::function<void()> hosts;  // what known_hosts holds
    SessionResult result;
    const char *message;
    bool asked;  // the unknown key was handed on to be asked about
  };
  const std::vector<Case> cases = {
      {"wrong password", QStringLiteral("not-the-password"), {}, [] {}, ev::IncorrectLogin,
       "refused the SSH login of \"quellartest\": wrong login name or password", false},
      {"key the server does not know", {}, keys_->filePath("stranger"), [] {}, ev::IncorrectLogin,
       "refused the SSH login of \"quellartest\" with the key file", false},
      {"encrypted key without its passphrase", {}, keys_->filePath("locked"), [] {}, ev::IncorrectLogin,
       "cannot be read", false},
      {"unknown host key", kPassword, {}, [this] { QFile::remove(knownHosts_); }, ev::UnableToLogin,
       "is not known", true},
      {"changed host key", kPassword, {}, [&] { ASSERT_TRUE(RecordHostKey(knownHosts_, other)); }, ev::UnableToLogin,
       "has CHANGED", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the server's key being trusted. Its hosts step then removes the file,
    // giving an unknown key, or replaces the record with the other key, giving a changed one.
    ASSERT_TRUE(RecordHostKey(knownHosts_, KeyOf(*server_)));
    c.hosts();
    unknownKeys.clear();
    EXPECT_EQ(Run(c.password, c.keyFile), c.result);
    EXPECT_THAT(Messages(), HasSubstr(c.message));
    // Neither the password nor the key passphrase may appear in any logged message.
    EXPECT_THAT(Messages(), Not(HasSubstr(kPassword.toStdString())));
    EXPECT_THAT(Messages(), Not(HasSubstr("key-phrase")));
    EXPECT_TRUE(form.StatsOutput.isEmpty());
    // ASSERT rather than EXPECT, so unknownKeys[0] below is only read when exactly one key was
    // handed on.
    ASSERT_EQ(unknownKeys.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      // The message and the question name the key the server really has.
      EXPECT_EQ(unknownKeys[0].Base64, server_->HostKeyBase64());
      EXPECT_TRUE(unknownKeys[0].Fingerprint.startsWith("SHA256:"));
      EXPECT_THAT(Messages(), HasSubstr(unknownKeys[0].Fingerprint.toStdString()));
      EXPECT_THAT(Messages(), HasSubstr("run the accepting command"));
    }
  }
  // A changed key was never recorded over the one trusted.
  EXPECT_EQ(CheckHostKey(knownHosts_, other), HostKeyMatch::Known);
}

TEST_F(SshSessionTest, ModemsThatStallEndAtTheirDeadline) {
  // Accepts the connection and never speaks SSH.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A zero port in addr lets the kernel pick a free one; getsockname then reads back the chosen
  // port.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  // The socket is never accepted on; the kernel's backlog completes the TCP connection, but no SSH
  // banner is ever sent.
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
  EXPECT_EQ(Run(kPassword, {}, ntohs(addr.sin_port)), ev::UnableToLogin);
  EXPECT_THAT(Messages(), HasSubstr("did not complete the SSH connection in time"));
  // Closed only after Run, so the connection stays open but silent for the whole attempt.
  close(listener);

  // Logs in over SSH, then the modem's shell prints nothing.
  SshdServer silent(SshdWith(SimPath() + kSimArgs + " --fault silent"));
  ASSERT_TRUE(silent.Error().isEmpty()) << silent.Error().toStdString();
  // This server has its own port, so its host key needs a record of its own.
  ASSERT_TRUE(RecordHostKey(knownHosts_, KeyOf(silent)));
  EXPECT_EQ(Run(kPassword, {}, uint16_t(silent.Port())), ev::UnableToLogin) << Messages();
  EXPECT_TRUE(form.StatsOutput.isEmpty());

  // Logs in, then stops in the middle of the statistics: the command phase's deadline ends it.
  SshdServer partial(SshdWith(SimPath() + kSimArgs + " --fault partial"));
  ASSERT_TRUE(partial.Error().isEmpty()) << partial.Error().toStdString();
  ASSERT_TRUE(RecordHostKey(knownHosts_, KeyOf(partial)));
  // Login succeeds here, so the failure is reported as missing statistics rather than as a login
  // failure.
  EXPECT_EQ(Run(kPassword, {}, uint16_t(partial.Port())), ev::NoStatsReceived) << Messages();
  EXPECT_THAT(Messages(), HasSubstr("Timeout while retrieving stats"));
}

// tests/support/slowproxy.py in front of a server: slow answers, or a stall at one point.
class SlowProxy {
 public:
  // The proxy's stderr is discarded. Callers assert the port StartListening returns is positive
  // before using it.
  SlowProxy(int target, const QStringList &how) {
    process_.setStandardErrorFile(QProcess::nullDevice());
    port_ = StartListening(process_, QStringLiteral("/usr/bin/python3"),
                           QStringList{SupportPath("slowproxy.py"), "--target", QString::number(target)} + how);
  }
  ~SlowProxy() {
    // Killed and reaped, waiting up to 3 s, so no proxy process outlives its case.
    process_.kill();
    process_.waitForFinished(3000);
  }
  uint16_t Port() const { return uint16_t(port_); }

 private:
  QProcess process_;
  int port_ = 0;
};

TEST_F(SshSessionTest, EachStepOfTheHandshakeHasADeadlineOfItsOwn) {
  const struct {
    const char *name;
    QStringList how;
    const char *stalledIn;  // empty: logs in
  } cases[] = {
      {"every answer 0.45 s late", {"--delay", "0.45"}, ""},
      {"stalls after its banner", {"--stall-at", "banner"}, "key exchange"},
      {"stalls after the key exchange", {"--stall-at", "newkeys"}, "login"},
  };
  // Each stalled case must fail between 3 and 6 s. The slow case must connect even though its
  // whole handshake takes longer than 3 s.
  constexpr int kStepMs = 3000;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SlowProxy proxy(server_->Port(), c.how);
    ASSERT_GT(proxy.Port(), 0);
    SshHostKey key = KeyOf(*server_);
    key.Port = proxy.Port();
    // The client checks the key under the address and port it dials, so the server's key is
    // recorded under the proxy's port.
    ASSERT_TRUE(RecordHostKey(knownHosts_, key));

    // Built directly with no accept-command text and no unknown-key callback; only the connection
    // handshake is under test.
    SshLink link(SshLinkOptions{QStringLiteral("quellartest"), kPassword, {}, knownHosts_, {}, {}});
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.0.1"), proxy.Port()));
    QElapsedTimer took;
    took.start();
    // The deadline passed in is only 3 s away, yet the delayed case is expected to connect after
    // more than 3 s. Each handshake step is held to its own limit, not to this single deadline.
    const bool up = link.WaitConnected(Clock::System().SteadyMs() + kStepMs);
    const qint64 ms = took.elapsed();
    // An empty stalledIn, whose first character is NUL, marks the case that must log in.
    if (!*c.stalledIn) {
      EXPECT_TRUE(up) << link.ErrorText().toStdString();
      // Longer than the one budget the whole handshake once had: only steps of their own
      // let this modem in.
      EXPECT_GT(ms, kStepMs);
    } else {
      EXPECT_FALSE(up);
      // The message names the stalled step and the address in bracketed host:port form.
      EXPECT_EQ(link.ErrorText().toStdString(), QStringLiteral("The modem/router [127.0.0.1]:%1 did not complete the SSH %2 in time")
                                                    .arg(proxy.Port())
                                                    .arg(QLatin1String(c.stalledIn))
                                                    .toStdString());
      EXPECT_GE(ms, kStepMs);
      EXPECT_LT(ms, 2 * kStepMs);
    }
  }

  // The whole sample through the slow modem: logged in, and the statistics read.
  SlowProxy slow(server_->Port(), {"--delay", "0.45"});
  SshHostKey key = KeyOf(*server_);
  key.Port = slow.Port();
  ASSERT_TRUE(RecordHostKey(knownHosts_, key));
  ModemProfile profile;
  profile.Commandbox = FindToolIndex("xdslcmd");
  MonitorItems statsOnly;
  // Fewer commands means fewer 0.45 s answers through the proxy, while the statistics command is
  // still sent.
  statsOnly.DoBitloading = statsOnly.DoFirmware = statsOnly.DoVendor = statsOnly.DoSysuptime = statsOnly.DoVectoring = false;
  PerToneStoreOptions store;
  const CommandSet few = *BuildCommandSet(profile, statsOnly, TrafficCommandOptions{}, store);
  EXPECT_EQ(Run(kPassword, {}, slow.Port(), few), ev::None) << Messages();
  EXPECT_THAT(form.StatsOutput.toStdString(), HasSubstr("Showtime"));
}

// A server that asks for the password by keyboard-interactive prompts only (PAM), as many
// embedded servers do.
TEST_F(SshSessionTest, KeyboardInteractiveServersGetThePasswordAndNeverAPassphrase) {
  // No AuthorizedKey is given, so on this server only the password can log in.
  SshdOptions o = SshdWith(SimPath() + kSimArgs);
  o.KeyboardInteractive = true;
  SshdServer pam(o);
  ASSERT_TRUE(pam.Error().isEmpty()) << pam.Error().toStdString();
  ASSERT_TRUE(RecordHostKey(knownHosts_, KeyOf(pam)));
  const struct {
    const char *name;
    QString password, keyFile;
    SessionResult result;
    const char *message;
    int keyboardAttempts;  // keyboard-interactive logins the server saw
  } cases[] = {
      {"the right password", kPassword, {}, ev::None, "", 1},
      {"a wrong password is given once, not again", QStringLiteral("not-the-password"), {}, ev::IncorrectLogin,
       "wrong login name or password", 1},
      {"a key file's passphrase stays with the key", QStringLiteral("key-phrase"), keys_->filePath("locked"),
       ev::IncorrectLogin, "with the key file", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // sshd logs each keyboard-interactive login it saw end, accepted or failed, and then,
    // once the connection is gone, that it closed.
    const QRegularExpression ended(QStringLiteral("(Accepted|Failed) keyboard-interactive"));
    const QRegularExpression closed(QStringLiteral("Connection closed by|Disconnected from"));
    // Both counts are taken before the run, so the differences below belong to this run alone.
    const qsizetype before = pam.Log().count(ended);
    const qsizetype connections = pam.Log().count(closed);
    EXPECT_EQ(Run(c.password, c.keyFile, uint16_t(pam.Port())), c.result) << Messages() << pam.Log().toStdString();
    EXPECT_THAT(Messages(), HasSubstr(c.message));
    EXPECT_THAT(Messages(), Not(HasSubstr(c.password.toStdString())));
    // sshd may log the end of the attempt after the client has already returned. Counting only
    // after the close line appears ensures the attempt count is complete.
    EXPECT_TRUE(WaitFor([&] { return pam.Log().count(closed) > connections; }, 10000)) << pam.Log().toStdString();
    // A wrong password is offered to keyboard-interactive once, not retried. The locked key's
    // passphrase never reaches the prompt at all, giving 0 attempts.
    EXPECT_EQ(pam.Log().count(ended) - before, c.keyboardAttempts) << pam.Log().toStdString();
    if (c.result == ev::None) {
      EXPECT_THAT(form.StatsOutput.toStdString(), HasSubstr("Showtime"));
    }
  }
}

}  // namespace
}  // namespace quellar::test
