/*
 * Shows a TLinechart on screen. Each paint has the chart draw into a cached image at the screen's
 * pixel ratio and then copies that image onto the widget, and the chart's Changed signal schedules
 * the repaint. Resizes hand the widget size to the chart. Wheel notches and drags go to the chart
 * together with scroll limits taken from WheelBounds or DragBounds, while the right button only
 * emits RightClicked. A drag starts on a press, moves only while the chart reports Dragging, and
 * ends on release or when the mouse leaves.
 */
#include "app/widgets/linechartwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/widgets/chartimage.h"

namespace quellar {

LinechartWidget::LinechartWidget(TLinechart &chart, QWidget *parent) : QWidget(parent), chart_(chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // With tracking off, move events arrive only while a button is held, so mouseMoveEvent sees
  // drags and not hovering.
  setMouseTracking(false);
  connect(&chart_, &TLinechart::Changed, this, qOverload<>(&QWidget::update));
}

void LinechartWidget::paintEvent(QPaintEvent *) {
  MatchDevicePixelRatio(image_, devicePixelRatioF());
  try {
    chart_.DrawChart(image_);
  } catch (...) {
    // A failed drawing leaves the last picture on the screen.
  }
  // This runs even when DrawChart threw, so the previous picture is repainted.
  QPainter(this).drawImage(0, 0, image_);
}

void LinechartWidget::resizeEvent(QResizeEvent *) { chart_.SetSize(width(), height()); }

std::pair<DateTime, DateTime> LinechartWidget::BoundsOf(const Bounds &bounds) const {
  if (bounds) return bounds();
  // An empty chart gives the page start as both limits, which leaves no room to scroll.
  if (chart_.PointCount() == 0) return {chart_.PageStart(), chart_.PageStart()};
  return {chart_.Point(0).Time, chart_.Point(chart_.PointCount() - 1).Time};
}

void LinechartWidget::wheelEvent(QWheelEvent *event) {
  wheelAngle_ += event->angleDelta().y();
  // angleDelta is in eighths of a degree, so 120 is one notch. Small steps add up: 40 then 40 give
  // no notch, a third 40 gives one and leaves 0. Division truncates toward zero, so -130 gives -1
  // and keeps -10.
  const int notches = wheelAngle_ / 120;  // one notch is 15 degrees
  wheelAngle_ -= notches * 120;
  if (notches != 0) {
    const auto [lower, upper] = BoundsOf(WheelBounds);
    chart_.Wheel(notches, lower, upper);
  }
  event->accept();
}

void LinechartWidget::mousePressEvent(QMouseEvent *event) {
  // The middle button also starts a drag here, because only the right button is singled out.
  if (event->button() == Qt::RightButton)
    emit RightClicked();
  else
    chart_.BeginDrag(event->position().toPoint().x());
}

void LinechartWidget::mouseMoveEvent(QMouseEvent *event) {
  if (!chart_.Dragging()) return;
  const auto [lower, upper] = BoundsOf(DragBounds);
  chart_.DragTo(event->position().toPoint().x(), lower, upper);
}

void LinechartWidget::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::RightButton) chart_.EndDrag();
}

void LinechartWidget::leaveEvent(QEvent *) { chart_.EndDrag(); }

}  // namespace quellar
