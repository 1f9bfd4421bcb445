#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellar {

bool WriteFileAtomically(const QString &path, const QByteArray &data,
                         QFileDevice::Permissions permissions, QString *error) {
  QSaveFile file(path);
  // The temporary file takes the permissions before any data reaches it.
  const bool ok = file.open(QIODevice::WriteOnly) && file.setPermissions(permissions) &&
                  file.write(data) == data.size() && file.commit();
  if (!ok && error) *error = file.errorString();
  return ok;  // an uncommitted QSaveFile removes its temporary file
}

bool ReplaceFileUnsynced(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions,
                         QString *error) {
  const QFileInfo info(path);
  const QByteArray part = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part"));
  mode_t mode = 0;
  const std::pair<QFileDevice::Permission, mode_t> bits[] = {
      {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
      {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
      {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
  for (auto [permission, bit] : bits)
    if (permissions & permission) mode |= bit;
  const auto fail = [&](int fd) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    ::unlink(part.constData());
    return false;
  };
  const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return fail(-1);
  for (qsizetype done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(fd);
    done += n;
  }
  // The mode asked for, whatever the umask took away or an old hidden file had.
  if (::fchmod(fd, mode) != 0) return fail(fd);
  if (::close(fd) != 0) return fail(-1);
  if (std::rename(part.constData(), QFile::encodeName(path).constData()) != 0) return fail(-1);
  return true;
}

}  // namespace quellar

namespace quellar {

namespace {

// The n-th name for name: "stem (n).ext", the extension being the last one, or ".tar.x".
QString NumberedName(const QString &name, int n) {
  qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 5 && name.mid(dot - 4, 5) == QLatin1String(".tar.")) dot -= 4;
  if (dot <= 0) dot = name.size();
  return name.left(dot) + QStringLiteral(" (%1)").arg(n) + name.mid(dot);
}

}  // namespace

QString WriteNewFile(const QString &folder, const QString &name, const QByteArray &data,
                     QFileDevice::Permissions permissions, QString *error) {
  const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
  // The data goes to a temporary file first, synced; it then gets its name by a hard link,
  // which the system refuses when the name is taken: never a half-written file under the
  // name, never a file replaced.
  QTemporaryFile temp(dir + QStringLiteral(".download-XXXXXX"));
  if (!temp.open() || !temp.setPermissions(permissions) || temp.write(data) != data.size() || !temp.flush() ||
      ::fsync(temp.handle()) != 0) {
    if (error) *error = temp.errorString();
    return {};
  }
  const QByteArray from = QFile::encodeName(temp.fileName());
  for (int n = 1; n < 1000; ++n) {
    const QString target = dir + (n == 1 ? name : NumberedName(name, n));
    if (::link(from.constData(), QFile::encodeName(target).constData()) == 0) return target;
    if (errno != EEXIST) {
      if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
      return {};
    }
  }
  if (error) *error = QStringLiteral("no free name");
  return {};
}

QString SetFileAside(const QString &path) {
  const QByteArray from = QFile::encodeName(path);
  for (int n = 1; n < 1000; ++n) {
    const QString target = path + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
    const QByteArray to = QFile::encodeName(target);
    // The entry itself is renamed, never what it names: a link stays a link, a FIFO a FIFO,
    // and nothing is read or copied. A name already taken (even by a dangling link) is
    // skipped; where the kernel can say so, the rename itself refuses to replace anything.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) continue;
    return ::rename(from.constData(), to.constData()) == 0 ? target : QString();
  }
  return {};
}

}  // namespace quellar
