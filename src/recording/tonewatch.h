#pragma once
// The per-tone history in a recording: after each per-tone step the tables just read become
// a reading, kept when it is the first of a recording or after a resync, the first of its
// hour or of its day; then compared with the reference in force (the first reading of this
// recording), and each new change logged once ("SNR per tone fell by 4.5 dB over tones ...").

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "history/tonechanges.h"
#include "history/tonehistory.h"

namespace quellar {

class EventLog;
class ToneData;
struct ToneCharts;

class ToneWatch {
 public:
  ToneWatch(const QString &configDir, const ToneCharts &charts, const ToneData &tones, EventLog &log);
  ~ToneWatch();

  ToneChangeOptions Options;
  // A change was logged (for the alert of that kind): its event-log text.
  std::function<void(const QString &)> ChangeFound;

  ToneHistory &History() { return *history_; }
  void Load();
  // Recording starts: the next reading is the first of the recording and the new reference.
  void RecordingStarted();
  // The line retrained: the next reading is the first after the resync.
  void ResyncDetected() { resyncPending_ = true; }
  // After the per-tone step of a good sample.
  void Sample(DateTime time);

  // The latest reading (kept or not) and the reference changes are found against.
  const std::optional<ToneReading> &Latest() const { return latest_; }
  const std::optional<ToneReading> &Reference() const { return reference_; }
  // "Pin as reference…": the latest reading under a name; its id, 0 when there is none.
  uint32_t PinLatest(const QString &name);

 private:
  ToneReading ReadCharts(DateTime time) const;
  void Compare();

  const ToneCharts &charts_;
  const ToneData &tones_;
  EventLog &log_;
  std::unique_ptr<ToneHistory> history_;
  std::optional<ToneReading> latest_, reference_;
  std::vector<ToneChange> reported_;  // against the reference in force
  bool startPending_ = false, resyncPending_ = false;
  int64_t lastHour_ = INT64_MIN, lastDay_ = INT64_MIN;  // slots of the newest hourly and daily readings
};

}  // namespace quellar
