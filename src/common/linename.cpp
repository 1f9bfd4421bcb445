/*
 * Derives a line's label from the setting, the configuration folder's name or the modem address,
 * and puts that label in front of texts.
 */
#include "common/linename.h"

#include <QDir>
#include <QFileInfo>

namespace quellar {

QString EffectiveLineName(const QString &setting, const QString &configDir, const QString &modemAddress) {
  if (const QString name = setting.simplified(); !name.isEmpty()) return name;
  // cleanPath drops the trailing separator, so fileName gives the folder's own name, e.g.
  // .quellar.
  const QString folder = QFileInfo(QDir::cleanPath(configDir)).fileName();
  if (folder != QLatin1String(".quellar") || modemAddress.trimmed().isEmpty()) return folder;
  return modemAddress.trimmed();
}

QString WithLineName(const QString &lineName, const QString &text) {
  const QString name = lineName.simplified();
  return name.isEmpty() ? text : name + QStringLiteral(" - ") + text;
}

}  // namespace quellar
