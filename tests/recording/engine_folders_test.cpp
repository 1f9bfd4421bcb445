// Folders the user gives without a leading "/" are inside the configuration folder, whether
// they come from quellar.ini or from an option page, never in the working folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "recording/engine.h"

namespace quellar {
namespace {

TEST(EngineFolders, RelativeSnapshotFolderIsInsideTheConfigurationFolder) {
  QTemporaryDir dir;
  const QString config = dir.path() + u'/';
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  EXPECT_EQ(engine.Log().Options().SnapDirEdit, config + QStringLiteral("Snapshots/"));

  engine.Config().SetSnapDirEdit(QStringLiteral("pictures"));
  EXPECT_EQ(engine.Log().Options().SnapDirEdit, config + QStringLiteral("pictures/"));
  engine.Config().SetSnapDirEdit(QStringLiteral("/srv/snaps"));
  EXPECT_EQ(engine.Log().Options().SnapDirEdit, QStringLiteral("/srv/snaps/"));
  engine.Shutdown();
}

TEST(EngineFolders, RelativeDataStoreFolderIsMadeInsideTheConfigurationFolder) {
  QTemporaryDir dir, elsewhere;
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  engine.Config().SetDataFolderEdit(QStringLiteral("mystore"));
  EXPECT_EQ(engine.Config().DataFolderEdit(), dir.path() + QStringLiteral("/mystore/"));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("mystore"))).exists());
  EXPECT_FALSE(QDir(elsewhere.filePath(QStringLiteral("mystore"))).exists());
  engine.Shutdown();
  QDir::setCurrent(cwd);
}

}  // namespace
}  // namespace quellar
