#pragma once
// What the engine tests share: the modem simulator on a free loopback port, a configuration
// that records from it, and waiting on the event loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "services/eventlog.h"
#include "settings/settingsfile.h"

#include <gtest/gtest.h>

namespace quellar {

// A running quellar-modemsim on a free loopback port.
class Simulator {
 public:
  // Each session moves the line clock by 10 s unless args say otherwise.
  explicit Simulator(QStringList args) {
    if (!args.contains(QStringLiteral("--step-seconds"))) args << QStringLiteral("--step-seconds") << QStringLiteral("10");
    process_.setProgram(QStringLiteral(QUELLAR_MODEMSIM));
    process_.setArguments(QStringList{"--port", "0"} + args);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(5000)) line += process_.readAllStandardOutput();
    const auto m = QRegularExpression("Listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(line));
    if (m.hasMatch()) port_ = m.captured(1).toInt();
  }
  ~Simulator() {
    process_.terminate();
    process_.waitForFinished(3000);
  }
  int Port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

// Writes a configuration that records from the simulator every second.
inline void WriteConfig(const QString &dir, int port, const std::function<void(Settings &)> &more = {}) {
  EventLog scratch;
  Settings settings(dir + u'/');
  settings.SetIPedit(QStringLiteral("127.0.0.1"));
  settings.SetPortEdit(QString::number(port));
  settings.SetCommandbox(6);  // xdslcmd
  settings.SetNameedit(QStringLiteral("admin"));
  settings.SetPasswordedit(QStringLiteral("s3cret-pw"));
  settings.SetSecondstage(false);
  settings.SetSampleRateEdit(1);
  if (more) more(settings);
  ASSERT_TRUE(SaveSettings(settings, dir + QStringLiteral("/quellar.ini"), scratch).written);
}

inline int CountEnding(const QStringList &lines, const QString &text) {
  int n = 0;
  for (const QString &l : lines) n += l.endsWith(text) || l.contains(u'\t' + text);
  return n;
}

// Runs the event loop until pred holds or ms pass.
inline bool WaitFor(const std::function<bool()> &pred, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return pred();
}

}  // namespace quellar
