#pragma once
// The "Traffic" page (the traffic bar chart or the per-minute traffic graph, today's and this
// month's totals, the two reset buttons) and the "Traffic Monitoring" option page (the traffic
// command, interface, limit and billing options, and the model list that fills them). The
// options live in the engine's traffic accounting (saved in traffic.ini); the pages edit them
// there.

#include <QList>
#include <QObject>

class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class TrafficPage : public QObject {
  Q_OBJECT

 public:
  // page: the form built from trafficpage.ui, inside its tab; config: the form built from
  // trafficconfigpage.ui.
  TrafficPage(QWidget *page, QWidget *config, Engine &engine, QObject *parent = nullptr);

  // Shows the engine's traffic options in the controls.
  void Refresh();

 private:
  void Connect();
  void ControlsChanged();
  void ShowView();
  // A model of the traffic list was picked: its command, interface and direction.
  void RouterTrafficBoxChange(int index);

  QWidget *page_;
  QList<QWidget *> roots_;  // the two forms
  Engine &engine_;
  bool refreshing_ = false;
};

}  // namespace quellar::app
