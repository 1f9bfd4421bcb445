#pragma once
// Line tweaks: the "Advanced Tweaks" page's command sent to the modem in a session of its own.
// The modem drops the line and retrains after it, so recording is paused around the tweak
// and resumes a minute after the tweak began.
//
// A tweak goes idle -> (Apply) waiting for a running sample (at most 30 s) -> session (the
// telnet worker, like any sample) -> settling (until a minute after the session began) ->
// idle. Main thread only. The page's labels, the progress bar and the built command are
// display values. The tweak keeps no timer: NextDue says when its watchdog (30 s after Apply
// while a sample is out) or its next whole second of progress comes, and the engine's
// schedule calls RunDue then, so the progress is the wall-clock seconds since the tweak began
// and a test moves it on in virtual time.
//
// A Close asked for during the tweak's session closes the program when the session is back;
// a Stop or Pause is carried out then and recording is not resumed afterwards. A Stop during
// the settling minute likewise keeps recording stopped; the program's shutdown abandons the
// tweak (Abandon) so that nothing resumes behind it.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "common/eventcode.h"
#include "modem/modemprofile.h"
#include "modem/tweakcommand.h"

namespace quellar {

class DisplayValues;
class EventLog;
class SampleCycle;
struct TelnetState;

enum class TweakState { Idle, WaitingForSample, Session, Settling };

class LineTweaks : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWaitForSampleSeconds = 30;  // the watchdog's limit
  static constexpr int kSettleSeconds = 60;         // the progress counts to this

  LineTweaks(SampleCycle &cycle, TelnetState &session, DisplayValues &display, EventLog &log, const Clock &clock,
             QObject *parent = nullptr);

  // The login page in force, and why recording (and so a tweak) cannot reach the modem.
  std::function<ModemProfile()> Profile;
  std::function<QString()> LoginProblem;

  // The page's reactions. SetChoices is the reaction of every "Include" box and option
  // radio group (the command is built again); the slider and the custom box have their own.
  void SetChoices(const TweakChoices &choices);
  void SNRMbarChange(int position);
  void CustomBoxChange(bool on);
  void ApplyButtonClick();
  // Shutdown: nothing more is due and recording is not resumed.
  void Abandon();

  const TweakChoices &Choices() const { return choices_; }
  TweakState State() const { return state_; }
  int SnrTarget() const { return snrTargetValue_; }
  int TweakProgress() const { return progress_; }  // seconds since the tweak began (ProgressBar2)
  bool ApplyEnabled() const { return state_ == TweakState::Idle; }
  bool SNRMbarEnabled() const { return state_ == TweakState::Idle && !choices_.CustomBox; }

  // When the watchdog or the next second of progress is due; empty while idle.
  std::optional<DateTime> NextDue() const;
  // What is due now: the watchdog while waiting for a sample, the progress (and the end of
  // the settling minute) while the tweak runs.
  void RunDue();
  void Timer2Timer();  // the progress
  void Timer3Timer();  // the watchdog

 signals:
  // The page's state changed (enabled controls, progress).
  void Changed();

 private:
  void DobitswapChange();
  void RunTweak(bool modemResponded);
  void SessionDone(EventCode result);
  void Finish(bool responded, bool succeeded);
  void Fail(const QString &text);
  int SecondsSince(const QDateTime &start) const;
  void ShowProgress();

  SampleCycle &cycle_;
  TelnetState &session_;
  DisplayValues &display_;
  EventLog &log_;
  const Clock &clock_;
  TweakChoices choices_;
  TweakState state_ = TweakState::Idle;
  int snrTargetValue_ = 100;
  int progress_ = 0;
  QDateTime waitStart_, tweakStart_;
  bool wasRecording_ = false;  // resume recording when the tweak is over
  bool ownPause_ = false;      // the state change under way is the tweak's own pause
};

}  // namespace quellar
