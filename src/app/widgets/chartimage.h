#pragma once
// The picture a chart view paints: drawn at the screen's device-pixel ratio, so that a chart
// on a HiDPI screen is as sharp as its text (the charts draw in logical pixels; saved pictures
// keep ratio 1 and their own sizes).

#include <QImage>

namespace quellar {

// Gives image the ratio of the screen it is shown on; the chart then sizes it.
inline void MatchDevicePixelRatio(QImage &image, qreal ratio) {
  if (!image.isNull() && image.devicePixelRatio() == ratio) return;
  image = QImage(1, 1, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
}

}  // namespace quellar
