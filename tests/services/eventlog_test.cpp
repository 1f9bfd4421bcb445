/*
 * Tests the event log against a manual clock. Events and messages become time-stamped lines in
 * English whatever the locale. When the log goes past kMaxLines it saves itself as its own page
 * and starts again with one line saying so. Numbered saves write EventlogN.txt and advance the
 * number only when they succeed, and saving after each event rewrites the current numbered file.
 * Saves go to a temporary directory, and MakeUnwritable makes every save fail.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "services/eventlog.h"
#include "support/testsupport.h"

// Readable failure output for texts.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

// kStamp is the fixture time as it appears in saved file names, with dots in the time part. kTime
// is how each log line starts.
const QString kStamp = QStringLiteral("2024-03-05-14.07.09");
const QString kTime = QStringLiteral("05 Mar 2024 14:07:09\t");
// The single line the log holds after an overflow save that worked.
const QString kSavedAndCleared = QStringLiteral("Event Log saved to Snapshots folder, then cleared");

// Reads a saved file as lines and drops the empty piece after the final newline. A file that
// cannot be opened gives one "<missing>" line, so a comparison fails with a visible reason.
QStringList ReadLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Creates or truncates a file holding the one line "old". Tests use it to check that a save
// overwrites the file, and to block a folder path with a plain file.
void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old\n");
}

class EventLogTest : public ::testing::Test {
 protected:
  // Every save in these tests lands in the temporary directory.
  EventLogTest() { log.Options().SnapDirEdit = tmp.path(); }

  QString Dir() const { return tmp.path() + u'/'; }
  QStringList Files(const QString &sub = {}) const { return QDir(Dir() + sub).entryList(QDir::Files); }
  // A snapshot folder below a regular file can never be created. This forces saves to fail without
  // changing any permissions.
  void MakeUnwritable() { log.Options().SnapDirEdit = Dir() + "afile/snapshots"; Touch(Dir() + "afile"); }

  QTemporaryDir tmp;
  ManualClock clock;  // 05 Mar 2024 14:07:09
  EventLog log{clock};
};

TEST_F(EventLogTest, LinesAndSlots) {
  // Codes with no text mapped to them, including 0 and -1, each log as "Unknown Event".
  for (const EventCode code : {0, 46, 47, 50, 57, 99, -1}) log.LogEvent(code);
  for (const QString &line : log.Lines()) EXPECT_EQ(line, kTime + "Unknown Event");

  log.Clear();
  log.LogMessage("Configuration files stored in /home/x/.quellar/");
  log.LogEvent(ev::Message);  // the slot keeps its last text
  log.PublicAddress = "203.0.113.7";
  // IpAddressIsNow and SnapshotFailed take their text from PublicAddress and SnapshotName when
  // they are logged, so those fields are set first.
  log.LogEvent(ev::IpAddressIsNow);
  log.SnapshotName = "ES per hour";
  log.LogEvent(ev::SnapshotFailed);
  log.LogEvent(ev::TelnetTimeout);
  EXPECT_EQ(log.Lines(), (QStringList{kTime + "Configuration files stored in /home/x/.quellar/",
                                      kTime + "Configuration files stored in /home/x/.quellar/",
                                      kTime + "IP address is now 203.0.113.7",
                                      kTime + "ES per hour snapshot failed", kTime + "Telnet timeout"}));
}

// Runs under a German default locale with either decimal separator. The clock is moved to
// December, whose German short month name differs from the English one, so both the log line and
// the upload file name must keep English month names and fixed digits.
TEST_F(EventLogTest, StampsStayEnglishInAnyLocale) {
  const QLocale previous;
  for (const QChar sep : {u'.', u','}) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    test::ScopedDecimalSeparator decimal(sep);
    log.Clear();
    clock.Set(QDateTime(QDate(2024, 12, 9), QTime(8, 5, 3)));
    log.LogEvent(ev::RecordingStarted);
    EXPECT_EQ(log.Lines(), QStringList{"09 Dec 2024 08:05:03\tRecording started"});
    log.Options().LogNumber = 3;
    log.Options().DoUploadSS = true;
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(Files("Uploads"), QStringList{"Eventlog-2024-12-09-08.05.03.txt"});
    // Uploads is removed after each round, so the next round's Files check sees only its own copy.
    QDir(Dir() + "Uploads").removeRecursively();
  }
  // The default locale is process-wide, so it is restored for the tests that follow.
  QLocale::setDefault(previous);
}

// Once kMaxLines lines are held, the next line triggers a save of all of them, the new one
// included. Here that makes 501 saved lines, after which the log keeps only kSavedAndCleared.
TEST_F(EventLogTest, OverflowSavesTheLogAsItsOwnPageAndStartsAfresh) {
  struct Case {
    bool dateOrder, categories;
    QString file;
  };
  const Case cases[] = {
      {false, false, "EventLog-" + kStamp + ".txt"},
      {true, false, kStamp + "-EventLog.txt"},
      {false, true, "EventLog/EventLog-" + kStamp + ".txt"},
  };
  for (const Case &c : cases) {
    QDir(Dir()).removeRecursively();
    QDir().mkpath(Dir());
    log.Clear();
    log.Options().Dateorder = c.dateOrder;
    log.Options().CategoryBox = c.categories;
    log.AppendRaw("diagnostic dump line");  // raw lines count towards the bound
    for (int i = 1; i < EventLog::kMaxLines; ++i) log.LogMessage(QString::number(i));
    ASSERT_EQ(log.Lines().size(), EventLog::kMaxLines);
    // Reaching the bound without going past it writes no file or folder.
    EXPECT_TRUE(QDir(Dir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The file's name and place follow each case: Dateorder puts the stamp first, and CategoryBox
    // puts the file in an EventLog subfolder.
    log.LogMessage("501");
    EXPECT_EQ(log.Lines(), QStringList{kTime + kSavedAndCleared});
    const QStringList saved = ReadLines(Dir() + c.file);
    ASSERT_EQ(saved.size(), 501) << c.file.toStdString();
    EXPECT_EQ(saved.first(), "diagnostic dump line");
    EXPECT_EQ(saved.last(), kTime + "501");
    EXPECT_EQ(log.Options().LogNumber, 0);  // the overflow page is not a numbered save
  }
}

TEST_F(EventLogTest, OverflowThatCannotSaveStillEmptiesTheLogAndSaysSo) {
  MakeUnwritable();
  log.Options().SaveEventLogAfter = true;  // a failing save must not start another one
  // The first running save fails and reports (3 lines); 498 events more make 501 lines,
  // whose overflow save fails too.
  for (int i = 0; i < 499; ++i) log.LogEvent(ev::NoStatsReceived);
  // The overflow save fails, yet the log is still emptied. It then holds the failure line followed
  // by the two reports of the failed write, and none of the NoStatsReceived lines.
  EXPECT_EQ(log.Lines(), (QStringList{kTime + "Event Log could not be saved to Snapshots folder, then cleared",
                                      kTime + "Snapshot directory is read-only",
                                      kTime + "Unable to write to snapshots directory"}));
  // Nothing was written beside the blocking file.
  EXPECT_EQ(Files(), QStringList{"afile"});
}

// With a positive LogNumber, Save writes EventlogN.txt over whatever is there, stores its path in
// EventMessage, and adds one to the number.
TEST_F(EventLogTest, NumberedSaves) {
  SnapshotOptions &o = log.Options();
  o.LogNumber = 7;
  Touch(Dir() + "Eventlog7.txt");
  log.LogEvent(ev::RecordingStarted);
  ASSERT_TRUE(log.Save());
  EXPECT_EQ(ReadLines(Dir() + "Eventlog7.txt"), QStringList{kTime + "Recording started"});
  EXPECT_EQ(log.EventMessage, Dir() + "Eventlog7.txt");
  EXPECT_EQ(o.LogNumber, 8);

  // Date order, categories and uploads: still numbered, in the category folder.
  o.Dateorder = o.CategoryBox = o.DoUploadSS = true;
  log.LogEvent(ev::RecordingStopped);
  ASSERT_TRUE(log.Save());
  EXPECT_EQ(ReadLines(Dir() + "EventLog/Eventlog8.txt").size(), 2);
  // The upload copy is named with the time stamp instead of the number.
  EXPECT_EQ(ReadLines(Dir() + "Uploads/Eventlog-" + kStamp + ".txt").size(), 2);
  EXPECT_EQ(o.LogNumber, 9);

  // "Save and Clear Now" empties the log once the file is written.
  ASSERT_TRUE(log.SaveAndClear());
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_EQ(ReadLines(Dir() + "EventLog/Eventlog9.txt").size(), 2);
  EXPECT_EQ(o.LogNumber, 10);
}

// A failed save leaves LogNumber unchanged, and SaveAndClear keeps the lines and adds the two
// failure reports.
TEST_F(EventLogTest, SaveToAnUnwritableFolderKeepsNumberAndLines) {
  MakeUnwritable();
  log.Options().LogNumber = 4;
  log.LogEvent(ev::RecordingStarted);
  EXPECT_FALSE(log.SaveAndClear());
  EXPECT_EQ(log.Options().LogNumber, 4);
  EXPECT_EQ(log.Lines(), (QStringList{kTime + "Recording started", kTime + "Snapshot directory is read-only",
                                      kTime + "Unable to write to snapshots directory"}));
}

// With SaveEventLogAfter, each event rewrites the file of the current number and the number does
// not advance. One file grows instead of a new file appearing per event.
TEST_F(EventLogTest, SaveAfterEachEventRewritesTheNextNumberedFile) {
  log.Options().LogNumber = 2;
  log.Options().SaveEventLogAfter = true;
  log.LogEvent(ev::RecordingStarted);
  log.AppendRaw("raw");  // not an event: no save
  EXPECT_EQ(ReadLines(Dir() + "Eventlog2.txt"), QStringList{kTime + "Recording started"});
  log.LogEvent(ev::RecordingPaused);
  // The raw line was written with the next event's save, making three lines.
  EXPECT_EQ(ReadLines(Dir() + "Eventlog2.txt").size(), 3);
  EXPECT_EQ(Files(), QStringList{"Eventlog2.txt"});
  EXPECT_EQ(log.Options().LogNumber, 2);

  // An unwritable folder is reported once, not after every event.
  MakeUnwritable();
  log.Clear();
  for (int i = 0; i < 3; ++i) log.LogEvent(ev::NoDslConnection);
  // Three events plus the two failure reports, which come from the first attempt only, make 5
  // lines.
  EXPECT_EQ(log.Lines().size(), 5);
  EXPECT_EQ(log.Lines().count(kTime + "Unable to write to snapshots directory"), 1);
}

}  // namespace
}  // namespace quellar
