#pragma once
// What the engine tests share: the modem simulator on a free loopback port, a configuration
// that records from it, a free port for the web server, and waiting on the event loop.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/eventlog.h"
#include "recording/engine.h"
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

// A loopback port nobody listens on now (by default from the range the webserver port must
// come from); 0 when none was found.
inline int FreePort(int lo = 49152, int hi = 65535) {
  for (int tries = 0; tries < 200; ++tries) {
    const int port = lo + int(QRandomGenerator::global()->bounded(hi - lo + 1));
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port))) return port;
  }
  return 0;
}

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

// Wall-clock time set by the test; the session's pauses and deadlines run in real time.
class TestClock : public ManualClock {
 public:
  int64_t SteadyMs() const override { return Clock::System().SteadyMs(); }
};

// One Engine on a manual clock, recording from the simulator; samples are taken by moving
// the clock and ticking, so the periods are exact.
class EngineRig {
 public:
  explicit EngineRig(const QStringList &simArgs, const std::function<void(Settings &)> &more = {})
      : sim_(std::make_unique<Simulator>(QStringList{"--login", "none"} + simArgs)) {
    EXPECT_GT(sim_->Port(), 0);
    WriteConfig(dir_.path(), sim_->Port(), [&](Settings &s) {
      s.SetNameedit(QString());
      s.SetPasswordedit(QString());
      if (more) more(s);
    });
    engine_ = std::make_unique<Engine>(EngineOptions{dir_.path(), {}, &clock_});
    QObject::connect(&engine_->Cycle(), &SampleCycle::SampleFinished, [this](EventCode r) {
      ++samples_;
      last_ = r;
    });
    QObject::connect(engine_.get(), &Engine::UserMessage, [this](const QString &text) { messages_ << text; });
    engine_->Load();
  }
  ~EngineRig() {
    if (engine_->Cycle().State() != RecordingState::NotRecording) Stop();
    engine_->Shutdown();
  }

  Engine &E() { return *engine_; }
  LineCharts &Charts() { return engine_->Charts(); }
  QString Shown(const char *name) const { return engine_->Display().Text(QString::fromLatin1(name)); }
  QString Dir() const { return dir_.path() + u'/'; }
  EventCode LastResult() const { return last_; }
  const QStringList &Messages() const { return messages_; }

  // Start (its first sample runs at once) and wait for that sample.
  bool Start() { return Await([this] { engine_->Cycle().StartButtonClick(); }); }
  // Moves the clock on by one period of `seconds` and takes the sample that is then due.
  bool Tick(int seconds) {
    clock_.AdvanceMs(seconds * 1000LL);
    return Await([this] { engine_->RunDue(); });
  }
  // Virtual time: the clock jumps to the next moment the engine waits for, what is due there
  // runs, and a sample it started is awaited. The moment (invalid when nothing is due).
  QDateTime RunToNextDue() {
    const std::optional<DateTime> due = engine_->NextDue();
    if (!due) return {};
    const QDateTime at = std::max(clock_.Now(), ToQDateTime(*due));
    clock_.Set(at);
    engine_->RunDue();
    WaitFor([this] { return !engine_->Cycle().SampleInProgress(); });
    return at;
  }
  void SetClock(const QDateTime &now) { clock_.Set(now); }
  QDateTime Now() const { return clock_.Now(); }
  void Stop() {
    engine_->Cycle().StopButtonClick();
    WaitFor([this] { return engine_->Cycle().State() == RecordingState::NotRecording; });
  }
  void Advance(int seconds) { clock_.AdvanceMs(seconds * 1000LL); }
  // The modem goes away: later sessions find nobody listening.
  void StopSimulator() { sim_.reset(); }

 private:
  bool Await(const std::function<void()> &action) {
    const int before = samples_;
    action();
    return WaitFor([&] { return samples_ > before && !engine_->Cycle().SampleInProgress(); });
  }

  TestClock clock_;
  std::unique_ptr<Simulator> sim_;
  QTemporaryDir dir_;
  std::unique_ptr<Engine> engine_;
  int samples_ = 0;
  EventCode last_ = ev::None;
  QStringList messages_;
};

}  // namespace quellar
