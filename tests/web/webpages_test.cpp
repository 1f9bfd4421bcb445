// The web pages on the main thread: the port rule, the refresh number of the templates,
// "stats.html" from its template, the combined page, pictures only for shown graphs, the
// folder's files deleted (ours only) when the webserver is switched off, and the failures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "records/snapshots.h"
#include "support/testsupport.h"
#include "web/webpages.h"

namespace quellar {
namespace {

// Reads the whole file as UTF-8, or gives an empty string when it cannot be opened, so a missing
// file and an empty one compare alike; tests that must tell them apart also call QFile::exists.
QString Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Matches by ending rather than by equality, so a log line with text in front of the message still
// counts; it returns true at the first line that ends with the text.
bool Logged(const EventLog &log, const QString &text) {
  for (const QString &line : log.Lines())
    if (line.endsWith(text)) return true;
  return false;
}

QString Lines(int n) {
  QStringList l;
  for (int i = 1; i <= n; ++i) l << QStringLiteral("Summary line %1").arg(i);
  return l.join(u'\n');
}

// Each test gets a fresh temporary root that holds both the snapshot folder and the webserver
// folder, so nothing written by one test is seen by another.
class WebPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snapOptions.SnapDirEdit = root.path() + QStringLiteral("/Snapshots/");
    QDir().mkpath(snapOptions.SnapDirEdit);
    // Registers a painter for "Marginchart" that counts its calls in painted and writes an 8x8
    // blue PNG to the file it is given, returning whether that save worked.
    snapshots.SetPainter(QStringLiteral("Marginchart"), [this](const QString &file) {
      ++painted;
      QImage image(8, 8, QImage::Format_RGB32);
      image.fill(Qt::blue);
      return image.save(file, "png");
    });
    // Ends with a slash because File() appends names directly to it.
    pages.Options.Folder = root.path() + QStringLiteral("/Webserver/");
    // Points at the folder holding the test data's mime.types, with a trailing slash.
    // PrepareWebserver takes the templates from here.
    pages.Options.ProgramFolder = QFileInfo(test::DataPath("mime.types")).path() + u'/';
    pages.Options.WebserverSaveBox = true;
    // QMap::value gives an empty string for a view that was never set, which the tests use as "no
    // text".
    pages.TextOf = [this](const QString &view) { return views.value(view); };
    // These callbacks store into optionals, so a test can tell "never called" (empty) from
    // "switched off" (false).
    pages.SetWebserverBox = [this](bool on) { webserverBox = on; };
    pages.SetWebserverSaveBox = [this](bool on) { saveBox = on; };
    pages.ShowMessage = [this](const QString &text) { messages << text; };
  }
  // Plain concatenation, so Folder must keep its trailing slash.
  QString File(const char *name) const { return pages.Options.Folder + QLatin1String(name); }

  QTemporaryDir root;
  EventLog log;
  SnapshotOptions snapOptions;
  // Members are built in declaration order: snapshots needs snapOptions and log, and pages needs
  // log and snapshots, so these lines must stay below the members they use.
  Snapshots snapshots{snapOptions, log};
  WebPages pages{log, snapshots};
  QMap<QString, QString> views;
  int painted = 0;
  std::optional<bool> webserverBox, saveBox;
  QStringList messages;
};

// Only plain decimal digits in 49152..65535 pass. 49151 and 65536 are one step outside each end; a
// sign, an exponent, a leading zero, a fraction, empty text and a value too large for int are all
// refused.
TEST(WebserverPort, OnlyWholeNumbersOfTheDynamicRange) {
  struct Case {
    const char *text;
    std::optional<int> port;
  } cases[] = {{"49152", 49152}, {"65535", 65535}, {"55555", 55555}, {"49151", {}}, {"65536", {}},
               {"abc", {}},      {"", {}},         {"+50000", {}},   {"5e4", {}},   {"050000", {}},
               {"50000.0", {}},  {"99999999999", {}}};
  for (const Case &c : cases) EXPECT_EQ(WebserverPort(QString::fromLatin1(c.text)), c.port) << c.text;
}

// Only line two is searched. The number after content= may be double-quoted, single-quoted or
// bare, and spaces before it and "; url" after it are kept. A content="30" on a later line stays
// as it is.
TEST(RefreshPeriod, OnlyTheDigitsOfLineTwoChange) {
  struct Case {
    const char *in;
    const char *out;  // nullptr: no refresh number
  } cases[] = {
      {"<!DOCTYPE html>\n<meta http-equiv=\"refresh\" content=\"30\">\n<p>content=\"30\"",
       "<!DOCTYPE html>\n<meta http-equiv=\"refresh\" content=\"60\">\n<p>content=\"30\""},
      {"a\n<meta content='  30; url=x'>", "a\n<meta content='  60; url=x'>"},
      {"a\ncontent=30", "a\ncontent=60"},
      {"a\n<meta content=\"x\">", nullptr},
      {"<meta http-equiv=\"refresh\" content=\"30\">", nullptr},  // not on line 2
      {"a\nno refresh here\ncontent=30", nullptr},
  };
  for (const Case &c : cases) {
    // value_or puts "(none)" in the failure message instead of throwing when no result came back.
    const std::optional<QString> got = WithRefreshPeriod(QString::fromLatin1(c.in), 60);
    if (c.out)
      EXPECT_EQ(got.value_or(QStringLiteral("(none)")), QString::fromLatin1(c.out)) << c.in;
    else
      EXPECT_FALSE(got) << c.in;
  }
}

// combined.template and every name in WebTemplates() must carry a refresh number on line two. The
// ASSERT stops the test at the first data file that is missing or empty.
TEST(RefreshPeriod, EveryShippedTemplateCarriesOne) {
  QStringList names{QStringLiteral("combined.template")};
  for (const char *t : WebTemplates()) names << QLatin1String(t);
  for (const QString &name : names) {
    const QString text = Read(test::DataPath(name));
    ASSERT_FALSE(text.isEmpty()) << name.toStdString();
    EXPECT_TRUE(WithRefreshPeriod(text, 45).has_value()) << name.toStdString();
  }
}

TEST_F(WebPagesTest, StatsPageTakesTheSummaryOnlyPastTenLines) {
  pages.Options.Checked = {QStringLiteral("Statsweb")};
  // PrepareWebserver copies the templates into the folder; the template is read only after that,
  // from the copy.
  ASSERT_TRUE(pages.PrepareWebserver());
  const QString tmpl = Read(File("statstemplate.html"));
  // With exactly ten lines the written stats.html must equal the template unchanged.
  views[QStringLiteral("StatsText")] = Lines(10);
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_EQ(Read(File("stats.html")), tmpl);

  // Eleven lines plus markup: the text must be HTML-escaped, so <b>& becomes &lt;b&gt;&amp;, and
  // it must be placed between <PRE> and </PRE>.
  views[QStringLiteral("StatsText")] = Lines(11) + QStringLiteral("\n<b>&");
  pages.GenerateWebPages(QDateTime::currentDateTime());
  const QString page = Read(File("stats.html"));
  EXPECT_TRUE(page.contains(QStringLiteral("Summary line 11\n&lt;b&gt;&amp;\n</PRE>"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("<PRE>\nSummary line 1\n")));
}

// No PrepareWebserver call here. The sections follow the order of Checked, each graph becomes a
// heading and an img of its PNG, and an empty stats text still gives an empty PRE block.
TEST_F(WebPagesTest, CombinedPageListsThePublishedItemsInOrder) {
  pages.Options.CombinedPageBox = true;
  pages.Options.Checked = {QStringLiteral("SNRMweb"), QStringLiteral("FECweb"), QStringLiteral("Statsweb")};
  views[QStringLiteral("StatsText")] = QString();
  pages.GenerateWebPages(QDateTime::currentDateTime());
  const QString page = Read(File("combined.html"));
  const QString expected = QStringLiteral(
      "<h4>SNR margin</h4>\n<img alt=\"\" src=\"snrm.png\" hspace=\"20\"><br><br>\n"
      "<h4>FEC errors</h4>\n<img alt=\"\" src=\"fec.png\" hspace=\"20\"><br><br>\n"
      "<h4>Stats summary</h4>\n<PRE>\n</PRE>\n<br></body></html>\n");
  // Only the tail is compared; everything before the items comes from combined.template.
  EXPECT_TRUE(page.endsWith(expected)) << page.toStdString();
  EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n")));
}

// A picture is written only when both "SNRMweb" and "DoMargin" are checked.
TEST_F(WebPagesTest, APictureOnlyForAGraphPublishedAndShown) {
  struct Case {
    bool published, shown, written;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case &c : cases) {
    // Removing the picture first keeps a file from an earlier round from passing this round.
    QFile::remove(File("snrm.png"));
    pages.Options.Checked.clear();
    if (c.published) pages.Options.Checked << QStringLiteral("SNRMweb");
    if (c.shown) pages.Options.Checked << QStringLiteral("DoMargin");
    pages.GenerateWebPages(QDateTime::currentDateTime());
    EXPECT_EQ(QFile::exists(File("snrm.png")), c.written) << c.published << c.shown;
    // The ".part" name must be gone after every round, whether or not a picture was written.
    EXPECT_FALSE(QFile::exists(File(".snrm.png.part")));
  }
  // A picture skipped because it is not both published and shown must not be logged as a failed
  // save.
  EXPECT_FALSE(Logged(log, QStringLiteral("Some webserver snapshot(s) could not be saved")));
}

// With AllTextWeb, each view that has text gets its .txt file with a newline added. hlog.txt is
// not written because its view is empty.
TEST_F(WebPagesTest, TextPagesOnlyWhenTheirTextIsThere) {
  pages.Options.AllTextWeb = true;
  views[QStringLiteral("StatsText")] = QStringLiteral("summary");
  views[QStringLiteral("QLNList")] = QStringLiteral("qln 1\nqln 2");
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_EQ(Read(File("stats.txt")), QStringLiteral("summary\n"));
  EXPECT_EQ(Read(File("qln.txt")), QStringLiteral("qln 1\nqln 2\n"));
  EXPECT_FALSE(QFile::exists(File("hlog.txt")));
}

// With the save option off, even the combined page writes nothing; the folder is not created at
// all.
TEST_F(WebPagesTest, NothingWrittenWhileBothOptionsAreOff) {
  pages.Options.WebserverSaveBox = false;
  pages.Options.CombinedPageBox = true;
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_FALSE(QFileInfo::exists(pages.Options.Folder));
}

TEST_F(WebPagesTest, SwitchingOffWithDeleteRemovesOurFilesAndTheFolder) {
  // Port "0" fails the range rule. The box is set back to off, one message is shown, and no server
  // runs.
  pages.Options.Port = QStringLiteral("0");  // refused: the rule is checked first
  pages.WebserverBoxChange(true);
  EXPECT_EQ(messages, QStringList{QStringLiteral("Webserver port number must be in range 49152 - 65535")});
  EXPECT_EQ(webserverBox, false);
  EXPECT_FALSE(pages.Running());

  // A port from the range that is surely free now: the server's own pick moved into range
  // is not needed - the test only has to see start and stop, so take one and retry.
  bool started = false;
  // Tries 60999, 60902, 60805 and so on, down by 97 each time, stopping at the first port that
  // starts. Every port tried stays above 49152.
  for (int port = 60999; port > 49152 && !started; port -= 97) {
    pages.Options.Port = QString::number(port);
    pages.Options.Address = QStringLiteral("127.0.0.1");
    pages.WebserverBoxChange(true);
    started = pages.Running();
  }
  ASSERT_TRUE(started);
  EXPECT_TRUE(Logged(log, QStringLiteral("Webserver started")));
  // A successful start switches the save option on through its callback.
  EXPECT_EQ(saveBox, true);
  pages.Options.CombinedPageBox = true;
  pages.GenerateWebPages(QDateTime::currentDateTime());
  ASSERT_TRUE(QFile::exists(File("combined.html")));
  ASSERT_TRUE(QFile::exists(File("snrm.html")));

  // With delete-on-disable set, switching off stops the server, turns the save option off and
  // removes the folder with its contents, logging both steps.
  pages.Options.DeleteOnDisableBox = true;
  pages.WebserverBoxChange(false);
  EXPECT_FALSE(pages.Running());
  EXPECT_EQ(saveBox, false);
  EXPECT_FALSE(QFileInfo::exists(pages.Options.Folder));
  EXPECT_TRUE(Logged(log, QStringLiteral("Deleted folder ") + pages.Options.Folder + QStringLiteral(" with its contents")));
  EXPECT_TRUE(Logged(log, QStringLiteral("Webserver stopped")));
}

// DeleteWebFiles removes the pages it wrote, such as snrm.html, but keeps holiday.jpg. The folder
// therefore is not empty, it stays, and that is logged.
TEST_F(WebPagesTest, DeletingKeepsTheUsersOwnFiles) {
  ASSERT_TRUE(pages.PrepareWebserver());
  QFile own(File("holiday.jpg"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  pages.DeleteWebFiles(pages.Options.Folder);
  EXPECT_TRUE(QFile::exists(File("holiday.jpg")));
  EXPECT_FALSE(QFile::exists(File("snrm.html")));
  EXPECT_TRUE(Logged(log, QStringLiteral("Unable to delete folder ") + pages.Options.Folder));
}

TEST_F(WebPagesTest, FailuresAreLoggedAndSwitchTheOptionsOff) {
  // The folder's place is taken by a file.
  QFile blocker(root.path() + QStringLiteral("/Webserver"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Generating pages logs one wording and switches both options off; PrepareWebserver then fails
  // with a different wording.
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_TRUE(Logged(log, QStringLiteral("Unable to create directory \"") + pages.Options.Folder +
                              QStringLiteral(". Webserver disabled.")));
  EXPECT_EQ(webserverBox, false);
  EXPECT_EQ(saveBox, false);
  EXPECT_FALSE(pages.PrepareWebserver());
  EXPECT_TRUE(Logged(log, QStringLiteral("Unable to create folder ") + pages.Options.Folder +
                              QStringLiteral(". Webserver disabled.")));

  // Templates missing from the program's folder.
  QFile::remove(blocker.fileName());
  pages.Options.ProgramFolder = root.path() + QStringLiteral("/nothing/");
  // Set on again so that the following calls run with saving on.
  pages.Options.WebserverSaveBox = true;
  EXPECT_FALSE(pages.PrepareWebserver());
  EXPECT_TRUE(Logged(log, QStringLiteral("Unable to copy webserver templates to ") + pages.Options.Folder +
                              QStringLiteral(" . Webserver disabled.")));
  pages.Options.CombinedPageBox = true;
  pages.Options.Checked = {QStringLiteral("Statsweb")};
  // A missing combined.template is logged and the combined page is skipped. The snapshot failure
  // is logged as well.
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_TRUE(Logged(log, QStringLiteral(
                              "Unable to load file \"combined.template\" (file missing?). No combined web page created.")));
  EXPECT_TRUE(Logged(log, QStringLiteral("Some webserver snapshot(s) could not be saved")));
}

TEST_F(WebPagesTest, ANewRefreshPeriodReachesTheFolderCopies) {
  ASSERT_TRUE(pages.PrepareWebserver());
  // Rewrites the refresh number on line two of each copy in the folder, while the shipped template
  // keeps 30. A combined page generated afterwards also gets 60.
  pages.ChangeRefreshPeriod(60);
  EXPECT_TRUE(Read(File("snrm.html")).section(u'\n', 1, 1).contains(QStringLiteral("content=\"60\"")));
  EXPECT_TRUE(Logged(log, QStringLiteral("Webpage refresh period changed")));
  // The shipped template stays as shipped.
  EXPECT_TRUE(Read(test::DataPath("snrm.html")).section(u'\n', 1, 1).contains(QStringLiteral("content=\"30\"")));
  pages.Options.CombinedPageBox = true;
  pages.GenerateWebPages(QDateTime::currentDateTime());
  EXPECT_TRUE(Read(File("combined.html")).section(u'\n', 1, 1).contains(QStringLiteral("content=\"60\"")));
}

// Several lines' pages open in one browser: each title starts with its line's name, written
// as HTML text; without a name the titles stay as shipped.
TEST_F(WebPagesTest, TheLinesNameLeadsEveryPageTitle) {
  ASSERT_TRUE(pages.PrepareWebserver());
  EXPECT_TRUE(Read(File("snrm.html")).contains(QStringLiteral("<title>Quellar: SNR margin</title>")));
  // The name contains <, >, & and double quotes. The expected title below escapes the first three
  // and leaves the quotes as they are.
  pages.ChangeLineName(QStringLiteral("Büro <Süd> & \"B\""));
  pages.Options.CombinedPageBox = true;
  pages.Options.Checked = {QStringLiteral("Statsweb")};
  views[QStringLiteral("StatsText")] = Lines(3);
  pages.GenerateWebPages(QDateTime::currentDateTime());
  const QString name = QStringLiteral("<title>Büro &lt;Süd&gt; &amp; \"B\" - Quellar: ");
  for (const char *page : {"snrm.html", "crc.html", "stats.html", "combined.html"})
    EXPECT_TRUE(Read(File(page)).contains(name)) << page << "\n" << Read(File(page)).toStdString();
  // Exactly one title element, so the name goes into the existing title and no second title is
  // added.
  EXPECT_EQ(Read(File("snrm.html")).count(QStringLiteral("<title>")), 1);
  // An empty name brings back the titles as shipped.
  pages.ChangeLineName(QString());
  EXPECT_TRUE(Read(File("snrm.html")).contains(QStringLiteral("<title>Quellar: SNR margin</title>")));
  // Text without a title element comes back unchanged.
  EXPECT_EQ(WithTitleName(QStringLiteral("<p>no title</p>"), QStringLiteral("home")), "<p>no title</p>");
}

TEST_F(WebPagesTest, ANewFolderTakesOverAndTheOldOneGoes) {
  ASSERT_TRUE(pages.PrepareWebserver());
  const QString old = pages.Options.Folder;
  const QString next = root.path() + QStringLiteral("/elsewhere/web/");
  // The folder moves: Options.Folder takes the new path, the intermediate folders are created, the
  // old folder is removed, and the change is logged.
  pages.WebserverDirEditChange(next);
  EXPECT_EQ(pages.Options.Folder, next);
  EXPECT_FALSE(QFileInfo::exists(old));
  EXPECT_TRUE(QFileInfo(next).isDir());
  EXPECT_TRUE(Logged(log, QStringLiteral("Webserver folder is now ") + next));

  QString kept;
  // Records the folder that the edit box is set back to.
  pages.SetWebserverFolder = [&](const QString &f) { kept = f; };
  QFile blocker(root.path() + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A path under a regular file cannot be created, so the previous folder stays in Options.Folder
  // and in the edit box, and the failure is logged.
  pages.WebserverDirEditChange(root.path() + QStringLiteral("/file/web/"));
  EXPECT_EQ(pages.Options.Folder, next);
  EXPECT_EQ(kept, next);
  EXPECT_TRUE(Logged(log, QStringLiteral("Could not create new webserver folder. Previous folder retained.")));
}

}  // namespace
}  // namespace quellar
