#pragma once
// A made-up but plausible VDSL2 line for the benchmarks: which tones carry data, their HLog,
// QLN, SNR and bits, and the per-tone tables as the modem prints them.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quellar::bench {

inline bool Used(int t) {
  return (t >= 6 && t <= 4083 && !(t > 859 && t < 880) && !(t > 1195 && t < 1216)) || (t >= 4096);
}
inline double Hlog(int t) { return Used(t) ? -(1.5 + 0.95 * std::sqrt(double(t))) + 0.3 * std::sin(t * 1.7) : -96.3; }
inline double Qln(int t) { return Used(t) ? -138 + 3 * std::sin(t / 37.0) + 14 * std::exp(-t / 700.0) : -150.5; }
inline double Snr(int t) { return Used(t) ? std::clamp(-58 + Hlog(t) - Qln(t), 0.0, 54.0) : 0; }
inline int Bits(int t) { return Used(t) ? std::clamp(int((Snr(t) - 15.75) / 3.01), 0, 15) : 0; }

// A table as the modem prints it, up to the prompt.
inline QString Table(const char *caption, int tones, const char *format, double (*value)(int)) {
  QString s = QStringLiteral("xdslctl info --x\nxdslctl: ADSL driver and PHY status\nStatus: Showtime\n"
                             "Last Retrain Reason:\t0\n\nTone number      ") +
              QLatin1String(caption) + u'\n';
  char line[64];
  for (int t = 0; t < tones; ++t) {
    std::snprintf(line, sizeof line, "%4d\t\t", t);
    s += QLatin1String(line);
    std::snprintf(line, sizeof line, format, value(t));
    s += QLatin1String(line) + u'\n';
  }
  return s + QStringLiteral("# ");
}

}  // namespace quellar::bench
