#pragma once
// Graph data files: the points of a time graph written as XML and read back, so a user can
// keep weeks of a graph and look at it again later. Both directions stream, so a file of a
// million points costs little memory: the writer formats its fixed lines straight into a
// buffer, the reader takes a file in exactly that layout line by line and any other file
// through QXmlStreamReader (no document tree).
//
// Layout: the graph's name as root element, one <Sample Number="i"> per point holding
// <Time>, <Downstream>, <Upstream> and <DrawBlank> ("True" or "False"). Times are written
// as local yyyy-MM-dd hh:mm:ss.zzz and numbers with a point, so a file reads back the same
// on any machine and to the millisecond.

#include <QString>
#include <vector>

#include "charts/linechart.h"

namespace quellar {

// The five graphs that keep data files: Name is the root element, the word in the file name
// and in the path by which a chosen file is matched, and the category folder.
struct GraphDataKind {
  const char *name;         // SNRM, ConSpeed, CRC, FEC, Bitswaps
  const char *chart;        // the chart it belongs to
  const char *saveButton;   // its "Save" button
  const char *stopBox;      // save when recording is stopped
  const char *exitBox;      // save at exit
  const char *savedLabel;   // "Saved <time>" after a save
  const char *tempFile;     // where its live points wait during a restore
  float maxYWhenCleared;    // MaxYValue when cleared for a restore
  int decimals;             // of Downstream and Upstream
};
const std::vector<GraphDataKind> &GraphDataKinds();
// The kind whose save button this is, or null.
const GraphDataKind *GraphDataKindOfButton(const QString &button);
// The first kind whose name occurs in path (case-sensitive), or null.
const GraphDataKind *GraphDataKindOfPath(const QString &path);

// Writes points as the file of the graph `name`, replacing any file there only once the new
// one is whole. False when it could not be written.
bool WriteGraphXML(const ChartPoints &points, const GraphDataKind &kind, const QString &file);
bool WriteGraphXML(const std::vector<TChartPoint> &points, const GraphDataKind &kind, const QString &file);
// Only the points [from, to) of a graph.
bool WriteGraphXML(const ChartPoints &points, uint32_t from, uint32_t to, const GraphDataKind &kind,
                   const QString &file);

// A file larger than this is refused before it is read, and a file with more points than
// this is refused when it comes to them: a restore never holds more than a few hundred MB.
inline constexpr qint64 kMaxGraphDataBytes = qint64(1) << 30;
inline constexpr size_t kMaxGraphDataPoints = size_t(1) << 23;

struct GraphDataRead {
  ChartPoints points;
  QString error;  // empty: read whole
};
// Reads the file of graph kind. Refuses (with a message in error, and no points) a file that
// is not a regular file, too large, not XML, damaged, of another graph or without points,
// and one with a value or XML item beyond its bound (it stops there, having read no more).
// Besides our own layout it reads the forms of other installations: times in the system
// locale's or C/English forms, with or without milliseconds, numbers with "." or ",".
// allowEmpty: a file without points is whole (the temporary file of an empty graph).
GraphDataRead ReadGraphXML(const QString &file, const GraphDataKind &kind, bool allowEmpty = false);

}  // namespace quellar

#include <QDateTime>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

#include "common/snapshotpath.h"

namespace quellar {

class EventLog;

// The graph data files of the running program: saving the five graphs, restoring a file into
// its graph for viewing and returning to the live points. The live points of a restored
// graph wait in its temporary file in the snapshot folder, written whole before the graph
// is cleared, so neither a failed read nor a kill while a restore is shown loses them.
class GraphDataFiles {
 public:
  GraphDataFiles(SnapshotOptions &paths, EventLog &log);

  void SetChart(const QString &chart, TLinechart *c) { charts_[chart] = c; }
  // Shows a text in a named label of the window ("Save1", "RestoredLabel", ...).
  std::function<void(const QString &label, const QString &text)> ShowLabel;
  // A message box.
  std::function<void(const QString &text)> Message;

  // The "Save" button of kind: prefix/suffix as snapshots, with ".xml". folderConfirmed:
  // the caller has just checked the snapshot folder.
  void Save(const GraphDataKind &kind, const QDateTime &now, bool folderConfirmed = false);
  // Saves every graph whose box (stop or exit box, by control name) is in checked and that
  // has points.
  void SaveChecked(bool atExit, const QSet<QString> &checked, const QDateTime &now);
  // Before a graph lets its oldest points go: a copy of the first `count` of them and the file
  // of their own they go into, prefix + Name + "-history" + suffix, named as a save's. Main
  // thread; the file is written by Write, which any thread may run. Nothing (with the folder
  // message logged) when the snapshot folder cannot be written.
  struct OldestPoints {
    const GraphDataKind *kind = nullptr;
    QString file;
    std::vector<TChartPoint> points;
    // Replaces the file whole; false when it could not be written (nothing half-written).
    bool Write() const { return WriteGraphXML(points, *kind, file); }
  };
  std::optional<OldestPoints> TakeOldest(const GraphDataKind &kind, int count, const QDateTime &now);
  // The kind a chart keeps files as, or null.
  const GraphDataKind *KindOf(const TLinechart &chart) const;

  // Shows the chosen file in its graph (the first graph name in the path). False, with the
  // graph as it was, when the file cannot be used.
  bool Restore(const QString &file);
  // Puts the live points back into every restored graph.
  bool ReturnToNormal();
  bool AnyRestored() const;
  bool IsRestored(const GraphDataKind &kind) const { return restored_.count(kind.name) > 0; }
  // The first and last times of the file shown in a restored graph (its drag bounds).
  std::pair<DateTime, DateTime> RestoredBounds(const GraphDataKind &kind) const;
  // The same for a chart, when it shows a restored file.
  std::optional<std::pair<DateTime, DateTime>> RestoredBoundsOf(const TLinechart &chart) const;
  // Where the file dialog of "Select XML file" opens.
  QString Folder() const { return SnapshotFolder(paths_); }

  // At start-up: temporary files a killed run left behind are set aside under a new name
  // and reported, so their points can be restored by hand.
  void KeepLeftovers(const QDateTime &now);

 private:
  QString TempPath(const GraphDataKind &kind) const;
  void Fill(const GraphDataKind &kind, TLinechart &chart, const ChartPoints &points, bool autoscale);

  struct Restored {
    QString tempFile;
    DateTime first = 0, last = 0;
  };
  SnapshotOptions &paths_;
  EventLog &log_;
  std::map<QString, TLinechart *> charts_;
  std::map<std::string, Restored> restored_;
};

}  // namespace quellar
