// The telnet session over real loopback sockets: option negotiation and raw bytes, hostile
// modems, the worker thread of TTelnetForm, and a real telnet daemon.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "common/eventlog.h"
#include "modem/telnetform.h"
#include "support/testsupport.h"
#include "telnet_loopback.h"

namespace quellar::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The statistics fixture is read once, as Latin-1 bytes, so the loopback modems can send it
// unchanged and the tests can compare StatsOutput.toLatin1() with it byte for byte.
const QByteArray kStats = ReadFixture(QStringLiteral("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt")).toLatin1();

// A plain login with only the statistics command: the shortest complete sample.
LoginDetails PlainLogin(uint16_t port) {
  // The name "admin" and password "pw" are the two lines PlayLogin expects. If either changes
  // here, every PlayLogin call returns false.
  LoginDetails login;
  login.Host = QStringLiteral("127.0.0.1");
  login.Port = port;
  login.LoginName = QStringLiteral("admin");
  login.Password = QStringLiteral("pw");
  return login;
}

// The tests expect these commands to send nothing but the statistics command: the modems read
// exactly one command line, and VendorOutput stays "Not monitored".
CommandSet StatsOnly() {
  CommandSet c;
  // Assigning through the MonitorItems base resets only the inherited monitor flags to their
  // defaults. The explicit falses and the command text below then set the rest.
  static_cast<MonitorItems &>(c) = MonitorItems{};
  c.DoBitloading = c.DoFirmware = c.DoVendor = c.DoSysuptime = c.DoVectoring = false;
  c.StatsCommand = QStringLiteral("xdslcmd info --stats");
  return c;
}

// Plays "Login: ", "Password: " and the prompt; true when the client got that far.
bool PlayLogin(LoopbackModem::Peer &peer) {
  // The chain short-circuits. A failed write or an unexpected line stops the dialogue and returns
  // false, so the caller's modem gives up instead of playing on out of step.
  return peer.Write("Login: ") && peer.ReadLine() == "admin" && peer.Write("Password: ") &&
         peer.ReadLine() == "pw" && peer.Write("\r\n# ");
}

class SocketSessionTest : public ::testing::Test {
 protected:
  SocketSessionTest() {
    form.ModeClass = 0;  // ADSL: no band parameters
  }
  SessionResult Run(uint16_t port) { return form.RunSampleSession(PlainLogin(port), StatsOnly()); }
  // section(u'\t', 1) keeps everything from the second tab-separated field on. Each line's first
  // field is dropped, and the assertions compare only the message text.
  QStringList Messages() const {
    QStringList texts;
    for (const QString &line : log.Lines()) texts << line.section(u'\t', 1);
    return texts;
  }

  // The log is declared before the form, so it is built first and outlives the form, which is
  // constructed with a reference to it.
  EventLog log;
  TTelnetForm form{log};
};

TEST_F(SocketSessionTest, NegotiationIsDeclinedEveryByteKeptAndTheSessionClosedGracefully) {
  // NUL is telnet padding and goes; 0xFF travels doubled; broken UTF-8 stays as it came.
  const QByteArray odd = QByteArray("Vendor:\xc3\x28\xff|", 11) + QByteArray("A\0B", 3);
  // A telnet data byte 0xFF travels as 0xFF 0xFF. The modem sends the doubled form, and the
  // expected StatsOutput below holds it single again.
  QByteArray sentOdd = odd;
  sentOdd.replace("\xff", "\xff\xff");
  QByteArray negotiation;
  bool closed = false;
  {
    // The peer copies what it saw into negotiation and closed. Those are read only after this
    // block, once the modem has been destroyed.
    LoopbackModem modem([&](LoopbackModem::Peer &peer) {
      peer.Write("\xff\xfd\x18"    // DO TERMINAL-TYPE
                 "\xff\xfd\x1f"    // DO NAWS
                 "\xff\xfb\x01"    // WILL ECHO
                 "\xff\xfb\x03");  // WILL SUPPRESS-GO-AHEAD
      if (!PlayLogin(peer) || peer.ReadLine() != "xdslcmd info --stats") return;
      // The modem echoes the command as a terminal would and ends with "\r\n# ". The expected
      // StatsOutput therefore starts with the echo and ends with the prompt.
      peer.Write("xdslcmd info --stats\r\n" + sentOdd + "\r\n" + kStats + "\r\n# ");
      peer.ReadLine();  // until the client closes
      negotiation = peer.negotiation;
      closed = peer.closedByClient;
    });
    ASSERT_EQ(Run(modem.Port()), ev::None) << Messages().join('\n').toStdString();
  }
  // The NUL of "A\0B" is gone, 0xFF is single again, and the invalid UTF-8 pair 0xC3 0x28 is still
  // there. Comparing as Latin-1 keeps every byte value visible.
  EXPECT_EQ(form.StatsOutput.toLatin1(),
            "xdslcmd info --stats\r\nVendor:\xc3\x28\xff|AB\r\n" + kStats + "\r\n# ");
  // The client refuses to do terminal type and window size itself, and accepts the modem's echo
  // and suppress-go-ahead.
  EXPECT_EQ(negotiation, QByteArray("\xff\xfc\x18"     // WONT TERMINAL-TYPE
                                    "\xff\xfc\x1f"     // WONT NAWS
                                    "\xff\xfd\x01"     // DO ECHO
                                    "\xff\xfd\x03"));  // DO SUPPRESS-GO-AHEAD
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// Each case logs in normally, then misbehaves after the statistics command has been read. Each
// must end in NoStatsReceived with a specific message plus the timeout message.
TEST_F(SocketSessionTest, HostileModems) {
  struct Case {
    const char *name;
    std::function<void(LoopbackModem::Peer &)> afterStatsCommand;
    SessionResult result;
    const char *message;  // the start of one of the messages logged
  };
  const std::vector<Case> cases = {
      {"10 MB without a prompt",
       [](LoopbackModem::Peer &peer) {
         const QByteArray block(64 * 1024, 'A');
         // 160 writes of 64 KiB make 10 MiB. The loop stops early once a write fails because the
         // client has already given up and closed.
         for (int i = 0; i < 160 && peer.Write(block); ++i) {
         }
       },
       ev::NoStatsReceived, "The modem/router printed more than 1 MiB without its prompt; that output was abandoned"},
      {"closed in the middle of the output",
       [](LoopbackModem::Peer &peer) { peer.Write(kStats.left(kStats.size() / 2)); },
       ev::NoStatsReceived, "Telnet connection lost: Connection closed by the modem/router"},
      {"endless negotiation instead of output",  // unread answers make the close a reset
       [](LoopbackModem::Peer &peer) {
         QByteArray flood;
         // 20,000 three-byte WILL requests for options 100 to 199 make 60,000 bytes. Only the
         // message prefix is checked because the close may surface as a reset.
         for (int i = 0; i < 20000; ++i) flood += QByteArray("\xff\xfb") + char(100 + i % 100);
         peer.Write(flood);
       },
       ev::NoStatsReceived, "Telnet connection lost: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's log keeps growing across cases, so the count taken here lets mid(logged) keep
    // only this case's messages.
    const qsizetype logged = log.Lines().size();
    // The placeholder proves that a failed session leaves the previous StatsOutput untouched.
    form.StatsOutput = QStringLiteral("earlier");
    LoopbackModem modem([&](LoopbackModem::Peer &peer) {
      if (PlayLogin(peer) && peer.ReadLine()) c.afterStatsCommand(peer);
    });
    EXPECT_EQ(Run(modem.Port()), c.result);
    const QStringList messages = Messages().mid(logged);
    std::vector<std::string> texts;
    for (const QString &m : messages) texts.push_back(m.toStdString());
    EXPECT_THAT(texts, Contains(StartsWith(c.message)));
    EXPECT_THAT(messages, Contains("Timeout while retrieving stats"));
    EXPECT_EQ(form.StatsOutput, "earlier");
    // The buffer may overshoot kMaxOutputBytes by at most one 64 KiB block, the size of a single
    // write in the first case.
    EXPECT_LE(form.ReceiveBuffer.size(), kMaxOutputBytes + 64 * 1024);
  }
}

TEST_F(SocketSessionTest, NegotiationFloodBeforeTheBannerIsAbsorbed) {
  LoopbackModem modem([&](LoopbackModem::Peer &peer) {
    QByteArray flood;
    for (int i = 0; i < 50000; ++i) flood += QByteArray("\xff\xfb") + char(100 + i % 100);
    // 150,000 bytes of WILL requests come first. Then a subnegotiation for option 0x18 carries
    // 40,000 bytes of payload before IAC SE. All of it comes before the login prompt and must be
    // swallowed without ending the session.
    peer.Write(flood + "\xff\xfa\x18\x01" + QByteArray(40000, 'x') + "\xff\xf0");
    if (!PlayLogin(peer) || !peer.ReadLine()) return;
    // There is no command echo here, so the expected StatsOutput starts with "\r\n" and carries no
    // trace of the flood.
    peer.Write("\r\n" + kStats + "\r\n# ");
    peer.ReadLine();
  });
  EXPECT_EQ(Run(modem.Port()), ev::None);
  EXPECT_EQ(form.StatsOutput.toLatin1(), "\r\n" + kStats + "\r\n# ");
}

// The time of day in the banner holds a ":" and comes a moment before the prompt.
TEST_F(SocketSessionTest, PromptIsChosenAfterTheWholeBanner) {
  LoopbackModem modem([&](LoopbackModem::Peer &peer) {
    peer.Write("\r\nBusyBox v1.9.1 (2013-08-29 11:15:00 CST) built-in shell (ash)\r\n");
    // The pause makes the banner, with its ":" in the time of day, arrive in a read of its own.
    // Taking the last character of that chunk as the prompt would be wrong.
    QThread::msleep(10);
    if (!peer.Write("Enter 'help' for a list of built-in commands.\r\n\r\n# ") || !peer.ReadLine()) return;
    peer.Write("xdslcmd info --stats\r\n" + kStats + "\r\n# ");
    peer.ReadLine();
  });
  LoginDetails login = PlainLogin(modem.Port());
  // With no login name or password the client goes straight to waiting for the shell prompt. This
  // modem never asks for either.
  login.LoginName.clear();
  login.Password.clear();
  EXPECT_EQ(form.RunSampleSession(login, StatsOnly()), ev::None);
  // The chosen prompt is the "#" of the final "\r\n# ", without the trailing space.
  EXPECT_EQ(form.Prompt, "#");
}

TEST(SocketTelnetLinkTest, ConnectingWaitingAndClosing) {
  const Clock &clock = Clock::System();
  {
    SocketTelnetLink link;
    // A name with an empty label fails at once in Connect, before any connection attempt, and the
    // error text says why.
    EXPECT_FALSE(link.Connect(QStringLiteral("modem..invalid"), 23));
    EXPECT_THAT(link.ErrorText().toStdString(), HasSubstr("Invalid modem/router address"));
  }
  uint16_t closedPort = 0;
  {
    LoopbackModem modem([](LoopbackModem::Peer &peer) {
      peer.Write("Login: ");
      peer.ReadLine(2000);  // then close
    });
    // The port is kept so it can be tried again once this modem is gone and nothing listens on it.
    closedPort = modem.Port();
    SocketTelnetLink link;
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.0.1"), modem.Port()));
    // Deadlines are absolute steady-clock milliseconds, for example now + 3000, not durations.
    ASSERT_TRUE(link.WaitConnected(clock.SteadyMs() + 3000));
    QByteArray text;
    EXPECT_EQ(link.Receive(text, clock.SteadyMs() + 3000), LinkStatus::Ok);
    EXPECT_EQ(text, "Login: ");
    // With nothing pending, a 20 ms deadline gives TimedOut. That is distinct from Closed, which
    // needs the peer to hang up.
    EXPECT_EQ(link.Receive(text, clock.SteadyMs() + 20), LinkStatus::TimedOut);
    EXPECT_TRUE(link.Send("bye\r\n"));
    // The peer's ReadLine returns on "bye", its function ends, and the connection closes. Receive
    // reports Closed and IsConnected turns false.
    EXPECT_EQ(link.Receive(text, clock.SteadyMs() + 3000), LinkStatus::Closed);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.Send("more\r\n"));
  }
  SocketTelnetLink refused;  // nothing listens there any more
  // Connect succeeds for a port that refuses. The refusal only shows when WaitConnected is asked.
  ASSERT_TRUE(refused.Connect(QStringLiteral("127.0.0.1"), closedPort));
  EXPECT_FALSE(refused.WaitConnected(clock.SteadyMs() + 3000));
}

// Runs the event loop until `done` or 20 s.
template <typename Done>
void SpinUntil(Done done) {
  // done() is polled every 5 ms. The 20 s single shot ends the loop silently, so the caller must
  // check its own condition afterwards.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST_F(SocketSessionTest, StartSampleRunsOffTheMainThreadAndReportsBack) {
  LoopbackModem modem([&](LoopbackModem::Peer &peer) {
    if (!PlayLogin(peer) || !peer.ReadLine()) return;
    QThread::msleep(300);  // a slow modem: the interface keeps running meanwhile
    peer.Write("xdslcmd info --stats\r\n" + kStats.left(kStats.size() / 2));  // then hangs up
  });
  // The ticker runs on the main thread. About 30 ticks fit into the modem's 300 ms pause, so more
  // than 5 shows the event loop kept running while the session worked.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  int finished = -1;
  QThread *finishedOn = nullptr;
  // The thread the slot runs on is recorded, so the test can check that the result is reported on
  // the main thread.
  QObject::connect(&form, &TTelnetForm::SessionFinished, [&](int result) {
    finished = result;
    finishedOn = QThread::currentThread();
  });

  ASSERT_TRUE(form.StartSample(PlainLogin(modem.Port()), StatsOnly()));
  // While the worker runs, starting another session fails, and a synchronous RunSession returns
  // PreviousSampleStillBeingProcessed instead of running.
  EXPECT_TRUE(form.Busy());
  EXPECT_FALSE(form.StartSession());
  EXPECT_EQ(form.RunSession(), ev::PreviousSampleStillBeingProcessed);
  SpinUntil([&] { return finished >= 0; });

  EXPECT_EQ(finished, ev::NoStatsReceived);
  EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread());
  EXPECT_FALSE(form.Busy());
  EXPECT_GT(ticks, 5);
  EXPECT_EQ(form.Result, ev::NoStatsReceived);
  EXPECT_TRUE(form.ReceiveBuffer.startsWith("xdslcmd info --stats\r\n"));
  // The dialogue's messages reach the log on its own thread, in order.
  EXPECT_EQ(Messages(), (QStringList{"Telnet connection lost: Connection closed by the modem/router",
                                     "Timeout while retrieving stats"}));
}

TEST_F(SocketSessionTest, DestroyingTheFormCancelsItsSession) {
  LoopbackModem modem([](LoopbackModem::Peer &peer) { peer.ReadLine(5000); });  // never greets
  // A form of its own, not the fixture's, so it can be destroyed in the middle of a session.
  auto busy = std::make_unique<TTelnetForm>(log);
  ASSERT_TRUE(busy->StartSample(PlainLogin(modem.Port()), StatsOnly()));
  // 50 ms gives the worker time to connect and sit waiting for a login prompt that never comes.
  QThread::msleep(50);
  busy.reset();  // must neither wait out the login deadline nor touch the dead object
  // Processing events lets any queued report from the cancelled session arrive. The empty log then
  // shows the cancellation logged nothing.
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.Lines().isEmpty());
}

// busybox telnetd runs our login script on a pseudo-terminal, as a modem runs its CLI.
TEST_F(SocketSessionTest, LogsInToARealTelnetDaemon) {
  const QString busybox = QStandardPaths::findExecutable(QStringLiteral("busybox"));
  ASSERT_FALSE(busybox.isEmpty()) << "busybox (Debian busybox-static) is not installed: scripts/deps.sh installs it";
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("modem-login"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Writing "%1 sh" into the shebang runs the script with the busybox shell. The prompts are
  // "Login: ", "Password: " (with echo off) and " > ".
  file.write(QStringLiteral(
                 "#!%1 sh\n"
                 "printf 'BCM963381 Broadband Router\\r\\nLogin: '; read user\n"
                 "printf 'Password: '; stty -echo; read pass; stty echo; echo\n"
                 "[ \"$user\" = admin ] && [ \"$pass\" = pw ] || { echo 'Login incorrect'; exit 1; }\n"
                 "while printf ' > '; read cmd; do\n"
                 "  case \"$cmd\" in\n"
                 "    'xdslcmd info --stats') cat '%2' ;;\n"
                 "    *) echo \"$cmd: not found\" ;;\n"
                 "  esac\n"
                 "done\n")
                 .arg(busybox, FixturePath(QStringLiteral("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt")))
                 .toUtf8());
  file.close();
  // telnetd runs the script as its login program, so the script must be executable by its owner.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // A free port: bind, read it back, let go, hand it to the daemon.
  const uint16_t port = LoopbackModem([](LoopbackModem::Peer &) {}).Port();
  QProcess telnetd;
  // -F keeps telnetd in the foreground, -p and -b choose the port and loopback address, and -l
  // names the login program.
  telnetd.start(busybox, {QStringLiteral("telnetd"), QStringLiteral("-F"), QStringLiteral("-p"),
                          QString::number(port), QStringLiteral("-b"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("-l"), script});
  ASSERT_TRUE(telnetd.waitForStarted());
  // Up to 100 attempts of 100 ms plus 20 ms allow about 12 s for the daemon to start listening.
  for (int i = 0; i < 100; ++i) {  // until it listens
    SocketTelnetLink link;
    if (link.Connect(QStringLiteral("127.0.0.1"), port) &&
        link.WaitConnected(Clock::System().SteadyMs() + 100))
      break;
    QThread::msleep(20);
  }

  const SessionResult result = Run(port);
  // The daemon is stopped before the assertion, so a failing ASSERT does not leave it running.
  telnetd.kill();
  telnetd.waitForFinished();
  ASSERT_EQ(result, ev::None) << Messages().join('\n').toStdString() << "\n"
                              << form.ReceiveBuffer.toStdString();
  // The script's " > " prompt is chosen as ">".
  EXPECT_EQ(form.Prompt, ">");
  EXPECT_TRUE(form.StatsOutput.startsWith("xdslcmd info --stats"));
  // A terminal expands the tabs; the text is otherwise the modem's.
  EXPECT_THAT(form.StatsOutput.toStdString(), HasSubstr("0, Upstream rate = 20000 Kbps"));
  // StatsOnly turns vendor monitoring off, so the vendor output keeps its default text.
  EXPECT_EQ(form.VendorOutput, "Not monitored");
}

}  // namespace
}  // namespace quellar::test
