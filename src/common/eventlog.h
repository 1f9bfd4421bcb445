#pragma once
// The event log: the one running, human-readable record of what happened. Every part of the
// engine reports notable outcomes through LogEvent or LogMessage on the main thread.
//
// The log holds at most 500 lines. The line that passes the bound saves the whole log as the
// text page "EventLog" and starts a new log. When that page cannot be written the entries are
// kept (the failure is said once) and the save is tried again every 500 lines; only after
// 10,000 kept lines do the oldest go, with a line that says how many. Saves report their own
// troubles into this same log; those reports are only appended, never start a further save.

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/clock.h"
#include "common/eventcode.h"
#include "common/snapshotpath.h"

namespace quellar {

class EventLog : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 500;
  // While the overflow page cannot be saved the log keeps its entries, up to this many.
  static constexpr int kMaxKeptLines = 20 * kMaxLines;

  explicit EventLog(const Clock &clock = Clock::System(), QObject *parent = nullptr);

  // Appends "<dd mmm yyyy hh:mm:ss>\t<text of code>". Never fails towards the caller.
  void LogEvent(EventCode code);
  // Sets EventMessage to text, then logs code 54.
  void LogMessage(const QString &text);
  // Appends a line without a time stamp (diagnostic dumps); counts towards the bound.
  void AppendRaw(const QString &line);

  const QStringList &Lines() const { return lines_; }
  QString Text() const { return lines_.join(u'\n'); }

  // The fixed text of a code (with its slot where it has one).
  QString TextFor(EventCode code) const;

  // The snapshot options the saves follow. The log starts with defaults of its own; the
  // owner points it at the shared options, which must outlive the log.
  SnapshotOptions &Options() { return *options_; }
  void UseOptions(SnapshotOptions &shared) { options_ = &shared; }

  // "Save": writes the log to <folder>Eventlog<LogNumber>.txt, replacing a file of that name,
  // sets EventMessage to its path and counts LogNumber up; with uploads on, also
  // Uploads/Eventlog-<stamp>.txt. False (LogNumber unchanged) when the file was not written.
  bool Save();
  // "Save and Clear Now": Save, and empty the log once it is safely on disk.
  bool SaveAndClear();
  void Clear();

  // Text slots, set by the raising part immediately before it raises the event.
  QString EventMessage;
  QString SnapshotName;   // event 29
  QString PublicAddress;  // event 35
  QString FolderName;     // events 43, 44
  QString XmlFileName;    // events 37, 39

 signals:
  void LineAppended(const QString &line);
  void Cleared();

 protected:
  void Append(const QString &line, bool isEvent);

 private:
  bool SaveNumbered();
  void SaveRunning();
  void Overflow();
  QString NumberedPath(const QDateTime &now);

  const Clock &clock_;
  QStringList lines_;
  SnapshotOptions ownOptions_;
  SnapshotOptions *options_ = &ownOptions_;
  bool saving_ = false;              // a save is in progress: its reports only append
  bool muted_ = false;               // drop lines (repeated failures of the running save)
  bool runningSaveFailed_ = false;   // the last rewrite of the running file failed
  bool overflowFailing_ = false;     // the overflow page could not be saved: entries are kept
  qsizetype overflowAt_ = kMaxLines; // the size past which the overflow page is saved
  qsizetype dropped_ = 0;            // entries given up while the overflow page could not be saved
};

}  // namespace quellar
