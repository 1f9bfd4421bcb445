#pragma once
// TTraffic: the bar chart of the program, in three views. utHourly shows errored seconds per
// hour over two days (the errored-seconds history), utDaily the traffic of each day of the
// current billing month, utMonthly twelve monthly traffic totals. Besides drawing (into a
// QImage, like the line charts) it keeps the data it shows and turns them into the two text
// layouts the history and the traffic accounting keep on disk; writing and reading the files
// themselves is the owner's job, so this room stays free of file policy.
//
// Everything here runs on the main thread. A setter that changes what is drawn emits Changed.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "charts/chartcolour.h"
#include "common/datetime.h"

namespace quellar {

class Clock;

enum TTrafficType { utHourly, utDaily, utMonthly };
enum TMonths { fmJan, fmFeb, fmMar, fmApr, fmMay, fmJun, fmJul, fmAug, fmSep, fmOct, fmNov, fmDec };
enum TTrafficLegendPosition { lptLeft, lptRight };

class TTraffic : public QObject {
  Q_OBJECT

 public:
  static constexpr int kESDays = 102;      // day 0 (today) .. 101
  static constexpr int kESSavedDays = 101;  // the file keeps days 0..100
  static constexpr int kMaxHourES = 3600;
  static constexpr int kSlotPositions = 49;

  explicit TTraffic(const Clock &clock, QObject *parent = nullptr);

  // ---- errored seconds per hour (hour 1..24; day 0 is today) ----
  // A value above 3600 is stored as 0. Out-of-range days or hours are ignored.
  void SetHourES(int DaysAgo, int Hour, uint32_t Up, uint32_t Down);
  void GetHourES(int DaysAgo, int Hour, uint16_t &Up, uint16_t &Down) const;
  // A new day began: day d moves to day d + Days; days 0..Days-1 become 0.
  void ShiftESDays(int Days);
  void ClearES();
  // The history file's text: `now` as days, then days 0..100 of 24 "up,down" lines each.
  QByteArray ESText(DateTime now) const;
  // Reads that text back; false on any error (what was read so far is kept).
  bool RestoreESText(const QByteArray &text);

  // ---- traffic in MB (month 0 = the current billing month, 1 = the previous one) ----
  void SetDayTraffic(int Month, int Day, int64_t Up, int64_t Down);
  void GetDayTraffic(int Month, int Day, int64_t &Up, int64_t &Down) const;
  // Month 1..12; 12 is the current calendar month. Both values 0 also clears the current
  // month's days.
  void SetMonthTraffic(int Month, int64_t Up, int64_t Down);
  void GetMonthTraffic(int Month, int64_t &Up, int64_t &Down) const;
  void ClearDays();
  // The current month's days become the previous month's; the twelve months move one slot
  // to the left and FirstMonth (with FirstYear) advances by one.
  void NewMonth();
  void ClearAllTraffic();
  // "traffic.txt": 31 lines "curUp,curDown,prevUp,prevDown,monthUp,monthDown".
  QByteArray TrafficText() const;
  // Reads that text back; on any error all traffic data are cleared and false returned.
  bool RestoreTrafficText(const QByteArray &text);

  // ---- scales (read-outs for tests and the hover window) ----
  int64_t HourlyScale() const { return hourlyScale_; }
  int64_t DailyScale() const { return dailyScale_; }
  int64_t MonthlyScale() const { return monthlyScale_; }
  // The left x of bar slot k (1..49) as last drawn; 0 past the last slot.
  int SlotPosition(int k) const { return k >= 1 && k <= kSlotPositions ? slotPos_[size_t(k - 1)] : 0; }

  // ---- properties ----
  TTrafficType GraphType() const { return graphType_; }
  void SetGraphType(TTrafficType v);
  bool Autoscale() const { return autoscale_; }
  void SetAutoscale(bool v);
  uint16_t HourlyMaxY() const { return hourlyMaxY_; }
  void SetHourlyMaxY(uint16_t v);
  uint8_t DaysAgo() const { return daysAgo_; }
  void SetDaysAgo(uint8_t v);
  DateTime ESDate() const { return esDate_; }
  void SetESDate(DateTime v);
  TMonths FirstMonth() const { return firstMonth_; }
  void SetFirstMonth(TMonths v);
  uint16_t FirstYear() const { return firstYear_; }
  void SetFirstYear(uint16_t v);
  uint8_t BillingDay() const { return billingDay_; }
  void SetBillingDay(uint8_t v);
  bool ShowBilling() const { return showBilling_; }
  void SetShowBilling(bool v);
  uint16_t MonthlyLimit() const { return monthlyLimit_; }
  void SetMonthlyLimit(uint16_t v);
  bool MonthlyLimitDownOnly() const { return limitDownOnly_; }
  void SetMonthlyLimitDownOnly(bool v);
  const QString &UpString() const { return upString_; }
  void SetUpString(const QString &v);
  const QString &DownString() const { return downString_; }
  void SetDownString(const QString &v);
  const QString &TotalString() const { return totalString_; }
  void SetTotalString(const QString &v);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v);
  TTrafficLegendPosition LegendPosition() const { return legendPosition_; }
  void SetLegendPosition(TTrafficLegendPosition v);
  void SetColours(TColor up, TColor down, TColor both, TColor limit);
  TColor UpColour() const { return upColour_; }
  TColor DownColour() const { return downColour_; }
  TColor BothColour() const { return bothColour_; }
  TColor LimitColour() const { return limitColour_; }
  void SetTrafficColour(TColor v);
  void SetGraphColour(TColor v);
  int XOffset() const { return xOffset_; }
  void SetXOffset(int v);
  int YOffset() const { return yOffset_; }
  void SetYOffset(int v);
  bool ScaleSnap() const { return scaleSnap_; }
  void SetScaleSnap(bool v);
  void SetSnapSize(int width, int height);
  int SnapWidth() const { return snapWidth_; }
  int SnapHeight() const { return snapHeight_; }
  const QString &VersionString() const { return versionString_; }
  void SetVersionString(const QString &v);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  // ---- drawing ----
  void DrawChart(QImage &image);
  QImage Render();
  // Writes the chart as a PNG (stretched to the snapshot size when ScaleSnap).
  bool SaveToPNG(const QString &FileName);

  // The month slot m (1..12) as (year, month 1..12).
  std::pair<int, int> MonthOfSlot(int m) const;
  // The bar slot under x as last drawn: the first slot 1..30 whose right edge lies beyond x,
  // else 31 (at most 12 in the monthly view).
  int SlotAt(int x, TTrafficType view) const;
  // The hover read-out of the traffic bar under x in the daily or monthly view: the slot's
  // heading (the day and "mmm yyyy" of now, or the month and its year), then "Upstream: " and
  // "Downstream: " with the MB and MiB. Empty for the hourly view.
  QStringList ReadoutLines(int x, TTrafficType view, DateTime now) const;

 signals:
  void Changed();

 private:
  struct Pair64 {
    int64_t up = 0, down = 0;
  };
  struct HourES {
    uint32_t up = 0, down = 0;
  };

  void GrowHourly(int64_t v);
  void RecomputeHourly();
  template <typename T>
  void Assign(T &field, const T &value);

  const Clock &clock_;
  std::array<std::array<HourES, 24>, kESDays> es_{};
  std::array<std::array<Pair64, 31>, 2> days_{};
  std::array<Pair64, 12> months_{};
  int64_t hourlyScale_ = 10, dailyScale_ = 10, monthlyScale_ = 10;
  std::array<int, kSlotPositions> slotPos_{};

  TTrafficType graphType_ = utDaily;
  bool autoscale_ = true;
  uint16_t hourlyMaxY_ = 10;
  uint8_t daysAgo_ = 0;
  DateTime esDate_ = 0;
  TMonths firstMonth_ = fmJan;
  uint16_t firstYear_ = 2012;
  uint8_t billingDay_ = 0;
  bool showBilling_ = false;
  uint16_t monthlyLimit_ = 0;
  bool limitDownOnly_ = false;
  QString upString_, downString_, totalString_;
  bool showLegend_ = true;
  TTrafficLegendPosition legendPosition_ = lptLeft;
  TColor upColour_ = colours::Green;
  TColor downColour_ = colours::Red;
  TColor bothColour_ = RgbToColour(0, 255, 255);
  TColor limitColour_ = RgbToColour(0, 255, 255);
  TColor trafficColour_;
  TColor graphColour_ = colours::LightYellow;
  int xOffset_ = 40;
  int yOffset_ = 50;
  bool scaleSnap_ = false;
  int snapWidth_ = 600;
  int snapHeight_ = 400;
  QString versionString_;
  int width_ = 600;
  int height_ = 400;
};

// The scale ladders: the scale after adding value v to a chart whose scale is `current`.
int64_t GrowHourlyScale(int64_t current, int64_t v);
int64_t GrowTrafficScale(int64_t current, int64_t v);

}  // namespace quellar
