#include "charts/chartcanvas.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/numbers.h"

namespace quellar {

int64_t PixelRound(double v) {
  if (std::isnan(v)) return 0;
  const double limit = double(ChartCanvas::kCoordLimit);
  return RoundHalfEven(std::clamp(v, -limit, limit));
}

namespace {

int64_t ClampCoord(int64_t v) {
  return std::clamp(v, -ChartCanvas::kCoordLimit, ChartCanvas::kCoordLimit);
}

uint32_t ToRgb32(TColor c) { return ToQColor(c).rgb(); }

// round(num / den) for den > 0, halves rounded up: exact integer arithmetic, so a line's
// pixels do not depend on floating point.
int64_t RoundDiv(int64_t num, int64_t den) {
  const int64_t twice = 2 * num + den;
  const int64_t q = twice / (2 * den);
  return (twice % (2 * den) < 0) ? q - 1 : q;
}

}  // namespace

ChartCanvas::ChartCanvas(QImage &image, const QString &fontFamily)
    : image_(image),
      bits_(reinterpret_cast<uint32_t *>(image.bits())),  // before the painter holds the image
      stride_(image.bytesPerLine() / 4),
      width_(image.width()),
      height_(image.height()) {
  painter_.begin(&image_);
  if (!fontFamily.isEmpty() && fontFamily.compare(u"default", Qt::CaseInsensitive) != 0)
    font_.setFamily(fontFamily);
}

ChartCanvas::~ChartCanvas() { painter_.end(); }

void ChartCanvas::Pixel(int64_t x, int64_t y, TColor colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[y * stride_ + x] = ToRgb32(colour);
}

void ChartCanvas::Stamp(int64_t x, int64_t y, int width, uint32_t rgb) {
  if (width <= 1) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[y * stride_ + x] = rgb;
    return;
  }
  const int64_t x0 = std::max<int64_t>(x - (width - 1) / 2, 0);
  const int64_t x1 = std::min<int64_t>(x + width / 2, width_ - 1);
  const int64_t y0 = std::max<int64_t>(y - (width - 1) / 2, 0);
  const int64_t y1 = std::min<int64_t>(y + width / 2, height_ - 1);
  for (int64_t py = y0; py <= y1; ++py)
    for (int64_t px = x0; px <= x1; ++px) bits_[py * stride_ + px] = rgb;
}

void ChartCanvas::Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ChartPen &pen) {
  x1 = ClampCoord(x1), y1 = ClampCoord(y1), x2 = ClampCoord(x2), y2 = ClampCoord(y2);
  const int width = std::max(pen.width, 1);
  const uint32_t rgb = ToRgb32(pen.colour);
  const int64_t reach = width;  // how far a nib reaches beyond the pixel it is centred on
  // Walk the major axis (x only when strictly wider than tall, so a zero-length line counts as
  // vertical like its neighbours in a column), ordered so both directions give the same pixels.
  const bool alongX = std::llabs(x2 - x1) > std::llabs(y2 - y1);
  if (alongX ? x1 > x2 : y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
  const int64_t a1 = alongX ? x1 : y1, a2 = alongX ? x2 : y2;  // major
  const int64_t b1 = alongX ? y1 : x1, b2 = alongX ? y2 : x2;  // minor
  const int64_t majorSize = alongX ? width_ : height_;
  const int64_t minorSize = alongX ? height_ : width_;
  const int64_t from = std::max(a1, -reach), to = std::min(a2, majorSize + reach);
  for (int64_t a = from; a <= to; ++a) {
    if (pen.dotted && (a & 1)) continue;
    const int64_t b = a2 == a1 ? b1 : b1 + RoundDiv((a - a1) * (b2 - b1), a2 - a1);
    if (b < -reach || b > minorSize + reach) continue;
    alongX ? Stamp(a, b, width, rgb) : Stamp(b, a, width, rgb);
  }
}

void ChartCanvas::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor colour) {
  const uint32_t rgb = ToRgb32(colour);
  left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, width_), bottom = std::min<int64_t>(bottom, height_);
  for (int64_t y = top; y < bottom; ++y) std::fill(bits_ + y * stride_ + left, bits_ + y * stride_ + right, rgb);
}

void ChartCanvas::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor pen,
                            TColor brush) {
  if (right <= left || bottom <= top) return;
  FillRect(left, top, right, bottom, brush);
  const ChartPen frame{pen, 1, false};
  Line(left, top, right - 1, top, frame);
  Line(left, bottom - 1, right - 1, bottom - 1, frame);
  Line(left, top, left, bottom - 1, frame);
  Line(right - 1, top, right - 1, bottom - 1, frame);
}

void ChartCanvas::Dot(int64_t x, int64_t y, const ChartPen &pen, TColor fill) {
  x = ClampCoord(x), y = ClampCoord(y);
  const int64_t r = 2 + (std::max(pen.width, 1) - 1) / 2;
  const uint32_t inner = ToRgb32(fill), rim = ToRgb32(pen.colour);
  for (int64_t dy = -r; dy <= r; ++dy)
    for (int64_t dx = -r; dx <= r; ++dx) {
      const int64_t d = dx * dx + dy * dy;
      if (d > r * r + r) continue;
      const bool onRim = d > (r - 1) * (r - 1) + (r - 1);
      if (onRim && pen.dotted && ((x + dx + y + dy) & 1)) continue;
      const int64_t px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < width_ && py < height_) bits_[py * stride_ + px] = onRim ? rim : inner;
    }
}

QFont &ChartCanvas::FontOf(int pointSize) {
  if (font_.pointSize() != pointSize) font_.setPointSize(std::max(pointSize, 1));
  return font_;
}

int ChartCanvas::TextWidth(const QString &text, int pointSize) {
  return QFontMetrics(FontOf(pointSize), &image_).horizontalAdvance(text);
}

void ChartCanvas::Text(int x, int y, const QString &text, int pointSize, bool vertical) {
  painter_.setFont(FontOf(pointSize));
  painter_.setPen(Qt::black);
  const int ascent = QFontMetrics(font_, &image_).ascent();
  if (!vertical) {
    painter_.drawText(x, y + ascent, text);
    return;
  }
  painter_.save();
  painter_.translate(x, y);
  painter_.rotate(-90);
  painter_.drawText(0, ascent, text);
  painter_.restore();
}

}  // namespace quellar
