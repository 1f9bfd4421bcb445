// One full sample (shell login, four custom commands and every item monitored) against an
// in-process modem on 127.0.0.1 that answers at once. The dialogue's own pauses are fixed;
// overhead_ms is what the session costs beyond them.
#include <benchmark/benchmark.h>

#include <QFile>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "modem/telnetsession.h"

namespace {

using namespace quellar;

// The pauses of a shell login and a sample: before the login name, before the shell
// command, before the commands, and before and after the statistics.
constexpr double kPrescribedPausesMs = 50 + 100 + 50 + 100 + 100;

QByteArray ToneTable() {
  QByteArray t = "Tone number      Bit Allocation\r\n";
  for (int tone = 0; tone < 512; ++tone) t += "   " + QByteArray::number(tone) + "\t\t12\r\n";
  return t;
}

// Serves connections one after another: login, "sh", then every command answered with its
// echo, a canned output and the prompt.
class InstantModem {
 public:
  InstantModem() {
    QFile stats(QStringLiteral(QUELLAR_FIXTURES_DIR "/broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt"));
    stats_ = stats.open(QIODevice::ReadOnly) ? stats.readAll() : QByteArray();
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(listen_, 4);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~InstantModem() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  uint16_t Port() const { return port_; }

 private:
  void Serve() {
    const QByteArray tones = ToneTable();
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      auto write = [fd](const QByteArray &b) { send(fd, b.constData(), b.size(), MSG_NOSIGNAL); };
      write("Login: ");
      QByteArray in;
      char buf[4096];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
        in.append(buf, n);
        for (qsizetype end; (end = in.indexOf("\r\n")) >= 0; in.remove(0, end + 2)) {
          const QByteArray line = in.left(end);
          if (line == "admin")
            write("admin\r\nPassword: ");
          else if (line == "pw")
            write("\r\nATP>");
          else if (line == "xdslcmd info --stats")
            write(line + "\r\n" + stats_ + "\r\n# ");
          else if (line.startsWith("xdslcmd info --") && !line.endsWith("--vendor"))
            write(line + "\r\n" + tones + "# ");
          else
            write(line + "\r\n" + (line == "ifconfig" ? tones : QByteArray("ok\r\n")) + "# ");
        }
      }
      close(fd);
    }
  }

  QByteArray stats_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_SampleSession(benchmark::State &state) {
  InstantModem modem;
  TelnetState session;
  session.Login.Host = QStringLiteral("127.0.0.1");
  session.Login.Port = modem.Port();
  session.Login.LoginName = QStringLiteral("admin");
  session.Login.Password = QStringLiteral("pw");
  session.Login.UseShell = true;
  session.Login.ShellCommand = QStringLiteral("sh");
  CommandSet &c = session.Commands;
  c.DoSNRpertone = c.DoQLN = c.DoHlog = c.DoSignalAttn = c.MonitorTraffic = true;
  const QString prefix = QStringLiteral("xdslcmd info --");
  c.StatsCommand = prefix + "stats";
  c.BitsCommand = prefix + "Bits";
  c.TrafficCommand = QStringLiteral("ifconfig");
  c.SnrCommand = prefix + "SNR";
  c.QlnCommand = prefix + "QLN";
  c.HlogCommand = prefix + "Hlog";
  c.PbParamsCommand = prefix + "pbParams";
  c.LinediagCommand = prefix + "linediag";
  c.VendorCommand = prefix + "vendor";
  c.VectoringCommand = prefix + "vectoring";
  c.UptimeCommand = QStringLiteral("cat /proc/uptime");
  c.VersionCommand = QStringLiteral("xdslcmd --version");
  session.CustomCommand = {"echo 1", "echo 2", "echo 3", "echo 4"};
  for (OccasionBoxes &boxes : session.CustomSchedule) boxes[ocEvery] = true;
  session.CustomTrigger[ocEvery] = true;

  double overheadMs = 0;
  int failures = 0;
  for (auto _ : state) {
    session.QlnCollected = session.HlogCollected = false;
    SocketTelnetLink link;
    const auto start = std::chrono::steady_clock::now();
    RunTelnetSession(session, link, Clock::System(), [](const QString &) {});
    overheadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count() - kPrescribedPausesMs;
    failures += session.Result != ev::None;
  }
  state.counters["overhead_ms"] = overheadMs / static_cast<double>(state.iterations());
  if (failures) state.SkipWithError("a session failed");
}
BENCHMARK(BM_SampleSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
