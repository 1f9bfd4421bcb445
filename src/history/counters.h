#pragma once
// Modem error counters are running totals that grow while the line stays up and restart
// from zero after a resync or a modem restart. These helpers turn two readings of one
// counter into the number of new errors between them.

#include <cstdint>

namespace quellar {

// The state of one counter kind between samples.
struct CounterState {
  int64_t PrevUp = 0;  // raw totals of the previous sample; 0 means "no previous value"
  int64_t PrevDown = 0;
  double TotalUp = 0.0;  // sum of the increases since the error totals were last reset
  double TotalDown = 0.0;
  int64_t TotalUpInt = 0;  // the totals rounded after every update
  int64_t TotalDownInt = 0;
};

// Increases of one sample; always whole numbers.
struct CounterIncrease {
  int64_t Up = 0;
  int64_t Down = 0;
};

// A counter reading as a whole number (ties to even). Readings are bounded to +-2^53 so that
// a corrupt, absurdly large number cannot overflow the differences taken from it.
int64_t WholeCount(double v);

// The increases from the state's previous readings to (newUp, newDown). Sets `blank` when both
// new readings are 0 after non-zero ones (the line restarted: the chart shows a gap). Does not
// store the new readings; the caller does.
CounterIncrease CounterDelta(const CounterState &state, int64_t newUp, int64_t newDown, bool &blank);

}  // namespace quellar
