// The data store: day folders, record lines, per-tone archives, and what a torn line, a full
// disk or a folder that cannot be made leave behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/datastorerecord.h"
#include "common/eventlog.h"
#include "services/datastore.h"

namespace quellar {
namespace {

QStringList Lines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The one entry of an archive, read back with libzip: {name, text}; empty when unreadable.
std::pair<QString, QByteArray> ZipEntry(const QString &archive) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) return {};
  std::pair<QString, QByteArray> entry;
  if (zip_get_num_entries(zip, 0) == 1) {
    zip_stat_t st;
    if (zip_stat_index(zip, 0, 0, &st) == 0) {
      entry.first = QString::fromUtf8(st.name);
      zip_file_t *f = zip_fopen_index(zip, 0, 0);
      entry.second.resize(qsizetype(st.size));
      if (f && zip_fread(f, entry.second.data(), st.size) != zip_int64_t(st.size)) entry.second.clear();
      if (f) zip_fclose(f);
    }
  }
  zip_discard(zip);
  return entry;
}

class DataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Options.DoSaveData = true;
    store.Options.DataFolderEdit = dir.path() + u'/';
  }
  // One data-saving sample at the given time; slot 3 carries a marker. Slots 80 and 81 hold
  // figures of their own, so that only the store itself can put slot 81's marker in place.
  void Sample(DateTime t, const QString &marker = QStringLiteral("7")) {
    store.BeginSample(t, record);
    store.SetSampleTime(t, record);
    record[3] = marker;
    record[80] = QStringLiteral("8000");
    record[81] = QStringLiteral("stray");
    store.WriteDataStoreRecord(record);
  }
  int LogLinesContaining(const QString &text) const {
    int n = 0;
    for (const QString &l : log.Lines()) n += l.contains(text);
    return n;
  }

  QTemporaryDir dir;
  EventLog log;
  DataStore store{log};
  DataStoreRecord record;
};

TEST_F(DataStoreTest, SingleFileModeAppendsOneLineOf141BlankEndedFieldsPerSample) {
  for (int s = 0; s < 3; ++s) Sample(EncodeDateTime(2024, 3, 5, 14, 5, 10 * s), QString::number(s));
  const QStringList lines = Lines(dir.path() + "/2024-03-05/Stats.log");
  ASSERT_EQ(lines.size(), 4);  // three records and the empty rest after the last line break
  EXPECT_TRUE(lines[3].isEmpty());
  for (int s = 0; s < 3; ++s) {
    ASSERT_TRUE(lines[s].endsWith(u' '));
    const QStringList fields = lines[s].chopped(1).split(u' ');
    ASSERT_EQ(fields.size(), 141) << lines[s].toStdString();
    EXPECT_EQ(fields[0], "05/03/2024");
    EXPECT_EQ(fields[1], "14:05");
    EXPECT_EQ(fields[2], QString::number(s));
    EXPECT_EQ(fields[79], "8000");  // slot 80
    EXPECT_EQ(fields[80], "-1");    // slot 81
    EXPECT_EQ(fields[28], "0");   // slot 29 is never filled
  }
}

TEST_F(DataStoreTest, MultipleFileModeReplacesThePerMinuteFileAndANewDayGetsItsFolder) {
  store.Options.MultipleButton = true;
  Sample(EncodeDateTime(2024, 3, 5, 14, 5, 1), "first");
  Sample(EncodeDateTime(2024, 3, 5, 14, 5, 31), "second");
  const QStringList lines = Lines(dir.path() + "/2024-03-05/Stats-14-05.log");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].split(u' ')[2], "second");

  store.Options.MultipleButton = false;
  Sample(EncodeDateTime(2024, 3, 6, 0, 0, 10));
  EXPECT_EQ(Lines(dir.path() + "/2024-03-06/Stats.log").size(), 2);
  EXPECT_EQ(Lines(dir.path() + "/2024-03-06/Stats.log")[0].split(u' ')[1], "00:00");
}

TEST_F(DataStoreTest, PerToneTablesAreDueAboutOnceAnHourAndPackedAsOneEntryArchives) {
  const DateTime t0 = EncodeDateTime(2024, 3, 5, 14, 5, 0);
  struct Case {
    int minutes;
    bool due;
  } cases[] = {{0, true}, {30, false}, {58, false}, {59, true}, {100, false}, {119, true}};
  for (const Case &c : cases) {
    const DateTime t = t0 + c.minutes / 1440.0;
    store.BeginSample(t, record);
    store.SetSampleTime(t, record);
    EXPECT_EQ(store.PerToneTablesDue(), c.due) << c.minutes;
    store.StorePerToneTable(QStringLiteral("Bits"), QStringLiteral("1,2,3,"));
    store.WriteDataStoreRecord(record);
  }
  const auto [name, text] = ZipEntry(dir.path() + "/2024-03-05/Bits-14-05.zip");
  EXPECT_EQ(name, "Bits-14-05");
  EXPECT_EQ(text, "1,2,3,");
  EXPECT_FALSE(QFile::exists(dir.path() + "/2024-03-05/Bits-14-05"));
  EXPECT_FALSE(QFile::exists(dir.path() + "/2024-03-05/Bits-14-35.zip"));
  EXPECT_TRUE(QFile::exists(dir.path() + "/2024-03-05/Bits-15-04.zip"));
}

TEST_F(DataStoreTest, ASampleThatStoredNoTablesLeavesTheHourToTheNextOne) {
  const DateTime t0 = EncodeDateTime(2024, 3, 5, 22, 0, 0);
  const auto begin = [&](int minutes) {
    const DateTime t = t0 + minutes / 1440.0;
    store.BeginSample(t, record);
    store.SetSampleTime(t, record);
    return store.PerToneTablesDue();
  };
  ASSERT_TRUE(begin(0));
  store.StorePerToneTable(QStringLiteral("Bits"), QStringLiteral("1,"));
  store.WriteDataStoreRecord(record);
  // The modem is away when the hour comes round: those samples fail before any table.
  EXPECT_TRUE(begin(60));
  EXPECT_TRUE(begin(65));
  // It answers again at 23:55: that sample takes the tables, the day gets its archive, and
  // the next hour counts from it.
  ASSERT_TRUE(begin(115));
  store.StorePerToneTable(QStringLiteral("Bits"), QStringLiteral("2,"));
  store.WriteDataStoreRecord(record);
  EXPECT_TRUE(QFile::exists(dir.path() + "/2024-03-05/Bits-23-55.zip"));
  EXPECT_FALSE(begin(120));
  EXPECT_FALSE(begin(173));
  EXPECT_TRUE(begin(174));
}

TEST_F(DataStoreTest, TheUploadListNamesTheArchivesOfThisSampleWhoseBoxesAreOn) {
  store.Options.DSsnr = false;
  const DateTime t = EncodeDateTime(2024, 3, 5, 14, 5, 0);
  store.BeginSample(t, record);
  store.SetSampleTime(t, record);
  for (const char *table : {"Hlog", "SNR", "QLN", "Bits"}) store.StorePerToneTable(QLatin1String(table), "1,");
  EXPECT_EQ(store.UploadList(), (QStringList{"Stats.log", "Bits-14-05.zip", "QLN-14-05.zip", "Hlog-14-05.zip"}));
  store.WriteDataStoreRecord(record);
  store.BeginSample(t + 1 / 1440.0, record);
  EXPECT_EQ(store.UploadList(), QStringList{"Stats.log"});
}

TEST_F(DataStoreTest, ATornLastLineIsCutAwayBeforeTheNextRecord) {
  QDir().mkpath(dir.path() + "/2024-03-05");
  QFile torn(dir.path() + "/2024-03-05/Stats.log");
  ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
  torn.write("05/03/2024 14:04 1 2 3 \n05/03/2024 14:05 9 9");  // killed mid-record
  torn.close();
  Sample(EncodeDateTime(2024, 3, 5, 14, 6, 0));
  const QStringList lines = Lines(torn.fileName());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "05/03/2024 14:04 1 2 3 ");
  EXPECT_EQ(lines[1].split(u' ', Qt::SkipEmptyParts).size(), 141);
  EXPECT_EQ(LogLinesContaining("incomplete last line"), 1);
}

TEST_F(DataStoreTest, AFullDiskIsReportedOnceAndWritingResumesAfterwards) {
  QDir().mkpath(dir.path() + "/2024-03-05");
  const QString stats = dir.path() + "/2024-03-05/Stats.log";
  {
    // Files may grow to 100 bytes only: every record line is cut short, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit full{100, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    for (int s = 0; s < 3; ++s) Sample(EncodeDateTime(2024, 3, 5, 14, 5, s));
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(LogLinesContaining("\tUnable to save stats in Data Store"), 1) << log.Text().toStdString();
  EXPECT_EQ(LogLinesContaining("No space left on device"), 1);
  EXPECT_EQ(QFileInfo(stats).size(), 0) << "a cut line was left behind";

  Sample(EncodeDateTime(2024, 3, 5, 14, 6, 0));
  EXPECT_EQ(Lines(stats).size(), 2);
  EXPECT_EQ(LogLinesContaining("Data store saving again in " + dir.path() + "/ (3 files or records could not be saved meanwhile)"), 1)
      << log.Text().toStdString();
}

// Something other than a regular file in the place of "Stats.log" (a FIFO that would swallow
// the records or hold the sample once full, a device) takes no record: the user is told what
// it is, once, and when it has gone the store says how many records were lost meanwhile.
TEST_F(DataStoreTest, AStatsLogThatIsNoFileTakesNoRecordAndIsReported) {
  const struct {
    const char *what;
    bool fifo;
    const char *problem;
  } cases[] = {
      {"a FIFO", true, "is a FIFO, not a regular file"},
      {"a link to a device", false, "is a character device, not a regular file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    QDir().mkpath(dir.path() + "/2024-03-05");
    const QString stats = dir.path() + "/2024-03-05/Stats.log";
    QFile::remove(stats);
    if (c.fifo)
      ASSERT_EQ(::mkfifo(QFile::encodeName(stats).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link("/dev/full", stats));
    // A reader on the FIFO sees whatever reaches it.
    const int reader = c.fifo ? ::open(QFile::encodeName(stats).constData(), O_RDONLY | O_NONBLOCK) : -1;
    for (int s = 0; s < 2; ++s) Sample(EncodeDateTime(2024, 3, 5, 14, 5, s));
    EXPECT_EQ(LogLinesContaining("\tUnable to save stats in Data Store"), 1) << log.Text().toStdString();
    EXPECT_EQ(LogLinesContaining(stats + u' ' + QLatin1String(c.problem)), 1) << log.Text().toStdString();
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "a record went into the FIFO";
      ::close(reader);
    }
    ASSERT_TRUE(QFile::remove(stats));
    Sample(EncodeDateTime(2024, 3, 5, 14, 6, 0));
    EXPECT_EQ(Lines(stats).size(), 2);
    EXPECT_EQ(LogLinesContaining("(2 files or records could not be saved meanwhile)"), 1) << log.Text().toStdString();
  }
}

TEST_F(DataStoreTest, ADayFolderThatCannotBeMadeSendsFilesToTheStoreFolderAndIsReportedOnce) {
  store.Options.MultipleButton = true;
  QFile blocker(dir.path() + "/2024-03-05");  // a file where the day folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  for (int s = 0; s < 2; ++s) Sample(EncodeDateTime(2024, 3, 5, 14, 5 + s, 0));
  EXPECT_EQ(Lines(dir.path() + "/Stats-14-05.log").size(), 2);
  EXPECT_EQ(Lines(dir.path() + "/Stats-14-06.log").size(), 2);
  EXPECT_EQ(LogLinesContaining("\tUnable to create directory " + dir.path() + "/2024-03-05/. Saving files in " +
                               dir.path() + "/"),
            1)
      << log.Text().toStdString();
}

TEST_F(DataStoreTest, ANewFolderThatCannotBeMadeKeepsThePreviousOne) {
  const QString previous = store.Options.DataFolderEdit;
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(store.ChangeFolder(dir.path() + "/file/store"));
  EXPECT_EQ(store.Options.DataFolderEdit, previous);
  EXPECT_EQ(LogLinesContaining("\tUnable to create new directory \"" + dir.path() +
                               "/file/store/. Previous location retained."),
            1);
  EXPECT_TRUE(store.ChangeFolder(dir.path() + "/new/store"));
  EXPECT_EQ(store.Options.DataFolderEdit, dir.path() + "/new/store/");
  EXPECT_EQ(LogLinesContaining("\tData store folder is " + dir.path() + "/new/store/"), 1);
}

TEST_F(DataStoreTest, NothingIsWrittenWhenSavingIsOffOrNotPossibleWithTheTool) {
  for (auto [save, enabled] : {std::pair{false, true}, std::pair{true, false}}) {
    store.Options.DoSaveData = save;
    store.Options.Enabled = enabled;
    Sample(EncodeDateTime(2024, 3, 5, 14, 5, 0));
    EXPECT_FALSE(store.SavingThisSample());
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
}  // namespace quellar
