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

}  // namespace
}  // namespace quellar
