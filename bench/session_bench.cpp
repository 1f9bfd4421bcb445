// One full sample (shell login, four custom commands and every item monitored) against an
// in-process modem on 127.0.0.1 that answers at once. The dialogue's own pauses are fixed;
// overhead_ms is what the session costs beyond them.
#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>

#include "../tests/modem/telnet_loopback.h"
#include "broadcomcommands.h"
#include "modem/telnetlink.h"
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

// Answers at once: the login, "sh", then every command with its echo, a canned output and
// the prompt, until the client closes.
void PlayInstantModem(test::LoopbackModem::Peer &peer, const QByteArray &stats, const QByteArray &tones) {
  peer.Write("Login: ");
  while (const std::optional<QByteArray> line = peer.ReadLine()) {
    if (*line == "admin")
      peer.Write("admin\r\nPassword: ");
    else if (*line == "pw")
      peer.Write("\r\nATP>");
    else if (*line == "xdslcmd info --stats")
      peer.Write(*line + "\r\n" + stats + "\r\n# ");
    else if ((line->startsWith("xdslcmd info --") && !line->endsWith("--vendor")) || *line == "ifconfig")
      peer.Write(*line + "\r\n" + tones + "# ");
    else
      peer.Write(*line + "\r\nok\r\n# ");
  }
}

void BM_SampleSession(benchmark::State &state) {
  QFile statsFile(QStringLiteral(QUELLAR_FIXTURES_DIR "/broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt"));
  const QByteArray stats = statsFile.open(QIODevice::ReadOnly) ? statsFile.readAll() : QByteArray();
  const QByteArray tones = ToneTable();
  TelnetState session;
  session.Login.Host = QStringLiteral("127.0.0.1");
  session.Login.LoginName = QStringLiteral("admin");
  session.Login.Password = QStringLiteral("pw");
  session.Login.UseShell = true;
  session.Login.ShellCommand = QStringLiteral("sh");
  CommandSet &c = session.Commands;
  c.DoSNRpertone = c.DoQLN = c.DoHlog = c.DoSignalAttn = c.MonitorTraffic = true;
  bench::UseBroadcomCommands(c);
  session.CustomCommand = {"echo 1", "echo 2", "echo 3", "echo 4"};
  for (OccasionBoxes &boxes : session.CustomSchedule) boxes[ocEvery] = true;
  session.CustomTrigger[ocEvery] = true;

  double overheadMs = 0;
  int failures = 0;
  const test::LoopbackModem modem(
      [&](test::LoopbackModem::Peer &peer) { PlayInstantModem(peer, stats, tones); }, /*repeat=*/true);
  session.Login.Port = modem.Port();
  for (auto _ : state) {
    state.PauseTiming();
    session.QlnCollected = session.HlogCollected = false;
    SocketTelnetLink link;
    state.ResumeTiming();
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
