#pragma once
// The sample history of the error counters: one CounterState per counter kind, the running
// totals behind the daily error averages, and the rule for what goes into the time graphs
// (per-sample increases, blank marks, flat stretches over missed minutes).

#include <QString>
#include <array>
#include <functional>

#include "common/datetime.h"
#include "history/counters.h"

namespace quellar {

class EventLog;
class TLinechart;
struct LineCharts;

enum class CounterKind {
  CRC, FEC, HEC, ES, SES, OHFErr, RSCorr,  // the kinds with an operation of their own
  LOS, LOF, LOM, RtxTx, RtxC, RtxUc, LEFTRS,
  OHFErr1, RSCorr1, RSUnCorr1,  // second bearer
  Count
};

// The options the series reads, named after the controls that edit them.
struct SeriesOptions {
  int SampleRateEdit = 30;  // sample period, whole seconds
  bool CRCpm = false;       // CRC alerts checked per minute (else per sample)
  bool FECpm = false;       // FEC alerts likewise
  // Graphs that receive flat points over missed minutes.
  bool DoMargin = true;
  bool DoSpeed = true;
  bool DoCRC = true;
  bool DoSES = true;
  bool DoFEC = true;
  bool DoSwapspermin = true;
};

// The per-sample / per-minute display choice of each error graph (`PerSampleBox<X>`).
enum class PerSampleChoice { C, SES, F, O, R, rtxtx, LEFTRS, rtxc, rtxuc };

// The caption the window shows beside an error graph: the label's name and its text.
struct ChoiceCaption {
  QString Label;
  QString Text;
};

class SampleSeries {
 public:
  SampleSeries(LineCharts &charts, EventLog &log);

  SeriesOptions Options;
  // The alert check (type 2 = CRC, 3 = FEC; A = downstream, B = upstream). Unwired: no alerts.
  std::function<void(int type, double a, double b)> CheckAlerts;

  // Set by the sampling cycle before each sample is parsed.
  DateTime SampleTime = 0;
  bool DrawBlank = false;  // the sample's blank mark; a counter that restarts sets it too
  // Kept from sample to sample.
  DateTime PreviousSampleTime = 0;
  DateTime LastGoodSampleTime = 0;
  double PrevSwapsDown = 0;  // bit-swap counters of the previous sample
  double PrevSwapsUp = 0;
  bool GInpEnabled = false;  // decided by the parser each sample; the G.INP graphs follow it

  LineCharts &Charts() { return charts_; }
  CounterState &State(CounterKind kind) { return states_[static_cast<size_t>(kind)]; }
  const CounterState &State(CounterKind kind) const { return states_[static_cast<size_t>(kind)]; }

  // One counter reading (downstream, upstream) of this sample: forms the increases since the
  // previous reading and stores the reading as the new base. CRC, FEC, HEC, ES and SES also
  // add to the running totals; CRC, FEC and SES plot their increases; CRC and FEC run the
  // alert check. Other kinds only count; their graphs are fed by the caller.
  CounterIncrease Count(CounterKind kind, double down, double up);

  // A point of this sample (its time and blank mark) on a graph.
  void Plot(TLinechart &chart, double up, double down);

  // A graph's per-sample choice changed: its per-minute factor, PerSample and caption.
  ChoiceCaption ApplyPerSampleChoice(PerSampleChoice choice, bool perSample);

  // Called before each sample and on resume: when more than two sample periods have passed
  // since the last good sample, each graph gets one blank point per missed minute repeating
  // its last values, and the counters forget their previous readings so that the sample
  // after the gap counts nothing.
  void FillMissedMinutes(DateTime now);

  // Stop and Pause: the bit-swap rate restarts from the next reading.
  void ClearSwapCounters() { PrevSwapsDown = PrevSwapsUp = 0; }

 private:
  LineCharts &charts_;
  EventLog &log_;
  std::array<CounterState, static_cast<size_t>(CounterKind::Count)> states_{};
};

}  // namespace quellar
