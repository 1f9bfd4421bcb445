#pragma once
// The sampling cycle: the recording states (not recording, recording, paused), the decision
// when a sample is due, and the run of one sample from the modem session to the last step.
//
// The modem session runs off the main thread; everything here runs on the main thread. A
// Stop, Pause or Close that arrives while a session is out is recorded and carried out when
// the sample has been processed, Close first, then Stop, then Pause.
//
// The cycle keeps no timer of its own: NextDue() says when it next has something to do (the
// next sample, the second a co-operation start waits for, the restart after a pause) and the
// owner calls Tick() at that moment (DueTimer); ScheduleChanged says the moment moved.

#include <QObject>
#include <QString>
#include <array>
#include <utility>
#include <QStringList>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "common/datetime.h"
#include "common/eventcode.h"

namespace quellar {

class EventLog;

enum class RecordingState { NotRecording, Recording, Paused };

// The options the cycle reads, named after the controls that edit them.
struct SampleCycleOptions {
  int SampleRateEdit = 30;  // seconds, 1..900
  bool Synchronise = false;  // co-operation mode: 60 s period, samples at seconds 35..40
  bool PauseBox = false;     // "Pause after login error"
  bool RestartBox = false;   // restart after a pause ...
  int RestartEdit = 5;       // ... after this many minutes (2..30)
  bool DiagnosticsBox = false;
  bool DoUploadData = false;
  bool DoSaveData = false;
};

// What the window shows of the recording state; the window only displays these.
struct RecordingDisplay {
  QString StartDateTime = QStringLiteral("Not recording");
  bool StartDateTimeVisible = true;
  QString FailedLabel = QStringLiteral("Failed to login to router");
  bool FailedLabelVisible = false;
  QString Activitylight = QStringLiteral("Sampling");
  bool ActivitylightVisible = false;
  bool StartEnabled = true;
  bool PauseEnabled = false;
  bool StopEnabled = false;
  bool LoginPagesLocked = false;  // "To change the login details,\nfirst stop or pause recording"
  QString TrayHint = QStringLiteral("Not recording");
  QString TrayIconName = QStringLiteral("BLUE");  // the image the tray shows now
  bool TrayFlashing = false;
};

// The named steps of one sample after the modem session, in the order they run. Each
// capability plugs its work into its own step; an empty step does nothing.
enum class SampleStep {
  ErrorAverageTime,  // today's recorded time grows by one period; armed alerts re-read
  RawOutputs,        // each collected text into its raw view
  BandParameters,
  Statistics,        // may end the sample with 7 (unusable statistics)
  PerTone,
  Traffic,
  ErrorAverages,
  Summary,
  DataStore,
  WebUpload,
  Resync,            // extra work after the resync line has been logged (alerts)
  WebPages,
  Count
};

// The outcome of one modem session, handed back to the main thread.
struct SessionOutcome {
  EventCode Result = ev::None;
  bool CustomOutputPresent = false;
};

// A step's answer: go on, or end the sample with a result code.
struct StepResult {
  bool Continue = true;
  EventCode Result = ev::None;
  static StepResult Next() { return {}; }
  static StepResult End(EventCode code) { return {false, code}; }
};

class SampleCycle : public QObject {
  Q_OBJECT

 public:
  static constexpr int smSample = 0;
  static constexpr int smTweak = 1;
  // The session result of a failed HG622 workaround (not an event of its own).
  static constexpr EventCode kHg622WorkaroundFailed = 57;

  // Starts one modem session off the main thread; `done` must be called on the main thread.
  using SessionStarter = std::function<void(int mode, std::function<void(SessionOutcome)> done)>;
  using Step = std::function<StepResult()>;

  SampleCycle(EventLog &log, const Clock &clock = Clock::System(), QObject *parent = nullptr);

  // Wiring, done once by the owner.
  void SetSessionStarter(SessionStarter starter) { startSession_ = std::move(starter); }
  void SetStep(SampleStep step, Step fn) { steps_[static_cast<size_t>(step)] = std::move(fn); }
  // Asked at Start: an empty answer means the login details are usable; otherwise the
  // message to show instead of starting.
  std::function<QString()> CheckLoginDetails;
  // Called at the start of a new recording after "Recording started" (clear the graphs...).
  std::function<void()> OnResetRecording;
  // Called at Start before the first sample (saves the settings).
  std::function<void()> OnStart;
  // Called when a resumed recording continues (gap points on the graphs).
  std::function<void()> OnResume;
  // Called when Stop or Pause has taken effect (forget QLN/HLog, save graphs at Stop...).
  std::function<void(RecordingState)> OnStopped;
  // Called when a Close requested during a sample may now proceed.
  std::function<void()> OnCloseRequested;
  // Called for result 8 (no data): blank points on the error graphs at SampleTime.
  std::function<void()> OnNoData;
  // The current statistics margins for the resync line: {up text, down text}.
  std::function<std::pair<QString, QString>()> ResyncMargins;
  // Before a tick's sample: bridge gaps, raise custom-command triggers, refresh displays.
  std::function<void()> OnBeforeTickSample;
  // Before the session: per-sample reset (argument: the sample starts a new recording).
  std::function<void(bool freshStart)> OnPrepareSample;
  // Builds the command set; a non-empty answer is the reason no session can run (result 54).
  std::function<QString()> PrepareCommands;
  // After the session: the custom-command outputs, when any were collected.
  std::function<void(bool present)> OnCustomOutput;
  // After the first sample of a new recording: graph pages begin now.
  std::function<void()> OnFirstSampleOfRecording;
  // Extra event-log lines after the first sample when "Save extra diagnostic information" is on;
  // after a failed login (results 5, 21, 26 and 30) the event log is then saved at once.
  std::function<QStringList(EventCode result)> DiagnosticLines;
  // Housekeeping after a tick's sample (snapshots, saves...).
  std::function<void()> OnHousekeeping;
  // Shows a message to the user (a message box in the window, stderr headless).
  std::function<void(const QString &)> ShowMessage;

  SampleCycleOptions Options;

  // Controls.
  void StartButtonClick();
  void StopButtonClick();
  void PauseButtonClick();
  // The window wants to close: true when it may close now; false when a sample is running
  // (the close is carried out when it ends, through OnCloseRequested).
  bool RequestClose();
  // The last session at program exit, for the "Before closing down" commands: a sample that
  // ends once their output is shown (nothing is parsed or recorded). done runs after it.
  void ClosingSample(std::function<void()> done);
  // A session that sends the single tweak command (nothing is parsed or recorded); its
  // result is classified as a sample's is. A Close, Stop or Pause asked for while it is out
  // is carried out first (Close first, then Stop, then Pause); done then gets the result,
  // unless the program is closing.
  void TweakSample(std::function<void(EventCode)> done);
  // While a tweak runs, Start, Pause and Stop are not offered and Start does nothing.
  void SetTweakRunning(bool running);
  bool TweakRunning() const { return tweakRunning_; }
  // A successful tweak retrains the line: it counts as a resync.
  void CountResync();
  // What is due now: the start waiting for its second, the restart after a pause, the next
  // sample. Nothing happens before its moment, so calling it early is harmless.
  void Tick();
  // When Tick next has something to do; empty while nothing waits (not recording, or paused
  // without a restart to come).
  std::optional<DateTime> NextDue() const;
  // The option handlers.
  void SetSynchronise(bool on);
  void SetSampleRate(int seconds);

  // The parser reports a line that came back up (uptime went down since the last sample).
  void MarkResyncDetected() { resyncDetected_ = true; }

  // State.
  RecordingState State() const { return state_; }
  bool SampleInProgress() const { return sampleInProgress_; }
  bool Synchronising() const { return synchronising_; }
  bool FreshStartPending() const { return freshStartPending_; }
  DateTime NextSampleTime() const { return nextSampleTime_; }
  DateTime SampleTime() const { return sampleTime_; }
  DateTime LastGoodSampleTime() const { return lastGoodSampleTime_; }
  DateTime PauseTime() const { return pauseTime_; }
  int ConsecutiveFailures() const { return consecutiveFailures_; }
  int ResyncCount() const { return resyncCount_; }
  const QString &ResyncText() const { return resyncText_; }
  int SamplePeriodMs() const { return PeriodSeconds() * 1000; }
  int ProcessedSamples() const { return processedSamples_; }
  bool RestartTimerActive() const { return restartAt_ > 0; }
  DateTime RestartTime() const { return restartAt_; }
  const RecordingDisplay &Display() const { return display_; }
  const QString &TrayIconName() const { return trayIconName_; }
  int PeriodSeconds() const;

 signals:
  void DisplayChanged();
  void StateChanged(RecordingState state);
  // A sample has been processed (result 0) or ended with a failure (the result).
  void SampleFinished(EventCode result);
  // What NextDue answers may have changed (a start, a stop, a pause, a sample's moment).
  void ScheduleChanged();
  // The tray flasher should run or stop.
  void FlashingWanted(bool on);

 private:
  enum class Origin { Tick, Start };

  void StopbuttonClick(bool pause);
  void ContinueStart();
  void BeginSample(Origin origin);
  void SessionDone(Origin origin, SessionOutcome outcome);
  EventCode ProcessSample(const SessionOutcome &outcome);
  void AfterStartSample(EventCode result);
  void AfterTickSample(EventCode result);
  bool CarryOutRequests();
  void DoStop();
  void DoPause();
  void StopCommon();
  void Settle(RecordingState state, const QString &text);
  void ResetRecording();
  void ClassifyFailure(EventCode result);
  static bool ContinuesAfter(EventCode session);
  void SetTray(const QString &name);
  void SetFlashing(bool on);
  void ClassifySession(EventCode session);
  void ShowButtons();
  void AdvanceNextSampleTime(DateTime now);
  void SetResyncSince(DateTime now);
  void Changed() {
    if (tweakRunning_) display_.StartEnabled = display_.PauseEnabled = display_.StopEnabled = false;
    emit DisplayChanged();
  }

  EventLog &log_;
  const Clock &clock_;
  SessionStarter startSession_;
  std::array<Step, static_cast<size_t>(SampleStep::Count)> steps_;
  RecordingDisplay display_;

  RecordingState state_ = RecordingState::NotRecording;
  DateTime nextSampleTime_ = 0;
  bool sampleInProgress_ = false;
  bool stopRequested_ = false, pauseRequested_ = false, closeRequested_ = false;
  bool freshStartPending_ = true;
  bool syncRestartPending_ = false;
  bool synchronising_ = false;
  bool startIsFresh_ = false;  // the Start being carried out begins a new recording
  bool resyncDetected_ = false;
  DateTime restartAt_ = 0;  // the restart after a pause (0: none to come)
  bool tweakRunning_ = false;
  DateTime sampleTime_ = 0;
  DateTime lastGoodSampleTime_ = 0;
  DateTime pauseTime_ = 0;
  int consecutiveFailures_ = 0;
  int resyncCount_ = 0;
  DateTime resyncCountSince_ = 0;
  QString resyncText_;
  QString trayIconName_ = QStringLiteral("BLUE");
  DateTime lastTimeZoneReload_ = 0;
  int processedSamples_ = 0;
};

}  // namespace quellar
