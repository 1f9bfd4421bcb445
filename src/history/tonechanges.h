#pragma once
// What changed on the line between two per-tone readings: runs of tones where the SNR fell,
// the QLN rose or the HLog moved by at least a threshold over at least a minimum width. The
// window's difference view, the event log line after each reading and `quellar tones --diff`
// all find the same runs here.

#include <QString>
#include <vector>

#include "history/tonehistory.h"

namespace quellar {

// The thresholds, named after the controls that edit them (whole dB and tones).
struct ToneChangeOptions {
  int ToneSNRFallEdit = 3;    // dB
  int ToneQLNRiseEdit = 3;    // dB
  int ToneHLogChangeEdit = 2; // dB, either way
  int ToneWidthEdit = 16;     // tones
};

struct ToneChange {
  int Kind = ttSNR;  // ttSNR, ttQLN or ttHLog
  int First = 0, Last = 0;
  double Db = 0;  // now minus the reference, the mean over the run (negative: fell)
};

// The kHz of a tone's lower edge (4.3125 kHz a tone).
double ToneKHz(int tone);

// The changes from `reference` to `now`, by kind (SNR, QLN, HLog) and tone. Tones either
// reading lacks count as unchanged; a run may hold short gaps (a quarter of the minimum
// width) of tones below the threshold, as single tones of a noisy table drop out of it.
std::vector<ToneChange> FindToneChanges(const ToneReading &now, const ToneReading &reference,
                                        const ToneChangeOptions &options);

// "SNR per tone fell by 4.5 dB over tones 1210–1460 (5.22–6.30 MHz) since 14 Dec 2026 02:10"
QString DescribeToneChange(const ToneChange &change, DateTime since);

}  // namespace quellar
