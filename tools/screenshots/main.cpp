// quellar-screenshots OUTDIR [SAMPLES]: the real window recording from the modem simulator
// (the demo), with every item to monitor switched on; after SAMPLES samples (default 4) every
// page of the window is brought to the front in turn and the window grabbed to
// OUTDIR/<page>.png. A page hidden at that moment is named on standard output and skipped.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <cstdio>

#include "app/demo.h"
#include "app/window/mainwindow.h"
#include "history/tonehistory.h"
#include "recording/engine.h"
#include "recording/tonecompare.h"
#include "settings/settings.h"
#include "traffic/trafficaccount.h"

using namespace quellar;

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quellar-screenshots OUTDIR [SAMPLES]\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const int wanted = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "quellar-screenshots: cannot make %s\n", argv[1]);
    return 1;
  }

  app::Demo demo;
  QString problem;
  if (!demo.Prepare(&problem)) {
    std::fprintf(stderr, "quellar-screenshots: the demo could not start: %s\n", qPrintable(problem));
    return 1;
  }
  EngineOptions options;
  options.ConfigDir = demo.ConfigDir();
  Engine engine(options);
  engine.Load();
  // Data on every graph page.
  Settings &s = engine.Config();
  for (const char *item : {"DoMargin", "DoBitloading", "DoSpeed", "DoSNRpertone", "SNRseparate", "DoBitswaps",
                           "DoSwapspermin", "DoCRC", "DoSES", "DoFEC", "DoES", "DoAverages", "DoQLN", "DoHlog",
                           "DoSNRMperband", "EventlogBox"})
    s.Set(QString::fromLatin1(item), true);
  engine.Traffic().Options.MonitorTrafficBox = true;
  engine.Traffic().ApplyOptions();

  // The per-tone line graphs compared with the start of the recording, QLN as the difference.
  engine.ToneComparisons().Set(ttSNR, {CompareWith::RecordingStart});
  engine.ToneComparisons().Set(ttQLN, {CompareWith::RecordingStart, 0, true});

  app::MainWindow window(engine);
  window.Start({app::StartState::Normal, true});
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&samples](EventCode) { ++samples; });
  QElapsedTimer waited;
  waited.start();
  while (samples < wanted && waited.elapsed() < 180000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  std::printf("%d samples in %lld s\n", samples, static_cast<long long>(waited.elapsed() / 1000));

  window.resize(862, 628);
  int grabbed = 0;
  for (QTabWidget *tabs : window.findChildren<QTabWidget *>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget *page = tabs->widget(i);
      // A page whose tab (or a tab above it) is hidden cannot be brought to the front.
      bool shown = true;
      for (QWidget *w = page; w && w != &window; w = w->parentWidget())
        if (auto *set = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            set && set->indexOf(w) >= 0 && !set->isTabVisible(set->indexOf(w)))
          shown = false;
      if (!shown) {
        std::printf("hidden: %s\n", qPrintable(page->objectName()));
        continue;
      }
      window.ShowPage(page->objectName());
      for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (window.grab().save(out.filePath(page->objectName() + QStringLiteral(".png")))) ++grabbed;
    }
  }
  std::printf("%d pages grabbed into %s\n", grabbed, qPrintable(out.path()));
  return grabbed > 0 && samples > 0 ? 0 : 1;
}
