/*
 * Drives the event log with a manual clock and a temporary snapshot folder. Event codes become
 * English lines stamped with the clock's time. Numbered saves and overflow pages land under file
 * names built from the snapshot options. A folder that cannot be written keeps the entries, within
 * a bound, and reports its failure once. The fixture points the log at the temporary folder before
 * any test body runs, and MakeUnwritable replaces it with a path beneath a regular file. The last
 * test compares every event code's text with a table written out by hand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "support/testsupport.h"

// Readable failure output for texts.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

// The manual clock's fixed instant, in file-name form and as the line prefix; kTime includes the
// tab that separates the stamp from the text.
const QString kStamp = QStringLiteral("2024-03-05-14.07.09");
const QString kTime = QStringLiteral("05 Mar 2024 14:07:09\t");
const QString kSavedAndCleared = QStringLiteral("Event Log saved to Snapshots folder, then cleared");

// Splits the file into UTF-8 lines and drops the empty piece after a final newline. A file that
// cannot be opened reads as the single line "<missing>", so comparisons fail visibly instead of
// matching an empty list.
QStringList ReadLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Writes "old\n" so a test can see a stale file being overwritten; an ASSERT here only returns
// from this helper, not from the test.
void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old\n");
}

class EventLogTest : public ::testing::Test {
 protected:
  // Set in the constructor so every save in every test goes to the temporary folder.
  EventLogTest() { log.Options().SnapDirEdit = tmp.path(); }

  QString Dir() const { return tmp.path() + u'/'; }
  QStringList Files(const QString &sub = {}) const { return QDir(Dir() + sub).entryList(QDir::Files); }
  // A regular file named afile means afile/snapshots can never be created, so each save there
  // fails.
  void MakeUnwritable() { log.Options().SnapDirEdit = Dir() + "afile/snapshots"; Touch(Dir() + "afile"); }

  QTemporaryDir tmp;
  ManualClock clock;  // 05 Mar 2024 14:07:09
  EventLog log{clock};
};

TEST_F(EventLogTest, LinesAndSlots) {
  // Codes without text (46, 47, 50, 57) and codes outside the table (0, 99, -1) all read "Unknown
  // Event".
  for (const EventCode code : {0, 46, 47, 50, 57, 99, -1}) log.LogEvent(code);
  for (const QString &line : log.Lines()) EXPECT_EQ(line, kTime + "Unknown Event");

  log.Clear();
  log.LogMessage("Configuration files stored in /home/x/.quellar/");
  // The Message code repeats the text of the last LogMessage, hence the duplicate second line.
  log.LogEvent(ev::Message);  // the slot keeps its last text
  // These fields supply the variable part of the events logged right after them.
  log.PublicAddress = "203.0.113.7";
  log.LogEvent(ev::IpAddressIsNow);
  log.SnapshotName = "ES per hour";
  log.LogEvent(ev::SnapshotFailed);
  log.LogEvent(ev::TelnetTimeout);
  EXPECT_EQ(log.Lines(), (QStringList{kTime + "Configuration files stored in /home/x/.quellar/",
                                      kTime + "Configuration files stored in /home/x/.quellar/",
                                      kTime + "IP address is now 203.0.113.7",
                                      kTime + "ES per hour snapshot failed", kTime + "Telnet timeout"}));
}

TEST_F(EventLogTest, StampsStayEnglishInAnyLocale) {
  const QLocale previous;
  // Under a German default locale with either decimal separator, the month name and the digits of
  // the upload file name must not change.
  for (const QChar sep : {u'.', u','}) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    test::ScopedDecimalSeparator decimal(sep);
    log.Clear();
    clock.Set(QDateTime(QDate(2024, 12, 9), QTime(8, 5, 3)));
    log.LogEvent(ev::RecordingStarted);
    EXPECT_EQ(log.Lines(), QStringList{"09 Dec 2024 08:05:03\tRecording started"});
    // With uploads on, Save also writes a copy named by the time stamp; the Uploads folder is
    // removed at the end of each round so the next round finds a single file.
    log.Options().LogNumber = 3;
    log.Options().DoUploadSS = true;
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(Files("Uploads"), QStringList{"Eventlog-2024-12-09-08.05.03.txt"});
    QDir(Dir() + "Uploads").removeRecursively();
  }
  QLocale::setDefault(previous);
}

TEST_F(EventLogTest, OverflowSavesTheLogAsItsOwnPageAndStartsAfresh) {
  struct Case {
    bool dateOrder, categories;
    QString file;
  };
  // The three overflow-page layouts: stamp after "EventLog-", stamp first when date order is on,
  // and an "EventLog" subfolder when categories are on.
  const Case cases[] = {
      {false, false, "EventLog-" + kStamp + ".txt"},
      {true, false, kStamp + "-EventLog.txt"},
      {false, true, "EventLog/EventLog-" + kStamp + ".txt"},
  };
  for (const Case &c : cases) {
    // The folder is emptied each round so the check that nothing was written before the overflow
    // holds.
    QDir(Dir()).removeRecursively();
    QDir().mkpath(Dir());
    log.Clear();
    log.Options().Dateorder = c.dateOrder;
    log.Options().CategoryBox = c.categories;
    log.AppendRaw("diagnostic dump line");  // raw lines count towards the bound
    // One raw line plus kMaxLines − 1 messages fill the log exactly; the empty folder shows a full
    // log does not save yet.
    for (int i = 1; i < EventLog::kMaxLines; ++i) log.LogMessage(QString::number(i));
    ASSERT_EQ(log.Lines().size(), EventLog::kMaxLines);
    EXPECT_TRUE(QDir(Dir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // One more line overflows it: the page holds every line including this one (kMaxLines + 1 =
    // 501), and the log keeps only the notice.
    log.LogMessage("501");
    EXPECT_EQ(log.Lines(), QStringList{kTime + kSavedAndCleared});
    const QStringList saved = ReadLines(Dir() + c.file);
    ASSERT_EQ(saved.size(), 501) << c.file.toStdString();
    EXPECT_EQ(saved.first(), "diagnostic dump line");
    EXPECT_EQ(saved.last(), kTime + "501");
    EXPECT_EQ(log.Options().LogNumber, 0);  // the overflow page is not a numbered save
  }
}

// An overflow page that cannot be written drops nothing: the entries stay, the failure is said
// once (not at every retry), and the first save that works takes them all.
TEST_F(EventLogTest, OverflowThatCannotSaveKeepsTheEntriesUntilItCan) {
  MakeUnwritable();
  // 1600 messages pass the line bound several times while every save fails.
  for (int i = 1; i <= 1600; ++i) log.LogMessage(QString::number(i));
  const QStringList kept = log.Lines();
  EXPECT_EQ(kept.first(), kTime + "1");
  // Across all those failed overflows, the failure notice and the read-only message appear once
  // each, and no numbered message is lost or duplicated.
  EXPECT_EQ(kept.count(kTime + "Event Log could not be saved to Snapshots folder; its entries are kept until it can be saved"), 1);
  EXPECT_EQ(kept.count(kTime + "Snapshot directory is read-only"), 1);
  for (int i = 1; i <= 1600; ++i) ASSERT_EQ(kept.count(kTime + QString::number(i)), 1) << i;

  // The folder comes back: the next overflow writes every kept entry and starts afresh.
  log.Options().SnapDirEdit = Dir() + "snapshots";
  ASSERT_TRUE(QDir().mkpath(Dir() + "snapshots"));
  // Messages are logged until a save succeeds; the log then shrinks to the single notice and the
  // loop stops.
  for (int i = 1601; log.Lines().size() > 1; ++i) log.LogMessage(QString::number(i));
  EXPECT_EQ(log.Lines(), QStringList{kTime + kSavedAndCleared + " (with the entries kept while it could not be saved)"});
  // The clock never moved, so the page carries the same stamp; its first line is the oldest kept
  // entry.
  const QStringList saved = ReadLines(Dir() + "snapshots/EventLog-" + kStamp + ".txt");
  EXPECT_EQ(saved.first(), kTime + "1");
  EXPECT_EQ(saved.count(kTime + "1600"), 1);
}

// However long the folder stays unwritable, the log's memory stays bounded: past the bound the
// oldest entries go, and the log says how many.
TEST_F(EventLogTest, EntriesKeptForAnUnwritableFolderStayBounded) {
  MakeUnwritable();
  // Logging 2000 past kMaxKeptLines: the newest entry survives, the first is gone, and Text notes
  // how many were dropped.
  for (int i = 1; i <= EventLog::kMaxKeptLines + 2000; ++i) log.LogMessage(QString::number(i));
  EXPECT_LE(log.Lines().size(), EventLog::kMaxKeptLines);
  EXPECT_TRUE(log.Lines().contains(kTime + QString::number(EventLog::kMaxKeptLines + 2000)));
  EXPECT_FALSE(log.Lines().contains(kTime + "1"));
  EXPECT_TRUE(log.Text().contains("Event Log still cannot be saved: its ")) << log.Lines().first().toStdString();
}

TEST_F(EventLogTest, NumberedSaves) {
  // A reference, so the counter that Save advances is seen here.
  SnapshotOptions &o = log.Options();
  o.LogNumber = 7;
  // The stale file must be overwritten: afterwards it holds only the new event. Each successful
  // save stores its path in EventMessage and advances LogNumber by one.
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
  EXPECT_EQ(ReadLines(Dir() + "Uploads/Eventlog-" + kStamp + ".txt").size(), 2);
  EXPECT_EQ(o.LogNumber, 9);

  // "Save and Clear Now" empties the log once the file is written.
  ASSERT_TRUE(log.SaveAndClear());
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_EQ(ReadLines(Dir() + "EventLog/Eventlog9.txt").size(), 2);
  EXPECT_EQ(o.LogNumber, 10);
}

TEST_F(EventLogTest, SaveToAnUnwritableFolderKeepsNumberAndLines) {
  // On failure the counter stays at 4 and nothing is cleared; the log gains the read-only and
  // write-failure messages.
  MakeUnwritable();
  log.Options().LogNumber = 4;
  log.LogEvent(ev::RecordingStarted);
  EXPECT_FALSE(log.SaveAndClear());
  EXPECT_EQ(log.Options().LogNumber, 4);
  EXPECT_EQ(log.Lines(), (QStringList{kTime + "Recording started", kTime + "Snapshot directory is read-only",
                                      kTime + "Unable to write to snapshots directory"}));
}

TEST_F(EventLogTest, SaveAfterEachEventRewritesTheNextNumberedFile) {
  log.Options().LogNumber = 2;
  // Each logged event rewrites the file for the current number without advancing it. The raw line
  // saves nothing by itself, but the next event's save includes it, hence three lines.
  log.Options().SaveEventLogAfter = true;
  log.LogEvent(ev::RecordingStarted);
  log.AppendRaw("raw");  // not an event: no save
  EXPECT_EQ(ReadLines(Dir() + "Eventlog2.txt"), QStringList{kTime + "Recording started"});
  log.LogEvent(ev::RecordingPaused);
  EXPECT_EQ(ReadLines(Dir() + "Eventlog2.txt").size(), 3);
  EXPECT_EQ(Files(), QStringList{"Eventlog2.txt"});
  EXPECT_EQ(log.Options().LogNumber, 2);

  // An unwritable folder is reported once, not after every event.
  MakeUnwritable();
  log.Clear();
  // Three events plus one read-only message and one write failure make five lines.
  for (int i = 0; i < 3; ++i) log.LogEvent(ev::NoDslConnection);
  EXPECT_EQ(log.Lines().size(), 5);
  EXPECT_EQ(log.Lines().count(kTime + "Unable to write to snapshots directory"), 1);
}

}  // namespace
}  // namespace quellar

namespace quellar {
namespace {

// Every numbered event against the exact text the log must show for it, written out here by hand
// (not taken from the code) so a changed word anywhere in the log's vocabulary fails.
TEST(EventLogTexts, EveryCodeHasItsText) {
  struct Row {
    EventCode code;
    const char *text;
  };
  const Row rows[] = {
      {1, "Previous sample still being processed"},
      {2, "No DSL connection"},
      {3, "Modem/router failed to respond to telnet request"},
      {4, "Unable to login to modem/router"},
      {5, "Second stage login failed"},
      {6, "Unable to login to CLI"},
      {7, "No data received"},
      {8, "No stats received"},
      {9, "No bitloading data received"},
      {10, "No SNR per tone data received"},
      {11, "No QLN data received"},
      {12, "No HLog data received"},
      {13, "No pbParams data received"},
      {14, "No vendor data received"},
      {15, "No uptime data received"},
      {16, "Snapshot directory is read-only"},
      {17, "Recording started"},
      {18, "Recording resumed"},
      {19, "Recording paused"},
      {20, "Recording stopped"},
      {21, "Incorrect login name or password"},
      {22, "CLI command failed to execute"},
      {23, "Modem/router failed to respond"},
      {24, "Resync command issued"},
      {25, "Auto snapshots taken"},
      {26, "Exception during telnet login"},
      {27, "File download failed"},
      {28, "Updated version downloaded"},
      {29, "ES per hour snapshot failed"},
      {30, "Special login failed"},
      {31, "Average error data reset"},
      {32, "Unable to save average errors text"},
      {33, "Advanced tweak command sent"},
      {34, "Attempt to apply advanced tweaks failed"},
      {35, "IP address is now 203.0.113.7"},
      {36, "Unable to determine IP address"},
      {37, "Restored XML file graphs.xml"},
      {38, "Returned to normal operation"},
      {39, "Failed to restore XML file graphs.xml"},
      {40, "Failed to return to normal operation"},
      {41, "Unable to save XML file"},
      {42, "Unable to restore XML file"},
      {43, "Deleted snapshots in folder /snaps/old"},
      {44, "Failed to delete snapshots in folder /snaps/old"},
      {45, "No traffic data received"},
      {46, "Unknown Event"},
      {47, "Unknown Event"},
      {48, "Reset the current day's traffic"},
      {49, "Reset the current month's traffic"},
      {50, "Unknown Event"},
      {51, "Option \"Tolvane co-operation\" was set"},
      {52, "Option \"Tolvane co-operation\" was unset"},
      {53, "Unable to determine if Tolvane programs are running"},
      {54, "a free text"},
      {55, "Unknown telnet error"},
      {56, "Telnet timeout"},
      {57, "Unknown Event"},
  };
  ManualClock clock;
  EventLog log{clock};
  // The variable parts for codes 29, 35, 37, 39, 43, 44 and 54; TextFor is asked directly, without
  // logging anything.
  log.SnapshotName = "ES per hour";
  log.PublicAddress = "203.0.113.7";
  log.XmlFileName = "graphs.xml";
  log.FolderName = "/snaps/old";
  log.EventMessage = "a free text";
  for (const Row &row : rows) EXPECT_EQ(log.TextFor(row.code), QString::fromUtf8(row.text)) << "event " << row.code;
}

}  // namespace
}  // namespace quellar
