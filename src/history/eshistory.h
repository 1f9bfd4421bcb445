#pragma once
// The errored-seconds history: the errored seconds of every hour of today and of up to 100
// earlier days, held and drawn by the bar chart ESChart (hourly view), fed once per
// processed sample from the modem's cumulative ES counters.
//
// Between samples (and across runs, through the settings file) it remembers the raw
// counters of the latest and the previous sample and the date and hour of the last value
// stored. A sample in the same hour adds its growth to that hour; the first sample of the
// next hour stores the growth since the previous sample; a sample after a longer gap stores
// 0 for its hour. A new day moves the history back; a new month first leaves a copy of the
// finished history in "es_data-endofmonth.txt". A clock set back behind the last stored hour
// moves and clears nothing: the samples count into that hour until the clock catches up.
//
// The history outlives the program in "es_data.txt" (replaced whole, so a kill or a full
// disk leaves the previous copy). "es.data", the older name, is read when "es_data.txt" is
// missing and retired by the next save. A file that cannot be read is reported (with what
// was wrong: damaged content, a file that is not a regular file or too large, no permission)
// and set aside (renamed), never overwritten.
//
// Main thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/datetime.h"

namespace quellar {

class Clock;
class EventLog;
class TTraffic;

inline constexpr char kESHistoryFile[] = "es_data.txt";
inline constexpr char kOldESHistoryFile[] = "es.data";
inline constexpr char kESEndOfMonthFile[] = "es_data-endofmonth.txt";

// What is kept between samples, as the settings file stores it ([errors]).
struct ESState {
  int64_t NewUp = 0, NewDown = 0;  // the modem's raw ES counters of the latest sample
  int64_t OldUp = 0, OldDown = 0;  // ... and of the sample before
  int LastYear = 0, LastMonth = 0, LastDay = 0, LastHour = 0;  // LastDay 0: nothing stored yet
  friend bool operator==(const ESState &, const ESState &) = default;
};

// What one sample stored.
struct ESSample {
  uint16_t Up = 0, Down = 0;        // the errored seconds now held for the sample's hour
  int64_t IncUp = 0, IncDown = 0;   // the counters' growth since the previous sample
  bool Stored = false;              // false: the sample only set the base of the next
};

class ESHistory {
 public:
  ESHistory(const Clock &clock, EventLog &log);
  ~ESHistory();

  TTraffic &Chart() { return *chart_; }  // "ESChart"
  const TTraffic &Chart() const { return *chart_; }
  ESState State;

  // The folder (with a trailing separator) of the history files, set at start-up.
  QString Folder;

  // One processed sample at sampleTime; State.NewUp/NewDown hold this sample's counters.
  ESSample RecordErroredSeconds(DateTime sampleTime);

  // Start-up: es_data.txt, or else es.data, into the chart. False when a file was there but
  // could not be read (reported, set aside; the history stays empty).
  bool Load();
  // Writes es_data.txt; after a good save an es.data left from earlier is deleted.
  bool Save();
  // The errored seconds of day `daysAgo`, summed over its 24 hours: {down, up}.
  std::pair<int64_t, int64_t> DayTotals(int daysAgo) const;

 private:
  bool LoadFile(const QString &path);
  uint16_t SameHour(int64_t now, int64_t old, uint16_t stored) const;
  bool NextHour(const QDate &date, int hour) const;

  const Clock &clock_;
  EventLog &log_;
  std::unique_ptr<TTraffic> chart_;
  bool saveFailed_ = false;
  bool clockBehind_ = false;
  bool left_ = false;  // the history file could not be read nor set aside: never written over  // the clock is behind the last stored hour, and that was said
};

}  // namespace quellar
