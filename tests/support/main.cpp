// The main() of every test program: a QGuiApplication on the offscreen platform, so tests
// can draw text, run event loops and use sockets.
#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
