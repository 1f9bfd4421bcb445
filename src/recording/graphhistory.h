#pragma once
// How much history the time graphs keep. The graphs hold their points compactly (a few bytes
// a point), yet a recording left running for years at a one-second period would still outgrow
// any memory, so each graph keeps its share: the samples of the last "Graphs keep" days
// (GraphHistoryEdit, a year by default) at the sample period, counted in samples rather than
// by the clock, so that a clock set back or forward never drops a point.
//
// After each sample, a graph holding more than its share plus a day (at least a block) lets
// its oldest whole blocks go, down to its share. The five graphs that keep graph data files
// first write those points into a graph data file of their own in the snapshot folder
// ("SNRM-history-<time>.xml" and so on, restorable like any other); a graph whose file cannot
// be written keeps its points and tries again an hour later, until it holds twice its share,
// when they go unsaved. Every drop is told in the event log. A graph showing a restored file
// is left alone. Main thread.

#include <QDateTime>
#include <cstdint>
#include <map>

namespace quellar {

struct BandCharts;
class EventLog;
class GraphDataFiles;
struct LineCharts;
class TLinechart;

struct GraphHistoryOptions {
  int GraphHistoryEdit = 366;  // days
  int SampleRateEdit = 30;     // seconds
};

class GraphHistory {
 public:
  GraphHistory(LineCharts &lines, BandCharts &bands, GraphDataFiles &files, EventLog &log);

  GraphHistoryOptions Options;

  // The samples a graph keeps. Gaps in sampling are filled with a point a minute, so a period
  // above a minute counts as one.
  int64_t Share() const;
  // After each sample: trims the graphs that have grown past their share.
  void Trim(const QDateTime &now);

 private:
  int64_t Slack() const;

  LineCharts &lines_;
  BandCharts &bands_;
  GraphDataFiles &files_;
  EventLog &log_;
  std::map<const TLinechart *, QDateTime> retryAt_;  // graphs whose history file failed
};

}  // namespace quellar
