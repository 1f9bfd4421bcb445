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
      scale_(image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0),
      deviceWidth_(image.width()),
      deviceHeight_(image.height()),
      width_(int(std::lround(image.width() / scale_))),
      height_(int(std::lround(image.height() / scale_))) {
  painter_.begin(&image_);  // QPainter itself draws in logical pixels on such an image
  if (!fontFamily.isEmpty() && fontFamily.compare(u"default", Qt::CaseInsensitive) != 0)
    font_.setFamily(fontFamily);
}

ChartCanvas::~ChartCanvas() { painter_.end(); }

int64_t ChartCanvas::Device(int64_t v) const {
  if (scale_ == 1.0) return v;
  return int64_t(std::floor(double(v) * scale_));
}

void ChartCanvas::Pixel(int64_t x, int64_t y, TColor colour) {
  if (scale_ != 1.0) {
    FillRect(x, y, x + 1, y + 1, colour);
    return;
  }
  if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[y * stride_ + x] = ToRgb32(colour);
}

void ChartCanvas::Stamp(int64_t x, int64_t y, int width, uint32_t rgb) {
  if (width <= 1) {
    if (x >= 0 && y >= 0 && x < deviceWidth_ && y < deviceHeight_) bits_[y * stride_ + x] = rgb;
    return;
  }
  const int64_t x0 = std::max<int64_t>(x - (width - 1) / 2, 0);
  const int64_t x1 = std::min<int64_t>(x + width / 2, deviceWidth_ - 1);
  const int64_t y0 = std::max<int64_t>(y - (width - 1) / 2, 0);
  const int64_t y1 = std::min<int64_t>(y + width / 2, deviceHeight_ - 1);
  for (int64_t py = y0; py <= y1; ++py)
    for (int64_t px = x0; px <= x1; ++px) bits_[py * stride_ + px] = rgb;
}

void ChartCanvas::Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ChartPen &pen) {
  x1 = ClampCoord(x1), y1 = ClampCoord(y1), x2 = ClampCoord(x2), y2 = ClampCoord(y2);
  if (scale_ != 1.0) return DeviceLine(x1, y1, x2, y2, pen);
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

// A line in device pixels: the logical nib's pixels become the device pixels that cover them.
// The line runs between the centres of its end nibs, reaches to the ends of both nibs along
// its major axis, and is as wide as the nib across it; dots stay one logical pixel long.
void ChartCanvas::DeviceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ChartPen &pen) {
  const int logical = std::max(pen.width, 1);
  const int width = std::max(int(std::lround(logical * scale_)), 1);
  const auto centre = [&](int64_t v) { return Device(v - (logical - 1) / 2) + (width - 1) / 2; };
  const bool alongX = std::llabs(x2 - x1) > std::llabs(y2 - y1);
  if (alongX ? x1 > x2 : y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
  const int64_t a1 = centre(alongX ? x1 : y1), a2 = centre(alongX ? x2 : y2);  // major
  const int64_t b1 = centre(alongX ? y1 : x1), b2 = centre(alongX ? y2 : x2);  // minor
  const int64_t majorSize = alongX ? deviceWidth_ : deviceHeight_;
  const int64_t minorSize = alongX ? deviceHeight_ : deviceWidth_;
  const uint32_t rgb = ToRgb32(pen.colour);
  const int64_t from = std::max<int64_t>(a1 - (width - 1) / 2, 0);
  const int64_t to = std::min<int64_t>(a2 + width / 2, majorSize - 1);
  for (int64_t a = from; a <= to; ++a) {
    if (pen.dotted && (int64_t(std::floor(double(a) / scale_)) & 1)) continue;
    const int64_t along = std::clamp(a, a1, a2);
    const int64_t b = a2 == a1 ? b1 : b1 + RoundDiv((along - a1) * (b2 - b1), a2 - a1);
    const int64_t lo = std::max<int64_t>(b - (width - 1) / 2, 0), hi = std::min<int64_t>(b + width / 2, minorSize - 1);
    for (int64_t m = lo; m <= hi; ++m) bits_[(alongX ? m : a) * stride_ + (alongX ? a : m)] = rgb;
  }
}

void ChartCanvas::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor colour) {
  const uint32_t rgb = ToRgb32(colour);
  left = std::max<int64_t>(Device(ClampCoord(left)), 0), top = std::max<int64_t>(Device(ClampCoord(top)), 0);
  right = std::min<int64_t>(Device(ClampCoord(right)), deviceWidth_);
  bottom = std::min<int64_t>(Device(ClampCoord(bottom)), deviceHeight_);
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
  // Which ring a pixel at (dx, dy) logical pixels from the centre belongs to: 0 none, 1 rim,
  // 2 inside.
  const auto ring = [r](double d) { return d > double(r * r + r) ? 0 : d > double((r - 1) * (r - 1) + (r - 1)) ? 1 : 2; };
  if (scale_ == 1.0) {
    for (int64_t dy = -r; dy <= r; ++dy)
      for (int64_t dx = -r; dx <= r; ++dx) {
        const int k = ring(double(dx * dx + dy * dy));
        if (k == 0 || (k == 1 && pen.dotted && ((x + dx + y + dy) & 1))) continue;
        const int64_t px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < width_ && py < height_) bits_[py * stride_ + px] = k == 1 ? rim : inner;
      }
    return;
  }
  // Device pixels measured in logical pixels from the centre of the dot's logical pixel.
  const double cx = double(x) + 0.5, cy = double(y) + 0.5;
  for (int64_t py = std::max<int64_t>(Device(y - r), 0); py < std::min<int64_t>(Device(y + r + 1), deviceHeight_); ++py)
    for (int64_t px = std::max<int64_t>(Device(x - r), 0); px < std::min<int64_t>(Device(x + r + 1), deviceWidth_);
         ++px) {
      const double dx = (double(px) + 0.5) / scale_ - cx, dy = (double(py) + 0.5) / scale_ - cy;
      const int k = ring(dx * dx + dy * dy);
      const int64_t lx = int64_t(std::floor(double(px) / scale_)), ly = int64_t(std::floor(double(py) / scale_));
      if (k == 0 || (k == 1 && pen.dotted && ((lx + ly) & 1))) continue;
      bits_[py * stride_ + px] = k == 1 ? rim : inner;
    }
}

QFont &ChartCanvas::FontOf(int pointSize) {
  if (font_.pointSize() != pointSize) font_.setPointSize(std::max(pointSize, 1));
  return font_;
}

int ChartCanvas::TextWidth(const QString &text, int pointSize) {
  return QFontMetrics(FontOf(pointSize), &image_).horizontalAdvance(text);
}

int ChartCanvas::TextHeight(int pointSize) { return QFontMetrics(FontOf(pointSize), &image_).height(); }

void ChartCanvas::Text(int x, int y, const QString &text, int pointSize, bool vertical, TColor colour) {
  painter_.setFont(FontOf(pointSize));
  painter_.setPen(ToQColor(colour));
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

bool PrepareChartImage(QImage &image, int width, int height) {
  const qreal ratio = image.isNull() ? 1.0 : image.devicePixelRatio();
  if (width <= 0 || height <= 0) {
    image = QImage();
    return false;
  }
  const QSize device(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)));
  if (image.size() != device || image.format() != QImage::Format_RGB32) {
    image = QImage(device, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
  }
  if (image.isNull()) return false;
  image.setDotsPerMeterX(3780);  // 96 dpi, wherever the picture is drawn
  image.setDotsPerMeterY(3780);
  return true;
}

}  // namespace quellar
