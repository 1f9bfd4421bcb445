#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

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
  for (int n = 1; n < 1000; ++n) {
    const QString target = path + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
    if (QFileInfo::exists(target)) continue;
    // A plain rename: QFile::rename would fall back to copying, which opens the file (and
    // waits for ever on a FIFO).
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target
                                                                                                      : QString();
  }
  return {};
}

}  // namespace quellar
