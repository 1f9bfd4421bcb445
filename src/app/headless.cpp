// The headless front: the same engine without widgets. Event log lines go to standard output;
// SIGINT or SIGTERM stops recording and saves as a normal exit does.

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "app/commands.h"
#include "app/demo.h"
#include "app/termination.h"
#include "common/singleinstance.h"
#include "recording/engine.h"

namespace quellar::app {

namespace {

struct HeadlessArgs {
  int samples = 0;  // 0: until stopped
  bool printSummary = false;
  bool demo = false;
  QString configDir;
  QString error;
};

HeadlessArgs ParseArgs(const QStringList &args) {
  HeadlessArgs a;
  for (int i = 1; i < args.size(); ++i) {
    const QString &w = args[i];
    if (w == u"--headless") continue;
    if (w == u"--demo") {
      a.demo = true;
    } else if (w == u"--print-summary") {
      a.printSummary = true;
    } else if (w == u"--samples" && i + 1 < args.size()) {
      bool ok = false;
      a.samples = args[++i].toInt(&ok);
      if (!ok || a.samples < 1) a.error = QStringLiteral("--samples takes a whole number of at least 1");
    } else if (w == u"--config" && i + 1 < args.size()) {
      a.configDir = args[++i];
    } else {
      a.error = QStringLiteral("unknown word on the command line: ") + w;
    }
  }
  return a;
}

}  // namespace

int RunHeadless(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quellar"));
  const HeadlessArgs args = ParseArgs(QCoreApplication::arguments());
  QTextStream err(stderr);
  if (!args.error.isEmpty()) {
    err << "quellar: " << args.error << Qt::endl;
    return 2;
  }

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

  int processed = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode) {
    if (args.printSummary) out << engine.SummaryText() << Qt::endl;
    if (args.samples > 0 && ++processed >= args.samples) engine.StopAndQuit();
  });
  QObject::connect(&engine, &Engine::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

  engine.Cycle().StartButtonClick();
  if (engine.Cycle().State() == RecordingState::NotRecording) {
    engine.Shutdown();
    return 3;
  }
  const int rc = app.exec();
  engine.Shutdown();
  return rc;
}

}  // namespace quellar::app
