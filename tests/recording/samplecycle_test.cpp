#include "recording/samplecycle.h"

#include <gtest/gtest.h>

#include "common/eventlog.h"

namespace quellar {
namespace {

// A modem session that stays out until the test finishes it.
struct FakeSession {
  std::function<void(SessionOutcome)> done;
  int started = 0;
  void Finish(EventCode result = ev::None) {
    ASSERT_TRUE(done) << "no session is running";
    auto d = std::move(done);
    done = nullptr;
    d(SessionOutcome{result, false});
  }
};

class SampleCycleTest : public ::testing::Test {
 protected:
  SampleCycleTest() : clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0))), log(clock), cycle(log, clock) {
    cycle.SetSessionStarter([this](int, std::function<void(SessionOutcome)> done) {
      ++session.started;
      session.done = std::move(done);
    });
    cycle.CheckLoginDetails = [this] { return address.isEmpty() ? kLoginMessage : QString(); };
    cycle.ShowMessage = [this](const QString &m) { messages << m; };
  }

  // Lets `ms` milliseconds of clock time pass in virtual time: the clock jumps to each moment
  // the cycle says it is due, the tick runs there, and the clock ends `ms` after it began.
  void RunFor(int64_t ms) {
    const QDateTime end = clock.Now().addMSecs(ms);
    for (auto due = cycle.NextDue(); due && ToQDateTime(*due) <= end; due = cycle.NextDue()) {
      const QDateTime at = ToQDateTime(*due);
      if (at > clock.Now()) clock.Set(at);
      cycle.Tick();
      ++ticks;
    }
    clock.Set(end);
  }
  int LinesEndingWith(const QString &text) const {
    int n = 0;
    for (const QString &l : log.Lines()) n += l.endsWith(text);
    return n;
  }

  const QString kLoginMessage = QStringLiteral("Please enter the modem/router IP address and other login details as needed");
  ManualClock clock;
  EventLog log;
  SampleCycle cycle;
  FakeSession session;
  QString address = QStringLiteral("127.0.0.1");
  QStringList messages;
  int ticks = 0;
};

// A clock set back by more than a period does not hold the sampling until it has caught up:
// the next tick samples and the grid goes on from there.
TEST_F(SampleCycleTest, AClockSetBackDoesNotStopTheSampling) {
  cycle.StartButtonClick();
  session.Finish();
  clock.Set(QDateTime(QDate(2024, 3, 5), QTime(11, 0, 0)));
  RunFor(100);
  EXPECT_EQ(session.started, 2);
  session.Finish();
  EXPECT_EQ(LinesEndingWith("\tThe clock was set back to 05 Mar 2024 11:00:00; sampling goes on from now"), 1);
  // The set-back sample ran at 11:00:00 (due at once): the next one a period later.
  RunFor(29800);
  EXPECT_EQ(session.started, 2);
  RunFor(200);
  EXPECT_EQ(session.started, 3);
}

TEST_F(SampleCycleTest, EmptyAddressRefusesToStart) {
  address.clear();
  bool saved = false;
  cycle.OnStart = [&] { saved = true; };
  cycle.StartButtonClick();
  EXPECT_EQ(messages, QStringList{kLoginMessage});
  EXPECT_EQ(cycle.State(), RecordingState::NotRecording);
  EXPECT_FALSE(saved);
  EXPECT_EQ(session.started, 0);
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(SampleCycleTest, StartRunsFirstSampleAtOnceThenOnTheGrid) {
  cycle.StartButtonClick();
  EXPECT_EQ(cycle.State(), RecordingState::Recording);
  EXPECT_EQ(session.started, 1);
  EXPECT_TRUE(cycle.SampleInProgress());
  EXPECT_EQ(cycle.Display().StartDateTime, "Recording started 05 Mar 2024 12:00:00");
  EXPECT_EQ(LinesEndingWith("\tRecording started"), 1);
  session.Finish();
  EXPECT_FALSE(cycle.SampleInProgress());
  EXPECT_EQ(cycle.ProcessedSamples(), 1);
  EXPECT_FALSE(cycle.FreshStartPending());

  RunFor(29900);
  EXPECT_EQ(session.started, 1);
  RunFor(100);
  EXPECT_EQ(session.started, 2);
  session.Finish();
  EXPECT_EQ(cycle.ProcessedSamples(), 2);
}

TEST_F(SampleCycleTest, MissedGridPointsAreSkippedAndSamplesNeverOverlap) {
  cycle.StartButtonClick();
  session.Finish();
  RunFor(30000);  // second sample starts at 12:00:30 ...
  ASSERT_EQ(session.started, 2);
  RunFor(75000);  // ... and takes 75 s: grid points 12:01:00 and 12:01:30 pass meanwhile
  EXPECT_EQ(session.started, 2);
  EXPECT_EQ(LinesEndingWith("\tPrevious sample still being processed"), 2);
  session.Finish();
  // The next sample runs at the first grid point after the end (12:02:00), not at once.
  EXPECT_EQ(FormatDateTime(cycle.NextSampleTime()), "05 Mar 2024 12:02:00");
  RunFor(14900);
  EXPECT_EQ(session.started, 2);
  RunFor(100);
  EXPECT_EQ(session.started, 3);
}

TEST_F(SampleCycleTest, PauseDuringSampleTakesEffectAfterIt) {
  cycle.StartButtonClick();
  cycle.PauseButtonClick();
  EXPECT_EQ(cycle.Display().Activitylight, "Pausing...");
  EXPECT_EQ(LinesEndingWith("\tRecording paused"), 0);
  EXPECT_EQ(cycle.State(), RecordingState::Recording);
  session.Finish();
  EXPECT_EQ(cycle.State(), RecordingState::Paused);
  EXPECT_EQ(cycle.Display().StartDateTime, "Recording paused");
  EXPECT_EQ(LinesEndingWith("\tRecording paused"), 1);
  EXPECT_EQ(cycle.ProcessedSamples(), 1);  // the sample itself was still processed

  // Resume keeps the recording and logs "resumed"; Stop then Start begins a new one.
  int resets = 0;
  cycle.OnResetRecording = [&] { ++resets; };
  cycle.StartButtonClick();
  EXPECT_EQ(LinesEndingWith("\tRecording resumed"), 1);
  EXPECT_EQ(resets, 0);
  session.Finish();
  cycle.StopButtonClick();
  EXPECT_EQ(LinesEndingWith("\tRecording stopped"), 1);
  cycle.StartButtonClick();
  EXPECT_EQ(LinesEndingWith("\tRecording started"), 2);
  EXPECT_EQ(resets, 1);
}

TEST_F(SampleCycleTest, ThreeFailuresFlashTheTrayOnce) {
  int flashes = 0;
  QObject::connect(&cycle, &SampleCycle::FlashingWanted, [&](bool on) { flashes += on; });
  cycle.StartButtonClick();
  session.Finish(ev::NoDslConnection);
  EXPECT_EQ(cycle.Display().TrayIconName, "BROWN");
  EXPECT_EQ(cycle.Display().FailedLabel, "No DSL connection");
  EXPECT_TRUE(cycle.Display().FailedLabelVisible);
  for (int i = 0; i < 3; ++i) {
    RunFor(30000);
    session.Finish(ev::NoDslConnection);
  }
  EXPECT_EQ(cycle.ConsecutiveFailures(), 4);
  EXPECT_TRUE(cycle.Display().TrayFlashing);
  EXPECT_EQ(flashes, 1);
  EXPECT_EQ(LinesEndingWith("\tUnable to collect stats 3 or more times in succession"), 1);
  EXPECT_EQ(LinesEndingWith("\tNo DSL connection"), 4);
  EXPECT_EQ(cycle.ProcessedSamples(), 0);  // the graphs were left alone

  RunFor(30000);
  session.Finish();
  EXPECT_FALSE(cycle.Display().TrayFlashing);
  EXPECT_EQ(cycle.Display().TrayIconName, "BLUE");
  EXPECT_EQ(cycle.ConsecutiveFailures(), 0);
}

TEST_F(SampleCycleTest, LoginFailurePausesAndRestartsWhenAsked) {
  cycle.Options.PauseBox = true;
  cycle.Options.RestartBox = true;
  cycle.Options.RestartEdit = 5;
  cycle.StartButtonClick();
  session.Finish(ev::IncorrectLogin);
  EXPECT_EQ(cycle.State(), RecordingState::Paused);
  EXPECT_EQ(cycle.Display().FailedLabel, "Incorrect login name or password");
  ASSERT_TRUE(cycle.RestartTimerActive());
  RunFor(5 * 60000 - 1);
  EXPECT_EQ(cycle.State(), RecordingState::Paused);
  RunFor(1);
  EXPECT_EQ(cycle.State(), RecordingState::Recording);
  EXPECT_EQ(LinesEndingWith("\tRecording resumed"), 1);
  EXPECT_FALSE(cycle.RestartTimerActive());
}

// Nothing is due while not recording, or paused with no restart to come: the program then
// has no reason to wake. Recording, the only moment is the next sample's.
TEST_F(SampleCycleTest, NothingIsDueBetweenMomentsButTheNextSample) {
  EXPECT_FALSE(cycle.NextDue());
  cycle.StartButtonClick();
  session.Finish();
  EXPECT_EQ(FormatDateTime(*cycle.NextDue()), "05 Mar 2024 12:00:30");
  RunFor(10 * 60000);
  EXPECT_EQ(ticks, 20);  // one wake-up per sample, none in between
  session.Finish();
  cycle.PauseButtonClick();
  EXPECT_FALSE(cycle.NextDue());
  cycle.StartButtonClick();
  session.Finish();
  cycle.StopButtonClick();
  EXPECT_FALSE(cycle.NextDue());
}

// A clock set while recording: stepped forward, the sample that is then due runs at once and
// the grid skips what was missed; stepped back by more than a period, the sample is due at
// once too, so no sample waits for the old time to return; stepped back by less, the grid
// point stays where it was.
TEST_F(SampleCycleTest, AClockStepNeverCostsASample) {
  struct Case {
    int stepSeconds;
    const char *nextSample;  // what the cycle says is due right after the step
    const char *sampleAt;    // when that sample starts
  };
  const Case cases[] = {
      {+3600, "05 Mar 2024 12:00:30", "05 Mar 2024 13:00:10"},  // overdue: at once
      {-3600, "05 Mar 2024 11:00:10", "05 Mar 2024 11:00:10"},  // now
      {-5, "05 Mar 2024 12:00:30", "05 Mar 2024 12:00:30"},     // less than a period: the grid
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stepSeconds);
    clock.Set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0)));
    cycle.StartButtonClick();
    session.Finish();
    clock.Set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 10)).addSecs(c.stepSeconds));
    const int before = session.started;
    EXPECT_EQ(FormatDateTime(ToQDateTime(*cycle.NextDue())), c.nextSample);
    QDateTime startedAt;
    while (session.started == before) {
      clock.Set(std::max(clock.Now(), ToQDateTime(*cycle.NextDue())));
      cycle.Tick();
      startedAt = clock.Now();
    }
    EXPECT_EQ(FormatDateTime(startedAt), c.sampleAt);
    session.Finish();
    cycle.StopButtonClick();
  }
}

TEST_F(SampleCycleTest, StepsRunInOrderAndStatisticsCanEndTheSample) {
  QStringList ran;
  auto record = [&](const char *name) { return [&ran, name] { ran << name; return StepResult::Next(); }; };
  cycle.SetStep(SampleStep::RawOutputs, record("raw"));
  cycle.SetStep(SampleStep::BandParameters, record("band"));
  cycle.SetStep(SampleStep::Summary, record("summary"));
  cycle.SetStep(SampleStep::WebPages, record("web"));
  bool unusable = false;
  cycle.SetStep(SampleStep::Statistics, [&] {
    ran << "stats";
    return unusable ? StepResult::End(ev::NoDataReceived) : StepResult::Next();
  });
  cycle.StartButtonClick();
  session.Finish();
  EXPECT_EQ(ran, (QStringList{"raw", "band", "stats", "summary", "web"}));

  ran.clear();
  unusable = true;
  RunFor(30000);
  session.Finish();
  EXPECT_EQ(ran, (QStringList{"raw", "band", "stats"}));
  EXPECT_EQ(LinesEndingWith("\tNo data received"), 1);
}

TEST_F(SampleCycleTest, ResyncLogsOneLineAndCounts) {
  cycle.ResyncMargins = [] { return std::pair{QStringLiteral("9.8"), QStringLiteral("5.1")}; };
  cycle.SetStep(SampleStep::Statistics, [&] {
    if (cycle.ProcessedSamples() == 1) cycle.MarkResyncDetected();
    return StepResult::Next();
  });
  cycle.StartButtonClick();
  session.Finish();
  RunFor(30000);
  session.Finish();
  EXPECT_EQ(LinesEndingWith("\tDSL connection restored. SNRMup = 9.8 dB, SNRMdown = 5.1 dB"), 1);
  EXPECT_EQ(cycle.ResyncCount(), 1);
  EXPECT_EQ(cycle.ResyncText(), "1 (since 05 Mar 2024 12:00:00)");
}

TEST_F(SampleCycleTest, CooperationWaitsForSeconds35To40) {
  clock.Set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 10)));
  cycle.SetSynchronise(true);
  EXPECT_EQ(cycle.PeriodSeconds(), 60);
  cycle.StartButtonClick();
  EXPECT_TRUE(cycle.Synchronising());
  RunFor(24900);
  EXPECT_EQ(session.started, 0);
  RunFor(100);  // 12:00:35
  EXPECT_EQ(session.started, 1);
  session.Finish();
  cycle.SetSampleRate(30);
  EXPECT_EQ(cycle.Options.SampleRateEdit, 60);
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(SampleCycleTest, CloseDuringSampleWaitsForIt) {
  bool closed = false;
  cycle.OnCloseRequested = [&] { closed = true; };
  cycle.StartButtonClick();
  EXPECT_FALSE(cycle.RequestClose());
  EXPECT_EQ(cycle.Display().Activitylight, "Closing...");
  EXPECT_FALSE(closed);
  session.Finish();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(cycle.RequestClose());
}

}  // namespace
}  // namespace quellar
