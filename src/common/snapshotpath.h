#pragma once
// Where snapshot-type files go: the snapshot folder, its daily or category sub-folders,
// name or date order, and the "Uploads" copies. Graph snapshots, text pages and the saved
// event logs all follow these rules, so they live in one place.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace quellar {

class EventLog;

// The snapshot options that decide where files go, and the two event-log counters kept
// with them. Filled from the settings; the savers switch DoUploadSS off and count LogNumber up.
struct SnapshotOptions {
  QString SnapDirEdit;      // the snapshot folder
  bool Dateorder = false;   // names begin with the time stamp ("Date order"), else with the name
  bool DailyBox = false;    // one sub-folder per day
  bool CategoryBox = false; // one sub-folder per kind of file
  bool DoUploadSS = false;  // also write an upload copy into "Uploads"
  int LogNumber = 0;        // number of the next saved event log file
  // Rewrite the running event log file after each event (see EventLog).
  bool SaveEventLogAfter = false;
  // Called when a saver has switched DoUploadSS off (the "Uploads" folder could not be made).
  std::function<void()> OnUploadsDisabled;
};

// A file is prefix + name + suffix; folder is where it lands (with a trailing "/").
struct SnapshotPath {
  QString prefix;
  QString suffix;
  QString folder;
};

// The snapshot folder with a trailing "/" (empty when no folder is set).
QString SnapshotFolder(const SnapshotOptions &options);

// Name and folder of a snapshot-type file taken at `now`. With DailyBox the day's folder,
// else with CategoryBox and a non-empty category that category's folder; a folder that
// cannot be created is logged and the snapshot folder used instead.
SnapshotPath MakeSnapshotPath(const SnapshotOptions &options, const QDateTime &now,
                              const QString &category, const QString &extension, EventLog &log);

// Whether a file can be created and deleted in folder; CanWriteToDir also raises "Snapshot
// directory is read-only" when not.
bool IsWritableDir(const QString &folder);
bool CanWriteToDir(const QString &folder, EventLog &log);
// The snapshot folder setting changed to folder: made with its parents (permissions 0775)
// and logged. False, with the reason logged, when it cannot be made; the previous folder
// then stays in use.
bool ChangeSnapshotFolder(const QString &folder, EventLog &log);

// Writes lines, one per line, to path, replacing any file of that name. The old file stays
// whole until the new one is complete.
bool WriteLines(const QString &path, const QStringList &lines);

// Checks the snapshot folder before a save (unless the caller has just confirmed it) and,
// with uploads on, makes sure "Uploads" exists, switching uploads off when it cannot be
// made. False when the snapshot folder cannot be written: nothing may be saved then.
bool PrepareSnapshotFolder(SnapshotOptions &options, EventLog &log, bool folderConfirmed = false);

// The upload copy of a file: <snapshot folder>/Uploads/<uploadName><stamp><extension>,
// named the same way whatever the name order.
QString UploadPath(const SnapshotOptions &options, const QString &uploadName, const QDateTime &now,
                   const QString &extension);

// A text page: the file name between prefix and suffix, its category folder and the name of
// its upload copy (empty: none).
struct TextPage {
  QString name;
  QString category;
  QString uploadName;
};

enum class PageSave { Saved, FolderUnwritable, WriteFailed };

// Saves lines as the text page: PrepareSnapshotFolder, MakeSnapshotPath with ".txt", the
// file, and the upload copy when uploads are on. WriteFailed leaves the report to the
// caller, which knows whether one or many pages were being saved.
PageSave SaveTextPage(SnapshotOptions &options, EventLog &log, const QDateTime &now,
                      const TextPage &page, const QStringList &lines, bool folderConfirmed = false);

}  // namespace quellar
