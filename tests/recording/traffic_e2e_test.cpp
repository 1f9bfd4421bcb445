// Traffic accounting end to end: the engine and the headless program recording from the
// modem simulator, and the traffic files surviving kill -9 at random moments.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <random>

#include "charts/linecharts.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "settings/settingsfile.h"
#include "traffic/trafficaccount.h"

namespace quellar {
namespace {

// A configuration that records from the simulator every second with traffic monitoring on.
void WriteTrafficConfig(const QString &dir, int port, const QByteArray &trafficKeys) {
  WriteConfig(dir, port, [](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
  });
  QFile ini(dir + QStringLiteral("/traffic.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[traffic]\nMonitor traffic=1\n" + trafficKeys);
}

bool WaitUntil(const std::function<bool()> &pred) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < 30000) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return pred();
}

struct SavedTotals {
  bool readable = false;
  int64_t monthly = 0;  // up + down, bytes
  QString firstMonth;
};

SavedTotals ReadSavedTotals(const QString &dir) {
  SavedTotals t;
  QFile f(dir + QStringLiteral("/traffic.ini"));
  if (!f.open(QIODevice::ReadOnly)) return t;
  const QString text = QString::fromUtf8(f.readAll());
  if (!text.startsWith(QStringLiteral("[traffic]\n"))) return t;
  bool okUp = false, okDown = false;
  // A key not written yet reads as the program reads it: "0".
  const auto value = [&](const char *key) {
    const auto m = QRegularExpression(QStringLiteral("\n%1=([^\n]*)\n").arg(QLatin1String(key))).match(text);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("0");
  };
  t.monthly = value("MonthlyUpValue").toLongLong(&okUp) + value("MonthlyDownValue").toLongLong(&okDown);
  t.firstMonth = value("First month");
  QFile txt(dir + QStringLiteral("/traffic.txt"));
  const bool txtOk = !txt.exists() || (txt.open(QIODevice::ReadOnly) && txt.readAll().count('\n') == 31);
  t.readable = okUp && okDown && txtOk && text.endsWith(u'\n');
  return t;
}

TEST(TrafficEndToEnd, EngineCountsTheSimulatorsGrowingCountersAndSavesThem) {
  Simulator sim({"--login", "none", "--step-seconds", "10"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteTrafficConfig(dir.path(), sim.Port(), "Traffic command=cat /proc/net/dev\nTraffic interface=ppp***\n");

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  ASSERT_TRUE(engine.Traffic().Options.MonitorTrafficBox);
  int samples = 0;
  // What the counters grew by from each sample to the next; the first sample is the reference.
  int64_t lastDown = -1, lastUp = -1, grownDown = 0, grownUp = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) {
    if (r != ev::None) return;
    ++samples;
    const TrafficAccount &t = engine.Traffic();
    if (lastDown >= 0) grownDown += t.CurDown - lastDown, grownUp += t.CurUp - lastUp;
    lastDown = t.CurDown, lastUp = t.CurUp;
  });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitUntil([&] { return samples >= 3; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitUntil([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));

  TrafficAccount &t = engine.Traffic();
  EXPECT_GT(t.LastDown, 1152021749);  // the simulator's ppp0.1 counters, grown
  EXPECT_GT(grownDown, 0);
  EXPECT_EQ(t.MonthlyDown, grownDown);
  EXPECT_EQ(t.MonthlyUp, grownUp);
  EXPECT_EQ(t.MonthlyDown, t.DailyDown);
  EXPECT_TRUE(engine.Display().Text("DownDay").endsWith("MiB)")) << engine.Display().Text("DownDay").toStdString();
  EXPECT_TRUE(engine.Display().Text("TrafficList").contains("ppp0.1:"));
  EXPECT_GE(engine.Charts().TrafficperminChart.PointCount(), 2);
  const SavedTotals saved = ReadSavedTotals(dir.path());
  EXPECT_TRUE(saved.readable);
  EXPECT_EQ(saved.monthly, t.MonthlyUp + t.MonthlyDown);
  engine.Shutdown();
}

TEST(TrafficEndToEnd, ThirtyTwoBitWrapLosesOneSampleOnly) {
  // One hour of line time per session: the 32-bit counters wrap every few sessions.
  Simulator sim({"--login", "none", "--step-seconds", "3600", "--fault", "wrap32"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteTrafficConfig(dir.path(), sim.Port(), "Traffic command=ifconfig\nTraffic interface=ppp***\n");
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  int samples = 0;
  int64_t previous = -1, wraps = 0, grown = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) {
    if (r != ev::None) return;
    ++samples;
    const int64_t now = engine.Traffic().CurDown;
    EXPECT_LT(now, int64_t(1) << 32);
    if (previous >= 0 && now < previous) ++wraps;
    if (previous >= 0 && now >= previous) grown += now - previous;
    previous = now;
  });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitUntil([&] { return samples >= 8; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitUntil([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  EXPECT_GE(wraps, 1);
  // The month holds exactly the growth of every sample that did not wrap: a wrapped sample
  // adds nothing (never a negative or a 4 GB jump), and the one after it counts again.
  EXPECT_GT(grown, 0);
  EXPECT_EQ(engine.Traffic().MonthlyDown, grown);
  engine.Shutdown();
}

TEST(TrafficEndToEnd, KillNineAtRandomMomentsNeverLosesSavedTraffic) {
  Simulator sim({"--login", "none", "--step-seconds", "10"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteTrafficConfig(dir.path(), sim.Port(), "Traffic command=ifconfig\nTraffic interface=ppp***\n");

  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(150, 2500);  // ms after the start
  SCOPED_TRACE("seed " + std::to_string(seed));

  int64_t previous = 0;
  QString previousMonth;
  for (int round = 0; round < 22; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QProcess quellar;
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
    ASSERT_TRUE(quellar.waitForStarted(10000));
    QThread::msleep(uint32_t(moment(random)));
    quellar.kill();
    ASSERT_TRUE(quellar.waitForFinished(10000));
    const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
    EXPECT_FALSE(out.contains("Unable to")) << out.toStdString();

    const QStringList aside = QDir(dir.path()).entryList({"*.bad*"});
    EXPECT_TRUE(aside.isEmpty()) << aside.join(' ').toStdString();
    const SavedTotals saved = ReadSavedTotals(dir.path());
    ASSERT_TRUE(saved.readable);
    if (saved.firstMonth == previousMonth) {
      EXPECT_GE(saved.monthly, previous);  // never back
    }
    previous = saved.monthly;
    previousMonth = saved.firstMonth;
  }

  // A clean run afterwards loads the files without complaint and counts on.
  QProcess quellar;
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path(), "--samples", "2"});
  ASSERT_TRUE(quellar.waitForFinished(60000));
  const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
  EXPECT_EQ(quellar.exitCode(), 0);
  EXPECT_FALSE(out.contains("Unable to")) << out.toStdString();
  EXPECT_FALSE(out.contains("Reset the current month's traffic")) << out.toStdString();
  const SavedTotals last = ReadSavedTotals(dir.path());
  EXPECT_TRUE(last.readable);
  EXPECT_GT(last.monthly, 0);
  if (last.firstMonth == previousMonth) {
    EXPECT_GE(last.monthly, previous);
  }
}

}  // namespace
}  // namespace quellar
