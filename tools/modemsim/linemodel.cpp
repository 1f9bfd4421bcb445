#include "linemodel.h"

#include <algorithm>
#include <cmath>

namespace quellar::modemsim {
namespace {

struct ProfileFigures {
  std::array<int, 2> rate, attainable;
  std::array<double, 2> margin, attenuation, power;
  std::array<int, 2> depth;
  double inp_down;
  double hlog_slope;  // dB per square root of the tone number
  double qln_floor;
  std::array<std::array<double, 2>, kCounterCount> per_second;  // mean growth while up
};

// A VDSL2 17a line with G.INP downstream, much like a well-kept FTTC line; an ADSL2+ line
// of a few kilometres, interleaved, on ATM.
const ProfileFigures &Figures(Profile p) {
  static const ProfileFigures kVdsl2{
      {69441, 20000}, {71234, 26419}, {6.1, 9.8}, {13.6, 0.0}, {12.9, 3.4}, {8, 1}, 52.0, 0.95, -138,
      {{{3.7, 0}, {0.0018, 0.0044}, {0, 0}, {0.000004, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {4928, 12.45}, {0, 0}, {1230, 6.74}, {0, 0}, {992, 0}, {0.26, 0}, {0.055, 0},
        {0.0006, 0}, {1059, 0}, {0.34, 0.0021}, {10795, 0}, {1668, 0}}}};
  static const ProfileFigures kAdsl2Plus{
      {15999, 1020}, {17520, 1143}, {6.2, 6.8}, {25.5, 14.3}, {19.8, 12.4}, {64, 8}, 2.0, 1.7, -132,
      {{{1.6, 0.04}, {0.004, 0.0006}, {0, 0}, {0.00002, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {3906, 249}, {0.0004, 0}, {31, 4}, {0.003, 0}, {0, 0}, {0, 0}, {0, 0},
        {0, 0}, {0, 0}, {0.05, 0.002}, {9400, 0}, {1200, 90}}}};
  // A short 35b line from a street cabinet: much faster, less attenuation per tone.
  static const ProfileFigures kVdsl2_35b = [] {
    ProfileFigures f = kVdsl2;
    f.rate = {299980, 49990};
    f.attainable = {327412, 61234};
    f.attenuation = {7.9, 0.0};
    f.power = {14.2, 7.1};
    f.hlog_slope = 0.65;
    f.qln_floor = -141;
    return f;
  }();
  if (p == Profile::kVdsl2_35b) return kVdsl2_35b;
  return p == Profile::kVdsl2 ? kVdsl2 : kAdsl2Plus;
}

uint64_t Mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

bool Within(int t, int lo, int hi) { return t >= lo && t <= hi; }

}  // namespace

LineModel::LineModel(Profile profile, uint64_t seed) : profile_(profile), state_(Mix(seed)) {
  const ProfileFigures &f = Figures(profile_);
  // The modem has been running for a good three days and the line came up soon after.
  const int64_t boot_s = 280000 + int64_t(Between(0, 3600));
  link_start_s_ = 90 + int64_t(Between(0, 60));
  boot_s_ = link_start_s_;
  NewConnectionFigures();
  margin = f.margin;
  depth = f.depth;
  inp_down = f.inp_down;
  total_[kUas] = {27, 27};
  link_base_ = total_;
  // What a line of this kind has counted since it came up, and in its recent time blocks.
  Run(boot_s - boot_s_);
  wan_bytes = {1152021749, 2564999965};
  lan_bytes = {2713281739, 1342943018};
  session_salt_ = Next();
}

uint64_t LineModel::Next() {
  state_ += 0x9e3779b97f4a7c15ull;
  return Mix(state_);
}

int64_t LineModel::Count(double mean) {
  if (mean <= 0) return 0;
  return int64_t(mean * Between(0.5, 1.5) + Uniform());
}

void LineModel::NewConnectionFigures() {
  const ProfileFigures &f = Figures(profile_);
  for (int d = 0; d < 2; ++d) {
    rate[d] = int(std::lround(f.rate[d] * Between(0.97, 1.03)));
    attainable[d] = int(std::lround(f.attainable[d] * Between(0.97, 1.03)));
    attenuation[d] = f.attenuation[d] == 0 ? 0 : std::round((f.attenuation[d] + Between(-0.2, 0.2)) * 10) / 10;
    power[d] = f.power[d];
    margin_drift_[d] = Between(-0.3, 0.3);
  }
}

void LineModel::Run(int64_t seconds) {
  if (seconds <= 0) return;
  const ProfileFigures &f = Figures(profile_);
  const int64_t before = boot_s_;
  Counters grown{};
  for (int c = 0; c < kCounterCount; ++c) {
    for (int d = 0; d < 2; ++d) grown[c][d] = Count(f.per_second[c][d] * double(seconds));
  }
  // Now and then a burst of noise: a run of CRC errors and errored seconds, many corrections.
  if (Uniform() < std::min(1.0, seconds / 600.0)) {
    grown[kCrc][0] += Count(30);
    grown[kFec][0] += Count(2500);
    if (vdsl2()) grown[kRtxUc][0] += Count(40);
    if (Uniform() < 0.2) grown[kSes][0] += 1;
  }
  // A fading line: below 3 dB of margin the errors climb steeply.
  if (fading_ && margin[0] < 3.0) {
    const double low = 3.0 - margin[0];
    grown[kCrc][0] += Count(double(seconds) * 20 * low);
    grown[kFec][0] += Count(double(seconds) * 400 * low);
  }
  for (int d = 0; d < 2; ++d) {
    // Each errored second holds a few CRC errors; never more of them than seconds passed.
    int64_t crc = grown[kCrc][d];
    grown[kEs][d] = std::min<int64_t>(seconds, crc - crc / 3);
    grown[kRsUncorr][d] += vdsl2() ? 0 : crc / 4;
  }
  for (int c = 0; c < kCounterCount; ++c) {
    for (int d = 0; d < 2; ++d) total_[c][d] += grown[c][d];
  }
  boot_s_ += seconds;
  for (Block &b : blocks_) {
    const int64_t crossed = boot_s_ / b.length - before / b.length;
    if (crossed == 0) continue;
    // Share the growth between the blocks by time: the part after the boundary stays in the
    // current block, the rest closes the previous one.
    const double now_part = double(boot_s_ % b.length) / double(seconds);
    const double prev_part = crossed == 1 ? 1.0 - now_part : double(b.length) / double(seconds);
    for (int c = 0; c < kCounterCount; ++c) {
      for (int d = 0; d < 2; ++d) {
        const int64_t in_now = int64_t(grown[c][d] * now_part);
        const int64_t before_boundary = crossed == 1 ? total_[c][d] - in_now - b.start[c][d] : 0;
        b.previous[c][d] = crossed == 1 ? before_boundary : int64_t(grown[c][d] * prev_part);
        b.start[c][d] = total_[c][d] - in_now;
      }
    }
  }
  wan_bytes[0] += int64_t(seconds * 180000 * Between(0.2, 1.8));
  wan_bytes[1] += int64_t(seconds * 25000 * Between(0.2, 1.8));
  lan_bytes[0] += int64_t(seconds * 26000 * Between(0.2, 1.8));
  lan_bytes[1] += int64_t(seconds * 185000 * Between(0.2, 1.8));
}

void LineModel::Retrain() {
  const int64_t down_s = int64_t(Between(25, 60));
  for (int d = 0; d < 2; ++d) total_[kUas][d] += down_s;
  total_[kLos][0] += 1;
  total_[kLof][0] += 1;
  link_base_ = total_;
  // The line is back by the time the session looks: a few seconds of showtime, always fewer
  // than before, so the drop in uptime shows.
  const int64_t up_s = std::min<int64_t>(int64_t(Between(5, 25)), std::max<int64_t>(0, link_uptime_s() - 1));
  link_start_s_ = boot_s_ - up_s;
  NewConnectionFigures();
  if (fading_) {
    // The retrain settles for less: the margin is back, the attainable rate is not.
    fade_db_ = 0;
    ++fade_retrains_;
    attainable[0] = int(std::lround(attainable[0] * std::pow(1.0 - kFadeRateLoss, fade_retrains_)));
    rate[0] = std::min(rate[0], int(std::lround(attainable[0] * 0.97)));
  }
  ++resyncs_;
}

void LineModel::BeginSession(int64_t elapsed_s, bool force_resync, double resync_chance) {
  if (elapsed_s_ >= 0) Run(std::max<int64_t>(0, elapsed_s - elapsed_s_));
  elapsed_s_ = std::max(elapsed_s_, elapsed_s);
  const ProfileFigures &f = Figures(profile_);
  if (fading_) {
    fade_db_ += kFadePerSession;
    force_resync = force_resync || f.margin[0] + margin_drift_[0] - fade_db_ < kFadeRetrainBelow;
  }
  if (force_resync || Uniform() < resync_chance) Retrain();
  for (int d = 0; d < 2; ++d) {
    margin_drift_[d] = std::clamp(margin_drift_[d] * 0.8 + Between(-0.25, 0.25), -1.5, 1.5);
    margin[d] = std::round((f.margin[d] + margin_drift_[d] - (d == 0 ? fade_db_ : 0.0)) * 10) / 10;
  }
  session_salt_ = Next();
  ++sessions_;
}

int64_t LineModel::BlockElapsed(int block) const { return boot_s_ % blocks_[block].length; }

Pair LineModel::BlockCurrent(int block, Counter c) const {
  return {total_[c][0] - blocks_[block].start[c][0], total_[c][1] - blocks_[block].start[c][1]};
}

double LineModel::Jitter(int tone, int salt) const {
  const uint64_t h = Mix(uint64_t(tone) * 0x100000001b3ull ^ uint64_t(salt) ^ (salt > 2 ? session_salt_ : 0));
  return double(h >> 11) * 0x1.0p-52 - 1.0;
}

ToneUse LineModel::Use(int t) const {
  if (Within(t, 6, 31)) return ToneUse::kUp;
  if (!vdsl2()) return Within(t, 33, 511) ? ToneUse::kDown : ToneUse::kNone;
  if (Within(t, 880, 1195) || Within(t, 1984, 2771)) return ToneUse::kUp;
  if (Within(t, 33, 859) || Within(t, 1216, 1959) || Within(t, 2792, 4083)) return ToneUse::kDown;
  if (profile35b() && Within(t, 4096, 8191)) return ToneUse::kDown;
  return ToneUse::kNone;
}

namespace {
// Tones where radio stations come in: the amateur bands at 7, 14, 21 and 28 MHz on VDSL2
// (4.3125 kHz per tone), a medium-wave broadcaster on ADSL2+.
double Ingress(int t, bool vdsl2) {
  if (!vdsl2) return Within(t, 160, 175) ? 20 : 0;
  for (int centre : {1623, 3246, 4869, 6493})
    if (std::abs(t - centre) <= 9) return 24 - 2 * std::abs(t - centre);
  return 0;
}
}  // namespace

double LineModel::Hlog(int t) const {
  if (Use(t) == ToneUse::kNone) return -96.3;
  double bend = 0;
  for (const LineChange &b : bends_)
    if (sessions_ >= b.session) bend += b.db * double(t) / double(tone_count() - 1);
  return -(1.5 + Figures(profile_).hlog_slope * std::sqrt(double(t))) + 0.3 * Jitter(t, 1) - bend;
}

double LineModel::Qln(int t) const {
  if (Use(t) == ToneUse::kNone) return -160.0;
  double q = Figures(profile_).qln_floor + 3 * std::sin(t / 37.0) + Jitter(t, 2);
  if (vdsl2()) q += 14 * std::exp(-t / 700.0);  // crosstalk from the neighbours' lines
  for (const LineChange &n : noises_)
    if (sessions_ >= n.session && t >= n.first && t <= n.last) q += n.db;
  return q + Ingress(t, vdsl2());
}

double LineModel::Snr(int t) const {
  if (Use(t) == ToneUse::kNone) return 0;
  return std::clamp(-58 + Hlog(t) - Qln(t) + 0.6 * Jitter(t, 3), 0.0, 54.0);
}

int LineModel::Bits(int t) const {
  if (Use(t) == ToneUse::kNone) return 0;
  return std::clamp(int((Snr(t) - 9.75 - 6) / 3.01), 0, 15);
}

}  // namespace quellar::modemsim
