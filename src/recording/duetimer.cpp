#include "recording/duetimer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quellar {

namespace {
// The longest single wait: a day, well inside QTimer's range.
constexpr int64_t kLongestWaitMs = 24 * 3600 * 1000LL;
// A source still due right after it ran is asked again no sooner than this.
constexpr int64_t kStuckRetryMs = 1000;
}  // namespace

DueTimer::DueTimer(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {
  timer_.setSingleShot(true);
  // Samples keep their grid: no coarse slack on a wait of many seconds.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &DueTimer::Fired);
  stepWatch_ = clock_.WatchSteps([this] { Rearm(); });
  WatchClockSettings();
}

DueTimer::~DueTimer() {
  clock_.UnwatchSteps(stepWatch_);
  if (clockFd_ >= 0) ::close(clockFd_);
}

void DueTimer::Add(NextFn next, RunFn run) {
  sources_.push_back({std::move(next), std::move(run)});
  Rearm();
}

void DueTimer::Stop() {
  stopped_ = true;
  timer_.stop();
}

std::optional<DateTime> DueTimer::NextDue() const {
  std::optional<DateTime> earliest;
  if (stopped_) return earliest;
  for (const Source &s : sources_) {
    const std::optional<DateTime> due = s.next();
    if (due && (!earliest || ToMs(*due) < ToMs(*earliest))) earliest = due;
  }
  return earliest;
}

void DueTimer::RunDue() {
  if (running_ || stopped_) return;  // a source's work asked for the sources again
  running_ = true;
  bool ranAny = false;
  for (const Source &s : sources_) {
    // Asked afresh for each source: an earlier one's work may have taken time.
    const std::optional<DateTime> due = s.next();
    if (!due || ToMs(*due) > ToMs(clock_.NowDateTime())) continue;
    ranAny = true;
    s.run();
  }
  running_ = false;
  if (!ranAny) ++idleWakeups_;
  Arm();
  // A source that is still due right after its work did nothing about its moment: it is
  // asked again later rather than at once.
  if (const std::optional<DateTime> due = NextDue(); due && ToMs(*due) <= ToMs(clock_.NowDateTime()))
    timer_.start(int(kStuckRetryMs));
}

void DueTimer::Rearm() {
  if (rearmPosted_) return;
  rearmPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        rearmPosted_ = false;
        Arm();
      },
      Qt::QueuedConnection);
}

void DueTimer::Arm() {
  const std::optional<DateTime> due = NextDue();
  if (!due) {
    timer_.stop();
    return;
  }
  const int64_t wait = std::clamp<int64_t>(ToMs(*due) - ToMs(clock_.NowDateTime()), 0, kLongestWaitMs);
  timer_.start(int(wait));
}

void DueTimer::Fired() {
  ++wakeups_;
  RunDue();
}

// The kernel cancels a wall-clock timerfd armed with TFD_TIMER_CANCEL_ON_SET whenever the
// clock is set; its file descriptor then reads ECANCELED. Armed a year ahead, it only tells of
// a set clock (and, should it ever expire, is armed again).
static bool ArmClockWatch(int fd) {
  itimerspec far{};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  far.it_value.tv_sec = now.tv_sec + 365 * 24 * 3600;
  return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

void DueTimer::WatchClockSettings() {
  clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (clockFd_ < 0) return;
  if (!ArmClockWatch(clockFd_)) {
    ::close(clockFd_);
    clockFd_ = -1;
    return;
  }
  clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
  connect(clockNotifier_, &QSocketNotifier::activated, this, &DueTimer::ClockSet);
}

void DueTimer::ClockSet() {
  uint64_t expirations = 0;
  if (::read(clockFd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;
  if (!ArmClockWatch(clockFd_)) clockNotifier_->setEnabled(false);
  Rearm();
}

}  // namespace quellar
