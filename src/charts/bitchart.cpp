/*
 * Holds one integer value and one SNR float per tone, a table of up and down bands, and the
 * display properties, and draws them into a QImage through ChartCanvas and the shared tone-axis
 * helpers. Property setters emit Changed only when the stored value actually changes. SetToneValue
 * and SetToneSNR never emit, so a caller loads every tone first and then calls DataUpdated, which
 * stamps the data time and emits once. DrawChart rebuilds its layout on every call and overwrites
 * yOffset_, toneIncrement_ and maxTone_ as it goes. Wheel and drag operations move the view only
 * through SetFirstTone.
 */
#include "charts/bitchart.h"

#include <algorithm>
#include <cmath>

#include "charts/chartcanvas.h"
#include "charts/timepage.h"
#include "common/clock.h"

namespace quellar {

namespace {
// With the default font size of 8, axis labels are drawn at 8 points and titles at 9.
constexpr int kSmallText = 0;  // offsets from the chart's font size
constexpr int kLargeText = 1;

// Every vector index below is checked here first; values_ and snr_ each hold kToneSlots entries.
bool ValidTone(int tone) { return tone >= 0 && tone < kToneSlots; }

// The round step above a value: the top of the value axis that shows it.
int32_t StepAbove(int32_t value) {
  // Widened to 64 bits so that adding a step near INT32_MAX cannot overflow before the clamp.
  // Examples: 150 gives 160, 1234 gives 1300, and a value already on a step still moves up, so 20
  // gives 40.
  const int64_t v = value;
  int64_t top;
  if (v <= 200)
    top = v / 20 * 20 + 20;
  else if (v <= 2000)
    top = v / 100 * 100 + 100;
  else if (v <= 20000)
    top = v / 1000 * 1000 + 1000;
  else
    top = v / 10000 * 10000 + 10000;
  return int32_t(std::min<int64_t>(top, INT32_MAX));
}
}  // namespace

TBitchart::TBitchart(const Clock &clock, QObject *parent)
    : QObject(parent),
      clock_(clock),
      values_(kToneSlots, 0),
      snr_(kToneSlots, 0.0f),
      dataTime_(clock.NowDateTime()),
      chartColour_(SystemWindowColour()) {
  RecomputeMaxTone();
}

TBitchart::~TBitchart() = default;

template <typename T>
void TBitchart::Assign(T &field, const T &value) {
  // Requires operator== on T; an unchanged value emits nothing.
  if (field == value) return;
  field = value;
  Touch();
}

// ---- data ----

void TBitchart::SetToneValue(int Tone, int32_t Value) {
  if (!ValidTone(Tone)) return;
  values_[size_t(Tone)] = Value;
  // The axis only grows; later smaller values never shrink it. Example: a value of 25 with YMax 20
  // sets YMax to 40 and YIncrement to 4.
  if (Value > yMax_) {
    yMax_ = StepAbove(Value);
    yIncrement_ = std::max(yMax_ / 10, 1);
  }
}

int32_t TBitchart::GetToneValue(int Tone) const { return ValidTone(Tone) ? values_[size_t(Tone)] : 0; }

void TBitchart::SetToneSNR(int Tone, float SNR) {
  // NaN and infinities are stored as 0 so that the curve coordinates in DrawChart stay finite.
  if (ValidTone(Tone)) snr_[size_t(Tone)] = std::isfinite(SNR) ? SNR : 0.0f;
}

float TBitchart::GetToneSNR(int Tone) const { return ValidTone(Tone) ? snr_[size_t(Tone)] : 0.0f; }

void TBitchart::SetUpBand(int Index, int Tone) {
  // Out-of-range indexes are ignored without any signal.
  if (Index >= 0 && Index < 8) bands_.Up[size_t(Index)] = Tone;
}

void TBitchart::SetDownBand(int Index, int Tone) {
  if (Index >= 0 && Index < 8) bands_.Down[size_t(Index)] = Tone;
}

void TBitchart::DataUpdated(int HighestTone) {
  // Not range-checked here; DrawChart clamps it to the last slot and draws no bars when it is 0 or
  // below.
  highestTone_ = HighestTone;
  dataTime_ = clock_.NowDateTime();
  Touch();
}

void TBitchart::SetResetTime(DateTime Time) { Assign(resetTime_, Time); }

// ---- properties ----

void TBitchart::SetBitchartType(TBitchartType v) { Assign(type_, v); }
void TBitchart::SetFirstTone(int v) {
  // There is no upper limit here; Wheel and DragTo clamp to kToneSlots - 1 before calling.
  if (v < 0 || v == firstTone_) return;
  firstTone_ = v;
  RecomputeMaxTone();
  Touch();
}
void TBitchart::SetTonesperpixel(int v) {
  if (v == tonesPerPixel_) return;
  tonesPerPixel_ = v;
  // MaxTone depends on tones per pixel, so it is recomputed before Changed is emitted.
  RecomputeMaxTone();
  Touch();
}
// Tones above this value are drawn as dotted bars.
void TBitchart::SetMaxreported(int v) { Assign(maxReported_, std::clamp(v, 0, 65535)); }
void TBitchart::SetYMin(int v) {
  // Together with SetYMax, this keeps YMin below YMax.
  if (v < yMax_) Assign(yMin_, v);
}
void TBitchart::SetYMax(int v) {
  if (v > yMin_ && v > 1) Assign(yMax_, v);
}
void TBitchart::SetYIncrement(int v) { Assign(yIncrement_, v); }
void TBitchart::SetXOffset(int v) {
  // The offset must be under half the width; for example, a width of 200 accepts offsets 0 to 99.
  if (v >= 0 && 2 * v < width_) Assign(xOffset_, v);
}
void TBitchart::SetYOffset(int v) {
  // DrawChart resets yOffset_ to 65 or 40 on every draw, so a value set here lasts only until the
  // next draw.
  if (v >= 0 && 2 * v < height_) Assign(yOffset_, v);
}
void TBitchart::SetDoSNRpertone(bool v) { Assign(doSnr_, v); }
void TBitchart::SetVDSL2(bool v) { Assign(vdsl2_, v); }
void TBitchart::SetShowLegend(bool v) { Assign(showLegend_, v); }
void TBitchart::SetLegendPosition(TLegendPosition v) { Assign(legendPosition_, v); }
void TBitchart::SetUpColour(TColor v) { Assign(upColour_, v); }
void TBitchart::SetDownColour(TColor v) { Assign(downColour_, v); }
void TBitchart::SetOtherColour(TColor v) { Assign(otherColour_, v); }
void TBitchart::SetSNRColour(TColor v) { Assign(snrColour_, v); }
void TBitchart::SetBitchartColour(TColor v) { Assign(chartColour_, v); }
void TBitchart::SetGraphColour(TColor v) { Assign(graphColour_, v); }
void TBitchart::SetScaleSnap(bool v) { Assign(scaleSnap_, v); }
void TBitchart::SetSnapHeight(int v) { Assign(snapHeight_, v); }
void TBitchart::SetSnapWidth(int v) { Assign(snapWidth_, v); }
void TBitchart::SetVersionString(const QString &v) { Assign(versionString_, v); }
void TBitchart::SetFont(const QString &family, int pointSize) {
  if (family == fontName_ && pointSize == fontSize_) return;
  fontName_ = family;
  fontSize_ = std::max(pointSize, 1);
  Touch();
}

void TBitchart::SetSize(int width, int height) {
  // Negative sizes become 0, and PrepareChartImage then yields a null image with nothing drawn.
  width = std::max(width, 0), height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width, height_ = height;
  RecomputeMaxTone();
  Touch();
}

void TBitchart::RecomputeMaxTone() {
  maxTone_ = TonesAcross(width_ - xOffset_, tonesPerPixel_) + firstTone_;
}

TColor TBitchart::BandColour(int tone) const {
  // A tone that lies in both an up and a down band gets the up colour.
  if (bands_.InUp(tone)) return upColour_;
  if (bands_.InDown(tone)) return downColour_;
  return otherColour_;
}

// ---- drawing ----

void TBitchart::DrawChart(QImage &image) {
  const int w = width_, h = height_;
  if (!PrepareChartImage(image, w, h)) return;
  ChartCanvas canvas(image, fontName_);
  const int small = fontSize_ + kSmallText, large = fontSize_ + kLargeText;
  const ChartPen black{colours::Black}, dotted{colours::Black, 1, true};

  // A bitswap chart reserves 25 more rows below the axis for the reset-time line drawn at axisY +
  // 40.
  yOffset_ = type_ == btBitswap ? 65 : 40;
  ToneLayout layout;
  layout.left = xOffset_;
  // With the SNR axis on, the plot stops xOffset short of the right edge to leave room for that
  // axis.
  layout.right = doSnr_ ? w - xOffset_ + 1 : w;
  layout.axisY = h - yOffset_;
  layout.firstTone = firstTone_;
  toneIncrement_ = ToneIncrementFor(tonesPerPixel_);
  layout.toneIncrement = toneIncrement_;
  maxTone_ = TonesAcross(layout.right - xOffset_, tonesPerPixel_);
  const int left = layout.left, right = layout.right, axisY = layout.axisY;
  const int yInc = std::max(yIncrement_, 1), yMax = std::max(yMax_, 1);
  // Pixels per label step, at least 1. Example: height 150 and yOffset 40 give axisY 110; with
  // YMax 20 and YIncrement 2 this is 2 × 102 / 20 = 10.
  const int pxInc = std::max(int(int64_t(yInc) * (axisY - 8) / yMax), 1);
  // Pixels per dB: one label step of YIncrement bits stands for 3 x YIncrement dB.
  const double snrFactor = double(pxInc) / (3.0 * yInc);

  DrawToneBackground(canvas, layout, chartColour_, graphColour_);
  maxTone_ = DrawToneAxis(canvas, layout, small);
  DrawToneBottomTexts(canvas, layout, dataTime_, versionString_, large);
  if (type_ == btBitswap && resetTime_ != 0)
    canvas.Text(left, axisY + 40, QStringLiteral("Graph reset at: ") + FormatDateTime(resetTime_), large);

  // Value axis, with the SNR axis at the right (three dB per bit) in the colour of its curve.
  auto rightLabel = [&](int x, int y, const QString &text) {
    canvas.Text(x - canvas.TextWidth(text, small), y, text, small);
  };
  // The loop runs from the top label down to the axis. In the example above, y starts at 110 - 20
  // × 10 / 2 - 1 = 9 and goes 19, …, 109, giving eleven labels from 20 down to 0.
  int64_t v = yMax, s = 3 * int64_t(yMax);
  for (int64_t y = axisY - int64_t(yMax) * pxInc / yInc - 1; y <= axisY; y += pxInc, v -= yInc, s -= 3 * yInc) {
    const int64_t minor = y - pxInc / 2;
    canvas.Line(left - 4, y, left + 4, y, black);
    canvas.Line(left - 2, minor, left + 2, minor, black);
    if (doSnr_) {
      canvas.Line(right - 4, y, right + 4, y, black);
      canvas.Line(right - 2, minor, right + 2, minor, black);
    }
    // The last tick lies on the axis row itself (109 in the example), so it gets no dotted grid
    // line.
    if (y < axisY - 1) canvas.Line(left + 4, y, right, y, dotted);
    rightLabel(left - 4, int(y) - 6, QString::number(v));
    if (doSnr_) canvas.Text(right + 4, int(y) - 6, QString::number(s), small, false, snrColour_);
  }
  const QString title = type_ == btBitswap ? QStringLiteral("Bits swapped") : QStringLiteral("Bits");
  // Vertical text reads upwards from its y, so starting half the text width below the middle
  // centres the title on the axis.
  canvas.Text(3, axisY / 2 + canvas.TextWidth(title, large) / 2, title, large, true);
  if (doSnr_) {
    const QString snrTitle = QStringLiteral("SNR (dB)");
    canvas.Text(right + 20, axisY / 2 + canvas.TextWidth(snrTitle, large) / 2, snrTitle, large, true, snrColour_);
  }

  // Bars. Every bar stands on the bottom row, so within one pixel column a later bar hides
  // the part of an earlier one it covers: each column is drawn from its last tone back, each
  // bar only where no later one has been (dotted bars leave gaps, so a column holding one is
  // drawn front to back).
  if (highestTone_ > 0) {
    const double pxPerUnit = double(pxInc) / yInc;
    const int last = std::min(highestTone_, kToneSlots - 1);
    const int64_t base = axisY - 1;
    // A value of 0 gives base itself, so every tone shows at least one pixel.
    auto top = [&](int tone) { return axisY - PixelRound(values_[size_t(tone)] * pxPerUnit) - 1; };
    auto bar = [&](int64_t x, int64_t y0, int64_t y1, int tone) {
      if (y0 > y1) std::swap(y0, y1);
      canvas.FillRect(x, y0, x + 1, y1 + 1, BandColour(tone));
    };
    int tone = firstTone_;
    int64_t x = left;
    while (x < right && tone <= last) {
      const int begin = tone;
      bool anyDotted = false;
      int64_t next = x;
      // Gathers every tone that maps to the same pixel column as x; next becomes the first column
      // to the right.
      while (tone <= last && next == x) {
        anyDotted |= tone > maxReported_;
        ++tone;
        next = layout.X(tone);
      }
      if (anyDotted) {
        for (int t = begin; t < tone; ++t) {
          const ChartPen pen{BandColour(t), 1, t > maxReported_};
          canvas.Line(x, base, x, top(t), pen);
        }
      } else {
        // Every bar includes the base row, so the rows covered so far stay one contiguous
        // interval. Each earlier tone paints only the rows it adds above lo or below hi, which
        // gives the same picture as drawing front to back while painting each pixel once.
        int64_t lo = base + 1, hi = base;  // rows covered so far: [lo, hi], none yet
        for (int t = tone - 1; t >= begin; --t) {
          const int64_t y = top(t);
          const int64_t a = std::min(y, base), b = std::max(y, base);
          if (lo > hi) {
            bar(x, a, b, t);
            lo = a, hi = b;
            continue;
          }
          if (a < lo) bar(x, a, lo - 1, t), lo = a;
          if (b > hi) bar(x, hi + 1, b, t), hi = b;
        }
      }
      x = next;
    }

    if (doSnr_) {
      const ChartPen pen{snrColour_};
      int64_t px = 0, py = 0;
      tone = firstTone_;
      // The curve has one vertex per tone, not one per column; the first vertex only sets the
      // starting point.
      for (x = left; x < right && tone <= last; x = layout.X(++tone)) {
        const int64_t y = axisY - PixelRound(snr_[size_t(tone)] * snrFactor) - 1;
        if (tone > firstTone_) canvas.Line(px, py, x, y, pen);
        px = x, py = y;
      }
    }
  }

  if (showLegend_) {
    ToneLegend legend;
    legend.left = legendPosition_ == lpbLeft;
    legend.other = vdsl2_;
    legend.up = upColour_, legend.down = downColour_, legend.otherColour = otherColour_;
    DrawToneLegend(canvas, layout, legend, small);
  }
}

QImage TBitchart::Render() {
  QImage image;
  DrawChart(image);
  return image;
}

bool TBitchart::SaveToPNG(const QString &FileName) {
  try {
    // Any exception from rendering or writing is reported as false.
    return WriteChartPNG(Render(), scaleSnap_, snapWidth_, snapHeight_, FileName);
  } catch (...) {
    return false;
  }
}

// ---- mouse ----

int TBitchart::ToneAt(int x) const {
  // Uses the same right edge as DrawChart's layout, so the read-out matches the drawn columns.
  return quellar::ToneAt(x, xOffset_, doSnr_ ? width_ - xOffset_ + 1 : width_, firstTone_, tonesPerPixel_);
}

void TBitchart::Wheel(int notches) {
  const int increment = ToneIncrementFor(tonesPerPixel_);
  // The step scales with the plot width. For example, with width 600, xOffset 50 and an increment
  // of 50, one notch moves 550 × 50 / 500 = 55 tones.
  const int step = std::max((width_ - xOffset_) * increment / 500, 1);
  int64_t first = firstTone_ + int64_t(notches) * step;
  SetFirstTone(int(std::clamp<int64_t>(first, 0, kToneSlots - 1)));
}

void TBitchart::BeginDrag(int x) {
  dragging_ = true;
  lastDragX_ = x;
}

void TBitchart::DragTo(int x) {
  if (!dragging_ || x == lastDragX_) return;
  // Each move event shifts the view by a fixed number of tones, whatever the distance moved.
  // Dragging left shows higher tones.
  const int step = type_ == btBitswap ? 20 : 5;
  if (x < lastDragX_)
    SetFirstTone(std::min(firstTone_ + step, kToneSlots - 1));
  else
    SetFirstTone(std::max(firstTone_ - step, 0));
  lastDragX_ = x;
}

}  // namespace quellar
