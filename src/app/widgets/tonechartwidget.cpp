/*
 * Shows either a TBitchart or a TLinediagchart. Each constructor sets exactly one of bits_ and
 * diag_, and every handler reaches that chart through Do with a generic lambda. Both chart types
 * must therefore offer DrawChart, SetSize, Wheel, BeginDrag, Dragging, DragTo and EndDrag with
 * matching shapes. Scrolling passes no bounds, unlike the line chart. The right button reports its
 * pixel column through RightClicked.
 */
#include "app/widgets/tonechartwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/widgets/chartimage.h"

namespace quellar {

// Only bits_ is set and diag_ stays null, so Do always takes the TBitchart branch.
TonechartWidget::TonechartWidget(TBitchart &chart, QWidget *parent) : QWidget(parent), bits_(&chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&chart, &TBitchart::Changed, this, qOverload<>(&QWidget::update));
}

TonechartWidget::TonechartWidget(TLinediagchart &chart, QWidget *parent) : QWidget(parent), diag_(&chart) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&chart, &TLinediagchart::Changed, this, qOverload<>(&QWidget::update));
}

void TonechartWidget::paintEvent(QPaintEvent *) {
  MatchDevicePixelRatio(image_, devicePixelRatioF());
  try {
    Do([this](auto &chart) { chart.DrawChart(image_); });
  } catch (...) {
    // A failed drawing leaves the last picture on the screen.
  }
  QPainter(this).drawImage(0, 0, image_);
}

void TonechartWidget::resizeEvent(QResizeEvent *) {
  Do([this](auto &chart) { chart.SetSize(width(), height()); });
}

void TonechartWidget::wheelEvent(QWheelEvent *event) {
  wheelAngle_ += event->angleDelta().y();
  // The same accumulation as the line chart: 120 eighths of a degree make one notch, and the
  // remainder waits for the next event.
  const int notches = wheelAngle_ / 120;  // one notch is 15 degrees
  wheelAngle_ -= notches * 120;
  if (notches != 0) Do([notches](auto &chart) { chart.Wheel(notches); });
  event->accept();
}

void TonechartWidget::mousePressEvent(QMouseEvent *event) {
  const int x = event->position().toPoint().x();
  // Only the left button starts a drag. The middle button does nothing, and the right button both
  // reports x and leaves dragging alone.
  if (event->button() == Qt::LeftButton) Do([x](auto &chart) { chart.BeginDrag(x); });
  if (event->button() == Qt::RightButton) emit RightClicked(x);
}

void TonechartWidget::mouseMoveEvent(QMouseEvent *event) {
  Do([x = event->position().toPoint().x()](auto &chart) {
    // Moves arrive only with a button held. The Dragging check ignores moves made while only the
    // right button is held.
    if (chart.Dragging()) chart.DragTo(x);
  });
}

void TonechartWidget::mouseReleaseEvent(QMouseEvent *) {
  // A release of any button ends the drag, including a right-button release.
  Do([](auto &chart) { chart.EndDrag(); });
}

void TonechartWidget::leaveEvent(QEvent *) {
  Do([](auto &chart) { chart.EndDrag(); });
}

}  // namespace quellar
