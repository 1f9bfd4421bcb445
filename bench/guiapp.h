#pragma once
// Charts draw text, which needs a GUI application; benchmarks make one, off-screen, once.
#include <QCoreApplication>
#include <QGuiApplication>

namespace quellar::bench {

inline void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "quellar_bench";
  static char *argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

}  // namespace quellar::bench
