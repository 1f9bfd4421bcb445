#include "app/widgets/trafficchartwidget.h"

#include <QPainter>

namespace quellar {

TrafficChartWidget::TrafficChartWidget(TTraffic &chart, QWidget *parent) : QWidget(parent), chart_(chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&chart_, &TTraffic::Changed, this, qOverload<>(&QWidget::update));
}

void TrafficChartWidget::paintEvent(QPaintEvent *) {
  try {
    chart_.DrawChart(image_);
  } catch (...) {
    // A failed drawing leaves the last picture on the screen.
  }
  QPainter(this).drawImage(0, 0, image_);
}

void TrafficChartWidget::resizeEvent(QResizeEvent *) { chart_.SetSize(width(), height()); }

}  // namespace quellar
