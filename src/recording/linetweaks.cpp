#include "recording/linetweaks.h"

#include <algorithm>

#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "modem/telnetsession.h"
#include "recording/samplecycle.h"

namespace quellar {

namespace {
const QString kTweakingCommand = QStringLiteral("TweakingCommand");
const QString kOffsetLabel = QStringLiteral("OffsetLabel");
const QString kOffsetColour = QStringLiteral("OffsetLabelColour");  // "green", "red" or "black"
const QString kFailLabel = QStringLiteral("FailLabel");
const QString kSuccessLabel = QStringLiteral("SuccessLabel");
const QString kWaitLabel = QStringLiteral("WaitLabel1");
const QString kProgressBar = QStringLiteral("ProgressBar2");
}  // namespace

LineTweaks::LineTweaks(SampleCycle &cycle, TelnetState &session, DisplayValues &display, EventLog &log,
                       const Clock &clock, QObject *parent)
    : QObject(parent), cycle_(cycle), session_(session), display_(display), log_(log), clock_(clock) {
  display_.Set(kTweakingCommand, QString::fromLatin1(kNoTweakCommand));
  display_.Set(kOffsetLabel, OffsetLabelText(0));
  display_.Set(kOffsetColour, QStringLiteral("black"));
  display_.Set(kSuccessLabel, QStringLiteral("Tweaking command completed"));
  display_.Set(kWaitLabel, QStringLiteral("Please wait while modem/router reconnects..."));
  display_.Set(kFailLabel, QStringLiteral("Modem/router failed to respond within 30 seconds"));
  display_.Set(kProgressBar, QStringLiteral("0"));
  for (const QString &name : {kSuccessLabel, kWaitLabel, kFailLabel, kProgressBar}) display_.SetVisible(name, false);

  // A sample that was running when Apply was pressed: the tweak follows once the cycle has
  // finished with it (queued, so its Stop, Pause or Close requests have been carried out).
  connect(
      &cycle_, &SampleCycle::SampleFinished, this,
      [this](EventCode) {
        if (state_ == TweakState::WaitingForSample && !cycle_.SampleInProgress()) Timer3Timer();
      },
      Qt::QueuedConnection);
  // Recording stopped or paused by someone else while the tweak runs stays so.
  connect(&cycle_, &SampleCycle::StateChanged, this, [this](RecordingState) {
    if (!ownPause_ && (state_ == TweakState::Session || state_ == TweakState::Settling)) wasRecording_ = false;
  });
}

// ---------------------------------------------------------------------------------------------
// The page's reactions

void LineTweaks::SetChoices(const TweakChoices &choices) {
  const bool slider = choices.SNRMbar != choices_.SNRMbar;
  const bool custom = choices.CustomBox != choices_.CustomBox;
  const bool options = choices.DoSNRM != choices_.DoSNRM || choices.Toggle != choices_.Toggle ||
                       choices.Include != choices_.Include;
  choices_ = choices;
  if (slider) SNRMbarChange(choices.SNRMbar);  // builds the command when the offset is included
  if (custom) CustomBoxChange(choices.CustomBox);
  if (options) DobitswapChange();
}

void LineTweaks::DobitswapChange() {
  const TweakCommand built = BuildTweakCommand(Profile ? Profile() : ModemProfile{}, choices_);
  display_.Set(kTweakingCommand, built.Refusal.isEmpty() ? built.Command : built.Refusal);
  if (built.AnyOption) display_.SetVisible(kFailLabel, false);
  emit Changed();
}

void LineTweaks::SNRMbarChange(int position) {
  display_.SetVisible(kSuccessLabel, false);
  choices_.SNRMbar = std::clamp(position, kSnrmBarMin, kSnrmBarMax);
  snrTargetValue_ = SnrTargetValue(choices_.SNRMbar);
  display_.Set(kOffsetLabel, OffsetLabelText(choices_.SNRMbar));
  display_.Set(kOffsetColour, choices_.SNRMbar > 0   ? QStringLiteral("green")
                              : choices_.SNRMbar < 0 ? QStringLiteral("red")
                                                     : QStringLiteral("black"));
  if (choices_.DoSNRM) DobitswapChange();
}

void LineTweaks::CustomBoxChange(bool on) {
  choices_.CustomBox = on;
  emit Changed();
}

// The newest result replaces the one before: a refusal after a completed tweak must not sit
// beside "Tweaking command completed".
void LineTweaks::Fail(const QString &text) {
  display_.SetVisible(kSuccessLabel, false);
  display_.Set(kFailLabel, text);
  display_.SetVisible(kFailLabel, true);
}

void LineTweaks::ApplyButtonClick() {
  if (state_ != TweakState::Idle) return;
  if (choices_.CustomBox) {
    // A custom command goes out as it is typed, but only as one line.
    if (const QString problem = CustomCliCommandProblem(choices_.CustomEdit); !problem.isEmpty()) return Fail(problem);
  } else {
    if (display_.Text(kTweakingCommand) == QLatin1String(kNoTweakCommand)) return Fail(QStringLiteral("No options have been set"));
    if (!choices_.DoSNRM && std::none_of(choices_.Include.begin(), choices_.Include.end(), [](bool b) { return b; }))
      return Fail(QStringLiteral("No options have been included"));
    const TweakCommand built = BuildTweakCommand(Profile ? Profile() : ModemProfile{}, choices_);
    if (!built.Refusal.isEmpty()) return Fail(built.Refusal);
  }
  // Without an address or a tool there is no modem to send it to.
  if (LoginProblem) {
    if (const QString problem = LoginProblem(); !problem.isEmpty()) return Fail(problem);
  }
  log_.LogEvent(ev::AdvancedTweakSent);
  display_.SetVisible(kFailLabel, false);
  display_.SetVisible(kSuccessLabel, false);
  cycle_.SetTweakRunning(true);
  progress_ = 0;
  display_.Set(kProgressBar, QStringLiteral("0"));
  display_.SetVisible(kProgressBar, true);
  display_.SetVisible(kWaitLabel, true);
  state_ = TweakState::WaitingForSample;
  emit Changed();
  if (!cycle_.SampleInProgress()) {
    RunTweak(true);
    return;
  }
  waitStart_ = clock_.Now();
  emit Changed();
}

// ---------------------------------------------------------------------------------------------
// The run

int LineTweaks::SecondsSince(const QDateTime &start) const {
  return int(std::max<qint64>(0, start.msecsTo(clock_.Now()) / 1000));
}

std::optional<DateTime> LineTweaks::NextDue() const {
  switch (state_) {
    case TweakState::WaitingForSample:
      // The sample's end starts the tweak at once; this is only the limit.
      return ToDateTime(waitStart_.addSecs(kWaitForSampleSeconds));
    case TweakState::Session:
    case TweakState::Settling:
      // The whole second after the one the progress shows (at once when the clock has passed it).
      return ToDateTime(tweakStart_.addSecs(std::min(progress_, kSettleSeconds - 1) + 1));
    case TweakState::Idle:
      break;
  }
  return std::nullopt;
}

void LineTweaks::RunDue() {
  if (state_ == TweakState::WaitingForSample)
    Timer3Timer();
  else if (state_ == TweakState::Session || state_ == TweakState::Settling)
    Timer2Timer();
}

void LineTweaks::Timer3Timer() {
  if (state_ != TweakState::WaitingForSample) return;
  if (!cycle_.SampleInProgress())
    RunTweak(true);
  else if (SecondsSince(waitStart_) >= kWaitForSampleSeconds)
    RunTweak(false);
}

void LineTweaks::Timer2Timer() {
  progress_ = std::min(SecondsSince(tweakStart_), kSettleSeconds);
  ShowProgress();
  if (state_ == TweakState::Settling && progress_ >= kSettleSeconds) {
    // The line has had its minute to retrain: a tweak counts as a resync.
    cycle_.CountResync();
    Finish(true, true);
  }
}

void LineTweaks::ShowProgress() {
  display_.Set(kProgressBar, QString::number(progress_));
  emit Changed();
}

void LineTweaks::RunTweak(bool modemResponded) {
  if (!modemResponded) {
    log_.LogEvent(ev::ModemFailedToRespond);
    Fail(QStringLiteral("Modem/router failed to respond within 30 seconds"));
    Finish(false, false);
    return;
  }
  wasRecording_ = cycle_.State() == RecordingState::Recording;
  if (wasRecording_) {
    ownPause_ = true;
    cycle_.PauseButtonClick();
    ownPause_ = false;
  }
  progress_ = 0;
  tweakStart_ = clock_.Now();
  session_.TweakCommand =
      choices_.CustomBox ? choices_.CustomEdit : BuildTweakCommand(Profile ? Profile() : ModemProfile{}, choices_).Command;
  state_ = TweakState::Session;
  emit Changed();
  cycle_.TweakSample([this](EventCode result) { SessionDone(result); });
}

void LineTweaks::SessionDone(EventCode result) {
  if (state_ != TweakState::Session) return;  // abandoned meanwhile
  if (result != ev::None) {
    log_.LogEvent(result);
    Fail(QStringLiteral("CLI command failed"));
    Finish(true, false);
    return;
  }
  // The modem retrains now; recording waits until a minute after the tweak began.
  state_ = TweakState::Settling;
  Timer2Timer();
}

void LineTweaks::Finish(bool responded, bool succeeded) {
  state_ = TweakState::Idle;
  display_.SetVisible(kProgressBar, false);
  display_.SetVisible(kWaitLabel, false);
  if (responded && succeeded) display_.SetVisible(kSuccessLabel, true);
  cycle_.SetTweakRunning(false);
  emit Changed();
  if (responded && std::exchange(wasRecording_, false) && cycle_.State() == RecordingState::Paused)
    cycle_.StartButtonClick();
}

void LineTweaks::Abandon() {
  wasRecording_ = false;
  if (state_ == TweakState::Idle) return;
  state_ = TweakState::Idle;
  cycle_.SetTweakRunning(false);
  emit Changed();
}

}  // namespace quellar
