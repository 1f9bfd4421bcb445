#pragma once
// Snapshots: PNG pictures of the graphs and the text pages written beside them, on demand
// (camera buttons, all active graphs), on the automatic schedule and at exit; and the daily
// clean-up of old ones. Everything runs on the main thread.
//
// The graphs are one table (kSnapshotGraphs): a chart takes part once its owner registers a
// painter for the chart's name, so a new kind of chart is one row plus one painter. Options
// come as a plain struct; the set of checked boxes is read by control name, so the table
// names the boxes that concern each graph and nothing else has to know them.

#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "common/snapshotpath.h"

namespace quellar {

class EventLog;
class GraphDataFiles;

// One picture a camera button (or an all-graphs run) can take.
struct SnapshotGraph {
  const char *button;       // camera button
  const char *chart;        // name of the chart that draws it
  const char *category;     // category folder
  const char *fileName;     // word in the file name
  const char *displayName;  // in "<name> snapshot failed"
  const char *uploadName;   // upload copy: <uploadName><stamp>.png
  const char *showOption;   // the option that makes it active ("" : not in all-graphs runs)
  const char *autosave;     // its autosave box ("" : none)
  const char *webName;      // its image name for the web pages
  int trafficView = -1;     // the traffic row for this view of the traffic graph (-1: not traffic)
};

// In the order of the all-graphs runs, then the graphs only a camera button takes.
std::span<const SnapshotGraph> SnapshotGraphs();

// One text page an automatic run can write.
struct AutoTextPage {
  const char *button;    // its save button
  const char *source;    // the view whose lines are written
  TextPage page;
  const char *autosave;  // the box that includes it in automatic runs
  const char *needs;     // a further box that must be on ("" : none)
};
std::span<const AutoTextPage> AutoTextPages();

// The senders of the all-graphs runs.
inline constexpr char kSnapallBox[] = "SnapallBox";
inline constexpr char kSnapAllConfiguredBox[] = "SnapAllConfiguredBox";

struct SnapshotRunOptions {
  QSet<QString> Checked;     // the control names of the checked boxes the tables name
  bool FirstAtTime = false;  // fixed times of day, else linked to the start of recording
  int IntervalHours = 2;     // TimepersnapshotEdit, or the page length with SameAsBox
  int SnapshotHours = 0;
  int SnapshotMinutes = 0;
  int TrafficView = 0;       // the traffic graph's view: 0 per minute, 1 daily, 2 monthly
  int TrafficSnapView = 0;   // the view automatic traffic snapshots show (PerMinute...)
  bool DeleteOlderBox = false;
  int OlderDays = 7;
  QString WebFolder;         // where the web pages want their images (with "/")
  bool On(const char *name) const { return *name && Checked.contains(QLatin1String(name)); }
};

// The fixed times of day of the FirstAtTime schedule: up to 24, in minutes after midnight.
class SnapshotSchedule {
 public:
  // Times from hours:minutes every interval hours before the end of the day; those more
  // than a minute before now are marked taken.
  void Build(int hours, int minutes, int intervalHours, const QDateTime &now);
  // True (and the entry marked taken) when an untaken time has come; rebuilt on a new date.
  bool Due(int hours, int minutes, int intervalHours, const QDateTime &now);
  const std::vector<int> &Times() const { return times_; }
  // The moment Due next answers true: an untaken time today (earlier than now when one is
  // still owed), else the first time of the next day.
  QDateTime NextTime(int hours, int minutes, int intervalHours, const QDateTime &now) const;

 private:
  std::vector<int> times_;  // minutes after midnight
  std::vector<bool> taken_;
  QDate date_;
  std::array<int, 3> built_{-1, -1, -1};  // hours, minutes, interval it was made for
};

class Snapshots {
 public:
  using Painter = std::function<bool(const QString &file)>;
  using TextSource = std::function<QString(const QString &view)>;

  Snapshots(SnapshotOptions &options, EventLog &log);

  SnapshotRunOptions Options;
  // Draws the named chart into a PNG file; a chart without a painter takes no pictures.
  void SetPainter(const QString &chart, Painter painter) { painters_[chart] = std::move(painter); }
  // Draws the named chart into file through a hidden name in the same folder, renamed over
  // the old picture once complete: a web client sees the old picture or the new one, never
  // part of one. False when the chart has no painter or the picture cannot be written.
  bool PaintWhole(const QString &chart, const QString &file);
  bool HasPainter(const QString &chart) const { return painters_.count(chart) > 0; }
  // A chart that can hand over its picture as an image (drawn here, written elsewhere), and
  // the count of its changes: the web pictures draw again only what changed.
  using Renderer = std::function<QImage()>;
  void SetRenderer(const QString &chart, Renderer renderer) { renderers_[chart] = std::move(renderer); }
  const Renderer *RendererOf(const QString &chart) const {
    auto it = renderers_.find(chart);
    return it == renderers_.end() ? nullptr : &it->second;
  }
  void MarkChanged(const QString &chart) { ++generations_[chart]; }
  uint64_t Generation(const QString &chart) const {
    auto it = generations_.find(chart);
    return it == generations_.end() ? 0 : it->second;
  }
  // Where the all-graphs runs for the web put each picture; PaintWhole when not set.
  std::function<bool(const QString &chart, const QString &file)> PublishForWeb;
  // The lines of a text view, by its name.
  TextSource TextOf;
  // Brings options kept outside the settings (the traffic view, traffic monitoring) up to
  // date before a run.
  std::function<void(SnapshotRunOptions &)> Refresh;
  // Saves graph data when DoSnapshots is given one of the graphs' "Save" buttons.
  GraphDataFiles *GraphData = nullptr;
  // Switches the traffic graph to a view before an automatic traffic snapshot.
  std::function<void(int view)> SelectTrafficView;

  // A camera button, or kSnapallBox / kSnapAllConfiguredBox; forWeb writes the web images.
  void DoSnapshots(const QString &sender, bool forWeb, const QDateTime &now);
  // Writes the page of a text save button.
  bool SaveTextPageOf(const QString &button, const QDateTime &now);

  // One automatic run: the autosave graphs, then the autosave text pages. False when the
  // snapshot folder cannot be written (said once per spell of such runs; the run still
  // counts, so the schedule goes on as if it had been taken).
  bool TakeAutoSnapshots(const QDateTime &now);
  // Called on each tick of the sampling cycle: an automatic run when one is due, and the
  // daily clean-up. True when an automatic run was taken.
  bool Tick(const QDateTime &now);
  // When Tick next has something to do (an automatic run or the clean-up); empty when
  // neither is on the schedule.
  std::optional<QDateTime> NextDue(const QDateTime &now) const;
  // Starting or resuming recording restarts the interval of the linked schedule.
  void RecordingStarted(const QDateTime &now) { lastAuto_ = now; }
  // At exit: all active and/or all configured graphs, as the exit boxes say.
  void OnExit(const QDateTime &now);

  // The daily clean-up of the snapshot folder. True when anything was deleted.
  bool DeleteOldSnapshots(const QDateTime &now);
  // Deletes our own old files (pictures, data files, text pages, event logs) directly in
  // folder, modified before cutOff. True when any was found.
  bool DeleteOldFilesIn(const QString &folder, const QDateTime &cutOff);

 private:
  bool Paint(const SnapshotGraph &g, const QString &file);
  const SnapshotGraph *CameraGraph(const QString &button) const;

  SnapshotOptions &paths_;
  EventLog &log_;
  std::map<QString, Painter> painters_;
  std::map<QString, Renderer> renderers_;
  std::map<QString, uint64_t> generations_;
  SnapshotSchedule schedule_;
  QDateTime lastAuto_;
  QDateTime lastCleanUp_;
  bool folderConfirmed_ = false;
  bool autoFailing_ = false;  // automatic runs find the folder unwritable, and that was said
};

}  // namespace quellar
