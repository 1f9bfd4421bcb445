#pragma once
// The thirteen time graphs of the line, built with their designer values. The engine owns
// one set; the parsers, the counters and the traffic accounting feed points into it.

#include <array>

#include "charts/linechart.h"

namespace quellar {

class Clock;

struct LineCharts {
  explicit LineCharts(const Clock &clock);

  TLinechart Marginchart;
  TLinechart Speedchart1;
  TLinechart Swapsperminchart;
  TLinechart CRCchart;
  TLinechart FECchart;
  TLinechart SESchart;
  TLinechart rtxtxChart;
  TLinechart rtxcChart;
  TLinechart rtxucChart;
  TLinechart LEFTRSChart;
  TLinechart OHFErrChart;
  TLinechart RSCorrchart;
  TLinechart TrafficperminChart;

  static constexpr int kCount = 13;
  // Every chart, in the order above.
  std::array<TLinechart *, kCount> All();

  // Graph reset: every chart cleared and its MaxYValue back to the starting value
  // (10; 20 for bit swaps, 10000 for speed).
  void ResetGraphs();
};

}  // namespace quellar
