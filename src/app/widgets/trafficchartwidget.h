#pragma once
// The on-screen view of a TTraffic bar chart: paints the chart's picture at the widget's size.

#include <QImage>
#include <QWidget>

#include "charts/trafficchart.h"

namespace quellar {

class TrafficChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TrafficChartWidget(TTraffic &chart, QWidget *parent = nullptr);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  TTraffic &chart_;
  QImage image_;
};

}  // namespace quellar
