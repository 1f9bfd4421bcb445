/*
 * Finds and words the tone runs where a per-tone table moved between two readings. FindToneChanges
 * makes one pass per kind and direction through FindRuns. FindRuns scans the tones once, grows a
 * run over tones at or past the threshold, tolerates short gaps inside it, and reports the run's
 * mean difference when the run is wide enough. The results are sorted by kind and first tone, and
 * DescribeToneChange turns one result into a log sentence.
 */
#include "history/tonechanges.h"

#include <algorithm>
#include <cmath>

namespace quellar {

double ToneKHz(int tone) { return tone * 4.3125; }

namespace {

// Runs of tones where sign * (now - reference) reaches the threshold.
void FindRuns(const std::vector<float> &now, const std::vector<float> &ref, int kind, int sign, double threshold,
              int width, std::vector<ToneChange> &out) {
  const int tones = int(std::min(now.size(), ref.size()));
  // With the default width of 16, up to 4 below-threshold tones may sit inside a run; with a width
  // of 11 or less the gap allowed is 2.
  const int gap = std::max(2, width / 4);
  auto diff = [&](int t) -> double {
    const float a = now[size_t(t)], b = ref[size_t(t)];
    // A tone missing from either table counts as no change, so it never starts a run but can fill
    // a gap.
    return std::isfinite(a) && std::isfinite(b) ? double(a) - double(b) : 0.0;
  };
  int first = -1, last = -1;
  auto close = [&] {
    // The mean covers every tone from first to last, gap tones included, so it can be smaller than
    // the threshold.
    if (first >= 0 && last - first + 1 >= width) {
      double sum = 0;
      for (int t = first; t <= last; ++t) sum += diff(t);
      out.push_back({kind, first, last, sum / (last - first + 1)});
    }
    first = last = -1;
  };
  for (int t = 0; t < tones; ++t) {
    if (sign * diff(t) < threshold) continue;
    // If tones 100–110 and 114–120 qualify, the gap at t=114 is 3, so they form one 21-tone run. A
    // gap of 5 would close 100–110 instead, and at width 16 that run is too short and is dropped.
    if (first >= 0 && t - last - 1 > gap) close();
    if (first < 0) first = t;
    last = t;
  }
  close();
}

}  // namespace

std::vector<ToneChange> FindToneChanges(const ToneReading &now, const ToneReading &reference,
                                        const ToneChangeOptions &o) {
  std::vector<ToneChange> out;
  const int width = std::max(1, o.ToneWidthEdit);
  auto pass = [&](int kind, int sign, int threshold) {
    if (threshold > 0 && now.Has(kind) && reference.Has(kind))
      FindRuns(now.Tables[size_t(kind)], reference.Tables[size_t(kind)], kind, sign, threshold, width, out);
  };
  pass(ttSNR, -1, o.ToneSNRFallEdit);
  pass(ttQLN, +1, o.ToneQLNRiseEdit);
  pass(ttHLog, -1, o.ToneHLogChangeEdit);
  pass(ttHLog, +1, o.ToneHLogChangeEdit);
  // Stable, so HLog falls and rises come out together in tone order within their kind.
  std::stable_sort(out.begin(), out.end(), [](const ToneChange &a, const ToneChange &b) {
    return a.Kind != b.Kind ? a.Kind < b.Kind : a.First < b.First;
  });
  return out;
}

QString DescribeToneChange(const ToneChange &c, DateTime since) {
  const QString what = c.Kind == ttSNR ? QStringLiteral("SNR per tone")
                       : c.Kind == ttQLN ? QStringLiteral("QLN per tone")
                                         : QStringLiteral("HLog");
  return QStringLiteral("%1 %2 by %3 dB over tones %4\u2013%5 (%6\u2013%7 MHz) since %8")
      .arg(what, c.Db < 0 ? QStringLiteral("fell") : QStringLiteral("rose"))
      .arg(std::fabs(c.Db), 0, 'f', 1)
      .arg(c.First)
      .arg(c.Last)
      .arg(ToneKHz(c.First) / 1000, 0, 'f', 2)
      .arg(ToneKHz(c.Last) / 1000, 0, 'f', 2)
      .arg(FormatDateTime(since).left(17));
}

}  // namespace quellar
