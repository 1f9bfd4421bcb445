/*
 * Converts a zoom step to tones per pixel through a table kept in hundredths, maps tones to pixel
 * columns and back, tests tones against a band plan, and draws the tone charts' frame, axis,
 * bottom texts and legend. It also writes a chart image to a PNG file. ToneLayout::X and ToneAt
 * both place 50 pixels per tone increment, so ToneAt inverts X only when it gets the firstTone and
 * zoom step the layout was built with.
 */
#include "charts/toneaxis.h"

#include <algorithm>

#include "charts/timepage.h"
#include "common/numbers.h"

namespace quellar {

namespace {
// Tone scales in hundredths, so that products with whole pixels round exactly.
int64_t ScaleHundredths(int tonesPerPixel) {
  static constexpr int64_t kScale[] = {20, 25, 35, 55, 85, 180, 300, 400, 500, 600, 700, 800, 900, 1000};
  // The table index is tonesPerPixel + 3: -3 gives 20 (0.20 tones per pixel), 0 gives 55 and 10
  // gives 1000. Anything outside -3..10 gives 100, one tone per pixel.
  if (tonesPerPixel < -3 || tonesPerPixel > 10) return 100;
  return kScale[tonesPerPixel + 3];
}
}  // namespace

double ToneScale(int tonesPerPixel) { return double(ScaleHundredths(tonesPerPixel)) / 100.0; }

int TonesAcross(int pixels, int tonesPerPixel) {
  // Example: 50 pixels at zoom step -2 give 1250 hundredths, 12.5, which rounds to even 12; at
  // zoom step 0 they give 27.5, which rounds to 28.
  const int64_t h = int64_t(pixels) * ScaleHundredths(tonesPerPixel);  // exact; halves are exact in double
  return int(RoundHalfEven(double(h) / 100.0));
}

// At least 1, so neither ToneLayout::X nor the axis ever steps by zero tones.
int ToneIncrementFor(int tonesPerPixel) { return std::max(TonesAcross(50, tonesPerPixel), 1); }

namespace {
bool InBands(const std::array<int32_t, 8> &bands, int tone) {
  // Pairs are inclusive; an unset (0, 0) pair still matches tone 0.
  for (size_t k = 0; k < bands.size(); k += 2)
    if (bands[k] <= tone && tone <= bands[k + 1]) return true;
  return false;
}
}  // namespace

bool TonePlan::InUp(int tone) const { return InBands(Up, tone); }
bool TonePlan::InDown(int tone) const { return InBands(Down, tone); }

int64_t ToneLayout::X(int tone) const {
  // Example: firstTone 0 and increment 28 put tone 56 at 56 x 50 / 28 = 100 pixels right of left.
  return left + PixelRound(double(tone - firstTone) * 50.0 / double(std::max(toneIncrement, 1)));
}

int ToneAt(int x, int left, int right, int firstTone, int tonesPerPixel) {
  if (x < left || x >= right) return -1;
  // Undoes X: 100 pixels right of left at increment 28 give 100 x 28 / 50 = 56, with halves
  // rounding to even.
  const int64_t tone =
      firstTone + RoundHalfEven(double(x - left) * double(ToneIncrementFor(tonesPerPixel)) / 50.0);
  return tone < kToneSlots ? int(tone) : -1;
}

void DrawToneBackground(ChartCanvas &canvas, const ToneLayout &layout, TColor chartColour, TColor graphColour) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.Rectangle(0, 0, w, h - 1, colours::Black, chartColour);
  canvas.Line(0, h - 1, w, h - 1, ChartPen{DesktopColour()});
  canvas.Rectangle(layout.left, 0, layout.right, layout.axisY, colours::Black, graphColour);
}

int DrawToneAxis(ChartCanvas &canvas, const ToneLayout &layout, int smallText) {
  const ChartPen solid{colours::Black}, dotted{colours::Black, 1, true};
  const int y = layout.axisY;
  int tone = layout.firstTone, maxTone = tone;
  for (int x = layout.left; x <= layout.right; x += 50) {
    // Ticks every 10 pixels within the label step, never past right; the tick at the label reaches
    // 4 pixels below the axis.
    for (int k = 0; k <= 40 && x + k <= layout.right; k += 10) {
      if (k == 0)
        canvas.Line(x, y + 4, x, y - 2, solid);
      else
        canvas.Line(x + k, y + 2, x + k, y - 2, solid);
    }
    // Tone 0 gets no dotted vertical, so a first tone of 0 leaves the value axis solid.
    if (tone > 0) canvas.Line(x, y - 2, x, 0, dotted);
    const QString label = QString::number(tone);
    canvas.Text(x - canvas.TextWidth(label, smallText) / 2, y + 4, label, smallText);
    maxTone = tone;
    tone += layout.toneIncrement;
  }
  return maxTone;
}

void DrawToneBottomTexts(ChartCanvas &canvas, const ToneLayout &layout, DateTime dataTime, const QString &version,
                         int largeText) {
  const int y = layout.axisY + 20;
  canvas.Text(layout.left, y, FormatDateTime(dataTime), largeText);
  const QString caption = QStringLiteral("Tone number");
  canvas.Text((layout.left + layout.right) / 2 - canvas.TextWidth(caption, largeText) / 2, y, caption, largeText);
  canvas.Text(canvas.Width() - 10 - canvas.TextWidth(version, largeText), y, version, largeText);
}

void DrawToneLegend(ChartCanvas &canvas, const ToneLayout &layout, const ToneLegend &legend, int smallText) {
  const bool ref = !legend.reference.isEmpty();
  // The reference text widens the box from 105 pixels to its own width plus 35, room for the
  // sample line and margins.
  const int width = ref ? std::max(105, canvas.TextWidth(legend.reference, smallText) + 35) : 105;
  const int left = legend.left ? layout.left + 5 : layout.right - width - 5;
  const int rows = 2 + (legend.other ? 1 : 0) + (ref ? 1 : 0);
  // Each row takes 15 pixels below a 13-pixel top: two rows end at 43, four at 73.
  canvas.Rectangle(left, 5, left + width, 13 + 15 * rows, colours::Black, colours::White);
  canvas.Line(left + 5, 15, left + 25, 15, ChartPen{legend.up, 2});
  canvas.Line(left + 5, 30, left + 25, 30, ChartPen{legend.down, 2});
  canvas.Text(left + 27, 8, QStringLiteral("Upstream"), smallText);
  canvas.Text(left + 27, 23, QStringLiteral("Downstream"), smallText);
  int y = 45;
  if (legend.other) {
    canvas.Line(left + 5, y, left + 25, y, ChartPen{legend.otherColour, 2});
    canvas.Text(left + 27, y - 7, QStringLiteral("Other"), smallText);
    y += 15;
  }
  if (ref) {
    if (legend.referenceCurve) {
      for (int x = left + 5; x <= left + 25; ++x)
        if (ReferenceDashOn(x, left + 5)) canvas.Line(x, y, x, y, ChartPen{legend.referenceColour, 2});
    }
    canvas.Text(left + 27, y - 7, legend.reference, smallText);
  }
}

}  // namespace quellar

#include <QImageWriter>

namespace quellar {

// Returns false for a null image, a non-positive snap size, a failed scaling or a failed write,
// and turns any exception into false; scaling replaces only this parameter's image.
bool WriteChartPNG(QImage image, bool scaleSnap, int snapWidth, int snapHeight, const QString &fileName) {
  try {
    if (image.isNull()) return false;
    if (scaleSnap) {
      if (snapWidth <= 0 || snapHeight <= 0) return false;
      image = image.scaled(snapWidth, snapHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (image.isNull()) return false;
    }
    QImageWriter writer(fileName, "png");
    return writer.write(image);
  } catch (...) {
    return false;
  }
}

}  // namespace quellar
