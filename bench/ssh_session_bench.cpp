// One full sample over SSH beside the same sample over telnet, both against the modem
// simulator (the same outputs): a real sshd on 127.0.0.1 whose session runs the simulator
// on its terminal, and the simulator's own telnet port. overhead_ms is what a session costs
// beyond the dialogue's fixed pauses; for SSH the handshake (key exchange, login, terminal
// and shell) is taken out of it and shown as handshake_ms.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <memory>

#include "../tests/support/sshdserver.h"
#include "broadcomcommands.h"
#include "modem/sshhostkeys.h"
#include "modem/sshlink.h"
#include "modem/telnetlink.h"
#include "modem/telnetsession.h"

namespace {

// A server with the test password, and the key and command given.
inline quellar::test::SshdOptions SshdWith(const QString &forceCommand, const QString &authorizedKey = {}) {
  quellar::test::SshdOptions o;
  o.Password = QString::fromLatin1(quellar::test::kSshdTestPassword);
  o.AuthorizedKey = authorizedKey;
  o.ForceCommand = forceCommand;
  return o;
}

using namespace quellar;
using Ms = std::chrono::duration<double, std::milli>;

// Before the login name, the shell command, the commands, and around the statistics.
constexpr double kPrescribedPausesMs = 50 + 100 + 50 + 100 + 100;
const QString kSim = QStringLiteral(QUELLAR_BINARY_DIR "/tools/modemsim/quellar-modemsim");
const QStringList kSimArgs = {"--login", "shell", "--step-seconds", "10", "--resync-every", "-1"};

// Times the connection's coming up and passes everything else on.
class TimedLink final : public ModemTransport {
 public:
  explicit TimedLink(std::unique_ptr<ModemTransport> link) : link_(std::move(link)) {}
  bool Connect(const QString &host, uint16_t port) override {
    start_ = std::chrono::steady_clock::now();
    return link_->Connect(host, port);
  }
  bool WaitConnected(int64_t deadlineMs) override {
    const bool up = link_->WaitConnected(deadlineMs);
    upMs = Ms(std::chrono::steady_clock::now() - start_).count();
    return up;
  }
  bool IsConnected() const override { return link_->IsConnected(); }
  bool Send(QByteArrayView bytes) override { return link_->Send(bytes); }
  LinkStatus Receive(QByteArray &into, int64_t deadlineMs) override {
    const LinkStatus status = link_->Receive(into, deadlineMs);
    if (status == LinkStatus::Ok && greetedMs == 0) greetedMs = Ms(std::chrono::steady_clock::now() - start_).count() - upMs;
    return status;
  }
  void Disconnect(int waitMs) override { link_->Disconnect(waitMs); }
  void Pause(int ms) override { link_->Pause(ms); }
  QString ErrorText() const override { return link_->ErrorText(); }
  void Cancel() override { link_->Cancel(); }
  bool LogsIn() const override { return link_->LogsIn(); }
  TransportRefusal Refusal() const override { return link_->Refusal(); }

  double upMs = 0;
  double greetedMs = 0;  // from up to the modem's first text

 private:
  std::unique_ptr<ModemTransport> link_;
  std::chrono::steady_clock::time_point start_;
};

TelnetState SampleState(uint16_t port) {
  TelnetState s;
  s.Login.Host = QStringLiteral("127.0.0.1");
  s.Login.Port = port;
  s.Login.UseShell = true;
  s.Login.ShellCommand = QStringLiteral("sh");
  CommandSet &c = s.Commands;
  c.DoBitloading = c.DoSNRpertone = c.DoQLN = c.DoHlog = c.DoSignalAttn = c.MonitorTraffic = true;
  c.DoVendor = c.DoVectoring = c.DoSysuptime = c.DoFirmware = true;
  bench::UseBroadcomCommands(c);
  return s;
}

// Runs the iterations; `makeLink` gives each session its connection.
template <typename MakeLink>
void RunSamples(benchmark::State &state, TelnetState &session, MakeLink makeLink, bool handshakeApart) {
  double overheadMs = 0, handshakeMs = 0, greetedMs = 0;
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.QlnCollected = session.HlogCollected = false;
    session.ModeClass = -1;
    TimedLink link(makeLink());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    RunTelnetSession(session, link, Clock::System(), [](const QString &) {});
    const double total = Ms(std::chrono::steady_clock::now() - start).count();
    overheadMs += total - kPrescribedPausesMs - (handshakeApart ? link.upMs : 0);
    handshakeMs += link.upMs;
    greetedMs += link.greetedMs;
    failures += session.Result != ev::None;
  }
  state.counters["overhead_ms"] = overheadMs / double(state.iterations());
  state.counters["handshake_ms"] = handshakeMs / double(state.iterations());
  // From the connection's being up to the modem's first text (over SSH: the modem's shell
  // starting behind the server).
  state.counters["greeting_ms"] = greetedMs / double(state.iterations());
  if (failures) state.SkipWithError("a session failed");
}

void BM_SampleSessionSimulatorTelnet(benchmark::State &state) {
  QProcess sim;
  sim.start(kSim, kSimArgs + QStringList{"--port", "0"});
  sim.waitForStarted();
  while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
  }
  const auto m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(sim.readLine()));
  if (!m.hasMatch()) return state.SkipWithError("quellar-modemsim did not start");
  TelnetState session = SampleState(uint16_t(m.captured(1).toUInt()));
  session.Login.LoginName = session.Login.Password = QStringLiteral("admin");
  RunSamples(state, session, [] { return std::make_unique<SocketTelnetLink>(); }, false);
  sim.terminate();
  sim.waitForFinished();
}
BENCHMARK(BM_SampleSessionSimulatorTelnet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SampleSessionSsh(benchmark::State &state) {
  const QString password = QString::fromLatin1(test::kSshdTestPassword);
  test::SshdServer server(SshdWith(kSim + " --stdio " + kSimArgs.join(u' ')));
  if (!server.Error().isEmpty()) return state.SkipWithError(server.Error().toStdString().c_str());
  const QString hosts = QStringLiteral("/tmp/quellar-bench-known-hosts-%1").arg(server.Port());
  RecordHostKey(hosts, SshHostKey{"127.0.0.1", uint16_t(server.Port()), server.HostKeyType(), server.HostKeyBase64(), {}});
  TelnetState session = SampleState(uint16_t(server.Port()));
  const SshLinkOptions options{QStringLiteral("quellartest"), password, {}, hosts, {}, {}};
  RunSamples(state, session, [&] { return std::make_unique<SshLink>(options); }, true);
  QFile::remove(hosts);
}
BENCHMARK(BM_SampleSessionSsh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
