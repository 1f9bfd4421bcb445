// The web server under load while recording: 200 clients (the argument) fetch the combined page, its
// pictures, a text page and /metrics without pause for 30 s while the engine records from the
// modem simulator every second. Reported: the worst lateness of a sample's start behind its
// grid point (the 100 ms tick alone accounts for up to 100 ms), the longest extra stall of a
// 100 ms timer on the main thread, requests served and failed, samples taken and failed, and
// the resident memory after warming up and at the end.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <thread>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/eventlog.h"
#include "recording/engine.h"
#include "settings/settingsfile.h"
#include "web/webpages.h"

namespace {

using namespace quellar;

double ResidentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void RunFor(int ms, const std::function<bool()> &until = {}) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms && !(until && until())) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

void BM_WebLoadWhileRecording(benchmark::State &state) {
  static int argc = 1;
  static char name[] = "quellar_bench";
  static char *argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication *app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;

  QProcess sim;
  sim.start(QStringLiteral(QUELLAR_BINARY_DIR "/tools/modemsim/quellar-modemsim"),
            {"--port", "0", "--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  sim.waitForStarted(5000);
  QByteArray line;
  while (!line.contains('\n') && sim.waitForReadyRead(5000)) line += sim.readAllStandardOutput();
  const auto m = QRegularExpression("Listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(line));
  if (!m.hasMatch()) {
    state.SkipWithError("the modem simulator did not start");
    return;
  }
  int port = 0;
  for (int p = 61234; p > 49152 && !port; p -= 101) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(p))) port = p;
  }

  QTemporaryDir dir;
  {
    EventLog scratch;
    Settings s(dir.path() + u'/');
    s.SetIPedit(QStringLiteral("127.0.0.1"));
    s.SetPortEdit(m.captured(1));
    s.SetCommandbox(6);
    s.SetNameedit(QStringLiteral("admin"));
    s.SetPasswordedit(QStringLiteral("s3cret-pw"));
    s.SetSecondstage(false);
    s.SetSampleRateEdit(1);
    s.SetWebserverBox(true);
    s.SetWebserverPortEdit(QString::number(port));
    s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
    s.SetCombinedPageBox(true);
    s.SetAllTextWeb(true);
    s.SetSNRMweb(true);
    s.SetConnspeedweb(true);
    s.SetBitloadingweb(true);
    s.SetStatsweb(true);
    SaveSettings(s, dir.path() + QStringLiteral("/quellar.ini"), scratch);
  }

  for (auto _ : state) {
    Engine engine(EngineOptions{dir.path(), {}, nullptr});
    engine.Load();
    if (!engine.Web().Running()) {
      state.SkipWithError("the web server did not start");
      return;
    }
    int ok = 0, failed = 0;
    QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { (r == ev::None ? ok : failed)++; });
    double worstLateMs = 0;
    auto before = engine.Cycle().OnBeforeTickSample;
    engine.Cycle().OnBeforeTickSample = [&, before] {
      if (before) before();
      // The grid point this sample belongs to: the next one less one period.
      const qint64 due = ToQDateTime(engine.Cycle().NextSampleTime()).toMSecsSinceEpoch() - engine.Cycle().SamplePeriodMs();
      worstLateMs = std::max(worstLateMs, double(QDateTime::currentMSecsSinceEpoch() - due));
    };
    engine.Cycle().StartButtonClick();
    const QString combined = dir.path() + QStringLiteral("/Webserver/combined.html");
    RunFor(20000, [&] { return ok >= 2 && QFile::exists(combined); });
    worstLateMs = 0;
    ok = failed = 0;

    // A 100 ms timer on the main thread: how much later than asked does it fire?
    double worstStallMs = 0;
    QElapsedTimer gap;
    QTimer probe;
    probe.setInterval(100);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (gap.isValid()) worstStallMs = std::max(worstStallMs, double(gap.restart() - 100));
      else gap.start();
    });
    probe.start();

    std::atomic<bool> stop{false};
    std::atomic<long> served{0}, errors{0};
    std::vector<std::thread> clients;
    const char *paths[] = {"/files/combined.html", "/files/snrm.png", "/files/connspeed.png", "/files/bitloading.png",
                           "/files/stats.html", "/files/stats.txt", "/metrics"};
    for (int c = 0; c < state.range(0); ++c) {
      clients.emplace_back([&, c] {
        // The clients stand for browsers on other machines: they run beside the program here
        // only because the bench needs them, so they do not compete with it on equal terms.
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        for (size_t i = size_t(c); !stop; ++i) {
          const auto res = client.Get(paths[i % std::size(paths)]);
          (res && res->status == 200 ? served : errors)++;
        }
      });
    }
    RunFor(5000);
    const double warmMiB = ResidentMiB();
    RunFor(25000);
    const double endMiB = ResidentMiB();
    stop = true;
    for (std::thread &t : clients) t.join();
    probe.stop();
    engine.Cycle().StopButtonClick();
    RunFor(10000, [&] { return engine.Cycle().State() == RecordingState::NotRecording; });
    engine.Shutdown();

    state.counters["worst_sample_late_ms"] = worstLateMs;
    state.counters["worst_main_stall_ms"] = worstStallMs;
    state.counters["samples_ok"] = ok;
    state.counters["samples_failed"] = failed;
    state.counters["requests_served"] = double(served);
    state.counters["request_errors"] = double(errors);
    state.counters["rss_after_5s_MiB"] = warmMiB;
    state.counters["rss_at_30s_MiB"] = endMiB;
  }
  sim.terminate();
  sim.waitForFinished(3000);
}
// 0 clients: the same recording without load, for comparison on a busy machine.
BENCHMARK(BM_WebLoadWhileRecording)->Arg(0)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
