/*
 * Keeps a time graph's points and the summaries it draws from, and handles its settings, PNG
 * output and mouse paging. AddPoint and AddSecondPoint both go through Store. Store cleans the
 * value, then either appends it to points_ or holds attainable rates in pendingSecond_. It keeps
 * the extrema indexes raw_, perMinute_ and secondIndex_ aligned slot for slot with points_ and
 * second_. DropOldest removes whole blocks from storage and from every index together, and setters
 * report visible changes through Touch, which emits Changed.
 */
#include "charts/linechart.h"

#include <QImageWriter>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "charts/timepage.h"
#include "common/clock.h"

namespace quellar {

namespace {

// A value that cannot be drawn or scaled (the modem printed garbage) is kept as the nearest
// value that can: NaN as 0, infinities as the largest float.
float Drawable(float v) {
  // NaN is handled first because every comparison clamp makes is false for it.
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, -FLT_MAX, FLT_MAX);
}

// Days since 1899-12-30 of the years 100 to 9999: anything else is not a time of a sample.
bool IsSampleTime(DateTime t) { return t >= -657434.0 && t < 2958466.0; }

}  // namespace

TLinechart::TLinechart(const Clock &clock, QObject *parent)
    : QObject(parent),
      clock_(clock),
      pageStart_(clock.NowDateTime()),
      linechartColour_(SystemWindowColour()) {}

TLinechart::~TLinechart() = default;

bool TLinechart::IsErrorChart() const {
  return chartType_ == ltCRC || chartType_ == ltFEC || chartType_ == ltSES || chartType_ == ltGeneral;
}

template <typename T>
void TLinechart::Assign(T &field, const T &value) {
  // A repeated value returns early, so setting a property to what it already holds emits no
  // Changed.
  if (field == value) return;
  field = value;
  Touch();
}

// ---- data ----

bool TLinechart::AddPoint(bool DrawBlank, DateTime Time, float Up, float Down) {
  return Store(false, DrawBlank, Time, Up, Down);
}

bool TLinechart::AddSecondPoint(bool DrawBlank, DateTime Time, float Up, float Down) {
  return Store(true, DrawBlank, Time, Up, Down);
}

bool TLinechart::Store(bool second, bool DrawBlank, DateTime Time, float Up, float Down) {
  // A time outside the range is refused outright: nothing is stored, latest_ and the scale stay,
  // and the caller gets false.
  if (!IsSampleTime(Time)) return false;
  const TChartPoint p{Time, Drawable(Up), Drawable(Down), DrawBlank};
  latest_ = p;
  // Rates are only held until the next main point; several calls in a row keep just the last.
  if (second) {
    pendingSecond_ = p;
    secondUsed_ = true;
  } else {
    const uint32_t slot = points_.size();
    if (slot > 0 && Time < points_.Blocks().Time(slot - 1)) timesInOrder_ = false;
    // The attainable rates keep one slot per point, zero where a sample brought none.
    if (HasSecond()) {
      const float none[2] = {0.0f, 0.0f};
      while (second_.size() < slot) second_.Append(0.0, false, none), IndexSecond(second_.size() - 1);
      const float rates[2] = {pendingSecond_.Up, pendingSecond_.Down};
      second_.Append(0.0, pendingSecond_.DrawBlank, rates);
      IndexSecond(slot);
      pendingSecond_ = TChartPoint();
    }
    points_.push_back(p);
    Index(slot);
  }

  const float hi = std::max(p.Up, p.Down), lo = std::min(p.Up, p.Down);
  // Clipping is judged on the larger value against ClipValue, whether or not UseClipping is on.
  const bool clipped = hi > clipValue_;
  runningMax_ = std::max(runningMax_, hi);
  if (autoscale_) {
    // Example: Up 12, Down 3 and MaxYValue 10 give hi 12, so MaxYValue becomes 12.6, about 5%
    // headroom; the double arithmetic and the min keep it finite.
    if (hi > maxYValue_) maxYValue_ = float(std::min(double(hi) * 1.05, double(FLT_MAX)));
    // Example: lo -2.3 gives nearbyint(-2.8) = -3; lo -1.0 gives -1.5, which rounds to even, -2.
    if (lo < minYValue_) minYValue_ = float(std::nearbyint(double(lo) - 0.5));  // ties to even
  }
  if (second) return clipped;

  // While the recording fits one page, the page begins at the start of its first minute:
  // the first time label (the page start to the minute) then never lies after the first
  // point, whatever second of the minute recording began.
  pageStart_ = std::max(Time - PageLength(), StartOfMinute(points_.Blocks().Time(0)));
  Touch();
  return clipped;
}

// The second slot's time is not kept: it is its point's.
void TLinechart::IndexSecond(uint32_t slot) {
  // The lambdas read second_ when called, because Written may read earlier slots again when it
  // fills skipped slots or rebuilds.
  secondIndex_.up.Written(slot, [this](uint32_t i) { return second_.Value(i, ChartPoints::kUp); });
  secondIndex_.down.Written(slot, [this](uint32_t i) { return second_.Value(i, ChartPoints::kDown); });
}

void TLinechart::Index(uint32_t slot) {
  const SampleBlocks &b = points_.Blocks();
  raw_.up.Written(slot, [&b](uint32_t i) { return b.Value(i, ChartPoints::kUp); });
  raw_.down.Written(slot, [&b](uint32_t i) { return b.Value(i, ChartPoints::kDown); });
  if (IsErrorChart()) IndexPerMinute();
}

// The per-minute values are only drawn on the error charts; a chart that becomes one catches up.
void TLinechart::IndexPerMinute() {
  if (points_.empty()) return;
  // Written fills every slot up to last. After a switch to an error chart, one call therefore
  // indexes all earlier points; on a normal add only the new slot is written.
  const uint32_t last = points_.size() - 1;
  const SampleBlocks &b = points_.Blocks();
  perMinute_.up.Written(last, [&b](uint32_t i) { return PerMinuteRate(b, i, ChartPoints::kUp); });
  perMinute_.down.Written(last, [&b](uint32_t i) { return PerMinuteRate(b, i, ChartPoints::kDown); });
}

float TLinechart::SecondValue(uint32_t i, bool up) const {
  return second_.Value(i, up ? ChartPoints::kUp : ChartPoints::kDown);
}

void TLinechart::Clear() {
  pageStart_ = clock_.NowDateTime();
  pendingSecond_ = TChartPoint();
  secondUsed_ = false;
  if (points_.empty()) return;
  points_.clear();
  second_.Clear();
  raw_.Clear(), perMinute_.Clear(), secondIndex_.Clear();
  timesInOrder_ = true;
  runningMax_ = 0.0f;
}

int TLinechart::DropOldest(int points) {
  // Only whole blocks go: fewer points than one block drop nothing, 2.5 blocks' worth drop 2, and
  // a negative count drops none.
  const uint32_t blocks = uint32_t(std::max(points, 0)) / SampleBlocks::kBlock;
  const uint32_t dropped = points_.Blocks().DropFront(blocks);
  if (dropped == 0) return 0;
  const SampleBlocks &b = points_.Blocks();
  // Every index drops the same block count. Index blocks line up with SampleBlocks blocks, so slot
  // i of each index still matches point i afterwards.
  raw_.up.DropFront(blocks, [&b](uint32_t i) { return b.Value(i, ChartPoints::kUp); });
  raw_.down.DropFront(blocks, [&b](uint32_t i) { return b.Value(i, ChartPoints::kDown); });
  // The new first point has no predecessor: its per-minute value is now 0.
  perMinute_.up.DropFront(blocks, [&b](uint32_t i) { return PerMinuteRate(b, i, ChartPoints::kUp); });
  perMinute_.down.DropFront(blocks, [&b](uint32_t i) { return PerMinuteRate(b, i, ChartPoints::kDown); });
  second_.DropFront(blocks);
  secondIndex_.up.DropFront(blocks, [this](uint32_t i) { return SecondValue(i, true); });
  secondIndex_.down.DropFront(blocks, [this](uint32_t i) { return SecondValue(i, false); });
  return int(dropped);
}

size_t TLinechart::MemoryBytes() const {
  size_t bytes = points_.Blocks().MemoryBytes() + second_.MemoryBytes();
  for (const SeriesIndex *s : {&raw_, &perMinute_, &secondIndex_}) bytes += s->up.MemoryBytes() + s->down.MemoryBytes();
  return bytes;
}

TChartPoint TLinechart::SecondPoint(int i) const {
  if (i >= 0 && uint32_t(i) < second_.size())
    return {points_.Blocks().Time(uint32_t(i)), SecondValue(uint32_t(i), true), SecondValue(uint32_t(i), false),
            second_.Flag(uint32_t(i))};
  // Index PointCount() is one past the last point and returns the rates held for the coming point;
  // any other index reads as an all-zero point.
  if (i >= 0 && i == PointCount()) return pendingSecond_;
  return TChartPoint();
}

void TLinechart::SetPageStart(DateTime Time) { Assign(pageStart_, Time); }

// ---- properties ----

void TLinechart::SetChartType(TLinechartType v) {
  if (v == chartType_) return;
  chartType_ = v;
  // Switching to an error chart indexes the per-minute values of all stored points at once;
  // switching away empties that index.
  if (IsErrorChart())
    IndexPerMinute();
  else
    perMinute_.Clear();
  Touch();
}
void TLinechart::SetGraphType(TGraphType v) { Assign(graphType_, v); }
void TLinechart::SetHoursperpage(uint16_t v) {
  if (v > 0) Assign(hoursPerPage_, v);  // a page of no time has no scale
}
void TLinechart::SetGraphThickness(uint16_t v) { Assign(graphThickness_, v); }
void TLinechart::SetLegendPosition(TLegendPosition v) { Assign(legendPosition_, v); }
void TLinechart::SetLogYScale(bool v) {
  if (v == logYScale_) return;
  logYScale_ = v;
  if (v && IsErrorChart()) minYValue_ = 0.1f;
  Touch();
}
void TLinechart::SetShowMaxUp(bool v) { Assign(showMaxUp_, v); }
void TLinechart::SetShowMaxDown(bool v) { Assign(showMaxDown_, v); }
void TLinechart::SetPlotUpstream(bool v) { Assign(plotUpstream_, v); }
void TLinechart::SetPlotDownstream(bool v) { Assign(plotDownstream_, v); }
void TLinechart::SetAutoscale(bool v) { Assign(autoscale_, v); }
void TLinechart::SetPerSample(bool v) { Assign(perSample_, v); }
void TLinechart::SetMaxYValue(float v) {
  // Keeps more than half a unit between the bounds. Example: with MinYValue 0, 0.4 is refused and
  // 0.6 accepted; non-finite values are refused too.
  if (std::isfinite(v) && v > minYValue_ + 0.5f) Assign(maxYValue_, v);
}
void TLinechart::SetMinYValue(float v) {
  if (std::isfinite(v) && v < maxYValue_ - 0.5f) Assign(minYValue_, v);
}
void TLinechart::SetClipValue(float v) {
  if (!std::isfinite(v) || v == clipValue_) return;
  clipValue_ = v;
  maxYValue_ = std::max(maxYValue_, v);
  Touch();
}
void TLinechart::SetUseClipping(bool v) { Assign(useClipping_, v); }
void TLinechart::SetShowLegend(bool v) { Assign(showLegend_, v); }
void TLinechart::SetScaleSnap(bool v) { Assign(scaleSnap_, v); }
void TLinechart::SetSnapHeight(int v) { Assign(snapHeight_, v); }
void TLinechart::SetSnapWidth(int v) { Assign(snapWidth_, v); }
void TLinechart::SetUpColour(TColor v) { Assign(upColour_, v); }
void TLinechart::SetDownColour(TColor v) { Assign(downColour_, v); }
void TLinechart::SetLinechartColour(TColor v) { Assign(linechartColour_, v); }
void TLinechart::SetGraphColour(TColor v) { Assign(graphColour_, v); }
void TLinechart::SetVersionString(const QString &v) { Assign(versionString_, v); }
void TLinechart::SetYCaption(const QString &v) { Assign(yCaption_, v); }
void TLinechart::SetXOffset(uint16_t v) {
  // Example: at the default width of 200, offsets 0 to 99 are accepted.
  if (2 * int(v) < width_) Assign(xOffset_, v);
}
void TLinechart::SetYOffset(uint16_t v) {
  if (2 * int(v) < height_) Assign(yOffset_, v);
}

void TLinechart::SetFont(const QString &family, int pointSize) {
  if (family == fontName_ && pointSize == fontSize_) return;
  fontName_ = family;
  fontSize_ = std::max(pointSize, 1);
  Touch();
}

void TLinechart::SetSize(int width, int height) {
  width = std::max(width, 0), height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width, height_ = height;
  Touch();
}

// ---- files ----

QImage TLinechart::Render() {
  QImage image;
  DrawChart(image);
  return image;
}

bool TLinechart::SaveToPNG(const QString &FileName) {
  // Any exception from drawing, scaling or writing becomes false, giving callers one failure path.
  try {
    QImage image = Render();
    if (image.isNull()) return false;
    if (scaleSnap_) {
      if (snapWidth_ <= 0 || snapHeight_ <= 0) return false;
      image = image.scaled(snapWidth_, snapHeight_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (image.isNull()) return false;
    }
    QImageWriter writer(FileName, "png");
    return writer.write(image);
  } catch (...) {
    return false;
  }
}

// ---- mouse ----

void TLinechart::Wheel(int notches, DateTime recordingStart, DateTime now) {
  SetPageStart(WheelPageStart(pageStart_, PageLength(), notches, recordingStart, now));
}

void TLinechart::BeginDrag(int x) {
  dragging_ = true;
  lastDragX_ = x;
}

void TLinechart::DragTo(int x, DateTime lower, DateTime upper) {
  // Only the direction of motion reaches DragPageStart, not the distance, so each call that sees x
  // change moves the page once; an unchanged x is ignored.
  if (!dragging_ || x == lastDragX_) return;
  SetPageStart(DragPageStart(pageStart_, PageLength(), x > lastDragX_, lower, upper));
  lastDragX_ = x;
}

void TLinechart::EndDrag() { dragging_ = false; }

}  // namespace quellar
