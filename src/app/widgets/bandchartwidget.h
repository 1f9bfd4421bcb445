#pragma once
// The on-screen view of a TSNRMperband: paints the chart's picture, scrolls its page with the
// wheel and left-button drags as the line chart's view does, and reports the right button (the
// per-band extremes window opens on it).

#include <QImage>
#include <QWidget>
#include <functional>
#include <utility>

#include "charts/bandchart.h"

namespace quellar {

class BandchartWidget : public QWidget {
  Q_OBJECT

 public:
  // (lower, upper) limits of scrolling: the first sample and now.
  using Bounds = std::function<std::pair<DateTime, DateTime>()>;

  explicit BandchartWidget(TSNRMperband &chart, QWidget *parent = nullptr);

  Bounds WheelBounds;
  Bounds DragBounds;

 signals:
  void RightClicked();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  TSNRMperband &chart_;
  QImage image_;
  int wheelAngle_ = 0;  // eighths of a degree not yet scrolled
};

}  // namespace quellar
