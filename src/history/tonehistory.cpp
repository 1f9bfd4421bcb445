/*
 * Stores chosen per-tone readings in one append-only file and keeps each kept reading's encoded
 * tables in memory. Each reading becomes a framed record (magic, length, CRC-32, body) whose
 * tables are fixed-point tone-to-tone differences deflated with zlib; pin records later rename or
 * unpin a reading by id. Add and Pin update memory first, then hand the record to a Writer thread
 * that appends it. ApplyRetention drops readings whose marks have run out and asks the Writer to
 * replace the whole file once enough dead bytes pile up. Load parses the file back through
 * ParseFile, cuts a torn tail or sets a damaged file aside, and DrainWriter turns a failed append
 * into a whole-file rewrite from memory.
 */
#include "history/tonehistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "common/boundedfile.h"
#include "common/eventlog.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

constexpr char kHeader[8] = {'Q', 'L', 'T', 'O', 'N', 'E', 'S', '1'};
constexpr uint32_t kRecordMagic = 0x52485451;  // "QTHR" little-endian
constexpr int kFrame = 12;                     // magic, body length, CRC-32 of the body
constexpr uint32_t kMaxBody = 1u << 20;        // 4 tables of 8192 tones deflate far below this
constexpr int kMaxTones = 8192;
constexpr uint8_t kReadingRecord = 1, kPinRecord = 2;
// The one int16 that marks a missing (NaN) value; EncodeTable clamps real values to ±32767 so they
// never reach it.
constexpr int16_t kNoValue = std::numeric_limits<int16_t>::min();
// 12.34 dB is stored as 1234, so the stored range is ±327.67.
constexpr float kScale = 100.0f;  // hundredths

// ---- little-endian writing and bounded reading ----

template <typename T>
void Put(QByteArray &out, T v) {
  T le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char *>(&le), sizeof le);
}
void PutDouble(QByteArray &out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Put<uint64_t>(out, bits);
}
void PutText(QByteArray &out, const QString &text) {
  // Text is cut to 1024 UTF-8 bytes so its length always fits the 16-bit count written before it.
  const QByteArray utf8 = text.toUtf8().left(1024);
  Put<uint16_t>(out, uint16_t(utf8.size()));
  out += utf8;
}

// A bounded cursor over a byte range. The first read past the end clears ok, and every later read
// then returns zero or empty, so a parser can read a whole record and check ok once.
struct Reader {
  const char *p;
  const char *end;
  bool ok = true;
  template <typename T>
  T Get() {
    if (!ok || end - p < qsizetype(sizeof(T))) return ok = false, T{};
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return qFromLittleEndian(v);
  }
  double GetDouble() {
    const uint64_t bits = Get<uint64_t>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  QByteArray Bytes(qsizetype n) {
    if (!ok || n < 0 || end - p < n) return ok = false, QByteArray();
    QByteArray b(p, n);
    p += n;
    return b;
  }
  // Reads a 16-bit byte count, then that many UTF-8 bytes; a count that runs past the end fails
  // the reader.
  QString Text() { return QString::fromUtf8(Bytes(Get<uint16_t>())); }
};

// ---- one table: fixed point, tone-to-tone differences with their low and high bytes apart
// (neighbouring tones differ little, so the high bytes are mostly 0 or 0xFF), deflated ----

QByteArray EncodeTable(const std::vector<float> &values) {
  const size_t n = std::min(values.size(), size_t(kMaxTones));
  QByteArray plain(qsizetype(2 * n), '\0');
  int16_t prev = 0;
  for (size_t i = 0; i < n; ++i) {
    const float v = values[i];
    const int16_t q = std::isnan(v) ? kNoValue
                                    : int16_t(std::clamp(std::lround(double(v) * kScale), -32767l, 32767l));
    // The subtraction wraps in uint16, so any step fits in two bytes, including steps to and from
    // kNoValue. For example, 10.00 then 10.05 give q values 1000 and 1005, so the differences are
    // 1000 (0x03E8) and 5.
    const uint16_t d = uint16_t(uint16_t(q) - uint16_t(prev));
    prev = q;
    // All low bytes come first and all high bytes after them, so the long stretches of 0 or 0xFF
    // high bytes sit together for deflate.
    plain[qsizetype(i)] = char(d & 0xFF);
    plain[qsizetype(n + i)] = char(d >> 8);
  }
  uLongf size = compressBound(uLong(plain.size()));
  QByteArray packed(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
            uLong(plain.size()), 6);
  packed.resize(qsizetype(size));
  return packed;
}

// Undoes EncodeTable for a known tone count. It fails unless zlib succeeds and yields exactly
// 2*tones bytes, so a table whose count and data disagree is refused.
bool DecodeTable(const QByteArray &packed, int tones, std::vector<float> &out) {
  QByteArray plain(qsizetype(2 * tones), '\0');
  uLongf size = uLongf(plain.size());
  if (uncompress(reinterpret_cast<Bytef *>(plain.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                 uLong(packed.size())) != Z_OK ||
      size != uLongf(plain.size()))
    return false;
  out.assign(size_t(tones), 0.0f);
  uint16_t q = 0;
  for (int i = 0; i < tones; ++i) {
    // A running sum modulo 2^16 restores each fixed-point value from its difference.
    q = uint16_t(q + (uint8_t(plain[i]) | uint16_t(uint8_t(plain[tones + i]) << 8)));
    out[size_t(i)] = int16_t(q) == kNoValue ? std::numeric_limits<float>::quiet_NaN() : float(int16_t(q)) / kScale;
  }
  return true;
}

// Lays out a count byte, then for each present table its kind, tone count, packed length and
// packed bytes; empty tables are left out.
QByteArray EncodeTables(const ToneReading &r) {
  QByteArray out;
  uint8_t count = 0;
  for (int k = 0; k < ttTableCount; ++k) count += r.Has(k);
  Put<uint8_t>(out, count);
  for (int k = 0; k < ttTableCount; ++k) {
    if (!r.Has(k)) continue;
    const QByteArray packed = EncodeTable(r.Tables[size_t(k)]);
    Put<uint8_t>(out, uint8_t(k));
    Put<uint16_t>(out, uint16_t(std::min(r.Tables[size_t(k)].size(), size_t(kMaxTones))));
    Put<uint32_t>(out, uint32_t(packed.size()));
    out += packed;
  }
  return out;
}

// Reads the tables part of a reading record; with `values` off only checks its frame.
bool DecodeTables(Reader &in, ToneReading *into) {
  // With a null into, each table's bytes are skipped without inflating them.
  const int count = in.Get<uint8_t>();
  for (int i = 0; i < count && in.ok; ++i) {
    const int kind = in.Get<uint8_t>();
    const int tones = in.Get<uint16_t>();
    const QByteArray packed = in.Bytes(in.Get<uint32_t>());
    // A kind past the enum or a tone count above kMaxTones marks the record bad; the reader has
    // already checked the byte range.
    if (!in.ok || kind >= ttTableCount || tones > kMaxTones) return false;
    if (into && !DecodeTable(packed, tones, into->Tables[size_t(kind)])) return false;
  }
  return in.ok;
}

QByteArray Frame(const QByteArray &body) {
  QByteArray out;
  out.reserve(kFrame + body.size());
  Put<uint32_t>(out, kRecordMagic);
  Put<uint32_t>(out, uint32_t(body.size()));
  Put<uint32_t>(out, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
  return out + body;
}

// When ParseFile replays a pin record, it names the reading with that id, and an empty name unpins
// it.
QByteArray PinRecord(uint32_t id, const QString &name) {
  QByteArray body;
  Put<uint8_t>(body, kPinRecord);
  Put<uint32_t>(body, id);
  PutText(body, name);
  return Frame(body);
}

// The body holds a type byte, the id, the time as raw double bits, the moments, the name, and then
// the tables part. Keep calls this with empty tables to size the record.
QByteArray ReadingBody(const ToneHistory::Entry &e, const QByteArray &tables) {
  QByteArray body;
  Put<uint8_t>(body, kReadingRecord);
  Put<uint32_t>(body, e.Id);
  PutDouble(body, e.Time);
  Put<uint32_t>(body, e.Moments);
  PutText(body, e.Name);
  return body + tables;
}

}  // namespace

// Names follow the enum order; a kind outside the enum gives an empty string.
QString ToneTableName(int kind) {
  static const char *const kNames[] = {"bits", "snr", "qln", "hlog"};
  return kind >= 0 && kind < ttTableCount ? QString::fromLatin1(kNames[kind]) : QString();
}

// Case-insensitive, so "SNR" and "snr" both give ttSNR.
int ToneTableFromName(const QString &name) {
  for (int k = 0; k < ttTableCount; ++k)
    if (name.compare(ToneTableName(k), Qt::CaseInsensitive) == 0) return k;
  return -1;
}

// Words come in a fixed order whatever the bits: 4|16 gives "hourly+pinned", and 0 gives an empty
// string.
QString ToneMomentText(uint32_t moments) {
  static const std::pair<uint32_t, const char *> kNames[] = {
      {tmRecordingStart, "start"}, {tmResync, "resync"}, {tmHourly, "hourly"}, {tmDaily, "daily"}, {tmPinned, "pinned"}};
  QStringList words;
  for (auto [bit, name] : kNames)
    if (moments & bit) words << QString::fromLatin1(name);
  return words.join(u'+');
}

// ---- the writer: appends and replacements, in order, on a thread of its own ----

class ToneHistory::Writer {
 public:
  // The thread starts in the initializer list; because thread_ is the last member, every other
  // member exists before Run touches it.
  explicit Writer(QString path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  // Run returns only once the queue is empty, so destruction writes every queued job before the
  // join returns.
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Append(QByteArray bytes) { Post({false, std::move(bytes)}); }
  void Replace(QByteArray whole) { Post({true, std::move(whole)}); }
  // Returns once no job is queued and none is in progress; busy_ covers the job Run has already
  // popped.
  void Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }
  // What the writer has to say since the last call, and whether the file must be written
  // whole again (an append failed, so the file lacks a record).
  QStringList TakeMessages(bool &rewrite) {
    std::lock_guard lock(mutex_);
    rewrite = std::exchange(rewrite_, false);
    return std::exchange(messages_, {});
  }

 private:
  struct Job {
    bool replace;
    QByteArray data;
  };
  void Post(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }
  // Jobs run in posting order, so a Replace overwrites the appends queued before it, and an append
  // queued after a Replace lands on the new file.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything written
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      // The mutex is released during the disk write so Post, Wait and TakeMessages do not wait on
      // I/O.
      lock.unlock();
      QString problem;
      const bool ok = job.replace ? WriteFileAtomically(path_, job.data, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                                                        &problem)
                                  : AppendWhole(job.data, problem);
      lock.lock();
      busy_ = false;
      // Every failure asks for a whole rewrite, but only the first failure of a streak and the
      // first success after it add a message, so repeated failures do not flood the log.
      if (!ok) {
        rewrite_ = true;
        if (!failing_) messages_ << QStringLiteral("Per-tone history: cannot write %1: %2").arg(path_, problem);
        failing_ = true;
      } else if (failing_) {
        failing_ = false;
        messages_ << QStringLiteral("Per-tone history: %1 is written again").arg(path_);
      }
      if (jobs_.empty()) idle_.notify_all();
    }
  }
  // One write to the end of a regular file; a short write is taken back, so the file never
  // keeps half a record behind which later records would be lost.
  bool AppendWhole(QByteArray data, QString &problem) {
    // O_APPEND puts the record at the current end, O_NOFOLLOW refuses a symlink at the path, and a
    // new file is created readable only by its owner.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return problem = QString::fromLocal8Bit(std::strerror(errno)), false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
      problem = NotRegularProblem(st.st_mode);
      ok = false;
    }
    if (ok) {
      // A file that is still empty gets the header in the same write, so the first record never
      // lands in a headerless file.
      if (st.st_size == 0) data.prepend(kHeader, sizeof kHeader);
      ssize_t n;
      do n = ::write(fd, data.constData(), size_t(data.size()));
      while (n < 0 && errno == EINTR);
      // A partial write is cut back to the size the file had before it; a write of zero bytes
      // leaves nothing to cut.
      if (n != ssize_t(data.size())) {
        problem = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("the disk is full");
        if (n > 0 && ::ftruncate(fd, st.st_size) != 0) problem += QStringLiteral(" (a part of a record is left)");
        ok = false;
      }
    }
    ::close(fd);
    return ok;
  }

  QString path_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  bool stop_ = false, busy_ = false, rewrite_ = false, failing_ = false;
  QStringList messages_;
  std::thread thread_;  // last: starts once everything above is there
};

// ---- the history ----

ToneHistory::ToneHistory(QString configDir, EventLog &log)
    : path_(configDir + (configDir.endsWith(u'/') ? QString() : QStringLiteral("/")) + QLatin1String(kFileName)),
      log_(log),
      writer_(std::make_unique<Writer>(path_)) {}

// Destroying the writer runs its queue to the end first.
ToneHistory::~ToneHistory() { writer_.reset(); }

QByteArray ToneHistory::EncodeReading(const ToneReading &reading) {
  // Bytes stays 0 here; only Keep computes it, and the frame does not carry it.
  Entry e{reading.Id, reading.Time, reading.Moments, reading.Name, 0};
  return Frame(ReadingBody(e, EncodeTables(reading)));
}

ToneHistory::Parsed ToneHistory::ParseFile(const QByteArray &bytes) {
  Parsed out;
  // An empty file is neither damaged nor headed. Any other file without the exact 8-byte header is
  // damaged, and nothing of it is read.
  if (bytes.size() < qsizetype(sizeof kHeader) || std::memcmp(bytes.constData(), kHeader, sizeof kHeader) != 0) {
    out.Damaged = !bytes.isEmpty();
    return out;
  }
  out.HeaderOk = true;
  qsizetype at = sizeof kHeader;
  out.GoodBytes = at;
  while (at < bytes.size()) {
    Reader frame{bytes.constData() + at, bytes.constData() + bytes.size()};
    const uint32_t magic = frame.Get<uint32_t>(), length = frame.Get<uint32_t>(), crc = frame.Get<uint32_t>();
    const qsizetype left = bytes.size() - at;
    // Fewer than 12 bytes left, or a plausible frame whose body runs past the end, is a record cut
    // off by the end of the file.
    if (!frame.ok || (magic == kRecordMagic && length <= kMaxBody && qsizetype(length) > left - kFrame)) {
      out.TornTail = true;  // the start of a record the file ends in
      return out;
    }
    const QByteArray body = frame.Bytes(length);
    const bool last = at + kFrame + qsizetype(length) == bytes.size();
    if (magic != kRecordMagic || length > kMaxBody ||
        crc != uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())))) {
      // A last record whose bytes did not all reach the disk is torn; anywhere else the file
      // is damaged.
      (last && magic == kRecordMagic ? out.TornTail : out.Damaged) = true;
      return out;
    }
    Reader in{body.constData(), body.constData() + body.size()};
    const uint8_t type = in.Get<uint8_t>();
    if (type == kReadingRecord) {
      ToneReading r;
      r.Id = in.Get<uint32_t>();
      r.Time = in.GetDouble();
      r.Moments = in.Get<uint32_t>();
      r.Name = in.Text();
      // Id 0 is never handed out and a non-finite time cannot be ordered, so either one marks the
      // record bad.
      if (!in.ok || !DecodeTables(in, &r) || r.Id == 0 || !std::isfinite(r.Time)) {
        out.Damaged = true;
        return out;
      }
      out.Readings.push_back(std::move(r));
    } else if (type == kPinRecord) {
      const uint32_t id = in.Get<uint32_t>();
      const QString name = in.Text();
      if (!in.ok) {
        out.Damaged = true;
        return out;
      }
      // A pin applies to readings earlier in the file with that id; replaying pin records in order
      // leaves the last name given.
      for (ToneReading &r : out.Readings) {
        if (r.Id != id) continue;
        r.Name = name;
        r.Moments = name.isEmpty() ? r.Moments & ~uint32_t(tmPinned) : r.Moments | tmPinned;
      }
    }  // other types: written by a later version, skipped
    // GoodBytes advances only past records read whole, so on a torn tail or damage it stays at the
    // end of the last good record.
    at += kFrame + qsizetype(length);
    out.GoodBytes = at;
  }
  return out;
}

void ToneHistory::Load(bool readOnly) {
  // Pending writes are finished first, so the file read is the one the writer left.
  Flush();
  readOnly_ = readOnly;
  stored_.clear();
  entries_.clear();
  deadBytes_ = 0;
  fileBytes_ = 0;
  const BoundedRead file = ReadRegularFile(path_, kMaxFileBytes);
  if (file.status == BoundedRead::Status::Missing) return;
  const Parsed parsed = file.Ok() ? ParseFile(file.data) : Parsed{};
  for (const ToneReading &r : parsed.Readings) {
    // The tables are re-encoded from the decoded values, not copied from the file's bytes.
    Stored s{{r.Id, r.Time, r.Moments, r.Name, 0}, EncodeTables(r)};
    // Ids continue after the highest id in the file, so new readings do not reuse one.
    nextId_ = std::max(nextId_, r.Id + 1);
    Keep(std::move(s));
  }
  fileBytes_ = parsed.GoodBytes;
  // In read-only mode retention trims only the list in memory, because ApplyRetention skips the
  // rewrite while readOnly_ is set.
  if (readOnly_) {
    ApplyRetention();
    return;
  }
  // An unreadable file, a damaged record or a wrong header moves the file aside; a new file is
  // queued only when some reading survived.
  if (!file.Ok() || parsed.Damaged || !parsed.HeaderOk) {
    // Kept for the user to look at; what could be read goes into a new file.
    const QString aside = SetFileAside(path_);
    log_.LogMessage(QStringLiteral("Per-tone history: %1 %2; set aside as %3, %4 readings kept")
                        .arg(path_, file.Ok() ? QStringLiteral("is damaged") : file.problem,
                             aside.isEmpty() ? QStringLiteral("(could not be moved)") : aside)
                        .arg(stored_.size()));
    fileBytes_ = 0;
    if (!stored_.empty()) {
      const QByteArray whole = WholeFile();
      fileBytes_ = whole.size();
      writer_->Replace(whole);
    }
  } else if (parsed.TornTail) {
    // For example, a 10000-byte file whose whole records end at 9000 loses 1000 bytes here, and
    // the next append continues after the last good record.
    const qint64 cut = file.data.size() - parsed.GoodBytes;
    QFile f(path_);
    const bool ok = f.resize(parsed.GoodBytes);
    log_.LogMessage(QStringLiteral("Per-tone history: the last record of %1 was incomplete (%2 bytes) and %3; %4 readings kept")
                        .arg(path_)
                        .arg(cut)
                        .arg(ok ? QStringLiteral("was cut") : QStringLiteral("could not be cut: ") + f.errorString())
                        .arg(stored_.size()));
  }
  ApplyRetention();
}

void ToneHistory::Keep(Stored s) {
  // The record size is the 12-byte frame, the body without tables and the stored tables;
  // ApplyRetention adds it to deadBytes_ once the reading is dropped.
  s.entry.Bytes = kFrame + ReadingBody(s.entry, {}).size() + s.tables.size();
  stored_.push_back(std::move(s));
}

uint32_t ToneHistory::Add(ToneReading reading) {
  // A reading with no moment, or any reading while read only, is not kept and gives id 0.
  if (reading.Moments == 0 || readOnly_) return 0;
  if (!reading.Has(ttBits) && !reading.Has(ttSNR) && !reading.Has(ttQLN) && !reading.Has(ttHLog)) return 0;
  // An unnamed reading cannot carry the pinned mark, since only a name can later unpin it.
  if (reading.Name.isEmpty()) reading.Moments &= ~uint32_t(tmPinned);
  reading.Id = nextId_++;
  Stored s{{reading.Id, reading.Time, reading.Moments, reading.Name, 0}, EncodeTables(reading)};
  Keep(std::move(s));
  const QByteArray record = Record(stored_.back());
  // The header is counted once, with the first record of an empty file, matching the prepend in
  // AppendWhole.
  fileBytes_ += record.size() + (fileBytes_ == 0 ? qint64(sizeof kHeader) : 0);
  writer_->Append(record);
  // Retention runs after the append is queued, so the record of a reading dropped at once is still
  // written and counted dead.
  ApplyRetention();
  // Picks up failures of earlier writes; the write just queued may not have finished yet.
  DrainWriter();
  return reading.Id;
}

bool ToneHistory::Pin(uint32_t id, const QString &name) {
  auto it = std::find_if(stored_.begin(), stored_.end(), [id](const Stored &s) { return s.entry.Id == id; });
  if (it == stored_.end() || readOnly_) return false;
  it->entry.Name = name;
  it->entry.Moments = name.isEmpty() ? it->entry.Moments & ~uint32_t(tmPinned) : it->entry.Moments | tmPinned;
  const QByteArray record = PinRecord(id, name);
  fileBytes_ += record.size();
  deadBytes_ += record.size();  // a pin record is folded into its reading at the next rewrite
  writer_->Append(record);
  ApplyRetention();
  DrainWriter();
  return true;
}

// Counts back from the newest reading: past its count a kind's mark is taken off, and a
// reading left with no mark is dropped. When the dropped records outweigh the kept ones the
// file is written again whole.
void ToneHistory::ApplyRetention() {
  // For example, with Limits.Hourly 168, walking from the newest reading, the 169th hourly-marked
  // reading loses its hourly bit. It is dropped unless it is also daily, a start or resync, or
  // pinned. The pinned mark is never taken off here.
  int hourly = 0, daily = 0, starts = 0;
  for (auto it = stored_.rbegin(); it != stored_.rend(); ++it) {
    uint32_t &m = it->entry.Moments;
    if ((m & tmHourly) && ++hourly > Limits.Hourly) m &= ~uint32_t(tmHourly);
    if ((m & tmDaily) && ++daily > Limits.Daily) m &= ~uint32_t(tmDaily);
    // Starts and resyncs share one count against Limits.Starts.
    if ((m & (tmRecordingStart | tmResync)) && ++starts > Limits.Starts) m &= ~uint32_t(tmRecordingStart | tmResync);
  }
  qint64 live = 0;
  std::vector<Stored> kept;
  kept.reserve(stored_.size());
  for (Stored &s : stored_) {
    if (s.entry.Moments == 0) {
      deadBytes_ += s.entry.Bytes;
      continue;
    }
    live += s.entry.Bytes;
    kept.push_back(std::move(s));
  }
  stored_ = std::move(kept);
  // entries_ is rebuilt on every call, so Entry pointers from Find, Newest or AtOrBefore are
  // invalid after Add, Pin or Load.
  entries_.clear();
  for (const Stored &s : stored_) entries_.push_back(s.entry);
  // For example, with 8 MiB live the dead bytes must reach 1 MiB + 1 MiB = 2 MiB. With little live
  // data, about 1 MiB of dead bytes is needed.
  if (!readOnly_ && deadBytes_ > 0 && deadBytes_ >= live / 8 + (1 << 20)) {
    const QByteArray whole = WholeFile();
    fileBytes_ = whole.size();
    deadBytes_ = 0;
    writer_->Replace(whole);
  }
}

QByteArray ToneHistory::Record(const Stored &s) const { return Frame(ReadingBody(s.entry, s.tables)); }

// Builds the header followed by each kept reading's record; pins are already folded into the
// readings' names and moments, so no pin records are written.
QByteArray ToneHistory::WholeFile() const {
  QByteArray whole(kHeader, sizeof kHeader);
  for (const Stored &s : stored_) whole += Record(s);
  return whole;
}

void ToneHistory::DrainWriter() {
  bool rewrite = false;
  for (const QString &m : writer_->TakeMessages(rewrite)) log_.LogMessage(m);
  // A failed append leaves the file without a record, so the whole file is written again from
  // memory, which holds every kept reading.
  if (rewrite) {
    const QByteArray whole = WholeFile();
    fileBytes_ = whole.size();
    deadBytes_ = 0;
    writer_->Replace(whole);
  }
}

// Draining can queue a whole-file rewrite, hence the second Wait.
void ToneHistory::Flush() {
  writer_->Wait();
  DrainWriter();
  writer_->Wait();
}

const ToneHistory::Entry *ToneHistory::Find(uint32_t id) const {
  for (const Entry &e : entries_)
    if (e.Id == id) return &e;
  return nullptr;
}

// entries_ is in id order, so searching from the back finds the reading taken last, not the one
// with the latest clock time.
const ToneHistory::Entry *ToneHistory::Newest(uint32_t moments) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->Moments & moments) return &*it;
  return nullptr;
}

const ToneHistory::Entry *ToneHistory::AtOrBefore(DateTime time) const {
  const Entry *best = nullptr;
  for (const Entry &e : entries_)
    if (e.Time <= time && (!best || e.Time >= best->Time)) best = &e;
  return best;
}

// Tables are inflated on each call; tables that fail to decode give nullopt, just as an unknown id
// does.
std::optional<ToneReading> ToneHistory::Reading(uint32_t id) const {
  for (const Stored &s : stored_) {
    if (s.entry.Id != id) continue;
    ToneReading r;
    r.Id = id, r.Time = s.entry.Time, r.Moments = s.entry.Moments, r.Name = s.entry.Name;
    Reader in{s.tables.constData(), s.tables.constData() + s.tables.size()};
    if (!DecodeTables(in, &r)) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

}  // namespace quellar
