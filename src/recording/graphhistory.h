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
// is left alone.
//
// A history file holds a day of points or more (about 15 MB at a one-second period), so it
// is written on a worker thread from a copy of the points; the graphs give them up, and the
// event log tells it, only when the file is back whole. Until then no graph is trimmed. The
// rest runs on the main thread.

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "common/datetime.h"
#include "records/graphdata.h"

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
  // Waits for a history file being written, so it is left whole.
  ~GraphHistory();
  GraphHistory(const GraphHistory &) = delete;
  GraphHistory &operator=(const GraphHistory &) = delete;

  GraphHistoryOptions Options;

  // The samples a graph keeps. Gaps in sampling are filled with a point a minute, so a period
  // above a minute counts as one.
  int64_t Share() const;
  // After each sample: trims the graphs that have grown past their share.
  void Trim(const QDateTime &now);
  // True while history files are being written (the trim they belong to is not done yet).
  bool Writing() const { return worker_.joinable(); }

 private:
  // One graph's part of a trim: how many of its oldest points go, and the file they go to.
  struct Cut {
    TLinechart *chart = nullptr;
    int count = 0;
    DateTime first = 0;  // the time of its oldest point when the trim began
    std::optional<GraphDataFiles::OldestPoints> save;
    bool full = false;   // holds twice its share: the points go even when the file fails
    bool written = false;
  };
  int64_t Slack() const;
  void Finish(std::vector<Cut> cuts, const QDateTime &now);

  LineCharts &lines_;
  BandCharts &bands_;
  GraphDataFiles &files_;
  EventLog &log_;
  std::map<const TLinechart *, QDateTime> retryAt_;  // graphs whose history file failed
  QObject context_;     // receives the worker's result on the main thread
  std::thread worker_;  // writes the history files of one trim
};

}  // namespace quellar
