#include "app/widgets/trafficchartwidget.h"

#include <QPainter>

#include "app/widgets/chartimage.h"

namespace quellar {

TrafficChartWidget::TrafficChartWidget(TTraffic &chart, QWidget *parent) : QWidget(parent), chart_(chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the hover read-out follows the mouse without a button held
  connect(&chart_, &TTraffic::Changed, this, qOverload<>(&QWidget::update));
}

void TrafficChartWidget::paintEvent(QPaintEvent *) {
  MatchDevicePixelRatio(image_, devicePixelRatioF());
  try {
    chart_.DrawChart(image_);
  } catch (...) {
    // A failed drawing leaves the last picture on the screen.
  }
  QPainter(this).drawImage(0, 0, image_);
}

void TrafficChartWidget::resizeEvent(QResizeEvent *) { chart_.SetSize(width(), height()); }

void TrafficChartWidget::mouseMoveEvent(QMouseEvent *) { emit MouseMoved(); }

void TrafficChartWidget::leaveEvent(QEvent *) { emit MouseLeft(); }

}  // namespace quellar
