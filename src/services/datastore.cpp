#include "services/datastore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "common/boundedfile.h"
#include "common/datastorerecord.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

constexpr double kOneHour = 1.0 / 24.0;
constexpr double kFiftyNineMinutes = 59.0 / 1440.0;

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The table text packed as the archive's one entry. libzip builds the archive under a
// temporary name beside it and renames it into place when complete, so a crash or a full
// disk never leaves a half archive under the real name.
bool WriteZip(const QString &archive, const QString &entry, const QByteArray &data, QString *why) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    *why = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
  const zip_int64_t index =
      source ? zip_file_add(zip, entry.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
  // Tables of figures pack well even at the fastest level; the hour's archives stay cheap.
  if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
    if (source && index < 0) zip_source_free(source);
    *why = QString::fromUtf8(zip_strerror(zip));
    zip_discard(zip);
    return false;
  }
  if (zip_close(zip) < 0) {
    *why = QString::fromUtf8(zip_strerror(zip));
    zip_discard(zip);
    return false;
  }
  return true;
}

// Cuts a last line that has no line end (a write torn by a power cut or a full disk) so the
// next record starts a line of its own. Returns the number of bytes cut, or -1 on error.
qint64 CutTornLine(int fd, off_t size) {
  if (size <= 0) return 0;
  char last = 0;
  if (pread(fd, &last, 1, size - 1) != 1) return -1;
  if (last == '\n') return 0;
  // Look back for the end of the last whole line; records are a few kilobytes at most.
  constexpr off_t kChunk = 4096;
  off_t end = size;
  while (end > 0) {
    const off_t start = end > kChunk ? end - kChunk : 0;
    char buffer[kChunk];
    const ssize_t n = pread(fd, buffer, size_t(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n - 1; i >= 0; --i) {
      if (buffer[i] == '\n') {
        const off_t keep = start + i + 1;
        return ftruncate(fd, keep) == 0 ? size - keep : -1;
      }
    }
    end = start;
  }
  return ftruncate(fd, 0) == 0 ? size : -1;
}

}  // namespace

DataStore::DataStore(EventLog &log) : log_(log) {}

QString DataStore::DataStoreFileName(const QString &name, DateTime sampleTime) {
  const QTime time = ToQDateTime(sampleTime).time();
  return name + u'-' + TwoDigits(time.hour()) + u'-' + TwoDigits(time.minute());
}

QByteArray DataStore::RecordLine(const DataStoreRecord &record) {
  QByteArray line;
  line.reserve(DataStoreRecord::kSlots * 8);
  for (int slot = 1; slot <= DataStoreRecord::kSlots; ++slot) {
    line += record[slot].toUtf8();
    line += ' ';
  }
  line += '\n';
  return line;
}

void DataStore::BeginSample(DateTime now, DataStoreRecord &record) {
  saving_ = Options.DoSaveData && Options.Enabled;
  // A sample that took the hour's per-tone tables but stored none (it failed, or the modem
  // gave no table) leaves the hour open: the next good sample stores them, instead of the line
  // going up to an hour more, or a whole short day after an outage, without an archive.
  if (std::exchange(tablesTaken_, false)) perToneStoreTime_ = storeTimeBefore_;
  archives_.clear();
  tables_.clear();
  tablesDue_ = false;
  if (!saving_) return;
  record.Reset();
  if (now >= perToneStoreTime_ + kFiftyNineMinutes) {
    tablesDue_ = tablesTaken_ = true;
    storeTimeBefore_ = perToneStoreTime_;
    perToneStoreTime_ = perToneStoreTime_ == 0 ? now : perToneStoreTime_ + kOneHour;
  }
}

void DataStore::SetSampleTime(DateTime sampleTime, DataStoreRecord &record) {
  sampleTime_ = sampleTime;
  if (!saving_) return;
  const QDateTime t = ToQDateTime(sampleTime);
  record[1] = TwoDigits(t.date().day()) + u'/' + TwoDigits(t.date().month()) + u'/' +
              QString::number(t.date().year()).rightJustified(4, u'0');
  record[2] = TwoDigits(t.time().hour()) + u':' + TwoDigits(t.time().minute());
}

QString DataStore::DayFolder() const {
  return Options.DataFolderEdit + FormatIsoDate(sampleTime_) + u'/';
}

// The day folder, created with its parents; the data store folder itself when that fails.
QString DataStore::TargetFolder() {
  const QString day = DayFolder();
  if (QDir().mkpath(day)) {
    folderFailing_ = false;
    return day;
  }
  if (!std::exchange(folderFailing_, true))
    log_.LogMessage(QStringLiteral("Unable to create directory ") + day + QStringLiteral(". Saving files in ") +
                    Options.DataFolderEdit);
  return Options.DataFolderEdit;
}

void DataStore::Failed(const QString &message, const QString &why) {
  ++lost_;
  if (failing_) return;  // reported already: one message per spell of failures
  failing_ = true;
  log_.LogMessage(message);
  log_.LogMessage(QStringLiteral("Data store: ") + why +
                  QStringLiteral(". Further failures are not logged until saving works again."));
}

void DataStore::Succeeded() {
  if (!failing_) return;
  failing_ = false;
  log_.LogMessage(QStringLiteral("Data store saving again in ") + Options.DataFolderEdit +
                  QStringLiteral(" (%1 files or records could not be saved meanwhile)").arg(std::exchange(lost_, 0)));
}

bool DataStore::AppendRecord(const QString &path, const QByteArray &line) {
  // Without waiting: a FIFO put in the file's place must not hold the sample, nor swallow
  // records unseen. Only a regular file takes a record.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    Failed(QStringLiteral("Unable to save stats in Data Store"), path + QStringLiteral(": ") + ErrnoText());
    return false;
  }
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const QString why = known ? u' ' + NotRegularProblem(st.st_mode) : QStringLiteral(": ") + ErrnoText();
    ::close(fd);
    Failed(QStringLiteral("Unable to save stats in Data Store"), path + why);
    return false;
  }
  bool ok = true;
  off_t size = st.st_size;
  if (ok) {
    const qint64 cut = CutTornLine(fd, size);
    ok = cut >= 0;
    if (cut > 0) {
      size -= off_t(cut);
      log_.LogMessage(QStringLiteral("Data store: an incomplete last line of ") + path +
                      QStringLiteral(" (%1 bytes, from an interrupted write) was removed").arg(cut));
    }
  }
  // One write for the whole line; a short write (disk full) is taken back, so a later
  // record never joins a torn one.
  ssize_t written = ok ? ::write(fd, line.constData(), size_t(line.size())) : -1;
  const QString why = ErrnoText();
  const bool whole = written == line.size();
  if (!whole && ok && ftruncate(fd, size) != 0) {
    // The torn tail stays; the next append cuts it.
  }
  ::close(fd);
  if (!whole) {
    Failed(QStringLiteral("Unable to save stats in Data Store"),
           path + QStringLiteral(": ") + (written >= 0 ? QStringLiteral("No space left on device") : why));
    return false;
  }
  return true;
}

void DataStore::WriteDataStoreRecord(DataStoreRecord &record) {
  if (!saving_) return;
  record[81] = QStringLiteral("-1");
  const QByteArray line = RecordLine(record);
  bool ok;
  if (Options.MultipleButton) {
    const QString name = DataStoreFileName(QStringLiteral("Stats"), sampleTime_) + QStringLiteral(".log");
    QString why;
    ok = WriteFileAtomically(TargetFolder() + name, line,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther,
                             &why);
    if (!ok) Failed(QStringLiteral("Unable to save ") + name + QStringLiteral(" in DataStore"), why);
  } else {
    // "Stats.log" always lives in the day folder; when that cannot be made the append fails.
    QDir().mkpath(DayFolder());
    ok = AppendRecord(DayFolder() + QStringLiteral("Stats.log"), line);
  }
  if (ok) Succeeded();
  tablesDue_ = false;
}

void DataStore::StorePerToneTable(const QString &table, const QString &text) {
  if (!PerToneTablesDue()) return;
  const QString name = DataStoreFileName(table, sampleTime_);
  const QString archive = name + QStringLiteral(".zip");
  QString why;
  if (!WriteZip(TargetFolder() + archive, name, text.toUtf8(), &why)) {
    Failed(QStringLiteral("Unable to save ") + archive + QStringLiteral(" for DataStore"), why);
    return;
  }
  Succeeded();
  tablesTaken_ = false;
  perToneStoreTime_ = sampleTime_;
  archives_ << archive;
  tables_ << table;
}

QStringList DataStore::UploadList() const {
  QStringList files{QStringLiteral("Stats.log")};
  const std::pair<const char *, bool> order[] = {
      {"Bits", Options.DSbits}, {"SNR", Options.DSsnr}, {"QLN", Options.DSqln}, {"Hlog", Options.DShlog}};
  for (auto [table, on] : order) {
    const qsizetype i = tables_.indexOf(QLatin1String(table));
    if (on && i >= 0) files << archives_[i];
  }
  return files;
}

bool DataStore::ChangeFolder(const QString &folder) {
  QString path = QDir::cleanPath(folder) + u'/';
  if (folder.isEmpty() || !MakeFolder(path)) {
    log_.LogMessage(QStringLiteral("Unable to create new directory \"") + path +
                    QStringLiteral(". Previous location retained."));
    return false;
  }
  Options.DataFolderEdit = path;
  failing_ = false;
  lost_ = 0;
  log_.LogMessage(QStringLiteral("Data store folder is ") + path);
  return true;
}

}  // namespace quellar
