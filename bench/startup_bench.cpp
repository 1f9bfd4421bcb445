// Start-up with a year behind it: the built program, headless, on a configuration folder a year
// of recording leaves (a data store folder per day, the full errored-seconds history, the
// error days, a year of traffic, snapshot folders of every day for the daily clean-up), timed
// from its start to "Recording started"; the counters say when the first sample's line and
// the clean-up's came.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "charts/linecharts.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "guiapp.h"
#include "history/erroraverages.h"
#include "history/errorhistory.h"
#include "history/sampleseries.h"
#include "settings/settings.h"
#include "settings/settingsfile.h"
#include "traffic/trafficaccount.h"

namespace {

using namespace quellar;

void Write(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

void SetTime(const QString &path, const QDateTime &t) {
  const int64_t ms = t.toMSecsSinceEpoch();
  const timespec ts{time_t(ms / 1000), 0};
  const timespec times[2] = {ts, ts};
  utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// A year of snapshots, each day in its own folder: what the clean-up finds the first time it
// is switched on.
void WriteYearOfSnapshots(const QString &dir, const QDate &today) {
  for (int ago = 1; ago <= 366; ++ago) {
    const QDate day = today.addDays(-ago);
    const QString folder = dir + QStringLiteral("/Snapshots/") + day.toString(QStringLiteral("yyyy-MM-dd"));
    QDir().mkpath(folder);
    for (int h = 0; h < 24; h += 2)
      for (const char *name : {"SNRM", "CRC", "Traffic"})
        Write(folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(h, 2, 10, QLatin1Char('0')),
              QByteArray(2048, 'p'));
    SetTime(folder, QDateTime(day, QTime(23, 0)));
  }
}

// The folder as a year at 30 s leaves it (the data store's records are not read at start-up;
// each day holds a day's worth of archives and a short record file).
void WriteYearFolder(const QString &dir, const QDate &today) {
  const QByteArray record = QByteArray("0 ").repeated(141) + '\n';
  for (int ago = 0; ago <= 366; ++ago) {
    const QString day = dir + QStringLiteral("/DataStore/") + today.addDays(-ago).toString(Qt::ISODate);
    QDir().mkpath(day);
    Write(day + QStringLiteral("/Stats.log"), record.repeated(24));
    for (int h = 0; h < 24; ++h)
      for (const char *table : {"Bits", "SNR", "QLN", "Hlog"})
        Write(day + QStringLiteral("/%1-%2-00.zip").arg(QLatin1String(table)).arg(h, 2, 10, QLatin1Char('0')),
              QByteArray(4096, 'z'));
  }

  // The errored seconds of 101 days and the eleven error days, made by the engine's own code.
  ManualClock clock(QDateTime(today.addDays(-101), QTime(0, 0, 30)));
  LineCharts charts{clock};
  EventLog log{clock};
  SampleSeries series{charts, log};
  DisplayValues display;
  ErrorAverages errors{series, display, log, clock};
  errors.ES.Folder = dir + u'/';
  int64_t counter = 0;
  for (int hour = 0; hour <= 101 * 24; ++hour) {
    clock.AdvanceMs(3600 * 1000);
    counter += hour % 5;
    errors.RecordErroredSeconds(ToDateTime(clock.Now()), std::pair{counter, counter / 3});
  }
  errors.SaveHistory();
  ErrorDayArray days{};
  for (int d = 0; d < kErrorDayCount; ++d)
    days[size_t(d)] = {d, 2, 3, 4, 5, 6, 7, 8, 9, 10, ToDateTime(QDateTime(today.addDays(-d), QTime(0, 0))), 86400};
  Write(dir + QStringLiteral("/errors1.dat"), EncodeErrorDays(days));

  // A year of traffic, an hour at a time.
  ManualClock tclock(QDateTime(today.addDays(-366), QTime(0, 0)));
  TLinechart perMinute{tclock};
  TrafficAccount traffic{log, tclock, perMinute, display};
  traffic.Options.MonitorTrafficBox = true;
  int64_t bytes = 1;
  for (int hour = 0; hour < 366 * 24; ++hour) {
    tclock.AdvanceMs(3600 * 1000);
    bytes += 700'000'000;
    traffic.CurDown = bytes, traffic.CurUp = bytes / 8;
    traffic.UpdateTraffic(ToDateTime(tclock.Now()), 3600);
  }
  traffic.Save(dir + u'/');

  // A modem nobody answers for (the first sample fails at once), and everything on.
  Settings s(dir + u'/');
  s.SetIPedit(QStringLiteral("127.0.0.1"));
  s.SetPortEdit(QStringLiteral("9"));
  s.SetCommandbox(6);
  s.SetDoSaveData(true);
  s.SetDeleteOlderBox(true);
  s.SetOlderDays(7);
  s.SetDailyBox(true);
  s.SetSNRsnap(true);
  SaveSettings(s, dir + QStringLiteral("/quellar.ini"), log);
}

}  // namespace

static void BM_StartupAfterAYear(benchmark::State &state) {
  bench::EnsureGuiApplication();
  QTemporaryDir dir;
  const QDate today = QDate::currentDate();
  WriteYearFolder(dir.path(), today);
  double firstSampleMs = 0, cleanUpMs = 0, cleanedFolders = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteYearOfSnapshots(dir.path(), today);
    QProcess quellar;
    quellar.setProgram(QStringLiteral(QUELLAR_BINARY_DIR "/src/app/quellar"));
    quellar.setArguments({QStringLiteral("--headless"), QStringLiteral("--config"), dir.path()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quellar.setProcessEnvironment(env);
    quellar.setProcessChannelMode(QProcess::MergedChannels);
    state.ResumeTiming();

    QElapsedTimer t;
    t.start();
    quellar.start();
    QByteArray out;
    while (!out.contains("Recording started") && quellar.waitForReadyRead(10000)) out += quellar.readAll();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    if (!out.contains("Recording started")) {
      state.SkipWithError(("no \"Recording started\": " + out.right(400)).constData());
      quellar.kill();
      quellar.waitForFinished();
      break;
    }
    // The first sample fails (nobody at the address): its line follows the start's.
    const qsizetype started = out.indexOf("Recording started");
    while (out.indexOf('\n', out.indexOf('\n', started) + 1) < 0 && quellar.waitForReadyRead(10000))
      out += quellar.readAll();
    firstSampleMs = double(t.nsecsElapsed()) / 1e6;
    // The daily clean-up comes with the first tick after the start, not before the first sample.
    while (!out.contains("days deleted") && quellar.waitForReadyRead(10000)) out += quellar.readAll();
    cleanUpMs = double(t.nsecsElapsed()) / 1e6;
    quellar.terminate();
    quellar.waitForFinished(10000);
    cleanedFolders = 366 - double(QDir(dir.path() + QStringLiteral("/Snapshots"))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                      .size());
    state.ResumeTiming();
  }
  state.counters["first_sample_line_ms"] = firstSampleMs;
  state.counters["clean_up_done_ms"] = cleanUpMs;
  state.counters["snapshot_folders_cleaned"] = cleanedFolders;
}
BENCHMARK(BM_StartupAfterAYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
