#pragma once
// The time source of the engine. Everything that waits, stamps or schedules asks a Clock,
// so tests can run hours of recording or a 15-second modem deadline without sleeping.

#include <QDateTime>
#include <cstdint>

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
  void Set(const QDateTime &now) { now_ = now; }
  void AdvanceMs(int64_t ms) {
    now_ = now_.addMSecs(ms);
    steady_ += ms;
  }

 private:
  QDateTime now_;
  int64_t steady_ = 0;
};

}  // namespace quellar
