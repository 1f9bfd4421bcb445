#pragma once
// The drawing surface of the charts: a QImage with GDI-style rectangles, exact pixel lines and
// QPainter text. Lines are rasterised here rather than by QPainter so that every line is a
// pure function of its end points (no dash phase, no anti-aliasing, huge coordinates clipped
// exactly); the line chart relies on that to draw a reduced point set with the same pixels.
//
// The charts think in logical pixels. An image with a device-pixel ratio above 1 (a chart on
// a HiDPI screen) is drawn at that many device pixels per logical pixel: lines keep their
// logical width and end points, text is drawn by QPainter at the device resolution. Saved
// pictures use ratio 1, so their pixels are the logical ones.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "charts/chartcolour.h"

namespace quellar {

// RoundHalfEven for pixel coordinates: clamped to +-ChartCanvas::kCoordLimit, NaN gives 0.
int64_t PixelRound(double v);

struct ChartPen {
  TColor colour = colours::Black;
  int width = 1;        // a square nib of width x width pixels
  bool dotted = false;  // every other pixel along the line's major axis (width 1 only)
};

class ChartCanvas {
 public:
  // Coordinates beyond this are clamped before drawing; far outside any bitmap.
  static constexpr int64_t kCoordLimit = int64_t(1) << 24;

  // The image must be Format_RGB32 and stay alive while the canvas draws on it; its size is
  // the logical size times its device-pixel ratio (PrepareChartImage makes it so).
  ChartCanvas(QImage &image, const QString &fontFamily);
  ~ChartCanvas();
  ChartCanvas(const ChartCanvas &) = delete;
  ChartCanvas &operator=(const ChartCanvas &) = delete;

  // The logical size.
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Pixel(int64_t x, int64_t y, TColor colour);
  // Both end points included; the same pixels whichever end comes first.
  void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ChartPen &pen);
  // [left, right) x [top, bottom).
  void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor colour);
  // GDI rectangle: a 1-pixel frame on the outermost pixels of [left, right) x [top, bottom),
  // filled inside with brush.
  void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor pen, TColor brush);
  // A round dot of radius 2 centred on (x, y) filled with fill; a pen wider than 1 widens it,
  // a dotted pen leaves every other pixel of its rim unpainted.
  void Dot(int64_t x, int64_t y, const ChartPen &pen, TColor fill);

  // Text with its top left corner at (x, y); vertical text reads upwards from (x, y)
  // (rotated 90 degrees anticlockwise, the glyphs to the right of x).
  void Text(int x, int y, const QString &text, int pointSize, bool vertical = false,
            TColor colour = colours::Black);
  int TextWidth(const QString &text, int pointSize);
  // The height of a line of text (ascent and descent).
  int TextHeight(int pointSize);

 private:
  void Stamp(int64_t x, int64_t y, int width, uint32_t rgb);
  void DeviceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ChartPen &pen);
  QFont &FontOf(int pointSize);
  // The first device pixel of logical coordinate v.
  int64_t Device(int64_t v) const;

  QImage &image_;
  uint32_t *bits_;
  int64_t stride_;
  double scale_;            // device pixels per logical pixel
  int deviceWidth_;         // the image's pixels
  int deviceHeight_;
  int width_;               // logical
  int height_;
  QPainter painter_;
  QFont font_;
};

// Sizes image for a chart of width x height logical pixels at the device-pixel ratio it
// carries (1 for a fresh image): RGB32, 96 dpi. False when there is nothing to draw on.
bool PrepareChartImage(QImage &image, int width, int height);

}  // namespace quellar
