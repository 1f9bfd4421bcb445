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

// A bound in words: "1 MiB", "4 KiB", "100 bytes".
QString DescribeBound(qint64 bytes);

}  // namespace quellar
