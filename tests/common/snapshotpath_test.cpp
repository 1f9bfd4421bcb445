#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "common/snapshotpath.h"

// Readable failure output for texts.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

const QString kStamp = QStringLiteral("2024-03-05-14.07.09");

QString Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("mine");
}

class SnapshotPathTest : public ::testing::Test {
 protected:
  SnapshotPathTest() { options.SnapDirEdit = tmp.path(); }

  QString Dir() const { return tmp.path() + u'/'; }
  QStringList Messages() const {
    QStringList out;
    for (const QString &line : log.Lines()) out << line.section(u'\t', 1);
    return out;
  }

  QTemporaryDir tmp;
  ManualClock clock;  // 05 Mar 2024 14:07:09
  EventLog log{clock};
  SnapshotOptions options;
};

TEST_F(SnapshotPathTest, FolderAndNameRules) {
  struct Case {
    bool dateOrder, daily, categories;
    QString category, expected;  // expected relative to the snapshot folder, for name "X"
  };
  const Case cases[] = {
      {false, false, false, "SNRM", "X-" + kStamp + ".png"},
      {true, false, false, "SNRM", kStamp + "-X.png"},
      {false, true, false, "SNRM", "2024-03-05/X-" + kStamp + ".png"},
      {true, true, false, "", "2024-03-05/" + kStamp + "-X.png"},
      {false, false, true, "SNRM", "SNRM/X-" + kStamp + ".png"},
      {true, false, true, "CRC", "CRC/" + kStamp + "-X.png"},
      {false, false, true, "", "X-" + kStamp + ".png"},  // no category: the snapshot folder
  };
  for (const Case &c : cases) {
    options.Dateorder = c.dateOrder;
    options.DailyBox = c.daily;
    options.CategoryBox = c.categories;
    const SnapshotPath p = MakeSnapshotPath(options, clock.Now(), c.category, ".png", log);
    EXPECT_EQ(p.prefix + "X" + p.suffix, Dir() + c.expected) << c.expected.toStdString();
    EXPECT_TRUE(QDir(p.folder).exists());
    EXPECT_TRUE((Dir() + c.expected).startsWith(p.folder));
  }
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(SnapshotPathTest, SubFolderThatCannotBeMadeFallsBackAndIsLogged) {
  struct Case {
    bool daily;
    QString blocker, message;
  };
  const Case cases[] = {
      {true, "2024-03-05", "Unable to create daily folder "},
      {false, "SNRM", "Unable to create category folder "},
  };
  for (const Case &c : cases) {
    log.Clear();
    Touch(Dir() + c.blocker);  // a file where the folder should go
    options.DailyBox = c.daily;
    options.CategoryBox = !c.daily;
    const SnapshotPath p = MakeSnapshotPath(options, clock.Now(), "SNRM", ".png", log);
    EXPECT_EQ(p.folder, Dir());
    EXPECT_EQ(p.prefix + "SNRMargin" + p.suffix, Dir() + "SNRMargin-" + kStamp + ".png");
    EXPECT_EQ(Messages(), QStringList{c.message + Dir() + c.blocker + "/"});
  }
}

TEST_F(SnapshotPathTest, CanWriteToDir) {
  Touch(Dir() + "test");  // a file of the user's own is left alone
  EXPECT_TRUE(CanWriteToDir(tmp.path(), log));
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"test"});
  EXPECT_EQ(Read(Dir() + "test"), "mine");
  EXPECT_TRUE(log.Lines().isEmpty());

  for (const QString &bad : {Dir() + "missing", Dir() + "test/sub", QString()}) {
    log.Clear();
    EXPECT_FALSE(CanWriteToDir(bad, log)) << bad.toStdString();
    EXPECT_EQ(Messages(), QStringList{"Snapshot directory is read-only"});
  }
}

TEST_F(SnapshotPathTest, TextPageWithUploadCopy) {
  options.DoUploadSS = true;
  options.Dateorder = true;  // the upload copy keeps name + stamp whatever the order
  Touch(Dir() + kStamp + "-ConnectionStats.txt");
  const QStringList lines = {"first", "", "tab\tthird"};
  EXPECT_EQ(SaveTextPage(options, log, clock.Now(), {"ConnectionStats", "StatsText", "ConnectionStats-"}, lines),
            PageSave::Saved);
  EXPECT_EQ(Read(Dir() + kStamp + "-ConnectionStats.txt"), "first\n\ntab\tthird\n");
  EXPECT_EQ(Read(Dir() + "Uploads/ConnectionStats-" + kStamp + ".txt"), "first\n\ntab\tthird\n");

  // A page without an upload name gets no copy.
  EXPECT_EQ(SaveTextPage(options, log, clock.Now(), {"Vectoring", "VectoringText", ""}, lines), PageSave::Saved);
  EXPECT_EQ(QDir(Dir() + "Uploads").entryList(QDir::Files).size(), 1);
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(SnapshotPathTest, TextPageFailures) {
  // Uploads cannot be made: uploads are switched off, the page itself is still written.
  options.DoUploadSS = true;
  Touch(Dir() + "Uploads");
  EXPECT_EQ(SaveTextPage(options, log, clock.Now(), {"Stats", "Stats", "Stats-"}, {"x"}), PageSave::Saved);
  EXPECT_FALSE(options.DoUploadSS);
  EXPECT_EQ(Read(Dir() + "Stats-" + kStamp + ".txt"), "x\n");
  EXPECT_EQ(Messages(), QStringList{"Unable to create uploads directory " + Dir() +
                                    "Uploads/. Snapshot uploads disabled."});

  // An unwritable snapshot folder: reported, nothing written.
  log.Clear();
  options.SnapDirEdit = Dir() + "Uploads/inside-a-file";
  EXPECT_EQ(SaveTextPage(options, log, clock.Now(), {"Stats", "Stats", ""}, {"x"}), PageSave::FolderUnwritable);
  EXPECT_EQ(Messages(), (QStringList{"Snapshot directory is read-only", "Unable to write to snapshots directory"}));

  // A folder already confirmed by the caller is not checked again; a file that cannot be
  // written is left for the caller to report.
  log.Clear();
  options.SnapDirEdit = tmp.path();
  ASSERT_TRUE(QDir().mkpath(Dir() + "SNR-" + kStamp + ".txt"));  // a folder in the file's place
  EXPECT_EQ(SaveTextPage(options, log, clock.Now(), {"SNR", "SNRText", ""}, {"x"}, true), PageSave::WriteFailed);
  EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
}  // namespace quellar
