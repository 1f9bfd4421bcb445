#pragma once
// The data store: every sample's raw figures on disk for later analysis, one folder per day.
// Each data-saving sample appends one record line of 141 blank-ended fields to "Stats.log"
// (or replaces "Stats-hh-nn.log" with it, one file per sample), and about once an hour the
// per-tone tables arrive packed one per ZIP archive ("Bits-hh-nn.zip" holding "Bits-hh-nn").
//
// Nothing written here can tear: a record line goes out in one append and a line torn by a
// power cut or a full disk is cut away before the next one; a per-sample file or an archive
// is built under a temporary name and renamed into place. A record goes only into a regular
// file: a FIFO or device in the place of "Stats.log" is refused, never written to. A folder
// or file that cannot be written is reported once, recording goes on, and the next good
// write says so and how much could not be saved meanwhile.
//
// Main thread only; the work of one sample is a few small writes.

#include <QString>
#include <QStringList>

#include "common/datetime.h"

namespace quellar {

class DataStoreRecord;
class EventLog;

// The options the data store reads, named after the controls that edit them.
struct DataStoreOptions {
  bool DoSaveData = false;
  bool Enabled = true;          // data saving is possible with the modem tool in use
  bool MultipleButton = false;  // one statistics file per sample instead of "Stats.log"
  QString DataFolderEdit;       // the data store folder, with a trailing separator
  bool DSbits = true, DSsnr = true, DShlog = true, DSqln = true;
  bool DoUploadData = false;
};

class DataStore {
 public:
  explicit DataStore(EventLog &log);

  DataStoreOptions Options;

  // Start of a sample: decides whether the sample saves data and whether the per-tone
  // tables are due (about once an hour). With saving on, every slot of record reads "0".
  void BeginSample(DateTime now, DataStoreRecord &record);
  // The sample's time is known: the date and time slots take it.
  void SetSampleTime(DateTime sampleTime, DataStoreRecord &record);

  bool SavingThisSample() const { return saving_; }
  bool PerToneTablesDue() const { return saving_ && tablesDue_; }
  DateTime PerToneStoreTime() const { return perToneStoreTime_; }

  // One per-tone table of this sample ("Bits", "SNR", "QLN", "Hlog") into its archive.
  void StorePerToneTable(const QString &table, const QString &text);
  // The record line of this sample (slot 81 becomes "-1"); ends the sample's data-store work.
  void WriteDataStoreRecord(DataStoreRecord &record);
  // What an upload of this sample sends: "Stats.log", then the archives written at this
  // sample whose boxes are on, in the order bit loading, SNR, QLN, HLog.
  QStringList UploadList() const;
  // The day folder of this sample (where the upload list's files lie).
  QString DayFolder() const;

  // The user chose a new folder: created with missing parents; false (folder unchanged,
  // a message logged) when it cannot be.
  bool ChangeFolder(const QString &folder);

  // "Stats-14-05" for a sample at 14:05.
  static QString DataStoreFileName(const QString &name, DateTime sampleTime);
  // One record line: every slot followed by a blank, then a line break.
  static QByteArray RecordLine(const DataStoreRecord &record);

 private:
  QString TargetFolder();
  bool AppendRecord(const QString &path, const QByteArray &line);
  void Failed(const QString &message, const QString &why);
  void Succeeded();

  EventLog &log_;
  bool saving_ = false;
  bool tablesDue_ = false;
  DateTime perToneStoreTime_ = 0;
  bool tablesTaken_ = false;       // this sample took the hour's tables and has stored none yet
  DateTime storeTimeBefore_ = 0;   // the store time before it took them
  DateTime sampleTime_ = 0;
  QStringList archives_;  // the archives written at this sample, by table name
  QStringList tables_;
  bool failing_ = false;        // the last write failed and was reported: quiet until one works
  int lost_ = 0;                // what could not be saved in this spell of failures
  bool folderFailing_ = false;  // the day folder could not be made, and that was reported
};

}  // namespace quellar
