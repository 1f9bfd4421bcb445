// quellar-soak --days N [--period SECONDS] [--zone ZONE] [--start DATE] [--dir FOLDER]
//              [--profile vdsl2|adsl2]
//
// A long recording in virtual time: the real engine, on a clock the soak moves one period at a
// time, records from a modem whose outputs the simulator's line model makes in-process, with
// everything that writes files switched on (the data store with its hourly per-tone archives,
// error averages and errored-seconds history, traffic accounting with 32-bit counters that
// wrap, the resync alert in the event log, snapshots every two hours with the daily clean-up,
// graph data files and the event log at exit). The line changes: resyncs, error bursts and
// margin drift while it fades, a spell with the modem off. The clock is set back an hour and
// (over a month or more) forward a day; daylight saving, month ends and the year end come
// from the calendar of the zone and dates chosen. The program is restarted on the same
// configuration folder (once in a short run, three times over a month or more), one of those
// after an abort without a clean shutdown: every run of the program is a child process, and
// the aborted one ends with _exit right after a sample.
//
// Each simulated month prints the resident memory, open descriptors, the sizes of the kept
// files and the time per simulated day; at the end the files are checked against what the
// line model produced. The last line reads "soak: <days> days, <samples> samples, every check
// held, max RSS <n> MB", or names what failed (exit status 1).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

#include "common/datetime.h"
#include "common/residentmemory.h"
#include "history/erroraverages.h"
#include "history/errorhistory.h"
#include "history/eshistory.h"
#include "modem/telnetform.h"
#include "recording/engine.h"
#include "settings/settingsfile.h"
#include "soaklink.h"

namespace {

using namespace quellar;
using namespace quellar::soak;

constexpr int kMaxDays = 800;
constexpr int kDayBase = 8;  // day slots before the start, for a clock set back over midnight

struct DayExpect {
  int32_t good = 0, failed = 0;
  int64_t esDown = 0;        // errored seconds the modem counted in this day's good samples
  bool unsteady = false;     // a restart, resync, failure, clock step or gap fell in this day
  bool archivesApart = false;  // the hourly archives need not be exactly 24 (restart, step, DST)
};

// Everything that carries from one run of the program to the next (plain bytes through a pipe).
struct Shared {
  modemsim::LineModel model{modemsim::Profile::kVdsl2, 1};
  ModemPlan plan;
  int64_t sample = 0;  // index of the next sample
  int64_t trueMs = 0, offsetMs = 0, steadyMs = 0;
  // The errored seconds counter of the latest good sample (-1: none yet).
  int64_t lastEs = -1;
  int64_t lastSample = -1;
  // Traffic as the accounting must have it: the 32-bit readings and the day's and month's sums.
  int64_t lastDown = 0, lastUp = 0;
  int64_t dayDown = 0, dayUp = 0, monthDown = 0, monthUp = 0;
  int trafficYear = 0, trafficMonth = 0, trafficDay = 0;
  int resyncsSeen = 0;       // resyncs of the line model the engine had a good sample after
  int resyncLines = 0, alertLines = 0;
  int64_t good = 0, failed = 0;
  double maxRss = 0;
  int reportMonth = 0;
  double monthWallS = 0;
  int monthDays = 0;
  DayExpect days[kMaxDays];
};
static_assert(std::is_trivially_copyable_v<modemsim::LineModel>);

struct Plan {
  int days = 7;
  int period = 30;
  QString zone = QStringLiteral("Europe/London");
  QDate start = QDate(2028, 2, 24);
  QString dir;
  modemsim::Profile profile = modemsim::Profile::kVdsl2;
  int64_t total = 0;            // samples
  int64_t clockBack = -1, clockForward = -1;
  int64_t offFrom = -1, offTo = -1;
  std::vector<int64_t> restarts;  // a new run begins at these samples
  int64_t abortBefore = -1;       // the run ending before this sample is aborted
  std::vector<std::pair<int64_t, int64_t>> fading;
  std::vector<int64_t> resyncs;
  int64_t startMs = 0;
  int64_t realSinceMs = 0;  // the real time the soak began

  int64_t At(double day) const { return int64_t(day * 86400 / period); }
};

int DayIndex(const Plan &p, const QDate &d) { return int(p.start.daysTo(d)) + kDayBase; }

modemsim::Options ModemOptions(const Plan &p) {
  modemsim::Options o;
  o.family = modemsim::Family::kBroadcom;
  o.profile = p.profile;
  o.login = modemsim::Login::kNone;
  o.faults = unsigned(modemsim::Fault::kWrap32);
  o.resync_every = -1;
  o.seed = 2028;
  return o;
}

void WriteConfiguration(const Plan &p) {
  EventLog scratch;
  Settings s(p.dir + u'/');
  s.SetIPedit(QStringLiteral("192.0.2.1"));
  s.SetPortEdit(QStringLiteral("23"));
  s.SetCommandbox(6);  // xdslcmd
  s.SetNameedit(QString());
  s.SetPasswordedit(QString());
  s.SetSecondstage(false);
  s.SetSampleRateEdit(p.period);
  s.SetDoSaveData(true);
  s.SetSendEventLogBox(true);
  s.SetResyncBox(true);
  s.SetSaveonexitBox(true);
  s.SetSNRSaveEBox(true);
  s.SetCRCSaveEBox(true);
  s.SetSNRsnap(true);
  s.SetCRCsnap(true);
  s.SetTrafficSnap(true);
  s.SetAverageErrorsText(true);
  s.SetDailyBox(true);
  s.SetDeleteOlderBox(true);
  s.SetOlderDays(7);
  s.SetTimepersnapshotEdit(2);
  s.SetSameAsBox(false);
  if (!SaveSettings(s, p.dir + QStringLiteral("/quellar.ini"), scratch).written) {
    std::fprintf(stderr, "quellar-soak: cannot write the configuration in %s\n", qPrintable(p.dir));
    std::exit(2);
  }
  QFile traffic(p.dir + QStringLiteral("/traffic.ini"));
  if (traffic.open(QIODevice::WriteOnly))
    traffic.write("[traffic]\nMonitor traffic=1\nTraffic command=ifconfig\nTraffic interface=ppp***\n");
}

int CountFds() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

int64_t FolderBytes(const QString &dir, int *files = nullptr) {
  int64_t bytes = 0;
  int n = 0;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    bytes += it.fileInfo().size();
    ++n;
  }
  if (files) *files = n;
  return bytes;
}

double MB(int64_t bytes) { return double(bytes) / 1e6; }

// Files take their times from the system clock, which in the soak is the virtual one: the
// snapshot files and folders written since the last call (real times, from the soak's start
// on) are given the virtual time, so the daily clean-up sees their age as the soak does.
void StampVirtualTimes(const QString &dir, const QDateTime &realSince, const QDateTime &now) {
  const auto stamp = [&](const QFileInfo &info) {
    const QDateTime m = info.lastModified();
    if (m < realSince || m > QDateTime::currentDateTime().addSecs(60)) return;
    const int64_t ms = now.toMSecsSinceEpoch();
    const timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000};
    const timespec times[2] = {t, t};
    utimensat(AT_FDCWD, QFile::encodeName(info.filePath()).constData(), times, AT_SYMLINK_NOFOLLOW);
  };
  QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  QFileInfoList folders;
  while (it.hasNext()) {
    it.next();
    if (it.fileInfo().isDir()) folders << it.fileInfo();
    else stamp(it.fileInfo());
  }
  for (const QFileInfo &f : folders) stamp(QFileInfo(f.filePath()));  // after their files
}

// One run of the program: a new engine on the configuration folder, recording from sample
// st.sample up to (not including) `until`, then a clean close or, when `abort`, an end
// without any of the shutdown. Runs in a child process.
void RunProgram(int argc, char **argv, const Plan &p, Shared &st, int64_t until, bool abort, int pipeFd) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const modemsim::Options modem = ModemOptions(p);
  SoakClock clock;
  clock.trueMs = st.trueMs, clock.offsetMs = st.offsetMs, clock.steadyMs = st.steadyMs;
  auto engine = std::make_unique<Engine>(EngineOptions{p.dir, QStringLiteral(QUELLAR_DATA_DIR), &clock});
  int samples = 0;
  EventCode last = ev::None;
  QObject::connect(&engine->Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { ++samples, last = r; });
  QObject::connect(&engine->Log(), &EventLog::LineAppended, [&](const QString &line) {
    if (line.contains(QLatin1String("DSL connection restored"))) ++st.resyncLines;
    if (line.contains(QLatin1String("Alert: Modem/router re-sync"))) ++st.alertLines;
  });
  engine->Load();
  engine->Telnet().SetLinkFactory([&] { return std::make_unique<SoakLink>(modem, st.model, st.plan, clock); });
  QTimer wake;  // the event loop never sleeps long while a sample is out
  wake.start(2);
  // Everything the engine does at a moment of the clock (the sampling grid, the snapshot
  // schedule and clean-up, the error days' roll) runs on the virtual clock: after the clock has
  // moved, what is then due is run, as the engine's own timer would run it.
  const auto tickNow = [&] { engine->RunDue(); };

  const auto await = [&](const std::function<void()> &action) {
    const int before = samples;
    action();
    QElapsedTimer t;
    t.start();
    while (!(samples > before && !engine->Cycle().SampleInProgress())) {
      if (t.elapsed() > 120000) {
        std::fprintf(stderr, "quellar-soak: sample %lld did not finish\n", static_cast<long long>(st.sample));
        _exit(3);
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  };

  QElapsedTimer monthTimer;
  monthTimer.start();
  const QDateTime realSince = QDateTime::fromMSecsSinceEpoch(p.realSinceMs);
  const QString snapshots = p.dir + QStringLiteral("/Snapshots");
  QDate lastDate = clock.Now().date();
  bool first = true;
  for (; st.sample < until; ++st.sample) {
    const int64_t s = st.sample;
    if (!first) clock.Advance(int64_t(p.period) * 1000);
    if (s == p.clockBack) clock.offsetMs -= 3600 * 1000;
    if (s == p.clockForward) clock.offsetMs += 86400 * 1000;
    st.plan.off = s >= p.offFrom && s < p.offTo;
    for (const auto &[from, to] : p.fading) {
      if (s == from) st.model.SetFading(true);
      if (s == to) st.model.SetFading(false);
    }
    for (const int64_t r : p.resyncs)
      if (s == r) st.plan.forceResync = true;

    const int resyncsBefore = st.model.resyncs();
    if (first)
      await([&] { engine->Cycle().StartButtonClick(); });
    else
      await(tickNow);

    // What the engine must have made of this sample.
    const QDateTime wall = clock.Now();
    const QDate date = wall.date();
    const int di = DayIndex(p, date);
    if (di < 0 || di >= kMaxDays) {
      std::fprintf(stderr, "quellar-soak: date %s outside the soak's calendar\n", qPrintable(date.toString(Qt::ISODate)));
      _exit(3);
    }
    DayExpect &day = st.days[di];
    if (first || s == p.clockForward) day.unsteady = true;
    if (first || s == p.clockBack || s == p.clockForward) day.archivesApart = true;
    if (wall.offsetFromUtc() != clock.Now().addSecs(-3 * 3600).offsetFromUtc()) day.archivesApart = true;
    if (last == ev::None) {
      ++st.good;
      ++day.good;
      if (st.model.resyncs() != resyncsBefore) {
        st.resyncsSeen += st.model.resyncs() - resyncsBefore;
        day.unsteady = true;
      }
      const int64_t es = st.model.total()[modemsim::kEs][0];
      if (st.lastEs >= 0 && st.lastSample == s - 1) day.esDown += es - st.lastEs;
      else day.unsteady = true;
      st.lastEs = es;
      st.lastSample = s;
      // Traffic: the interface counters as read (32 bits), grown from the last reading.
      const int64_t down = st.model.wan_bytes[0] & 0xFFFFFFFFll, up = st.model.wan_bytes[1] & 0xFFFFFFFFll;
      const int monthsOn = (date.year() - st.trafficYear) * 12 + date.month() - st.trafficMonth;
      if (st.trafficYear == 0 || monthsOn > 0) {
        st.trafficYear = date.year(), st.trafficMonth = date.month(), st.trafficDay = date.day();
        st.dayDown = st.dayUp = st.monthDown = st.monthUp = 0;
      } else if (monthsOn == 0 && date.day() > st.trafficDay) {
        st.trafficDay = date.day();
        st.dayDown = st.dayUp = 0;
      }
      if (st.lastDown == 0 && st.lastUp == 0) {
        st.lastDown = down, st.lastUp = up;
      } else {
        const auto grow = [](int64_t now, int64_t &lastValue) -> int64_t {
          if (now < lastValue) {
            if (now > 0) lastValue = now;
            return 0;
          }
          return now - std::exchange(lastValue, now);
        };
        const int64_t gd = grow(down, st.lastDown), gu = grow(up, st.lastUp);
        st.dayDown += gd, st.monthDown += gd, st.dayUp += gu, st.monthUp += gu;
      }
    } else {
      ++st.failed;
      ++day.failed;
      day.unsteady = day.archivesApart = true;
    }
    first = false;
    if (s % std::max<int64_t>(1, 3600 / p.period) == 0) StampVirtualTimes(snapshots, realSince, clock.Now());

    // The monthly report (by the calendar of true time).
    const QDate trueDate = QDateTime::fromMSecsSinceEpoch(clock.trueMs).date();
    if (trueDate != lastDate) {
      ++st.monthDays;
      lastDate = trueDate;
    }
    const int month = trueDate.year() * 12 + trueDate.month();
    if (st.reportMonth == 0) st.reportMonth = month;
    const double rss = ResidentMB();
    st.maxRss = std::max(st.maxRss, rss);
    if (month != st.reportMonth || s + 1 == p.total) {
      st.monthWallS += monthTimer.elapsed() / 1000.0;
      monthTimer.restart();
      int files = 0;
      const int64_t store = FolderBytes(p.dir + QStringLiteral("/DataStore"), &files);
      const int64_t snaps = FolderBytes(p.dir + QStringLiteral("/Snapshots"));
      int64_t kept = 0;
      for (const QFileInfo &f : QDir(p.dir).entryInfoList(QDir::Files | QDir::Hidden)) kept += f.size();
      std::printf("%04d-%02d: RSS %.1f MB, %d fds, data store %.1f MB in %d files, snapshots %.1f MB, "
                  "other kept files %.2f MB, %.2f s per simulated day\n",
                  (st.reportMonth - 1) / 12, (st.reportMonth - 1) % 12 + 1, rss, CountFds(), MB(store), files,
                  MB(snaps), MB(kept), st.monthWallS / std::max(1, st.monthDays));
      std::fflush(stdout);
      st.reportMonth = month;
      st.monthWallS = 0;
      st.monthDays = 0;
    }
  }
  st.monthWallS += monthTimer.elapsed() / 1000.0;

  if (!abort) {
    engine->Cycle().StopButtonClick();
    bool closed = false;
    engine->CloseDown([&] { closed = true; });
    QElapsedTimer t;
    t.start();
    while (!closed && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    engine.reset();
  }
  // A clean run has saved everything; an aborted one leaves what was on disk after its last
  // sample, as a kill -9 would.
  st.trueMs = clock.trueMs, st.offsetMs = clock.offsetMs, st.steadyMs = clock.steadyMs + 1000;
  const char *bytes = reinterpret_cast<const char *>(&st);
  for (size_t done = 0; done < sizeof st;) {
    const ssize_t n = write(pipeFd, bytes + done, sizeof st - done);
    if (n <= 0) _exit(4);
    done += size_t(n);
  }
  _exit(0);
}

// Runs the program once in a child; st takes what it left.
bool RunChild(int argc, char **argv, const Plan &p, Shared &st, int64_t until, bool abort) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunProgram(argc, argv, p, st, until, abort, fds[1]);
  }
  close(fds[1]);
  auto next = std::make_unique<Shared>();
  char *bytes = reinterpret_cast<char *>(next.get());
  size_t done = 0;
  while (done < sizeof(Shared)) {
    const ssize_t n = read(fds[0], bytes + done, sizeof(Shared) - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (done != sizeof(Shared) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quellar-soak: the run up to sample %lld ended badly (status %d)\n",
                 static_cast<long long>(until), status);
    return false;
  }
  std::memcpy(static_cast<void *>(&st), next.get(), sizeof(Shared));
  return true;
}

// ---------------------------------------------------------------------------------------------
// The checks

struct Checks {
  QStringList failed;
  void Expect(bool ok, const QString &what) {
    if (!ok && failed.size() < 40) failed << what;
  }
};

int CountMatching(const QString &dir, const QString &pattern) {
  return int(QDir(dir).entryList({pattern}, QDir::Files).size());
}

void CheckSetAside(const Plan &p, Checks &c) {
  QDirIterator it(p.dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString name = it.fileName();
    c.Expect(!name.contains(QLatin1String(".bad")) && !name.contains(QLatin1String("unreadable")),
             QStringLiteral("a file was set aside: ") + path);
  }
}

void CheckDataStore(const Plan &p, const Shared &st, Checks &c) {
  int64_t lines = 0;
  for (int di = 0; di < kMaxDays; ++di) {
    const DayExpect &d = st.days[di];
    const QDate date = p.start.addDays(di - kDayBase);
    const QString folder = p.dir + QStringLiteral("/DataStore/") + date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString day = date.toString(Qt::ISODate);
    if (d.good == 0) {
      c.Expect(!QFile::exists(folder + QStringLiteral("/Stats.log")), QStringLiteral("data store: records on ") + day +
                                                                           QStringLiteral(" without a good sample"));
      continue;
    }
    QFile f(folder + QStringLiteral("/Stats.log"));
    if (!f.open(QIODevice::ReadOnly)) {
      c.Expect(false, QStringLiteral("data store: no Stats.log for ") + day + QStringLiteral(" in ") + folder);
      continue;
    }
    const QList<QByteArray> records = f.readAll().split('\n');
    int n = 0, badFields = 0;
    for (const QByteArray &r : records) {
      if (r.isEmpty()) continue;
      ++n;
      if (r.split(' ').size() != 142 || !r.endsWith(' ')) ++badFields;
    }
    lines += n;
    c.Expect(n == d.good, QStringLiteral("data store %1: %2 records, %3 good samples").arg(day).arg(n).arg(d.good));
    c.Expect(badFields == 0, QStringLiteral("data store %1: %2 records without 141 fields").arg(day).arg(badFields));
    for (const char *table : {"Bits", "SNR", "QLN", "Hlog"}) {
      const int archives = CountMatching(folder, QString::fromLatin1(table) + QStringLiteral("-*.zip"));
      if (d.failed == 0 && !d.archivesApart && d.good >= 86400 / p.period)
        c.Expect(archives == 24, QStringLiteral("data store %1: %2 %3 archives").arg(day).arg(archives).arg(table));
      else
        c.Expect(archives >= 1 && archives <= 26,
                 QStringLiteral("data store %1: %2 %3 archives").arg(day).arg(archives).arg(table));
    }
  }
  c.Expect(lines == st.good, QStringLiteral("data store: %1 records, %2 good samples").arg(lines).arg(st.good));
}

// errors1.dat and es_data.txt against the errored seconds the modem counted, day by day.
void CheckErrorHistory(const Plan &p, const Shared &st, Checks &c) {
  QFile f(p.dir + QStringLiteral("/") + QLatin1String(kErrorDaysFile));
  QString problem;
  const auto days = f.open(QIODevice::ReadOnly) ? DecodeErrorDays(f.readAll(), &problem) : std::nullopt;
  c.Expect(days.has_value(), QStringLiteral("errors1.dat does not read: ") + problem);
  ManualClock clock;
  EventLog log(clock);
  ESHistory es(clock, log);
  es.Folder = p.dir + u'/';
  c.Expect(es.Load(), QStringLiteral("es_data.txt does not read"));

  int lastDay = 0;
  for (int di = 0; di < kMaxDays; ++di)
    if (st.days[di].good + st.days[di].failed > 0) lastDay = di;
  const QDate last = p.start.addDays(lastDay - kDayBase);
  int compared = 0;
  for (int ago = 0; ago <= 100; ++ago) {
    const int di = lastDay - ago;
    if (di < 0) break;
    const DayExpect &d = st.days[di];
    const QString day = p.start.addDays(di - kDayBase).toString(Qt::ISODate);
    if (d.good == 0 || d.unsteady) continue;
    ++compared;
    const auto [down, up] = es.DayTotals(ago);
    c.Expect(down == d.esDown, QStringLiteral("es_data.txt %1: %2 errored seconds down, the modem counted %3")
                                   .arg(day).arg(down).arg(d.esDown));
    if (days && ago < kErrorDayCount) {
      const ErrorDayRecord &r = (*days)[ago];
      c.Expect(r.Day == ToDateTime(QDateTime(p.start.addDays(di - kDayBase), QTime(0, 0))) && r.EsDown == d.esDown,
               QStringLiteral("errors1.dat %1: day %2, %3 errored seconds down, the modem counted %4")
                   .arg(day).arg(FormatDate(r.Day)).arg(r.EsDown).arg(d.esDown));
    }
  }
  c.Expect(compared > 0, QStringLiteral("no steady day to compare the errored seconds of (last day %1)")
                             .arg(last.toString(Qt::ISODate)));
}

QString IniValue(const QByteArray &text, const char *key) {
  for (const QByteArray &line : text.split('\n'))
    if (line.startsWith(QByteArray(key) + '=')) return QString::fromLatin1(line.mid(qsizetype(std::strlen(key)) + 1)).trimmed();
  return {};
}

void CheckTraffic(const Plan &p, const Shared &st, Checks &c) {
  QFile f(p.dir + QStringLiteral("/traffic.ini"));
  const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  const struct {
    const char *key;
    int64_t expected;
  } rows[] = {{"DailyDownValue", st.dayDown}, {"DailyUpValue", st.dayUp}, {"MonthlyDownValue", st.monthDown},
              {"MonthlyUpValue", st.monthUp}};
  for (const auto &r : rows) {
    const QString v = IniValue(text, r.key);
    c.Expect(v == QString::number(r.expected),
             QStringLiteral("traffic.ini %1=%2, the modem's counters grew by %3").arg(QLatin1String(r.key), v).arg(r.expected));
  }
}

int Usage() {
  std::fprintf(stderr, "usage: quellar-soak --days N [--period SECONDS] [--zone ZONE] [--start YYYY-MM-DD] [--dir FOLDER]\n"
                       "                   [--profile vdsl2|adsl2]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Plan p;
  bool daysGiven = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    const QString v = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
    bool ok = true;
    if (a == QLatin1String("--days")) p.days = v.toInt(&ok), daysGiven = true;
    else if (a == QLatin1String("--period")) p.period = v.toInt(&ok);
    else if (a == QLatin1String("--zone")) p.zone = v;
    else if (a == QLatin1String("--start")) p.start = QDate::fromString(v, Qt::ISODate), ok = p.start.isValid();
    else if (a == QLatin1String("--dir")) p.dir = v;
    else if (a == QLatin1String("--profile") && (v == QLatin1String("vdsl2") || v == QLatin1String("adsl2")))
      p.profile = v == QLatin1String("vdsl2") ? modemsim::Profile::kVdsl2 : modemsim::Profile::kAdsl2Plus;
    else return Usage();
    if (!ok || v.isEmpty()) return Usage();
    ++i;
  }
  if (!daysGiven || p.days < 2 || p.days > kMaxDays - 2 * kDayBase || p.period < 1 || p.period > 900) return Usage();
  if (!QTimeZone(p.zone.toLatin1()).isValid()) {
    std::fprintf(stderr, "quellar-soak: unknown zone %s\n", qPrintable(p.zone));
    return 2;
  }
  qputenv("TZ", p.zone.toLatin1());
  tzset();

  std::unique_ptr<QTemporaryDir> scratch;
  if (p.dir.isEmpty()) {
    scratch = std::make_unique<QTemporaryDir>();
    p.dir = scratch->path();
  } else if (!QDir().mkpath(p.dir) || !QDir(p.dir).isEmpty()) {
    std::fprintf(stderr, "quellar-soak: %s must be a new or empty folder\n", qPrintable(p.dir));
    return 2;
  }
  p.dir = QDir(p.dir).absolutePath();

  // The calendar of the run. A short run (under a month) has one clock step (back an hour)
  // and one restart (the abort); a longer one both steps and three restarts.
  p.total = p.At(p.days);
  p.startMs = QDateTime(p.start, QTime(0, 0, 5)).toMSecsSinceEpoch();
  const bool longRun = p.days >= 30;
  if (longRun) {
    p.clockBack = p.At(std::floor(p.days * 0.45) + 0.5 + 1.0 / 48);  // 12:30 to 11:30
    p.clockForward = p.At(std::floor(p.days * 0.63) + 0.6);
    p.offFrom = p.At(std::floor(p.days * 0.52));
    p.offTo = p.offFrom + p.At(1);
    p.restarts = {p.At(p.days * 0.17 + 0.3), p.At(p.days * 0.41 + 0.7), p.At(p.days * 0.82 + 0.2)};
    p.abortBefore = p.restarts[1];
    for (double d = 1.6; d < p.days; d += 10) p.fading.push_back({p.At(d), p.At(d + 40.0 / 1440)});
    for (double d = 3.2; d < p.days; d += 9) p.resyncs.push_back(p.At(d));
  } else {
    // A day with a spell of fading (error bursts, retrains), a few hours with the modem off,
    // a clock set back an hour at noon, a restart after an abort, a forced resync; the days
    // before the clock step keep a steady count to compare. The clock goes back at half past,
    // behind the hour stored last.
    p.fading = {{p.At(1.6), p.At(1.6) + 25}};  // long enough for the margin to run out
    p.offFrom = p.At(p.days * 0.4 + 10.0 / 24), p.offTo = p.offFrom + p.At(3.0 / 24);
    p.clockBack = p.At(std::floor(p.days * 0.6) + 0.5 + 1.0 / 48);  // 12:30 to 11:30
    p.restarts = {p.At(p.days * 0.75 + 0.3)};
    p.abortBefore = p.restarts[0];
    p.resyncs = {p.At(p.days - 0.8)};
  }

  p.realSinceMs = QDateTime::currentMSecsSinceEpoch() - 2000;
  WriteConfiguration(p);
  auto st = std::make_unique<Shared>();
  st->model = modemsim::LineModel(p.profile, 2028);
  st->trueMs = p.startMs;
  st->plan.lineStartMs = p.startMs - 5 * 86400 * 1000LL;  // the modem has been up a while
  std::printf("soak: %d days at %d s from %s in %s, %lld samples, in %s\n", p.days, p.period,
              qPrintable(p.start.toString(Qt::ISODate)), qPrintable(p.zone), static_cast<long long>(p.total),
              qPrintable(p.dir));

  QElapsedTimer wall;
  wall.start();
  std::vector<int64_t> ends = p.restarts;
  ends.push_back(p.total);
  for (const int64_t until : ends) {
    if (!RunChild(argc, argv, p, *st, until, until == p.abortBefore)) {
      std::printf("soak: %d days, %lld samples, failed: the program's run up to sample %lld did not end well\n",
                  p.days, static_cast<long long>(st->sample), static_cast<long long>(until));
      return 1;
    }
    if (until != p.total)
      std::printf("restart at sample %lld%s\n", static_cast<long long>(until),
                  until == p.abortBefore ? " after an abort" : "");
  }
  const double seconds = wall.elapsed() / 1000.0;

  QCoreApplication app(argc, argv);
  Checks c;
  CheckSetAside(p, c);
  CheckDataStore(p, *st, c);
  CheckErrorHistory(p, *st, c);
  CheckTraffic(p, *st, c);
  c.Expect(st->resyncLines == st->resyncsSeen,
           QStringLiteral("%1 resyncs logged, the line resynced %2 times").arg(st->resyncLines).arg(st->resyncsSeen));
  c.Expect(st->alertLines == st->resyncsSeen,
           QStringLiteral("%1 resync alerts logged, the line resynced %2 times").arg(st->alertLines).arg(st->resyncsSeen));
  c.Expect(st->resyncsSeen > 0, QStringLiteral("the line never resynced"));
  c.Expect(st->failed > 0, QStringLiteral("no sample failed while the modem was off"));

  std::printf("%lld good samples, %lld failed, %d resyncs, %.1f s (%.2f s per simulated day)\n",
              static_cast<long long>(st->good), static_cast<long long>(st->failed), st->resyncsSeen, seconds,
              seconds / p.days);
  for (const QString &f : c.failed) std::printf("FAILED: %s\n", qPrintable(f));
  if (c.failed.isEmpty()) {
    std::printf("soak: %d days, %lld samples, every check held, max RSS %.0f MB\n", p.days,
                static_cast<long long>(p.total), st->maxRss);
    return 0;
  }
  std::printf("soak: %d days, %lld samples, %lld checks failed (first: %s), max RSS %.0f MB\n", p.days,
              static_cast<long long>(p.total), static_cast<long long>(c.failed.size()), qPrintable(c.failed.first()),
              st->maxRss);
  return 1;
}
