#pragma once
// The five per-tone charts, built with their designer values: the bit loading and the bit
// swaps (TBitchart), and QLN, HLog and the SNR per tone (TLinediagchart). The engine owns one
// set; the per-tone step of a sample feeds them.

#include <array>

#include "charts/bitchart.h"
#include "charts/linediagchart.h"

namespace quellar {

class Clock;

struct ToneCharts {
  explicit ToneCharts(const Clock &clock);

  TBitchart Bitchart1;
  TBitchart Bitswapchart;
  TLinediagchart QLNchart;
  TLinediagchart HLogchart;
  TLinediagchart SNRchart;

  std::array<TBitchart *, 2> BitCharts() { return {&Bitchart1, &Bitswapchart}; }
  std::array<TLinediagchart *, 3> DiagCharts() { return {&QLNchart, &HLogchart, &SNRchart}; }

  // The zoom of the tone range window, on all five.
  void SetTonesperpixel(int v);
  // Every chart's band plan (index 0..7 as SetUpBand / SetDownBand take it).
  void SetBands(const TonePlan &plan);
  // Graph reset: SNRchart back to -20..70.
  void ResetGraphs();
};

}  // namespace quellar
