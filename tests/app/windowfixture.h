#pragma once
// A main window over an engine with a manual clock and a throw-away configuration folder;
// its questions are answered by the test and its messages collected.

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "app/window/mainwindow.h"
#include "common/clock.h"
#include "recording/engine.h"
#include "settings/settings.h"

namespace quellar::test {

class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : engine(EngineOptions{dir.path(), dir.path(), &clock}),
        settings(dir.path() + u'/'),
        window(std::make_unique<app::MainWindow>(engine, &settings, nullptr)) {
    window->Dialogs.Confirm = [this](const QString &title, const QString &text) {
      questions << title + u'|' + text;
      return answer;
    };
    window->Dialogs.Inform = [this](const QString &, const QString &text) { messages << text; };
    QObject::connect(window.get(), &app::MainWindow::ShutDown, [this] { ++shutdowns; });
  }

  template <class W = QWidget>
  W *Find(const QString &name) const {
    return window->findChild<W *>(name);
  }
  QString LabelText(const QString &name) const { return Find<QLabel>(name)->text(); }

  QTemporaryDir dir;
  ManualClock clock;
  Engine engine;
  Settings settings;
  std::unique_ptr<app::MainWindow> window;
  bool answer = true;
  QStringList questions;
  QStringList messages;
  int shutdowns = 0;
};

}  // namespace quellar::test
