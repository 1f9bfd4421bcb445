/*
 * Supplies Clock::System, which reads local wall time from Qt and milliseconds from std::chrono's
 * steady clock.
 */
#include "common/clock.h"

#include <chrono>

namespace quellar {

namespace {
class SystemClock final : public Clock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  int64_t SteadyMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};
}  // namespace

Clock &Clock::System() {
  // Built on first call and shared by the whole process.
  static SystemClock clock;
  return clock;
}

}  // namespace quellar
