#pragma once
// The point storage of the time graphs: a time-ordered series of samples, each a time, a flag
// (the blank mark) and a few float values, kept in compressed blocks of kBlock samples so that
// a year of one-second samples fits in a few bytes per sample.
//
// Samples are appended to an open block held as plain arrays; a full block is sealed into one
// allocation of bit-packed columns. Every column is a frame of reference: the block's lowest
// number and each sample's distance from it in as few bits as the block's range needs, so any
// sample reads back in constant time without decoding its neighbours:
//   - times: whole milliseconds less a regular step per sample (a block of evenly spaced
//     samples costs no bits at all), plus the difference, in units of the last place, between
//     the stored double and the one the milliseconds give back;
//   - values: a decimal number with 0 to 3 places (margins with one decimal, whole counts and
//     speeds) or the float's own bits, whichever is smaller, again with the difference in the
//     float's last places to the value stored;
//   - the flag: 0 or 1, no bits at all in a block without a blank mark.
// Every sample therefore reads back exactly as it was appended (bit for bit, times and values
// alike); a value that fits no decimal form only costs more bits.
//
// Not thread-safe for writing; const members only read and may run alongside each other.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/datetime.h"

namespace quellar {

namespace sampleblocks {

inline constexpr int64_t kMsPerDay = 86400000;
inline constexpr uint8_t kRawBits = 0xff;  // a value column holding the float's own bits
inline constexpr double kPow10[4] = {1.0, 10.0, 100.0, 1000.0};

// The `width`-bit field at bit `pos`.
inline uint64_t Extract(const uint64_t *bits, uint64_t pos, unsigned width) {
  if (width == 0) return 0;
  const uint64_t word = pos >> 6;
  const unsigned shift = unsigned(pos & 63);
  uint64_t v = bits[word] >> shift;
  if (shift + width > 64) v |= bits[word + 1] << (64 - shift);
  return width == 64 ? v : v & ((uint64_t(1) << width) - 1);
}

// The time a clock reading of whole milliseconds gives: days, plus the milliseconds of the
// day as a fraction of a day (how local readings become date-times).
inline DateTime MsTime(int64_t ms) {
  const int64_t day = ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
  return double(day) + double(ms - day * kMsPerDay) / double(kMsPerDay);
}

// The float a decimal number with `decimals` places gives; as a parser's double made single.
inline float DecimalValue(int64_t k, int decimals) { return float(double(k) / kPow10[decimals]); }

// Float bits in an order that follows the values (negative floats reversed below positive).
inline float FromOrdered(uint32_t o) { return std::bit_cast<float>(o & 0x80000000u ? o & 0x7fffffffu : ~o); }

}  // namespace sampleblocks

class SampleBlocks {
 public:
  static constexpr int kMaxValues = 5;
  static constexpr uint32_t kBlockShift = 10;
  static constexpr uint32_t kBlock = 1u << kBlockShift;

  // values: the number of float values of each sample (1..kMaxValues).
  explicit SampleBlocks(int values);
  SampleBlocks(const SampleBlocks &other);
  SampleBlocks &operator=(const SampleBlocks &other);
  SampleBlocks(SampleBlocks &&) noexcept = default;
  SampleBlocks &operator=(SampleBlocks &&) noexcept = default;
  ~SampleBlocks();

  int Values() const { return values_; }
  uint32_t size() const { return uint32_t(blocks_.size() << kBlockShift) + uint32_t(tailTime_.size()); }
  bool empty() const { return blocks_.empty() && tailTime_.empty(); }

  // values points at Values() floats.
  void Append(DateTime time, bool flag, const float *values);
  // Forgets every sample and gives the memory back.
  void Clear();
  // Drops the oldest `blocks` sealed blocks (at most all sealed ones): samples from
  // blocks x kBlock on become 0 onwards. Returns the number of samples dropped.
  uint32_t DropFront(uint32_t blocks);
  uint32_t SealedBlocks() const { return uint32_t(blocks_.size()); }

  DateTime Time(uint32_t i) const;
  bool Flag(uint32_t i) const;
  float Value(uint32_t i, int v) const;

  // The first i in [from, to) whose flag is set, or to. Skips blocks without a blank mark.
  uint32_t NextFlag(uint32_t from, uint32_t to) const;
  // The first i in [from, to) for which before(Time(i)) is false, when before holds for a
  // prefix of the range only (times in order).
  template <typename Before>
  uint32_t PartitionPoint(uint32_t from, uint32_t to, Before before) const;

  // Calls f(i, time, flag, values) for every sample of [from, to) in order, decoding a block at
  // a time; f returns false to stop early. Returns the index it stopped at (to when it did not).
  template <typename F>
  uint32_t Scan(uint32_t from, uint32_t to, F f) const;

  // Bytes held (blocks, their headers and the open block's arrays).
  size_t MemoryBytes() const;

  class Cursor;

 private:
  // Searches look at this much of a block only, without touching its data.
  enum Flags : uint8_t { kNoFlags, kAllFlags, kSomeFlags };
  struct Block {
    DateTime first = 0.0;  // the time of its first sample
    std::unique_ptr<uint64_t[]> data;
    uint32_t words = 0;
    Flags flags = kNoFlags;
  };
  struct Decoded;

  // One bit-packed column of a sealed block: sample k holds base + the k-th `width`-bit field.
  // Its header takes two words of the block: base, then offset | width << 32 | decimals << 40.
  struct Column {
    int64_t base = 0;
    uint64_t offset = 0;  // in bits, from the start of the block's bit area
    const uint64_t *bits = nullptr;
    uint8_t width = 0;
    uint8_t decimals = 0;  // value columns: places, or kRawBits

    int64_t At(uint32_t k) const {
      return int64_t(uint64_t(base) + sampleblocks::Extract(bits, offset + uint64_t(k) * width, width));
    }
    bool Zero() const { return width == 0 && base == 0; }
  };
  // Layout of a sealed block: word 0 the time step, then the column headers (time, time
  // correction, flag, and a value and its correction per value), then the bits.
  static constexpr int kTimeColumn = 0, kTimeFixColumn = 1, kFlagColumn = 2, kFirstValueColumn = 3;
  static constexpr int kMaxColumns = 3 + 2 * kMaxValues;

  static DateTime TimeAt(int64_t step, const Column &time, const Column &fix, uint32_t k) {
    const DateTime t = sampleblocks::MsTime(time.At(k) + int64_t(k) * step);
    if (fix.Zero()) return t;
    return std::bit_cast<double>(std::bit_cast<uint64_t>(t) + uint64_t(fix.At(k)));
  }
  static float ValueAt(const Column &main, const Column &fix, uint32_t k) {
    if (main.decimals == sampleblocks::kRawBits) return sampleblocks::FromOrdered(uint32_t(main.At(k)));
    const float v = sampleblocks::DecimalValue(main.At(k), main.decimals);
    if (fix.Zero()) return v;
    return std::bit_cast<float>(uint32_t(std::bit_cast<uint32_t>(v) + uint32_t(fix.At(k))));
  }

  int Columns() const { return 3 + 2 * values_; }
  Column ColumnOf(const Block &b, int c) const {
    const uint64_t *head = b.data.get() + 1 + 2 * c;
    Column col;
    col.base = int64_t(head[0]);
    col.offset = head[1] & 0xffffffffu;
    col.width = uint8_t(head[1] >> 32);
    col.decimals = uint8_t(head[1] >> 40);
    col.bits = b.data.get() + 1 + 2 * Columns();
    return col;
  }
  void Seal();
  void Decode(const Block &b, Decoded &out) const;

  int values_;
  std::vector<Block> blocks_;
  // The open block, as appended.
  std::vector<DateTime> tailTime_;
  std::vector<uint8_t> tailFlag_;
  std::array<std::vector<float>, kMaxValues> tailValue_;
};

// Reads samples one after another, or close together, without decoding a block's layout for
// each: what drawing a page does. The store must not change while a cursor reads it.
class SampleBlocks::Cursor {
 public:
  explicit Cursor(const SampleBlocks &blocks) : b_(&blocks) {}

  DateTime Time(uint32_t i) {
    const uint32_t k = Seek(i);
    if (!sealed_) return b_->tailTime_[k];
    const Column &time = Col(kTimeColumn);  // reads the step too
    return TimeAt(step_, time, Col(kTimeFixColumn), k);
  }
  float Value(uint32_t i, int v) {
    const uint32_t k = Seek(i);
    if (!sealed_) return b_->tailValue_[size_t(v)][k];
    return ValueAt(Col(kFirstValueColumn + 2 * v), Col(kFirstValueColumn + 2 * v + 1), k);
  }
  bool Flag(uint32_t i) {
    const uint32_t k = Seek(i);
    return sealed_ ? Col(kFlagColumn).At(k) != 0 : b_->tailFlag_[k] != 0;
  }

 private:
  // The position of i in its block; moving to another block forgets the columns read.
  uint32_t Seek(uint32_t i) {
    const uint32_t block = i >> kBlockShift;
    if (block != block_) {
      block_ = block;
      sealed_ = block < b_->SealedBlocks();
      read_ = 0;
    }
    return i - (block << kBlockShift);
  }
  // Column c of the current (sealed) block, its header read once.
  const Column &Col(int c) {
    if (!(read_ & (1u << c))) {
      cols_[c] = b_->ColumnOf(b_->blocks_[block_], c);
      if (c == kTimeColumn) step_ = int64_t(b_->blocks_[block_].data[0]);
      read_ |= 1u << c;
    }
    return cols_[c];
  }

  const SampleBlocks *b_;
  uint32_t block_ = UINT32_MAX;
  bool sealed_ = false;
  uint32_t read_ = 0;  // columns of the block read so far, a bit each
  int64_t step_ = 0;
  Column cols_[kMaxColumns];
};

// A block's samples as plain arrays.
struct SampleBlocks::Decoded {
  DateTime time[kBlock];
  uint8_t flag[kBlock];
  float value[kMaxValues][kBlock];
};

template <typename Before>
uint32_t SampleBlocks::PartitionPoint(uint32_t from, uint32_t to, Before before) const {
  if (from >= to) return to;
  // Whole blocks first: the last block whose first sample is still before.
  uint32_t lo = from >> kBlockShift, hi = (to - 1) >> kBlockShift;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo + 1) / 2;
    if (before(mid < SealedBlocks() ? blocks_[mid].first : tailTime_.front()))
      lo = mid;
    else
      hi = mid - 1;
  }
  uint32_t a = std::max(from, lo << kBlockShift), b = std::min(to, (lo + 1) << kBlockShift);
  while (a < b) {
    const uint32_t mid = a + (b - a) / 2;
    if (before(Time(mid)))
      a = mid + 1;
    else
      b = mid;
  }
  return a;
}

template <typename F>
uint32_t SampleBlocks::Scan(uint32_t from, uint32_t to, F f) const {
  to = std::min(to, size());
  float values[kMaxValues] = {};
  std::unique_ptr<Decoded> decoded;
  for (uint32_t i = from; i < to;) {
    const uint32_t block = i >> kBlockShift;
    const uint32_t end = std::min(to, (block + 1) << kBlockShift);
    if (block < SealedBlocks()) {
      if (!decoded) decoded = std::make_unique<Decoded>();
      Decode(blocks_[block], *decoded);
      for (; i < end; ++i) {
        const uint32_t k = i & (kBlock - 1);
        for (int v = 0; v < values_; ++v) values[v] = decoded->value[v][k];
        if (!f(i, decoded->time[k], decoded->flag[k] != 0, static_cast<const float *>(values))) return i;
      }
    } else {
      for (; i < end; ++i) {
        const uint32_t k = i - (block << kBlockShift);
        for (int v = 0; v < values_; ++v) values[v] = tailValue_[size_t(v)][k];
        if (!f(i, tailTime_[k], tailFlag_[k] != 0, static_cast<const float *>(values))) return i;
      }
    }
  }
  return to;
}

}  // namespace quellar
