#pragma once
// The figures /metrics reports, and their Prometheus text form (exposition format 0.0.4).
// The main thread fills a LineMetrics after each sample and hands the web server an
// immutable copy; the server's threads only render that copy. A figure no sample has read
// yet stays empty and its metric is left out (never reported as 0).
//
// The names follow the OpenWrt DSL collector so that existing dashboards work; "near" is
// downstream and "far" upstream. Our own figures carry the "quellar_" prefix. Every sample
// carries the line's name as its "line" label, so that one Prometheus scraping several
// Quellars tells their lines apart (and the shipped rules and dashboard group by it).

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quellar {

struct LineStats;

struct DownUp {
  std::optional<double> Down, Up;
};

struct LineMetrics {
  std::string Line;                     // the "line" label; empty: none
  std::optional<bool> Up;               // the latest sample read line statistics
  std::optional<double> UptimeSeconds;  // of the DSL connection
  DownUp DataRate, MaxDataRate;         // bits per second
  DownUp SnrMargin, LineAttenuation, SignalAttenuation, TransmitPower;  // dB
  DownUp InterleaveDepth;
  struct Info {
    std::string Standard, Mode, Profile;
  };
  std::optional<Info> LineInfo;
  DownUp ErroredSeconds, SeverelyErroredSeconds, UnavailableSeconds;  // down = near
  DownUp CrcErrors, HecErrors, FecCorrections;
  // "U0".."D4", kept as the band parameters keep them (float), so each prints as read.
  std::vector<std::pair<std::string, float>> BandMargins;
  std::optional<double> Resyncs;
  double SamplesOk = 0, SamplesFailed = 0;
  std::optional<double> LastSampleTimestamp;  // seconds since the epoch
};

// The figures of the parsed statistics (speeds, margins, attenuation, power, depth, the
// line's mode and the error counters); what the statistics never read stays empty.
void FillFromStats(const LineStats &stats, LineMetrics &m);

// The exposition text: HELP and TYPE lines, then the samples, for every metric with a value.
std::string RenderMetrics(const LineMetrics &m);

// A label value with backslash, double quote and line feed escaped (UTF-8 passes as it is).
std::string EscapeLabelValue(const std::string &value);

}  // namespace quellar
