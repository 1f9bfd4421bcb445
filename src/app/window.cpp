#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/commands.h"

namespace quellar::app {

int RunWindow(int argc, char **argv) {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  const bool offscreen = platform && std::string_view(platform) == "offscreen";
  if (!offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::printf("Quellar: no display found; run `quellar --headless` to record without a window.\n");
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar"));
  QMainWindow window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setWindowTitle(QStringLiteral("Quellar"));
  window.setCentralWidget(new QLabel(QStringLiteral("Quellar")));
  window.resize(900, 600);
  window.show();
  return app.exec();
}

}  // namespace quellar::app
