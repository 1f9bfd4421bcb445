#pragma once
// The time source of the engine. Everything that waits, stamps or schedules asks a Clock,
// so tests can run hours of recording or a 15-second modem deadline without sleeping.

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>

#include "common/datetime.h"

namespace quellar {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock time.
  virtual QDateTime Now() const = 0;
  // Milliseconds on a steady clock (for deadlines and durations; never jumps).
  virtual int64_t SteadyMs() const = 0;

  DateTime NowDateTime() const { return ToDateTime(Now()); }

  // Whoever waits for a wall-clock moment hears here when the clock was set rather than run
  // on, and arms again. The system clock says nothing here (DueTimer watches the kernel's
  // notice of a set clock itself); a ManualClock reports every move, so that what waits on
  // it follows a test's virtual time. The handler runs on the thread that moved the clock.
  virtual int WatchSteps(std::function<void()> onStep) const {
    (void)onStep;
    return 0;
  }
  virtual void UnwatchSteps(int id) const { (void)id; }

  // The process-wide real clock.
  static Clock &System();
};

// A clock that moves only when told to: for tests.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
      : now_(std::move(start)) {}
  QDateTime Now() const override { return now_; }
  int64_t SteadyMs() const override { return steady_; }
  void Set(const QDateTime &now) {
    now_ = now;
    Stepped();
  }
  void AdvanceMs(int64_t ms) {
    now_ = now_.addMSecs(ms);
    steady_ += ms;
    Stepped();
  }
  int WatchSteps(std::function<void()> onStep) const override {
    watchers_[++lastWatch_] = std::move(onStep);
    return lastWatch_;
  }
  void UnwatchSteps(int id) const override { watchers_.erase(id); }

 private:
  void Stepped() {
    for (const auto &[id, fn] : watchers_) fn();
  }

  QDateTime now_;
  int64_t steady_ = 0;
  mutable std::map<int, std::function<void()>> watchers_;
  mutable int lastWatch_ = 0;
};

}  // namespace quellar
