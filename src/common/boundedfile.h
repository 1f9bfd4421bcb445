#pragma once
// Reading a file that someone else may have put in place: only a regular file is read, and
// only up to a bound the caller chooses. A FIFO, a device, a socket or a folder is refused
// without waiting on it (it is never opened for reading before its kind is known), and a
// file larger than the bound is refused without reading it into memory.

#include <QByteArray>
#include <QString>

namespace quellar {

struct BoundedRead {
  enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };
  Status status = Status::Missing;
  QByteArray data;  // the whole file, with Ok
  // What is wrong, worded to follow the file's path: "is a FIFO, not a regular file",
  // "is larger than 1 MiB", "cannot be read: Permission denied". Empty with Ok.
  QString problem;

  bool Ok() const { return status == Status::Ok; }
};

BoundedRead ReadRegularFile(const QString &path, qint64 maxBytes);

// The same checks for a reader that streams a file instead of taking it whole: the file
// opened for reading (fd, closed with the object) when it is a regular file within the bound.
class OpenedFile {
 public:
  OpenedFile() = default;
  OpenedFile(OpenedFile &&other) noexcept;
  OpenedFile &operator=(OpenedFile &&other) noexcept;
  ~OpenedFile();

  BoundedRead::Status status = BoundedRead::Status::Missing;
  QString problem;  // as BoundedRead::problem
  qint64 size = 0;  // at the time it was opened

  bool Ok() const { return status == BoundedRead::Status::Ok; }
  int Fd() const { return fd_; }
  // Hands the descriptor over (to a QFile, say); the object no longer closes it.
  int Release();

 private:
  friend OpenedFile OpenRegularFile(const QString &path, qint64 maxBytes);
  int fd_ = -1;
};

OpenedFile OpenRegularFile(const QString &path, qint64 maxBytes);

// What a file of this kind (a stat mode) is, worded to follow its path: "is a FIFO, not a
// regular file". For writers that must not append to anything but a regular file.
QString NotRegularProblem(unsigned mode);

// A bound in words: "1 MiB", "4 KiB", "100 bytes".
QString DescribeBound(qint64 bytes);

}  // namespace quellar
