/*
 * Works out where snapshot-type files are written and saves text pages there. SnapshotFolder gives
 * the configured folder with a trailing "/". MakeSnapshotPath adds the daily or category
 * sub-folder and splits the file name into a prefix and suffix around the caller's name.
 * SaveTextPage runs the steps in order: PrepareSnapshotFolder, MakeSnapshotPath, WriteLines, then
 * the optional upload copy. PrepareSnapshotFolder can switch DoUploadSS off in the shared options,
 * and SaveTextPage reads that flag afterwards to decide on the copy.
 */
#include "common/snapshotpath.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include "common/datetime.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"

namespace quellar {

namespace {

// Appends "/" only when it is missing, so "snaps" and "snaps/" give the same result; an empty
// folder stays empty.
QString WithSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// The sub-folder, created with its parents; the snapshot folder when that fails.
QString SubFolder(const QString &base, const QString &name, const QString &what, EventLog &log) {
  // base already ends in "/", so "snaps/" plus "graphs" gives "snaps/graphs/".
  const QString folder = base + name + u'/';
  if (QDir().mkpath(folder)) return folder;
  log.LogMessage(QStringLiteral("Unable to create ") + what + u' ' + folder);
  // Falling back to the snapshot folder keeps the save going in the main folder instead of failing
  // it.
  return base;
}

}  // namespace

QString SnapshotFolder(const SnapshotOptions &options) { return WithSeparator(options.SnapDirEdit); }

SnapshotPath MakeSnapshotPath(const SnapshotOptions &options, const QDateTime &now,
                              const QString &category, const QString &extension, EventLog &log) {
  const QString stamp = FormatFileStamp(now);
  const QString base = SnapshotFolder(options);
  QString folder = base;
  // With both DailyBox and CategoryBox on, the daily folder wins and the category is ignored.
  if (options.DailyBox) {
    folder = SubFolder(base, FormatIsoDate(ToDateTime(now)), QStringLiteral("daily folder"), log);
  } else if (options.CategoryBox && !category.isEmpty()) {
    folder = SubFolder(base, category, QStringLiteral("category folder"), log);
  }
  // With folder "s/", stamp T and extension ".txt", the page "Stats" becomes "s/T-Stats.txt" in
  // date order and "s/Stats-T.txt" otherwise.
  if (options.Dateorder) return {folder + stamp + u'-', extension, folder};
  return {folder, u'-' + stamp + extension, folder};
}

bool ChangeSnapshotFolder(const QString &folder, EventLog &log) {
  if (!MakeFolder(folder)) {
    log.LogMessage(QStringLiteral("Unable to create new directory \"") + folder +
                   QStringLiteral(". Previous location retained."));
    return false;
  }
  log.LogMessage(QStringLiteral("Snapshots folder is ") + folder);
  return true;
}

bool IsWritableDir(const QString &folder) {
  // A uniquely named probe, so a user's own file called "test" is never touched.
  if (folder.isEmpty()) return false;
  // Qt replaces the XXXXXX with unique characters; auto-removal is off so that remove() reports
  // whether deleting works, and a folder that allows creating but not deleting counts as not
  // writable.
  QTemporaryFile probe(WithSeparator(folder) + QStringLiteral("test.XXXXXX"));
  probe.setAutoRemove(false);
  if (!probe.open()) return false;
  probe.close();
  return probe.remove();
}

bool CanWriteToDir(const QString &folder, EventLog &log) {
  const bool ok = IsWritableDir(folder);
  if (!ok) log.LogEvent(ev::SnapshotDirReadOnly);
  return ok;
}

bool WriteLines(const QString &path, const QStringList &lines) {
  // QSaveFile remembers a failed write() and then makes commit() fail, so the individual writes
  // need no checks.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QString &line : lines) {
    file.write(line.toUtf8());
    // Every line, the last included, gets "\n"; an empty list writes an empty file.
    file.write("\n", 1);
  }
  return file.commit();
}

bool PrepareSnapshotFolder(SnapshotOptions &options, EventLog &log, bool folderConfirmed) {
  const QString folder = SnapshotFolder(options);
  // A folder the caller has just confirmed skips the probe file.
  if (!folderConfirmed && !CanWriteToDir(folder, log)) {
    log.LogMessage(QStringLiteral("Unable to write to snapshots directory"));
    return false;
  }
  if (options.DoUploadSS) {
    const QString uploads = folder + QStringLiteral("Uploads/");
    if (!QDir().mkpath(uploads)) {
      log.LogMessage(QStringLiteral("Unable to create uploads directory ") + uploads +
                     QStringLiteral(". Snapshot uploads disabled."));
      // Switched off in the caller's options so later saves do not retry; the callback lets the
      // settings follow.
      options.DoUploadSS = false;
      if (options.OnUploadsDisabled) options.OnUploadsDisabled();
    }
  }
  return true;
}

QString UploadPath(const SnapshotOptions &options, const QString &uploadName, const QDateTime &now,
                   const QString &extension) {
  // For example "s/" + "Uploads/" + "stats" + stamp + ".txt", with no separator between the name
  // and the stamp.
  return SnapshotFolder(options) + QStringLiteral("Uploads/") + uploadName + FormatFileStamp(now) +
         extension;
}

PageSave SaveTextPage(SnapshotOptions &options, EventLog &log, const QDateTime &now,
                      const TextPage &page, const QStringList &lines, bool folderConfirmed) {
  if (!PrepareSnapshotFolder(options, log, folderConfirmed)) return PageSave::FolderUnwritable;
  const QString ext = QStringLiteral(".txt");
  const SnapshotPath path = MakeSnapshotPath(options, now, page.category, ext, log);
  bool ok = WriteLines(path.prefix + page.name + path.suffix, lines);
  if (options.DoUploadSS && !page.uploadName.isEmpty())
    ok = WriteLines(UploadPath(options, page.uploadName, now, ext), lines) && ok;
  return ok ? PageSave::Saved : PageSave::WriteFailed;
}

}  // namespace quellar
