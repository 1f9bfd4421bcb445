#pragma once
// The per-tone history: the bit loading, SNR, QLN and HLog tables of chosen readings, kept in
// "tonehistory.dat" in the configuration folder so the line can be compared with itself over
// weeks. Kept: the first reading of each recording and after each resync, one reading an hour
// (the newest 168 hours), one a day (the newest 101 days) and the readings the user pins, until
// unpinned. Retention counts readings in the order they were taken, never by the clock, so a
// clock step drops nothing and the same file always gives the same readings.
//
// The file is a header and a sequence of records, each appended in one write by a worker
// thread; values are stored as 16-bit fixed point (hundredths of a dB or bit), as differences
// from tone to tone, deflated. A torn last record (kill -9 or a full disk during an append)
// is cut on loading and said in the event log; a file that cannot be read is set aside as
// ".bad" with what could be read of it kept. The layout is in ARCHITECTURE.md.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/datetime.h"

namespace quellar {

class EventLog;

enum ToneTableKind { ttBits, ttSNR, ttQLN, ttHLog, ttTableCount };
// "bits", "snr", "qln", "hlog"; -1 for any other word.
QString ToneTableName(int kind);
int ToneTableFromName(const QString &name);

// Why a reading is kept (a reading can be kept for several reasons).
enum ToneMoment : uint32_t {
  tmRecordingStart = 1,  // the first reading of a recording
  tmResync = 2,          // the first reading after a resync
  tmHourly = 4,
  tmDaily = 8,
  tmPinned = 16,         // named by the user, kept until unpinned
};
// "start", "resync", "hourly", "daily", "pinned", joined with "+".
QString ToneMomentText(uint32_t moments);

struct ToneReading {
  uint32_t Id = 0;  // given by the history, in the order readings were taken
  DateTime Time = 0;
  uint32_t Moments = 0;
  QString Name;  // of a pinned reading
  // Per tone from 0; NaN where the modem reported nothing. Empty: the table was not read.
  std::array<std::vector<float>, ttTableCount> Tables;

  bool Has(int kind) const { return !Tables[size_t(kind)].empty(); }
};

// What the history keeps of each kind (counts of readings).
struct ToneHistoryLimits {
  int Hourly = 7 * 24;
  int Daily = 101;
  int Starts = 101;  // first readings of a recording or after a resync
};

class ToneHistory {
 public:
  static constexpr const char *kFileName = "tonehistory.dat";
  static constexpr int64_t kMaxFileBytes = 256ll << 20;

  // A reading as listed: everything but its tables.
  struct Entry {
    uint32_t Id = 0;
    DateTime Time = 0;
    uint32_t Moments = 0;
    QString Name;
    qint64 Bytes = 0;  // of its record
  };

  ToneHistory(QString configDir, EventLog &log);
  ~ToneHistory();  // waits for the writes still out
  ToneHistory(const ToneHistory &) = delete;
  ToneHistory &operator=(const ToneHistory &) = delete;

  ToneHistoryLimits Limits;

  // Reads the file: every whole record; a torn last one is cut, a damaged file set aside.
  // Read only (the command line, beside a running recorder): the file is left as it is and
  // nothing can be added.
  void Load(bool readOnly = false);
  // Keeps a reading for its moments (a reading with none is not kept); applies the retention
  // and hands the record to the writer. Returns the reading's id, 0 when it was not kept.
  uint32_t Add(ToneReading reading);
  // Pins a stored reading under a name, or unpins it with an empty name. False when no
  // reading has that id.
  bool Pin(uint32_t id, const QString &name);

  const std::vector<Entry> &Entries() const { return entries_; }
  const Entry *Find(uint32_t id) const;
  // The newest reading kept for a moment (any of the bits given), or before a time.
  const Entry *Newest(uint32_t moments) const;
  const Entry *AtOrBefore(DateTime time) const;
  std::optional<ToneReading> Reading(uint32_t id) const;

  // Waits until everything handed to the writer is on disk (or failed), then logs what the
  // writer has to say.
  void Flush();
  // The bytes the file holds once the writes are done (header and live and dead records).
  qint64 FileBytes() const { return fileBytes_; }
  QString Path() const { return path_; }

  // The record layout, for the tests and the fuzzer: one encoded reading, and the readings a
  // file's bytes give (with where its whole records end).
  static QByteArray EncodeReading(const ToneReading &reading);
  struct Parsed {
    std::vector<ToneReading> Readings;  // moments and names as the records leave them
    qint64 GoodBytes = 0;               // header and whole records
    bool HeaderOk = false;
    bool TornTail = false;   // bytes after the whole records that are the start of one
    bool Damaged = false;    // a record that is not whole inside the file
  };
  static Parsed ParseFile(const QByteArray &bytes);

 private:
  struct Stored {
    Entry entry;
    QByteArray tables;  // the encoded tables, as in the record
  };
  class Writer;

  void Keep(Stored stored);
  void ApplyRetention();
  QByteArray Record(const Stored &s) const;
  QByteArray WholeFile() const;
  void DrainWriter();

  QString path_;
  EventLog &log_;
  std::vector<Stored> stored_;
  std::vector<Entry> entries_;
  uint32_t nextId_ = 1;
  bool readOnly_ = false;
  qint64 fileBytes_ = 0;
  qint64 deadBytes_ = 0;
  std::unique_ptr<Writer> writer_;
};

}  // namespace quellar
