// The engine end to end: the real telnet session against the modem simulator over loopback,
// in-process (to look at the graphs) and as the headless program.

#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "common/eventlog.h"
#include "common/singleinstance.h"
#include "modem/modellists.h"
#include "parsing/statsparser.h"
#include "parsing/tonedata.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "records/snapshots.h"
#include "services/datastore.h"
#include "settings/settingsfile.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

TEST(EngineEndToEnd, RecordsFromTheSimulatorAndCountsOneResync) {
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw", "--resync-every", "3"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port());

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  ASSERT_TRUE(engine.ModemConfigured());
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 4; })) << engine.Log().Text().toStdString();
  EXPECT_EQ(engine.Cycle().ResyncCount(), 1);
  EXPECT_TRUE(engine.Cycle().ResyncText().startsWith("1 (since "));
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));

  const QStringList lines = engine.Log().Lines();
  EXPECT_EQ(CountEnding(lines, "Recording started"), 1);
  int restored = 0;
  for (const QString &l : lines) restored += l.contains("\tDSL connection restored. SNRMup = ");
  EXPECT_EQ(restored, 1) << engine.Log().Text().toStdString();
  EXPECT_EQ(engine.Cycle().ResyncCount(), 0);  // Stop starts the count afresh
  EXPECT_FALSE(engine.Log().Text().contains("s3cret-pw"));

  // The graphs received one point per sample; the summary carries the simulator's figures.
  EXPECT_GE(engine.Charts().Marginchart.PointCount(), 4);
  EXPECT_GE(engine.Charts().Speedchart1.PointCount(), 4);
  const QString summary = engine.SummaryText();
  EXPECT_TRUE(summary.contains(QRegularExpression("Connection speed \\(kbps\\):\\t\\d{5}\\t\\t\\d{4,5}"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QRegularExpression("SNR margin \\(dB\\):\\s+\\t\\d+\\.\\d\\t\\t\\d+\\.\\d"))) << summary.toStdString();
  EXPECT_EQ(engine.Display().Text("Downspeed").isEmpty(), false);

  // Stop then Start is a new recording.
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return !engine.Cycle().SampleInProgress(); }));
  EXPECT_EQ(CountEnding(engine.Log().Lines(), "Recording started"), 2);
  engine.Cycle().StopButtonClick();
  WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; });
  engine.Shutdown();
}

TEST(EngineEndToEnd, WrongPasswordPausesWhenAsked) {
  Simulator sim({"--login", "password", "--user", "admin", "--password", "other"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [](Settings &s) { s.SetPauseBox(true); });

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::Paused; }))
      << engine.Log().Text().toStdString();
  EXPECT_EQ(CountEnding(engine.Log().Lines(), "Incorrect login name or password"), 1);
  EXPECT_EQ(engine.Display().Text("FailedLabel"), "Incorrect login name or password");
  engine.Shutdown();
}

TEST(EngineEndToEnd, HeadlessProgramPrintsSummariesAndStopsAfterSamples) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [](Settings &s) { s.SetNameedit(QString()); s.SetPasswordedit(QString()); });

  QProcess quellar;
  quellar.start(QStringLiteral(QUELLAR_PROGRAM),
                {"--headless", "--config", dir.path(), "--samples", "3", "--print-summary"});
  ASSERT_TRUE(quellar.waitForFinished(60000));
  const QString out = QString::fromUtf8(quellar.readAllStandardOutput());
  EXPECT_EQ(quellar.exitCode(), 0) << quellar.readAllStandardError().toStdString();
  EXPECT_EQ(out.count("\tRecording started"), 1);
  EXPECT_EQ(out.count("Stats recorded "), 3);
  EXPECT_TRUE(out.contains("\tRecording stopped"));
  EXPECT_TRUE(out.contains(QRegularExpression("SNR margin \\(dB\\):\\s+\\t\\d+\\.\\d"))) << out.toStdString();
  // The clean exit saved the settings.
  EXPECT_TRUE(QFile::exists(dir.path() + "/quellar.ini"));

  // Without a modem the program refuses with a clear message and a non-zero code.
  QTemporaryDir empty;
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", empty.path()});
  ASSERT_TRUE(quellar.waitForFinished(30000));
  EXPECT_NE(quellar.exitCode(), 0);
  EXPECT_TRUE(quellar.readAllStandardError().contains("no modem is configured"));
}

// Runs `program` headless for one sample against the simulator, with the model of the first
// entry of the shipped model list configured; returns what it printed.
QString RunWithShippedModel(const QString &program, QString *model) {
  EventLog scratch;
  const ModelLists shipped = LoadModelLists(test::DataPath(QString()), scratch);
  if (shipped.RouterBox.size() < 2) return {};
  *model = shipped.RouterBox[1];
  Simulator sim({"--login", "none"});
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetRouterBox(*model);
  });
  QProcess quellar;
  quellar.start(program, {"--headless", "--config", dir.path(), "--samples", "1"});
  if (!quellar.waitForFinished(60000)) return {};
  return QString::fromUtf8(quellar.readAllStandardOutput() + quellar.readAllStandardError());
}

// Run as a user runs it, from the build folder: nothing tells the program where its model
// lists are, and it names the configured model from them.
TEST(EngineEndToEnd, BuiltProgramFindsItsModelLists) {
  QString model;
  const QString out = RunWithShippedModel(QStringLiteral(QUELLAR_PROGRAM), &model);
  ASSERT_FALSE(model.isEmpty());
  EXPECT_TRUE(out.contains("\tThe configured modem/router is " + model)) << out.toStdString();
  EXPECT_FALSE(out.contains("model lists were not found")) << out.toStdString();
}

// The same after an install step: program and simulator in bin/, the lists in share/quellar/.
TEST(EngineEndToEnd, InstalledProgramFindsItsModelListsAndComesWithItsDesktopFiles) {
  QTemporaryDir prefix;
  QProcess install;
  install.start(QStringLiteral(QUELLAR_CMAKE), {"--install", test::BinaryDir(), "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  for (const char *file : {"bin/quellar", "bin/quellar-modemsim", "share/quellar/routers.dat",
                           "share/quellar/specialrouters.dat", "share/quellar/routertraffic.csv",
                           "share/quellar/combined.template", "share/quellar/mime.types", "share/quellar/snrm.html"})
    EXPECT_TRUE(QFile::exists(prefix.path() + u'/' + file)) << file;
  QString model;
  const QString out = RunWithShippedModel(prefix.path() + "/bin/quellar", &model);
  EXPECT_TRUE(out.contains("\tThe configured modem/router is " + model)) << out.toStdString();

  // The menu entry and its icon, and the user unit that runs the installed program headless,
  // each as its own checker (Debian's desktop-file-utils and systemd) accepts them.
  const auto check = [](const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return QStringLiteral("did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  };
  EXPECT_TRUE(QFile::exists(prefix.path() + "/share/icons/hicolor/scalable/apps/quellar.svg"));
  EXPECT_EQ(check("desktop-file-validate", {prefix.path() + "/share/applications/quellar.desktop"}), QString());
  const QString unit = prefix.path() + "/lib/systemd/user/quellar.service";
  EXPECT_EQ(check("systemd-analyze", {"verify", unit}), QString());
  QFile unitFile(unit);
  ASSERT_TRUE(unitFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(unitFile.readAll().contains("ExecStart=" + prefix.path().toUtf8() + "/bin/quellar --headless\n"));

  // For several lines: the rules and dashboard, and the template unit with one instance per
  // line and configuration folder.
  for (const char *file : {"share/quellar/prometheus/quellar-rules.yml", "share/quellar/grafana/quellar-dashboard.json"})
    EXPECT_TRUE(QFile::exists(prefix.path() + u'/' + file)) << file;
  QFile templateFile(prefix.path() + "/lib/systemd/user/quellar@.service");
  ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(templateFile.readAll().contains("\nExecStart=" + prefix.path().toUtf8() +
                                              "/bin/quellar --headless --config %E/quellar/%i\n"));
}

// systemd checks an instance of the template as the user's service manager would load it
// (%E, the user's configuration folder, only means something there).
TEST(EngineEndToEnd, TheTemplateUnitRunsOneQuellarPerLine) {
  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyze.isEmpty()) GTEST_SKIP() << "systemd-analyze is missing (Debian package systemd)";
  QTemporaryDir prefix, runtime;
  QProcess install;
  install.start(QStringLiteral(QUELLAR_CMAKE), {"--install", test::BinaryDir(), "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  const QString units = prefix.path() + "/lib/systemd/user/";
  ASSERT_TRUE(QFile::link(units + "quellar@.service", units + "quellar@home.service"));
  QProcess verify;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  verify.setProcessEnvironment(env);
  verify.setProcessChannelMode(QProcess::MergedChannels);
  verify.start(analyze, {"verify", "--user", units + "quellar@home.service"});
  ASSERT_TRUE(verify.waitForFinished(60000));
  const QString said = QString::fromUtf8(verify.readAll());
  if (said.contains(QStringLiteral("Failed to initialize manager")))
    GTEST_SKIP() << "systemd-analyze cannot start a user manager here: " << said.toStdString();
  EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
  EXPECT_EQ(said, QString()) << "systemd has something to say about the unit";
}

// Pictures and text pages found under folder (relative paths, sorted), with the time stamps
// replaced by "<stamp>".
QStringList SnapshotFiles(const QString &folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  const QRegularExpression stamp("\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d");
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next()).replace(stamp, "<stamp>");
  out.sort();
  return out;
}

TEST(EngineEndToEnd, ScheduledSnapshotsWritePicturesAndTextPagesOfTheRecording) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const QString shots = dir.path() + "/shots";
  QDir().mkpath(shots);
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetSnapDirEdit(shots);
    s.SetCategoryBox(true);
    s.SetSNRsnap(true);
    s.SetSpeedsnap(true);
    s.SetCRCsnap(true);
    s.SetConnectionStatsText(true);
    s.SetStatsText1(true);
    s.SetPlannedEventsBox(true);
    s.SetTimepersnapshotEdit(1);
    s.SetSameAsBox(false);
  });

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 4; })) << engine.Log().Text().toStdString();
  EXPECT_TRUE(SnapshotFiles(shots).isEmpty());  // the first run is an hour away
  // A fixed time of day, the minute now: the next tick takes the run.
  const QTime now = QTime::currentTime();
  if (now.second() > 55) QThread::sleep(5);
  engine.Config().SetSnapshotHours(QTime::currentTime().hour());
  engine.Config().SetSnapshotMinutes(QTime::currentTime().minute());
  engine.Config().SetSnapshotTiming(SnapTiming::FirstAtTime);
  ASSERT_TRUE(WaitFor([&] { return SnapshotFiles(shots).size() >= 5; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; });
  engine.Shutdown();

  EXPECT_EQ(SnapshotFiles(shots), QStringList({"CRC/CRC-<stamp>.png", "ConnSpeed/Speed-<stamp>.png",
                                               "SNRM/SNRMargin-<stamp>.png", "Stats/Stats-<stamp>.txt",
                                               "StatsText/ConnectionStats-<stamp>.txt"}));
  EXPECT_EQ(CountEnding(engine.Log().Lines(), "Auto snapshots taken"), 1);
  QDirIterator it(shots, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QImage image(it.next());
    EXPECT_EQ(image.size(), QSize(600, 400)) << it.filePath().toStdString();
  }
  QDirIterator text(shots + "/Stats", QDir::Files);
  ASSERT_TRUE(text.hasNext());
  QFile page(text.next());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.readAll().contains("SNR margin (dB):"));
}

TEST(EngineEndToEnd, HeadlessProgramTakesTheActiveGraphsAtExit) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const QString shots = dir.path() + "/shots";
  QDir().mkpath(shots);
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetSnapDirEdit(shots);
    s.SetDailyBox(true);
    s.SetDateorder(true);
    s.SetSnapallBox(true);
    s.SetDoMargin(true);
    s.SetDoSpeed(true);
    s.SetDoCRC(true);
    s.SetDoFEC(true);
    s.SetDoSES(false);
    s.SetDoSwapspermin(false);
  });
  QProcess quellar;
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path(), "--samples", "3"});
  ASSERT_TRUE(quellar.waitForFinished(60000));
  EXPECT_EQ(quellar.exitCode(), 0) << quellar.readAllStandardError().toStdString();
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  // The per-tone bit loading graph and the band margin graphs are shown by default and are
  // drawn too.
  QStringList expected = {day + "/<stamp>-Bitloading.png", day + "/<stamp>-CRC.png", day + "/<stamp>-FEC.png", day + "/<stamp>-SNRMargin.png",
                          day + "/<stamp>-SNRMperbandDownstream.png", day + "/<stamp>-SNRMperbandUpstream.png",
                          day + "/<stamp>-Speed.png"};
  EXPECT_EQ(SnapshotFiles(shots).join(u' ').toStdString(), expected.join(u' ').toStdString()) << quellar.readAllStandardOutput().toStdString();
}

// SIGTERM (a service manager) and SIGINT (Ctrl+C) end a headless run as a normal exit does:
// recording stopped, the "Before closing down" command sent, and the settings saved with
// what changed during the run. Here the data
// store's first sample switches the margin graph on, after the save at Start.
TEST(EngineEndToEnd, HeadlessStopsCleanlyAndSavesOnSigtermAndSigint) {
  Simulator sim({"--login", "none"});
  for (const auto &[signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    QTemporaryDir dir;
    WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
      s.SetNameedit(QString());
      s.SetPasswordedit(QString());
      s.SetDoMargin(false);
      s.SetDoSaveData(true);
      s.SetDataFolderEdit(dir.path() + QStringLiteral("/store/"));
      // A command for the last session, its output in the event log.
      s.SetCommandEdit1(QStringLiteral("atclose"));
      s.SetCommandInclude1(QStringLiteral("000100"));
      s.SetEventLogButton(true);
    });
    QProcess quellar;
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--print-summary", "--config", dir.path()});
    QByteArray out;
    ASSERT_TRUE(WaitFor([&] {
      quellar.waitForReadyRead(50);
      out += quellar.readAllStandardOutput();
      return out.contains("Stats recorded ");  // the first sample's summary
    })) << name << ": " << out.toStdString();

    // A second copy on the same configuration is refused while this one runs.
    QProcess second;
    second.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1) << name;
    EXPECT_TRUE(second.readAllStandardError().contains(kAlreadyRunningText)) << name;

    ::kill(pid_t(quellar.processId()), signal);
    ASSERT_TRUE(quellar.waitForFinished(30000)) << name;
    out += quellar.readAllStandardOutput();
    EXPECT_EQ(quellar.exitStatus(), QProcess::NormalExit) << name;
    EXPECT_EQ(quellar.exitCode(), 0) << name;
    EXPECT_TRUE(out.contains("\tRecording stopped")) << name << ": " << out.toStdString();
    EXPECT_TRUE(out.contains("atclose: not found")) << name << ": the \"Before closing down\" command";
    EventLog scratch;
    Settings saved(dir.path() + u'/');
    LoadSettings(saved, dir.path() + QStringLiteral("/quellar.ini"), scratch);
    EXPECT_TRUE(saved.DoMargin()) << name << ": the settings were not saved at the end";
  }
}

// The demo needs nothing but the program: its own simulator and a throw-away configuration.
TEST(EngineEndToEnd, DemoRunsHeadlessOnItsOwn) {
  QTemporaryDir home;
  QProcess quellar;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  quellar.setProcessEnvironment(env);
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--demo", "--headless", "--samples", "2", "--print-summary"});
  ASSERT_TRUE(quellar.waitForFinished(120000));
  const QByteArray out = quellar.readAllStandardOutput();
  EXPECT_EQ(quellar.exitCode(), 0) << out.toStdString() << quellar.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("Recording started")) << out.toStdString();
  EXPECT_EQ(out.count("Stats recorded "), 2) << out.toStdString();
  EXPECT_TRUE(QDir(home.path()).isEmpty()) << "the demo wrote into the user's home";
}

// Every record line of every Stats.log under folder: {lines, lines that are not 141 blank-ended fields}.
std::pair<int, QStringList> StatsLogLines(const QString &folder) {
  int lines = 0;
  QStringList bad;
  QDirIterator it(folder, {"Stats.log"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) {
      bad << f.fileName();
      continue;
    }
    const QByteArray all = f.readAll();
    if (!all.isEmpty() && !all.endsWith('\n')) bad << f.fileName() + ": no line end at the end";
    for (const QByteArray &line : all.split('\n')) {
      if (line.isEmpty()) continue;
      ++lines;
      if (!line.endsWith(' ') || line.chopped(1).split(' ').size() != 141) bad << QString::fromUtf8(line);
    }
  }
  return {lines, bad};
}

TEST(EngineEndToEnd, DataStoreKeepsOneRecordLinePerSampleWithTheParsedFigures) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const QString store = dir.path() + "/store";
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetDoSaveData(true);
    s.SetDataFolderEdit(store);
  });
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  QStringList lastFields;
  QString expectedSpeed, expectedMargin;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) {
    if (r != ev::None) return;
    const LineStats &stats = engine.Parser().Stats;
    expectedSpeed = stats.SpeedDownText + u' ' + stats.SpeedUpText;
    expectedMargin = stats.SnrMarginDownText + u' ' + stats.SnrMarginUpText;
    const QStringList lines = QString::fromUtf8([&] {
      QFile f(engine.Store().DayFolder() + "Stats.log");
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }()).split(u'\n', Qt::SkipEmptyParts);
    lastFields = lines.isEmpty() ? QStringList() : lines.last().split(u' ');
  });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return StatsLogLines(store).first >= 3; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  engine.Shutdown();

  const auto [lines, bad] = StatsLogLines(store);
  EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();
  // The record carries what the parser read from the same output: speeds and margins as read.
  ASSERT_GE(lastFields.size(), 141);
  EXPECT_EQ(lastFields[2] + u' ' + lastFields[3], expectedSpeed);
  EXPECT_EQ(lastFields[4] + u' ' + lastFields[5], expectedMargin);
  EXPECT_EQ(lastFields[80], "-1");
}

TEST(EngineEndToEnd, DataStoreSurvivesKillsAtRandomMoments) {
  Simulator sim({"--login", "none"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const QString store = dir.path() + "/store";
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    s.SetDoSaveData(true);
    s.SetDataFolderEdit(store);
  });
  QRandomGenerator random(20261214);
  for (int round = 0; round < 20; ++round) {
    QProcess quellar;
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
    QByteArray out;
    ASSERT_TRUE(WaitFor([&] {
      quellar.waitForReadyRead(20);
      out += quellar.readAllStandardOutput();
      return out.contains("Recording started");
    }));
    QThread::msleep(random.bounded(2500));
    quellar.kill();  // SIGKILL: no chance to finish anything
    ASSERT_TRUE(quellar.waitForFinished(10000));
    const auto [lines, bad] = StatsLogLines(store);
    ASSERT_TRUE(bad.isEmpty()) << "round " << round << ": " << bad.join(u'\n').toStdString();
  }
  EXPECT_GT(StatsLogLines(store).first, 5);
}

// The per-tone step of a sample against a 35b line: every chart filled with 8192 tones, the
// identity texts in the summary, the raw outputs in their views. The pictures are kept in the
// build folder for a look.
TEST(EngineEndToEnd, PerToneDataOfA35bLineReachesChartsAndSummary) {
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw", "--profile", "35b",
                 "--resync-every", "-1"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetDoBitswaps(true);
    s.SetDoSNRpertone(true);
    s.SetSNRwithbitloading(true);
    s.SetSNRseparate(true);
    s.SetDoQLN(true);
    s.SetDoHlog(true);
    s.SetTonesperpxEdit(-10);  // the most tones per pixel the zoom allows
    s.SetDoSaveData(true);     // the first sample's per-tone tables go to the data store
    s.SetDataFolderEdit(dir.path() + "/store");
  });
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 3; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));

  ToneCharts &c = engine.PerToneCharts();
  EXPECT_EQ(engine.Tones().HighestTone, 8191);
  EXPECT_EQ(c.Bitchart1.HighestTone(), 8191);
  EXPECT_GT(c.Bitchart1.GetToneValue(3000), 0);
  EXPECT_GT(c.Bitchart1.GetToneValue(7000), 0);
  EXPECT_EQ(c.Bitchart1.GetToneValue(870), 0);  // a band gap
  EXPECT_GT(c.Bitchart1.GetToneSNR(3000), 10.0f);
  EXPECT_TRUE(c.Bitchart1.DoSNRpertone());
  EXPECT_TRUE(c.Bitchart1.VDSL2());
  EXPECT_NEAR(c.QLNchart.GetToneValue(3000), -140.0, 10.0);
  EXPECT_TRUE(c.QLNchart.DataPresent());
  EXPECT_EQ(c.QLNchart.LastTone(), 8191);
  EXPECT_LT(c.HLogchart.GetToneValue(8000), c.HLogchart.GetToneValue(100));
  EXPECT_GT(c.SNRchart.GetToneValue(3000), 10.0f);
  EXPECT_EQ(c.QLNchart.DSLAMType(), TLinediagchart::dslHuawei);
  EXPECT_TRUE(engine.Tones().BitswapBaseline);
  EXPECT_EQ(c.Bitchart1.Tonesperpixel(), 10);

  // The tables of the first (due) sample went into the data store's archives, one per kind.
  const QDir day(engine.Store().DayFolder());
  for (const char *table : {"Bits", "SNR", "QLN", "Hlog"})
    EXPECT_EQ(day.entryList({QLatin1String(table) + "-*.zip"}, QDir::Files).size(), 1) << table;

  const QString summary = engine.SummaryText();
  EXPECT_TRUE(summary.contains("BDCM:0xa48c (164.140) / v4.15")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("AnnexB version - A2pv6F039v.d26d")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("3 (VECT_RUNNING)")) << summary.toStdString();
  EXPECT_TRUE(engine.Display().Text("SysUptime").startsWith("Modem uptime: ")) << engine.Display().Text("SysUptime").toStdString();
  EXPECT_TRUE(engine.Display().Text("BitsList").contains("Tone number"));
  EXPECT_TRUE(engine.Display().Text("HLogList").contains("Tone number"));

  const std::pair<const char *, std::function<bool(const QString &)>> pictures[] = {
      {"pertone-bitloading.png", [&](const QString &f) { return c.Bitchart1.SaveToPNG(f); }},
      {"pertone-bitswaps.png", [&](const QString &f) { return c.Bitswapchart.SaveToPNG(f); }},
      {"pertone-snr.png", [&](const QString &f) { return c.SNRchart.SaveToPNG(f); }},
      {"pertone-qln.png", [&](const QString &f) { return c.QLNchart.SaveToPNG(f); }},
      {"pertone-hlog.png", [&](const QString &f) { return c.HLogchart.SaveToPNG(f); }}};
  for (const auto &[name, save] : pictures)
    EXPECT_TRUE(save(test::BinaryDir() + u'/' + QLatin1String(name))) << name;
  engine.Shutdown();
}

}  // namespace
}  // namespace quellar
