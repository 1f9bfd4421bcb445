#pragma once
// The picture a chart publishes: its drawing, stretched to the snapshot size when asked, and
// that picture as PNG bytes. The encoding is a pure function of the image, so it may run on
// any thread; the drawing belongs to the chart's (main) thread.
//
// Chart pictures are large flat areas, thin lines and text. Measured on a day's margin graph
// and a 35b bit chart at 600 x 400 (BM_EncodeChartPng, CPU time): unfiltered rows at zlib
// level 1 take 2.9 and 3.9 ms for 20 and 32 KB, where the image writer the snapshots use
// (every filter tried per row, level 6) takes 10.1 and 8.8 ms for 17 and 22 KB; other
// filters, higher levels and run-length matching were slower or larger. Hence the defaults.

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

// How the rows are filtered and matched: libpng's defaults (every filter tried per row), or
// one filter for every row, with zlib's run-length matching or its usual one.
enum class PngRows { Adaptive, Sub, SubRle, None, Up };
inline constexpr PngRows kChartPngRows = PngRows::None;

// The image as a PNG file's bytes (8-bit RGB); empty on failure. level is zlib's 0..9.
QByteArray EncodeChartPng(const QImage &image, int level = kChartPngLevel, PngRows rows = kChartPngRows);

}  // namespace quellar
