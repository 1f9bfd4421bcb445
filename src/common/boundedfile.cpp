/*
 * Reads or opens a path only once it is known to be a regular file within the caller's byte bound.
 * OpenRegularFile stats the path and vets it with Checked, then opens it without blocking and vets
 * the opened descriptor again with fstat. ReadRegularFile builds on it and reads the whole file.
 * Each refusal carries a status and a problem text, worded by KindOf and DescribeBound to follow
 * the path.
 */
#include "common/boundedfile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellar {

namespace {

// Tests FIFO, character device, block device, folder and socket in turn; any other mode gets the
// generic wording.
QString KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("something other than a file");
}

BoundedRead Refuse(BoundedRead::Status status, const QString &problem) {
  BoundedRead r;
  r.status = status;
  r.problem = problem;
  return r;
}

BoundedRead Unreadable(int error) {
  return Refuse(BoundedRead::Status::Unreadable,
                QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(error)));
}

// Runs twice per open, on the path's stat and on the descriptor's fstat; an Ok result carries no
// data and an empty problem.
BoundedRead Checked(const struct stat &st, qint64 maxBytes) {
  if (!S_ISREG(st.st_mode))
    return Refuse(BoundedRead::Status::NotRegular, QStringLiteral("is ") + KindOf(st.st_mode) +
                                                       QStringLiteral(", not a regular file"));
  if (st.st_size > maxBytes)
    return Refuse(BoundedRead::Status::TooLarge,
                  QStringLiteral("is larger than %1 (%2 bytes)").arg(DescribeBound(maxBytes)).arg(qint64(st.st_size)));
  BoundedRead ok;
  ok.status = BoundedRead::Status::Ok;
  return ok;
}

}  // namespace

QString NotRegularProblem(unsigned mode) {
  return QStringLiteral("is ") + KindOf(mode_t(mode)) + QStringLiteral(", not a regular file");
}

QString DescribeBound(qint64 bytes) {
  // Picks the largest unit that divides exactly: 1048576 gives "1 MiB", 4096 gives "4 KiB", and
  // 1536 gives "1536 bytes" because 1536 % 1024 is 512.
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return QStringLiteral("%1 MiB").arg(bytes >> 20);
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes >> 10);
  return QStringLiteral("%1 bytes").arg(bytes);
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : status(other.status), problem(std::move(other.problem)), size(other.size), fd_(other.Release()) {}

// Closes the descriptor this object already holds before taking the other's, so it is not lost;
// the self-check keeps it from closing its own descriptor.
OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    status = other.status;
    problem = std::move(other.problem);
    size = other.size;
    fd_ = other.Release();
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OpenedFile::Release() { return std::exchange(fd_, -1); }

OpenedFile OpenRegularFile(const QString &path, qint64 maxBytes) {
  OpenedFile f;
  // Each early return moves f out, so a descriptor already stored in f goes with the refused
  // result and is closed when that object is destroyed.
  const auto refuse = [&f](const BoundedRead &r) {
    f.status = r.status;
    f.problem = r.problem;
    return std::move(f);
  };
  const QByteArray name = QFile::encodeName(path);
  // Look before opening: opening a device can itself have effects, and opening a FIFO for
  // reading waits for a writer.
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    if (errno == ENOENT) return refuse(Refuse(BoundedRead::Status::Missing, QStringLiteral("does not exist")));
    return refuse(Unreadable(errno));
  }
  if (BoundedRead r = Checked(st, maxBytes); !r.Ok()) return refuse(r);

  // It may have been replaced in between: open without waiting and look again at what
  // was actually opened.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return refuse(errno == ENOENT ? Refuse(BoundedRead::Status::Missing, QStringLiteral("does not exist"))
                                  : Unreadable(errno));
  // Stored before the fstat so that a failure below still leaves the descriptor with an object
  // that closes it.
  f.fd_ = fd;
  if (::fstat(fd, &st) != 0) return refuse(Unreadable(errno));
  if (BoundedRead r = Checked(st, maxBytes); !r.Ok()) return refuse(r);
  f.status = BoundedRead::Status::Ok;
  f.size = st.st_size;
  return f;
}

BoundedRead ReadRegularFile(const QString &path, qint64 maxBytes) {
  const OpenedFile file = OpenRegularFile(path, maxBytes);
  if (!file.Ok()) return Refuse(file.status, file.problem);

  // One byte more than the bound tells a file that grew past it since.
  BoundedRead r;
  r.data.reserve(qsizetype(std::min<qint64>(file.size, maxBytes)) + 1);
  char buffer[16384];
  // Stops once more than maxBytes have arrived. With a bound of 1024 and a file that has grown to
  // 2000 bytes, one read appends 2000 bytes, the loop ends, and the check below refuses the file
  // as TooLarge. A read interrupted by a signal is retried.
  while (r.data.size() <= maxBytes) {
    const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unreadable(errno);
    }
    if (n == 0) break;
    r.data.append(buffer, qsizetype(n));
  }
  if (r.data.size() > maxBytes)
    return Refuse(BoundedRead::Status::TooLarge, QStringLiteral("is larger than %1").arg(DescribeBound(maxBytes)));
  r.status = BoundedRead::Status::Ok;
  return r;
}

}  // namespace quellar
