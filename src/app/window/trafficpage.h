#pragma once
// The "Traffic" page: the traffic bar chart or the per-minute traffic graph, today's and this
// month's totals, the two reset buttons and the traffic options. The options live in the
// engine's traffic accounting (saved in traffic.ini); the page edits them there.

#include <QObject>

class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class TrafficPage : public QObject {
  Q_OBJECT

 public:
  // page: the form built from trafficpage.ui, inside its tab.
  TrafficPage(QWidget *page, Engine &engine, QObject *parent = nullptr);

  // Shows the engine's traffic options in the controls.
  void Refresh();

 private:
  void Connect();
  void ControlsChanged();
  void ShowView();

  QWidget *page_;
  Engine &engine_;
  bool refreshing_ = false;
};

}  // namespace quellar::app
