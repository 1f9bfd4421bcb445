// The engine wires its parts together: each test drives a whole Engine (its own clock, the
// modem simulator on loopback) and looks at what the user would see: display values, the
// event log, the graphs, the files in the configuration folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "charts/chartcanvas.h"
#include "charts/linecharts.h"
#include "charts/timepage.h"
#include "charts/tonecharts.h"
#include "charts/trafficchart.h"
#include "history/erroraverages.h"
#include "recording/graphhistory.h"
#include "parsing/tonedata.h"
#include "traffic/trafficaccount.h"
#include "recording/engine.h"
#include "records/graphdata.h"
#include "records/snapshots.h"
#include "recording/engine_rig.h"
#include "recording/settingsbridge.h"
#include "services/attenuationlog.h"

namespace quellar {
namespace {

// Counts the '\n' characters and adds one, so a trailing newline counts as an empty last line. The
// log header "\t\t\tDown\tUp\n" has one newline and so counts as 2; 3 below means the header plus
// one entry, and an empty text counts as 0.
int LineCount(const QString &text) { return text.isEmpty() ? 0 : int(text.count(u'\n')) + 1; }


// --- the attenuation logs -------------------------------------------------------------------

TEST(EngineWiring, AttenuationLogFollowsTheLineAndItsButtons) {
  // SampleRateEdit is the sample period in seconds, matching the Tick(10) steps below. The
  // simulator runs the adsl2plus profile.
  EngineRig rig({"--profile", "adsl2plus"}, [](Settings &s) { s.SetSampleRateEdit(10); });
  // Before Start no sample has been taken, so the attenuation log holds only its header, which
  // LineCount counts as 2.
  EXPECT_EQ(rig.Shown("LAttenuationLog"), "\t\t\tDown\tUp\n");
  // No logging setting is changed here, and the button offers to stop, so attenuation logging is
  // on from the start.
  EXPECT_EQ(rig.Shown("LoggingButton"), "Stop logging");

  ASSERT_TRUE(rig.Start());
  // The first sample at Start writes exactly one entry below the header.
  QString log = rig.Shown("LAttenuationLog");
  ASSERT_EQ(LineCount(log), 3) << log.toStdString();
  // section(u'\n', 2) takes the text from the third newline-separated part onward, which here is
  // the single entry. The pattern expects a "dd Mon yyyy hh:mm:ss" stamp, then the down and up
  // attenuation, each with one decimal, separated by tabs.
  EXPECT_TRUE(log.section(u'\n', 2).contains(QRegularExpression("^\\d\\d \\w{3} \\d{4} [\\d:]{8}\\t\\d+\\.\\d\\t\\d+\\.\\d$")))
      << log.toStdString();
  ASSERT_TRUE(rig.Tick(10));  // the same attenuation adds nothing
  EXPECT_EQ(rig.Shown("LAttenuationLog"), log);

  // "Stop logging": the caption turns, the setting follows, and samples add nothing.
  rig.E().ToggleAttenuationLogging();
  EXPECT_EQ(rig.Shown("LoggingButton"), "Start logging");
  // Toggling writes through to the LoggingButton setting at once, with no separate save step.
  EXPECT_FALSE(rig.E().Config().LoggingButton());
  rig.E().ClearAttenuationLogs();
  // Clearing leaves only the header, whether or not logging is on.
  EXPECT_EQ(rig.Shown("LAttenuationLog"), "\t\t\tDown\tUp\n");
  ASSERT_TRUE(rig.Tick(10));
  // While logging is off a sample adds no entry, so the count stays at the header's 2.
  EXPECT_EQ(LineCount(rig.Shown("LAttenuationLog")), 2);

  // Logging again: "Clear logs" makes the next sample write a fresh line although the
  // attenuation has not changed.
  rig.E().ToggleAttenuationLogging();
  EXPECT_EQ(rig.Shown("LoggingButton"), "Stop logging");
  ASSERT_TRUE(rig.Tick(10));
  EXPECT_EQ(LineCount(rig.Shown("LAttenuationLog")), 2);
  rig.E().ClearAttenuationLogs();
  ASSERT_TRUE(rig.Tick(10));
  // A clear made while logging is on makes the next sample write an entry although the attenuation
  // is the same, taking the count from 2 to 3.
  EXPECT_EQ(LineCount(rig.Shown("LAttenuationLog")), 3);
}

TEST(EngineWiring, AttenuationLoggingStartsAsTheSettingsSay) {
  // The setting is changed before the engine loads and no Start is made, so the caption and the
  // log state come from the settings alone.
  EngineRig rig({}, [](Settings &s) { s.SetLoggingButton(false); });
  EXPECT_EQ(rig.Shown("LoggingButton"), "Start logging");
  EXPECT_FALSE(rig.E().AttenuationLog().Logging());
}

// --- the snapshot folder and the event log files --------------------------------------------

TEST(EngineWiring, FreshConfigurationSavesItsEventLogIntoSnapshots) {
  QTemporaryDir dir;
  // The engine is built directly on a temporary configuration folder, with an empty data path and
  // a null last option. Load is then needed before the Snapshots folder exists.
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  const QString snapshots = dir.path() + QStringLiteral("/Snapshots/");
  ASSERT_TRUE(QDir(snapshots).exists());
  // Saving writes the first numbered event log file, Eventlog0.txt, into Snapshots. The read-only
  // warning must not appear, because the fresh folder is writable.
  EXPECT_TRUE(engine.Log().Save());
  EXPECT_TRUE(QFile::exists(snapshots + "Eventlog0.txt"));
  EXPECT_FALSE(engine.Log().Text().contains("Snapshot directory is read-only"));

  // An overflow keeps its 500 lines in a file.
  for (int i = 0; i < EventLog::kMaxLines; ++i) engine.Log().LogMessage(QString::number(i));
  // After the overflow the cleared log begins with the notice, so the notice is its first line.
  EXPECT_TRUE(engine.Log().Lines().first().endsWith("Event Log saved to Snapshots folder, then cleared"));
  // Exactly one overflow file matches the "EventLog-" pattern, separate from the numbered
  // Eventlog0.txt written by Save.
  EXPECT_EQ(QDir(snapshots).entryList({"EventLog-*.txt"}, QDir::Files).size(), 1);
  // Shutdown is called explicitly so the engine finishes its work before the temporary folder is
  // removed.
  engine.Shutdown();
}

TEST(EngineWiring, UploadsSwitchedOffForWantOfAFolderStayOff) {
  QTemporaryDir dir;
  {
    // The scratch log only receives whatever SaveSettings reports. The settings are written to
    // quellar.ini before any engine exists, so the engine reads DoUploadSS as on when it loads.
    EventLog scratch;
    Settings settings(dir.path() + u'/');
    settings.SetDoUploadSS(true);
    ASSERT_TRUE(SaveSettings(settings, dir.path() + "/quellar.ini", scratch).written);
  }
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/Snapshots"));
  // A plain file named Uploads takes the path where the uploads folder would be created, so
  // creating that folder must fail.
  QFile blocker(dir.path() + "/Snapshots/Uploads");  // a file where the folder should go
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const QString failure = QStringLiteral("Unable to create uploads directory");
  {
    Engine engine(EngineOptions{dir.path(), {}, nullptr});
    engine.Load();
    // Right after Load the setting is still on; the failure and the switch-off are checked only
    // after the log has been saved.
    ASSERT_TRUE(engine.Config().DoUploadSS());
    engine.Log().Save();
    // CountEnding must find the message, naming the full uploads path with a trailing "/.",
    // exactly once.
    EXPECT_EQ(CountEnding(engine.Log().Lines(), failure + " " + dir.path() + "/Snapshots/Uploads/. Snapshot uploads disabled."), 1)
        << engine.Log().Text().toStdString();
    EXPECT_FALSE(engine.Config().DoUploadSS());
    engine.Log().Save();
    engine.Shutdown();
    // A second save and the shutdown do not repeat the message: the whole log text contains the
    // failure once.
    EXPECT_EQ(int(engine.Log().Text().count(failure)), 1);
  }
  // A new engine on the same folder reads DoUploadSS as off from the saved settings. It therefore
  // reports no failure, although the blocking file is still there.
  Engine again(EngineOptions{dir.path(), {}, nullptr});
  again.Load();
  EXPECT_FALSE(again.Config().DoUploadSS());
  again.Log().Save();
  EXPECT_FALSE(again.Log().Text().contains(failure));
  again.Shutdown();
}

// --- custom commands ------------------------------------------------------------------------

TEST(EngineWiring, CustomCommandsGoOutOnTheirOccasionsAndAreShown) {
  // Each CommandInclude string is a six-flag occasion mask, and the assertions below show which
  // flag does what. The first flag sends at Start, the fifth sends periodically, every
  // CommandMinutes minutes, and the sixth sends on "Send now".
  EngineRig rig({}, [](Settings &s) {
    s.SetSampleRateEdit(30);
    s.SetCommandEdit1(QStringLiteral("atstart"));
    s.SetCommandInclude1(QStringLiteral("100000"));
    s.SetCommandEdit2(QStringLiteral("periodic"));
    s.SetCommandInclude2(QStringLiteral("000010"));
    s.SetCommandMinutes(2);
    s.SetCommandEdit3(QStringLiteral("onrequest"));
    s.SetCommandInclude3(QStringLiteral("000001"));
  });
  const auto shown = [&] { return rig.Shown("CommandOutput"); };
  ASSERT_TRUE(rig.Start());
  // The output block starts with the rig clock's time at Start, 05 Mar 2024 14:07:09, followed by
  // the output of each command sent then.
  EXPECT_TRUE(shown().startsWith("05 Mar 2024 14:07:09\n")) << shown().toStdString();
  EXPECT_TRUE(shown().contains("atstart")) << shown().toStdString();
  EXPECT_FALSE(shown().contains("periodic"));
  EXPECT_FALSE(shown().contains("onrequest"));

  // Neither due nor asked for: nothing is sent, nothing added.
  const QString afterStart = shown();
  // The first sample 30 seconds after Start has no periodic command due and no request pending, so
  // the shown text is unchanged.
  ASSERT_TRUE(rig.Tick(30));
  EXPECT_EQ(shown(), afterStart);

  // "Send now" goes out with the next sample, once.
  rig.E().SendNowButtonClick();
  ASSERT_TRUE(rig.Tick(30));
  // New output is appended after a blank line, never put in place of the earlier output.
  EXPECT_TRUE(shown().startsWith(afterStart + "\n\n")) << shown().toStdString();
  // The simulator answers "<command>: not found" to these commands, so each such line marks one
  // sending. The request is sent exactly once.
  EXPECT_EQ(int(shown().count("onrequest: not found")), 1);
  ASSERT_TRUE(rig.Tick(30));
  // The next sample does not send the requested command again.
  EXPECT_EQ(int(shown().count("onrequest: not found")), 1);

  // Two minutes after the start of the recording the periodic command is due.
  ASSERT_TRUE(rig.Tick(30));
  EXPECT_EQ(int(shown().count("periodic: not found")), 1) << shown().toStdString();
  // The start command has not gone out again with the periodic one.
  EXPECT_EQ(int(shown().count("atstart: not found")), 1);
  // The event log option is not set in this test, and command output stays out of the event log.
  EXPECT_FALSE(rig.E().Log().Text().contains("periodic"));
}

// At exit the "Before closing down" commands go out in one last session, alone, and their
// page is kept as a text page; without such a command the close-down does not wait.
TEST(EngineWiring, BeforeClosingDownCommandsGoOutInALastSession) {
  EngineRig rig({}, [](Settings &s) {
    s.SetSampleRateEdit(30);
    s.SetCommandEdit1(QStringLiteral("atstart"));
    s.SetCommandInclude1(QStringLiteral("100000"));
    s.SetCommandEdit2(QStringLiteral("atclose"));
    // The fourth flag marks a command sent only at close-down.
    s.SetCommandInclude2(QStringLiteral("000100"));
  });
  ASSERT_TRUE(rig.Start());
  const QString afterStart = rig.Shown("CommandOutput");
  ASSERT_FALSE(afterStart.contains("atclose"));
  bool finished = false;
  // CloseDown takes a completion callback. With a closing command configured, it returns before
  // calling it, and WaitFor polls until the background session finishes.
  rig.E().CloseDown([&] { finished = true; });
  EXPECT_FALSE(finished) << "the session runs off the main thread";
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  const QString shown = rig.Shown("CommandOutput");
  // The closing output is appended after a blank line, like the output of any other session.
  EXPECT_TRUE(shown.startsWith(afterStart + "\n\n")) << shown.toStdString();
  EXPECT_EQ(int(shown.count("atclose: not found")), 1) << shown.toStdString();
  // The closing session sends only its own command: the start command's output still appears once.
  EXPECT_EQ(int(shown.count("atstart: not found")), 1) << shown.toStdString();
  QStringList pages;
  // The loop collects every .txt file under Snapshots, in any subfolder. rig.Dir() ends with a
  // separator, so mid() strips it and leaves paths relative to the configuration folder.
  for (QDirIterator it(rig.Dir() + "Snapshots", {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    pages << it.next().mid(rig.Dir().size());
  // The closing run keeps exactly one text page. On failure the message prints the pages found and
  // the event log.
  ASSERT_EQ(pages.size(), 1) << pages.join(u' ').toStdString() << rig.E().Log().Text().toStdString();
  EXPECT_TRUE(pages.front().contains("Custom")) << pages.front().toStdString();

  EngineRig plain({});
  ASSERT_TRUE(plain.Start());
  // With no close-down command WantsClosingRun is false, and CloseDown calls its callback before
  // returning, as the next check shows.
  EXPECT_FALSE(plain.E().WantsClosingRun());
  bool done = false;
  plain.E().CloseDown([&] { done = true; });
  EXPECT_TRUE(done);
}

TEST(EngineWiring, CustomCommandOutputCanGoToTheEventLog) {
  EngineRig rig({}, [](Settings &s) {
    // The fourth command slot with the start flag, plus EventLogButton, sends its output to the
    // event log.
    s.SetCommandEdit4(QStringLiteral("atstart"));
    s.SetCommandInclude4(QStringLiteral("100000"));
    s.SetEventLogButton(true);
  });
  ASSERT_TRUE(rig.Start());
  const QStringList lines = rig.E().Log().Lines();
  const qsizetype stamp = lines.indexOf(QStringLiteral("05 Mar 2024 14:07:09"));
  // The stamp must exist and must not be the first line, because the line before it is checked
  // next.
  ASSERT_GT(stamp, 0) << rig.E().Log().Text().toStdString();
  EXPECT_EQ(lines[stamp - 1], QString());  // a blank line parts it from what came before
  EXPECT_TRUE(lines.mid(stamp + 1).join(u'\n').contains("atstart"));
  // With output routed to the event log, the command output view stays empty.
  EXPECT_EQ(rig.Shown("CommandOutput"), QString());
}

// --- "Save extra diagnostic information" ----------------------------------------------------

TEST(EngineWiring, DiagnosticsExplainAFailedFirstLoginAndSaveTheLog) {
  struct Case {
    bool diagnostics;
    bool wrongPassword;
    const char *explanation;  // the raw line after the empty one; null: none
    bool saved;
  };
  // There are three cases. Only a failed login with diagnostics on adds the explanation and saves
  // the log. A failed login without diagnostics adds no explanation, and diagnostics with a good
  // login save nothing.
  const Case cases[] = {
      {true, true, "An incorrect login name or password was supplied", true},
      {false, true, nullptr, false},
      {true, false, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "diagnostics " << c.diagnostics << " wrong password " << c.wrongPassword);
    // The simulator accepts user admin with password "other" or "pw". The engine is set to
    // admin/pw below, so it fails exactly when the simulator's password is "other".
    EngineRig rig({"--login", "password", "--user", "admin", "--password", c.wrongPassword ? "other" : "pw"},
                  [&](Settings &s) {
                    s.SetDiagnosticsBox(c.diagnostics);
                    s.SetPauseBox(false);
                  });
    rig.E().Config().SetNameedit(QStringLiteral("admin"));
    rig.E().Config().SetPasswordedit(QStringLiteral("pw"));
    ASSERT_TRUE(rig.Start());
    const QStringList lines = rig.E().Log().Lines();
    // The failed login is found by its timestamped entry, which ends with a tab and the message.
    const qsizetype failed = lines.indexOf(QRegularExpression(".*\\tIncorrect login name or password$"));
    EXPECT_EQ(failed >= 0, c.wrongPassword);
    if (c.explanation) {
      ASSERT_GE(failed, 0);
      // There must be at least two lines after the failure: a blank line, then the explanation.
      ASSERT_GT(lines.size(), failed + 2) << rig.E().Log().Text().toStdString();
      EXPECT_EQ(lines[failed + 1], QString());
      EXPECT_EQ(lines[failed + 2], QString::fromLatin1(c.explanation));
    } else {
      // Without an explanation expected, the text must not appear anywhere in the log.
      EXPECT_FALSE(lines.contains("An incorrect login name or password was supplied"));
    }
    const QString saved = rig.Dir() + "Snapshots/Eventlog0.txt";
    // Eventlog0.txt exists only when the explanation was logged, and then it holds the
    // explanation.
    EXPECT_EQ(QFile::exists(saved), c.saved);
    if (c.saved) {
      QFile f(saved);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.readAll().contains(c.explanation));
    }
  }
}

// --- the period, the gap rule and a new recording -------------------------------------------

TEST(EngineWiring, NewPeriodWhileRecordingKeepsCountingErrors) {
  // One-second sampling gives two quick samples before the period is changed during the recording.
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(1); });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(1));
  ASSERT_TRUE(rig.Tick(1));
  rig.E().Config().SetSampleRateEdit(6);
  // The new period reaches the charts at once: 60 seconds / 6 seconds = 10 samples per minute.
  EXPECT_FLOAT_EQ(rig.Charts().CRCchart.SamplesPerMinute, 10.0f);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.Tick(6));
    // Each of the three samples at the new period must succeed, or its FEC value would not be
    // checked.
    ASSERT_EQ(rig.LastResult(), ev::None);
    // The simulator's line corrects errors (FEC) in every session: each sample counts some.
    EXPECT_GT(rig.Charts().FECchart.LatestPoint().Down, 0.0f) << "sample " << i << " after the change";
  }
}

TEST(EngineWiring, ResumeAfterAPauseDrawsTheGapAsABlankMark) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(10); });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(10));
  ASSERT_EQ(rig.LastResult(), ev::None);
  // An ordinary sample right after the previous one carries no blank mark.
  EXPECT_FALSE(rig.Charts().Marginchart.LatestPoint().DrawBlank);
  rig.E().Cycle().PauseButtonClick();
  ASSERT_EQ(rig.E().Cycle().State(), RecordingState::Paused);
  // Five minutes pass while recording is paused, with no samples taken.
  rig.Advance(5 * 60);
  ASSERT_TRUE(rig.Start());  // resumes and samples at once
  ASSERT_EQ(rig.LastResult(), ev::None);
  // The first sample after the pause is marked DrawBlank, so the paused minutes are drawn as a
  // gap.
  EXPECT_TRUE(rig.Charts().Marginchart.LatestPoint().DrawBlank) << "the paused minutes must show as a gap";
  ASSERT_TRUE(rig.Tick(10));
  EXPECT_FALSE(rig.Charts().Marginchart.LatestPoint().DrawBlank) << "only the first sample after the pause";
}

TEST(EngineWiring, ShutdownSavesAValueChangedDuringTheRun) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(10); });
  ASSERT_TRUE(rig.Start());
  // Recording is stopped first, so the change below is made while the engine is idle but not yet
  // shut down.
  rig.Stop();
  rig.E().Config().SetSampleRateEdit(37);
  rig.E().Shutdown();
  EventLog scratch;
  // The saved file is read into a fresh Settings object, so the 37 must come from quellar.ini and
  // not from the engine in memory.
  Settings saved(rig.Dir());
  LoadSettings(saved, rig.Dir() + QStringLiteral("quellar.ini"), scratch);
  EXPECT_EQ(saved.SampleRateEdit(), 37);
}

// A restored graph file is looked at with recording paused: pressed during a sample, the
// restore waits for it; "Return to normal operation" brings the live points back and resumes.
TEST(EngineWiring, RestoringAGraphFilePausesRecordingUntilNormalOperation) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(10); });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(10));
  TLinechart &chart = rig.Charts().Marginchart;
  // The Start sample plus one tick gives 2 points.
  ASSERT_EQ(chart.PointCount(), 2);
  // Saving the margin snapshot writes its graph data as one SNRM- XML file into the graph data
  // folder.
  rig.E().Snaps().DoSnapshots(QStringLiteral("SNRSaveButton"), false, rig.E().ClockSource().Now());
  const QDir folder(rig.E().GraphData().Folder());
  const QStringList saved = folder.entryList({QStringLiteral("SNRM-*.xml")}, QDir::Files);
  ASSERT_EQ(saved.size(), 1);

  rig.Advance(10);
  // Cycle().Tick() starts a sample that is still running when it returns, so the restore below is
  // requested during a sample.
  rig.E().Cycle().Tick();
  ASSERT_TRUE(rig.E().Cycle().SampleInProgress());
  rig.E().RestoreGraphButtonClick(folder.filePath(saved.front()));
  // The restore completes only after the running sample. The label change marks the completion.
  ASSERT_TRUE(WaitFor([&] { return rig.Shown("RestoredLabel") == QStringLiteral("Graph restored"); }));
  EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Paused);
  // The chart shows the file's 2 points; the sample that finished meanwhile was not added to it.
  EXPECT_EQ(chart.PointCount(), 2) << "the file's points, not the live ones";

  rig.E().NormalButtonClick();
  EXPECT_EQ(rig.Shown("NormalLabel"), QStringLiteral("Normal operation restored"));
  EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Recording);
  // Returning to normal puts back the live points, including the sample taken while the restore
  // waited: at least 2 + 1 = 3.
  EXPECT_GE(chart.PointCount(), 3) << "the live points, with the sample taken while the restore waited";
  // No file named SNRM-temp.xml remains in the folder after returning.
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("SNRM-temp.xml"))));
}

// The graphs keep their share of history ("Graphs keep", in days at the sample period): past
// it, after a sample, the oldest points go, those of the margin graph saved as a file first.
TEST(EngineWiring, GraphsGiveUpTheirOldestPointsPastTheirShare) {
  EngineRig rig({}, [](Settings &s) {
    s.SetSampleRateEdit(30);
    // A share of 1 day at 30-second samples is 86400 / 30 = 2880 points per graph.
    s.SetGraphHistoryEdit(1);
  });
  ASSERT_TRUE(rig.Start());
  TLinechart &margin = rig.Charts().Marginchart;
  // Chart times are in days, so "- 3.0" is three days before the Start sample, and 30.0 / 86400.0
  // below is 30 seconds.
  const DateTime before = margin.Point(0).Time - 3.0;
  // The loop adds 5759 points at 30-second steps. With the Start point that makes 5760, and the
  // tick below adds one more, 5761.
  for (int i = 0; i < 2 * 2880 - 1; ++i) margin.AddPoint(false, before + i * 30.0 / 86400.0, 9.0f, 6.0f);
  ASSERT_TRUE(rig.Tick(30));
  // The file is written on a worker; the points go when it is back.
  ASSERT_TRUE(WaitFor([&] { return !rig.E().History().Writing(); }));
  // 5761 points exceed the 2880 share by 2881. Points go in whole blocks of 1024, rounded down:
  // 2881 / 1024 = 2 blocks, so 2048 are dropped and 3713 remain.
  const int dropped = (2 * 2880 + 1 - 2880) / 1024 * 1024;
  EXPECT_EQ(margin.PointCount(), 2 * 2880 + 1 - dropped);
  const QDir folder(rig.E().GraphData().Folder());
  const QStringList files = folder.entryList({QStringLiteral("SNRM-history*.xml")}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  // The history file holds exactly the dropped points, read back with the first entry of
  // GraphDataKinds().
  EXPECT_EQ(ReadGraphXML(folder.filePath(files.front()), GraphDataKinds()[0]).points.size(), uint32_t(dropped));
  EXPECT_TRUE(rig.E().Log().Lines().join(u'\n').contains(QStringLiteral("The graphs keep 1 day: ")));
}

TEST(EngineWiring, FailedFirstSampleOfANewRecordingBridgesNoGap) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(30); });
  ASSERT_TRUE(rig.Start());
  ASSERT_EQ(rig.LastResult(), ev::None);
  // The first recording has one successful point. It is then stopped, and ten minutes pass with
  // the simulator down.
  rig.Stop();
  rig.Advance(10 * 60);
  rig.StopSimulator();
  ASSERT_TRUE(rig.Start());
  // The new recording's first sample fails, because the simulator is stopped.
  ASSERT_NE(rig.LastResult(), ev::None);
  ASSERT_TRUE(rig.Tick(30));
  // Nothing of the previous recording is carried on as blank minutes.
  EXPECT_EQ(rig.Charts().Marginchart.PointCount(), 0);
  EXPECT_EQ(rig.Charts().CRCchart.PointCount(), 0);
}

TEST(EngineWiring, NewRecordingKeepsTheMarginGraphsFixedRange) {
  struct Case {
    bool autoscale;
    float max, min;
  };
  // There are three cases: two fixed ranges, one with a negative minimum, and autoscale on with
  // 10..0.
  for (const Case &c : {Case{false, 30, 5}, Case{false, 12, -2}, Case{true, 10, 0}}) {
    SCOPED_TRACE(::testing::Message() << "autoscale " << c.autoscale << " range " << c.min << ".." << c.max);
    EngineRig rig({}, [&](Settings &s) {
      s.SetAutoscaleBox(c.autoscale);
      s.SetMaxYEdit(int(c.max));
      s.SetMinYEdit(int(c.min));
    });
    rig.StopSimulator();  // the range is set whether or not the modem answers
    // Each case is run twice, so a second Start after a Stop must set the same range again.
    for (int round = 0; round < 2; ++round) {  // Start, then Stop and Start again
      ASSERT_TRUE(rig.Start());
      // Even with the modem silent, the margin chart's Y range equals the configured maximum and
      // minimum in every case.
      EXPECT_FLOAT_EQ(rig.Charts().Marginchart.MaxYValue(), c.max);
      EXPECT_FLOAT_EQ(rig.Charts().Marginchart.MinYValue(), c.min);
      rig.Stop();
    }
  }
}

// --- pages and captions ---------------------------------------------------------------------

TEST(EngineWiring, ShowOptionsShowAndHideTheirPages) {
  EngineRig rig({}, [](Settings &s) {
    s.SetEventlogBox(false);
    s.SetDoCRC(true);
    s.SetDoFEC(false);
  });
  // A reference to the display values, so the checks below see setting changes without any
  // restart.
  const DisplayValues &d = rig.E().Display();
  EXPECT_FALSE(d.Visible("EventlogTab"));
  EXPECT_TRUE(d.Visible("CRCTab"));
  EXPECT_FALSE(d.Visible("FECTab"));
  EXPECT_TRUE(d.Visible("SNRMTab"));
  // Changing EventlogBox and DoMargin on the live settings shows or hides the matching tabs at
  // once.
  rig.E().Config().SetEventlogBox(true);
  rig.E().Config().SetDoMargin(false);
  EXPECT_TRUE(d.Visible("EventlogTab"));
  EXPECT_FALSE(d.Visible("SNRMTab"));
}

TEST(EngineWiring, PerSampleChoicesSetCaptionsAndFactors) {
  EngineRig rig({}, [](Settings &s) {
    // 20-second samples make 60 / 20 = 3 samples per minute. That is the factor for the "/min"
    // charts; per-sample charts use 1.
    s.SetSampleRateEdit(20);
    s.SetPerSampleBoxC(true);
    s.SetPerSampleBoxSES(false);
    s.SetPerSampleBoxR(true);
  });
  struct Case {
    const char *label;
    const char *caption;
    // A pointer to the LineCharts member, so one loop checks each of the nine charts.
    TLinechart LineCharts::*chart;
    float factor;
  };
  const Case cases[] = {
      {"CperminLabel", "CRC/sample", &LineCharts::CRCchart, 1.0f},
      {"SESperminLabel", "SES/min", &LineCharts::SESchart, 3.0f},
      {"FperminLabel", "FEC/min", &LineCharts::FECchart, 3.0f},
      {"OperminLabel", "OHFErr/min", &LineCharts::OHFErrChart, 3.0f},
      {"RperminLabel", "RSCorr/sample", &LineCharts::RSCorrchart, 1.0f},
      {"rtxtxperminLabel", "rtx_tx/min", &LineCharts::rtxtxChart, 3.0f},
      {"LEFTRSperminLabel", "LEFTRS/min", &LineCharts::LEFTRSChart, 3.0f},
      {"rtxcperminLabel", "rtx_c/min", &LineCharts::rtxcChart, 3.0f},
      {"rtxucperminLabel", "rtx_uc/min", &LineCharts::rtxucChart, 3.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(rig.Shown(c.label), QString::fromLatin1(c.caption));
    EXPECT_FLOAT_EQ((rig.Charts().*c.chart).SamplesPerMinute, c.factor);
    // A chart counts as per-sample exactly when its factor is 1.
    EXPECT_EQ((rig.Charts().*c.chart).PerSample(), c.factor == 1.0f);
  }
  // Switching a chart to per-sample after loading changes its caption at once.
  rig.E().Config().SetPerSampleBoxF(true);
  EXPECT_EQ(rig.Shown("FperminLabel"), "FEC/sample");
}

TEST(EngineWiring, SesOhfErrAndRsCorrGraphsTakeTheirClipAndScaleOptions) {
  EngineRig rig({}, [](Settings &s) {
    s.SetSESClip(300);
    s.SetSESEnableClippingBox(true);
    s.SetSESLogY(true);
    s.SetOHFErrClip(40);
    s.SetOEnableClippingBox(false);
    s.SetRSCorrClip(500);
    s.SetRSCorrLogY(true);
  });
  LineCharts &c = rig.Charts();
  // SES takes its clip value, clipping and log scale from the settings.
  EXPECT_FLOAT_EQ(c.SESchart.ClipValue(), 300.0f);
  EXPECT_TRUE(c.SESchart.UseClipping());
  EXPECT_TRUE(c.SESchart.LogYScale());
  // OHFErr has a clip value but clipping is off, and with no log setting made here its scale stays
  // linear.
  EXPECT_FLOAT_EQ(c.OHFErrChart.ClipValue(), 40.0f);
  EXPECT_FALSE(c.OHFErrChart.UseClipping());
  EXPECT_FALSE(c.OHFErrChart.LogYScale());
  EXPECT_FLOAT_EQ(c.RSCorrchart.ClipValue(), 500.0f);
  EXPECT_TRUE(c.RSCorrchart.UseClipping());
  EXPECT_TRUE(c.RSCorrchart.LogYScale());
}

// --- the scrolling bounds of the graphs ------------------------------------------------------

TEST(EngineWiring, GraphsScrollFromTheRecordingStartToNow) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(30); });
  TLinechart &margin = rig.Charts().Marginchart;
  ASSERT_TRUE(rig.Start());
  const DateTime start = margin.Point(0).Time;
  ASSERT_TRUE(rig.Tick(30));
  // Ten minutes pass with no sample, so "now" lies about 600 seconds past the latest point.
  rig.Advance(600);  // no sample for ten minutes: now is well past the last point
  const auto [lower, upper] = rig.E().ScrollBounds(margin);
  EXPECT_LE(lower, start);
  // The upper bound is "now" itself, not the latest point: more than 590 seconds beyond it and 0
  // seconds from the clock.
  EXPECT_GT(SecondsBetween(upper, margin.LatestPoint().Time), 590);
  EXPECT_EQ(SecondsBetween(upper, rig.E().ClockSource().NowDateTime()), 0);
}

// A recording begun at second 39 of a minute: the margin graph's page begins with that
// minute and the first sample is drawn on it.
TEST(EngineWiring, TheFirstSampleOfARecordingBegunLateInAMinuteIsOnTheMarginGraph) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(30); });
  // The rig clock starts at 14:07:09, so 30 seconds on makes the start 14:07:39.
  rig.Advance(30);  // 14:07:39
  ASSERT_TRUE(rig.Start());
  TLinechart &margin = rig.Charts().Marginchart;
  // The page begins at the start of the recording's minute, 14:07:00, and not at 14:07:39.
  EXPECT_NEAR(margin.PageStart(), EncodeDateTime(2024, 3, 5, 14, 7, 0), 1e-9);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(rig.Tick(30));
  ASSERT_EQ(margin.PointCount(), 3);
  const DateTime first = margin.Point(0).Time;
  EXPECT_NEAR(first, EncodeDateTime(2024, 3, 5, 14, 7, 39), 1e-9);
  // Two later samples do not move the page start.
  EXPECT_NEAR(margin.PageStart(), EncodeDateTime(2024, 3, 5, 14, 7, 0), 1e-9);

  margin.SetSize(600, 400);
  QImage picture;
  margin.DrawChart(picture);
  // The page layout is computed with the chart's own offsets and hours per page, so page.X() gives
  // the column where the first sample was drawn.
  const TimePage page = LayoutTimePage(600, 400, margin.XOffset(), margin.YOffset(), margin.Hoursperpage(), margin.PageStart());
  const int x = int(page.X(first));
  int curve = 0;
  for (int y = 0; y < page.axisY; ++y) {
    const QRgb pixel = picture.pixel(x, y);
    // Pixels in that column above the axis are counted when they match the up or down curve colour
    // exactly.
    curve += pixel == ToQColor(margin.UpColour()).rgb() || pixel == ToQColor(margin.DownColour()).rgb();
  }
  EXPECT_GE(curve, 2) << "no curve at the first sample's column " << x;  // both directions start there
}

// --- the Thomson and adslphxcmd families ----------------------------------------------------

// Samples from the other two families succeed and their speeds and margins reach the graphs
// and the status strip, as the xdslcmd family's do.
TEST(EngineWiring, ThomsonAndPhxSamplesReachTheGraphsAndTheStatusStrip) {
  // Each case gives the simulator family, the Thomson setting and tool, and the start of the
  // expected uptime caption.
  const struct {
    const char *family;
    bool thomson;
    int tool;
    const char *uptime;  // the start of the uptime caption
  } cases[] = {
      {"thomson", true, 8, "DSL uptime: "},  // "xdsl"
      {"phx", false, kToolAdslphxcmd, "DSL uptime: Not reported"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.family);
    EngineRig rig({"--family", c.family}, [&](Settings &s) {
      s.SetSampleRateEdit(10);
      s.SetThomBox(c.thomson);
      s.SetCommandbox(c.tool);
    });
    ASSERT_TRUE(rig.Start());
    // Two ticks after the Start sample give 3 points on each chart.
    ASSERT_TRUE(rig.Tick(10));
    ASSERT_TRUE(rig.Tick(10));
    EXPECT_EQ(rig.LastResult(), ev::None) << rig.E().Log().Text().toStdString();
    LineCharts &charts = rig.Charts();
    ASSERT_EQ(charts.Speedchart1.PointCount(), 3);
    ASSERT_EQ(charts.Marginchart.PointCount(), 3);
    const TChartPoint &speed = charts.Speedchart1.LatestPoint();
    const TChartPoint &margin = charts.Marginchart.LatestPoint();
    EXPECT_GT(speed.Down, 1000.0f);
    EXPECT_GT(speed.Up, 100.0f);
    EXPECT_GT(margin.Down, 0.0f);
    // Speeds are shown with default number formatting and margins with one decimal, both taken
    // from the latest chart points.
    EXPECT_EQ(rig.Shown("Downspeed"), QStringLiteral("Down speed: %1 kbps").arg(double(speed.Down)));
    EXPECT_EQ(rig.Shown("Upspeed"), QStringLiteral("Up speed: %1 kbps").arg(double(speed.Up)));
    EXPECT_EQ(rig.Shown("DownSNRMargin"), QStringLiteral("Down SNRM: %1 dB").arg(double(margin.Down), 0, 'f', 1));
    EXPECT_EQ(rig.Shown("UpSNRMargin"), QStringLiteral("Up SNRM: %1 dB").arg(double(margin.Up), 0, 'f', 1));
    EXPECT_TRUE(rig.Shown("Uptime").startsWith(QLatin1String(c.uptime))) << rig.Shown("Uptime").toStdString();
    // The summary text is checked for the same speeds, and for "Not reported" firmware in both
    // families.
    const QString summary = rig.E().SummaryText();
    EXPECT_TRUE(summary.contains(QStringLiteral("Connection speed (kbps):\t%1\t\t%2").arg(double(speed.Down)).arg(double(speed.Up))))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("Modem/router firmware:  \tNot reported")) << summary.toStdString();
    if (c.thomson) {
      // The simulated VDSL2 line runs G.INP; the DSLAM chipset comes from the statistics.
      EXPECT_TRUE(rig.Shown("GDotInpList").contains("\trtx_tx          \t")) << rig.Shown("GDotInpList").toStdString();
      EXPECT_TRUE(summary.contains("DSLAM type / SW version:\tBDCM")) << summary.toStdString();
      EXPECT_TRUE(summary.contains(QRegularExpression("Uptime:\\s+\\t\\d+ days, \\d+:\\d\\d:\\d\\d")))
          << summary.toStdString();
      // For the Thomson family the rtx_tx chart gains a point with each of the 3 samples.
      EXPECT_EQ(charts.rtxtxChart.PointCount(), 3);
    } else {
      EXPECT_TRUE(rig.Shown("MaxDownLabel").startsWith("Max attainable now: ")) << rig.Shown("MaxDownLabel").toStdString();
      // For the phx family SecondPoint at the last index must have a positive Down value.
      EXPECT_GT(charts.Speedchart1.SecondPoint(charts.Speedchart1.PointCount() - 1).Down, 0.0f);
    }
  }
}

// --- messages for the user ------------------------------------------------------------------

TEST(EngineWiring, UnreadableModelListIsToldToTheUser) {
  QTemporaryDir config, data;
  QFile broken(data.path() + "/routers.dat");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // A short, incomplete record in routers.dat in the data folder makes reading it fail at Load.
  broken.write("not a whole record");
  broken.close();
  Engine engine(EngineOptions{config.path(), data.path(), nullptr});
  QStringList told;
  // The UserMessage signal is connected before Load, so the failure message is captured as it is
  // emitted.
  QObject::connect(&engine, &Engine::UserMessage, [&](const QString &text) { told << text; });
  engine.Load();
  const QString message = QStringLiteral("Unable to read data from file \"routers.dat\"");
  EXPECT_EQ(told, QStringList{message});
  // The window is made after loading: it is handed the message once.
  EXPECT_EQ(engine.TakeStartupMessages(), QStringList{message});
  // TakeStartupMessages empties its list, so a second call returns nothing.
  EXPECT_EQ(engine.TakeStartupMessages(), QStringList{});
  engine.Shutdown();
}

TEST(EngineWiring, SettingsFileThatCannotBeWrittenIsToldOnce) {
  QTemporaryDir config;
  Engine engine(EngineOptions{config.path(), {}, nullptr});
  engine.Load();
  // A folder created at the settings file path makes writing the file fail.
  ASSERT_TRUE(QDir().mkpath(engine.SettingsFilePath()));  // a folder stands where the file goes
  QStringList told;
  QObject::connect(&engine, &Engine::UserMessage, [&](const QString &text) { told << text; });
  engine.SaveSettingsNow();
  engine.SaveSettingsNow();
  // Two failing saves give one message, naming the settings file path.
  EXPECT_EQ(told, QStringList{"Unknown error when saving configuration to " + engine.SettingsFilePath()});
  QDir(engine.SettingsFilePath()).removeRecursively();
  engine.SaveSettingsNow();
  // Once the folder is removed the save succeeds and adds no message.
  EXPECT_EQ(told.size(), 1);
  engine.Shutdown();
}

// --- the statistics format --------------------------------------------------------------------

TEST(SettingsBridge, StatisticsFormatFollowsTheModelAndTheNormalPagesTool) {
  struct Case {
    bool thomson;
    int tool;            // the normal page's tool
    bool specialLogin;
    int specialTool;
    const char *customPrefix;
    StatsFormat expected;
  };
  // Tool 6 is the xdslcmd tool. The Thomson flag wins over the tool, and a custom style stays
  // Broadcom even with an "adslphxcmd" prefix. The special login's tool never decides: only the
  // normal page's tool does.
  const Case cases[] = {
      {false, 6, false, 0, "", sfBroadcom},                       // xdslcmd
      {false, kToolAdslphxcmd, false, 0, "", sfPhx},
      {true, kToolAdslphxcmd, false, 0, "", sfThomson},           // Thomson first
      {false, kCommandStyleCustom, false, 0, "adslphxcmd", sfBroadcom},  // a custom prefix
      {false, 6, true, kToolAdslphxcmd, "", sfBroadcom},          // the special page's tool
      {false, kToolAdslphxcmd, true, 6, "", sfPhx},               // the normal page decides
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "tool " << c.tool << " special " << c.specialLogin << "/" << c.specialTool);
    // A fresh Settings object supplies the defaults. Only the five fields that matter are
    // overwritten in its values.
    Settings s(QStringLiteral("/c/"));
    SettingValues v = s.Values();
    v.ThomBox = c.thomson;
    v.Commandbox = c.tool;
    v.SpecialLogin = c.specialLogin;
    v.SCommandBox = c.specialTool;
    v.CustomPrefixEdit = QString::fromLatin1(c.customPrefix);
    EXPECT_EQ(StatsFormatFromSettings(v), c.expected);
  }
}

// --- what the window's pages show ------------------------------------------------------------

// The "G.INP" page is shown only while the line runs G.INP; the raw G.INP view shows the
// Thomson G.INP output as received.
TEST(EngineWiring, GInpPageFollowsTheLineAndTheRawOutputIsShown) {
  const struct {
    const char *name;
    QStringList simArgs;
    bool thomson;
    int tool;
    bool ginpPage;
    const char *raw;  // a line of the raw G.INP view; empty: no G.INP output
  } cases[] = {
      {"xdslcmd VDSL2", {"--profile", "vdsl2"}, false, kToolXdslcmd, true, ""},
      {"xdslcmd ADSL2+", {"--profile", "adsl2plus"}, false, kToolXdslcmd, false, ""},
      {"Thomson VDSL2", {"--family", "thomson"}, true, 8, true, "G.INP Info:"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(c.simArgs, [&](Settings &s) {
      s.SetSampleRateEdit(10);
      s.SetThomBox(c.thomson);
      s.SetCommandbox(c.tool);
    });
    // Before any sample the G.INP page is hidden in every case.
    EXPECT_FALSE(rig.E().Display().Visible("GDotINPTab")) << "before any sample";
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.LastResult(), ev::None) << rig.E().Log().Text().toStdString();
    // After the Start sample the page shows only for the VDSL2 lines, both xdslcmd and Thomson.
    EXPECT_EQ(rig.E().Display().Visible("GDotINPTab"), c.ginpPage);
    // An empty raw string means the family sends no G.INP command, so the raw view must stay
    // empty.
    if (*c.raw)
      EXPECT_TRUE(rig.Shown("GInpList").contains(QLatin1String(c.raw))) << rig.Shown("GInpList").toStdString();
    else
      EXPECT_TRUE(rig.Shown("GInpList").isEmpty()) << "no G.INP command for this family";
  }
}

// The legends of the two bar charts follow their settings; "Reset graph" clears the bit swaps.
TEST(EngineWiring, BarChartLegendsAndTheBitswapReset) {
  EngineRig rig({}, [](Settings &s) {
    s.SetSampleRateEdit(10);
    s.SetDoBitswaps(true);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(10));
  Settings &s = rig.E().Config();
  s.SetEHideLegend(true);
  // EHideLegend hides the legend of the ES chart of the error averages. UHideLegend below hides
  // both traffic chart legends.
  EXPECT_FALSE(rig.E().Errors().ES.Chart().ShowLegend());
  s.SetUHideLegend(true);
  EXPECT_FALSE(rig.E().Traffic().Chart().ShowLegend());
  EXPECT_FALSE(rig.Charts().TrafficperminChart.ShowLegend());
  s.SetEHideLegend(false);
  // Turning the option off brings the legend back.
  EXPECT_TRUE(rig.E().Errors().ES.Chart().ShowLegend());

  TBitchart &swaps = rig.E().PerToneCharts().Bitswapchart;
  int swapped = 0;
  // The bit swaps are summed over every tone from 0 to HighestTone inclusive.
  for (int t = 0; t <= rig.E().Tones().HighestTone; ++t) swapped += swaps.GetToneValue(t);
  ASSERT_GT(swapped, 0) << "the simulated line swaps bits between samples";
  rig.E().ResetBitswapsClick();
  swapped = 0;
  for (int t = 0; t <= rig.E().Tones().HighestTone; ++t) swapped += swaps.GetToneValue(t);
  // "Reset graph" clears the bit-swap count of every tone to 0.
  EXPECT_EQ(swapped, 0);
}

}  // namespace
}  // namespace quellar
