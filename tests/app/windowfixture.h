#pragma once
// A main window over a loaded engine with a manual clock, a throw-away configuration folder
// and a model list of one router ("Huawei HG635"); the window's questions are answered by
// the test and its messages collected.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "app/window/mainwindow.h"
#include "common/clock.h"
#include "modem/modellists.h"
#include "recording/engine.h"
#include "settings/settings.h"

namespace quellar::test {

// The tab widget a page is a tab of (page -> stack -> tab widget), or null.
inline QTabWidget *TabsOf(QWidget *page) {
  QWidget *stack = page ? page->parentWidget() : nullptr;
  auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
  return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : engine(EngineOptions{dir.filePath("config"), dir.filePath("data"), &clock}) {
    WriteRouters();
    engine.Load();
    window = std::make_unique<app::MainWindow>(engine);
    window->Dialogs.Confirm = [this](const QString &title, const QString &text) {
      questions << title + u'|' + text;
      return answer;
    };
    window->Dialogs.Inform = [this](const QString &, const QString &text) { messages << text; };
    QObject::connect(window.get(), &app::MainWindow::ShutDown, [this] { ++shutdowns; });
  }

  void WriteRouters() {
    RouterRecord hg635;
    hg635.Maker = QStringLiteral("Huawei");
    hg635.Model = QStringLiteral("HG635");
    hg635.IPAddress = QStringLiteral("192.168.1.1");
    hg635.LoginName = QStringLiteral("admin");
    hg635.NeedsShell = true;
    hg635.ShellCommand = QStringLiteral("sh");
    hg635.Tool = QStringLiteral("xdslcmd");
    QDir().mkpath(dir.filePath("data"));
    QFile file(dir.filePath("data/routers.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*EncodeRouterRecord(hg635));
  }

  template <class W = QWidget>
  W *Find(const QString &name) const {
    return window->findChild<W *>(name);
  }
  QString LabelText(const QString &name) const { return Find<QLabel>(name)->text(); }
  // Runs the event loop until pred holds or 30 s pass.
  static bool WaitUntil(const std::function<bool()> &pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
  }

  QTemporaryDir dir;
  ManualClock clock;
  Engine engine;
  Settings &settings = engine.Config();
  std::unique_ptr<app::MainWindow> window;
  bool answer = true;
  QStringList questions;
  QStringList messages;
  int shutdowns = 0;
};

}  // namespace quellar::test
