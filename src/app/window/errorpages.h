#pragma once
// The "ES per hour" and "Averages" pages of the "Errors" tab: the errored-seconds chart with
// its day and scale controls, and the daily error averages with the day choice, the reset
// buttons and the text page. Both only show the engine's display values and forward the
// controls to the engine's error averages; the scale choice is a setting, bound like any
// option.

#include <QObject>

class QComboBox;
class QWidget;
class QTabWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class ErrorPages : public QObject {
  Q_OBJECT

 public:
  // Adds both pages to the tab widget `tabs` (after the pages it has).
  ErrorPages(QTabWidget *tabs, Engine &engine, QObject *parent = nullptr);

 signals:
  void SnapshotRequested(const QString &button);
  void SaveTextPageRequested(const QString &button);

 private:
  void ShowDayChoice();

  Engine &engine_;
  QComboBox *days_ = nullptr;
  bool showing_ = false;
};

}  // namespace quellar::app
