/*
 * Packs samples into compressed blocks and reads them back. Append collects samples in the open
 * tail arrays until kBlock of them are there; Seal then chooses an encoding for each column,
 * bit-packs the columns into one zeroed allocation and empties the tail. Time, Flag and Value turn
 * a sample index into a block (i >> kBlockShift) and a position within it (i & (kBlock - 1)), and
 * read the tail when the block is not sealed yet. NextFlag uses each block's flag summary to skip
 * blocks, and Decode unpacks a whole block for Scan.
 */
#include "charts/sampleblocks.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quellar {

namespace {

using sampleblocks::DecimalValue;
using sampleblocks::Extract;
using sampleblocks::FromOrdered;
using sampleblocks::kPow10;
using sampleblocks::kRawBits;
using sampleblocks::MsTime;
// Decimal forms of 0..3 places are tried, one per kPow10 entry; the pass after them (d = 4) stores
// the raw bits.
constexpr int kMaxDecimals = 3;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// Float bits in an order that follows the values (negative floats reversed below positive).
uint32_t Ordered(float v) {
  const uint32_t u = Bits(v);
  // The sign bit is inverted for positive floats and every bit for negative ones, so unsigned
  // order matches float order: +0.0 gives 0x80000000 and -0.0 gives 0x7fffffff.
  return u & 0x80000000u ? ~u : u | 0x80000000u;
}

// Bits needed for every number of [lo, hi] as its distance from lo.
uint8_t WidthOf(int64_t lo, int64_t hi) {
  // The subtraction is unsigned so a range that spans most of int64 cannot overflow. For example,
  // lo 5 and hi 12 give range 7 and 3 bits, and lo == hi gives 0 bits.
  const uint64_t range = uint64_t(hi) - uint64_t(lo);
  return uint8_t(64 - std::countl_zero(range));
}

// An empty Range has lo > hi and reports width 0.
struct Range {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  void Add(int64_t v) { lo = std::min(lo, v), hi = std::max(hi, v); }
  uint8_t Width() const { return lo > hi ? 0 : WidthOf(lo, hi); }
};

// The field is ORed in, so the buffer must start zeroed and v must fit in width bits. A field that
// crosses a word boundary puts its high bits into the next word.
void Insert(uint64_t *bits, uint64_t pos, unsigned width, uint64_t v) {
  if (width == 0) return;
  const uint64_t word = pos >> 6;
  const unsigned shift = unsigned(pos & 63);
  bits[word] |= v << shift;
  if (shift + width > 64) bits[word + 1] |= v >> (64 - shift);
}

}  // namespace

// The clamp keeps every index into tailValue_ inside its kMaxValues entries.
SampleBlocks::SampleBlocks(int values) : values_(std::clamp(values, 1, kMaxValues)) {}

// Block owns its words through a unique_ptr, so each block's data is copied into a new allocation.
SampleBlocks::SampleBlocks(const SampleBlocks &other)
    : values_(other.values_), tailTime_(other.tailTime_), tailFlag_(other.tailFlag_), tailValue_(other.tailValue_) {
  blocks_.reserve(other.blocks_.size());
  for (const Block &b : other.blocks_) {
    Block copy;
    copy.first = b.first;
    copy.words = b.words;
    copy.flags = b.flags;
    copy.data = std::make_unique<uint64_t[]>(b.words);
    std::memcpy(copy.data.get(), b.data.get(), b.words * sizeof(uint64_t));
    blocks_.push_back(std::move(copy));
  }
}

SampleBlocks &SampleBlocks::operator=(const SampleBlocks &other) {
  // The temporary copy is moved in, so a copy that throws leaves *this unchanged.
  if (this != &other) *this = SampleBlocks(other);
  return *this;
}

SampleBlocks::~SampleBlocks() = default;

void SampleBlocks::Append(DateTime time, bool flag, const float *values) {
  // The tail is empty only at the start of each open block.
  if (tailTime_.empty()) {
    tailTime_.reserve(kBlock);
    tailFlag_.reserve(kBlock);
    for (int v = 0; v < values_; ++v) tailValue_[size_t(v)].reserve(kBlock);
  }
  tailTime_.push_back(time);
  tailFlag_.push_back(flag ? 1 : 0);
  for (int v = 0; v < values_; ++v) tailValue_[size_t(v)].push_back(values[v]);
  // The kBlock-th sample seals the block, so the tail never holds a full block.
  if (tailTime_.size() == kBlock) Seal();
}

void SampleBlocks::Clear() {
  // Swapping with empty vectors releases their capacity, which clear() would keep.
  std::vector<Block>().swap(blocks_);
  std::vector<DateTime>().swap(tailTime_);
  std::vector<uint8_t>().swap(tailFlag_);
  for (auto &v : tailValue_) std::vector<float>().swap(v);
}

uint32_t SampleBlocks::DropFront(uint32_t blocks) {
  blocks = std::min(blocks, SealedBlocks());
  blocks_.erase(blocks_.begin(), blocks_.begin() + blocks);
  // For example, dropping 3 blocks returns 3072 samples; the later samples move down by that
  // count.
  return blocks << kBlockShift;
}

// Precondition: the tail holds exactly kBlock samples. ms[1] and ms[kBlock - 1] are read without a
// check.
void SampleBlocks::Seal() {
  const int columns = Columns();
  // The numbers of every column, then their widths.
  const size_t nc = size_t(columns);
  std::vector<int64_t> numbers(nc * kBlock);
  auto column = [&](int c) { return numbers.data() + size_t(c) * kBlock; };
  std::vector<uint8_t> widths(nc), decimals(nc);
  std::vector<int64_t> bases(nc);
  auto settle = [&](int c) {
    Range r;
    for (uint32_t k = 0; k < kBlock; ++k) r.Add(column(c)[k]);
    bases[size_t(c)] = r.lo;
    widths[size_t(c)] = r.Width();
  };

  // Times: milliseconds less a regular step, whichever step (the mean spacing or the first
  // one) leaves the narrower range; then the correction to the exact double.
  std::vector<int64_t> ms(kBlock);
  for (uint32_t k = 0; k < kBlock; ++k) ms[k] = ToMs(tailTime_[k]);
  int64_t step = 0;
  uint8_t best = 255;
  // For readings one second apart the mean step is 1000, every residual is 0 and the column needs
  // no bits. On a tie the mean is kept, because the comparison is strict.
  const int64_t mean = std::llround(double(ms[kBlock - 1] - ms[0]) / double(kBlock - 1));
  for (const int64_t candidate : {mean, ms[1] - ms[0]}) {
    Range r;
    for (uint32_t k = 0; k < kBlock; ++k) r.Add(ms[k] - int64_t(k) * candidate);
    if (r.Width() < best) best = r.Width(), step = candidate;
  }
  for (uint32_t k = 0; k < kBlock; ++k) {
    column(kTimeColumn)[k] = ms[k] - int64_t(k) * step;
    // This is zero when the stored time is exactly what MsTime gives for its milliseconds, so the
    // fix column then costs no bits.
    column(kTimeFixColumn)[k] = int64_t(Bits(tailTime_[k]) - Bits(MsTime(ms[k])));
    column(kFlagColumn)[k] = tailFlag_[k];
  }
  for (int c = kTimeColumn; c <= kFlagColumn; ++c) settle(c);

  // Values: the smallest of the decimal forms and the raw bits.
  for (int v = 0; v < values_; ++v) {
    const std::vector<float> &in = tailValue_[size_t(v)];
    // Value v uses a main column and the one after it; for example, v = 1 uses columns 5 and 6.
    const int main = kFirstValueColumn + 2 * v, fix = main + 1;
    int bestCost = INT32_MAX;
    std::vector<int64_t> k1(kBlock), k2(kBlock);
    for (int d = 0; d <= kMaxDecimals + 1; ++d) {
      const bool raw = d > kMaxDecimals;
      Range a, b;
      bool usable = true;
      for (uint32_t k = 0; k < kBlock && usable; ++k) {
        if (raw) {
          k1[k] = Ordered(in[k]);
          k2[k] = 0;
        } else {
          const double scaled = double(in[k]) * kPow10[d];
          // The negated test also rejects NaN and infinity, so such blocks fall back to the raw
          // bits. The 4e18 bound keeps llround inside int64.
          if (!(std::fabs(scaled) < 4e18)) {
            usable = false;
            break;
          }
          k1[k] = std::llround(scaled);
          // The correction is the difference in float bits, which makes decoding exact even when
          // the decimal form rounds.
          k2[k] = int64_t(Bits(in[k])) - int64_t(Bits(DecimalValue(k1[k], d)));
        }
        a.Add(k1[k]), b.Add(k2[k]);
      }
      if (!usable) continue;
      // Ties keep the earlier, shorter form because the comparison is strict.
      const int cost = a.Width() + b.Width();
      if (cost < bestCost) {
        bestCost = cost;
        decimals[size_t(main)] = raw ? kRawBits : uint8_t(d);
        std::copy(k1.begin(), k1.end(), column(main));
        std::copy(k2.begin(), k2.end(), column(fix));
      }
      // Without corrections a longer form only widens the numbers.
      if (!raw && b.Width() == 0) break;
    }
    settle(main), settle(fix);
  }

  uint64_t totalBits = 0;
  for (int c = 0; c < columns; ++c) totalBits += uint64_t(widths[size_t(c)]) * kBlock;
  // The header is one word for the step plus a base word and a packed word for each column.
  const uint32_t head = uint32_t(1 + 2 * columns);
  Block b;
  b.first = tailTime_.front();
  // A flag column of width 0 holds one value for the whole block: base 1 means every sample is
  // flagged, base 0 means none is.
  b.flags = widths[kFlagColumn] ? kSomeFlags : bases[kFlagColumn] ? kAllFlags : kNoFlags;
  b.words = head + uint32_t((totalBits + 63) / 64);
  b.data = std::make_unique<uint64_t[]>(b.words);  // zeroed
  uint64_t *data = b.data.get();
  data[0] = uint64_t(step);
  uint64_t offset = 0;
  for (int c = 0; c < columns; ++c) {
    data[1 + 2 * c] = uint64_t(bases[size_t(c)]);
    // The offset is in bits and fits in the low 32 bits; the width takes bits 32..39 and the
    // decimals bits 40..47, as ColumnOf reads them back.
    data[2 + 2 * c] = offset | uint64_t(widths[size_t(c)]) << 32 | uint64_t(decimals[size_t(c)]) << 40;
    const unsigned w = widths[size_t(c)];
    for (uint32_t k = 0; k < kBlock; ++k)
      Insert(data + head, offset + uint64_t(k) * w, w, uint64_t(column(c)[k]) - uint64_t(bases[size_t(c)]));
    offset += uint64_t(w) * kBlock;
  }
  blocks_.push_back(std::move(b));

  // clear() keeps the capacity for the next open block.
  tailTime_.clear();
  tailFlag_.clear();
  for (auto &v : tailValue_) v.clear();
}

DateTime SampleBlocks::Time(uint32_t i) const {
  const uint32_t block = i >> kBlockShift;
  // Precondition: i < size(); indices past the sealed blocks index the tail directly.
  if (block >= SealedBlocks()) return tailTime_[i - (block << kBlockShift)];
  const Block &b = blocks_[block];
  return TimeAt(int64_t(b.data[0]), ColumnOf(b, kTimeColumn), ColumnOf(b, kTimeFixColumn), i & (kBlock - 1));
}

bool SampleBlocks::Flag(uint32_t i) const {
  const uint32_t block = i >> kBlockShift;
  if (block >= SealedBlocks()) return tailFlag_[i - (block << kBlockShift)] != 0;
  return ColumnOf(blocks_[block], kFlagColumn).At(i & (kBlock - 1)) != 0;
}

float SampleBlocks::Value(uint32_t i, int v) const {
  const uint32_t block = i >> kBlockShift;
  if (block >= SealedBlocks()) return tailValue_[size_t(v)][i - (block << kBlockShift)];
  const Block &b = blocks_[block];
  const int c = kFirstValueColumn + 2 * v;
  return ValueAt(ColumnOf(b, c), ColumnOf(b, c + 1), i & (kBlock - 1));
}

uint32_t SampleBlocks::NextFlag(uint32_t from, uint32_t to) const {
  to = std::min(to, size());
  for (uint32_t i = from; i < to;) {
    const uint32_t block = i >> kBlockShift;
    const uint32_t end = std::min(to, (block + 1) << kBlockShift);
    if (block >= SealedBlocks()) {
      for (; i < end; ++i)
        if (tailFlag_[i - (block << kBlockShift)]) return i;
      continue;
    }
    const Block &b = blocks_[block];
    // The block summary settles the no-flags and all-flags cases without reading any bits.
    if (b.flags != kSomeFlags) {
      if (b.flags == kAllFlags) return i;
      i = end;
      continue;
    }
    const Column flag = ColumnOf(b, kFlagColumn);
    // One bit per sample: the set bits are searched a word at a time.
    const uint32_t base = block << kBlockShift;
    for (uint32_t k = i - base; k < end - base;) {
      const uint64_t pos = flag.offset + k;
      // The word is shifted so that bit 0 is sample k. The next read starts at the following word
      // boundary, 64 - (pos & 63) samples later.
      const uint64_t word = flag.bits[pos >> 6] >> (pos & 63);
      if (word != 0) {
        const uint32_t hit = k + uint32_t(std::countr_zero(word));
        return hit < end - base ? base + hit : to;
      }
      k += 64 - uint32_t(pos & 63);
    }
    i = end;
  }
  return to;
}

// Decode fills the Decoded arrays for Scan, reading each column header once instead of once per
// sample.
void SampleBlocks::Decode(const Block &b, Decoded &out) const {
  const int64_t step = int64_t(b.data[0]);
  const Column time = ColumnOf(b, kTimeColumn), fix = ColumnOf(b, kTimeFixColumn);
  for (uint32_t k = 0; k < kBlock; ++k) out.time[k] = TimeAt(step, time, fix, k);
  const Column flag = ColumnOf(b, kFlagColumn);
  for (uint32_t k = 0; k < kBlock; ++k) out.flag[k] = uint8_t(flag.At(k));
  for (int v = 0; v < values_; ++v) {
    const Column main = ColumnOf(b, kFirstValueColumn + 2 * v), vfix = ColumnOf(b, kFirstValueColumn + 2 * v + 1);
    for (uint32_t k = 0; k < kBlock; ++k) out.value[v][k] = ValueAt(main, vfix, k);
  }
}

size_t SampleBlocks::MemoryBytes() const {
  // Capacities are counted, not sizes, because reserved memory is held as well.
  size_t bytes = sizeof(*this) + blocks_.capacity() * sizeof(Block);
  for (const Block &b : blocks_) bytes += b.words * sizeof(uint64_t);
  bytes += tailTime_.capacity() * sizeof(DateTime) + tailFlag_.capacity();
  for (const auto &v : tailValue_) bytes += v.capacity() * sizeof(float);
  return bytes;
}

}  // namespace quellar
