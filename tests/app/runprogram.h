#pragma once
// Runs the built program as a user would, for the command-line tests.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace quellar {

struct Outcome {
  bool finished = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with args; home, when given, stands for "HOME"; input is its standard
// input (closed after it). wrapper, when given, runs the program (for example as another user).
inline Outcome Quellar(const QStringList &args, const QString &home = {}, const QString &workingDir = {},
                       const QByteArray &input = {}, const QStringList &wrapper = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!home.isEmpty()) env.insert(QStringLiteral("HOME"), home);
  p.setProcessEnvironment(env);
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  if (wrapper.isEmpty())
    p.start(QStringLiteral(QUELLAR_PROGRAM), args);
  else
    p.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(QUELLAR_PROGRAM)} + args);
  p.write(input);
  p.closeWriteChannel();
  Outcome o;
  o.finished = p.waitForFinished(120000);
  if (!o.finished) {
    p.kill();
    p.waitForFinished();
  }
  o.exitCode = p.exitCode();
  o.out = p.readAllStandardOutput().toStdString();
  o.err = p.readAllStandardError().toStdString();
  return o;
}

}  // namespace quellar
