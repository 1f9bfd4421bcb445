#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

QString SetFileAside(const QString &path) {
  for (int n = 1; n < 1000; ++n) {
    const QString target = path + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
    if (QFileInfo::exists(target)) continue;
    return QFile::rename(path, target) ? target : QString();
  }
  return {};
}

}  // namespace quellar
