#pragma once
// The point of a time graph, and the points of one graph as they are kept: compressed blocks
// (SampleBlocks) read like a vector of points, each point by value.

#include <cstdint>

#include "charts/sampleblocks.h"
#include "common/datetime.h"

namespace quellar {

// One sample on a time graph. DrawBlank: the segment ending at this point is drawn as a gap.
struct TChartPoint {
  DateTime Time = 0.0;
  float Up = 0.0f;
  float Down = 0.0f;
  bool DrawBlank = false;
};

class ChartPoints {
 public:
  static constexpr int kUp = 0, kDown = 1;

  uint32_t size() const { return blocks_.size(); }
  bool empty() const { return blocks_.empty(); }
  TChartPoint operator[](uint32_t i) const {
    return {blocks_.Time(i), blocks_.Value(i, kUp), blocks_.Value(i, kDown), blocks_.Flag(i)};
  }
  TChartPoint front() const { return (*this)[0]; }
  TChartPoint back() const { return (*this)[size() - 1]; }
  void push_back(const TChartPoint &p) {
    const float values[2] = {p.Up, p.Down};
    blocks_.Append(p.Time, p.DrawBlank, values);
  }
  void clear() { blocks_.Clear(); }

  // f(const TChartPoint &) for every point of [from, to) in order, a block at a time.
  template <typename F>
  void ForEach(uint32_t from, uint32_t to, F f) const {
    blocks_.Scan(from, to, [&](uint32_t, DateTime t, bool blank, const float *v) {
      f(TChartPoint{t, v[kUp], v[kDown], blank});
      return true;
    });
  }
  template <typename F>
  void ForEach(F f) const {
    ForEach(0, size(), f);
  }

  const SampleBlocks &Blocks() const { return blocks_; }
  SampleBlocks &Blocks() { return blocks_; }

 private:
  SampleBlocks blocks_{2};
};

}  // namespace quellar
