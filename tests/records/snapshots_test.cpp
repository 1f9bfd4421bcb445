/*
 * Tests the snapshot saver against a temporary folder by comparing the file tree it leaves and the
 * event-log texts it writes. The fixture replaces each chart's painter with a lambda that writes
 * the chart's name, and the text source with one that adds a second line. It then wires a
 * ManualClock, an EventLog on that clock, options whose SnapDirEdit is the temporary folder, and a
 * Snapshots bound to those options and that log. Each test changes `options` or `snaps.Options`,
 * calls DoSnapshots, Tick, TakeAutoSnapshots, SaveTextPageOf or DeleteOldSnapshots, and inspects
 * the folder with Write, SetModified and Tree. The SnapshotSchedule tests run alone, without the
 * fixture.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "records/snapshots.h"

// gtest finds this overload for QString values, so a failing comparison prints the strings quoted
// instead of as raw bytes.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

// The stamp every file name should carry for the fixture clock's time, in
// year-month-day-hour.minute.second form.
const QString kStamp = QStringLiteral("2024-03-05-14.07.09");

// Parent folders are made first, so nested names such as "SNRM/a.png" can be written. The ASSERT
// only leaves this helper, not the calling test.
void Write(const QString &path, const QByteArray &content = "mine") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(content);
}

// Sets the modification time of a file or folder (without following a link).
void SetModified(const QString &path, const QDateTime &when) {
  // lutimes takes the access time and then the modification time. Both are set to the same whole
  // second. Because it does not follow links, a link can be aged without changing what it points
  // to.
  timeval tv[2];
  tv[0].tv_sec = tv[1].tv_sec = when.toSecsSinceEpoch();
  tv[0].tv_usec = tv[1].tv_usec = 0;
  ASSERT_EQ(lutimes(QFile::encodeName(path).constData(), tv), 0) << path.toStdString();
}

// Every file under dir (links included, not followed), relative to dir, sorted.
QStringList Tree(const QString &dir) {
  QStringList out;
  const QDir base(dir);
  // A breadth-first walk from dir, with one pending list of folders still to read.
  QList<QString> pending{dir};
  while (!pending.isEmpty()) {
    const QDir d(pending.takeFirst());
    // Hidden and System add entries that a plain listing leaves out, so nothing left behind in the
    // folder escapes the comparison.
    for (const QFileInfo &i : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      // Real folders get a trailing "/" so they can be told apart from files. A link to a folder
      // is listed under its bare name and is not entered, so files outside the tree are never
      // listed.
      out << base.relativeFilePath(i.filePath()) + (i.isDir() && !i.isSymLink() ? "/" : "");
      if (i.isDir() && !i.isSymLink()) pending << i.filePath();
    }
  }
  // Sorted, so the result does not depend on the order in which the file system returns entries.
  out.sort();
  return out;
}

class SnapshotsTest : public ::testing::Test {
 protected:
  SnapshotsTest() {
    // Fields are built in declaration order, so options and log exist before snaps is constructed
    // from them. The painters read `failing` only when they are called, not at capture time.
    options.SnapDirEdit = tmp.path();
    // Every chart of the table "draws" by writing its own name into the file.
    for (const SnapshotGraph &g : SnapshotGraphs()) {
      const QString chart = QLatin1String(g.chart);
      // Returns false for charts listed in `failing`. Otherwise it returns true only if the file
      // opened and at least one byte of the chart name was written.
      snaps.SetPainter(chart, [this, chart](const QString &file) {
        if (failing.contains(chart)) return false;
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(chart.toUtf8()) > 0;
      });
    }
    // With this, a text page for view "StatsList" holds "StatsList", then "second line", then the
    // line end the saver adds.
    snaps.TextOf = [](const QString &view) { return view + QStringLiteral("\nsecond line"); };
  }

  QStringList Messages() const {
    QStringList out;
    // section(tab, 1) keeps everything after the first tab, dropping the time stamp in front.
    for (const QString &line : log.Lines()) out << line.section(u'\t', 1);
    return out;
  }
  QStringList Files() const { return Tree(tmp.path()); }

  QTemporaryDir tmp;
  ManualClock clock;  // 05 Mar 2024 14:07:09
  EventLog log{clock};
  SnapshotOptions options;
  Snapshots snaps{options, log};
  QStringList failing;  // charts whose painter fails
};

TEST_F(SnapshotsTest, CameraButtonNamesFoldersAndUploadCopies) {
  struct Case {
    const char *button;
    bool dateOrder, daily, categories, upload;
    int trafficView;
    QStringList expected;
  };
  // The cases trace the name rules. Date order puts the stamp first ("stamp-CRC.png"), yet the
  // upload copy still puts the name first. The daily switch adds a "2024-03-05/" folder and the
  // category switch adds a per-graph folder. Traffic view 1 gives DailyTraffic, while 0 gives
  // TrafficPerMin.
  const Case cases[] = {
      {"MSnapButton", false, false, false, false, 0, {"SNRMargin-" + kStamp + ".png"}},
      {"CSnapButton", true, false, false, true, 0,
       {kStamp + "-CRC.png", "Uploads/", "Uploads/CRC-" + kStamp + ".png"}},
      {"MSnapButton", false, true, false, false, 0, {"2024-03-05/", "2024-03-05/SNRMargin-" + kStamp + ".png"}},
      {"MSnapButton", false, false, true, false, 0, {"SNRM/", "SNRM/SNRMargin-" + kStamp + ".png"}},
      {"SpBSnapButtonUp", false, false, true, false, 0,
       {"SNRMperband/", "SNRMperband/SNRMperbandUpstream-" + kStamp + ".png"}},
      {"USnapButton", false, false, false, true, 1,
       {"DailyTraffic-" + kStamp + ".png", "Uploads/", "Uploads/DailyTraffic-" + kStamp + ".png"}},
      {"USnapButton", false, false, false, false, 0, {"TrafficPerMin-" + kStamp + ".png"}},
      {"rtxucSnapButton", false, false, true, false, 0, {"rtx_ucPerMin/", "rtx_ucPerMin/rtx_ucPerMin-" + kStamp + ".png"}},
  };
  for (const Case &c : cases) {
    // removeRecursively deletes the temporary folder itself, so it is made again before each case.
    QDir(tmp.path()).removeRecursively();
    QDir().mkpath(tmp.path());
    options.Dateorder = c.dateOrder;
    options.DailyBox = c.daily;
    options.CategoryBox = c.categories;
    options.DoUploadSS = c.upload;
    // The traffic view lives in snaps.Options, which is a different object from the `options` the
    // fixture passed in.
    snaps.Options.TrafficView = c.trafficView;
    snaps.DoSnapshots(QLatin1String(c.button), false, clock.Now());
    EXPECT_EQ(Files(), c.expected) << c.button;
  }
  // Checked once, after all cases: no case may have logged a failure.
  EXPECT_FALSE(Messages().join('|').contains("failed"));
}

TEST_F(SnapshotsTest, AGraphThatCannotBeSavedIsReportedByItsDisplayName) {
  // Only the painter of the chart "Marginchart" fails. The message names it "SNR margin", and with
  // upload copies on it is expected twice.
  failing << "Marginchart";
  options.DoUploadSS = true;
  snaps.DoSnapshots(QStringLiteral("MSnapButton"), false, clock.Now());
  EXPECT_EQ(Messages(), QStringList({"SNR margin snapshot failed", "SNR margin snapshot failed"}));
}

TEST_F(SnapshotsTest, AChartNotBuiltTakesNoPicture) {
  // A Snapshots with no painters set saves no file and logs nothing.
  Snapshots bare{options, log};
  bare.DoSnapshots(QStringLiteral("MSnapButton"), false, clock.Now());
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SnapshotsTest, AllGraphRunsTakeTheActiveOrTheConfiguredGraphs) {
  struct Case {
    const char *sender;
    bool forWeb;
    QStringList checked;
    QStringList expected;
  };
  const QString web = QStringLiteral("web/");
  // kSnapallBox and kSnapAllConfiguredBox pick different graphs from the same kind of checked set.
  // With forWeb, pictures go into the web folder under fixed lowercase names that carry no stamp.
  const Case cases[] = {
      {kSnapallBox, false, {"DoMargin", "DoCRC", "MonitorTrafficBox", "SESsnap"},
       {"CRC-" + kStamp + ".png", "SNRMargin-" + kStamp + ".png", "TrafficPerMin-" + kStamp + ".png"}},
      // the traffic graph is never among the configured ones
      {kSnapAllConfiguredBox, false, {"DoMargin", "SESsnap", "TrafficSnap", "MonitorTrafficBox"},
       {"SES-" + kStamp + ".png"}},
      {kSnapallBox, true, {"DoSNRMperband", "DoFEC"}, {"web/", "web/fec.png", "web/snrmpbdown.png", "web/snrmpbup.png"}},
  };
  for (const Case &c : cases) {
    QDir(tmp.path()).removeRecursively();
    // The web subfolder is made up front, because WebFolder points into it.
    QDir().mkpath(tmp.path() + "/web");
    options.DoUploadSS = true;  // no upload copies in these runs, but the folder is made
    snaps.Options.Checked = QSet<QString>(c.checked.begin(), c.checked.end());
    snaps.Options.WebFolder = tmp.path() + u'/' + web;
    snaps.DoSnapshots(QLatin1String(c.sender), c.forWeb, clock.Now());
    QStringList files = Files();
    // These folder entries may appear no matter which graphs were taken, so they are dropped
    // before comparing only the pictures.
    files.removeAll("Uploads/");
    if (!c.forWeb) files.removeAll("web/");
    EXPECT_EQ(files, c.expected) << c.sender << c.forWeb;
  }
}

TEST_F(SnapshotsTest, AnUnwritableFolderSavesNothing) {
  // The missing folder is not created by either run: Files() stays empty.
  options.SnapDirEdit = tmp.path() + QStringLiteral("/missing");
  snaps.DoSnapshots(QStringLiteral("MSnapButton"), false, clock.Now());
  EXPECT_FALSE(snaps.TakeAutoSnapshots(clock.Now()));
  EXPECT_TRUE(Files().isEmpty());
  // Only the first two messages are checked, in this order.
  EXPECT_EQ(Messages().mid(0, 2), QStringList({"Snapshot directory is read-only", "Unable to write to snapshots directory"}));
}

// The automatic schedule with a folder that cannot be written: each due run fails once (it
// still counts as a run, so the next is an interval later, not at the next tick), the
// failure is said once per spell, and the first run after the folder is back saves again.
TEST_F(SnapshotsTest, AnUnwritableFolderFailsEachScheduledRunOnceAndSaysSoOncePerSpell) {
  snaps.Options.Checked = {"SNRsnap"};
  snaps.Options.IntervalHours = 1;
  // A plain file sits where a parent folder is needed, so the snapshot folder under it can neither
  // exist nor be made.
  Write(tmp.path() + "/afile");
  options.SnapDirEdit = tmp.path() + "/afile/snapshots";
  // Starts the automatic schedule from the current clock time.
  snaps.RecordingStarted(clock.Now());
  // Moves the clock one hour, then ticks 20 times 100 ms apart. The count of ticks that ran a
  // snapshot must be 1, so a due run is neither repeated nor retried within those two seconds.
  const auto hourOfTicks = [&] {
    clock.AdvanceMs(60 * 60 * 1000);
    int runs = 0;
    for (int tick = 0; tick < 20; ++tick, clock.AdvanceMs(100)) runs += snaps.Tick(clock.Now());
    return runs;
  };
  EXPECT_EQ(hourOfTicks(), 1);
  EXPECT_EQ(hourOfTicks(), 1);
  // Two failing runs, yet each message was logged only once.
  EXPECT_EQ(Messages().count("Snapshot directory is read-only"), 1);
  EXPECT_EQ(Messages().count("Unable to write to snapshots directory " + tmp.path() +
                             "/afile/snapshots/; automatic snapshots are skipped until it can be written"),
            1)
      << Messages().join(u'\n').toStdString();

  // The file is replaced by a real folder, so the next due run can save again.
  ASSERT_TRUE(QFile::remove(tmp.path() + "/afile"));
  ASSERT_TRUE(QDir().mkpath(tmp.path() + "/afile/snapshots"));
  EXPECT_EQ(hourOfTicks(), 1);
  // Exactly one picture, and the recovery message is logged once.
  EXPECT_EQ(QDir(tmp.path() + "/afile/snapshots").entryList({"SNRMargin-*.png"}).size(), 1);
  EXPECT_EQ(Messages().count("Automatic snapshots are saved again in " + tmp.path() + "/afile/snapshots/"), 1);
}

// A view holds the modem's text with its own line ends; its page has one line end throughout.
TEST_F(SnapshotsTest, TextPagesHaveOneLineEndThroughout) {
  // Every style must come out with LF only, plus a final LF after "# ".
  const std::pair<const char *, QString> cases[] = {
      {"CR LF", "xdslcmd info --stats\r\nStatus: Showtime\r\n# "},
      {"LF", "xdslcmd info --stats\nStatus: Showtime\n# "},
      {"CR", "xdslcmd info --stats\rStatus: Showtime\r# "},
      {"CR CR LF", "xdslcmd info --stats\r\r\nStatus: Showtime\r\r\n# "},
  };
  for (const auto &[what, text] : cases) {
    // Captures text by reference. It stays valid because the call below runs inside this loop
    // step.
    snaps.TextOf = [&text](const QString &) { return text; };
    ASSERT_TRUE(snaps.SaveTextPageOf(QStringLiteral("SaveTDStats"), clock.Now())) << what;
    // The clock does not move between cases, so each case rewrites the same page.
    QFile page(tmp.path() + "/ConnectionStats-" + kStamp + ".txt");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << what;
    EXPECT_EQ(page.readAll(), QByteArray("xdslcmd info --stats\nStatus: Showtime\n# \n")) << what;
  }
}

// Build lists minutes after midnight, starting at the given time and stepping by the interval in
// hours, with no time before the start. For example, 22:30 every hour gives 1350 and 1410; 00:00
// every 8 hours gives 0, 480 and 960.
TEST(SnapshotScheduleTest, FixedTimesOfDay) {
  struct Case {
    int hours, minutes, interval;
    std::vector<int> times;
  };
  const Case cases[] = {
      {22, 30, 1, {22 * 60 + 30, 23 * 60 + 30}},
      {6, 0, 24, {6 * 60}},
      {0, 0, 8, {0, 8 * 60, 16 * 60}},
      {23, 59, 1, {23 * 60 + 59}},
  };
  for (const Case &c : cases) {
    SnapshotSchedule s;
    s.Build(c.hours, c.minutes, c.interval, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(s.Times(), c.times) << c.hours << ':' << c.minutes << " every " << c.interval;
  }
}

TEST(SnapshotScheduleTest, EachTimeRunsOnceAndTimesAlreadyPastAreSkipped) {
  SnapshotSchedule s;
  const QDate day(2024, 3, 5);
  // Built at 14:07: 14:00 lies more than a minute back and is not taken late.
  EXPECT_FALSE(s.Due(0, 0, 2, QDateTime(day, QTime(14, 7))));
  // With 00:00 every 2 hours, nothing is due before 16:00.
  EXPECT_FALSE(s.Due(0, 0, 2, QDateTime(day, QTime(15, 59, 59))));
  // 16:00 is due exactly once. Thirty seconds later the same time is not due again.
  EXPECT_TRUE(s.Due(0, 0, 2, QDateTime(day, QTime(16, 0))));
  EXPECT_FALSE(s.Due(0, 0, 2, QDateTime(day, QTime(16, 0, 30))));
  // A new day: the schedule is made afresh, and midnight is within its minute.
  EXPECT_TRUE(s.Due(0, 0, 2, QDateTime(day.addDays(1), QTime(0, 0, 40))));
}

// Of the checked names, only some produce files here: two pictures and the ConnectionStats and
// Stats pages.
TEST_F(SnapshotsTest, AutomaticRunTakesTheAutosaveGraphsAndTextPagesOnSchedule) {
  snaps.Options.Checked = {"SNRsnap", "CRCsnap", "ConnectionStatsText", "StatsText1", "PlannedEventsBox",
                           "CustomCommandsText"};  // custom output only while shown here: not written
  snaps.Options.IntervalHours = 1;
  snaps.RecordingStarted(clock.Now());
  // Fifty-nine minutes in, one minute before the hourly run, nothing is written yet.
  clock.AdvanceMs(59 * 60 * 1000);
  snaps.Tick(clock.Now());
  EXPECT_TRUE(Files().isEmpty());
  clock.AdvanceMs(60 * 1000);
  snaps.Tick(clock.Now());
  // The stamp is one hour after the fixture time, the time the run fell due.
  const QString stamp = QStringLiteral("2024-03-05-15.07.09");
  EXPECT_EQ(Files(), QStringList({"CRC-" + stamp + ".png", "ConnectionStats-" + stamp + ".txt",
                                  "SNRMargin-" + stamp + ".png", "Stats-" + stamp + ".txt"}));
  QFile page(tmp.path() + "/ConnectionStats-" + stamp + ".txt");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // The ConnectionStats page was filled from the view "StatsList".
  EXPECT_EQ(page.readAll(), QByteArray("StatsList\nsecond line\n"));
  EXPECT_TRUE(Messages().contains("Auto snapshots taken"));
}

// The clean-up in a folder that holds our files, the user's own files, a renamed daily
// folder and links to a folder outside: only our old pictures, data files, text pages and
// event logs go, and daily folders still carrying their own date.
TEST_F(SnapshotsTest, CleanUpDeletesOnlyOurOldFilesAndDailyFolders) {
  QTemporaryDir outside;
  const QString d = tmp.path() + u'/';
  // Against the fixture clock with OlderDays 7, `old` is over a month back and `recent` one day
  // back.
  const QDateTime old(QDate(2024, 2, 1), QTime(12, 0));
  const QDateTime recent(QDate(2024, 3, 4), QTime(12, 0));
  const QStringList oldOurs = {"SNRMargin-2024-02-01-12.00.00.png", "SNRM-2024-02-01-12.00.00.xml",
                               "STATSTEXT.txt", "custom.txt", "Eventlog12.txt", "SNRM/a.png",
                               "crc/Eventlog1.txt"};
  const QStringList kept = {"recent.png", "notes.txt", "photo.jpg", "README", "Stats-2024-02-01.txt",
                            "holiday.PNG", "eventlog-x", "SNRM/mine.doc", "Mine/old.png", "2024-01-31-mine/old.png",
                            "2020-01-01/old.png"};
  for (const QString &f : oldOurs + kept) Write(d + f);
  for (const QString &f : oldOurs + kept) SetModified(d + f, f == "recent.png" ? recent : old);
  Write(outside.path() + "/old.png");
  SetModified(outside.path() + "/old.png", old);
  Write(d + "2024-02-01/a.png");
  // A link inside a dated folder that will be deleted. The check on `outside` afterwards shows the
  // files it points to are left alone.
  ASSERT_TRUE(QFile::link(outside.path(), d + "2024-02-01/link"));
  ASSERT_TRUE(QFile::link(outside.path(), d + "snrmperband"));  // a category name, but a link
  // Named and aged like one of our pictures, but it is a link, so it must survive.
  ASSERT_TRUE(QFile::link(outside.path() + "/old.png", d + "link.png"));
  SetModified(d + "link.png", old);
  // Folders last: writing into a folder moves its time. The renamed daily folder and the
  // folder whose name is not its own date stay whatever their age.
  for (const char *dir : {"2024-02-01", "2024-01-31-mine", "2020-01-01", "SNRM", "crc", "Mine"})
    SetModified(d + dir, old);

  snaps.Options.OlderDays = 7;
  EXPECT_TRUE(snaps.DeleteOldSnapshots(clock.Now()));

  // Category folders stay even when the clean-up emptied them, as "crc/" does. The whole
  // "2024-02-01" folder, link included, is gone.
  QStringList expected = kept + QStringList{"SNRM/", "crc/", "Mine/", "2024-01-31-mine/", "2020-01-01/",
                                            "snrmperband", "link.png"};
  expected.sort();
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(Tree(outside.path()), QStringList({"old.png"}));
  EXPECT_TRUE(Messages().contains("Deleted snapshots in folder " + d + "2024-02-01"));
  EXPECT_TRUE(Messages().contains("Snapshots older than 7 days deleted"));
}

TEST_F(SnapshotsTest, CleanUpRunsOnceADay) {
  // OlderDays is not set here, so its default decides the age limit.
  snaps.Options.DeleteOlderBox = true;
  snaps.Options.IntervalHours = 24;
  Write(tmp.path() + "/a.png");
  SetModified(tmp.path() + "/a.png", QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  // The first tick removes a.png, dated 2024-01-01.
  snaps.Tick(clock.Now());
  EXPECT_EQ(Files(), QStringList());
  Write(tmp.path() + "/b.png");
  SetModified(tmp.path() + "/b.png", QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  // 23 hours after the first clean-up, b.png survives. At 24 hours it is deleted.
  clock.AdvanceMs(23 * 3600 * 1000);
  snaps.Tick(clock.Now());
  EXPECT_EQ(Files(), QStringList({"b.png"}));
  clock.AdvanceMs(3600 * 1000);
  snaps.Tick(clock.Now());
  EXPECT_EQ(Files(), QStringList());
}

}  // namespace
}  // namespace quellar
