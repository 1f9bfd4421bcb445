/*
 * Builds the text a simulated modem prints for one command line. RunCommand splits the line into
 * words, recognises the vendor tool by the last part of its path, and passes tool arguments to
 * builders for each family. The builders read the LineModel through a Ctx and write each line with
 * Line, so every line ends in CR LF. Saved outputs given with --replay take precedence over the
 * model for matching arguments. The wrap32 fault works on a copy of the model whose byte counters
 * are masked to 32 bits, and the no-showtime fault reaches the builders through Ctx, which zeroes
 * rates and most line figures.
 */
#include "outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

namespace quellar::modemsim {
namespace {

using ll = long long;

// Appends one printf-formatted line and CR LF.
__attribute__((format(printf, 2, 3))) void Line(std::string &s, const char *fmt, ...) {
  // A formatted line longer than 511 characters is cut to fit; it is not split over several lines.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf returns the full length the text would have had, which can exceed the buffer, or a
  // negative value on error.
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // The clamp keeps the append inside what was actually written. For example, a 600-character
  // result appends 511 characters, and an error appends none.
  s.append(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
  s += "\r\n";
}

void Blank(std::string &s) { s += "\r\n"; }

// The tool names a modem may answer to; the first word of a command may also carry a path.
constexpr std::string_view kTools[] = {"adsl", "adslcfg", "adslcmd", "adslctl", "adslphxcmd", "xdslcfg",
                                       "xdslcmd", "xdslctl", "xdsl", "xdslctl0", "xdslctl1"};

// Only the last component of a path is compared. For example, "/bin/xdslcmd" matches as "xdslcmd",
// while "XDSLCMD" does not match because the comparison is exact.
bool IsTool(std::string_view word) {
  const size_t slash = word.rfind('/');
  if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
  return std::find(std::begin(kTools), std::end(kTools), word) != std::end(kTools);
}

// Splits on blanks and tabs only. Runs of separators and separators at either end produce no empty
// words, so "  info\t--stats " gives two words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The words after the first, joined by single blanks: "info --stats".
std::string Arguments(const std::vector<std::string_view> &words) {
  // Normalising the spacing lets "info   --stats" match the exact strings compared in ToolCommand
  // and in the replay lookup.
  std::string a;
  for (size_t i = 1; i < words.size(); ++i) {
    if (i > 1) a += ' ';
    a += words[i];
  }
  return a;
}

// Carries what a builder needs: the tool name as typed (without its path), the options and the
// model. It holds references, so it must not outlive the call that built it.
struct Ctx {
  std::string tool;  // the tool name as the modem prints it in its first line
  const Options &opts;
  const LineModel &m;
  // With the no-showtime fault the line counts as training, and Rate and Attainable give 0 for
  // both directions.
  bool up() const { return !opts.Has(Fault::kNoShowtime); }
  // d is the direction index used throughout: 0 is downstream, 1 is upstream.
  int Rate(int d) const { return up() ? m.rate[d] : 0; }
  int Attainable(int d) const { return up() ? m.attainable[d] : 0; }
};

// ---- Broadcom xdslcmd family -------------------------------------------------------------

void StateHeader(std::string &s, const Ctx &c) {
  // The first line shows the tool name as the client typed it, so "xdslctl info" and "xdslcmd
  // info" print different headers.
  Line(s, "%s: ADSL driver and PHY status", c.tool.c_str());
  Line(s, "Status: %s", c.up() ? "Showtime" : "Training");
  Line(s, "Retrain Reason:\t0");
  Line(s, "Last initialization procedure status:\t0");
  // Upstream is printed before downstream here, the reverse of the Down and Up columns used
  // further on.
  Line(s, "Max:\tUpstream rate = %d Kbps, Downstream rate = %d Kbps", c.Attainable(1), c.Attainable(0));
  Line(s, "Bearer:\t0, Upstream rate = %d Kbps, Downstream rate = %d Kbps", c.Rate(1), c.Rate(0));
  // A VDSL2 line also lists a second bearer, which carries no data.
  if (c.m.vdsl2()) Line(s, "Bearer:\t1, Upstream rate = 0 Kbps, Downstream rate = 0 Kbps");
}

// Prints the downstream value and then the upstream value of one counter pair in two tab-separated
// columns.
void CounterLine(std::string &s, const char *label, Pair p) { Line(s, "%s\t\t%lld\t\t%lld", label, ll(p[0]), ll(p[1])); }

void TimeBlock(std::string &s, const std::string &title, const Counters &counts) {
  // Label k is printed beside counts[k], which BlockCounts fills from Counter(k), so this order
  // must follow the first kTimeBlockCounters values of Counter.
  static const char *kLabels[kTimeBlockCounters] = {"FEC:", "CRC:", "ES:", "SES:", "UAS:", "LOS:", "LOF:", "LOM:"};
  Line(s, "%s", title.c_str());
  for (int k = 0; k < kTimeBlockCounters; ++k) CounterLine(s, kLabels[k], counts[k]);
}

Counters BlockCounts(const LineModel &m, int block, bool current) {
  Counters c{};
  for (int k = 0; k < kTimeBlockCounters; ++k) {
    // current chooses between the block that is still running and the last completed block; block
    // 0 is the 15-minute block and block 1 the 1-day block, as the titles in BroadcomStats show.
    c[k] = current ? m.BlockCurrent(block, Counter(k)) : m.BlockPrevious(block, Counter(k));
  }
  return c;
}

Counters LinkCounts(const LineModel &m) {
  Counters c{};
  // Fills every counter, not only the first eight that TimeBlock prints, because BroadcomStats
  // also reads link counters such as OHF, HEC and the cell counts.
  for (int k = 0; k < kCounterCount; ++k) c[k] = m.SinceLink(Counter(k));
  return c;
}

std::string BroadcomStats(const Ctx &c) {
  const LineModel &m = c.m;
  const bool vdsl2 = m.vdsl2();
  // When the line is not up, every since-link counter and the link time are zero, while the totals
  // since boot are still printed.
  const Counters link = c.up() ? LinkCounts(m) : Counters{};
  const Counters &total = m.total();
  const int64_t link_s = c.up() ? m.link_uptime_s() : 0;
  std::string s;
  StateHeader(s, c);
  Line(s, "Link Power State:\tL0");
  Line(s, "Mode:\t\t\t%s", vdsl2 ? "VDSL2 Annex B" : "ADSL2+ Annex A");
  if (vdsl2) Line(s, "VDSL2 Profile:\t\tProfile %s", m.profile35b() ? "35b" : "17a");
  Line(s, "TPS-TC:\t\t\t%s", vdsl2 ? "PTM Mode(0x0)" : "ATM Mode(0x0)");
  Line(s, "Trellis:\t\tU:ON /D:ON");
  Line(s, "Line Status:\t\tNo Defect");
  Line(s, "Training Status:\t%s", c.up() ? "Showtime" : "G.994 Training");
  Line(s, "\t\tDown\t\tUp");
  // Multiplying by on zeroes margin, attenuation and power together when the line is down, without
  // a branch on each line.
  const double on = c.up() ? 1 : 0;
  Line(s, "SNR (dB):\t% .1f\t\t% .1f", m.margin[0] * on, m.margin[1] * on);
  Line(s, "Attn(dB):\t% .1f\t\t% .1f", m.attenuation[0] * on, m.attenuation[1] * on);
  Line(s, "Pwr(dBm):\t% .1f\t\t% .1f", m.power[0] * on, m.power[1] * on);
  // Framing: the frame length follows the net rate, the rest is what the DSLAM configured.
  const int l_down = int(std::lround(c.Rate(0) * (vdsl2 ? 18161.0 / 69441 : 4131.0 / 15999)));
  const int l_up = int(std::lround(c.Rate(1) * (vdsl2 ? 5028.0 / 20000 : 283.0 / 1020)));
  Line(s, "\t\t\t%s framing", vdsl2 ? "VDSL2" : "ADSL2");
  Line(s, "\t\t\tBearer 0");
  Line(s, "MSGc:\t\t%d\t\t%d", vdsl2 ? -6 : 59, vdsl2 ? 20 : 11);
  Line(s, "B:\t\t%d\t\t%d", vdsl2 ? 243 : 127, vdsl2 ? 239 : 31);
  Line(s, "M:\t\t1\t\t%d", vdsl2 ? 1 : 8);
  Line(s, "T:\t\t%d\t\t%d", vdsl2 ? 0 : 2, vdsl2 ? 64 : 6);
  Line(s, "R:\t\t%d\t\t%d", vdsl2 ? 10 : 16, vdsl2 ? 0 : 16);
  Line(s, "S:\t\t%s\t\t%s", vdsl2 ? "0.1119" : "0.2479", vdsl2 ? "0.3819" : "7.2727");
  Line(s, "L:\t\t%d\t\t%d", l_down, l_up);
  // Only D (the interleave depth) comes from the model; the other framing values in this block are
  // fixed per mode.
  Line(s, "D:\t\t%d\t\t%d", m.depth[0], m.depth[1]);
  if (vdsl2) {
    Line(s, "I:\t\t254\t\t120");
    Line(s, "N:\t\t254\t\t240");
    Line(s, "Q:\t\t8\t\t0");
    Line(s, "V:\t\t0\t\t0");
    Line(s, "RxQueue:\t\t75\t\t0");
    Line(s, "TxQueue:\t\t15\t\t0");
    Line(s, "G.INP Framing:\t\t18\t\t0");
    Line(s, "G.INP lookback:\t\t15\t\t0");
    Line(s, "RRC bits:\t\t0\t\t24");
    Line(s, "\t\t\tBearer 1");
    for (const char *l : {"MSGc:\t\t154\t\t-6", "B:\t\t0\t\t0", "M:\t\t2\t\t0", "T:\t\t2\t\t0", "R:\t\t16\t\t0",
                          "S:\t\t6.4000\t\t0.0000", "L:\t\t40\t\t0", "D:\t\t3\t\t0", "I:\t\t32\t\t0", "N:\t\t32\t\t0",
                          "Q:\t\t0\t\t0", "V:\t\t0\t\t0", "RxQueue:\t\t0\t\t0", "TxQueue:\t\t0\t\t0",
                          "G.INP Framing:\t\t0\t\t0", "G.INP lookback:\t\t0\t\t0", "RRC bits:\t\t0\t\t0"}) {
      Line(s, "%s", l);
    }
  } else {
    Line(s, "I:\t\t128\t\t32");
    Line(s, "N:\t\t128\t\t32");
  }
  Line(s, "\t\t\tCounters");
  Line(s, "\t\t\tBearer 0");
  CounterLine(s, "OHF:", link[kOhf]);
  CounterLine(s, "OHFErr:", link[kCrc]);
  CounterLine(s, "RS:", link[kRs]);
  CounterLine(s, "RSCorr:", link[kFec]);
  Line(s, "RSUnCorr:\t%lld\t\t%lld", ll(link[kRsUncorr][0]), ll(link[kRsUncorr][1]));
  if (vdsl2) {
    Line(s, "\t\t\tBearer 1");
    // The second bearer's counters grow with link time alone. For example, after 3600 s OHF is
    // 223200, RS is 2239200 and RSCorr is 0, because of the integer division.
    Line(s, "OHF:\t\t%lld\t\t0", ll(link_s * 62));
    Line(s, "OHFErr:\t\t0\t\t0");
    Line(s, "RS:\t\t%lld\t\t0", ll(link_s * 622));
    Line(s, "RSCorr:\t\t%lld\t\t0", ll(link_s / 11000));
    Line(s, "RSUnCorr:\t0\t\t0");
    Blank(s);
    Line(s, "\t\t\tRetransmit Counters");
    CounterLine(s, "rtx_tx:", link[kRtxTx]);
    CounterLine(s, "rtx_c:", link[kRtxC]);
    CounterLine(s, "rtx_uc:", link[kRtxUc]);
    Blank(s);
    Line(s, "\t\t\tG.INP Counters");
    CounterLine(s, "LEFTRS:", link[kLeftrs]);
    // Floored at zero, so a line that is down, or one with a very low rate, prints 0 rather than a
    // negative value.
    Line(s, "minEFTR:\t%d\t\t0", std::max(0, c.Rate(0) - 27));
    Line(s, "errFreeBits:\t%lld\t\t%lld", ll(link[kErrFreeBits][0]), ll(link[kErrFreeBits][1]));
  }
  Blank(s);
  Line(s, "\t\t\tBearer 0");
  CounterLine(s, "HEC:", link[kHec]);
  Line(s, "OCD:\t\t0\t\t0");
  Line(s, "LCD:\t\t0\t\t0");
  Line(s, "Total Cells:\t%lld\t\t%lld", ll(link[kTotalCells][0]), ll(link[kTotalCells][1]));
  Line(s, "Data Cells:\t%lld\t\t%lld", ll(link[kDataCells][0]), ll(link[kDataCells][1]));
  Line(s, "Drop Cells:\t0");
  Line(s, "Bit Errors:\t0\t\t0");
  if (vdsl2) {
    Blank(s);
    Line(s, "\t\t\tBearer 1");
    for (const char *l : {"HEC:\t\t0\t\t0", "OCD:\t\t0\t\t0", "LCD:\t\t0\t\t0", "Total Cells:\t0\t\t0",
                          "Data Cells:\t0\t\t0", "Drop Cells:\t0", "Bit Errors:\t0\t\t0"}) {
      Line(s, "%s", l);
    }
  }
  Blank(s);
  CounterLine(s, "ES:", total[kEs]);
  CounterLine(s, "SES:", total[kSes]);
  CounterLine(s, "UAS:", total[kUas]);
  Line(s, "AS:\t\t%lld", ll(link_s));
  Blank(s);
  Line(s, "\t\t\tBearer 0");
  Line(s, "INP:\t\t%.2f\t\t0.00", m.inp_down);
  Line(s, "INPRein:\t%s\t\t0.00", vdsl2 ? "1.00" : "0.00");
  Line(s, "delay:\t\t%d\t\t%d", vdsl2 ? 0 : 8, vdsl2 ? 0 : 2);
  Line(s, "PER:\t\t%s\t\t%s", vdsl2 ? "0.00" : "1.82", vdsl2 ? "6.13" : "15.87");
  Line(s, "OR:\t\t%s\t\t%s", vdsl2 ? "0.01" : "35.16", vdsl2 ? "33.91" : "16.12");
  // The aggregate rate is the net rate plus a fixed overhead per mode. For example, a VDSL2
  // downstream rate of 50000 prints 50071.46.
  Line(s, "AgR:\t\t%.2f\t%.2f", c.Rate(0) + (vdsl2 ? 71.46 : 35.16), c.Rate(1) + (vdsl2 ? 33.74 : 16.12));
  if (vdsl2) {
    Blank(s);
    Line(s, "\t\t\tBearer 1");
    for (const char *l : {"INP:\t\t4.50\t\t0.00", "INPRein:\t4.50\t\t0.00", "delay:\t\t3\t\t0", "PER:\t\t16.06\t\t0.01",
                          "OR:\t\t79.68\t\t0.01", "AgR:\t\t79.68\t0.01"}) {
      Line(s, "%s", l);
    }
  }
  Blank(s);
  Line(s, "Bitswap:\t%lld/%lld\t\t%lld/%lld", ll(link[kBitswap][0]), ll(link[kBitswap][0]), ll(link[kBitswap][1]),
       ll(link[kBitswap][1]));
  Blank(s);
  // Each block title carries the block's own duration in BroadcomDuration's format, followed by
  // its eight counter rows.
  TimeBlock(s, "Total time = " + BroadcomDuration(m.boot_uptime_s()), total);
  TimeBlock(s, "Latest 15 minutes time = " + BroadcomDuration(m.BlockElapsed(0)), BlockCounts(m, 0, true));
  TimeBlock(s, "Previous 15 minutes time = " + BroadcomDuration(m.BlockLength(0)), BlockCounts(m, 0, false));
  TimeBlock(s, "Latest 1 day time = " + BroadcomDuration(m.BlockElapsed(1)), BlockCounts(m, 1, true));
  TimeBlock(s, "Previous 1 day time = " + BroadcomDuration(m.BlockLength(1)), BlockCounts(m, 1, false));
  TimeBlock(s, "Since Link time = " + BroadcomDuration(link_s), link);
  return s;
}

// A line such as a modem without a trained line, or with a short firmware listing, prints:
// the state header alone, well under the length of a full listing.
std::string BroadcomState(const Ctx &c) {
  // Used for the short-stats fault and for "info" and "info --state": the header alone, without
  // counters.
  std::string s;
  StateHeader(s, c);
  return s;
}

// value is a plain function pointer, so the lambdas passed in ToolCommand must not capture
// anything. Each tone is formatted with value_format and printed as one row, numbered from 0 up to
// tone_count() - 1.
std::string ToneTable(const Ctx &c, const char *caption, const char *value_format, double (*value)(const LineModel &, int)) {
  std::string s;
  StateHeader(s, c);
  Blank(s);
  Line(s, "Tone number      %s", caption);
  for (int t = 0; t < c.m.tone_count(); ++t) {
    char num[32];
    std::snprintf(num, sizeof num, value_format, value(c.m, t));
    Line(s, "%4d\t\t%s", t, num);
  }
  return s;
}

// Band plan of a VDSL2 line as the modem reports it: the first upstream band overlaps the
// first downstream one, as real modems print it; a 35b line's last downstream band reaches
// tone 8191. Cells as the modems print them: a tab, a blank before a positive value, "  N/A"
// for a band without one, and a tab after the last column.
struct Band {
  // A band with last < first (U3) has no tones; BandRow prints N/A for it and never calls value on
  // it.
  const char *name;
  int first, last;
  int dir;  // 0 down, 1 up
  double margin_offset, tx_power;
};
// Both tables list the same seven bands in the same order; they differ only in D3, so BandRow can
// take its column count from either table.
constexpr Band kBands17a[] = {
    {"U0", 6, 31, 1, 0.5, -5.7},     {"U1", 880, 1195, 1, 0.2, -6.9}, {"U2", 1984, 2771, 1, -0.1, 2.3},
    {"U3", 0, -1, 1, 0, 0},          {"D1", 33, 859, 0, -0.3, 10.4},  {"D2", 1216, 1959, 0, 0.1, 9.4},
    {"D3", 2792, 4083, 0, 0.4, 2.1},
};
constexpr Band kBands35b[] = {
    {"U0", 6, 31, 1, 0.5, -5.7},     {"U1", 880, 1195, 1, 0.2, -6.9}, {"U2", 1984, 2771, 1, -0.1, 2.3},
    {"U3", 0, -1, 1, 0, 0},          {"D1", 33, 859, 0, -0.3, 10.4},  {"D2", 1216, 1959, 0, 0.1, 9.4},
    {"D3", 2792, 8191, 0, 0.6, -1.2},
};

void BandRow(std::string &s, const char *caption, const LineModel &m, double (*value)(const LineModel &, const Band &)) {
  std::string row = caption;
  const Band *bands = m.profile35b() ? kBands35b : kBands17a;
  // The bound comes from kBands17a even when bands points at kBands35b; this works because both
  // tables have the same length.
  for (size_t i = 0; i < std::size(kBands17a); ++i) {
    const Band &b = bands[i];
    char cell[32];
    if (b.last < b.first) std::snprintf(cell, sizeof cell, "\t  N/A");
    else std::snprintf(cell, sizeof cell, "\t% .1f", value(m, b));
    row += cell;
  }
  // The trailing tab follows the last column.
  Line(s, "%s\t", row.c_str());
}

double BandAttenuation(const LineModel &m, const Band &b) {
  double sum = 0;
  // The attenuation is the mean of -Hlog over the band's tones, both ends included. For example,
  // D1 averages 827 tones, from 33 to 859.
  for (int t = b.first; t <= b.last; ++t) sum -= m.Hlog(t);
  return sum / (b.last - b.first + 1);
}

std::string PbParams(const Ctx &c) {
  std::string s;
  StateHeader(s, c);
  // Returns early, so for ADSL or a line that is down the text is the state header alone.
  if (!c.m.vdsl2() || !c.up()) return s;  // an ADSL line has no band plan to show
  const LineModel &m = c.m;
  const char *us = "US: (0,95) (880,1195) (1984,2771) ";
  const char *ds = m.profile35b() ? "DS: (32,859) (1216,1959) (2792,8191) " : "DS: (32,859) (1216,1959) (2792,4083) ";
  Blank(s);
  Line(s, "Discovery Phase (Initial) Band Plan");
  Line(s, "%s", us);
  Line(s, "%s", ds);
  Line(s, "Medley Phase (Final) Band Plan");
  Line(s, "%s", us);
  Line(s, "%s", ds);
  Line(s, "       VDSL Port Details       Upstream        Downstream");
  Line(s, "Attainable Net Data Rate:       %d kbps         %d kbps", m.attainable[1], m.attainable[0]);
  Line(s, "Actual Aggregate Tx Power:        %.1f dBm          %.1f dBm", m.power[1], m.power[0]);
  Line(s, "============================================================================");
  Line(s, "  VDSL Band Status        U0      U1      U2      U3      D1      D2      D3");
  BandRow(s, "  Line Attenuation(dB):", m, BandAttenuation);
  // Signal attenuation is printed as 97% of the line attenuation of the same band.
  BandRow(s, "Signal Attenuation(dB):", m, [](const LineModel &lm, const Band &b) { return BandAttenuation(lm, b) * 0.97; });
  // A band's margin is the line margin of the band's direction plus the band's own fixed offset.
  BandRow(s, "        SNR Margin(dB):", m, [](const LineModel &lm, const Band &b) { return lm.margin[b.dir] + b.margin_offset; });
  BandRow(s, "         TX Power(dBm):", m, [](const LineModel &, const Band &b) { return b.tx_power; });
  return s;
}

std::string Linediag(const Ctx &c) {
  const LineModel &m = c.m;
  std::string s;
  StateHeader(s, c);
  Blank(s);
  Line(s, "\t\tDown\t\tUp");
  // Unlike StateHeader and BroadcomStats, these figures are not zeroed when the line is down; only
  // ATTNDR goes through Ctx.
  Line(s, "LATN:\t\t%.1f\t\t%.1f", m.attenuation[0], m.attenuation[1]);
  Line(s, "SATN:\t\t%.1f\t\t%.1f", m.attenuation[0] * 0.97, m.attenuation[1] * 0.97);
  Line(s, "SNRM:\t\t%.1f\t\t%.1f", m.margin[0], m.margin[1]);
  Line(s, "ATTNDR:\t\t%d\t\t%d", c.Attainable(0), c.Attainable(1));
  Line(s, "ACTATP:\t\t%.1f\t\t%.1f", m.power[0], m.power[1]);
  Line(s, "ACTPSD:\t\t%.1f\t\t%.1f", m.vdsl2() ? -49.9 : -38.5, m.vdsl2() ? -51.7 : -38.1);
  Line(s, "HLINSC:\t\t%d\t\t%d", 2, 1);
  Line(s, "HLOGMT:\t\t256\t\t256");
  Line(s, "QLNMT:\t\t256\t\t256");
  Line(s, "SNRMT:\t\t256\t\t256");
  Line(s, "HLINGDS:\t8\t\t8");
  Line(s, "HLOGGDS:\t8\t\t8");
  Line(s, "QLNGDS:\t\t8\t\t8");
  Line(s, "SNRGDS:\t\t8\t\t8");
  Line(s, "Loop length estimate (m):\t%d", m.vdsl2() ? 420 : 2650);
  return s;
}

std::string Vendor(const Ctx &c) {
  std::string s;
  StateHeader(s, c);
  Blank(s);
  Line(s, "ChipSet Vendor Id:\t%s", c.m.vdsl2() ? "BDCM:0xa48c" : "IFTN:0xb206");
  Line(s, "ChipSet VersionNumber:\t%s", c.m.vdsl2() ? "4.15" : "1.08");
  Line(s, "ChipSet SerialNumber:\t");
  return s;
}

std::string Vectoring(const Ctx &c) {
  // Vectoring counts as running only on a VDSL2 line that is up; otherwise the state is 5, the
  // address is all zeros and the counts are 0.
  const bool running = c.m.vdsl2() && c.up();
  // The packet count is a third of the link uptime in seconds, and the status count printed below
  // is half of that.
  const ll sent = running ? ll(c.m.link_uptime_s() / 3) : 0;
  std::string s;
  Line(s, "Vectoring state: %d", running ? 3 : 5);
  Line(s, "VCE MAC Address: %s", running ? "0:19:8f:6c:44:68" : "0:0:0:0:0:0");
  Line(s, "Total error samples Ethernet pkts sent: %lld", sent);
  Line(s, "Total error samples Ethernet pkts discarded: 0");
  Line(s, "Total error samples statuses sent: %lld", sent / 2);
  Line(s, "Total error samples statuses discarded: 0");
  return s;
}

std::string Version(const Ctx &c) {
  std::string s;
  Line(s, "%s version 1.0", c.tool.c_str());
  Line(s, "ADSL PHY: %s", c.m.vdsl2() ? "AnnexB version - A2pv6F039v.d26d" : "AnnexA version - A2pD038e.d24k");
  return s;
}

// ---- Shell commands ------------------------------------------------------------------------

std::string HumanBytes(int64_t bytes) {  // as BusyBox prints it after a byte count
  static const char *kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double v = double(bytes);
  int u = 0;
  // Divides by 1024 until the value is below 1024 or the unit is TiB. For example, 1572864 bytes
  // prints "1.5 MiB" and 500 prints "500.0 B".
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[u]);
  return buf;
}

struct Interface {
  const char *name;
  const char *encap;
  const char *addr;  // empty: none
  // Index 0 is received and index 1 is sent, and Ifconfig and NetDev print them in that order.
  Pair bytes;        // received, sent
  int mtu;
};

std::vector<Interface> Interfaces(const LineModel &m) {
  // The WAN link carries the PPP session plus a little framing overhead.
  const Pair wan_raw = {m.wan_bytes[0] + m.wan_bytes[0] / 50, m.wan_bytes[1] + m.wan_bytes[1] / 50};
  // Both br0 and eth0 report the same LAN byte counts; the name of the DSL interface follows the
  // mode.
  return {
      {"br0", "Ethernet  HWaddr E4:18:6B:06:87:70", "inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.255.0",
       m.lan_bytes, 1500},
      {"eth0", "Ethernet  HWaddr E4:18:6B:06:87:70", "", m.lan_bytes, 1500},
      {"lo", "Local Loopback", "inet addr:127.0.0.1  Mask:255.0.0.0", {7332, 7332}, 16436},
      {"ppp0.1", "Point-to-Point Protocol", "inet addr:203.0.113.17  P-t-P:203.0.113.1  Mask:255.255.255.255",
       m.wan_bytes, 1492},
      {m.vdsl2() ? "ptm0" : "atm0", "Ethernet  HWaddr E4:18:6B:06:87:72", "", wan_raw, 1500},
  };
}

std::string Ifconfig(const LineModel &m) {
  std::string s;
  for (const Interface &i : Interfaces(m)) {
    const std::string_view name = i.name;
    // Any name starting with "ppp" gets the point-to-point flags and a queue length of 3.
    const bool ppp = name.substr(0, 3) == "ppp";
    Line(s, "%-10sLink encap:%s", i.name, i.encap);
    if (*i.addr) Line(s, "          %s", i.addr);
    if (name == "lo") Line(s, "          UP LOOPBACK RUNNING  MTU:%d  Metric:1", i.mtu);
    else if (ppp) Line(s, "          UP POINTOPOINT RUNNING NOARP ALLMULTI MULTICAST  MTU:%d  Metric:1", i.mtu);
    else Line(s, "          UP BROADCAST RUNNING MULTICAST  MTU:%d  Metric:1", i.mtu);
    // Packet counts are derived from the byte counts at 700 bytes a packet. For example, 7332
    // bytes on lo give 10 packets.
    Line(s, "          RX packets:%lld errors:0 dropped:0 overruns:0 frame:0", ll(i.bytes[0] / 700));
    Line(s, "          TX packets:%lld errors:0 dropped:0 overruns:0 carrier:0", ll(i.bytes[1] / 700));
    Line(s, "          collisions:0 txqueuelen:%d", ppp ? 3 : 1000);
    Line(s, "          RX bytes:%lld (%s)  TX bytes:%lld (%s)", ll(i.bytes[0]), HumanBytes(i.bytes[0]).c_str(),
         ll(i.bytes[1]), HumanBytes(i.bytes[1]).c_str());
    Blank(s);
  }
  return s;
}

std::string NetDev(const LineModel &m) {
  std::string s;
  Line(s, "Inter-|   Receive                                                |  Transmit");
  Line(s, " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed");
  for (const Interface &i : Interfaces(m)) {
    // Uses the same interface list and the same 700-bytes-a-packet rule as Ifconfig, so both
    // commands agree on the counts.
    Line(s, "%6s:%8lld %7lld    0    0    0     0          0         0 %8lld %7lld    0    0    0     0       0          0",
         i.name, ll(i.bytes[0]), ll(i.bytes[0] / 700), ll(i.bytes[1]), ll(i.bytes[1] / 700));
  }
  return s;
}

std::string ProcUptime(const LineModel &m) {
  std::string s;
  // Built from the time since boot rather than the link uptime; the second figure is 93% of the
  // first.
  const double up = double(m.boot_uptime_s()) + 0.37;
  Line(s, "%.2f %.2f", up, up * 0.93);
  return s;
}

// ---- Thomson / Technicolor -----------------------------------------------------------------

std::string ThomsonStats(const Ctx &c) {
  const LineModel &m = c.m;
  // The uptime and the line figures go to zero when the line is down; the G.997.1 totals below
  // stay as they are.
  const int64_t up_s = c.up() ? m.link_uptime_s() : 0;
  const Counters &t = m.total();
  const double on = c.up() ? 1 : 0;
  std::string s;
  Line(s, "Physical Layer Statistics:        ");
  Blank(s);
  Line(s, "  Modem state:                       %s", c.up() ? "up" : "down");
  // Example: 90061 s prints "1 days, 1:01:01".
  Line(s, "  Up time (Days hh:mm:ss):           %lld days, %lld:%02lld:%02lld", ll(up_s / 86400), ll(up_s / 3600 % 24),
       ll(up_s / 60 % 60), ll(up_s % 60));
  Line(s, "  xDSL Standard:                     %s",
       m.vdsl2() ? "ITU-T G.993.2 Annex B (VDSL2)" : "ITU-T G.992.5 Annex A (ADSL2+)");
  Line(s, "  Channel Mode:                          Interleaved");
  Blank(s);
  Line(s, "  Number of reset:                   %d", m.resyncs());
  Blank(s);
  Line(s, "  Chipset Vendor info (G.994.1):       Local    Remote");
  Line(s, "    Country code:                      B500     B500");
  Line(s, "    ID:                                BDCM     %s", m.vdsl2() ? "BDCM" : "IFTN");
  Line(s, "    Specific:                          0000     B1A6");
  Blank(s);
  Line(s, "  System Vendor info (showtime):     Local    Remote");
  Line(s, "    Country code:                    0F00     0000");
  Line(s, "    ID:                              TMMB     ----");
  Line(s, "    Specific:                        3431     0000");
  Blank(s);
  Line(s, "  Bearers generic info               DS         US");
  Line(s, "    Payload rate [kbps]:           %-10d %d", c.Rate(0), c.Rate(1));
  Line(s, "    Attenuation [dB]:              %-10.1f %.1f", m.attenuation[0] * on, m.attenuation[1] * on);
  Line(s, "    Margins [dB]:                  %-10.1f %.1f", m.margin[0] * on, m.margin[1] * on);
  Line(s, "    Output power [dBm]:            %-10.1f %.1f", m.power[0] * on, m.power[1] * on);
  Blank(s);
  Line(s, "  Number of bearers:                 1");
  Line(s, "    Bearer 0                         DS           US       ");
  // For VDSL2 the INP, delay and depth shown are fixed values; the model's values are used only
  // for ADSL2+.
  Line(s, "      INP [DMT symbols]:           %-14.2f 0.00           ", m.vdsl2() ? 1.0 : m.inp_down);
  Line(s, "      Delay [ms]:                  %-14.2f %.2f           ", m.vdsl2() ? 10.0 : 8.0, m.vdsl2() ? 0.0 : 2.0);
  Line(s, "      Depth []:                    %-14d %d", m.vdsl2() ? 265 : m.depth[0], m.depth[1]);
  Line(s, "      R:                           16             0       ");
  Blank(s);
  Line(s, "G.997.1 Statistics (Current):        ");
  Blank(s);
  Line(s, "  Failures:");
  Line(s, "    Line failures                    Near end   Far end");
  Line(s, "      Loss of signal (LOS):          %-10lld %lld", ll(t[kLos][0]), ll(t[kLos][1]));
  Line(s, "      Loss of frame (LOF):           %-10lld %lld", ll(t[kLof][0]), ll(t[kLof][1]));
  Line(s, "      Loss of power (LPR):           0          0");
  Blank(s);
  Line(s, "  Performance monitoring:");
  Line(s, "    Line PM:                         Near end   Far end");
  Line(s, "      Error second (ES):             %-10lld %lld", ll(t[kEs][0]), ll(t[kEs][1]));
  Line(s, "      Severely error second (SES):   %-10lld %lld", ll(t[kSes][0]), ll(t[kSes][1]));
  Line(s, "      Unavailable second (UAS):      %-10lld %lld", ll(t[kUas][0]), ll(t[kUas][1]));
  Blank(s);
  Line(s, "    Channel PM:                      Near end   Far end");
  Line(s, "      Bearer 0:");
  Line(s, "        Code Violation (CV):         %-10lld %lld", ll(t[kCrc][0]), ll(t[kCrc][1]));
  Line(s, "        FEC:                         %-10lld %lld", ll(t[kFec][0]), ll(t[kFec][1]));
  Blank(s);
  Line(s, "    ATM data path PM:                Near end   Far end");
  Line(s, "      Bearer 0:");
  Line(s, "        HEC violation count (HEC):   %-10lld N/A", ll(t[kHec][0]));
  return s;
}

std::string ThomsonGinp(const Ctx &c) {
  // G.INP figures appear only for a VDSL2 line that is up; otherwise only the status row is
  // printed, with a 0.
  const bool on = c.m.vdsl2() && c.up();
  const Counters link = on ? LinkCounts(c.m) : Counters{};
  std::string s;
  Line(s, "G.INP Info:");
  Line(s, "                              DS          US");
  Line(s, "  Status:                     %-11d 0", on ? 1 : 0);
  if (on) {
    Line(s, "  RxQueue:                    75          0");
    Line(s, "  TxQueue:                    15          0");
    Line(s, "  G.INP Framing:              18          0");
    Line(s, "  G.INP Lookback:             15          0");
    Line(s, "  RRC bits:                   0           24");
    Line(s, "  rtx_tx:                     %-11lld 0", ll(link[kRtxTx][0]));
    Line(s, "  rtx_c:                      %-11lld 0", ll(link[kRtxC][0]));
    Line(s, "  rtx_uc:                     %-11lld 0", ll(link[kRtxUc][0]));
    Line(s, "  LEFTRS:                     %-11lld 0", ll(link[kLeftrs][0]));
    Line(s, "  minEFTR:                    %-11d 0", std::max(0, c.Rate(0) - 27));
    Line(s, "  errFreeBits:                %-11lld 0", ll(link[kErrFreeBits][0]));
  }
  return s;
}

std::string ThomsonBits(const Ctx &c) {
  std::string s;
  Line(s, "Bitloading (tones 0-%d):", c.m.tone_count() - 1);
  // Prints rows of 32 tones each, with the range of the row at its start. When the line is down
  // every value prints as 0.
  for (int first = 0; first < c.m.tone_count(); first += 32) {
    std::string row;
    char head[32];
    std::snprintf(head, sizeof head, "  tones %4d-%4d:", first, first + 31);
    row = head;
    for (int t = first; t < first + 32; ++t) row += ' ' + std::to_string(c.up() ? c.m.Bits(t) : 0);
    Line(s, "%s", row.c_str());
  }
  Blank(s);
  return s;
}

std::string ThomsonTraffic(int64_t bytes) {  // rounded as the Technicolor CLI rounds
  char buf[32];
  // Uses decimal units and truncates, switching unit at ten of the next one. For example, 9999999
  // bytes print "9999 KB", 10000000 print "10 MB" and 12345678901 print "12 GB".
  if (bytes < 10'000'000) std::snprintf(buf, sizeof buf, "%lld KB", ll(bytes / 1000));
  else if (bytes < 10'000'000'000) std::snprintf(buf, sizeof buf, "%lld MB", ll(bytes / 1'000'000));
  else std::snprintf(buf, sizeof buf, "%lld GB", ll(bytes / 1'000'000'000));
  return buf;
}

std::string ThomsonIflist(const LineModel &m) {
  struct Row {
    const char *name, *group;
    int mtu;
    Pair bytes;
    const char *oper;
  };
  const Row rows[] = {{"loop", "local", 4096, {8711000, 5220000}, "[UP]"},
                      {"Internet", "wan", 1492, m.wan_bytes, "UP"},
                      {"LocalNetwork", "lan", 1456, m.lan_bytes, "[UP]"}};
  std::string s;
  Line(s, "%-37s%-7s%-6s%-11s%-11s%-7s%s", "Interface", "Group", "MTU", "RX", "TX", "Admin", "Oper");
  int index = 1;
  for (const Row &r : rows) {
    std::string name = r.name;
    while (name.size() < 31) name += (name.size() - std::string_view(r.name).size()) % 2 == 0 ? '.' : ' ';
    Line(s, "%-4d%s  %-7s%-6d%-11s%-11s%-7s%s", index++, name.c_str(), r.group, r.mtu, ThomsonTraffic(r.bytes[0]).c_str(),
         ThomsonTraffic(r.bytes[1]).c_str(), "UP", r.oper);
  }
  return s;
}

// ---- adslphxcmd ---------------------------------------------------------------------------

std::string PhxStats(const Ctx &c) {
  const LineModel &m = c.m;
  // As in BroadcomStats, the since-link counters are all zero when the line is not up.
  const Counters link = c.up() ? LinkCounts(m) : Counters{};
  const double on = c.up() ? 1 : 0;
  std::string s;
  Line(s, "%s: ADSL PHY status", c.tool.c_str());
  Line(s, "Status: %s", c.up() ? "Showtime" : "Training");
  Line(s, "Mode:\t\t\t%s", m.vdsl2() ? "VDSL2 Annex B" : "ADSL2+ Annex A");
  Line(s, "Channel:\t\tInterleave, Upstream rate = %d Kbps, Downstream rate = %d Kbps", c.Rate(1), c.Rate(0));
  Line(s, "Link Power State:\tL0");
  Line(s, "Trellis:\t\tU:ON /D:ON");
  Line(s, "Line Status:\t\tNo Defect");
  Line(s, "\t\tDown\t\tUp");
  Line(s, "SNR (dB):\t% .1f\t\t% .1f", m.margin[0] * on, m.margin[1] * on);
  Line(s, "Attn(dB):\t% .1f\t\t% .1f", m.attenuation[0] * on, m.attenuation[1] * on);
  Line(s, "Pwr(dBm):\t% .1f\t\t% .1f", m.power[0] * on, m.power[1] * on);
  Line(s, "Max(Kbps):\t%d\t\t%d", c.Attainable(0), c.Attainable(1));
  Line(s, "Rate (Kbps):\t%d\t\t%d", c.Rate(0), c.Rate(1));
  Line(s, "\t\t\tInterleave");
  Line(s, "Depth:\t\t%d\t\t%d", m.depth[0], m.depth[1]);
  Line(s, "Delay(ms):\t%d\t\t%d", m.vdsl2() ? 0 : 8, m.vdsl2() ? 0 : 2);
  Line(s, "\t\t\tCounters");
  CounterLine(s, "RS:", link[kRs]);
  CounterLine(s, "RSCorr:", link[kFec]);
  Line(s, "RSUnCorr:\t%lld\t\t%lld", ll(link[kRsUncorr][0]), ll(link[kRsUncorr][1]));
  CounterLine(s, "HEC:", link[kHec]);
  // Unlike BroadcomStats, ES, SES and UAS here come from the since-link counters, not from the
  // totals since boot.
  CounterLine(s, "ES:", link[kEs]);
  CounterLine(s, "SES:", link[kSes]);
  CounterLine(s, "UAS:", link[kUas]);
  CounterLine(s, "CRC:", link[kCrc]);
  CounterLine(s, "FEC:", link[kFec]);
  return s;
}

// Cuts a listing down to its first lines, well under the length of a full one.
std::string FirstLines(const std::string &text, int lines) {
  size_t end = 0;
  // Each pass moves end past the next CR LF. If the text has fewer lines than asked for, find
  // returns npos and the whole text is kept.
  for (int i = 0; i < lines && end != std::string::npos; ++i) {
    end = text.find("\r\n", end);
    if (end != std::string::npos) end += 2;
  }
  // Example: for six lines the result ends with the sixth CR LF, which keeps the short text well
  // formed line by line.
  return end == std::string::npos ? text : text.substr(0, end);
}

Reply Statistics(const Ctx &c) {
  Reply r;
  // Marks the reply as the statistics listing even when the short-stats fault has shortened it.
  r.statistics = true;
  const bool short_stats = c.opts.Has(Fault::kShortStats);
  switch (c.opts.family) {
    // The short form differs per family: Broadcom prints its state header, Thomson its first six
    // lines and PHX its first five.
    case Family::kBroadcom: r.text = short_stats ? BroadcomState(c) : BroadcomStats(c); break;
    case Family::kThomson: r.text = short_stats ? FirstLines(ThomsonStats(c), 6) : ThomsonStats(c); break;
    case Family::kPhx: r.text = short_stats ? FirstLines(PhxStats(c), 5) : PhxStats(c); break;
  }
  return r;
}

Reply ToolCommand(const Ctx &c, const std::string &args) {
  // A Thomson modem answers only these three exact argument strings; anything else prints the same
  // syntax error.
  if (c.opts.family == Family::kThomson) {
    if (args == "info expand=enabled") return Statistics(c);
    if (args == "info ginp=yes") return {ThomsonGinp(c)};
    if (args == "debug bitloadinginfo") return {ThomsonBits(c)};
    return {"Syntax error.\r\n"};
  }
  // Both spellings give the full statistics, so replay and short-stats behave the same for either.
  if (args == "info --stats" || args == "info --show") return Statistics(c);
  if (args == "info --Bits") {
    return {ToneTable(c, "Bit Allocation", "%.0f", [](const LineModel &m, int t) { return double(m.Bits(t)); })};
  }
  if (args == "info --SNR") return {ToneTable(c, "SNR", "%.4f", [](const LineModel &m, int t) { return m.Snr(t); })};
  if (args == "info --QLN") return {ToneTable(c, "QLN", "%.4f", [](const LineModel &m, int t) { return m.Qln(t); })};
  if (args == "info --Hlog") return {ToneTable(c, "HLog", "%.4f", [](const LineModel &m, int t) { return m.Hlog(t); })};
  if (args == "info --pbParams") return {PbParams(c)};
  if (args == "info --linediag") return {Linediag(c)};
  if (args == "info --vendor") return {Vendor(c)};
  if (args == "info --vectoring") return {Vectoring(c)};
  if (args == "info" || args == "info --state") return {BroadcomState(c)};
  if (args == "--version") return {Version(c)};
  // rfind with position 0 tests for a prefix, so "configure --snr 5" and the like return an empty
  // reply.
  if (args.rfind("configure", 0) == 0) return {};  // settings taken silently, as the tools do
  // The usage text repeats the tool name exactly as it was typed, without its path.
  return {c.tool + ": invalid option -- '" + args + "'\r\nUsage: " + c.tool + " info [--stats|--show|--state]\r\n"};
}

}  // namespace

std::string BroadcomDuration(int64_t seconds) {
  std::string s;
  // Whole days are split off only when the time is above 86400 s; hours and minutes appear only
  // when non-zero, while seconds always appear. For example, 90061 gives "1 days 1 hours 1 min 1
  // sec" and 59 gives "59 sec".
  const int64_t days = seconds > 86400 ? seconds / 86400 : 0;
  seconds -= days * 86400;
  if (days > 0) s += std::to_string(days) + " days ";
  if (seconds >= 3600) s += std::to_string(seconds / 3600) + " hours ";
  if (seconds % 3600 >= 60) s += std::to_string(seconds % 3600 / 60) + " min ";
  return s + std::to_string(seconds % 60) + " sec";
}

namespace {

// The interface counters as a modem with 32-bit counters prints them.
LineModel Wrapped32(const LineModel &m) {
  // A copy, so the masking affects only this one reply and never the model that goes on to later
  // sessions.
  LineModel w = m;
  for (Pair *p : {&w.wan_bytes, &w.lan_bytes})
    for (int64_t &v : *p) v &= 0xFFFFFFFFll;
  return w;
}

}  // namespace

Reply RunCommand(std::string_view line, const Options &opts, const LineModel &lineModel) {
  std::optional<LineModel> wrapped;
  // The copy is made only when the fault is on; otherwise model refers straight to the caller's
  // LineModel.
  if (opts.Has(Fault::kWrap32)) wrapped = Wrapped32(lineModel);
  const LineModel &model = wrapped ? *wrapped : lineModel;
  const std::vector<std::string_view> words = Words(line);
  // A blank or empty line gets an empty reply.
  if (words.empty()) return {};
  const std::string args = Arguments(words);
  const std::string_view cmd = words[0];
  // Only these three words give the reply with its last flag set, whatever arguments follow them.
  if (cmd == "exit" || cmd == "logout" || cmd == "quit") return {"", false, true};
  if (IsTool(cmd)) {
    // Replays are checked before the model, and the first entry with matching arguments wins.
    for (const Replay &r : opts.replays) {
      if (r.arguments != args) continue;
      // Picks the output for the current session and keeps the last one after that. For example,
      // with three files session 1 gets the first and session 5 gets the third; a session count of
      // 0 is treated as 1.
      const size_t n = size_t(std::max(model.sessions(), 1)) - 1;
      // A replayed text is flagged as statistics only for "info --stats" and "info --show", the
      // same arguments that reach Statistics.
      return {r.outputs[std::min(n, r.outputs.size() - 1)], args == "info --stats" || args == "info --show"};
    }
    // Strips the path so that the tool name printed in headers and errors is the bare name.
    std::string tool(cmd.substr(cmd.rfind('/') == std::string_view::npos ? 0 : cmd.rfind('/') + 1));
    return ToolCommand(Ctx{tool, opts, model}, args);
  }
  if (opts.family == Family::kThomson) {
    // Apart from the tool, a Thomson modem knows only "ip iflist".
    if (cmd == "ip" && args == "iflist") return {ThomsonIflist(model)};
    return {"Unknown command.\r\n"};
  }
  // Accepts at most one argument, and whatever it is, the listing of every interface is printed.
  if ((cmd == "ifconfig" || cmd == "/sbin/ifconfig") && words.size() <= 2) return {Ifconfig(model)};
  if (cmd == "cat" && args == "/proc/uptime") return {ProcUptime(model)};
  if (cmd == "cat" && args == "/proc/net/dev") return {NetDev(model)};
  // Entering a shell from within the shell prints nothing and leaves everything as it was.
  if (cmd == "sh" || cmd == "shell") return {};
  return {"-sh: " + std::string(cmd) + ": not found\r\n"};
}

}  // namespace quellar::modemsim
