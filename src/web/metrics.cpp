/*
 * Turns parsed line statistics into LineMetrics and renders a LineMetrics as Prometheus exposition
 * text. FillFromStats converts the statistics' text fields with NumberOf and the seen counters
 * with CounterOf, so an unreadable figure stays empty. RenderMetrics walks the families in a fixed
 * order through a Writer. The Writer writes a family's HELP and TYPE lines only when its first
 * sample arrives, so a family without values leaves no lines at all. Number prints each value in
 * the shortest form that reads back as the same value.
 */
#include "web/metrics.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "parsing/linestats.h"

namespace quellar {

namespace {

// A number the statistics hold as text (with the locale's separator); empty when it is not
// one ("Not yet determined", "N/A", "").
std::optional<double> NumberOf(const QString &text) {
  QString t = text.trimmed();
  t.replace(u',', u'.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  // A non-finite result is treated like text that is not a number, so it never becomes a sample.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

DownUp NumbersOf(const QString &down, const QString &up) { return {NumberOf(down), NumberOf(up)}; }

// A counter pair read in some sample; -1 marks a direction the line did not carry.
DownUp CounterOf(const LineStats &s, StatsCounter c) {
  // A counter no sample has seen yields both sides empty.
  if (!s.CounterSeen.test(size_t(c))) return {};
  const NumberPair &p = s.Counter(c);
  DownUp r;
  // Only negative values mean a missing direction, so a real count of 0 is kept and reported.
  if (p.First >= 0) r.Down = p.First;
  if (p.Second >= 0) r.Up = p.Second;
  return r;
}

// The shortest text that reads back as the same value of its own type: a figure read as
// "9.9" prints as 9.9, whether it was kept as a double or as a float (a float widened to a
// double and printed with fixed precision would show as 9.89999961853027).
template <class T>
std::string Number(T v) {
  // These are the spellings the exposition format uses for special values.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Plain digits over the range our figures take (a rate of 36000000 stays 36000000).
  const T size = std::abs(v);
  const std::chars_format format =
      v == 0 || (size >= T(1e-6) && size < T(1e16)) ? std::chars_format::fixed : std::chars_format::scientific;
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, format);
  return std::string(buf, r.ptr);
}

using Labels = std::vector<std::pair<const char *, std::string>>;

class Writer {
 public:
  // The labels every sample begins with.
  explicit Writer(Labels common) : common_(std::move(common)) {}
  // Starts a metric family; its HELP and TYPE lines are written with its first sample.
  void Family(const char *name, const char *type, const char *help) {
    name_ = name;
    type_ = type;
    help_ = help;
    // Resetting this flag defers the header until a sample is written, so an empty family is left
    // out.
    headed_ = false;
  }
  template <class T>
  void Sample(const Labels &labels, T v) {
    if (!headed_) {
      out_ += "# HELP " + name_ + ' ' + help_ + "\n# TYPE " + name_ + ' ' + type_ + '\n';
      headed_ = true;
    }
    out_ += name_;
    // Braces appear only when some label exists, with the common labels first: line "a" and
    // direction down give dsl_datarate{line="a",direction="down"} 16000000.
    if (!labels.empty() || !common_.empty()) {
      out_ += '{';
      bool first = true;
      for (const Labels *set : {&std::as_const(common_), &labels}) {
        for (const auto &[label, value] : *set) {
          if (!first) out_ += ',';
          first = false;
          out_ += std::string(label) + "=\"" + EscapeLabelValue(value) + '"';
        }
      }
      out_ += '}';
    }
    out_ += ' ' + Number(v) + '\n';
  }
  void Sample(double v) { Sample({}, v); }
  void Optional(const std::optional<double> &v) {
    if (v) Sample(*v);
  }
  void Directions(const DownUp &d, const char *label = "direction", const char *down = "down",
                  const char *up = "up", Labels extra = {}) {
    // An empty side is skipped, and the extra labels come before the direction label: errored
    // seconds near 12 gives {line=...,err="errored",loc="near"} 12.
    const std::pair<const std::optional<double> *, const char *> sides[] = {{&d.Down, down}, {&d.Up, up}};
    for (auto [value, word] : sides) {
      if (!*value) continue;
      auto labels = extra;
      labels.emplace_back(label, word);
      Sample(labels, **value);
    }
  }
  // Moving the text out leaves the writer empty.
  std::string Take() { return std::move(out_); }

 private:
  Labels common_;
  std::string out_, name_, type_, help_;
  bool headed_ = false;
};

}  // namespace

std::string EscapeLabelValue(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  // Every other byte, including those of UTF-8 sequences, is copied unchanged.
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

void FillFromStats(const LineStats &s, LineMetrics &m) {
  // Uptime is set only when its text was read, so a missing uptime leaves the metric out.
  if (!s.UptimeText.isEmpty()) m.UptimeSeconds = s.UptimeSeconds;
  // The modem reports kbit/s.
  const auto bits = [](const DownUp &kbps) {
    DownUp r;
    // kbit/s to bit/s: "16000" becomes 16000000, and an empty side stays empty.
    if (kbps.Down) r.Down = *kbps.Down * 1000.0;
    if (kbps.Up) r.Up = *kbps.Up * 1000.0;
    return r;
  };
  m.DataRate = bits(NumbersOf(s.SpeedDownText, s.SpeedUpText));
  m.MaxDataRate = bits(NumbersOf(s.MaxRateDownText, s.MaxRateUpText));
  m.SnrMargin = NumbersOf(s.SnrMarginDownText, s.SnrMarginUpText);
  m.LineAttenuation = NumbersOf(s.AttenuationDown, s.AttenuationUp);
  m.SignalAttenuation = NumbersOf(s.SignalAttenuationDown, s.SignalAttenuationUp);
  m.TransmitPower = NumbersOf(s.PowerDown, s.PowerUp);
  m.InterleaveDepth = NumbersOf(s.InterleaveDepthDown, s.InterleaveDepthUp);
  if (s.ModeClass >= 0 || !s.DslMode.isEmpty()) {
    static const char *const kStandards[] = {"ADSL", "ADSL2+", "VDSL2"};
    LineMetrics::Info info;
    // Only a ModeClass of 0 to 2 names a standard; any other value leaves Standard empty, while
    // Mode is still taken.
    if (s.ModeClass >= 0 && s.ModeClass < 3) info.Standard = kStandards[s.ModeClass];
    info.Mode = s.DslMode.trimmed().toStdString();
    // Only a profile of exactly "N/A" is left empty.
    if (s.Vdsl2Profile != QLatin1String("N/A")) info.Profile = s.Vdsl2Profile.trimmed().toStdString();
    m.LineInfo = info;
  }
  m.ErroredSeconds = CounterOf(s, StatsCounter::ES);
  m.SeverelyErroredSeconds = CounterOf(s, StatsCounter::SES);
  m.UnavailableSeconds = CounterOf(s, StatsCounter::UAS);
  m.CrcErrors = CounterOf(s, StatsCounter::CRC);
  m.HecErrors = CounterOf(s, StatsCounter::HEC);
  m.FecCorrections = CounterOf(s, StatsCounter::FEC);
}

std::string RenderMetrics(const LineMetrics &m) {
  // The "line" label is added to every sample only when the line has a name.
  Writer w(m.Line.empty() ? Labels{} : Labels{{"line", m.Line}});
  w.Family("dsl_up", "gauge", "Whether the latest sample read the line statistics (1) or failed (0).");
  // An unknown Up leaves dsl_up out entirely; a known one prints as 1 or 0.
  if (m.Up) w.Sample(*m.Up ? 1.0 : 0.0);
  w.Family("dsl_uptime_seconds", "gauge", "Time the DSL connection has been up, in seconds.");
  w.Optional(m.UptimeSeconds);
  w.Family("dsl_datarate", "gauge", "Data rate of the connection, in bits per second.");
  w.Directions(m.DataRate);
  w.Family("dsl_max_datarate", "gauge", "Attainable data rate, in bits per second.");
  w.Directions(m.MaxDataRate);
  w.Family("dsl_signal_to_noise_margin_db", "gauge", "Signal to noise margin, in dB.");
  w.Directions(m.SnrMargin);
  w.Family("dsl_line_attenuation_db", "gauge", "Line attenuation, in dB.");
  w.Directions(m.LineAttenuation);
  w.Family("dsl_signal_attenuation_db", "gauge", "Signal attenuation, in dB.");
  w.Directions(m.SignalAttenuation);
  w.Family("dsl_aggregated_transmit_power_db", "gauge", "Aggregated transmit power, in dBm.");
  w.Directions(m.TransmitPower);
  w.Family("dsl_interleave_depth", "gauge", "Interleave depth.");
  w.Directions(m.InterleaveDepth);
  w.Family("dsl_line_info", "gauge", "The line's standard, mode and profile (always 1).");
  if (m.LineInfo)
    w.Sample({{"standard", m.LineInfo->Standard}, {"mode", m.LineInfo->Mode}, {"profile", m.LineInfo->Profile}}, 1.0);
  w.Family("dsl_error_seconds_total", "counter", "Errored, severely errored and unavailable seconds.");
  // Down maps to "near" and up to "far", and each err kind becomes its own pair of samples within
  // one family.
  w.Directions(m.ErroredSeconds, "loc", "near", "far", {{"err", "errored"}});
  w.Directions(m.SeverelyErroredSeconds, "loc", "near", "far", {{"err", "severely errored"}});
  w.Directions(m.UnavailableSeconds, "loc", "near", "far", {{"err", "unavailable"}});
  w.Family("dsl_errors_total", "counter", "CRC and header error code errors.");
  w.Directions(m.CrcErrors, "loc", "near", "far", {{"err", "non pre-emptive crc error"}});
  w.Directions(m.HecErrors, "loc", "near", "far", {{"err", "header error code error"}});
  w.Family("quellar_fec_corrections_total", "counter", "Errors corrected by forward error correction.");
  w.Directions(m.FecCorrections);
  w.Family("dsl_snr_margin_band_db", "gauge", "Signal to noise margin per band, in dB.");
  // The values stay floats here, so Number<float> prints each as read.
  for (const auto &[band, value] : m.BandMargins) w.Sample({{"band", band}}, value);
  w.Family("quellar_resyncs_total", "counter", "Resynchronisations seen since recording started.");
  w.Optional(m.Resyncs);
  w.Family("quellar_samples_total", "counter", "Samples taken, by result.");
  // Both sample totals are always written, even when they are 0.
  w.Sample({{"result", "ok"}}, m.SamplesOk);
  w.Sample({{"result", "failed"}}, m.SamplesFailed);
  w.Family("quellar_last_sample_timestamp_seconds", "gauge", "When the latest sample was taken (Unix time).");
  w.Optional(m.LastSampleTimestamp);
  return w.Take();
}

}  // namespace quellar
