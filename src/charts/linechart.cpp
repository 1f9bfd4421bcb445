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
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, -FLT_MAX, FLT_MAX);
}

// Days since 1899-12-30 of the years 100 to 9999: anything else is not a time of a sample.
bool IsSampleTime(DateTime t) { return t >= -657434.0 && t < 2958466.0; }

void NoteBlank(std::vector<uint32_t> &blanks, uint32_t slot, bool blank) {
  if (!blanks.empty() && blanks.back() == slot) blanks.pop_back();
  if (blank) blanks.push_back(slot);
}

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
  if (!IsSampleTime(Time)) return false;
  const TChartPoint p{Time, Drawable(Up), Drawable(Down), DrawBlank};
  latest_ = p;
  const auto slot = uint32_t(points_.size());
  if (second) {
    if (secondPoints_.size() <= slot) secondPoints_.resize(slot + 1);
    secondPoints_[slot] = p;
    Index(true, slot);
  } else {
    if (!points_.empty() && Time < points_.back().Time) timesInOrder_ = false;
    points_.push_back(p);
    Index(false, slot);
    // The attainable rates keep one slot per point, zero where a sample brought none.
    if (chartType_ == ltSpeed || !secondPoints_.empty()) {
      if (secondPoints_.size() < points_.size()) {
        secondPoints_.resize(points_.size());
        Index(true, slot);
      }
    }
  }

  const float hi = std::max(p.Up, p.Down), lo = std::min(p.Up, p.Down);
  const bool clipped = hi > clipValue_;
  runningMax_ = std::max(runningMax_, hi);
  if (autoscale_) {
    if (hi > maxYValue_) maxYValue_ = float(std::min(double(hi) * 1.05, double(FLT_MAX)));
    if (lo < minYValue_) minYValue_ = float(std::nearbyint(double(lo) - 0.5));  // ties to even
  }
  if (second) return clipped;

  // While the recording fits one page, the page begins at the start of its first minute:
  // the first time label (the page start to the minute) then never lies after the first
  // point, whatever second of the minute recording began.
  pageStart_ = std::max(Time - PageLength(), StartOfMinute(points_.front().Time));
  Touch();
  return clipped;
}

void TLinechart::Index(bool second, uint32_t slot) {
  if (second) {
    NoteBlank(secondBlanks_, slot, secondPoints_[slot].DrawBlank);
    second_.up.Written(slot, [this](uint32_t i) { return secondPoints_[i].Up; });
    second_.down.Written(slot, [this](uint32_t i) { return secondPoints_[i].Down; });
    return;
  }
  NoteBlank(blanks_, slot, points_[slot].DrawBlank);
  raw_.up.Written(slot, [this](uint32_t i) { return points_[i].Up; });
  raw_.down.Written(slot, [this](uint32_t i) { return points_[i].Down; });
  perMinute_.up.Written(slot, [this](uint32_t i) { return PerMinute(i, true); });
  perMinute_.down.Written(slot, [this](uint32_t i) { return PerMinute(i, false); });
}

float TLinechart::PerMinute(uint32_t i, bool up) const {
  if (i == 0) return 0.0f;
  const int64_t s = SecondsBetween(points_[i].Time, points_[i - 1].Time);
  if (s == 0) return 0.0f;
  return (up ? points_[i].Up : points_[i].Down) * 60.0f / float(s);
}

void TLinechart::Clear() {
  pageStart_ = clock_.NowDateTime();
  if (points_.empty()) return;
  std::vector<TChartPoint>().swap(points_);
  std::vector<TChartPoint>().swap(secondPoints_);
  raw_.Clear(), perMinute_.Clear(), second_.Clear();
  blanks_.clear(), secondBlanks_.clear();
  timesInOrder_ = true;
  runningMax_ = 0.0f;
}

const TChartPoint &TLinechart::SecondPoint(int i) const {
  static const TChartPoint none;
  return i >= 0 && size_t(i) < secondPoints_.size() ? secondPoints_[size_t(i)] : none;
}

void TLinechart::SetPageStart(DateTime Time) { Assign(pageStart_, Time); }

// ---- properties ----

void TLinechart::SetChartType(TLinechartType v) { Assign(chartType_, v); }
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
  if (!dragging_ || x == lastDragX_) return;
  const DateTime step = PageLength() / 50.0;
  if (x > lastDragX_) {
    if (lower < pageStart_) SetPageStart(pageStart_ - step);
  } else if (pageStart_ < upper - PageLength()) {
    SetPageStart(pageStart_ + step);
  }
  lastDragX_ = x;
}

void TLinechart::EndDrag() { dragging_ = false; }

}  // namespace quellar
