// Runs quellar-modemsim on a free loopback port and talks to it as the telnet engine would:
// login styles, command outputs laid out as the real captures, a moving line, and faults.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gmock/gmock.h>

#include <cstddef>
#include <libtelnet.h>
#include <memory>
#include <string>
#include <vector>

#include "parsing/toneparse.h"
#include "support/testsupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The simulator as a child process; stopped with SIGTERM at the end.
class Sim {
 public:
  explicit Sim(QStringList args) {
    proc_.setProgram(QStringLiteral(QUELLAR_MODEMSIM));
    proc_.setArguments(args << "--port" << "0");
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start();
    QByteArray out;
    while (!out.contains('\n') && proc_.waitForReadyRead(5000)) out += proc_.readAllStandardOutput();
    const auto m = QRegularExpression(R"(^Listening on 127\.0\.0\.1:(\d+)\n)").match(QString::fromLatin1(out));
    port_ = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
  }
  ~Sim() { Stop(); }
  quint16 port() const { return port_; }
  // SIGTERM; true when the simulator then ended by itself with exit code 0.
  bool Stop() {
    if (proc_.state() == QProcess::NotRunning) return proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) {
      proc_.kill();
      proc_.waitForFinished();
      return false;
    }
    return proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
  }

 private:
  QProcess proc_;
  quint16 port_ = 0;
};

// A small telnet client: libtelnet answers the negotiation and strips it from the text.
class Client {
 public:
  explicit Client(quint16 port) : telnet_(telnet_init(kTelopts, &Client::OnEvent, 0, this)) {
    sock_.connectToHost(QHostAddress::LocalHost, port);
    sock_.waitForConnected(5000);
  }
  ~Client() { telnet_free(telnet_); }

  // Reads until `marker` has arrived; returns the text up to and including it. On a time-out
  // or a closed connection returns everything received.
  std::string Until(const std::string &marker, int limit_ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (text_.find(marker) == std::string::npos && t.elapsed() < limit_ms && Pump(int(limit_ms - t.elapsed()))) {
    }
    const size_t at = text_.find(marker);
    const size_t end = at == std::string::npos ? text_.size() : at + marker.size();
    std::string got = text_.substr(0, end);
    text_.erase(0, end);
    return got;
  }
  // Everything that arrives until the line stays quiet for quiet_ms.
  std::string Quiet(int quiet_ms) {
    while (Pump(quiet_ms)) {
    }
    return std::exchange(text_, {});
  }
  void Send(const std::string &line) {
    const std::string l = line + "\r\n";
    telnet_send(telnet_, l.data(), l.size());
  }
  bool Connected() const { return sock_.state() == QAbstractSocket::ConnectedState; }
  size_t raw_bytes() const { return raw_bytes_; }

 private:
  static constexpr telnet_telopt_t kTelopts[] = {
      {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO}, {-1, 0, 0}};

  bool Pump(int wait_ms) {
    if (sock_.bytesAvailable() == 0 && !sock_.waitForReadyRead(std::max(wait_ms, 1))) return false;
    const QByteArray bytes = sock_.readAll();
    raw_bytes_ += size_t(bytes.size());
    telnet_recv(telnet_, bytes.constData(), size_t(bytes.size()));
    return true;
  }
  static void OnEvent(telnet_t *, telnet_event_t *ev, void *self) {
    auto *c = static_cast<Client *>(self);
    if (ev->type == TELNET_EV_DATA) c->text_.append(ev->data.buffer, ev->data.size);
    if (ev->type == TELNET_EV_SEND) c->sock_.write(ev->data.buffer, qint64(ev->data.size));
  }

  QTcpSocket sock_;
  telnet_t *telnet_;
  std::string text_;
  size_t raw_bytes_ = 0;
};

// Logs in with the default admin/admin through the given style; returns the client at the
// shell prompt.
std::unique_ptr<Client> LogIn(const Sim &sim, const std::string &login) {
  auto c = std::make_unique<Client>(sim.port());
  if (login == "none") {
    c->Until("# ");
    return c;
  }
  if (login == "hg622") {
    c->Until("Login:");
    c->Send("xxxxxxxx");  // the line this modem loses
  }
  c->Until(":");
  c->Send("admin");
  c->Until(": ");
  c->Send("admin");
  if (login == "shell" || login == "hg622") {
    c->Until("ATP>");
    c->Send("sh");
    c->Until("# ");
  } else if (login == "special") {
    c->Until("WAP>");
    c->Send("su");
    c->Until("SU_WAP>");
    c->Send("sh");
    c->Until("# ");
  } else {
    c->Until("> ");
  }
  return c;
}

std::string Command(Client &c, const std::string &command, const std::string &prompt = "# ") {
  c.Send(command);
  return c.Until(prompt);
}

// The first number on the first line that starts with `label`; -1 when there is none.
long long Field(const std::string &text, const std::string &label) {
  const size_t at = text.find("\n" + label);
  if (at == std::string::npos) return -1;
  const size_t digit = text.find_first_of("0123456789", at + 1 + label.size());
  return digit == std::string::npos ? -1 : std::stoll(text.substr(digit));
}

TEST(ModemSim, EveryLoginStyleReachesThePromptAndRunsTheStatistics) {
  struct Case {
    std::string login, prompt;
  };
  for (const Case &k : {Case{"none", "# "}, Case{"password", " > "}, Case{"shell", "# "}, Case{"special", "WAP(Dopra Linux) # "},
                        Case{"hg622", "# "}}) {
    SCOPED_TRACE(k.login);
    Sim sim({"--login", QString::fromStdString(k.login)});
    ASSERT_NE(sim.port(), 0);
    auto c = LogIn(sim, k.login);
    const std::string stats = Command(*c, "xdslctl info --stats", k.prompt);
    EXPECT_EQ(stats.rfind("xdslctl info --stats\r\nxdslctl: ADSL driver and PHY status\r\n", 0), 0u);
    EXPECT_THAT(stats, HasSubstr("\r\nStatus: Showtime\r\n"));
    EXPECT_EQ(stats.substr(stats.size() - k.prompt.size()), k.prompt);
  }
}

// The command log holds what was typed after the login, line by line, and never the login
// name or the password.
TEST(ModemSim, CommandLogKeepsTheCommandsButNotTheLogin) {
  struct Case {
    std::string login;
    std::vector<std::string> logged;  // besides the commands below
  } cases[] = {{"none", {}}, {"password", {}}, {"shell", {"sh"}}, {"special", {"su", "sh"}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.login);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("commands.log"));
    Sim sim({"--login", QString::fromStdString(k.login), "--password", "admin", "--command-log", log});
    ASSERT_NE(sim.port(), 0);
    auto c = LogIn(sim, k.login);
    const std::string prompt = k.login == "password" ? " > " : k.login == "special" ? "WAP(Dopra Linux) # " : "# ";
    Command(*c, "xdslcmd configure --snr 100 --bitswap off", prompt);
    Command(*c, "cat /proc/uptime", prompt);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::string> expected = k.logged;
    expected.push_back("xdslcmd configure --snr 100 --bitswap off");
    expected.push_back("cat /proc/uptime");
    std::vector<std::string> lines;
    for (const QByteArray &l : f.readAll().split('\n'))
      if (!l.isEmpty()) lines.push_back(l.toStdString());
    EXPECT_EQ(lines, expected);
  }
}

TEST(ModemSim, LoginQuirksAndRefusals) {
  {
    // Without the throw-away first line the HG622 takes the login name for the lost line.
    Sim sim({"--login", "hg622"});
    Client c(sim.port());
    c.Until("Login:");
    c.Send("admin");
    EXPECT_THAT(c.Until("Login:"), Not(HasSubstr("assw")));
  }
  {
    Sim sim({"--login", "shell", "--password", "s3cret"});
    Client c(sim.port());
    c.Until("Login: ");
    c.Send("admin");
    c.Until("Password: ");
    c.Send("admin");
    EXPECT_THAT(c.Until("Login: "), HasSubstr("Login incorrect\r\n"));
    c.Send("admin");
    c.Until("Password: ");
    c.Send("s3cret");
    EXPECT_THAT(c.Until("ATP>"), HasSubstr("ATP>"));
    c.Send("xdslcmd info --stats");  // the vendor CLI does not know the modem tool
    EXPECT_THAT(c.Until("ATP>"), HasSubstr("Command failed."));
  }
  {
    Sim sim({"--fault", "wrong-password"});
    Client c(sim.port());
    for (int attempt = 0; attempt < 3; ++attempt) {
      c.Until("Login: ");
      c.Send("admin");
      c.Until("Password: ");
      c.Send("admin");
    }
    EXPECT_THAT(c.Quiet(300), HasSubstr("Login incorrect"));
    EXPECT_FALSE(c.Connected());  // three refusals and the modem hangs up
  }
}

// The label of each line and its number of tabs: the layout the parsers rely on.
std::vector<std::string> Layout(const std::string &text) {
  std::vector<std::string> shape;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t cut = std::min(line.find(':'), line.find(" = "));
    std::string label = line.substr(0, cut);
    label.erase(0, label.find_first_not_of('\t'));
    shape.push_back(label + " /" + std::to_string(std::count(line.begin(), line.end(), '\t')));
    start = end + 1;
  }
  return shape;
}

TEST(ModemSim, Vdsl2StatisticsFollowTheCapturedLayout) {
  Sim sim({"--login", "none"});
  auto c = LogIn(sim, "none");
  const std::string stats = Command(*c, "xdslcmd info --stats");
  const QString capture = quellar::test::ReadFixture("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt");
  ASSERT_FALSE(capture.isEmpty());
  EXPECT_EQ(Layout(stats), Layout(capture.toStdString()));
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), std::count(stats.begin(), stats.end(), '\r'));
}

// From the band plan on, the band parameters are laid out as the real capture: label and tab
// count of every line (the trailing tab after the last cell included), "  N/A" cells and a
// negative TX power; a 35b line's last downstream band reaches tone 8191.
TEST(ModemSim, BandParametersFollowTheCapturedLayout) {
  const QString capture = quellar::test::ReadFixture("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt");
  ASSERT_FALSE(capture.isEmpty());
  const std::string real = capture.toStdString();
  const auto block = [](const std::string &text) { return Layout(text.substr(text.find("Discovery Phase"))); };
  for (const auto &[profile, lastTone] : {std::pair<QString, std::string>{"vdsl2", "4083"}, {"35b", "8191"}}) {
    SCOPED_TRACE(profile.toStdString());
    Sim sim({"--login", "none", "--profile", profile});
    auto c = LogIn(sim, "none");
    std::string out = Command(*c, "xdslcmd info --pbParams");
    out = out.substr(0, out.rfind("\r\n") + 2);  // without the prompt
    EXPECT_EQ(block(out), block(real));
    EXPECT_THAT(out, HasSubstr("DS: (32,859) (1216,1959) (2792," + lastTone + ") \r\n"));
    EXPECT_THAT(out, HasSubstr("\t  N/A\t"));
    EXPECT_THAT(out, HasSubstr("         TX Power(dBm):\t-"));
    EXPECT_THAT(out, HasSubstr("\t\r\n"));
  }
}

TEST(ModemSim, EveryOutputEndsWithTheOnlyPrompt) {
  // The engine takes an output as complete at the first prompt character after a minimum
  // length; none may appear inside an output.
  struct Case {
    QStringList args;
    std::string prompt;
    std::vector<std::string> commands;
  };
  const std::vector<std::string> broadcom = {
      "xdslcmd info --stats", "xdslcmd info --Bits", "xdslcmd info --SNR", "xdslcmd info --QLN", "xdslcmd info --Hlog",
      "xdslcmd info --pbParams", "xdslcmd info --linediag", "xdslcmd info --vendor", "xdslcmd info --vectoring",
      "xdslcmd --version", "xdslcmd configure --snr 100", "cat /proc/uptime", "ifconfig", "cat /proc/net/dev", "frobnicate"};
  for (const Case &k :
       {Case{{"--login", "none"}, "# ", broadcom}, Case{{"--login", "none", "--profile", "adsl2plus"}, "# ", broadcom},
        Case{{"--login", "none", "--family", "phx"}, "# ", {"adslphxcmd info --stats"}},
        Case{{"--login", "none", "--family", "thomson", "--user", "root"},
             "{root}=>",
             {"xdsl info expand=enabled", "xdsl info ginp=yes", "xdsl debug bitloadinginfo", "ip iflist", "xdsl foo"}}}) {
    SCOPED_TRACE(k.args.join(' ').toStdString());
    Sim sim(k.args);
    Client c(sim.port());
    c.Until(k.prompt);
    for (const std::string &command : k.commands) {
      SCOPED_TRACE(command);
      const std::string out = Command(c, command, k.prompt);
      const char mark = k.prompt == "# " ? '#' : '>';
      EXPECT_EQ(out.find(mark), out.size() - k.prompt.size() + k.prompt.find(mark)) << out.substr(0, 300);
      EXPECT_EQ(out.rfind(command + "\r\n", 0), 0u);
    }
  }
}

TEST(ModemSim, PerToneTablesListEveryTone) {
  for (const auto &[profile, tones] :
       {std::pair<QString, int>{"vdsl2", 4096}, {"35b", 8192}, {"adsl2plus", 512}}) {
    Sim sim({"--login", "none", "--profile", profile});
    auto c = LogIn(sim, "none");
    const std::string bits = Command(*c, "xdsl info --Bits");
    const size_t header = bits.find("Tone number      Bit Allocation\r\n");
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(std::count(bits.begin() + long(header), bits.end(), '\n'), tones + 1);
    EXPECT_THAT(bits, HasSubstr("\r\n 100\t\t"));
  }
}

// The per-tone tables look like a real line's: bits follow the SNR, QLN lies around
// -140 dBm/Hz with a few radio stations standing out, HLog falls with frequency, and tones of
// no band hold the modem's "not measured" fillers.
TEST(ModemSim, PerToneShapesArePlausible) {
  using namespace quellar;
  Sim sim({"--login", "none", "--profile", "35b"});
  auto c = LogIn(sim, "none");
  auto table = [&](const char *command, ToneKind kind) {
    const ToneTable t = ParseToneValues(QString::fromStdString(Command(*c, command)), kind);
    std::vector<float> v(8192, -1000.0f);
    for (const ToneValue &tv : t.Values) v[size_t(tv.Tone)] = tv.Value;
    return v;
  };
  const std::vector<float> snr = table("xdsl info --SNR", ToneKind::SNR);
  const std::vector<float> qln = table("xdsl info --QLN", ToneKind::QLN);
  const std::vector<float> hlog = table("xdsl info --Hlog", ToneKind::HLog);
  const BitTable bitTable = ParseBitLoading(QString::fromStdString(Command(*c, "xdsl info --Bits")), false, false);
  ASSERT_EQ(bitTable.Values.size(), 8192u);
  for (int t : {2, 4090, 870}) {  // band gaps
    EXPECT_EQ(bitTable.Values[size_t(t)].Value, 0) << t;
    EXPECT_LT(qln[size_t(t)], -159) << t;
    EXPECT_LT(hlog[size_t(t)], -95) << t;
  }
  EXPECT_GT(qln[100], qln[1500] + 5);  // crosstalk from the neighbours' lines, strongest low down
  for (int t : {100, 1500, 3000, 6000, 8000}) {  // in the bands
    if (t > 1000) {
      EXPECT_NEAR(qln[size_t(t)], -140, 8) << t;
    }
    EXPECT_GT(bitTable.Values[size_t(t)].Value, 0) << t;
    EXPECT_GT(snr[size_t(t)], 10) << t;
  }
  EXPECT_GT(hlog[100], hlog[3000]);
  EXPECT_GT(hlog[3000], hlog[8000]);
  EXPECT_GT(qln[3246], qln[3200] + 15);  // a radio amateur on 14 MHz
  EXPECT_LT(bitTable.Values[3246].Value, bitTable.Values[3200].Value);
  EXPECT_GT(snr[200], snr[8000]);
}

TEST(ModemSim, LineMovesBetweenSessionsAndRepeatsWithTheSeed) {
  auto session_stats = [](Sim &sim) { return Command(*LogIn(sim, "none"), "xdslcmd info --stats"); };
  Sim a({"--login", "none", "--seed", "7", "--step-seconds", "600", "--resync-every", "3"});
  Sim b({"--login", "none", "--seed", "7", "--step-seconds", "600", "--resync-every", "3"});
  const std::string first = session_stats(a);
  EXPECT_EQ(first, session_stats(b));
  const std::string second = session_stats(a);
  EXPECT_EQ(Field(second, "AS:"), Field(first, "AS:") + 600);
  EXPECT_GE(Field(second, "OHFErr:"), Field(first, "OHFErr:"));
  EXPECT_GT(Field(second, "RSCorr:"), Field(first, "RSCorr:"));
  EXPECT_GT(Field(second, "rtx_tx:"), Field(first, "rtx_tx:"));
  const std::string third = session_stats(a);  // the retrain
  EXPECT_LT(Field(third, "AS:"), 60);
  EXPECT_LT(Field(third, "RSCorr:"), Field(second, "RSCorr:"));
  EXPECT_GT(Field(third, "UAS:"), Field(second, "UAS:"));
  EXPECT_NE(Field(third, "Bearer:\t0, Upstream rate ="), Field(second, "Bearer:\t0, Upstream rate ="));

  Sim resync({"--login", "none", "--fault", "resync"});
  EXPECT_LT(Field(session_stats(resync), "AS:"), 60);
}

// The fading line: the downstream margin falls session by session while the upstream holds,
// CRC errors climb once it is low, then the line retrains with its margin back and a lower
// attainable rate.
TEST(ModemSim, FadingLineLosesItsMarginThenRetrainsSlower) {
  Sim sim({"--login", "none", "--fault", "fading", "--step-seconds", "10", "--resync-every", "-1"});
  const QRegularExpression snr(R"(\nSNR \(dB\):\s+(-?[\d.]+)\s+(-?[\d.]+))");
  struct Session {
    double down = 0, up = 0;
    long long attainable = 0, uptime = 0, crc = 0;
  };
  std::vector<Session> seen;
  for (int i = 0; i < 24; ++i) {
    const std::string stats = Command(*LogIn(sim, "none"), "xdslcmd info --stats");
    const auto m = snr.match(QString::fromStdString(stats));
    ASSERT_TRUE(m.hasMatch()) << stats;
    const size_t max = stats.find("Downstream rate = ");
    ASSERT_NE(max, std::string::npos);
    seen.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), std::stoll(stats.substr(max + 18)),
                    Field(stats, "AS:"), Field(stats, "CRC:")});
  }
  size_t retrain = 0;
  for (size_t i = 1; i < seen.size() && !retrain; ++i)
    if (seen[i].uptime < seen[i - 1].uptime) retrain = i;
  ASSERT_GT(retrain, 10u) << "the margin should take a while to go";
  EXPECT_LT(seen[retrain - 1].down, 1.0);
  EXPECT_LT(seen[retrain - 1].down, seen[0].down - 4.0);
  EXPECT_GT(seen[retrain - 1].up, 8.0);  // upstream unharmed
  EXPECT_GT(seen[retrain - 1].crc - seen[retrain - 4].crc, 100);
  EXPECT_GT(seen[retrain].down, 4.5);  // back after the retrain
  EXPECT_LT(seen[retrain].attainable, seen[retrain - 1].attainable * 0.9);
}

// A noise source and a bad joint appear at the session asked for: before it the tables are
// the line's own; from it on QLN rises and SNR falls by the figure over exactly those tones
// (the bits follow), and HLog bends down more the higher the tone.
TEST(ModemSim, NoiseSourceAndHlogBendAppearAtTheirSession) {
  using namespace quellar;
  Sim sim({"--login", "none", "--profile", "35b", "--step-seconds", "10", "--resync-every", "-1", "--noise",
           "2:3000-3199:6", "--hlog-bend", "3:10"});
  auto tables = [&] {
    auto c = LogIn(sim, "none");
    std::vector<std::vector<float>> out;
    for (auto [command, kind] : {std::pair{"xdsl info --SNR", ToneKind::SNR}, {"xdsl info --QLN", ToneKind::QLN},
                                 {"xdsl info --Hlog", ToneKind::HLog}}) {
      std::vector<float> v(8192, -1000.0f);
      for (const ToneValue &tv : ParseToneValues(QString::fromStdString(Command(*c, command)), kind).Values)
        v[size_t(tv.Tone)] = tv.Value;
      out.push_back(std::move(v));
    }
    const BitTable bits = ParseBitLoading(QString::fromStdString(Command(*c, "xdsl info --Bits")), false, false);
    std::vector<float> b(8192, 0.0f);
    for (const ToneValue &tv : bits.Values) b[size_t(tv.Tone)] = tv.Value;
    out.push_back(std::move(b));
    return out;  // SNR, QLN, HLog, bits
  };
  const auto one = tables(), two = tables(), three = tables();
  double snrFall = 0, bitsFall = 0;
  for (int t = 3000; t <= 3199; ++t) {
    EXPECT_NEAR(two[1][size_t(t)] - one[1][size_t(t)], 6.0, 0.6) << t;
    snrFall += one[0][size_t(t)] - two[0][size_t(t)];
    bitsFall += one[3][size_t(t)] - two[3][size_t(t)];
  }
  EXPECT_NEAR(snrFall / 200, 6.0, 1.0);
  EXPECT_GT(bitsFall / 200, 1.0);
  for (int t : {2900, 2999, 3200, 3400}) EXPECT_NEAR(two[1][size_t(t)], one[1][size_t(t)], 0.6) << t;
  for (int t : {500, 4000, 8000}) EXPECT_NEAR(two[2][size_t(t)], one[2][size_t(t)], 0.1) << t;
  // The bend: nothing at the bottom, about 10 dB at the top.
  EXPECT_NEAR(three[2][100] - two[2][100], 0, 0.6);
  EXPECT_NEAR(three[2][8000] - two[2][8000], -9.8, 0.6);
  EXPECT_NEAR(three[2][4000] - two[2][4000], -4.9, 0.6);
}

TEST(ModemSim, FaultsSpoilTheSessionAsAsked) {
  {
    Sim sim({"--login", "none", "--fault", "no-showtime,short-stats"});
    const std::string stats = Command(*LogIn(sim, "none"), "xdslcmd info --stats");
    EXPECT_THAT(stats, Not(HasSubstr("Showtime")));
    EXPECT_LT(stats.size(), 501u);
  }
  {
    Sim sim({"--login", "none", "--fault", "no-showtime"});
    const std::string stats = Command(*LogIn(sim, "none"), "xdslcmd info --stats");
    EXPECT_THAT(stats, AllOf(HasSubstr("Status: Training"), Not(HasSubstr("Showtime"))));
    EXPECT_GE(stats.size(), 501u);
  }
  {
    Sim sim({"--login", "none", "--fault", "partial"});
    auto c = LogIn(sim, "none");
    c->Send("xdslcmd info --stats");
    const std::string got = c->Quiet(300);
    EXPECT_THAT(got, AllOf(HasSubstr("Status: Showtime"), Not(HasSubstr("# "))));
    EXPECT_TRUE(c->Connected());
  }
  {
    Sim sim({"--login", "none", "--fault", "disconnect", "--fault-on", "ifconfig"});
    auto c = LogIn(sim, "none");
    EXPECT_THAT(Command(*c, "xdslcmd info --stats"), HasSubstr("Since Link"));  // other commands unharmed
    c->Send("ifconfig");
    EXPECT_THAT(c->Quiet(300), AllOf(HasSubstr("Link encap"), Not(HasSubstr("# "))));
    EXPECT_FALSE(c->Connected());
  }
  {
    Sim sim({"--login", "none", "--fault", "garbage"});
    const std::string got = Command(*LogIn(sim, "none"), "xdslcmd info --stats");
    EXPECT_NE(got.find('\0'), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 4), "\r\n# ");
  }
  {
    Sim sim({"--login", "none", "--fault", "oversized"});
    auto c = LogIn(sim, "none");
    c->Send("xdslcmd info --stats");
    const std::string got = c->Quiet(1000);
    EXPECT_GE(got.size(), size_t(10) << 20);
    EXPECT_EQ(got.find("# "), std::string::npos);
  }
  {
    Sim sim({"--fault", "silent"});
    Client c(sim.port());
    EXPECT_EQ(c.Quiet(300), "");
    EXPECT_EQ(c.raw_bytes(), 0u);
    EXPECT_TRUE(c.Connected());
  }
  {
    Sim sim({"--fault", "negotiation-flood"});
    Client c(sim.port());
    EXPECT_EQ(c.Until("never", 300), "");  // it never gets to a banner
    EXPECT_GT(c.raw_bytes(), 10000u);
  }
  {
    // Output cut into tiny pieces arrives whole, echo and prompt included.
    Sim plain({"--login", "special", "--seed", "3", "--step-seconds", "30"});
    Sim slow({"--login", "special", "--seed", "3", "--step-seconds", "30", "--fault", "slow", "--chunk-bytes", "5",
              "--chunk-delay-ms", "0"});
    EXPECT_EQ(Command(*LogIn(slow, "special"), "xdslcmd info --vendor"), Command(*LogIn(plain, "special"), "xdslcmd info --vendor"));
  }
}

TEST(ModemSim, StopsCleanlyOnSigterm) {
  Sim sim({});
  ASSERT_NE(sim.port(), 0);
  Client c(sim.port());  // even with a client connected
  c.Until("Login: ");
  EXPECT_TRUE(sim.Stop());
}

}  // namespace
