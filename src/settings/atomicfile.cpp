#include "settings/atomicfile.h"

#include <QSaveFile>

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
