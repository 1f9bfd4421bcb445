// The headless front: the same engine without widgets. Event log lines go to standard output;
// SIGINT or SIGTERM stops recording and saves as a normal exit does.

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "app/commands.h"
#include "app/demo.h"
#include "app/termination.h"
#include "common/singleinstance.h"
#include "recording/engine.h"

namespace quellar::app {

int RunHeadless(int argc, char **argv, const CommandLine &args) {
  // Snapshots draw text, which needs a GUI application; without a display it draws off-screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quellar"));
  QTextStream err(stderr);

  std::unique_ptr<Demo> demo;
  EngineOptions options;
  options.ConfigDir = args.configDir;
  if (args.demo) {
    demo = std::make_unique<Demo>();
    QString problem;
    if (!demo->Prepare(&problem)) {
      err << "quellar: the demo could not start: " << problem << Qt::endl;
      return 1;
    }
    options.ConfigDir = demo->ConfigDir();
  }

  Engine engine(options);
  SingleInstance instance(SingleInstance::LockPath(engine.ResolvedConfigDir()));
  if (!instance.Acquire()) {
    err << (instance.Error().isEmpty() ? QString::fromLatin1(kAlreadyRunningText) : instance.Error()) << Qt::endl;
    return 1;
  }

  QTextStream out(stdout);
  QObject::connect(&engine.Log(), &EventLog::LineAppended, [&out](const QString &line) { out << line << Qt::endl; });
  QObject::connect(&engine, &Engine::UserMessage, [&err](const QString &text) { err << text << Qt::endl; });
  engine.Load();

  if (!engine.ModemConfigured()) {
    err << "quellar: no modem is configured. Enter the modem's address and tool on the Normal Login page "
           "(or in "
        << engine.SettingsFilePath() << "), or try `quellar --demo`." << Qt::endl;
    engine.Shutdown();
    return 3;
  }

  OnTerminationSignal(&app, [&engine] { engine.StopAndQuit(); });

  // A sample succeeded when its line statistics were read (the steps after the session ran
  // to the end); a cron job's one-shot check must see a failure as one.
  int taken = 0;
  int succeeded = 0;
  int processedBefore = engine.Cycle().ProcessedSamples();
  // Queued: the sample's own event log lines (its failure, say) come before a Stop's
  // "Recording stopped".
  QObject::connect(
      &engine.Cycle(), &SampleCycle::SampleFinished, &app,
      [&](EventCode result) {
        const bool ok = engine.Cycle().ProcessedSamples() > processedBefore;
        processedBefore = engine.Cycle().ProcessedSamples();
        succeeded += ok;
        if (args.printSummary) {
          if (ok)
            out << engine.SummaryText() << Qt::endl;
          else
            out << "No line statistics in this sample: " << engine.Log().TextFor(result) << Qt::endl;
        }
        if (args.samples <= 0) return;
        // A pause after a login error with no restart to come would wait for ever.
        const bool pausedForGood =
            engine.Cycle().State() == RecordingState::Paused && !engine.Cycle().RestartTimerActive();
        if (++taken >= args.samples || pausedForGood) engine.StopAndQuit();
      },
      Qt::QueuedConnection);
  // Recording has stopped: the "Before closing down" commands, then the program ends.
  QObject::connect(
      &engine, &Engine::Finished, &app, [&engine] { engine.CloseDown([] { QCoreApplication::quit(); }); },
      Qt::QueuedConnection);

  engine.Cycle().StartButtonClick();
  if (engine.Cycle().State() == RecordingState::NotRecording) {
    engine.Shutdown();
    return 3;
  }
  const int rc = app.exec();
  engine.Shutdown();
  if (rc != 0) return rc;
  if (args.samples > 0 && succeeded == 0) {
    err << "quellar: none of the " << taken << " samples brought line statistics" << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace quellar::app
