#pragma once
// The on-screen view of a per-tone chart (TBitchart or TLinediagchart): paints the chart's
// picture, hands the wheel and left-button drags to the chart's tone scrolling and reports the
// right button (the window shows the tone under it).

#include <QImage>
#include <QWidget>

#include "charts/bitchart.h"
#include "charts/linediagchart.h"

namespace quellar {

class TonechartWidget : public QWidget {
  Q_OBJECT

 public:
  TonechartWidget(TBitchart &chart, QWidget *parent = nullptr);
  TonechartWidget(TLinediagchart &chart, QWidget *parent = nullptr);

 signals:
  // The right button at x (the chart's pixel column).
  void RightClicked(int x);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  // Calls f on whichever chart this view shows.
  template <typename F>
  void Do(F &&f) {
    if (bits_) f(*bits_);
    else f(*diag_);
  }

  TBitchart *bits_ = nullptr;
  TLinediagchart *diag_ = nullptr;
  QImage image_;
  int wheelAngle_ = 0;
};

}  // namespace quellar
