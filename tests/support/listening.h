#pragma once
// The helper servers the tests start (the scripts in tests/support) print
// "Listening on <address>:<port>" once they take connections.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace quellar::test {

// Starts program with args and waits for its "Listening on" line; the port, or 0 when the
// line did not come (the program could not start, or could not listen where it was told).
inline int StartListening(QProcess &process, const QString &program, const QStringList &args, int waitMs = 20000) {
  process.setProgram(program);
  process.setArguments(args);
  process.start();
  if (!process.waitForStarted(10000)) return 0;
  QByteArray line;
  while (!line.contains('\n') && process.waitForReadyRead(waitMs)) line += process.readAllStandardOutput();
  const auto m = QRegularExpression(QStringLiteral("Listening on [0-9.]+:(\\d+)")).match(QString::fromLatin1(line));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace quellar::test
