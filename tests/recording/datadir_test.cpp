#include "recording/datadir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quellar {
namespace {

// An installed tree (bin/, share/quellar/) and a source data folder; each case puts the
// model list into some of them.
TEST(DataDir, FirstFolderHoldingTheModelListIsUsed) {
  struct Case {
    const char *name;
    bool beside, share, source;
    const char *expected;  // relative to the tree; null: none found
  };
  const Case cases[] = {
      {"all three", true, true, true, "bin/"},
      {"installed", false, true, true, "share/quellar/"},
      {"build folder", false, false, true, "src/data/"},
      {"nowhere", false, false, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tree;
    const QString root = tree.path() + u'/';
    for (const char *dir : {"bin", "share/quellar", "src/data"}) ASSERT_TRUE(QDir().mkpath(root + dir));
    const auto put = [&](bool yes, const QString &dir) {
      QFile f(root + dir + "/routers.dat");
      if (yes) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      }
    };
    put(c.beside, "bin");
    put(c.share, "share/quellar");
    put(c.source, "src/data");
    const QString found = FindDataDir(root + "bin", root + "src/data");
    EXPECT_EQ(found, c.expected ? root + c.expected : QString());
  }
}

TEST(DataDir, AFolderNamedLikeTheListDoesNotCount) {
  QTemporaryDir tree;
  ASSERT_TRUE(QDir().mkpath(tree.path() + "/bin/routers.dat"));
  EXPECT_EQ(FindDataDir(tree.path() + "/bin", QString()), QString());
  EXPECT_EQ(DataDirCandidates(tree.path() + "/bin", QString()),
            (QStringList{tree.path() + "/bin/", tree.path() + "/share/quellar/"}));
}

// The program built from this tree falls back to this tree's data folder.
TEST(DataDir, BuildKnowsItsSourceDataFolder) {
  EXPECT_TRUE(QFile::exists(BuiltInDataDir() + "/routers.dat")) << BuiltInDataDir().toStdString();
}

}  // namespace
}  // namespace quellar
