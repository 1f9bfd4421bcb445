// The compressed point storage: every sample reads back bit for bit, the searches agree with a
// plain walk, and modem-like series take a few bytes a sample.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "charts/extremaindex.h"
#include "charts/sampleblocks.h"

namespace quellar {
namespace {

constexpr uint32_t kBlock = SampleBlocks::kBlock;
constexpr DateTime kDay0 = 45356.0;  // 5 Mar 2024

struct Sample {
  DateTime time;
  bool flag;
  float values[2];
};
using Series = std::function<std::vector<Sample>(std::mt19937 &)>;

// A clock reading in whole milliseconds, as the sample cycle stamps a sample: the day, plus the
// milliseconds of the day as a fraction.
DateTime Reading(int64_t ms) { return (kDay0 + double(ms / 86400000)) + double(ms % 86400000) / 86400000.0; }

// Modem-like: readings every 30 s with a few ms of jitter, margins with one decimal, whole
// speeds, an hour's gap in the middle of a block and a blank mark after it.
std::vector<Sample> ModemLike(std::mt19937 &rng) {
  std::uniform_int_distribution<int> jitter(0, 40), tenth(-3, 3);
  std::vector<Sample> s;
  int64_t ms = 0;
  int margin = 61;
  for (uint32_t i = 0; i < 3 * kBlock + 300; ++i) {
    ms += 30000 + (i == 1500 ? 3600000 : 0);
    margin = std::clamp(margin + tenth(rng), 40, 90);
    s.push_back({Reading(ms + jitter(rng)), i == 1500, {float(margin / 10.0), float(79999 - i % 3)}});
  }
  return s;
}

// Anything a float or a double can hold: random bits (negative, -0, denormals, the largest),
// times that are no whole milliseconds and times that go back.
std::vector<Sample> Wild(std::mt19937 &rng) {
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<double> day(-600000.0, 2900000.0);
  const float special[] = {-0.0f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-42f, 0.1f, -3.25f};
  std::vector<Sample> s;
  for (uint32_t i = 0; i < 2 * kBlock + 77; ++i) {
    float v = std::bit_cast<float>(bits(rng));
    if (std::isnan(v)) v = special[i % 7];
    s.push_back({i % 5 == 0 ? day(rng) : kDay0 + i * 1.234567e-5, bits(rng) % 3 == 0, {v, special[i % 7]}});
  }
  return s;
}

// Blank marks on the block edges and a block where every sample is blank.
std::vector<Sample> EdgeFlags(std::mt19937 &) {
  std::vector<Sample> s;
  for (uint32_t i = 0; i < 4 * kBlock + 5; ++i) {
    const uint32_t k = i % kBlock;
    const bool flag = k == 0 || k == kBlock - 1 || i / kBlock == 2 || i == 4 * kBlock + 3;
    s.push_back({Reading(int64_t(i) * 1000), flag, {float(i % 10), 0.0f}});
  }
  return s;
}

SampleBlocks Load(const std::vector<Sample> &samples) {
  SampleBlocks b(2);
  for (const Sample &x : samples) b.Append(x.time, x.flag, x.values);
  return b;
}

TEST(SampleBlocks, EverySampleReadsBackBitForBit) {
  const std::pair<const char *, Series> series[] = {{"modem-like", ModemLike}, {"wild", Wild}, {"edge flags", EdgeFlags}};
  for (const auto &[name, make] : series) {
    SCOPED_TRACE(name);
    std::mt19937 rng(32);
    const std::vector<Sample> samples = make(rng);
    const SampleBlocks original = Load(samples);
    const SampleBlocks copy = original;  // copies hold the same blocks
    for (const SampleBlocks *b : {&original, &copy}) {
      ASSERT_EQ(b->size(), samples.size());
      ASSERT_GE(b->SealedBlocks(), 2u);
      for (uint32_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(b->Time(i)), std::bit_cast<uint64_t>(samples[i].time)) << i;
        ASSERT_EQ(b->Flag(i), samples[i].flag) << i;
        for (int v = 0; v < 2; ++v)
          ASSERT_EQ(std::bit_cast<uint32_t>(b->Value(i, v)), std::bit_cast<uint32_t>(samples[i].values[v])) << i;
      }
      // The block-at-a-time walk gives the same samples, from inside a block to the open one.
      uint32_t next = 700;
      b->Scan(700, b->size(), [&](uint32_t i, DateTime t, bool flag, const float *v) {
        EXPECT_EQ(i, next++);
        EXPECT_EQ(std::bit_cast<uint64_t>(t), std::bit_cast<uint64_t>(samples[i].time));
        EXPECT_EQ(flag, samples[i].flag);
        EXPECT_EQ(std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(samples[i].values[1]));
        return true;
      });
      EXPECT_EQ(next, b->size());
    }
  }
}

TEST(SampleBlocks, SearchesAgreeWithAWalk) {
  std::mt19937 rng(7);
  const std::vector<Sample> samples = EdgeFlags(rng);
  const SampleBlocks b = Load(samples);
  const uint32_t n = b.size();
  const uint32_t edges[] = {0, 1, kBlock - 2, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 3 * kBlock - 1, 3 * kBlock, n - 3, n};
  for (uint32_t from : edges) {
    for (uint32_t to : edges) {
      if (to < from) continue;
      uint32_t flag = from;
      while (flag < to && !samples[flag].flag) ++flag;
      EXPECT_EQ(b.NextFlag(from, to), flag) << from << ".." << to;
      for (uint32_t cut : edges) {
        const DateTime limit = cut < n ? samples[cut].time : samples[n - 1].time + 1.0;
        uint32_t part = from;
        while (part < to && samples[part].time < limit) ++part;
        EXPECT_EQ(b.PartitionPoint(from, to, [&](DateTime t) { return t < limit; }), part)
            << from << ".." << to << " cut " << cut;
      }
    }
  }
  // Stopping a walk early says where.
  EXPECT_EQ(b.Scan(0, n, [&](uint32_t i, DateTime, bool, const float *) { return i < 2 * kBlock + 9; }),
            2 * kBlock + 9);
}

TEST(SampleBlocks, DroppingTheOldestBlocksKeepsTheRest) {
  std::mt19937 rng(3);
  const std::vector<Sample> samples = ModemLike(rng);
  SampleBlocks b = Load(samples);
  EXPECT_EQ(b.DropFront(2), 2 * kBlock);
  ASSERT_EQ(b.size(), samples.size() - 2 * kBlock);
  for (uint32_t i = 0; i < b.size(); ++i) {
    ASSERT_EQ(b.Time(i), samples[i + 2 * kBlock].time) << i;
    ASSERT_EQ(b.Value(i, 0), samples[i + 2 * kBlock].values[0]) << i;
  }
  EXPECT_EQ(b.DropFront(5), kBlock) << "only sealed blocks go; the open block stays";
  EXPECT_EQ(b.size(), samples.size() % kBlock);
  const float v[2] = {1.5f, 2.5f};
  b.Append(kDay0 + 400.0, true, v);  // appending goes on where it was
  EXPECT_EQ(b.Value(b.size() - 1, 1), 2.5f);
}

// What a sample costs, by kind of series: the values the modem reports take a few bits.
TEST(SampleBlocks, ModemValuesTakeFewBytes) {
  struct Case {
    const char *name;
    std::function<float(uint32_t, std::mt19937 &)> value;
    double maxBytes;  // per sample, with its time (a few ms late at random) and blank mark
  };
  const Case cases[] = {
      {"error counts, mostly none", [](uint32_t i, std::mt19937 &) { return i % 4000 == 7 ? 12.0f : 0.0f; }, 1.5},
      {"margins with one decimal", [](uint32_t, std::mt19937 &r) { return float((60 + int(r() % 9)) / 10.0); }, 2.3},
      {"traffic in kB per minute", [](uint32_t, std::mt19937 &r) { return float((r() % 5000000) * 0.002); }, 7.5},
  };
  for (const Case &c : cases) {
    std::mt19937 rng(11);
    SampleBlocks b(2);
    const uint32_t n = 64 * kBlock;
    for (uint32_t i = 0; i < n; ++i) {
      const float v[2] = {c.value(i, rng), c.value(i, rng)};
      b.Append(Reading(int64_t(i) * 30000 + int64_t(rng() % 30)), i % 5000 == 0, v);
    }
    EXPECT_LE(double(b.MemoryBytes()) / n, c.maxBytes) << c.name;
  }
}

// The extremes of any stretch, from the summaries, are those of a walk over it: the first
// position of the lowest and of the highest value, also where values repeat.
TEST(ExtremaIndex, FindsTheExtremesAWalkFinds) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> small(0, 6);
  std::vector<float> values(5 * kBlock + 333);
  for (size_t i = 0; i < values.size(); ++i) values[i] = i / kBlock == 1 ? 3.0f : float(small(rng)) - (i % 997 == 0 ? 9 : 0);
  auto value = [&](uint32_t i) { return values[i]; };
  auto walk = [&](uint32_t first, uint32_t last) {
    Extrema e{first, first, 0.0f, 0.0f};
    for (uint32_t i = first; i < last; ++i) {
      if (values[i] < values[e.lo]) e.lo = i;
      if (values[i] > values[e.hi]) e.hi = i;
    }
    return e;
  };
  ExtremaIndex index;
  for (uint32_t i = 0; i < values.size(); ++i) index.Written(i, value);
  auto check = [&](const char *when) {
    std::uniform_int_distribution<uint32_t> pos(0, uint32_t(values.size()) - 1);
    for (int k = 0; k < 3000; ++k) {
      uint32_t a = pos(rng), b = pos(rng);
      if (k % 3 == 0) a = a / 64 * 64, b = b / kBlock * kBlock + 1;  // on run and block edges
      if (a > b) std::swap(a, b);
      const Extrema got = index.Find(a, b + 1, value), want = walk(a, b + 1);
      ASSERT_EQ(got.lo, want.lo) << when << " " << a << ".." << b;
      ASSERT_EQ(got.hi, want.hi) << when << " " << a << ".." << b;
      ASSERT_EQ(got.loValue, values[want.lo]);
      ASSERT_EQ(got.hiValue, values[want.hi]);
    }
  };
  check("written in order");
  values[kBlock + 5] = 100.0f;  // a slot written again
  index.Written(kBlock + 5, value);
  check("rewritten");
  values.erase(values.begin(), values.begin() + 2 * kBlock);
  values[0] = -50.0f;  // the new first slot reads differently (a rate without a predecessor)
  index.DropFront(2, value);
  ASSERT_EQ(index.size(), values.size());
  check("after dropping two blocks");
}

}  // namespace
}  // namespace quellar
