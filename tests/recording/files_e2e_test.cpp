// The files the engine keeps, end to end with the modem simulator and a clock the test sets:
// a clock set back never clears or moves stored history, an unwritable snapshot folder is
// said once and costs the event log nothing, and the raw text pages have one line end.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <sys/time.h>

#include "charts/trafficchart.h"
#include "history/erroraverages.h"
#include "modem/telnetform.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "records/snapshots.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

constexpr uint16_t kEarlierDay = 777;  // the errored seconds of an hour of the day before
constexpr uint16_t kSameDay = 555;     // ... and of the hour the clock is set back to

using test::ReadFile;
using test::WriteFile;

// The file's modification time, as the program's own clock would have left it.
void SetModified(const QString &path, const QDateTime &when) {
  timeval tv[2]{};
  tv[0].tv_sec = tv[1].tv_sec = when.toSecsSinceEpoch();
  ASSERT_EQ(utimes(QFile::encodeName(path).constData(), tv), 0);
}

struct ClockStep {
  const char *what;
  QDateTime last;  // the last sample before the step
  QDateTime back;  // the clock after it
  bool restart;    // the program was started again with the clock behind
};

void PrintTo(const ClockStep &s, std::ostream *os) { *os << s.what; }

class ClockSetBack : public testing::TestWithParam<ClockStep> {};

// The errored-seconds history, the error-average days and the traffic days and months as the
// files hold them before a clock step, and after it: nothing cleared or moved, and the step said.
TEST_P(ClockSetBack, NeverClearsOrMovesStoredHistory) {
  const ClockStep &c = GetParam();
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  WriteConfig(dir.path(), sim.Port(), [](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
  });
  {
    TTraffic es(Clock::System());
    es.SetHourES(1, 7, kEarlierDay, kEarlierDay);
    es.SetHourES(0, c.back.time().hour() + 1, kSameDay, kSameDay);
    WriteFile(folder + "es_data.txt", es.ESText(0));
    ErrorDayArray days{};
    days[0].Day = std::floor(ToDateTime(c.last));
    days[0].SecondsRecorded = 600;
    days[1].Day = days[0].Day - 1;
    days[1].SecondsRecorded = 3600;
    days[1].CrcDown = 40;
    WriteFile(folder + "errors1.dat", EncodeErrorDays(days));
    WriteFile(folder + "traffic.ini", "[traffic]\nMonitor traffic=1\nTraffic command=cat /proc/net/dev\n"
                                      "Traffic interface=ppp***\nNewDataFile=1\nFirst month=" +
                                          QByteArray::number(c.last.date().month() % 12 + 1) +
                                          "\nCurrent day=" + QByteArray::number(c.last.date().day()) + '\n');
    WriteFile(folder + "traffic.txt", test::NumberedTrafficText());
    SetModified(folder + "traffic.ini", c.last);
  }

  TestClock clock;
  QStringList log;
  // One engine from start to shutdown, taking a sample at each of the given times.
  const auto run = [&](const std::vector<QDateTime> &times) {
    clock.Set(times.front());
    Engine engine(EngineOptions{dir.path(), {}, &clock});
    engine.Load();
    int samples = 0;
    QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode) { ++samples; });
    for (size_t i = 0; i < times.size(); ++i) {
      clock.Set(times[i]);
      if (i == 0)
        engine.Cycle().StartButtonClick();
      else
        engine.Cycle().Tick();
      ASSERT_TRUE(WaitFor([&] { return samples > int(i) && !engine.Cycle().SampleInProgress(); }))
          << engine.Log().Text().toStdString();
    }
    engine.Cycle().StopButtonClick();
    ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
    engine.Shutdown();
    log << engine.Log().Lines();
  };
  if (c.restart) {
    run({c.last});
    SetModified(folder + "traffic.ini", c.last);
    run({c.back});
  } else {
    run({c.last, c.back});
  }
  const QString text = log.join(u'\n');
  EXPECT_TRUE(text.contains("The clock is behind the last errored seconds stored")) << text.toStdString();
  // Traffic is counted by the day: only a start behind the saved day is a step for it.
  if (!c.restart) {
    EXPECT_TRUE(text.contains("The clock was set back")) << text.toStdString();
  } else if (c.back.date() < c.last.date()) {
    EXPECT_TRUE(text.contains("The clock is behind the saved traffic")) << text.toStdString();
  }

  TTraffic es(Clock::System());
  ASSERT_TRUE(es.RestoreESText(ReadFile(folder + "es_data.txt")));
  uint16_t up = 0, down = 0;
  es.GetHourES(1, 7, up, down);
  EXPECT_EQ(up, kEarlierDay) << "the day before moved or was cleared";
  es.GetHourES(0, c.back.time().hour() + 1, up, down);
  EXPECT_EQ(up, kSameDay) << "the hour the clock went back to was written over";

  const std::optional<ErrorDayArray> days = DecodeErrorDays(ReadFile(folder + "errors1.dat"));
  ASSERT_TRUE(days);
  EXPECT_EQ((*days)[0].Day, std::floor(ToDateTime(c.last)));
  EXPECT_EQ((*days)[1].Day, std::floor(ToDateTime(c.last)) - 1);
  EXPECT_EQ((*days)[1].CrcDown, 40);

  // Only the day and month of the last sample may have grown; every other field is as it was.
  const QList<QByteArray> before = test::NumberedTrafficText().split('\n'), after = ReadFile(folder + "traffic.txt").split('\n');
  ASSERT_EQ(after.size(), before.size());
  const int today = c.last.date().day();
  for (int d = 1; d <= 31; ++d) {
    const QList<QByteArray> was = before[d - 1].split(','), is = after[d - 1].split(',');
    ASSERT_EQ(is.size(), 6) << "day " << d;
    for (int f = 0; f < 6; ++f) {
      const bool grows = (d == today && f < 2) || (d == 12 && f >= 4);
      if (!grows) {
        EXPECT_EQ(is[f], was[f]) << "day " << d << " field " << f;
      }
    }
  }
}

QDateTime T(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

INSTANTIATE_TEST_SUITE_P(
    Steps, ClockSetBack,
    testing::Values(
        ClockStep{"HourBackWhileRecording", T(2024, 3, 5, 14, 10), T(2024, 3, 5, 13, 59), false},
        ClockStep{"DayBackWhileRecording", T(2024, 3, 5, 0, 10), T(2024, 3, 4, 23, 59), false},
        ClockStep{"MonthBackWhileRecording", T(2024, 3, 1, 0, 10), T(2024, 2, 28, 23, 59), false},
        ClockStep{"YearBackWhileRecording", T(2025, 1, 1, 0, 10), T(2024, 12, 31, 23, 59), false},
        ClockStep{"HourBackAtRestart", T(2024, 3, 5, 14, 10), T(2024, 3, 5, 13, 59), true},
        ClockStep{"DayBackAtRestart", T(2024, 3, 5, 0, 10), T(2024, 3, 4, 23, 59), true},
        ClockStep{"MonthBackAtRestart", T(2024, 3, 1, 0, 10), T(2024, 2, 28, 23, 59), true},
        ClockStep{"YearBackAtRestart", T(2025, 1, 1, 0, 10), T(2024, 12, 31, 23, 59), true}),
    [](const auto &info) { return std::string(info.param.what); });

// The schedule "linked to start of recording" with a snapshot folder that cannot be written:
// one message for the spell however many ticks pass, the event log keeps every entry it could
// not save on overflow, and once the folder is back the snapshots and the kept log are saved.
TEST(FilesEndToEnd, AnUnwritableSnapshotFolderIsSaidOnceAndTheEventLogLosesNothing) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir, snaps;
  const QString folder = snaps.path() + "/afile/snapshots";
  WriteFile(snaps.path() + "/afile", "a file where the folder's parent should be");
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetSnapDirEdit(folder);
    s.SetSNRsnap(true);
    s.SetSameAsBox(false);
    s.SetTimepersnapshotEdit(1);
  });
  TestClock clock;
  Engine engine(EngineOptions{dir.path(), {}, &clock});
  engine.Load();
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode) { ++samples; });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 1 && !engine.Cycle().SampleInProgress(); }));
  const QString first = engine.Log().Lines().first();
  // Three hours pass, each with a second of the engine's own 100 ms ticks after it.
  const auto hours = [&](int n) {
    for (int h = 0; h < n; ++h) {
      clock.AdvanceMs(3600 * 1000);
      WaitFor([] { return false; }, 1000);
    }
  };
  hours(3);
  const auto count = [&](const QString &text) { return int(engine.Log().Text().count(text)); };
  EXPECT_EQ(count("Snapshot directory is read-only"), 1) << engine.Log().Text().toStdString();
  EXPECT_EQ(count("automatic snapshots are skipped until it can be written"), 1);

  for (int i = 0; i < EventLog::kMaxLines; ++i) engine.Log().LogMessage(QStringLiteral("entry %1").arg(i));
  EXPECT_EQ(engine.Log().Lines().first(), first) << "the log was cleared";
  EXPECT_EQ(count("Event Log could not be saved to Snapshots folder; its entries are kept"), 1);

  ASSERT_TRUE(QFile::remove(snaps.path() + "/afile"));
  ASSERT_TRUE(QDir().mkpath(folder));
  hours(1);
  EXPECT_EQ(QDir(folder).entryList({"SNRMargin-*.png"}).size(), 1);
  EXPECT_EQ(count("Automatic snapshots are saved again in " + folder + "/"), 1);
  for (int i = 0; engine.Log().Lines().size() > 1; ++i) engine.Log().LogMessage(QStringLiteral("more %1").arg(i));
  const QStringList pages = QDir(folder).entryList({"EventLog-*.txt"});
  ASSERT_EQ(pages.size(), 1);
  const QByteArray page = ReadFile(folder + u'/' + pages[0]);
  EXPECT_TRUE(page.startsWith(first.toUtf8())) << "the kept entries were not saved";
  EXPECT_TRUE(page.contains("entry 499"));
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  engine.Shutdown();
}

// The modem's output arrives with CR LF line ends; the raw views and their text pages have LF only.
TEST(FilesEndToEnd, RawTextPagesHaveOneLineEnd) {
  EngineRig rig({});
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.E().Telnet().StatsOutput.contains(QStringLiteral("\r\n"))) << "the simulator sent no CR LF";
  EXPECT_FALSE(rig.Shown("StatsList").contains(u'\r'));
  ASSERT_TRUE(rig.E().Snaps().SaveTextPageOf(QStringLiteral("SaveTDStats"), rig.E().ClockSource().Now()));
  const QStringList pages = QDir(rig.Dir() + "Snapshots").entryList({"ConnectionStats-*.txt"});
  ASSERT_EQ(pages.size(), 1);
  const QByteArray page = ReadFile(rig.Dir() + "Snapshots/" + pages[0]);
  EXPECT_TRUE(page.contains("\n"));
  EXPECT_FALSE(page.contains('\r'));
}

}  // namespace
}  // namespace quellar
