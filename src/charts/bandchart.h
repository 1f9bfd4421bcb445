#pragma once
// TSNRMperband: the SNR margin of up to five frequency bands of one direction over time, one
// coloured curve per band, on the paged time axis of the line chart (timepage.h). The band
// parameters append one sample per reading; snapshots and web pages ask for PNG files. It
// keeps its samples in compressed blocks (SampleBlocks) and draws a page in time proportional
// to its pixels, however many samples the page holds (see DrawEveryPoint).

#include <QImage>
#include <QObject>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "charts/chartcolour.h"
#include "charts/extremaindex.h"
#include "charts/sampleblocks.h"
#include "common/datetime.h"

namespace quellar {

class Clock;
class ChartCanvas;
struct TimePage;

// A band without a value in a sample.
inline constexpr float kNoBandValue = -255.0f;

// One band reading: the margins of bands 0..4 in dB (kNoBandValue: none). The flag is kept
// for its owner and not drawn.
struct TBandPoint {
  DateTime Time = 0.0;
  std::array<float, 5> Values{kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue};
  bool flag = false;
};

enum TBandType { btUp, btDown };

class TSNRMperband : public QObject {
  Q_OBJECT

 public:
  enum TLegendPosition { lppLeft, lppRight };
  static constexpr int kBands = 5;

  // The clock stamps PageStart at creation and on Clear; it must outlive the chart.
  explicit TSNRMperband(const Clock &clock, QObject *parent = nullptr);
  ~TSNRMperband() override;

  // ---- data ----
  // Appends one sample, raises MaxYValue to 10, 20 or 40 as its values need, and moves the
  // page to show it. A value that is not a number counts as no value.
  void AddSample(const TBandPoint &Sample);
  // Forgets all samples; PageStart := now; the value range back to 0..10.
  void Clear();
  int SampleCount() const { return int(samples_.size()); }
  TBandPoint Sample(int i) const;
  // Forgets the oldest samples, whole blocks of SampleBlocks::kBlock at a time, at most
  // `samples` of them. Returns how many went.
  int DropOldest(int samples);
  // Bytes the samples and their drawing summaries take.
  size_t MemoryBytes() const;

  // ---- page ----
  DateTime PageStart() const { return pageStart_; }
  void SetPageStart(DateTime Time);
  // notches > 0: later (unless the page already reaches now), < 0: earlier (not before
  // recordingStart).
  void Wheel(int notches, DateTime recordingStart, DateTime now);
  // A left-button drag: each move shifts the page a fiftieth of its length, as the line
  // chart's does, within lower (the first sample) and upper (now).
  void BeginDrag(int x);
  void DragTo(int x, DateTime lower, DateTime upper);
  void EndDrag() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

  // ---- bands ----
  void SetBandVisible(int Index, bool Visible);
  bool BandVisible(int Index) const { return Index >= 0 && Index < kBands && visible_[size_t(Index)]; }
  void SetBandColour(int Index, TColor Colour);
  TColor BandColour(int Index) const { return colours_[size_t(std::clamp(Index, 0, kBands - 1))]; }
  // As the latest drawing found them: a band without a value in the page's first sample is
  // absent (from the legend too).
  bool BandPresent(int Index) const { return present_[size_t(std::clamp(Index, 0, kBands - 1))]; }

  // ---- properties (a setter that changes the value emits Changed) ----
  TBandType BandType() const { return bandType_; }
  void SetBandType(TBandType v);
  uint16_t Hoursperpage() const { return hoursPerPage_; }
  void SetHoursperpage(uint16_t v);
  float MaxYValue() const { return maxYValue_; }
  void SetMaxYValue(float v);  // accepted only above MinYValue
  float MinYValue() const { return minYValue_; }
  void SetMinYValue(float v);  // accepted only below MaxYValue
  float ClipValue() const { return clipValue_; }
  void SetClipValue(float v);  // raises MaxYValue to v when v is above it
  bool UseClipping() const { return useClipping_; }
  void SetUseClipping(bool v);
  uint16_t GraphThickness() const { return graphThickness_; }
  void SetGraphThickness(uint16_t v);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v);
  TLegendPosition LegendPosition() const { return legendPosition_; }
  void SetLegendPosition(TLegendPosition v);
  TColor BandchartColour() const { return bandchartColour_; }
  void SetBandchartColour(TColor v);
  TColor GraphColour() const { return graphColour_; }
  void SetGraphColour(TColor v);
  uint16_t XOffset() const { return xOffset_; }
  void SetXOffset(uint16_t v);  // accepted only below half the width
  uint16_t YOffset() const { return yOffset_; }
  void SetYOffset(uint16_t v);  // accepted only below half the height
  bool ScaleSnap() const { return scaleSnap_; }
  void SetScaleSnap(bool v);
  int SnapHeight() const { return snapHeight_; }
  void SetSnapHeight(int v);
  int SnapWidth() const { return snapWidth_; }
  void SetSnapWidth(int v);
  const QString &VersionString() const { return versionString_; }
  void SetVersionString(const QString &v);
  // Font family ("" or "default": the system's) and the size of the small texts in points.
  void SetFont(const QString &family, int pointSize = 8);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  // ---- drawing ----
  void DrawChart(QImage &image);
  QImage Render();
  bool SaveToPNG(const QString &FileName);

  // Tests and benchmarks: draw every stored sample instead of the per-column reduction.
  bool DrawEveryPoint = false;

 signals:
  void Changed();

 private:
  template <typename T>
  void Assign(T &field, const T &value);
  DateTime PageLength() const { return hoursPerPage_ / 24.0; }
  void DrawCurves(ChartCanvas &canvas, const TimePage &page, int pxStep, int64_t labelStep);

  float Value(uint32_t i, int band) const { return samples_.Value(i, band); }
  void IndexBands(uint32_t slot);

  const Clock &clock_;
  SampleBlocks samples_{kBands};  // the five values and the flag
  // Per band, the extremes of its values with a missing value counted as the highest
  // (missingHigh) and as the lowest (missingLow): together they find, in any stretch, the
  // samples drawn highest and lowest, whatever the scale.
  std::array<ExtremaIndex, kBands> missingHigh_, missingLow_;
  bool timesInOrder_ = true;
  DateTime pageStart_;

  std::array<TColor, kBands> colours_;
  std::array<bool, kBands> visible_{true, true, true, true, true};
  std::array<bool, kBands> present_{true, true, true, true, true};
  TBandType bandType_ = btUp;
  uint16_t hoursPerPage_ = 2;
  float maxYValue_ = 10.0f;
  float minYValue_ = 0.0f;
  float clipValue_ = 20.0f;
  bool useClipping_ = false;
  uint16_t graphThickness_ = 1;
  bool showLegend_ = true;
  TLegendPosition legendPosition_ = lppLeft;
  TColor bandchartColour_;
  TColor graphColour_ = colours::LightYellow;
  uint16_t xOffset_ = 40;
  uint16_t yOffset_ = 65;
  bool scaleSnap_ = false;
  int snapHeight_ = 400;
  int snapWidth_ = 600;
  QString versionString_;
  QString fontName_;
  int fontSize_ = 8;
  int width_ = 200;
  int height_ = 150;
  bool dragging_ = false;
  int lastDragX_ = 0;
};

// The two band margin charts of the window, with their designer values.
struct BandCharts {
  explicit BandCharts(const Clock &clock);
  TSNRMperband SNRMpbChartup;
  TSNRMperband SNRMpbChartdown;
  std::array<TSNRMperband *, 2> All() { return {&SNRMpbChartup, &SNRMpbChartdown}; }
  // The graphs are reset: both cleared, the top of the axis back at 10.
  void ResetGraphs();
};

}  // namespace quellar
