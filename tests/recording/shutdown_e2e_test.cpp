// Closing down while a sample is out, with the real program: the window (off-screen) and the
// headless recorder, each ended by SIGTERM during a slow sample and either left to finish
// (it waits for the sample, then saves) or killed with SIGKILL while it waits. Afterwards
// every file the program keeps loads as it is: nothing is set aside, and a new run reads the
// settings, the traffic, the error history, the data store, the graph data and the saved
// event logs back.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "charts/linecharts.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "records/graphdata.h"
#include "traffic/trafficaccount.h"

namespace quellar {
namespace {

// Every folder below dir, recursively: the files the program wrote there.
QStringList FilesBelow(const QString &dir, const QStringList &patterns = {}) {
  QStringList out;
  QDirIterator it(dir, patterns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

// The lines of the simulator's command log (one line per command it received).
int CommandCount(const QString &log) {
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(f.readAll().count('\n'));
}

void SetPort(const QString &dir, int port) {
  EventLog scratch;
  Settings s(dir + u'/');
  LoadSettings(s, dir + QStringLiteral("/quellar.ini"), scratch, {});
  s.SetPortEdit(QString::number(port));
  ASSERT_TRUE(SaveSettings(s, dir + QStringLiteral("/quellar.ini"), scratch).written);
}

// What the program keeps, checked by reading it back as the program does at start-up.
void ExpectEverythingLoads(const QString &dir, int port) {
  const QStringList aside = FilesBelow(dir, {"*.bad*"});
  EXPECT_TRUE(aside.isEmpty()) << aside.join(u' ').toStdString();
  for (const char *name : {"quellar.ini", "traffic.ini", "traffic.txt", "errors1.dat", "es_data.txt"})
    EXPECT_TRUE(QFile::exists(dir + u'/' + QLatin1String(name))) << name;

  Engine next(EngineOptions{dir, {}, nullptr});
  next.Load();
  const QString log = next.Log().Text();
  for (const char *complaint : {"corrupted", "Error reading", "Error restoring", "Unable to", "cannot be read"})
    EXPECT_FALSE(log.contains(QLatin1String(complaint))) << log.toStdString();
  EXPECT_EQ(next.Config().PortEdit(), QString::number(port));  // the settings file itself, not defaults
  EXPECT_TRUE(next.Config().DoSaveData());
  EXPECT_GT(next.Traffic().MonthlyDown, 0);  // traffic.ini read back
  next.Shutdown();
  EXPECT_TRUE(FilesBelow(dir, {"*.bad*"}).isEmpty());

  // Graph data files and the data store's records are whole.
  const QStringList xml = FilesBelow(dir, {"*.xml"});
  EXPECT_FALSE(xml.isEmpty());
  for (const QString &file : xml) {
    const GraphDataKind *kind = GraphDataKindOfPath(QFileInfo(file).fileName());
    ASSERT_TRUE(kind) << file.toStdString();
    const GraphDataRead read = ReadGraphXML(file, *kind);
    EXPECT_TRUE(read.error.isEmpty()) << file.toStdString() << ": " << read.error.toStdString();
  }
  const QStringList stats = FilesBelow(dir, {"Stats.log"});
  EXPECT_FALSE(stats.isEmpty());
  for (const QString &file : stats) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith('\n')) << "a torn record in " << file.toStdString();
    for (const QByteArray &record : text.split('\n'))
      if (!record.isEmpty()) EXPECT_EQ(record.count(' '), 141) << file.toStdString();
  }
  const QStringList eventLogs = FilesBelow(dir, {"Eventlog*.txt"});
  EXPECT_FALSE(eventLogs.isEmpty());
  for (const QString &file : eventLogs) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains('\t')) << file.toStdString();
  }
}

TEST(ShutdownEndToEnd, ClosingDuringASampleLeavesEveryFileLoadable) {
  QTemporaryDir logs;
  Simulator fast({"--login", "none"});
  ASSERT_GT(fast.Port(), 0);
  // The slow modem: a sample takes seconds, so the program is caught waiting for it.
  const QString commandLog = logs.filePath(QStringLiteral("commands.log"));
  Simulator slow({"--login", "none", "--fault", "slow", "--chunk-delay-ms", "20", "--command-log", commandLog});
  ASSERT_GT(slow.Port(), 0);

  struct Case {
    const char *what;
    QStringList args;  // after --config DIR
    bool window;
    bool kill;  // SIGKILL while the program waits for the sample
  } cases[] = {
      {"headless, SIGTERM", {"--headless"}, false, false},
      {"headless, SIGKILL during the wait", {"--headless"}, false, true},
      {"window, SIGTERM", {"startrecording"}, true, false},
      {"window, SIGKILL during the wait", {"startrecording"}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    WriteConfig(dir.path(), fast.Port(), [](Settings &s) {
      s.SetNameedit(QString());
      s.SetPasswordedit(QString());
      s.SetDoSaveData(true);
      s.SetSaveonexitBox(true);
      s.SetSNRSaveEBox(true);
      s.SetSpeedSaveEBox(true);
      s.SetSNRSaveBox(true);
      s.SetDoBitloading(false);  // keeps the slow sample to the statistics and the identity
      s.SetConfirmCloseBox(true);  // a signal closes as the tray's "Quit" does: no question
    });
    QFile traffic(dir.filePath(QStringLiteral("traffic.ini")));
    ASSERT_TRUE(traffic.open(QIODevice::WriteOnly));
    traffic.write("[traffic]\nMonitor traffic=1\nTraffic command=ifconfig\nTraffic interface=ppp***\n");
    traffic.close();

    // A clean run first, so that every file exists when the program is caught mid-sample.
    QProcess clean;
    clean.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path(), "--samples", "2"});
    ASSERT_TRUE(clean.waitForFinished(60000));
    ASSERT_EQ(clean.exitCode(), 0) << clean.readAllStandardOutput().toStdString();
    SetPort(dir.path(), slow.Port());

    QProcess quellar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quellar.setProcessEnvironment(env);
    const int before = CommandCount(commandLog);
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), QStringList{"--config", dir.path()} + c.args);
    ASSERT_TRUE(quellar.waitForStarted(10000));
    // The sample is out once the modem has its first command; its output takes seconds.
    ASSERT_TRUE(WaitFor([&] { return CommandCount(commandLog) > before; }, 30000));
    quellar.terminate();
    if (c.kill) {
      QThread::msleep(300);
      ASSERT_EQ(quellar.state(), QProcess::Running) << "the program did not wait for its sample";
      quellar.kill();
      ASSERT_TRUE(quellar.waitForFinished(10000));
    } else {
      ASSERT_TRUE(quellar.waitForFinished(60000));
      EXPECT_EQ(quellar.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(quellar.exitCode(), 0) << quellar.readAllStandardError().toStdString();
      const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
      if (!c.window) EXPECT_TRUE(out.contains("Recording stopped")) << out.toStdString();
    }
    ExpectEverythingLoads(dir.path(), slow.Port());
  }
}

}  // namespace
}  // namespace quellar
