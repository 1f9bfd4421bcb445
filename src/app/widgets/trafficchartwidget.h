#pragma once
// The on-screen view of a TTraffic bar chart: paints the chart's picture at the widget's size
// and reports the mouse moving over it and leaving it (the window's hover read-out follows).

#include <QImage>
#include <QWidget>

#include "charts/trafficchart.h"

namespace quellar {

class TrafficChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TrafficChartWidget(TTraffic &chart, QWidget *parent = nullptr);
  TTraffic &Chart() const { return chart_; }

 signals:
  void MouseMoved();
  void MouseLeft();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  TTraffic &chart_;
  QImage image_;
};

}  // namespace quellar
