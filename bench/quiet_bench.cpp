// The built program, headless, recording from the modem simulator with the default settings,
// watched from outside through /proc.
//
// BM_QuietBetweenSamples (argument: seconds, at least 120) records at the default 30 s period
// and reports the process's CPU time as a share of one core over the whole run, and the
// wake-ups (context switches of all its threads) in the quiet stretches between samples: from
// 3 s after a session's commands reached the modem to 3 s before the next grid point. Nothing
// is due there, so every wake-up counted is one that did no work.
//
// BM_HeadlessResidentMemory records 10 samples at a 1 s period (otherwise the defaults) and
// reports the resident memory after the tenth.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>
#include <unistd.h>

#include "common/eventlog.h"
#include "settings/settingsfile.h"

namespace {

using namespace quellar;

// QUELLAR_BENCH_PROGRAM names another build of the program (an earlier one, to compare).
QString Program() {
  const QString other = qEnvironmentVariable("QUELLAR_BENCH_PROGRAM");
  return other.isEmpty() ? QStringLiteral(QUELLAR_BINARY_DIR "/src/app/quellar") : other;
}
const QString kSimulator = QStringLiteral(QUELLAR_BINARY_DIR "/tools/modemsim/quellar-modemsim");

// CPU time (user + system) of a process in clock ticks.
int64_t CpuTicks(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray s = f.readAll();
  // The fields after the command name, which ends at the last ')'.
  const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
  return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Context switches of all the process's threads: each is a thread waking up (or being woken).
int64_t Switches(qint64 pid) {
  int64_t n = 0;
  const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &task : tasks) {
    QFile f(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (line.contains("ctxt_switches:")) n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
  }
  return n;
}

double ResidentMiB(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The simulator and a configuration recording from it; the program started on it.
class HeadlessRun {
 public:
  HeadlessRun(int period, int samples = 0) {
    log_ = dir_.path() + QStringLiteral("/commands.log");
    sim_.start(kSimulator, {"--port", "0", "--login", "none", "--command-log", log_});
    sim_.waitForStarted(5000);
    QByteArray line;
    while (!line.contains('\n') && sim_.waitForReadyRead(5000)) line += sim_.readAllStandardOutput();
    const auto m = QRegularExpression("Listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(line));
    if (!m.hasMatch()) return;
    EventLog scratch;
    Settings s(dir_.path() + u'/');
    s.SetIPedit(QStringLiteral("127.0.0.1"));
    s.SetPortEdit(m.captured(1));
    s.SetCommandbox(6);  // xdslcmd
    s.SetSampleRateEdit(period);
    SaveSettings(s, dir_.path() + QStringLiteral("/quellar.ini"), scratch);
    QStringList args{"--headless", "--config", dir_.path()};
    if (samples > 0) args << "--samples" << QString::number(samples + 1);
    quellar_.setStandardOutputFile(QProcess::nullDevice());
    quellar_.setStandardErrorFile(QProcess::nullDevice());
    quellar_.start(Program(), args);
    ok_ = quellar_.waitForStarted(5000);
  }
  ~HeadlessRun() {
    if (quellar_.state() != QProcess::NotRunning) {
      quellar_.terminate();
      if (!quellar_.waitForFinished(30000)) quellar_.kill();
    }
    sim_.terminate();
    sim_.waitForFinished(3000);
  }
  bool Ok() const { return ok_; }
  qint64 Pid() const { return quellar_.processId(); }
  // Sessions the modem has seen: the command log grows with each.
  qint64 LogSize() const { return QFileInfo(log_).size(); }

 private:
  QTemporaryDir dir_;
  QString log_;
  QProcess sim_;
  QProcess quellar_;
  bool ok_ = false;
};

void BM_QuietBetweenSamples(benchmark::State &state) {
  const int seconds = std::max<int>(int(state.range(0)), 120);
  for (auto _ : state) {
    HeadlessRun run(30);
    if (!run.Ok()) {
      state.SkipWithError("the program did not start");
      return;
    }
    // The first sample runs at the start; the grid then has the start's phase.
    QElapsedTimer clock;
    clock.start();
    while (run.LogSize() == 0 && clock.elapsed() < 10000) QThread::msleep(20);
    const qint64 grid = clock.elapsed();
    const int64_t cpuStart = CpuTicks(run.Pid());
    const int64_t runStart = clock.elapsed();
    int64_t quietWakeups = 0, quietSeconds = 0, samples = 1;
    qint64 logSize = run.LogSize(), lastSession = grid;
    int64_t previous = Switches(run.Pid());
    while (clock.elapsed() - runStart < seconds * 1000LL) {
      QThread::msleep(500);
      const qint64 now = clock.elapsed();
      const int64_t switches = Switches(run.Pid());
      if (run.LogSize() != logSize) logSize = run.LogSize(), lastSession = now, ++samples;
      const qint64 intoPeriod = (now - grid) % 30000;
      // Quiet: well after the last session and well before the next grid point.
      if (now - lastSession > 3000 && intoPeriod > 3000 && intoPeriod < 27000) {
        quietWakeups += switches - previous;
        quietSeconds += 1;  // two half-second polls
      }
      previous = switches;
    }
    const double wall = double(clock.elapsed() - runStart) / 1000.0;
    const double cpu = double(CpuTicks(run.Pid()) - cpuStart) / double(sysconf(_SC_CLK_TCK));
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["quiet_wakeups"] = double(quietWakeups);
    state.counters["quiet_seconds_watched"] = double(quietSeconds) / 2.0;
    state.counters["samples"] = double(samples);
    state.counters["rss_mib"] = ResidentMiB(run.Pid());
  }
}
BENCHMARK(BM_QuietBetweenSamples)->Arg(150)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HeadlessResidentMemory(benchmark::State &state) {
  for (auto _ : state) {
    HeadlessRun run(1, 10);
    if (!run.Ok()) {
      state.SkipWithError("the program did not start");
      return;
    }
    // Ten sessions have reached the modem and the tenth sample is processed a moment later.
    QElapsedTimer clock;
    clock.start();
    qint64 size = 0;
    int sessions = 0;
    while (sessions < 10 && clock.elapsed() < 60000) {
      QThread::msleep(50);
      if (run.LogSize() != size) size = run.LogSize(), ++sessions;
    }
    QThread::msleep(500);
    state.counters["rss_mib"] = ResidentMiB(run.Pid());
    state.counters["sessions"] = sessions;
  }
}
BENCHMARK(BM_HeadlessResidentMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
