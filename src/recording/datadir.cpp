/*
 * Builds ordered lists of candidate folders and README paths, then returns the first that exists
 * on disk.
 */
#include "recording/datadir.h"

#include <QDir>
#include <QFileInfo>

#include "modem/modellists.h"

namespace quellar {

namespace {
// cleanPath resolves "..": "/opt/q/bin/../share/quellar" becomes "/opt/q/share/quellar/".
QString WithSlash(const QString &dir) { return QDir::cleanPath(dir) + u'/'; }
}  // namespace

QStringList DataDirCandidates(const QString &programDir, const QString &builtIn) {
  QStringList dirs{WithSlash(programDir), WithSlash(programDir + QStringLiteral("/../share/quellar"))};
  if (!builtIn.isEmpty()) dirs << WithSlash(builtIn);
  return dirs;
}

QString FindDataDir(const QString &programDir, const QString &builtIn) {
  for (const QString &dir : DataDirCandidates(programDir, builtIn)) {
    // The model list file marks a data folder.
    if (QFileInfo(dir + QLatin1String(kRoutersFile)).isFile()) return dir;
  }
  return {};
}

QStringList ReadmeCandidates(const QString &programDir, const QString &builtIn) {
  const QString name = QStringLiteral("README.md");
  QStringList files{WithSlash(programDir) + name, WithSlash(programDir + QStringLiteral("/../share/doc/quellar")) + name,
                    WithSlash(programDir + QStringLiteral("/../share/quellar")) + name};
  // The built-in data folder's parent, tried last.
  if (!builtIn.isEmpty()) files << WithSlash(builtIn + QStringLiteral("/..")) + name;
  return files;
}

QString FindReadme(const QString &programDir, const QString &builtIn) {
  for (const QString &file : ReadmeCandidates(programDir, builtIn))
    if (QFileInfo(file).isFile()) return file;
  return {};
}

QString BuiltInDataDir() {
#ifdef QUELLAR_SOURCE_DATA_DIR
  return QStringLiteral(QUELLAR_SOURCE_DATA_DIR);
#else
  // Without the compiled-in path, no source-tree candidate is added.
  return {};
#endif
}

}  // namespace quellar
