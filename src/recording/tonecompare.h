#pragma once
// What each per-tone line chart (SNR, QLN, HLog) is compared with, and the comparison drawn:
// the reading the choice names is looked up in the per-tone history after every per-tone
// reading and whenever the choice changes, and handed to the chart as its reference curve
// (or subtracted in its difference view). The window and the headless program share it.

#include <QString>
#include <array>
#include <memory>
#include <cstdint>
#include <vector>

#include "common/datetime.h"

namespace quellar {

class Clock;
class TLinediagchart;
class ToneWatch;
struct ToneCharts;
struct ToneReading;

enum class CompareWith {
  None,
  RecordingStart,  // the first reading of this recording
  BeforeResync,    // the newest reading kept before the last resync
  HourAgo,
  Yesterday,
  WeekAgo,
  MonthAgo,        // 30 days
  Reading,         // a stored reading by its id: a pinned one, or a moment from the history
};

struct ToneComparison {
  CompareWith With = CompareWith::None;
  uint32_t ReadingId = 0;  // for CompareWith::Reading
  bool Difference = false;
  bool operator==(const ToneComparison &) const = default;
};

// One entry of a "Compare with" list.
struct CompareChoice {
  QString Text;
  ToneComparison Comparison;  // Difference unset
};

class ToneCompare {
 public:
  // The charts compared: the SNR, QLN and HLog charts (by ToneTableKind).
  ToneCompare(ToneCharts &charts, ToneWatch &watch, const Clock &clock);
  ~ToneCompare();

  // kind: ttSNR, ttQLN or ttHLog; other kinds are ignored.
  void Set(int kind, const ToneComparison &comparison);
  ToneComparison Get(int kind) const;
  // The reading in use for a chart (0: none found, or the latest reading not kept).
  uint32_t ReferenceId(int kind) const { return Slot(kind) ? Slot(kind)->id : 0; }

  // After a per-tone reading: each chart's reference looked up again.
  void Refresh();

  // The "Compare with" list: the fixed choices, each pinned reading by its name, then every
  // stored reading (newest first) by its time and why it was kept.
  std::vector<CompareChoice> Choices() const;
  // "Pin as reference…": the latest reading pinned under a name; its id, 0 when there is
  // none yet or the name is blank.
  uint32_t PinLatest(const QString &name);

  // The published comparison picture: the latest SNR per tone and the reading the SNR graph
  // is compared with (the start of the recording while it is compared with none), always as
  // two curves, drawn with the SNR graph's size and looks.
  bool SaveComparisonPNG(const QString &file);
  const TLinediagchart &ComparisonChart() const { return *comparison_; }

 private:
  struct ChartSlot {
    int kind;
    TLinediagchart *chart;
    ToneComparison comparison;
    uint32_t id = 0;         // of the reference shown
    DateTime time = 0;
  };
  const ChartSlot *Slot(int kind) const;
  ChartSlot *Slot(int kind);
  void Apply(ChartSlot &slot);
  // The id of the stored reading a choice names, 0 for none.
  uint32_t Lookup(const ToneComparison &c) const;

  ToneWatch &watch_;
  ToneCharts &charts_;
  std::unique_ptr<TLinediagchart> comparison_;
  std::array<ChartSlot, 3> slots_;
};

}  // namespace quellar
