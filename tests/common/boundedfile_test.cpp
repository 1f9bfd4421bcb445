// Files put in place by someone else: only regular files are read, never more than the
// bound, and nothing waits on a FIFO or reads a device.
#include "common/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace quellar {
namespace {

using ::testing::HasSubstr;
using Status = BoundedRead::Status;

class BoundedFile : public ::testing::Test {
 protected:
  QString Make(const QString &name, qint64 size) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(qsizetype(std::min<qint64>(size, 64)), 'x'));
    if (size > 64) f.resize(size);  // sparse: a large file costs no disk
    return path;
  }
  QString Fifo(const QString &name) {
    const QString path = dir_.filePath(name);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(BoundedFile, OnlyRegularFilesWithinTheBoundAreRead) {
  constexpr qint64 kBound = 4096;
  const struct {
    QString path;
    Status status;
    const char *problem;
  } cases[] = {
      {Make("small", 10), Status::Ok, ""},
      {Make("empty", 0), Status::Ok, ""},
      {Make("at-bound", kBound), Status::Ok, ""},
      {Make("over-bound", kBound + 1), Status::TooLarge, "is larger than 4 KiB (4097 bytes)"},
      {Make("huge", qint64(200) << 20), Status::TooLarge, "is larger than 4 KiB"},
      {Fifo("fifo"), Status::NotRegular, "is a FIFO, not a regular file"},
      {"/dev/zero", Status::NotRegular, "is a character device, not a regular file"},
      {dir_.path(), Status::NotRegular, "is a folder, not a regular file"},
      {dir_.filePath("missing"), Status::Missing, "does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const BoundedRead r = ReadRegularFile(c.path, kBound);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.problem.toStdString(), HasSubstr(c.problem));
    if (c.status != Status::Ok) {
      EXPECT_TRUE(r.data.isEmpty());
    }
  }
  EXPECT_EQ(ReadRegularFile(dir_.filePath("small"), kBound).data, QByteArray(10, 'x'));
  EXPECT_EQ(ReadRegularFile(dir_.filePath("at-bound"), kBound).data.size(), kBound);
}

TEST_F(BoundedFile, ALinkIsReadAsWhatItPointsTo) {
  const QString target = Make("target", 5);
  ASSERT_TRUE(QFile::link(target, dir_.filePath("to-file")));
  ASSERT_TRUE(QFile::link("/dev/zero", dir_.filePath("to-zero")));
  EXPECT_EQ(ReadRegularFile(dir_.filePath("to-file"), 100).data, QByteArray(5, 'x'));
  EXPECT_EQ(ReadRegularFile(dir_.filePath("to-zero"), 100).status, Status::NotRegular);
}

TEST(DescribeBound, NamesTheUnit) {
  EXPECT_EQ(DescribeBound(1 << 20), "1 MiB");
  EXPECT_EQ(DescribeBound(4096), "4 KiB");
  EXPECT_EQ(DescribeBound(1000), "1000 bytes");
}

}  // namespace
}  // namespace quellar
