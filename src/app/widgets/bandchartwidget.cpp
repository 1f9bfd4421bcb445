/*
 * Shows a TSNRMperband chart and passes mouse input to it. Painting redraws the chart into an
 * image matched to the screen's pixel ratio, and the chart's Changed signal asks for a repaint. A
 * resize sets the chart's size. The wheel and left-button drags scroll the chart within limits
 * that the owner supplies through WheelBounds and DragBounds.
 */
#include "app/widgets/bandchartwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/widgets/chartimage.h"

namespace quellar {

BandchartWidget::BandchartWidget(TSNRMperband &chart, QWidget *parent) : QWidget(parent), chart_(chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&chart_, &TSNRMperband::Changed, this, qOverload<>(&QWidget::update));
}

void BandchartWidget::paintEvent(QPaintEvent *) {
  MatchDevicePixelRatio(image_, devicePixelRatioF());
  try {
    chart_.DrawChart(image_);
  } catch (...) {
    // A failed drawing leaves the last picture on the screen.
  }
  QPainter(this).drawImage(0, 0, image_);
}

void BandchartWidget::resizeEvent(QResizeEvent *) { chart_.SetSize(width(), height()); }

void BandchartWidget::wheelEvent(QWheelEvent *event) {
  // Angles add up across events, so a fine-scrolling device that sends 40 and then 80 scrolls one
  // notch on the second event; any remainder carries over.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / 120;  // one notch is 15 degrees
  wheelAngle_ -= notches * 120;
  // Without a bounds provider the notches are dropped rather than kept for later.
  if (notches != 0 && WheelBounds) {
    const auto [lower, upper] = WheelBounds();
    chart_.Wheel(notches, lower, upper);
  }
  event->accept();
}

void BandchartWidget::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton)
    emit RightClicked();
  else
    chart_.BeginDrag(event->position().toPoint().x());
}

void BandchartWidget::mouseMoveEvent(QMouseEvent *event) {
  // Moves do nothing unless a drag is in progress and drag limits are supplied.
  if (!chart_.Dragging() || !DragBounds) return;
  const auto [lower, upper] = DragBounds();
  chart_.DragTo(event->position().toPoint().x(), lower, upper);
}

void BandchartWidget::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::RightButton) chart_.EndDrag();
}

// Leaving the widget ends any drag, so a button released outside it does not leave the chart
// dragging.
void BandchartWidget::leaveEvent(QEvent *) { chart_.EndDrag(); }

}  // namespace quellar
