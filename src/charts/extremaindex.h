#pragma once
// Where the lowest and highest value of any stretch of a long series lie, without visiting
// every entry. Two levels: each block of kBlock slots keeps its extremes and where they are,
// each run of kRun slots only where its extremes are (two bytes), the values themselves being
// read back from the series. A chart column holding a month of samples is then answered from
// a few block summaries, a few dozen runs and at most two short scans, for about 0.05 bytes a
// slot. Blocks line up with the blocks of SampleBlocks, so both drop their oldest together.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "charts/sampleblocks.h"

namespace quellar {

struct Extrema {
  uint32_t lo;  // first position of the lowest value
  uint32_t hi;  // first position of the highest value
  float loValue, hiValue;
};

class ExtremaIndex {
 public:
  static constexpr uint32_t kRun = 64;
  static constexpr uint32_t kBlock = SampleBlocks::kBlock;

  void Clear() {
    std::vector<Run>().swap(runs_);
    std::vector<Block>().swap(blocks_);
    size_ = 0;
  }
  uint32_t size() const { return size_; }

  // Slot i now holds value(i). Slots are normally written in order; writing a slot again, or
  // skipping ahead (the skipped slots are taken as they read), is also handled.
  template <typename Value>
  void Written(uint32_t i, Value &&value) {
    while (size_ < i) Written(size_, value);
    if (i < size_) return Rebuild(i, value);
    const float v = value(i);
    if (i % kBlock == 0) blocks_.push_back({v, v, 0, 0});
    if (i % kRun == 0) {
      runs_.push_back({0, 0});
      runLo_ = runHi_ = v;
    } else {
      Run &r = runs_.back();
      if (v < runLo_) runLo_ = v, r.lo = uint8_t(i % kRun);
      if (v > runHi_) runHi_ = v, r.hi = uint8_t(i % kRun);
    }
    Block &b = blocks_.back();
    if (v < b.lo) b.lo = v, b.loAt = uint16_t(i % kBlock);
    if (v > b.hi) b.hi = v, b.hiAt = uint16_t(i % kBlock);
    ++size_;
  }

  // The extremes over [first, last); first < last <= the number of slots written.
  template <typename Value>
  Extrema Find(uint32_t first, uint32_t last, Value &&value) const {
    Extrema e{first, first, 0.0f, 0.0f};
    float lo = value(first), hi = lo;
    auto low = [&](uint32_t at, float v) {
      if (v < lo) lo = v, e.lo = at;
    };
    auto high = [&](uint32_t at, float v) {
      if (v > hi) hi = v, e.hi = at;
    };
    for (uint32_t i = first + 1; i < last;) {
      if (i % kBlock == 0 && i + kBlock <= last) {
        const Block &b = blocks_[i / kBlock];
        low(i + b.loAt, b.lo);
        high(i + b.hiAt, b.hi);
        i += kBlock;
      } else if (i % kRun == 0 && i + kRun <= last) {
        const Run &r = runs_[i / kRun];
        low(i + r.lo, value(i + r.lo));
        high(i + r.hi, value(i + r.hi));
        i += kRun;
      } else {
        for (const uint32_t stop = std::min(last, (i / kRun + 1) * kRun); i < stop; ++i) {
          const float v = value(i);
          low(i, v);
          high(i, v);
        }
      }
    }
    e.loValue = lo, e.hiValue = hi;
    return e;
  }

  // The oldest `blocks` blocks are gone from the series; value reads the series as it is now
  // (its first slot may read differently than before, so the new first block is rebuilt).
  template <typename Value>
  void DropFront(uint32_t blocks, Value &&value) {
    blocks = std::min<uint32_t>(blocks, uint32_t(blocks_.size()));
    if (blocks == 0) return;
    blocks_.erase(blocks_.begin(), blocks_.begin() + blocks);
    runs_.erase(runs_.begin(), runs_.begin() + std::min<size_t>(runs_.size(), size_t(blocks) * (kBlock / kRun)));
    size_ -= blocks * kBlock;
    if (size_ > 0) Rebuild(0, value);
  }

  size_t MemoryBytes() const { return runs_.capacity() * sizeof(Run) + blocks_.capacity() * sizeof(Block); }

 private:
  struct Run {
    uint8_t lo, hi;  // offsets in the run
  };
  struct Block {
    float lo, hi;
    uint16_t loAt, hiAt;  // offsets in the block
  };

  // Recomputes the run and the block that hold slot i (and the open run's values).
  template <typename Value>
  void Rebuild(uint32_t i, Value &&value) {
    const uint32_t from = i / kBlock * kBlock, to = std::min(from + kBlock, size_);
    Block b{value(from), value(from), 0, 0};
    for (uint32_t r = from; r < to; r += kRun) {
      const uint32_t end = std::min(r + kRun, to);
      Run run{0, 0};
      float lo = value(r), hi = lo;
      for (uint32_t k = r; k < end; ++k) {
        const float v = k == r ? lo : value(k);
        if (v < lo) lo = v, run.lo = uint8_t(k - r);
        if (v > hi) hi = v, run.hi = uint8_t(k - r);
        if (v < b.lo) b.lo = v, b.loAt = uint16_t(k - from);
        if (v > b.hi) b.hi = v, b.hiAt = uint16_t(k - from);
      }
      runs_[r / kRun] = run;
      if (end == size_) runLo_ = lo, runHi_ = hi;
    }
    blocks_[from / kBlock] = b;
  }

  std::vector<Run> runs_;
  std::vector<Block> blocks_;
  float runLo_ = 0.0f, runHi_ = 0.0f;  // the values of the open run's extremes
  uint32_t size_ = 0;
};

}  // namespace quellar
