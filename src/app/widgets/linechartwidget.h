#pragma once
// The on-screen view of a TLinechart: paints the chart's picture and hands the wheel, drags
// and the right button to the chart's scrolling operations and to the window.

#include <QImage>
#include <QWidget>
#include <functional>
#include <utility>

#include "charts/linechart.h"

namespace quellar {

class LinechartWidget : public QWidget {
  Q_OBJECT

 public:
  // (lower, upper) limits of scrolling: the start of the recording and now, or the first and
  // last times of restored data. Without one, the chart's own first and last points.
  using Bounds = std::function<std::pair<DateTime, DateTime>()>;

  explicit LinechartWidget(TLinechart &chart, QWidget *parent = nullptr);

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
  std::pair<DateTime, DateTime> BoundsOf(const Bounds &bounds) const;

  TLinechart &chart_;
  QImage image_;
  int wheelAngle_ = 0;  // eighths of a degree not yet scrolled
};

}  // namespace quellar
