#pragma once
// The two long views of the line's errors, as the engine drives them: the daily error
// averages (ErrorDays, "errors1.dat") and the errored-seconds history (ESHistory, ESChart,
// "es_data.txt"), with what the window shows of them and the "AverageErrors" text page.
//
// When things happen (the engine calls in):
//   start      Load: the history file, then errors1.dat (seeding the running totals)
//   each tick  Tick: a new day moves the records back
//   a sample   AddRecordedTime (first step), RecordErroredSeconds (right after the
//              statistics), ShowErrorAverages (the error-averages step)
//   hourly     SaveHistory; every settings autosave and at close also SaveAverages
//
// Main thread only. The views are display values named after the window's controls.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "history/errorhistory.h"
#include "history/eshistory.h"

namespace quellar {

class Clock;
class DisplayValues;
class EventLog;
class SampleSeries;

// The "Set max" choices of the errored-seconds chart (the hourly scale ladder).
inline constexpr int kESMaxValues[] = {10, 20, 40, 100, 200, 400, 1000, 2000, 4000};

class ErrorAverages {
 public:
  ErrorAverages(SampleSeries &series, DisplayValues &display, EventLog &log, const Clock &clock);

  ErrorDays Days;
  ESHistory ES;

  // The errored-seconds alert check (type 4; A = up, B = down). Unwired: no alerts.
  std::function<void(int type, double a, double b)> CheckAlerts;
  // The chosen day's ES rates for the statistics summary: (down, up).
  std::function<void(const QString &down, const QString &up)> SummaryRates;
  // The data store slots of a data-saving sample: the ES growth (down, up) as texts.
  std::function<void(const QString &down, const QString &up)> StoreIncreases;

  // Start-up: the files of `folder` (with a trailing separator), then the views.
  void Load(const QString &folder);
  // errors1.dat, replaced whole. False when it could not be written (logged once).
  bool SaveAverages();
  bool SaveHistory() { return ES.Save(); }

  // A new day moves the records back; NextDayRoll says when that is next due.
  void Tick(DateTime now);
  DateTime NextDayRoll(DateTime now) const { return Days.NextRoll(now); }
  void AddRecordedTime(int periodSeconds) { Days.AddRecordedTime(periodSeconds); }
  // counters: this sample's raw ES counters (down, up), when the statistics had them.
  void RecordErroredSeconds(DateTime sampleTime, std::optional<std::pair<int64_t, int64_t>> counters);
  void ShowErrorAverages();
  // The "AverageErrors" text page: every day's rates, today first.
  QString AveragesText() const;
  // The averages page's copy to the clipboard: the chosen day ("Today" given as today's date)
  // and the rates and totals as the page shows them.
  QString ClipboardText() const;

  // The page's controls.
  void ErrorResetButton1Click();
  void ResetTodayButtonClick();
  void AverageDateBoxChange(int index);
  void DaysAgoEditChange(int daysAgo);
  // ESAutoscale / ESSetMax and the ESMax choice (an index into kESMaxValues).
  void ApplyChartScale(bool setMax, int maxIndex);

 private:
  DisplayValues &display_;
  EventLog &log_;
  const Clock &clock_;
  QString folder_;
  bool saveFailed_ = false;
  bool left_ = false;  // errors1.dat could not be read nor set aside: never written over
};

}  // namespace quellar
