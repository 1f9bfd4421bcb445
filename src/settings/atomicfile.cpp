#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace quellar

namespace quellar {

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
