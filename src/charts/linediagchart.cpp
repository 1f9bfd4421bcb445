/*
 * Holds one value per tone slot, plus an optional reference copy, and draws them as a per-tone
 * chart of QLN, HLog, SNR or bitswaps. Setters change state only through Assign or their own
 * checks, and call Touch only when a value actually changed. DataUpdated marks the values as
 * present and fixes the last tone to show. DrawChart lays out the axes and draws the reference and
 * current curves through DrawCurve; in the difference view it draws current minus reference
 * instead. Wheel and drag scroll by moving firstTone_, and they stop against maxTone_ as set by
 * the last DrawChart.
 */
#include "charts/linediagchart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/chartcanvas.h"
#include "charts/timepage.h"
#include "common/clock.h"

namespace quellar {

namespace {
constexpr int kSmallText = 0;
constexpr int kLargeText = 1;
constexpr float kQlnFloor = -159.0f;  // below: the modem's filler for a tone it did not measure
// HLog values below this count as baseline, just as QLN values below kQlnFloor do (see Baseline).
constexpr float kHlogFloor = -95.0f;

// Every per-tone read and write checks this. Writes to tones out of range are dropped; reads give
// 0 for values and NaN for the reference.
bool ValidTone(int tone) { return tone >= 0 && tone < kToneSlots; }

QString Title(TLinediagchart::TGraphType type) {
  switch (type) {
    case TLinediagchart::gtQLN: return QStringLiteral("QLN (dBm/Hz)");
    case TLinediagchart::gtHLog: return QStringLiteral("HLog (dB)");
    case TLinediagchart::gtSNR: return QStringLiteral("SNR per tone (dB)");
    case TLinediagchart::gtBitswap: return QStringLiteral("Bitswaps");
  }
  return {};
}
}  // namespace

TLinediagchart::TLinediagchart(const Clock &clock, QObject *parent)
    : QObject(parent),
      clock_(clock),
      values_(kToneSlots, 0.0f),
      dataTime_(clock.NowDateTime()),
      chartColour_(SystemWindowColour()) {}

TLinediagchart::~TLinediagchart() = default;

// Touch is called only on a real change, so setting a field to the value it already has leaves
// Touch uncalled.
template <typename T>
void TLinediagchart::Assign(T &field, const T &value) {
  if (field == value) return;
  field = value;
  Touch();
}

void TLinediagchart::SetToneValue(int Tone, float Value) {
  if (ValidTone(Tone)) values_[size_t(Tone)] = Value;
}

float TLinediagchart::GetToneValue(int Tone) const { return ValidTone(Tone) ? values_[size_t(Tone)] : 0.0f; }

void TLinediagchart::SetUpBand(int Index, int Tone) {
  // Indices outside 0 to 7 are ignored.
  if (Index >= 0 && Index < 8) bands_.Up[size_t(Index)] = Tone;
}

void TLinediagchart::SetDownBand(int Index, int Tone) {
  if (Index >= 0 && Index < 8) bands_.Down[size_t(Index)] = Tone;
}

void TLinediagchart::DataUpdated(int HighestTone) {
  // In extended mode the plot runs to the last slot whatever the modem reports. The reported
  // highest tone is kept, so turning extended mode off can restore it.
  lastTone_ = extended_ ? kToneSlots - 1 : HighestTone;
  reportedHighest_ = HighestTone;
  dataPresent_ = true;
  dataTime_ = clock_.NowDateTime();
  Touch();
}

void TLinediagchart::SetReference(const std::vector<float> &Values, DateTime Time) {
  // Unfilled slots start as NaN, so a shorter reference leaves those tones without a value, and
  // DrawCurve breaks its line there. Values beyond kToneSlots are dropped.
  reference_.assign(kToneSlots, std::numeric_limits<float>::quiet_NaN());
  std::copy_n(Values.begin(), std::min<size_t>(Values.size(), kToneSlots), reference_.begin());
  hasReference_ = true;
  referenceTime_ = Time;
  Touch();
}

void TLinediagchart::ClearReference() {
  if (!hasReference_) return;
  reference_.clear();
  hasReference_ = false;
  referenceTime_ = 0;
  Touch();
}

float TLinediagchart::GetReferenceValue(int Tone) const {
  return hasReference_ && ValidTone(Tone) ? reference_[size_t(Tone)] : std::numeric_limits<float>::quiet_NaN();
}

float TLinediagchart::GetDifference(int Tone) const {
  const float now = dataPresent_ && ValidTone(Tone) ? values_[size_t(Tone)] : std::numeric_limits<float>::quiet_NaN();
  const float then = GetReferenceValue(Tone);
  // Missing or baseline-filler values on either side give NaN, which keeps them out of the
  // difference curve and out of the largest-difference search. Example: a QLN value of -120 now
  // against -165 then gives NaN, because -165 is below -159.
  if (std::isnan(now) || std::isnan(then) || Baseline(now) || Baseline(then))
    return std::numeric_limits<float>::quiet_NaN();
  return now - then;
}

void TLinediagchart::SetDifference(bool v) { Assign(difference_, v); }
void TLinediagchart::SetReferenceColour(TColor v) { Assign(referenceColour_, v); }

// Each type resets the value range to its own defaults. Passing the current type returns early, so
// a custom range survives.
void TLinediagchart::SetGraphType(TGraphType v) {
  if (v == graphType_) return;
  graphType_ = v;
  switch (v) {
    case gtQLN: yMin_ = -170, yMax_ = -60; break;
    case gtHLog: yMin_ = -120, yMax_ = 0; break;
    case gtSNR: yMin_ = -20, yMax_ = 70; break;
    case gtBitswap: yMin_ = 0, yMax_ = 10; break;
  }
  Touch();
}

void TLinediagchart::SetFirstTone(int v) {
  if (v >= 0) Assign(firstTone_, v);
}
void TLinediagchart::SetLastTone(int v) { Assign(lastTone_, v); }
void TLinediagchart::SetTonesperpixel(int v) { Assign(tonesPerPixel_, v); }
// Each bound must stay on its side of the other. With a range of -170 to -60, SetYMin(-50) is
// rejected until the maximum is raised first.
void TLinediagchart::SetYMin(int v) {
  if (v < yMax_) Assign(yMin_, v);
}
void TLinediagchart::SetYMax(int v) {
  if (v > yMin_) Assign(yMax_, v);
}
void TLinediagchart::SetExtendedToneRange(bool v) {
  if (v == extended_) return;
  extended_ = v;
  if (v) {
    lastTone_ = kToneSlots - 1;
  } else {
    lastTone_ = reportedHighest_;
    firstTone_ = 0;
  }
  Touch();
}
// Behaves like SetExtendedToneRange: on shows every slot, and off returns to the reported highest
// tone and scrolls back to tone 0.
void TLinediagchart::SetPlotBaseline(bool v) {
  if (v == plotBaseline_) return;
  plotBaseline_ = v;
  if (v) {
    lastTone_ = kToneSlots - 1;
  } else {
    lastTone_ = reportedHighest_;
    firstTone_ = 0;
  }
  Touch();
}
void TLinediagchart::SetVDSL2(bool v) { Assign(vdsl2_, v); }
void TLinediagchart::SetShowLegend(bool v) { Assign(showLegend_, v); }
void TLinediagchart::SetLegendPosition(TLegendPosition v) { Assign(legendPosition_, v); }
void TLinediagchart::SetGraphThickness(int v) { Assign(thickness_, std::max(v, 1)); }
void TLinediagchart::SetUpColour(TColor v) { Assign(upColour_, v); }
void TLinediagchart::SetDownColour(TColor v) { Assign(downColour_, v); }
void TLinediagchart::SetOtherColour(TColor v) { Assign(otherColour_, v); }
void TLinediagchart::SetLinediagchartColour(TColor v) { Assign(chartColour_, v); }
void TLinediagchart::SetGraphColour(TColor v) { Assign(graphColour_, v); }
// The check uses the current size, so SetSize must come first, or a valid offset may be rejected.
void TLinediagchart::SetXOffset(int v) {
  if (v >= 0 && 2 * v < width_) Assign(xOffset_, v);
}
void TLinediagchart::SetYOffset(int v) {
  if (v >= 0 && 2 * v < height_) Assign(yOffset_, v);
}
void TLinediagchart::SetScaleSnap(bool v) { Assign(scaleSnap_, v); }
void TLinediagchart::SetSnapHeight(int v) { Assign(snapHeight_, v); }
void TLinediagchart::SetSnapWidth(int v) { Assign(snapWidth_, v); }
void TLinediagchart::SetVersionString(const QString &v) { Assign(versionString_, v); }
void TLinediagchart::SetFont(const QString &family, int pointSize) {
  if (family == fontName_ && pointSize == fontSize_) return;
  fontName_ = family;
  fontSize_ = std::max(pointSize, 1);
  Touch();
}
void TLinediagchart::SetSize(int width, int height) {
  width = std::max(width, 0), height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width, height_ = height;
  Touch();
}

TColor TLinediagchart::BandColour(int tone) const {
  // When the last shown tone is 511 or below, tones under 32 count as upstream and the rest as
  // downstream. Above that the band tables decide, and tones in neither band get the other colour.
  if (lastTone_ <= 511) return tone < 32 ? upColour_ : downColour_;
  if (bands_.InUp(tone)) return upColour_;
  if (!bands_.InDown(tone)) return otherColour_;
  return downColour_;
}

bool TLinediagchart::Baseline(float value) const {
  if (graphType_ == gtQLN) return value < kQlnFloor;
  if (graphType_ == gtHLog) return value < kHlogFloor;
  return false;
}

void TLinediagchart::DrawChart(QImage &image) {
  const int w = width_, h = height_;
  if (!PrepareChartImage(image, w, h)) return;
  ChartCanvas canvas(image, fontName_);
  const int small = fontSize_ + kSmallText, large = fontSize_ + kLargeText;
  const ChartPen black{colours::Black}, dotted{colours::Black, 1, true};

  ToneLayout layout;
  layout.left = xOffset_;
  layout.right = w;
  layout.axisY = h - yOffset_;
  layout.firstTone = firstTone_;
  // Kept in toneIncrement_ because Wheel scales its step by it.
  toneIncrement_ = ToneIncrementFor(tonesPerPixel_);
  layout.toneIncrement = toneIncrement_;
  const bool db = graphType_ != gtBitswap;
  const bool difference = difference_;
  const int last = std::min(lastTone_, kToneSlots - 1);
  // The value axis: the type's range, or in the difference view ten steps spanning the
  // largest difference in view either side of zero (at least 5).
  int yLo = yMin_, yHi = yMax_, yStep = db ? 10 : std::max((yMax_ - yMin_) / 10, 1);
  if (difference) {
    float largest = 0;
    for (int tone = firstTone_; tone <= last; ++tone) {
      const float d = GetDifference(tone);
      if (!std::isnan(d)) largest = std::max(largest, std::fabs(d));
    }
    // Example: a largest difference of 12.3 gives ceil(2.46) = 3, then 15, so the axis runs from
    // -15 to 15 in steps of 3. The half-range is clamped to between 5 and 200.
    const int half = std::clamp(int(std::ceil(double(largest) / 5.0)) * 5, 5, 200);
    yLo = -half, yHi = half, yStep = half / 5;
  }
  yIncrement_ = yStep;
  const int left = layout.left, right = layout.right, axisY = layout.axisY;

  DrawToneBackground(canvas, layout, chartColour_, graphColour_);
  maxTone_ = DrawToneAxis(canvas, layout, small);
  DrawToneBottomTexts(canvas, layout, dataTime_, versionString_, large);

  // dB types use one grid step per 10 units of range; QLN's -170 to -60 gives 11 steps. Bitswaps
  // and the difference view always use ten steps.
  const int steps = std::max(difference ? 10 : db ? (yHi - yLo) / 10 : 10, 1);
  const int pxStep = std::max((axisY - 8) / steps, 1);
  // The plot height is a whole number of steps, so curve rows meet the grid lines even when axisY
  // - 8 does not divide evenly.
  const int64_t plotH = int64_t(pxStep) * steps;
  int64_t v = yLo;
  for (int y = axisY - 1; y >= 0; y -= pxStep, v += yStep) {
    const int minor = y - pxStep / 2;
    canvas.Line(left - 2, minor, left + 2, minor, black);
    canvas.Line(left - 4, y, left + 4, y, black);
    // In the difference view the zero line is drawn solid, not dotted.
    canvas.Line(left + 4, y, right, y, v == 0 && difference ? black : dotted);
    const QString label = QString::number(v);
    canvas.Text(left - 4 - canvas.TextWidth(label, small), y - 6, label, small);
  }
  QString title = Title(graphType_);
  // Replaces the unit suffix, so 'QLN (dBm/Hz)' becomes 'QLN difference (dB)'.
  if (difference) title = title.left(title.indexOf(QLatin1String(" ("))) + QStringLiteral(" difference (dB)");
  canvas.Text(6, axisY / 2 + canvas.TextWidth(title, large) / 2, title, large, true);

  const int64_t topRow = axisY - 1 - plotH;
  if (difference) {
    if (dataPresent_ && hasReference_)
      DrawCurve(canvas, layout, topRow, plotH, yLo, yHi, [this](int tone) { return GetDifference(tone); }, nullptr);
  } else {
    // The reference is drawn first, so the current curve is painted over it.
    if (hasReference_) {
      DrawCurve(canvas, layout, topRow, plotH, yLo, yHi, [this](int tone) { return reference_[size_t(tone)]; },
                &referenceColour_);
    }
    if (dataPresent_)
      DrawCurve(canvas, layout, topRow, plotH, yLo, yHi, [this](int tone) { return values_[size_t(tone)]; }, nullptr);
  }

  if (showLegend_) {
    ToneLegend legend;
    legend.left = legendPosition_ == lpldLeft;
    legend.other = vdsl2_;
    legend.up = upColour_, legend.down = downColour_, legend.otherColour = otherColour_;
    if (hasReference_) {
      // Only the first 17 characters of the formatted time are shown.
      const QString when = FormatDateTime(referenceTime_).left(17);
      legend.reference = difference ? QStringLiteral("Since ") + when : QStringLiteral("Ref. ") + when;
      legend.referenceCurve = !difference;
      legend.referenceColour = referenceColour_;
    }
    DrawToneLegend(canvas, layout, legend, small);
  }
}

template <typename ValueOf>
void TLinediagchart::DrawCurve(ChartCanvas &canvas, const ToneLayout &layout, int64_t topRow, int64_t plotH,
                               double yLo, double yHi, ValueOf valueOf, const TColor *single) {
  const int thickness = std::max(thickness_, 1);
  const double range = yHi - yLo;
  const int last = std::min(lastTone_, kToneSlots - 1);
  int64_t px = 0, py = 0;
  bool havePrev = false;
  float prev = 0.0f;
  for (int tone = firstTone_; tone <= last; ++tone) {
    const int64_t x = layout.X(tone);
    // Drawing stops at the first tone that lies past the right edge.
    if (x > layout.right) break;
    const float value = valueOf(tone);
    if (std::isnan(value)) {  // a tone without a value
      // The line breaks here: the next tone with a value starts a new line rather than joining
      // across the gap.
      havePrev = false;
      continue;
    }
    // Maps yHi to topRow and yLo to topRow + plotH. Example: for a range of -170 to -60 with plotH
    // 440, a value of -115 lands at topRow + 440·55/110 = topRow + 220.
    const int64_t y = topRow + PixelRound(double(plotH) * (yHi - double(value)) / range);
    if (havePrev) {
      const TColor colour = single ? *single : BandColour(tone);
      // A single-colour curve is drawn dashed: a segment is skipped when ReferenceDashOn is false
      // for its starting x.
      if (single && !ReferenceDashOn(px, layout.left)) {
        // the gap of a dash
      } else if (Baseline(value) || Baseline(prev)) {
        if (plotBaseline_) canvas.Line(px, py, x, y, ChartPen{colour, 1, true});
      } else {
        canvas.Line(px, py, x, y, ChartPen{colour, thickness});
      }
    }
    px = x, py = y, prev = value, havePrev = true;
  }
}

QImage TLinediagchart::Render() {
  QImage image;
  DrawChart(image);
  return image;
}

bool TLinediagchart::SaveToPNG(const QString &FileName) {
  // Any exception while rendering or writing becomes a false result.
  try {
    return WriteChartPNG(Render(), scaleSnap_, snapWidth_, snapHeight_, FileName);
  } catch (...) {
    return false;
  }
}

int TLinediagchart::ToneAt(int x) const {
  return quellar::ToneAt(x, xOffset_, width_, firstTone_, tonesPerPixel_);
}

void TLinediagchart::Wheel(int notches) {
  // The step grows with the visible width times the tone increment. Example: 500 pixels at
  // increment 2 gives 2 tones per notch.
  const int step = std::max((width_ - xOffset_) * toneIncrement_ / 500, 1);
  if (notches < 0) {
    SetFirstTone(std::max(firstTone_ + notches * step, 0));
  } else {
    // Scrolling right stops once maxTone_, taken from the last DrawChart, reaches lastTone_.
    for (; notches > 0 && maxTone_ < lastTone_; --notches) SetFirstTone(std::min(firstTone_ + step, kToneSlots - 1));
  }
}

void TLinediagchart::BeginDrag(int x) {
  dragging_ = true;
  lastDragX_ = x;
}

void TLinediagchart::DragTo(int x) {
  if (!dragging_ || x == lastDragX_) return;
  // Each move event shifts by five tones whatever the distance moved. Dragging right shows lower
  // tones; dragging left moves up only while tones remain beyond the view.
  if (x > lastDragX_)
    SetFirstTone(std::max(firstTone_ - 5, 0));
  else if (maxTone_ < lastTone_)
    SetFirstTone(std::min(firstTone_ + 5, kToneSlots - 1));
  lastDragX_ = x;
}

}  // namespace quellar
