/*
 * Drives the recording: Start, Stop and Pause, the grid of sample times, and the fixed chain of
 * processing steps each sample runs. The engine's schedule asks NextDue when to call Tick, and
 * Tick either finishes a synchronised start, ends a timed pause, or begins a sample on the grid. A
 * sample calls PrepareCommands, hands the session to startSession_, and on its outcome
 * ProcessSample classifies the result and runs steps_ in order, any of which may end the chain.
 * Stop, Pause and Close asked for while sampleInProgress_ is set are only recorded;
 * CarryOutRequests performs them once the sample is back. Tweaks and the closing custom command
 * use the same session path through TweakSample and ClosingSample, and every change reaches the
 * page through display_ and Changed.
 */
#include "recording/samplecycle.h"

#include <algorithm>
#include <cmath>

#include "common/eventlog.h"

namespace quellar {

namespace {
const QString kSampling = QStringLiteral("Sampling");
}

SampleCycle::SampleCycle(EventLog &log, const Clock &clock, QObject *parent)
    : QObject(parent), log_(log), clock_(clock) {
  // The time zone reload and the resync count both start from the moment the cycle is built, so
  // the count first reads zero since then.
  lastTimeZoneReload_ = clock_.NowDateTime();
  SetResyncSince(lastTimeZoneReload_);
}

// Co-operation and data upload hold the period at a minute; otherwise the edit is clamped, so 0
// gives 1 s and 1200 gives 900 s.
int SampleCycle::PeriodSeconds() const {
  if (Options.Synchronise || Options.DoUploadData) return 60;
  return std::clamp(Options.SampleRateEdit, 1, 900);
}

void SampleCycle::SetResyncSince(DateTime now) {
  resyncCountSince_ = now;
  resyncText_ = QString::number(resyncCount_) + QStringLiteral(" (since ") + FormatDateTime(now) + u')';
}

// ---------------------------------------------------------------------------------------------
// Start

void SampleCycle::StartButtonClick() {
  // A start is refused while anything already holds the session or waits for its second; a second
  // press is simply ignored.
  if (sampleInProgress_ || synchronising_ || tweakRunning_) return;
  // Any start, by hand or by the timed restart, cancels a pending restart, even when the login
  // check below then refuses it.
  restartAt_ = 0;
  emit ScheduleChanged();

  if (CheckLoginDetails) {
    const QString problem = CheckLoginDetails();
    if (!problem.isEmpty()) {
      if (ShowMessage) ShowMessage(problem);
      return;
    }
  }
  if (OnStart) OnStart();

  const DateTime now = clock_.NowDateTime();
  // Only a start after Stop (or the first one) is fresh and resets the recording; a start after
  // Pause resumes it.
  startIsFresh_ = freshStartPending_;
  if (!startIsFresh_) {
    // A re-synchronisation started by SetSynchronise is neither fresh nor logged as a resume.
    if (!syncRestartPending_) {
      log_.LogEvent(ev::RecordingResumed);
      if (OnResume) OnResume();
    }
  } else {
    ResetRecording();
    SetResyncSince(now);
  }
  syncRestartPending_ = false;
  display_.StartEnabled = false;
  display_.PauseEnabled = display_.StopEnabled = true;
  display_.FailedLabelVisible = false;

  // The remaining start steps run from Tick once the clock reaches seconds 35 to 40, so NextDue
  // and Tick must both see synchronising_.
  if (Options.Synchronise) {
    // Co-operation mode: the first sample waits for seconds 35 to 40 of a minute; the tick
    // at the next such second carries on with the start.
    synchronising_ = true;
    display_.Activitylight = QStringLiteral("Synchronising...");
    display_.ActivitylightVisible = true;
    Changed();
    emit ScheduleChanged();
    return;
  }
  ContinueStart();
}

void SampleCycle::ContinueStart() {
  const QDateTime now = clock_.Now();
  nextSampleTime_ = ToDateTime(now) + PeriodSeconds() / kSecondsPerDay;
  display_.StartDateTime = (startIsFresh_ ? QStringLiteral("Recording started ") : QStringLiteral("Recording resumed ")) +
                           FormatDateTime(now);
  display_.StartDateTimeVisible = true;
  display_.TrayHint = display_.StartDateTime;
  display_.LoginPagesLocked = true;
  display_.Activitylight = kSampling;
  display_.ActivitylightVisible = true;
  state_ = RecordingState::Recording;
  emit StateChanged(state_);
  emit ScheduleChanged();
  Changed();

  // Requests left from before the start would otherwise be carried out after its first sample.
  stopRequested_ = pauseRequested_ = closeRequested_ = false;
  BeginSample(Origin::Start);
}

void SampleCycle::ResetRecording() {
  log_.LogEvent(ev::RecordingStarted);
  lastGoodSampleTime_ = 0;
  if (OnResetRecording) OnResetRecording();
}

// ---------------------------------------------------------------------------------------------
// Stop and Pause

void SampleCycle::StopButtonClick() { StopbuttonClick(false); }
void SampleCycle::PauseButtonClick() { StopbuttonClick(true); }

// One action for both buttons: carried out now, or recorded while a sample is out.
void SampleCycle::StopbuttonClick(bool pause) {
  synchronising_ = false;  // a start still waiting for its second has sampled nothing yet
  emit ScheduleChanged();
  // Stopping in the middle of a sample would lose its outputs, so the request waits for
  // CarryOutRequests after the sample; both buttons are greyed meanwhile.
  if (sampleInProgress_) {
    (pause ? pauseRequested_ : stopRequested_) = true;
    display_.Activitylight = pause ? QStringLiteral("Pausing...") : QStringLiteral("Stopping...");
    display_.PauseEnabled = display_.StopEnabled = false;
    Changed();
    return;
  }
  pause ? DoPause() : DoStop();
}

void SampleCycle::StopCommon() {
  SetFlashing(false);
  SetTray(QStringLiteral("BLUE"));
  // A new recording counts failures from zero, so the red flashing tray needs three fresh
  // failures.
  consecutiveFailures_ = 0;
  display_.LoginPagesLocked = false;
}

void SampleCycle::DoStop() {
  StopCommon();
  log_.LogEvent(ev::RecordingStopped);
  // The next Start is then a fresh one: it logs a new recording and resets it.
  freshStartPending_ = true;
  resyncCount_ = 0;
  SetResyncSince(clock_.NowDateTime());
  Settle(RecordingState::NotRecording, QStringLiteral("Not recording"));
}

void SampleCycle::DoPause() {
  StopCommon();
  log_.LogEvent(ev::RecordingPaused);
  pauseTime_ = clock_.NowDateTime();
  freshStartPending_ = false;
  // The restart time is the pause time plus the clamped minutes: RestartEdit 45 gives 30 minutes,
  // 1,800,000 ms after pauseTime_; NextDue then reports it and Tick starts again.
  if (Options.RestartBox) restartAt_ = FromMs(ToMs(pauseTime_) + std::clamp(Options.RestartEdit, 2, 30) * 60000LL);
  Settle(RecordingState::Paused, QStringLiteral("Recording paused"));
}

// The end of Stop and Pause: the state, its text, and the buttons for starting again.
void SampleCycle::Settle(RecordingState state, const QString &text) {
  state_ = state;
  display_.StartDateTime = text;
  display_.TrayHint = text;
  display_.ActivitylightVisible = false;
  display_.StartEnabled = true;
  display_.PauseEnabled = display_.StopEnabled = false;
  if (OnStopped) OnStopped(state_);
  emit StateChanged(state_);
  emit ScheduleChanged();
  Changed();
}

// True means the program may close now; false means the close waits for the sample, whose end
// calls OnCloseRequested.
bool SampleCycle::RequestClose() {
  if (!sampleInProgress_) return true;
  closeRequested_ = true;
  display_.Activitylight = QStringLiteral("Closing...");
  display_.ActivitylightVisible = true;
  Changed();
  return false;
}

void SampleCycle::ClosingSample(std::function<void()> done) {
  display_.Activitylight = QStringLiteral("Custom command...");
  display_.ActivitylightVisible = true;
  Changed();
  sampleInProgress_ = true;
  const QString problem = PrepareCommands ? PrepareCommands() : QString();
  // With nothing to send, done is called straight away, so a closing program is never held by the
  // custom command.
  if (!problem.isEmpty() || !startSession_) {
    if (!problem.isEmpty()) log_.LogMessage(problem);
    sampleInProgress_ = false;
    done();
    return;
  }
  startSession_(smSample, [this, done = std::move(done)](SessionOutcome outcome) {
    sampleTime_ = clock_.NowDateTime();
    sampleInProgress_ = false;
    if (OnCustomOutput) OnCustomOutput(outcome.CustomOutputPresent);
    display_.ActivitylightVisible = false;
    Changed();
    done();
  });
}

void SampleCycle::TweakSample(std::function<void(EventCode)> done) {
  // A tweak never shares the session with a sample; the caller gets the refusal as its result at
  // once.
  if (sampleInProgress_) {
    done(ev::PreviousSampleStillBeingProcessed);
    return;
  }
  sampleInProgress_ = true;
  // Requests from before the tweak are dropped; only those made during its session are carried out
  // afterwards.
  stopRequested_ = pauseRequested_ = closeRequested_ = false;
  if (!startSession_) {
    sampleInProgress_ = false;
    done(ev::UnknownTelnetError);
    return;
  }
  startSession_(smTweak, [this, done = std::move(done)](SessionOutcome outcome) {
    sampleTime_ = clock_.NowDateTime();
    sampleInProgress_ = false;
    ClassifySession(outcome.Result);
    Changed();
    // On a close, done is not called: the tweak's result no longer matters.
    if (closeRequested_) {
      // The program closes: the tweak has nothing left to do.
      closeRequested_ = stopRequested_ = pauseRequested_ = false;
      if (OnCloseRequested) OnCloseRequested();
      return;
    }
    // Stop or Pause is carried out before done, so the state change reaches listeners of
    // StateChanged before the tweak learns its result.
    CarryOutRequests();
    done(outcome.Result);
  });
}

void SampleCycle::SetTweakRunning(bool running) {
  tweakRunning_ = running;
  ShowButtons();
  Changed();
}

// The recording buttons as the state offers them; none while a tweak runs.
void SampleCycle::ShowButtons() {
  const bool recording = state_ == RecordingState::Recording;
  // A running tweak disables all three buttons; otherwise Start is offered only while not
  // recording, Pause and Stop only while recording.
  display_.StartEnabled = !tweakRunning_ && !recording;
  display_.PauseEnabled = display_.StopEnabled = !tweakRunning_ && recording;
}

// A tweak's resync counts like a detected one but keeps the date the count began.
void SampleCycle::CountResync() {
  ++resyncCount_;
  resyncText_ = QString::number(resyncCount_) + QStringLiteral(" (since ") + FormatDateTime(resyncCountSince_) + u')';
}

// Close first, then Stop, then Pause. True when one of them was carried out.
bool SampleCycle::CarryOutRequests() {
  // Only the first request set is carried out and cleared; a Stop recorded beside a Close is left
  // set.
  if (closeRequested_) {
    closeRequested_ = false;
    if (OnCloseRequested) OnCloseRequested();
    return true;
  }
  if (stopRequested_) {
    stopRequested_ = false;
    DoStop();
    return true;
  }
  if (pauseRequested_) {
    pauseRequested_ = false;
    DoPause();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Options

void SampleCycle::SetSynchronise(bool on) {
  if (on == Options.Synchronise) return;
  Options.Synchronise = on;
  // Turning co-operation on forces a minute period and, when recording is idle between samples,
  // restarts it through the synchronising wait; during a sample the running recording keeps its
  // old phase.
  if (on) {
    Options.SampleRateEdit = 60;
    log_.LogEvent(ev::CooperationSet);
    if (state_ == RecordingState::Recording && !sampleInProgress_) {
      // Re-synchronise the running recording without a "resumed" line.
      syncRestartPending_ = true;
      freshStartPending_ = false;
      StartButtonClick();
    }
  } else {
    log_.LogEvent(ev::CooperationUnset);
  }
}

void SampleCycle::SetSampleRate(int seconds) {
  // While a minute is required the edit is put back to 60 and the user told; the requested value
  // is dropped, not stored.
  if (Options.Synchronise && seconds != 60) {
    Options.SampleRateEdit = 60;
    if (ShowMessage)
      ShowMessage(QStringLiteral("Option \"Synchronise with Tolvane\" is set, so sample rate must remain at 60 seconds"));
    return;
  }
  if (Options.DoUploadData && seconds != 60) {
    Options.SampleRateEdit = 60;
    if (ShowMessage) ShowMessage(QStringLiteral("Upload data option is set, so sample rate must remain at 60 seconds"));
    return;
  }
  Options.SampleRateEdit = std::clamp(seconds, 1, 900);
}

// ---------------------------------------------------------------------------------------------
// The tick

void SampleCycle::AdvanceNextSampleTime(DateTime now) {
  // Whole periods on the grid, so missed samples are skipped and the phase is kept.
  const int period = PeriodSeconds();
  // Minutes and seconds recombine to the period itself, so the step is always PeriodSeconds in
  // milliseconds.
  const int minutes = period < 60 ? 0 : period / 60;
  const int seconds = period < 60 ? period : period % 60;
  const int64_t step = (minutes * 60 + seconds) * int64_t{1000};
  const int64_t nowMs = ToMs(now);
  int64_t next = ToMs(nextSampleTime_);
  // Jumps to the first grid point strictly after now: with a 30 s step, next at 1000 ms and now at
  // 75000 ms, (74000 / 30000 + 1) * 30000 = 90000 is added, giving 91000.
  if (next <= nowMs) next += ((nowMs - next) / step + 1) * step;
  nextSampleTime_ = FromMs(next);
}

std::optional<DateTime> SampleCycle::NextDue() const {
  if (synchronising_) {
    // The next second from 35 to 40 of a minute: now, or second 35 of this or the next minute.
    const QDateTime now = clock_.Now();
    // At 12:00:37 the answer is now; at 12:00:20 it is 12:00:35; at 12:00:50 the minute start
    // 12:00:00 plus 95 s gives 12:01:35.
    const int s = now.time().second();
    if (s >= 35 && s <= 40) return ToDateTime(now);
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()), now.timeSpec());
    return ToDateTime(minute.addSecs(s < 35 ? 35 : 95));
  }
  if (state_ == RecordingState::Recording) {
    // A clock set back: due now, when Tick brings the grid back to the clock.
    const DateTime now = clock_.NowDateTime();
    // A next sample more than a period away can only come from a clock set back, so Tick is wanted
    // at once to re-anchor the grid.
    if (ToMs(nextSampleTime_) - ToMs(now) > int64_t(SamplePeriodMs())) return now;
    return nextSampleTime_;
  }
  // A timed restart is due only while paused; a stopped recording has nothing scheduled.
  if (state_ == RecordingState::Paused && restartAt_ > 0) return restartAt_;
  return std::nullopt;
}

void SampleCycle::Tick() {
  const QDateTime qnow = clock_.Now();
  const DateTime now = ToDateTime(qnow);
  // While synchronising nothing else runs: Tick either completes the start in the window or waits
  // for the next call.
  if (synchronising_) {
    const int s = qnow.time().second();
    if (s >= 35 && s <= 40) {
      synchronising_ = false;
      ContinueStart();
    }
    return;
  }
  // The paused recording restarts through StartButtonClick, so the login check and the resume log
  // apply as for a press.
  if (state_ == RecordingState::Paused && restartAt_ > 0 && ToMs(now) >= ToMs(restartAt_)) {
    // "Restart recording after": the pause has lasted its minutes.
    restartAt_ = 0;
    emit ScheduleChanged();
    StartButtonClick();
    return;
  }
  if (state_ != RecordingState::Recording) return;
  // A clock set back by more than a period would hold the sampling until it had caught up
  // again: the next sample is taken now instead, and the grid goes on from it.
  if (ToMs(nextSampleTime_) - ToMs(now) > int64_t(SamplePeriodMs())) {
    log_.LogMessage(QStringLiteral("The clock was set back to ") + FormatDateTime(now) +
                    QStringLiteral("; sampling goes on from now"));
    // Re-anchoring at now makes the check below pass, so the sample is taken in this same call and
    // the grid continues from it.
    nextSampleTime_ = now;
    emit ScheduleChanged();
  }
  if (ToMs(now) < ToMs(nextSampleTime_)) return;

  // Time zone rules are reloaded at most once every 30 minutes, only on a sampling tick.
  if (MinutesBetween(now, lastTimeZoneReload_) > 29) {
    ReloadTimeZoneRules();
    lastTimeZoneReload_ = now;
  }
  // The next time is moved on before sampling, so a sample still running at the next grid point is
  // seen and that point skipped.
  AdvanceNextSampleTime(now);
  emit ScheduleChanged();

  if (sampleInProgress_) {
    // A whole further period has passed during one sample: skip this grid point.
    log_.LogEvent(ev::PreviousSampleStillBeingProcessed);
    return;
  }
  if (OnBeforeTickSample) OnBeforeTickSample();
  display_.Activitylight = kSampling;
  display_.ActivitylightVisible = true;
  display_.FailedLabelVisible = false;
  display_.StartDateTimeVisible = true;
  Changed();
  // Requests are cleared here so only those made during this sample are carried out when it ends.
  stopRequested_ = pauseRequested_ = closeRequested_ = false;
  BeginSample(Origin::Tick);
}

// ---------------------------------------------------------------------------------------------
// One sample

void SampleCycle::BeginSample(Origin origin) {
  sampleInProgress_ = true;
  // Cleared so that a resync counted after the previous sample is not counted again.
  resyncDetected_ = false;
  if (OnPrepareSample) OnPrepareSample(freshStartPending_);

  if (PrepareCommands) {
    const QString problem = PrepareCommands();
    // A command problem ends the sample before any session: the message is shown, and the
    // follow-up runs with ev::Message, which AfterStartSample leaves out of the log.
    if (!problem.isEmpty()) {
      log_.EventMessage = problem;
      if (ShowMessage) ShowMessage(problem);
      sampleInProgress_ = false;
      const EventCode result = ev::Message;
      origin == Origin::Start ? AfterStartSample(result) : AfterTickSample(result);
      return;
    }
  }
  // Without a session starter the sample still takes the normal end path, so SampleFinished is
  // emitted with an unknown telnet error.
  if (!startSession_) {
    sampleInProgress_ = false;
    SessionOutcome failed;
    failed.Result = ev::UnknownTelnetError;
    SessionDone(origin, failed);
    return;
  }
  startSession_(smSample, [this, origin](SessionOutcome outcome) { SessionDone(origin, outcome); });
}

void SampleCycle::SessionDone(Origin origin, SessionOutcome outcome) {
  const EventCode result = ProcessSample(outcome);
  emit SampleFinished(result);
  origin == Origin::Start ? AfterStartSample(result) : AfterTickSample(result);
}

EventCode SampleCycle::ProcessSample(const SessionOutcome &outcome) {
  // An unknown telnet error neither updates the sample time nor counts as a failure for the tray.
  if (outcome.Result == ev::UnknownTelnetError) {
    sampleInProgress_ = false;
    display_.StartDateTimeVisible = false;
    display_.FailedLabel = QStringLiteral("Unknown telnet error");
    display_.FailedLabelVisible = true;
    Changed();
    return ev::UnknownTelnetError;
  }
  sampleTime_ = clock_.NowDateTime();
  sampleInProgress_ = false;
  if (OnCustomOutput) OnCustomOutput(outcome.CustomOutputPresent);

  display_.ActivitylightVisible = false;
  const EventCode session = outcome.Result;
  ClassifySession(session);
  Changed();
  // After a login or connection failure there are no outputs to process, so the session's code
  // ends the sample.
  if (!ContinuesAfter(session)) return session;

  // A step without a function counts as passed, so only the steps that were set run.
  auto run = [this](SampleStep step) -> StepResult {
    const Step &fn = steps_[static_cast<size_t>(step)];
    return fn ? fn() : StepResult::Next();
  };
  for (SampleStep step : {SampleStep::ErrorAverageTime, SampleStep::RawOutputs, SampleStep::BandParameters,
                          SampleStep::Statistics, SampleStep::PerTone, SampleStep::Traffic,
                          SampleStep::ErrorAverages, SampleStep::Summary, SampleStep::DataStore,
                          SampleStep::WebUpload}) {
    // A step may end the chain with its own result, and then no resync is counted and
    // processedSamples_ stays as it was.
    const StepResult r = run(step);
    if (!r.Continue) return r.Result;
  }
  // A resync raised during the steps is logged with the margins, counted, and handed to the Resync
  // step.
  if (resyncDetected_) {
    const auto [up, down] = ResyncMargins ? ResyncMargins() : std::pair<QString, QString>{};
    log_.LogMessage(QStringLiteral("DSL connection restored. SNRMup = ") + up + QStringLiteral(" dB, SNRMdown = ") +
                    down + QStringLiteral(" dB"));
    ++resyncCount_;
    resyncText_ = QString::number(resyncCount_) + QStringLiteral(" (since ") + FormatDateTime(resyncCountSince_) + u')';
    run(SampleStep::Resync);
  }
  // WebPages runs last, after the count, and its result is ignored.
  ++processedSamples_;
  run(SampleStep::WebPages);
  // A session that failed part-way (a per-tone output missing, say) still had its outputs
  // processed; its code is reported so the event log says what was missing.
  return session;
}

void SampleCycle::ClassifySession(EventCode session) {
  // Missing bitloading data still counts as a good sample: it resets the failure count and sets
  // the last good time.
  if (session == ev::None || session == ev::NoBitloadingData) {
    SetFlashing(false);
    consecutiveFailures_ = 0;
    lastGoodSampleTime_ = sampleTime_;
    SetTray(QStringLiteral("BLUE"));
  } else {
    ++consecutiveFailures_;
    ClassifyFailure(session);
  }
}

bool SampleCycle::ContinuesAfter(EventCode session) {
  // These are the codes for which no outputs were received; any other code lets the processing
  // steps run.
  switch (session) {
    case ev::NoDslConnection:
    case ev::SecondStageLoginFailed:
    case ev::UnableToLogin:
    case ev::ExceptionDuringLogin:
    case ev::SpecialLoginFailed:
    case ev::IncorrectLogin:
    case kHg622WorkaroundFailed:
    case ev::NoStatsReceived:
      return false;
    default:
      return true;
  }
}

void SampleCycle::ClassifyFailure(EventCode result) {
  QString label;
  bool pause = false;
  // Login failures pause the recording when PauseBox is set; a lost DSL line and missing stats
  // only show their label.
  switch (result) {
    case ev::NoDslConnection:
      label = QStringLiteral("No DSL connection");
      SetTray(QStringLiteral("BROWN"));
      break;
    case ev::SecondStageLoginFailed:
      label = QStringLiteral("Second stage login failure");
      log_.LogMessage(QStringLiteral(
          "*** Second stage login failure. Did you enable the option \"Requires command to enter shell\" by mistake?"));
      pause = true;
      break;
    case ev::UnableToLogin:
    case ev::ExceptionDuringLogin:
      label = QStringLiteral("Unable to login to modem/router");
      pause = true;
      SetTray(QStringLiteral("TRANSPARENT"));
      break;
    case ev::SpecialLoginFailed:
      label = QStringLiteral("Special login failure");
      pause = true;
      break;
    case ev::IncorrectLogin:
      label = QStringLiteral("Incorrect login name or password");
      pause = true;
      break;
    case kHg622WorkaroundFailed:
      label = QStringLiteral("Error running HG622 workaround");
      pause = true;
      break;
    case ev::NoStatsReceived:
      label = QStringLiteral("No data returned in latest sample");
      if (OnNoData) OnNoData();
      break;
    default:
      break;
  }
  if (!label.isEmpty()) {
    display_.StartDateTimeVisible = false;
    display_.FailedLabel = label;
    display_.FailedLabelVisible = true;
  }
  // From the third failure in a row the tray flashes red until a good sample or a Stop or Pause
  // clears it.
  if (consecutiveFailures_ > 2) {
    SetTray(QStringLiteral("RED"));
    SetFlashing(true);
  }
  // Logged once per run of failures, as the count passes 3 only once before it is reset.
  if (consecutiveFailures_ == 3) log_.LogMessage(QStringLiteral("Unable to collect stats 3 or more times in succession"));
  // Only a running recording pauses (a tweak's session fails while recording waits anyway).
  if (pause && Options.PauseBox && state_ == RecordingState::Recording) DoPause();
}

void SampleCycle::SetTray(const QString &name) {
  // trayIconName_ records every name; the displayed icon changes during a run of three or more
  // failures only to BLUE.
  trayIconName_ = name;
  // While the failures flash the tray, the tray keeps flashing; the name still follows.
  if (consecutiveFailures_ < 3 || name == QStringLiteral("BLUE")) display_.TrayIconName = name;
}

void SampleCycle::SetFlashing(bool on) {
  // FlashingWanted is emitted only on a change, so repeated failures do not restart the flashing.
  if (display_.TrayFlashing == on) return;
  display_.TrayFlashing = on;
  emit FlashingWanted(on);
}

void SampleCycle::AfterTickSample(EventCode result) {
  // A carried-out Stop, Pause or Close replaces the rest: the result is not logged and no
  // housekeeping runs.
  if (CarryOutRequests()) return;
  if (result != ev::None) log_.LogEvent(result);
  display_.ActivitylightVisible = false;
  Changed();
  if (OnHousekeeping) OnHousekeeping();
}

void SampleCycle::AfterStartSample(EventCode result) {
  if (closeRequested_) {
    closeRequested_ = false;
    if (OnCloseRequested) OnCloseRequested();
    return;
  }
  // ev::Message was already shown and stored as EventMessage, so it is not logged again as an
  // event.
  if (result != ev::None && result != ev::Message) log_.LogEvent(result);
  if (Options.DiagnosticsBox && DiagnosticLines) {
    for (const QString &line : DiagnosticLines(result)) log_.AppendRaw(line);
    // A failed login is kept on disk at once, with what explains it.
    switch (result) {
      case ev::ExceptionDuringLogin:
      case ev::SpecialLoginFailed:
      case ev::SecondStageLoginFailed:
      case ev::IncorrectLogin:
        log_.Save();
        break;
      default:
        break;
    }
  }
  if (CarryOutRequests()) return;
  display_.ActivitylightVisible = false;
  // The first-sample work runs once per fresh recording and only while still recording; clearing
  // freshStartPending_ makes later starts resumes.
  if (startIsFresh_ && state_ == RecordingState::Recording) {
    if (OnFirstSampleOfRecording) OnFirstSampleOfRecording();
    freshStartPending_ = false;
  }
  Changed();
}

}  // namespace quellar
