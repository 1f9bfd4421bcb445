// The update check and the address lookup against a small web site on loopback: versions
// compared, the change log shown, a download retried and saved only under a plain name, the
// address logged when it changes, and a window that keeps turning while a site is silent.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "services/updatecheck.h"
#include "support/httpsite.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

using test::ReadFile;
using test::WriteFile;
using test::WaitFor;

using Site = test::HttpSite;

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp cannot skip the test, so a failed ASSERT here ends it before any case runs against an
    // empty address.
    ASSERT_FALSE(site.url.isEmpty()) << "the test web site (python3) did not start";
    // The running version is 6.1, so a site version above 6.1.0 counts as newer and 6.1 or 6.1.0
    // counts as equal.
    updates.ProgramVersion = QStringLiteral("6.1");
    updates.Options.UpdateSiteEdit = site.url;
    // The folder ends in a slash, and the save checks below expect exactly one slash between this
    // folder and the file name.
    updates.Options.DownloadDirEdit = downloads.path() + u'/';
    // The newer cases expect this text back without its final newline.
    WriteFile(site.root.path() + "/files/CHANGELOG", "6.2: better graphs\n");
  }
  // Counts the log lines that end with the text, not lines that merely contain it, so a repeated
  // message is counted each time; this is how the tests tell "once" from "every time".
  int Logged(const QString &text) const {
    int n = 0;
    for (const QString &l : log.Lines()) n += l.endsWith(text);
    return n;
  }

  Site site;
  QTemporaryDir downloads;
  EventLog log;
  DisplayValues display;
  // Declared after log and display because members are built in declaration order, and the service
  // takes both by reference.
  UpdateService updates{log, display, Clock::System()};
};

// Missing parts become 0 and an empty part stays 0 ("1..3" gives 1.0.3). An oversized part stops
// at 65535. Text after the numbers is ignored, but a leading letter makes the first part 0 ("v6.1"
// gives 0.6.1).
TEST(ParseVersionTest, ReadsUpToThreeNumbers) {
  const std::pair<const char *, Version> cases[] = {
      {"6.1.2 beta", {6, 1, 2}}, {"7.0", {7, 0, 0}}, {" 12 ", {12, 0, 0}}, {"", {0, 0, 0}},
      {"1..3", {1, 0, 3}},       {"99999.1", {65535, 1, 0}}, {"v6.1", {0, 6, 1}}};
  for (const auto &[text, expected] : cases) EXPECT_EQ(ParseVersion(text), expected) << text;
  // A zero third part is left out of the text; a nonzero one is kept.
  EXPECT_EQ(VersionText(6, 1, 0), "6.1");
  EXPECT_EQ(VersionText(6, 1, 2), "6.1.2");
}

// Surrounding spaces are trimmed. Any separator, drive colon, control character, leading dot or
// name of a kept file gives an empty result. The kept names match case-sensitively, since
// "Quellar.ini" passes and "quellar.ini" does not.
TEST(PlainFileNameTest, TakesOnlyAPlainNameOfNoFileOfOurs) {
  const std::pair<const char *, const char *> cases[] = {
      {"quellar-9.0.tar.gz", "quellar-9.0.tar.gz"}, {" quellar 9.deb ", "quellar 9.deb"}, {"../../x", ""},
      {"/etc/passwd", ""}, {"a\\..\\b.exe", ""}, {"..", ""}, {"dir/", ""}, {".bashrc", ""}, {"", ""},
      {"c:x", ""}, {"a\tb", ""}, {"quellar.ini", ""}, {"known_hosts", ""}, {"quellar.key.bad", ""},
      {"Quellar.ini", "Quellar.ini"}};
  for (const auto &[name, plain] : cases) EXPECT_EQ(PlainFileName(name), plain) << name;
}

TEST_F(UpdateCheckTest, ComparesTheSitesVersionWithTheRunningOne) {
  struct Case {
    const char *newest;
    // Number of lines in the served VERSION reply; with six lines even a newer 6.2 gives no
    // result.
    int lines;
    int result;
  } cases[] = {{"6.1.1", 7, UpdateService::crNewer}, {"6.2", 7, UpdateService::crNewer},
               {"7.0 final", 7, UpdateService::crNewer}, {"6.1.0", 7, UpdateService::crUpToDate},
               {"6.1", 7, UpdateService::crUpToDate},   {"5.9.9", 7, UpdateService::crUpToDate},
               {"6.2", 6, UpdateService::crNoCheck}};
  for (const Case &c : cases) {
    site.Version(QLatin1String(c.newest), c.lines);
    // Each case resets the display, so a tab or change log left by the previous case cannot pass
    // this one.
    display.SetVisible("UpgradeTab", false);
    display.Set("Changelog", QString());
    updates.CheckUpdateButtonClick();
    // The click returns before the reply arrives, so the case waits until no request is running.
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
    EXPECT_EQ(display.Visible("UpgradeTab"), c.result == UpdateService::crNewer) << c.newest;
    EXPECT_EQ(display.Visible("VersionResult"), c.result == UpdateService::crUpToDate) << c.newest;
    EXPECT_EQ(display.Visible("NoResult"), c.result == UpdateService::crNoCheck) << c.newest;
    if (c.result == UpdateService::crNewer) {
      EXPECT_EQ(display.Text("Changelog"), "6.2: better graphs");
    }
  }
  // These messages are checked once after the loop, because the last case shows NoResult and
  // earlier ones set VersionResult.
  EXPECT_EQ(display.Text("NoResult"), "Unable to contact website for update check");
  EXPECT_EQ(display.Text("VersionResult"), "Your copy of Quellar is up to date");
}

TEST_F(UpdateCheckTest, AutomaticChecksFollowTheBoxTheFrequencyAndTheSite) {
  site.Version("6.2");
  updates.Options.CheckUpdateBox = false;
  int result = -1;
  // With the box off, the callback runs within the call itself, because the result is read at once
  // without waiting, and no check time is recorded.
  updates.CheckForUpdates(false, [&](int r) { result = r; });
  EXPECT_EQ(result, UpdateService::crNoCheck);
  EXPECT_EQ(updates.LastUpdateCheck, 0);

  const DateTime now = Clock::System().NowDateTime();
  // Times are DateTime days. With a frequency of 3, 2.5 days since the last check is not due and
  // 3.01 days is.
  updates.Options.FrequencyBox = 3;
  updates.LastUpdateCheck = now - 2.5;
  EXPECT_FALSE(updates.CheckDue(now));
  updates.LastUpdateCheck = now - 3.01;
  EXPECT_TRUE(updates.CheckDue(now));

  // Without a site nothing is asked, and "Check now" says why.
  updates.Options.UpdateSiteEdit.clear();
  // With no site, the message is set during the click itself and no request reaches the site.
  updates.CheckUpdateButtonClick();
  EXPECT_EQ(display.Text("NoResult"), UpdateService::kNoSite);
  EXPECT_TRUE(display.Visible("NoResult"));
  EXPECT_TRUE(site.Requests().isEmpty());
}

TEST_F(UpdateCheckTest, ADownloadIsRetriedTwiceAndSaved) {
  site.Version("6.2", 7, "quellar-9.0.tar.gz");
  WriteFile(site.root.path() + "/files/quellar-9.0.tar.gz", "package bytes");
  // The file holds the number of times the site fails that path before serving it; two failures
  // mean the third attempt succeeds.
  WriteFile(site.root.path() + "/fail/quellar-9.0.tar.gz", "2");
  updates.CheckUpdateButtonClick();
  ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0 && display.Visible("UpgradeTab"); }));
  updates.DownloadButtonClick();
  // A finished download hides the upgrade tab, which marks the end.
  ASSERT_TRUE(WaitFor([&] { return !display.Visible("UpgradeTab"); }));

  QFile saved(downloads.path() + "/quellar-9.0.tar.gz");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "package bytes");
  EXPECT_EQ(Logged("\tUpdated version downloaded"), 1);
  EXPECT_EQ(Logged("Download succeeded. File saved to " + downloads.path() + "/quellar-9.0.tar.gz"), 1);
  // A saved download takes the site's version as the running one.
  EXPECT_EQ(updates.ProgramVersion, "6.2");

  QList<double> attempts;
  for (const auto &[time, path] : site.Requests())
    if (path == "/files/quellar-9.0.tar.gz") attempts << time;
  ASSERT_EQ(attempts.size(), 3);
  // The default waits are at least about 0.5 s and then 1 s. The checks allow a little less to
  // cover timer slack.
  EXPECT_GE(attempts[1] - attempts[0], 0.45);
  EXPECT_GE(attempts[2] - attempts[1], 0.95);
}

// The site names the file, never where it goes or what it replaces: a path, a dot name or the
// name of a file Quellar keeps fetches and writes nothing; a plain name lands as a new file
// in "Downloads" (also when the download folder is set to the configuration folder), beside
// a file of that name, never over it.
TEST_F(UpdateCheckTest, TheSiteNamesNeitherTheFolderNorAFileOfOurs) {
  // Each kept file is owner-only, and the site serves a "rogue" copy of it.
  QTemporaryDir configDir;
  const QString config = configDir.path() + u'/';
  const QStringList kept{"quellar.ini", "quellar.key", "known_hosts"};
  for (const QString &name : kept) {
    WriteFile(config + name, "ours: " + name.toUtf8());
    QFile::setPermissions(config + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteFile(site.root.path() + "/files/" + name, "rogue");  // a fetch of it would succeed
  }
  updates.Options.ConfigFolder = config;
  updates.Options.DownloadDirEdit = config;
  // Short waits keep the thirteen refused names quick.
  updates.RetryWaitsMs = {10, 10};
  int failed = 0;
  const char *hostile[] = {"quellar.ini", "known_hosts", "quellar.key", "a\\b\\..\\quellar.key", "../x",
                           "../../quellar.key", "/etc/quellar.key", "", ".", "..", ".quellar.key", "sub/",
                           "quellar.key.bad"};
  for (const char *name : hostile) {
    SCOPED_TRACE(name);
    site.Version("6.2", 7, QString::fromLatin1(name));
    updates.CheckUpdateButtonClick();
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0 && display.Visible("UpgradeTab"); }));
    updates.DownloadButtonClick();
    // Each refused name adds exactly one failed line; `failed` tracks how many came before.
    ASSERT_TRUE(WaitFor([&] { return Logged("\tFile download failed") == failed + 1; }));
    ++failed;
    EXPECT_TRUE(log.Lines().join(u'\n').contains("The update site names no usable file for the download"));
  }
  // No hostile name was ever requested; only the version and change log were fetched.
  for (const auto &[time, path] : site.Requests()) EXPECT_TRUE(path == "/files/VERSION" || path == "/files/CHANGELOG") << path.toStdString();
  for (const QString &name : kept) {
    EXPECT_EQ(ReadFile(config + name), "ours: " + name.toUtf8());
    const auto shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Only the group and other bits are checked, so the owner's read and write stay as they were.
    EXPECT_EQ((QFileInfo(config + name).permissions() & shared).toInt(), 0);  // still 0600
  }
  EXPECT_FALSE(QFileInfo::exists(config + "Downloads")) << "nothing was to be saved";
  // A refused download leaves the running version at 6.1.
  EXPECT_EQ(updates.ProgramVersion, "6.1");

  // A plain name: into Downloads, as a new file each time.
  WriteFile(site.root.path() + "/files/quellar-9.0.tar.gz", "package bytes");
  // A user's file already holds the plain name, so each download must pick the next free numbered
  // name.
  WriteFile(config + "Downloads/quellar-9.0.tar.gz", "the user's own");
  for (const char *expected : {"quellar-9.0 (2).tar.gz", "quellar-9.0 (3).tar.gz"}) {
    site.Version("6.2");
    // Reset, because each successful download raises the version to 6.2.
    updates.ProgramVersion = "6.1";
    updates.CheckUpdateButtonClick();
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0 && display.Visible("UpgradeTab"); }));
    updates.DownloadButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !display.Visible("UpgradeTab"); }));
    EXPECT_EQ(ReadFile(config + "Downloads/" + expected), "package bytes") << expected;
    EXPECT_EQ(Logged("Download succeeded. File saved to " + config + "Downloads/" + expected), 1);
  }
  EXPECT_EQ(ReadFile(config + "Downloads/quellar-9.0.tar.gz"), "the user's own");
  // The user's file plus two downloads; a leftover partial file would make the count 4.
  EXPECT_EQ(QDir(config + "Downloads").entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary file left
}

TEST_F(UpdateCheckTest, ADownloadThatNeverSucceedsIsLoggedAsFailed) {
  site.Version("6.2");
  // Three failures cover the first try and both retries, so the file is never served.
  WriteFile(site.root.path() + "/fail/quellar-9.0.tar.gz", "3");
  updates.RetryWaitsMs = {10, 10};
  updates.CheckUpdateButtonClick();
  ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0 && display.Visible("UpgradeTab"); }));
  updates.DownloadButtonClick();
  ASSERT_TRUE(WaitFor([&] { return Logged("\tFile download failed") == 1; }));
  EXPECT_FALSE(QFile::exists(downloads.path() + "/quellar-9.0.tar.gz"));
  EXPECT_EQ(updates.ProgramVersion, "6.1");
}

TEST_F(UpdateCheckTest, AddressChangesAreLoggedOnceAutomaticallyAndEveryTimeWhenAsked) {
  const QString answer = site.root.path() + "/cgi-bin/ipaddress.py";
  // The reply is a heading line followed by the address; the automatic lookup logs only a change,
  // so two lookups log once.
  WriteFile(answer, "Your address\n203.0.113.7\n");
  for (int i = 0; i < 2; ++i) {
    updates.LookupPublicAddress(false);
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
  }
  EXPECT_EQ(Logged("\tIP address is now 203.0.113.7 "), 1) << log.Text().toStdString();
  for (int i = 0; i < 2; ++i) {
    updates.GetIPButtonClick();
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
  }
  // The button logs the address on every press, even when it has not changed: 1 + 2 = 3.
  EXPECT_EQ(Logged("\tIP address is now 203.0.113.7 "), 3);

  WriteFile(answer, "203.0.113.8\n");  // the address alone: not an answer
  updates.GetIPButtonClick();
  ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
  EXPECT_EQ(Logged("\tUnable to determine IP address"), 1);
}

TEST_F(UpdateCheckTest, TheEventLoopKeepsTurningWhileASiteNeverAnswers) {
  // The connection is accepted but never answered, so only the version timeout ends the check.
  QTcpServer silent;  // accepts, then says nothing
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  updates.Options.UpdateSiteEdit = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
  // A 1.5 s timeout keeps the wait short but still long enough to count timer ticks during it.
  updates.VersionTimeoutMs = 1500;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  QElapsedTimer clock;
  clock.start();
  updates.CheckUpdateButtonClick();
  const qint64 returned = clock.elapsed();
  ASSERT_TRUE(WaitFor([&] { return display.Visible("NoResult"); }));
  EXPECT_LT(returned, 500);  // the click itself does not wait for the site
  // At 10 ms a tick, 20 ticks need at least 200 ms of loop turning while the check waits, out of
  // about 1.5 s.
  EXPECT_GE(ticks, 20);      // the loop turned all the while
  EXPECT_EQ(display.Text("NoResult"), "Unable to contact website for update check");
}

}  // namespace
}  // namespace quellar
