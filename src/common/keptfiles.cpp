#include "common/keptfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iterator>

namespace quellar {

namespace {

// clang-format off
constexpr const char *kKept[] = {
  "quellar.ini",             // the settings
  "quellar.key",             // the key the stored passwords are enciphered with
  "quellar.lock",            // one Quellar per configuration folder
  "known_hosts",             // the modem's trusted SSH host keys (and the SFTP servers' in .ssh/)
  "errors1.dat",             // the daily error averages
  "es_data.txt", "es.data", "es_data-endofmonth.txt",  // the errored-seconds history
  "traffic.ini", "traffic.txt",                       // the traffic totals
};
// clang-format on

// The traffic page of the web pages carries the name of the traffic history.
constexpr char kPublishedToo[] = "traffic.txt";

}  // namespace

std::span<const char *const> KeptFileNames() { return kKept; }

bool IsKeptFileName(QStringView name) {
  for (const char *kept : kKept) {
    const QLatin1String k(kept);
    // The file itself, or a copy beside it: "<name>.bad", "<name>.bad2", "<name>.XXXXXX".
    if (name.startsWith(k) && (name.size() == k.size() || name[k.size()] == u'.')) return true;
  }
  return false;
}

bool IsPrivateFileName(QStringView name) { return IsKeptFileName(name) && name != QLatin1String(kPublishedToo); }

bool HoldsConfigFolder(const QString &folder, const QString &configFolder) {
  if (folder.isEmpty() || configFolder.isEmpty()) return false;
  // Both resolved through every link; the configuration folder exists, so every folder that
  // holds it exists too.
  const QString candidate = QFileInfo(folder).canonicalFilePath();
  const QString config = QFileInfo(configFolder).canonicalFilePath();
  if (candidate.isEmpty() || config.isEmpty()) return false;
  if (candidate == config || candidate == QStringLiteral("/")) return true;
  return config.startsWith(candidate + u'/');
}

bool MakeFolder(const QString &folder, QFileDevice::Permissions newFolderPermissions) {
  if (folder.isEmpty()) return false;
  if (QFileInfo(folder).isDir()) return true;
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, newFolderPermissions);
  return true;
}

}  // namespace quellar
