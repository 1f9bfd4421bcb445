#pragma once
// A small model of one DSL line, so that the simulator's figures move plausibly from one
// session to the next: margins drift, the error, retransmission and traffic counters grow,
// the uptimes follow the clock, and a resynchronisation resets the line's counters and moves
// its speeds a little. Everything random comes from the seed, so a run can be repeated.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "options.h"

namespace quellar::modemsim {

// Counters the modem keeps; the first eight are the ones its time blocks list.
enum Counter {
  kFec, kCrc, kEs, kSes, kUas, kLos, kLof, kLom,
  kRs, kRsUncorr, kOhf, kHec, kRtxTx, kRtxC, kRtxUc, kLeftrs, kErrFreeBits, kBitswap,
  kTotalCells, kDataCells,
  kCounterCount
};
constexpr int kTimeBlockCounters = 8;

using Pair = std::array<int64_t, 2>;  // [0] downstream, [1] upstream
using Counters = std::array<Pair, kCounterCount>;

enum class ToneUse { kNone, kDown, kUp };

class LineModel {
 public:
  LineModel(Profile profile, uint64_t seed);

  // A line going bad (the fading fault): the downstream margin falls a little every session,
  // CRC errors climb once it is low, and when it is all but gone the line retrains at a
  // lower attainable rate, the margin back where it started.
  void SetFading(bool on) { fading_ = on; }
  // Noise sources and HLog bends that appear at a session (see LineChange).
  void SetChanges(const std::vector<LineChange> &noises, const std::vector<LineChange> &bends) {
    noises_.count = std::min(noises.size(), kMaxLineChanges);
    bends_.count = std::min(bends.size(), kMaxLineChanges);
    std::copy_n(noises.begin(), noises_.count, noises_.items.begin());
    std::copy_n(bends.begin(), bends_.count, bends_.items.begin());
  }
  static constexpr double kFadePerSession = 0.3;  // dB
  static constexpr double kFadeRetrainBelow = 0.5;  // dB of downstream margin
  static constexpr double kFadeRateLoss = 0.15;   // of the attainable rate, at each retrain

  // Opens the session that starts `elapsed_s` seconds after the simulator started; the line
  // runs on to that moment. It retrains first when forced, or by chance (0..1).
  void BeginSession(int64_t elapsed_s, bool force_resync, double resync_chance);

  Profile profile() const { return profile_; }
  bool vdsl2() const { return profile_ != Profile::kAdsl2Plus; }
  bool profile35b() const { return profile_ == Profile::kVdsl2_35b; }
  // The tones the modem reports: 512 (ADSL2+), 4096 (17a), 8192 (35b).
  int tone_count() const { return profile35b() ? 8192 : vdsl2() ? 4096 : 512; }
  int resyncs() const { return resyncs_; }
  // Sessions opened so far (1 during the first).
  int sessions() const { return sessions_; }

  int64_t boot_uptime_s() const { return boot_s_; }
  int64_t link_uptime_s() const { return boot_s_ - link_start_s_; }

  // Figures of the current connection, [0] downstream, [1] upstream.
  std::array<int, 2> rate{}, attainable{};
  std::array<double, 2> margin{}, attenuation{}, power{};
  std::array<int, 2> depth{};
  double inp_down = 0;

  // Counters since the modem started, and since the line came up.
  const Counters &total() const { return total_; }
  Pair SinceLink(Counter c) const { return {total_[c][0] - link_base_[c][0], total_[c][1] - link_base_[c][1]}; }

  // The 15-minute (index 0) and 1-day (index 1) blocks: seconds into the current block, and
  // the counts of the current and of the previous block.
  int64_t BlockElapsed(int block) const;
  int64_t BlockLength(int block) const { return blocks_[block].length; }
  Pair BlockCurrent(int block, Counter c) const;
  Pair BlockPrevious(int block, Counter c) const { return blocks_[block].previous[c]; }

  // Per-tone figures of this session.
  ToneUse Use(int tone) const;
  // HLog and QLN as the modem prints them: tones of no band hold its fillers for "not
  // measured" (-96.3 dB and -160 dBm/Hz).
  double Hlog(int tone) const;
  double Qln(int tone) const;
  double Snr(int tone) const;  // 0 on unused tones
  int Bits(int tone) const;

  // Interface byte counters, [0] received, [1] sent.
  Pair wan_bytes{}, lan_bytes{};

  // Random numbers for the garbage fault, from the same seed.
  uint64_t NextRandom() { return Next(); }

 private:
  struct Block {
    int64_t length;
    Counters start{};     // totals when the current block began
    Counters previous{};  // counts of the previous block
  };

  uint64_t Next();
  double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
  double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int64_t Count(double mean);  // a whole count around mean
  double Jitter(int tone, int salt) const;

  void Run(int64_t seconds);
  void Retrain();
  void NewConnectionFigures();

  Profile profile_;
  uint64_t state_;
  uint64_t session_salt_ = 0;
  int sessions_ = 0;
  int64_t elapsed_s_ = -1;
  int64_t boot_s_ = 0;
  int64_t link_start_s_ = 0;
  int resyncs_ = 0;
  std::array<double, 2> margin_drift_{};
  bool fading_ = false;
  struct Changes {
    std::array<LineChange, kMaxLineChanges> items{};
    size_t count = 0;
    const LineChange *begin() const { return items.data(); }
    const LineChange *end() const { return items.data() + count; }
  } noises_, bends_;
  double fade_db_ = 0;
  int fade_retrains_ = 0;
  Counters total_{}, link_base_{};
  std::array<Block, 2> blocks_{Block{900}, Block{86400}};
};

}  // namespace quellar::modemsim
