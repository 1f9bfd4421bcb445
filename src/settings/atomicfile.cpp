#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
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
  for (int n = 1; n < 1000; ++n) {
    const QString target = path + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
    if (QFileInfo::exists(target)) continue;
    return QFile::rename(path, target) ? target : QString();
  }
  return {};
}

}  // namespace quellar
