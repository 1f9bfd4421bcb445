#pragma once
// The drawing surface of the charts: a QImage with GDI-style rectangles, exact pixel lines and
// QPainter text. Lines are rasterised here rather than by QPainter so that every line is a
// pure function of its end points (no dash phase, no anti-aliasing, huge coordinates clipped
// exactly); the line chart relies on that to draw a reduced point set with the same pixels.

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

  // The image must be Format_RGB32 and stay alive while the canvas draws on it.
  ChartCanvas(QImage &image, const QString &fontFamily);
  ~ChartCanvas();
  ChartCanvas(const ChartCanvas &) = delete;
  ChartCanvas &operator=(const ChartCanvas &) = delete;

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

  // Text in black with its top left corner at (x, y); vertical text reads upwards from (x, y)
  // (rotated 90 degrees anticlockwise, the glyphs to the right of x).
  void Text(int x, int y, const QString &text, int pointSize, bool vertical = false);
  int TextWidth(const QString &text, int pointSize);

 private:
  void Stamp(int64_t x, int64_t y, int width, uint32_t rgb);
  QFont &FontOf(int pointSize);

  QImage &image_;
  uint32_t *bits_;
  int64_t stride_;
  int width_;
  int height_;
  QPainter painter_;
  QFont font_;
};

}  // namespace quellar
