#include "history/counters.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace quellar {

int64_t WholeCount(double v) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (std::isnan(v)) return 0;
  return RoundHalfEven(std::clamp(v, -kLimit, kLimit));
}

CounterIncrease CounterDelta(const CounterState &state, int64_t newUp, int64_t newDown, bool &blank) {
  const int64_t oU = state.PrevUp, oD = state.PrevDown;
  // No previous value yet (first sample, or the previous values were cleared): nothing counts.
  if (oU <= 0 && oD <= 0 && (newUp != 0 || newDown != 0)) return {};
  if (newDown >= oD && newUp >= oU) return {newUp - oU, newDown - oD};
  if (newUp == 0 && newDown == 0) {
    blank = true;
    return {};
  }
  if (oD >= newDown && oU >= newUp) return {};
  // One direction restarted: only the other one counts.
  if (newUp < oU) return {0, newDown - oD};
  return {newUp - oU, 0};
}

}  // namespace quellar
