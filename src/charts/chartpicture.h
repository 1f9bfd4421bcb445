#pragma once
// The picture a chart publishes: its drawing, stretched to the snapshot size when asked, and
// that picture as PNG bytes. The encoding is a pure function of the image, so it may run on
// any thread; the drawing belongs to the chart's (main) thread.
//
// Chart pictures are large flat areas, thin lines and text. Measured on the graphs of a
// recording (BM_EncodeChartPng), the "sub" filter with zlib's run-length strategy at level 1
// writes them several times faster than the library's defaults (all filters tried per row,
// level 6) for files a little larger; kChartPngLevel is that choice.

#include <QByteArray>
#include <QImage>

namespace quellar {

inline constexpr int kChartPngLevel = 1;

// drawn, or drawn stretched to snapWidth x snapHeight when scaleSnap; null when that cannot
// be made.
QImage ChartPicture(QImage drawn, bool scaleSnap, int snapWidth, int snapHeight);

template <class Chart>
QImage ChartPicture(Chart &chart) {
  return ChartPicture(chart.Render(), chart.ScaleSnap(), chart.SnapWidth(), chart.SnapHeight());
}

// The image as a PNG file's bytes (8-bit RGB); empty on failure. level is zlib's 0..9;
// fastFilters chooses the "sub" filter and run-length matching over libpng's defaults.
QByteArray EncodeChartPng(const QImage &image, int level = kChartPngLevel, bool fastFilters = true);

}  // namespace quellar
