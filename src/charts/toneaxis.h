#pragma once
// What the per-tone charts share: the zoom table (Tonesperpixel to tones per pixel), the band
// plan that colours the tones, the tone axis with its labels every 50 pixels, the texts along
// the bottom and the legend. Both TBitchart and TLinediagchart draw through these, so the two
// kinds of picture line up tone for tone.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

#include "charts/chartcanvas.h"
#include "charts/chartcolour.h"
#include "common/datetime.h"

namespace quellar {

// Tones per pixel of a zoom step: -3..10 as the tone range window sets them; 1.0 otherwise.
double ToneScale(int tonesPerPixel);
// Tones per 50-pixel label step: round(50 x tone scale), halves to even (42 for 0.85).
int ToneIncrementFor(int tonesPerPixel);
// round(pixels x tone scale), halves to even: the tones that span so many pixels.
int TonesAcross(int pixels, int tonesPerPixel);

// The tones every tone chart can hold: 0..8191 (a 35b line).
inline constexpr int kToneSlots = 8192;

// Four upstream and four downstream bands, first and last tone of each (inclusive). Entries
// 2k and 2k+1 belong to band k+1. An unset band is (0, 0).
struct TonePlan {
  std::array<int32_t, 8> Up{}, Down{};
  bool InUp(int tone) const;
  bool InDown(int tone) const;
};

// Where the tone axis lies on the bitmap.
struct ToneLayout {
  int left = 0;        // the value axis (XOffset)
  int right = 0;       // the right edge of the plot area
  int axisY = 0;       // the tone axis
  int firstTone = 0;
  int toneIncrement = 1;  // tones per 50 pixels

  // x of a tone at or after the first one.
  int64_t X(int tone) const;
};

// The tone drawn at pixel column x of a plot spanning left..right (the inverse of
// ToneLayout::X, so a read-out names the tone under the mouse at every zoom step), or -1
// outside the plot or beyond the last tone slot.
int ToneAt(int x, int left, int right, int firstTone, int tonesPerPixel);

// Frame, background and the plot area (left, 0)-(right, axisY).
void DrawToneBackground(ChartCanvas &canvas, const ToneLayout &layout, TColor chartColour, TColor graphColour);
// Labels every 50 pixels, ticks every 10, dotted verticals; returns the tone of the last label.
int DrawToneAxis(ChartCanvas &canvas, const ToneLayout &layout, int smallText);
// The data time, "Tone number" and the version along the bottom.
void DrawToneBottomTexts(ChartCanvas &canvas, const ToneLayout &layout, DateTime dataTime, const QString &version,
                         int largeText);

struct ToneLegend {
  bool left = false;  // in the left corner of the plot area
  bool other = false; // a third line "Other" (VDSL2)
  TColor up = colours::Black, down = colours::Black, otherColour = colours::Black;
  // A last line for the reading compared with: its text ("Ref. 14 Dec 2026 02:10"), and a
  // dashed sample of its curve unless the chart shows the difference.
  QString reference;
  bool referenceCurve = true;
  TColor referenceColour = colours::Black;
};
void DrawToneLegend(ChartCanvas &canvas, const ToneLayout &layout, const ToneLegend &legend, int smallText);

// The reference curve's dash: pixel columns from the value axis, 6 drawn and 4 left out.
inline bool ReferenceDashOn(int64_t x, int left) { return (x - left) % 10 < 6; }

}  // namespace quellar

namespace quellar {
// Writes a chart's picture as a PNG, stretched to snapWidth x snapHeight when scaleSnap.
bool WriteChartPNG(QImage image, bool scaleSnap, int snapWidth, int snapHeight, const QString &fileName);
}  // namespace quellar
