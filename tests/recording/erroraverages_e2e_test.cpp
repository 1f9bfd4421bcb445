// The error averages and the errored-seconds history end to end: the engine recording from
// the modem simulator, the files at exit and the next start, and both files surviving
// kill -9 at random moments of the headless program.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <random>

#include "charts/trafficchart.h"
#include "common/clock.h"
#include "history/erroraverages.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "records/snapshots.h"

namespace quellar {
namespace {

std::optional<ErrorDayArray> ReadAverages(const QString &dir) {
  QFile f(dir + QStringLiteral("/errors1.dat"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return DecodeErrorDays(f.readAll());
}

// The history file as a chart holds it; nullopt when it cannot be read.
std::optional<int64_t> HistoryTotal(const QString &dir) {
  QFile f(dir + QStringLiteral("/es_data.txt"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  TTraffic chart(Clock::System());
  if (!chart.RestoreESText(f.readAll())) return std::nullopt;
  int64_t total = 0;
  for (int d = 0; d <= 100; ++d)
    for (int h = 1; h <= 24; ++h) {
      uint16_t up = 0, down = 0;
      chart.GetHourES(d, h, up, down);
      total += up + down;
    }
  return total;
}

TEST(ErrorAveragesEndToEnd, RecordingFillsTodayAndTheNextStartContinues) {
  Simulator sim({"--login", "none", "--step-seconds", "600"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetDoES(true);
  });
  {
    // An older history under its old name is read and then retired.
    TTraffic old(Clock::System());
    old.SetHourES(5, 12, 17, 18);
    QFile f(dir.path() + QStringLiteral("/es.data"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old.ESText(0));
  }
  ErrorDayArray recorded{};
  QByteArray history;
  {
    Engine engine(EngineOptions{dir.path(), {}, nullptr});
    engine.Load();
    int samples = 0;
    QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
    engine.Cycle().StartButtonClick();
    ASSERT_TRUE(WaitFor([&] { return samples >= 4; })) << engine.Log().Text().toStdString();
    engine.Cycle().StopButtonClick();
    ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));

    ErrorAverages &e = engine.Errors();
    const ErrorDayRecord &today = e.Days.Days[0];
    EXPECT_GE(today.SecondsRecorded, 4u);  // one period (1 s) per sample
    EXPECT_EQ(today.Day, std::floor(engine.ClockSource().NowDateTime()));
    EXPECT_GT(today.EsDown + today.CrcDown, 0) << "the simulator's counters grew";
    EXPECT_TRUE(engine.Display().Text("ES").startsWith("ES/hour (Down/Up): ")) << engine.Display().Text("ES").toStdString();
    EXPECT_EQ(engine.Display().Text("StartingLabel1"), QStringLiteral("Today"));
    EXPECT_TRUE(engine.Display().Text("AveragesText").startsWith("Average error rates by day\n\n"));
    // The hour of the samples holds their errored seconds; the old file's day is there too.
    const QDateTime now = engine.ClockSource().Now();
    const auto [down, up] = e.ES.DayTotals(0);
    EXPECT_EQ(QString::number(down), engine.Display().Text("ESTotalDown"));
    EXPECT_EQ(engine.Config().EsLastHour(), now.time().hour());
    uint16_t u = 0, d = 0;
    e.ES.Chart().GetHourES(5, 12, u, d);
    EXPECT_EQ(u, 17);
    // The summary's ES row shows today's rate.
    EXPECT_TRUE(engine.SummaryText().contains(engine.Display().Text("ESAverageDown"))) << engine.SummaryText().toStdString();

    // The camera button draws the chart.
    engine.Snaps().DoSnapshots(QStringLiteral("ESnapButton"), false, now);
    const QStringList pngs = QDir(engine.Config().SnapDirEdit()).entryList({"*ES*.png"}, QDir::Files);
    ASSERT_EQ(pngs.size(), 1) << engine.Log().Text().toStdString();
    const QImage picture(engine.Config().SnapDirEdit() + pngs[0]);
    EXPECT_EQ(picture.size(), QSize(600, 400));
    picture.save(QStringLiteral(QUELLAR_BINARY_DIR "/eschart-e2e.png"));  // for a look by hand

    engine.Shutdown();
    recorded = e.Days.Days;
    history = e.ES.Chart().ESText(0);
  }
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/es.data")));
  const auto saved = ReadAverages(dir.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, recorded);

  Engine next(EngineOptions{dir.path(), {}, nullptr});
  next.Load();
  EXPECT_EQ(next.Errors().Days.Days[0], recorded[0]);
  EXPECT_EQ(next.Errors().ES.Chart().ESText(0), history);
  EXPECT_EQ(next.Config().EsOldDown(), next.Errors().ES.State.OldDown);
  EXPECT_FALSE(next.Log().Text().contains("corrupted")) << next.Log().Text().toStdString();
  next.Shutdown();
}

TEST(ErrorAveragesEndToEnd, KillNineAtRandomMomentsLeavesBothFilesReadable) {
  Simulator sim({"--login", "none", "--step-seconds", "600"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
  });

  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(150, 3500);  // ms after the start
  SCOPED_TRACE("seed " + std::to_string(seed));

  // A first clean run leaves both files, so that every killed run starts by loading them.
  const auto cleanRun = [&](int samples) {
    QProcess quellar;
    quellar.start(QStringLiteral(QUELLAR_PROGRAM),
                  {"--headless", "--config", dir.path(), "--samples", QString::number(samples)});
    EXPECT_TRUE(quellar.waitForFinished(60000));
    const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
    EXPECT_EQ(quellar.exitCode(), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("corrupted")) << out.toStdString();
    EXPECT_FALSE(out.contains("Error reading average errors file")) << out.toStdString();
  };
  cleanRun(2);
  ASSERT_TRUE(ReadAverages(dir.path()));
  ASSERT_TRUE(HistoryTotal(dir.path()));
  uint32_t seconds = 0;
  DateTime day = 0;
  int64_t total = 0;
  for (int round = 0; round < 22; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QProcess quellar;
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
    ASSERT_TRUE(quellar.waitForStarted(10000));
    QThread::msleep(uint32_t(moment(random)));
    quellar.kill();
    ASSERT_TRUE(quellar.waitForFinished(10000));
    const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
    for (const char *complaint : {"corrupted", "Error reading average errors file", "Unable to"})
      EXPECT_FALSE(out.contains(QLatin1String(complaint))) << out.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({"*.bad*"});
    EXPECT_TRUE(aside.isEmpty()) << aside.join(' ').toStdString();

    const auto days = ReadAverages(dir.path());
    ASSERT_TRUE(days) << "errors1.dat unreadable";
    const auto sum = HistoryTotal(dir.path());
    ASSERT_TRUE(sum) << "es_data.txt unreadable";
    // What was saved stays saved: the recorded time and the history only grow (within a day).
    if ((*days)[0].Day == day) {
      EXPECT_GE((*days)[0].SecondsRecorded, seconds);
      EXPECT_GE(*sum, total);
    }
    day = (*days)[0].Day;
    seconds = (*days)[0].SecondsRecorded;
    total = *sum;
  }

  // A clean run afterwards loads both files without complaint and counts on.
  cleanRun(3);
  const auto days = ReadAverages(dir.path());
  ASSERT_TRUE(days);
  if ((*days)[0].Day == day) {
    EXPECT_GE((*days)[0].SecondsRecorded, seconds + 3);
  }
  ASSERT_TRUE(HistoryTotal(dir.path()));
}

}  // namespace
}  // namespace quellar
