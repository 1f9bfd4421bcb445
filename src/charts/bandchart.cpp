// TSNRMperband: storing samples, the value axis, the curves and the legend.
//
// A long recording puts far more samples on a page than the page has pixel columns. Each
// band's curve is therefore drawn from the few samples of every column that decide its
// pixels: the first and the last, the lowest and the highest value, and a sample without a
// value (drawn on the top edge). Lines inside one column are vertical, so they cover the span
// between the highest and the lowest of those, which is what every sample would have drawn.

#include "charts/bandchart.h"

#include <QImageWriter>
#include <cfloat>
#include <cmath>

#include "charts/chartcanvas.h"
#include "charts/timecolumns.h"
#include "charts/timepage.h"
#include "charts/toneaxis.h"
#include "common/clock.h"
#include "common/numbers.h"

namespace quellar {

namespace {

constexpr int kSmallText = 0;  // offsets from the chart's font size
constexpr int kLargeText = 1;

// A value as stored: not a number is no value; infinities are the largest float.
float Storable(float v) {
  if (std::isnan(v)) return kNoBandValue;
  return std::clamp(v, -FLT_MAX, FLT_MAX);
}

bool IsSampleTime(DateTime t) { return t >= -657434.0 && t < 2958466.0; }

float MissingHigh(float v) { return v == kNoBandValue ? FLT_MAX : v; }
float MissingLow(float v) { return v == kNoBandValue ? -FLT_MAX : v; }

struct PlotPoint {
  int64_t x, y;
};

}  // namespace

TSNRMperband::TSNRMperband(const Clock &clock, QObject *parent)
    : QObject(parent),
      clock_(clock),
      pageStart_(clock.NowDateTime()),
      colours_{RgbToColour(128, 0, 128), RgbToColour(0, 128, 0), RgbToColour(255, 0, 0), RgbToColour(0, 0, 255),
               RgbToColour(128, 64, 0)},
      bandchartColour_(SystemWindowColour()) {}

TSNRMperband::~TSNRMperband() = default;

template <typename T>
void TSNRMperband::Assign(T &field, const T &value) {
  if (field == value) return;
  field = value;
  emit Changed();
}

// ---- data ----

void TSNRMperband::AddSample(const TBandPoint &Sample) {
  if (!IsSampleTime(Sample.Time)) return;
  TBandPoint p = Sample;
  for (float &v : p.Values) v = Storable(v);
  const uint32_t slot = samples_.size();
  if (slot > 0 && p.Time < samples_.Time(slot - 1)) timesInOrder_ = false;
  samples_.Append(p.Time, p.flag, p.Values.data());
  IndexBands(slot);
  // The top of the axis is 10, 20 or 40 dB.
  for (float v : p.Values) maxYValue_ = std::max(maxYValue_, v);
  if (maxYValue_ > 10.0f) maxYValue_ = maxYValue_ > 20.0f ? 40.0f : 20.0f;
  // As the line chart's: a page of the whole recording begins with its first minute.
  pageStart_ = std::max(p.Time - PageLength(), StartOfMinute(samples_.Time(0)));
  emit Changed();
}

void TSNRMperband::IndexBands(uint32_t slot) {
  for (int b = 0; b < kBands; ++b) {
    missingHigh_[size_t(b)].Written(slot, [this, b](uint32_t i) { return MissingHigh(Value(i, b)); });
    missingLow_[size_t(b)].Written(slot, [this, b](uint32_t i) { return MissingLow(Value(i, b)); });
  }
}

TBandPoint TSNRMperband::Sample(int i) const {
  TBandPoint p;
  p.Time = samples_.Time(uint32_t(i));
  for (int b = 0; b < kBands; ++b) p.Values[size_t(b)] = Value(uint32_t(i), b);
  p.flag = samples_.Flag(uint32_t(i));
  return p;
}

int TSNRMperband::DropOldest(int samples) {
  const uint32_t blocks = uint32_t(std::max(samples, 0)) / SampleBlocks::kBlock;
  const uint32_t dropped = samples_.DropFront(blocks);
  if (dropped == 0) return 0;
  for (int b = 0; b < kBands; ++b) {
    missingHigh_[size_t(b)].DropFront(blocks, [this, b](uint32_t i) { return MissingHigh(Value(i, b)); });
    missingLow_[size_t(b)].DropFront(blocks, [this, b](uint32_t i) { return MissingLow(Value(i, b)); });
  }
  return int(dropped);
}

size_t TSNRMperband::MemoryBytes() const {
  size_t bytes = samples_.MemoryBytes();
  for (int b = 0; b < kBands; ++b) bytes += missingHigh_[size_t(b)].MemoryBytes() + missingLow_[size_t(b)].MemoryBytes();
  return bytes;
}

void TSNRMperband::Clear() {
  pageStart_ = clock_.NowDateTime();
  if (samples_.empty()) return;
  samples_.Clear();
  for (ExtremaIndex &index : missingHigh_) index.Clear();
  for (ExtremaIndex &index : missingLow_) index.Clear();
  timesInOrder_ = true;
  maxYValue_ = 10.0f;
  minYValue_ = 0.0f;
}

void TSNRMperband::SetPageStart(DateTime Time) { Assign(pageStart_, Time); }

void TSNRMperband::Wheel(int notches, DateTime recordingStart, DateTime now) {
  SetPageStart(WheelPageStart(pageStart_, PageLength(), notches, recordingStart, now));
}

void TSNRMperband::BeginDrag(int x) {
  dragging_ = true;
  lastDragX_ = x;
}

void TSNRMperband::DragTo(int x, DateTime lower, DateTime upper) {
  if (!dragging_ || x == lastDragX_) return;
  SetPageStart(DragPageStart(pageStart_, PageLength(), x > lastDragX_, lower, upper));
  lastDragX_ = x;
}

// ---- bands and properties ----

void TSNRMperband::SetBandVisible(int Index, bool Visible) {
  if (Index >= 0 && Index < kBands) Assign(visible_[size_t(Index)], Visible);
}
void TSNRMperband::SetBandColour(int Index, TColor Colour) {
  if (Index >= 0 && Index < kBands) Assign(colours_[size_t(Index)], Colour);
}
void TSNRMperband::SetBandType(TBandType v) { Assign(bandType_, v); }
void TSNRMperband::SetHoursperpage(uint16_t v) {
  if (v > 0) Assign(hoursPerPage_, v);  // a page of no time has no scale
}
void TSNRMperband::SetMaxYValue(float v) {
  if (std::isfinite(v) && v > minYValue_) Assign(maxYValue_, v);
}
void TSNRMperband::SetMinYValue(float v) {
  if (std::isfinite(v) && v < maxYValue_) Assign(minYValue_, v);
}
void TSNRMperband::SetClipValue(float v) {
  if (!std::isfinite(v) || v == clipValue_) return;
  clipValue_ = v;
  maxYValue_ = std::max(maxYValue_, v);
  emit Changed();
}
void TSNRMperband::SetUseClipping(bool v) { Assign(useClipping_, v); }
void TSNRMperband::SetGraphThickness(uint16_t v) { Assign(graphThickness_, v); }
void TSNRMperband::SetShowLegend(bool v) { Assign(showLegend_, v); }
void TSNRMperband::SetLegendPosition(TLegendPosition v) { Assign(legendPosition_, v); }
void TSNRMperband::SetBandchartColour(TColor v) { Assign(bandchartColour_, v); }
void TSNRMperband::SetGraphColour(TColor v) { Assign(graphColour_, v); }
void TSNRMperband::SetXOffset(uint16_t v) {
  if (2 * int(v) < width_) Assign(xOffset_, v);
}
void TSNRMperband::SetYOffset(uint16_t v) {
  if (2 * int(v) < height_) Assign(yOffset_, v);
}
void TSNRMperband::SetScaleSnap(bool v) { Assign(scaleSnap_, v); }
void TSNRMperband::SetSnapHeight(int v) { Assign(snapHeight_, v); }
void TSNRMperband::SetSnapWidth(int v) { Assign(snapWidth_, v); }
void TSNRMperband::SetVersionString(const QString &v) { Assign(versionString_, v); }
void TSNRMperband::SetFont(const QString &family, int pointSize) {
  if (family == fontName_ && pointSize == fontSize_) return;
  fontName_ = family;
  fontSize_ = std::max(pointSize, 1);
  emit Changed();
}
void TSNRMperband::SetSize(int width, int height) {
  width = std::max(width, 0), height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width, height_ = height;
  emit Changed();
}

// ---- drawing ----

void TSNRMperband::DrawChart(QImage &image) {
  const int w = width_, h = height_;
  if (!PrepareChartImage(image, w, h)) return;
  ChartCanvas canvas(image, fontName_);
  const int small = fontSize_ + kSmallText, large = fontSize_ + kLargeText;
  const ChartPen black{colours::Black}, dotted{colours::Black, 1, true};
  present_ = {true, true, true, true, true};

  // The left margin fits the widest label; then the range: clipped for good, at least 10.
  const int64_t widest = RoundHalfEven(std::clamp(double(maxYValue_) * 10.0, -1e15, 1e15));
  xOffset_ = uint16_t(std::clamp(canvas.TextWidth(QString::number(widest), small) + 25, 0, 65535));
  const TimePage page = LayoutTimePage(w, h, xOffset_, yOffset_, hoursPerPage_, pageStart_);
  if (useClipping_ && clipValue_ < maxYValue_) maxYValue_ = clipValue_;
  if (maxYValue_ < 10.0f) maxYValue_ = 10.0f;
  const int pxStep = std::max(int(PixelRound((h - yOffset_ - 10) / 10.0 - 0.5)), 1);
  const int64_t labelStep = std::max<int64_t>(RoundHalfEven(std::min(double(maxYValue_), 1e15) / 10.0), 1);

  DrawChartBackground(canvas, page, bandchartColour_, graphColour_);
  DrawTimeAxis(canvas, page, small);
  DrawBottomTexts(canvas, page, versionString_, large);

  const int x0 = xOffset_, axisY = page.axisY;
  int64_t v = RoundHalfEven(std::max(double(minYValue_), -1e15));
  // Labels up to the top of the range; rows far above the bitmap are not walked.
  for (int64_t y = axisY - 1; v <= maxYValue_ && y > -int64_t(h); v += labelStep, y -= pxStep) {
    canvas.Line(x0 - 2, y - pxStep / 2, x0 + 2, y - pxStep / 2, black);
    canvas.Line(x0 - 4, y, x0 + 4, y, black);
    canvas.Line(x0 + 4, y, w, y, dotted);
    const QString label = QString::number(v);
    canvas.Text(x0 - 5 - canvas.TextWidth(label, small), int(y) - 5, label, small);
  }
  const QString title = QStringLiteral("SNRM per band (dB)");
  canvas.Text(3, axisY / 2 + canvas.TextWidth(title, large) / 2, title, large, true);

  DrawCurves(canvas, page, pxStep, labelStep);

  if (showLegend_) {
    const int count = int(std::count(present_.begin(), present_.end(), true));
    const bool right = legendPosition_ == lppRight;
    const int left = right ? w - 55 : x0 + 5;
    canvas.Rectangle(left, 5, left + 50, count * 14 + 12, colours::Black, colours::White);
    const QString letter = bandType_ == btUp ? QStringLiteral("U") : QStringLiteral("D");
    for (int b = 0, k = 0; b < kBands; ++b) {
      if (!present_[size_t(b)]) continue;
      canvas.Line(left + 5, (k + 1) * 14, left + 25, (k + 1) * 14, ChartPen{colours_[size_t(b)], 2});
      canvas.Text(left + 30, k * 14 + 9, letter + QString::number(b), small);
      ++k;
    }
  }
}

void TSNRMperband::DrawCurves(ChartCanvas &canvas, const TimePage &page, int pxStep, int64_t labelStep) {
  const uint32_t n = samples_.size();
  auto before = [this](DateTime t) { return t < pageStart_; };
  const uint32_t first = timesInOrder_ ? samples_.PartitionPoint(0, n, before)
                                       : samples_.Scan(0, n, [&](uint32_t, DateTime t, bool, const float *) {
                                           return before(t);
                                         });
  if (first >= n) return;
  // A band without a value where the page begins is not on this page's legend.
  for (int b = 0; b < kBands; ++b)
    if (Value(first, b) == kNoBandValue) present_[size_t(b)] = false;
  if (n < 2) return;

  const int thickness = std::max<int>(graphThickness_, 1);
  uint32_t end = n;
  if (!DrawEveryPoint && timesInOrder_) {
    // Samples beyond the right edge are invisible, but the line into the first of them is not.
    const int64_t visible = int64_t(canvas.Width()) + thickness + 4;
    const uint32_t beyond = samples_.PartitionPoint(first, n, [&](DateTime t) { return page.X(t) <= visible; });
    end = std::min(beyond + 1, n);
  }
  const std::vector<uint32_t> columns =
      DrawEveryPoint ? std::vector<uint32_t>()
                     : ColumnStarts([c = SampleBlocks::Cursor(samples_)](uint32_t i) mutable { return c.Time(i); }, page,
                                    first, end, timesInOrder_);

  const int64_t bottom = page.axisY - 1;
  const double floor = minYValue_, ceil = useClipping_ ? double(clipValue_) : HUGE_VAL;
  std::vector<PlotPoint> points;
  // Bands in order, each curve whole: where two curves cross, the higher band is on top.
  for (int b = 0; b < kBands; ++b) {
    if (!visible_[size_t(b)]) continue;  // a hidden band keeps its legend line but draws nothing
    SampleBlocks::Cursor cursor(samples_);
    auto value = [&cursor, b](uint32_t i) { return cursor.Value(i, b); };
    auto at = [&](uint32_t i) {
      const float v = value(i);
      const int64_t x = page.X(cursor.Time(i));
      if (v == kNoBandValue) return PlotPoint{x, -1};  // just above the plot
      const double clamped = std::min(std::max(double(v), floor), ceil);
      return PlotPoint{x, bottom - PixelRound(pxStep * (clamped - floor) / double(labelStep))};
    };
    points.clear();
    if (DrawEveryPoint) {
      for (uint32_t i = first; i < end; ++i) points.push_back(at(i));
    } else {
      const ExtremaIndex &high = missingHigh_[size_t(b)], &low = missingLow_[size_t(b)];
      auto keyHigh = [&](uint32_t i) { return MissingHigh(value(i)); };
      auto keyLow = [&](uint32_t i) { return MissingLow(value(i)); };
      for (size_t k = 0; k + 1 < columns.size(); ++k) {
        const uint32_t i = columns[k], j = columns[k + 1];
        const Extrema eh = high.Find(i, j, keyHigh), el = low.Find(i, j, keyLow);
        uint32_t keep[6] = {i, eh.lo, eh.hi, el.lo, el.hi, j - 1};
        std::sort(keep, keep + 6);
        for (int q = 0; q < 6; ++q)
          if (q == 0 || keep[q] != keep[q - 1]) points.push_back(at(keep[q]));
      }
    }
    const ChartPen pen{colours_[size_t(b)], thickness};
    for (size_t k = 1; k < points.size(); ++k)
      canvas.Line(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, pen);
  }
}

QImage TSNRMperband::Render() {
  QImage image;
  DrawChart(image);
  return image;
}

bool TSNRMperband::SaveToPNG(const QString &FileName) {
  try {
    QImage image = Render();
    if (image.isNull()) return false;
    return WriteChartPNG(image, scaleSnap_, snapWidth_, snapHeight_, FileName);
  } catch (...) {
    return false;
  }
}

BandCharts::BandCharts(const Clock &clock) : SNRMpbChartup(clock), SNRMpbChartdown(clock) {
  SNRMpbChartdown.SetBandType(btDown);
  for (TSNRMperband *chart : All()) {
    chart->SetLegendPosition(TSNRMperband::lppRight);
    chart->SetSize(600, 400);  // until a window shows it at its own size
    chart->SetXOffset(46);
    chart->SetYOffset(65);
    chart->SetUseClipping(false);
    chart->SetBandchartColour(colours::White);
    chart->SetGraphColour(colours::LightYellow);
  }
}

void BandCharts::ResetGraphs() {
  for (TSNRMperband *chart : All()) {
    chart->Clear();
    chart->SetMaxYValue(10.0f);
  }
}

}  // namespace quellar
