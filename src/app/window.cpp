#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/commands.h"
#include "app/demo.h"
#include "app/termination.h"
#include "app/window/mainwindow.h"
#include "common/singleinstance.h"
#include "recording/engine.h"
#include "settings/settings.h"

namespace quellar::app {

namespace {

bool Offscreen() {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  return platform && std::string_view(platform) == "offscreen";
}

}  // namespace

int RunWindow(int argc, char **argv, const CommandLine &line) {
  const bool offscreen = Offscreen();
  if (!offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::printf("Quellar: no display found; run `quellar --headless` to record without a window.\n");
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar"));
  // The window may hide in the tray; the program ends only through its shutdown.
  QApplication::setQuitOnLastWindowClosed(false);

  // `--demo`: record at once from the modem simulator, in a throw-away configuration.
  const bool demoAsked = line.demo;
  std::unique_ptr<Demo> demo;
  EngineOptions options;
  options.ConfigDir = line.configDir;
  if (demoAsked) {
    demo = std::make_unique<Demo>();
    QString problem;
    if (!demo->Prepare(&problem)) {
      std::fprintf(stderr, "quellar: the demo could not start: %s\n", qPrintable(problem));
      return 1;
    }
    options.ConfigDir = demo->ConfigDir();
  }
  Engine engine(options);

  SingleInstance instance(SingleInstance::LockPath(engine.ResolvedConfigDir()));
  if (!instance.Acquire()) {
    if (!instance.Error().isEmpty()) {
      // Without a lock file the rule cannot be kept; running is better than refusing.
      std::fprintf(stderr, "Quellar: %s\n", qPrintable(instance.Error()));
    } else {
      if (offscreen)
        std::fprintf(stderr, "%s\n", kAlreadyRunningText);
      else
        QMessageBox::information(nullptr, QString::fromUtf8(kAlreadyRunningCaption),
                                 QString::fromUtf8(kAlreadyRunningText));
      return 0;
    }
  }

  engine.Load();
  MainWindow window(engine);
  QObject::connect(&window, &MainWindow::ShutDown, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // A signal closes the program as the tray's "Quit" does: after the sample, saving everything.
  OnTerminationSignal(&app, [&window] { window.ExitbuttonClick(true); });
  window.ShowHomePage();
  const Settings &settings = engine.Config();
  const StartupOptions startup{settings.StartminimisedBox(), settings.StartMaximisedBox(), settings.AutostartBox()};
  // Only the window's own words stand for the start-up options; --config does not.
  StartupPlan plan = PlanStartup(line.windowWords, startup);
  plan.StartRecording = plan.StartRecording || demoAsked;
  window.Start(plan);
  return app.exec();
}

}  // namespace quellar::app
