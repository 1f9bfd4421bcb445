#include "recording/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "charts/linecharts.h"

namespace quellar {

Engine::Engine(EngineOptions options, QObject *parent)
    : QObject(parent),
      clock_(options.clock ? *options.clock : Clock::System()),
      configDir_(options.ConfigDir.isEmpty() ? QDir::homePath() + QStringLiteral("/.quellar/")
                                             : QDir::cleanPath(options.ConfigDir) + u'/'),
      dataDir_(std::move(options.DataDir)),
      log_(clock_),
      cycle_(log_, clock_),
      charts_(std::make_unique<LineCharts>(clock_)) {
  tick_ = new QTimer(this);
  tick_->setInterval(SampleCycle::kTickMs);
  connect(tick_, &QTimer::timeout, &cycle_, &SampleCycle::Tick);
  restart_ = new QTimer(this);
  restart_->setSingleShot(true);
  connect(restart_, &QTimer::timeout, &cycle_, &SampleCycle::RestartTimerFired);
  flasher_ = new QTimer(this);
  flasher_->setInterval(1000);
  WireCycle();
}

Engine::~Engine() = default;

void Engine::WireCycle() {
  connect(&cycle_, &SampleCycle::TimerWanted, this, [this](bool on) { on ? tick_->start() : tick_->stop(); });
  connect(&cycle_, &SampleCycle::RestartTimerWanted, this, [this](int ms) {
    if (ms > 0)
      restart_->start(ms);
    else
      restart_->stop();
  });
  connect(&cycle_, &SampleCycle::FlashingWanted, this, [this](bool on) { on ? flasher_->start() : flasher_->stop(); });
  connect(flasher_, &QTimer::timeout, this, [this] {
    const bool red = display_.Text(QStringLiteral("TrayIcon")) != QStringLiteral("RED");
    display_.Set(QStringLiteral("TrayIcon"), red ? QStringLiteral("RED") : QStringLiteral("GREEN"));
  });
  connect(&cycle_, &SampleCycle::DisplayChanged, this, &Engine::MirrorCycleDisplay);
  cycle_.OnCloseRequested = [this] { emit CloseRequested(); };
  cycle_.ShowMessage = [this](const QString &text) { emit UserMessage(text); };
  connect(&cycle_, &SampleCycle::StateChanged, this, [this](RecordingState state) {
    if (quitting_ && state != RecordingState::Recording) emit Finished();
  });
  MirrorCycleDisplay();
}

void Engine::StopAndQuit() {
  quitting_ = true;
  if (cycle_.State() == RecordingState::NotRecording) {
    emit Finished();
    return;
  }
  // Carried out at once, or after the sample in progress (StateChanged then says so).
  cycle_.StopButtonClick();
}

void Engine::MirrorCycleDisplay() {
  const RecordingDisplay &d = cycle_.Display();
  display_.Set(QStringLiteral("StartDateTime"), d.StartDateTime);
  display_.SetVisible(QStringLiteral("StartDateTime"), d.StartDateTimeVisible);
  display_.Set(QStringLiteral("FailedLabel"), d.FailedLabel);
  display_.SetVisible(QStringLiteral("FailedLabel"), d.FailedLabelVisible);
  display_.Set(QStringLiteral("Activitylight"), d.Activitylight);
  display_.SetVisible(QStringLiteral("Activitylight"), d.ActivitylightVisible);
  display_.Set(QStringLiteral("TrayHint"), d.TrayHint);
  if (!d.TrayFlashing) display_.Set(QStringLiteral("TrayIcon"), d.TrayIconName);
}

void Engine::Load() {
  if (dataDir_.isEmpty()) dataDir_ = QCoreApplication::applicationDirPath();
  log_.LogMessage(QStringLiteral("Configuration files stored in ") + configDir_);
}

void Engine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  tick_->stop();
}

bool Engine::ModemConfigured() const { return false; }

}  // namespace quellar
