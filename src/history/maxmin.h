#pragma once
// The highest and lowest SNR margins seen, with when they were reached: for the whole line
// (each direction) and for every band of a VDSL2 line. Two small windows show them ("Max and
// Min SNRM values", TMaxminform; "Highest and lowest SNRM per band values", TpbMaxMinForm)
// through display values, and their buttons page the matching time graph so that the moment
// of an extreme is in the middle of the page. Main thread only.

#include <QString>
#include <array>
#include <vector>

#include "common/datetime.h"

namespace quellar {

class DisplayValues;
class TLinechart;
class TSNRMperband;

// One extreme pair. A value equal to the maximum moves the maximum's time to the newer
// sample; one equal to the minimum (and below the maximum) moves the minimum's time.
struct MarginExtremes {
  float Max = 0.0f, Min = 0.0f;
  DateTime MaxTime = 0.0, MinTime = 0.0;  // MaxTime 0: no value yet
  void Update(float v, DateTime t);
};

// One filled row of the per-band window.
struct BandExtremeRow {
  QString Band;  // "U0".."U4", "D0".."D4"
  QString Highest, HighestTime, Lowest, LowestTime;
  DateTime HighTime = 0.0, LowTime = 0.0;  // where the two buttons jump
};

class MaxMin {
 public:
  static constexpr int kRows = 10;

  MaxMin(DisplayValues &display, TLinechart &marginChart, TSNRMperband &upChart, TSNRMperband &downChart);

  MarginExtremes Up, Down;
  std::array<MarginExtremes, 5> BandUp, BandDown;

  // After every margin reading: the clamped margins and the sample time; shows the values.
  void UpdateMarginExtremes(double down, double up, DateTime t);
  // A new recording: the whole-line extremes start again, shown empty (the per-band ones
  // are kept).
  void ClearMarginExtremes();
  // Whether MaxUpbuttonClick(which) has a moment to show: a reading since the recording began.
  bool HasMoment(int which) const;
  // A band margin that has a value (band 0..4).
  void UpdateBandExtremes(int band, bool up, float v, DateTime t);
  // Fills the rows, first every up band whose latest margin has a value, then every such
  // down band, and shows them (the other rows are hidden).
  void ShowBandExtremes(const std::array<float, 5> &latestUp, const std::array<float, 5> &latestDown);
  const std::vector<BandExtremeRow> &Rows() const { return rows_; }

  // MaxUpbuttonClick: which 0..3 = MaxUpTime, MinUpTime, MaxDownTime, MinDownTime.
  void MaxUpbuttonClick(int which);
  // GoButtonClick: row 1..10, its highest or lowest time; a row not filled does nothing.
  void GoButtonClick(int row, bool highest);
  // Page the margin graph, or both band graphs, so that t is in the middle of the page (not
  // before the graph's first point).
  void ShowMomentOnMarginChart(DateTime t);
  void ShowMomentOnBandChart(DateTime t);

  // The display value names of row r (1..10): "pbMaxMinRow<r>" (visibility), "pbBand<r>",
  // "pbHighest<r>", "pbHighestTime<r>", "pbLowest<r>", "pbLowestTime<r>".
  static QString RowName(const char *field, int row);

 private:
  void ShowMarginExtremes();

  DisplayValues &display_;
  TLinechart &marginChart_;
  TSNRMperband &upChart_;
  TSNRMperband &downChart_;
  std::vector<BandExtremeRow> rows_;
};

// The page start that puts t in the middle of a page of pageHours, not before first.
DateTime MomentPageStart(DateTime t, int pageHours, DateTime first);

}  // namespace quellar
