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
