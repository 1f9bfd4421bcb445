#pragma once
// The resident memory of this process, for the tools and benchmarks that measure what a long
// recording costs.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quellar {

// In MB (VmRSS of /proc/self/status); 0 where that cannot be read.
inline double ResidentMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

}  // namespace quellar
