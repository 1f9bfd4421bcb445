#pragma once
// Where the lowest and highest value of any stretch of a long series lie, without visiting
// every entry: each block of kBlock slots remembers the positions of its extremes. A chart
// column holding thousands of points is then answered from a few dozen summaries.

#include <cstdint>
#include <vector>

namespace quellar {

struct Extrema {
  uint32_t lo;  // first position of the lowest value
  uint32_t hi;  // first position of the highest value
};

class ExtremaIndex {
 public:
  static constexpr uint32_t kBlock = 64;

  void Clear() {
    blocks_.clear();
    size_ = 0;
  }

  // Slot i now holds value(i). Slots are normally written in order; writing a slot again, or
  // skipping ahead (the skipped slots are taken as they read), is also handled.
  template <typename Value>
  void Written(uint32_t i, Value value) {
    while (size_ < i) Written(size_, value);
    if (i < size_) return Rebuild(i / kBlock, value);
    const float v = value(i);
    if (i % kBlock == 0) {
      blocks_.push_back({v, v, i, i});
    } else {
      Block &b = blocks_.back();
      if (v < b.lo) b.lo = v, b.loAt = i;
      if (v > b.hi) b.hi = v, b.hiAt = i;
    }
    ++size_;
  }

  // The extremes over [first, last); first < last <= the number of slots written.
  template <typename Value>
  Extrema Find(uint32_t first, uint32_t last, Value value) const {
    Extrema e{first, first};
    float lo = value(first), hi = lo;
    auto visit = [&](uint32_t at, float v) {
      if (v < lo) lo = v, e.lo = at;
      if (v > hi) hi = v, e.hi = at;
    };
    auto scan = [&](uint32_t from, uint32_t to) {
      for (uint32_t i = from; i < to; ++i) visit(i, value(i));
    };
    const uint32_t headEnd = (first / kBlock + 1) * kBlock;
    if (last <= headEnd) {
      scan(first + 1, last);
      return e;
    }
    scan(first + 1, headEnd);
    uint32_t i = headEnd;
    for (; i + kBlock <= last; i += kBlock) {
      const Block &b = blocks_[i / kBlock];
      if (b.lo < lo) lo = b.lo, e.lo = b.loAt;
      if (b.hi > hi) hi = b.hi, e.hi = b.hiAt;
    }
    scan(i, last);
    return e;
  }

 private:
  struct Block {
    float lo, hi;
    uint32_t loAt, hiAt;
  };

  template <typename Value>
  void Rebuild(uint32_t block, Value value) {
    const uint32_t from = block * kBlock;
    const uint32_t to = from + kBlock < size_ ? from + kBlock : size_;
    Block b{value(from), value(from), from, from};
    for (uint32_t i = from + 1; i < to; ++i) {
      const float v = value(i);
      if (v < b.lo) b.lo = v, b.loAt = i;
      if (v > b.hi) b.hi = v, b.hiAt = i;
    }
    blocks_[block] = b;
  }

  std::vector<Block> blocks_;
  uint32_t size_ = 0;
};

}  // namespace quellar
