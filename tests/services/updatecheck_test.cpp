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
#include "services/eventlog.h"
#include "services/updatecheck.h"
#include "support/httpsite.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

using test::WaitFor;

using test::Site;
const auto WriteFile = test::WriteSiteFile;

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(site.url.isEmpty()) << "the test web site (python3) did not start";
    updates.ProgramVersion = QStringLiteral("6.1");
    updates.Options.UpdateSiteEdit = site.url;
    updates.Options.DownloadDirEdit = downloads.path() + u'/';
    WriteFile(site.root.path() + "/files/CHANGELOG", "6.2: better graphs\n");
  }
  int Logged(const QString &text) const {
    int n = 0;
    for (const QString &l : log.Lines()) n += l.endsWith(text);
    return n;
  }

  Site site;
  QTemporaryDir downloads;
  EventLog log;
  DisplayValues display;
  UpdateService updates{log, display, Clock::System()};
};

TEST(ParseVersionTest, ReadsUpToThreeNumbers) {
  const std::pair<const char *, Version> cases[] = {
      {"6.1.2 beta", {6, 1, 2}}, {"7.0", {7, 0, 0}}, {" 12 ", {12, 0, 0}}, {"", {0, 0, 0}},
      {"1..3", {1, 0, 3}},       {"99999.1", {65535, 1, 0}}, {"v6.1", {0, 6, 1}}};
  for (const auto &[text, expected] : cases) EXPECT_EQ(ParseVersion(text), expected) << text;
  EXPECT_EQ(VersionText(6, 1, 0), "6.1");
  EXPECT_EQ(VersionText(6, 1, 2), "6.1.2");
}

TEST(PlainFileNameTest, KeepsOnlyAPlainName) {
  const std::pair<const char *, const char *> cases[] = {
      {"quellar-9.0.tar.gz", "quellar-9.0.tar.gz"}, {"../../x", "x"}, {"/etc/passwd", "passwd"},
      {"a\\..\\b.exe", "b.exe"}, {"..", ""}, {"dir/", ""}, {".bashrc", ""}, {"", ""}};
  for (const auto &[name, plain] : cases) EXPECT_EQ(PlainFileName(name), plain) << name;
}

TEST_F(UpdateCheckTest, ComparesTheSitesVersionWithTheRunningOne) {
  struct Case {
    const char *newest;
    int lines;
    int result;
  } cases[] = {{"6.1.1", 7, UpdateService::crNewer}, {"6.2", 7, UpdateService::crNewer},
               {"7.0 final", 7, UpdateService::crNewer}, {"6.1.0", 7, UpdateService::crUpToDate},
               {"6.1", 7, UpdateService::crUpToDate},   {"5.9.9", 7, UpdateService::crUpToDate},
               {"6.2", 6, UpdateService::crNoCheck}};
  for (const Case &c : cases) {
    site.Version(QLatin1String(c.newest), c.lines);
    display.SetVisible("UpgradeTab", false);
    display.Set("Changelog", QString());
    updates.CheckUpdateButtonClick();
    ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
    EXPECT_EQ(display.Visible("UpgradeTab"), c.result == UpdateService::crNewer) << c.newest;
    EXPECT_EQ(display.Visible("VersionResult"), c.result == UpdateService::crUpToDate) << c.newest;
    EXPECT_EQ(display.Visible("NoResult"), c.result == UpdateService::crNoCheck) << c.newest;
    if (c.result == UpdateService::crNewer) {
      EXPECT_EQ(display.Text("Changelog"), "6.2: better graphs");
    }
  }
  EXPECT_EQ(display.Text("NoResult"), "Unable to contact website for update check");
  EXPECT_EQ(display.Text("VersionResult"), "Your copy of Quellar is up to date");
}

TEST_F(UpdateCheckTest, AutomaticChecksFollowTheBoxTheFrequencyAndTheSite) {
  site.Version("6.2");
  updates.Options.CheckUpdateBox = false;
  int result = -1;
  updates.CheckForUpdates(false, [&](int r) { result = r; });
  EXPECT_EQ(result, UpdateService::crNoCheck);
  EXPECT_EQ(updates.LastUpdateCheck, 0);

  const DateTime now = Clock::System().NowDateTime();
  updates.Options.FrequencyBox = 3;
  updates.LastUpdateCheck = now - 2.5;
  EXPECT_FALSE(updates.CheckDue(now));
  updates.LastUpdateCheck = now - 3.01;
  EXPECT_TRUE(updates.CheckDue(now));

  // Without a site nothing is asked, and "Check now" says why.
  updates.Options.UpdateSiteEdit.clear();
  updates.CheckUpdateButtonClick();
  EXPECT_EQ(display.Text("NoResult"), UpdateService::kNoSite);
  EXPECT_TRUE(display.Visible("NoResult"));
  EXPECT_TRUE(site.Requests().isEmpty());
}

TEST_F(UpdateCheckTest, ADownloadIsRetriedTwiceAndSavedUnderAPlainName) {
  site.Version("6.2", 7, "../../quellar-9.0.tar.gz");
  WriteFile(site.root.path() + "/files/quellar-9.0.tar.gz", "package bytes");
  WriteFile(site.root.path() + "/fail/quellar-9.0.tar.gz", "2");
  updates.CheckUpdateButtonClick();
  ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0 && display.Visible("UpgradeTab"); }));
  updates.DownloadButtonClick();
  ASSERT_TRUE(WaitFor([&] { return !display.Visible("UpgradeTab"); }));

  QFile saved(downloads.path() + "/quellar-9.0.tar.gz");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "package bytes");
  EXPECT_EQ(Logged("\tUpdated version downloaded"), 1);
  EXPECT_EQ(Logged("Download succeeded. File saved to " + downloads.path() + "/quellar-9.0.tar.gz"), 1);
  EXPECT_EQ(updates.ProgramVersion, "6.2");

  QList<double> attempts;
  for (const auto &[time, path] : site.Requests())
    if (path == "/files/quellar-9.0.tar.gz") attempts << time;
  ASSERT_EQ(attempts.size(), 3);
  EXPECT_GE(attempts[1] - attempts[0], 0.45);
  EXPECT_GE(attempts[2] - attempts[1], 0.95);
}

TEST_F(UpdateCheckTest, ADownloadThatNeverSucceedsIsLoggedAsFailed) {
  site.Version("6.2");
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
  EXPECT_EQ(Logged("\tIP address is now 203.0.113.7 "), 3);

  WriteFile(answer, "203.0.113.8\n");  // the address alone: not an answer
  updates.GetIPButtonClick();
  ASSERT_TRUE(WaitFor([&] { return updates.Running() == 0; }));
  EXPECT_EQ(Logged("\tUnable to determine IP address"), 1);
}

TEST_F(UpdateCheckTest, TheEventLoopKeepsTurningWhileASiteNeverAnswers) {
  QTcpServer silent;  // accepts, then says nothing
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  updates.Options.UpdateSiteEdit = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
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
  EXPECT_GE(ticks, 20);      // the loop turned all the while
  EXPECT_EQ(display.Text("NoResult"), "Unable to contact website for update check");
}

}  // namespace
}  // namespace quellar
