#pragma once
// The program's wake-ups. Whatever happens at a moment of the wall clock (the next sample,
// the restart after a pause, a scheduled snapshot, the new day, a tweak's watchdog and
// progress) is a source here: it says when it is next due and does its work when asked. One
// single-shot timer is armed for the earliest of those moments, so the process sleeps while
// nothing is due; between two samples of a default recording nothing wakes it at all.
//
// Virtual time is the same path as real time: advance the clock to NextDue() and call
// RunDue(). A test clock reports its moves (Clock::WatchSteps) and the system clock's
// settings come from the kernel (a timerfd cancelled when the clock is set), so a clock
// stepped forward or back re-arms at once; a source whose moment keeps being "now" without
// doing anything is asked again a second later at the earliest, never in a busy loop.
//
// Main thread only.

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "common/datetime.h"

class QSocketNotifier;

namespace quellar {

class DueTimer : public QObject {
  Q_OBJECT

 public:
  // When the source is next due (local date-time); empty when it waits for nothing.
  using NextFn = std::function<std::optional<DateTime>()>;
  // Its work at that moment; it checks the moment itself (the clock may have moved on).
  using RunFn = std::function<void()>;

  explicit DueTimer(const Clock &clock, QObject *parent = nullptr);
  ~DueTimer() override;

  // Sources run in the order they are added.
  void Add(NextFn next, RunFn run);
  // The earliest moment any source is due; empty when none waits.
  std::optional<DateTime> NextDue() const;
  // Runs every source whose moment has come, then arms the timer for the next one.
  void RunDue();
  // Something changed what a source waits for: the timer is armed again once the event loop
  // has finished with the change (several changes in a row arm it once).
  void Rearm();
  // The program is closing: nothing is due any more.
  void Stop();

  // How often the timer woke the process, and how often it found nothing due (for the
  // quiet-time benchmark and the tests).
  int64_t Wakeups() const { return wakeups_; }
  int64_t IdleWakeups() const { return idleWakeups_; }
  bool Armed() const { return timer_.isActive(); }

 private:
  struct Source {
    NextFn next;
    RunFn run;
  };
  void Arm();
  void Fired();
  void WatchClockSettings();
  void ClockSet();

  const Clock &clock_;
  std::vector<Source> sources_;
  QTimer timer_;
  bool rearmPosted_ = false;
  bool running_ = false;
  bool stopped_ = false;
  int stepWatch_ = 0;
  int clockFd_ = -1;
  QSocketNotifier *clockNotifier_ = nullptr;
  int64_t wakeups_ = 0;
  int64_t idleWakeups_ = 0;
};

}  // namespace quellar
