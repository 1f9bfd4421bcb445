#pragma once
// What the fuzz targets of the file readers share: the input split into the files a reader
// takes, and a scratch folder for them, in memory where the system offers one (/dev/shm), so
// a run writes nothing to disk. Each input starts with the folder empty.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace quellar::fuzz {

// The input split at its first `parts - 1` NUL bytes (the last part keeps any further ones);
// missing parts are empty.
inline QList<QByteArray> SplitInput(const uint8_t *data, size_t size, int parts) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QList<QByteArray> out;
  qsizetype from = 0;
  for (int i = 0; i < parts - 1; ++i) {
    const qsizetype nul = bytes.indexOf('\0', from);
    if (nul < 0) break;
    out << bytes.mid(from, nul - from);
    from = nul + 1;
  }
  out << bytes.mid(from);
  while (out.size() < parts) out << QByteArray();
  return out;
}

class ScratchFolder {
 public:
  ScratchFolder()
      : dir_(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quellar-fuzz-XXXXXX")
                                                        : QDir::tempPath() + QStringLiteral("/quellar-fuzz-XXXXXX")) {}
  // With a trailing "/".
  QString Path() const { return dir_.path() + u'/'; }
  // Empties the folder (whatever the reader made or set aside in it).
  void Clear() const {
    QDir d(dir_.path());
    for (const QString &name : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      QFile::remove(d.filePath(name)) || QDir(d.filePath(name)).removeRecursively();
  }
  void Write(const QString &name, const QByteArray &data) const {
    QFile f(Path() + name);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
  }
  // A fresh input: the folder emptied, then the input's parts (split at NUL bytes) written
  // under the names given, in order. Returns the parts.
  QList<QByteArray> Put(std::initializer_list<const char *> names, const uint8_t *data, size_t size) const {
    Clear();
    const QList<QByteArray> parts = SplitInput(data, size, int(names.size()));
    qsizetype i = 0;
    for (const char *name : names) Write(QLatin1String(name), parts[i++]);
    return parts;
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace quellar::fuzz
