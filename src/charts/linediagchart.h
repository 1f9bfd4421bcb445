#pragma once
// TLinediagchart: one value per DSL tone drawn as a polyline: the quiet-line noise (QLN,
// dBm/Hz), the channel attenuation (HLog, dB) or the SNR per tone (dB). Values below a floor
// (QLN below -159, HLog below -95) are what the modem reports for tones it did not measure:
// segments touching them are hidden, or dotted when PlotBaseline is set. The tone axis, its
// zoom and the legend are those of the bit chart. Renders itself into a QImage.

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "charts/chartcolour.h"
#include "charts/toneaxis.h"
#include "common/datetime.h"

namespace quellar {

class Clock;

class TLinediagchart : public QObject {
  Q_OBJECT

 public:
  enum TGraphType { gtQLN, gtHLog, gtSNR, gtBitswap };
  enum TLegendPosition { lpldLeft, lpldRight };
  enum TDSLAMType { dslNone, dslHuawei, dslECI };

  explicit TLinediagchart(const Clock &clock, QObject *parent = nullptr);
  ~TLinediagchart() override;

  // ---- data (tones 0..8191; others are ignored) ----
  // A tone without a value (NaN) breaks the curve there.
  void SetToneValue(int Tone, float Value);
  float GetToneValue(int Tone) const;
  void SetUpBand(int Index, int Tone);
  void SetDownBand(int Index, int Tone);
  const TonePlan &Bands() const { return bands_; }
  // A data set has arrived: LastTone := 8191 with ExtendedToneRange, else HighestTone; repaints.
  void DataUpdated(int HighestTone);
  bool DataPresent() const { return dataPresent_; }
  int ReportedHighestTone() const { return reportedHighest_; }
  DateTime DataTime() const { return dataTime_; }

  // ---- a reading to compare with ----
  // The values of an earlier reading (per tone from 0, NaN where it has none) and when it was
  // taken: drawn as a second, dashed curve, or subtracted in the difference view. Repaints.
  void SetReference(const std::vector<float> &Values, DateTime Time);
  void ClearReference();
  bool HasReference() const { return hasReference_; }
  // NaN where the reference has no value, or there is no reference.
  float GetReferenceValue(int Tone) const;
  DateTime ReferenceTime() const { return referenceTime_; }
  // Now minus the reference, NaN where either has no (measured) value.
  float GetDifference(int Tone) const;
  // Draws now minus the reference around a zero line instead of the two curves (the value
  // axis follows the largest difference); without a reference it draws nothing but the axes.
  bool Difference() const { return difference_; }
  void SetDifference(bool v);
  TColor ReferenceColour() const { return referenceColour_; }
  void SetReferenceColour(TColor v);

  // ---- properties ----
  TGraphType GraphType() const { return graphType_; }
  void SetGraphType(TGraphType v);  // also sets the value range of the type
  int FirstTone() const { return firstTone_; }
  void SetFirstTone(int v);  // negative values are refused
  int LastTone() const { return lastTone_; }
  void SetLastTone(int v);
  int MaxTone() const { return maxTone_; }
  int ToneIncrement() const { return toneIncrement_; }
  int Tonesperpixel() const { return tonesPerPixel_; }
  void SetTonesperpixel(int v);
  int YMin() const { return yMin_; }
  void SetYMin(int v);  // accepted only below YMax
  int YMax() const { return yMax_; }
  void SetYMax(int v);  // accepted only above YMin
  int YIncrement() const { return yIncrement_; }
  bool ExtendedToneRange() const { return extended_; }
  void SetExtendedToneRange(bool v);
  bool PlotBaseline() const { return plotBaseline_; }
  void SetPlotBaseline(bool v);
  TDSLAMType DSLAMType() const { return dslamType_; }
  void SetDSLAMType(TDSLAMType v) { dslamType_ = v; }
  bool VDSL2() const { return vdsl2_; }
  void SetVDSL2(bool v);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v);
  TLegendPosition LegendPosition() const { return legendPosition_; }
  void SetLegendPosition(TLegendPosition v);
  int GraphThickness() const { return thickness_; }
  void SetGraphThickness(int v);
  TColor UpColour() const { return upColour_; }
  void SetUpColour(TColor v);
  TColor DownColour() const { return downColour_; }
  void SetDownColour(TColor v);
  TColor OtherColour() const { return otherColour_; }
  void SetOtherColour(TColor v);
  TColor LinediagchartColour() const { return chartColour_; }
  void SetLinediagchartColour(TColor v);
  TColor GraphColour() const { return graphColour_; }
  void SetGraphColour(TColor v);
  int XOffset() const { return xOffset_; }
  void SetXOffset(int v);
  int YOffset() const { return yOffset_; }
  void SetYOffset(int v);
  bool ScaleSnap() const { return scaleSnap_; }
  void SetScaleSnap(bool v);
  int SnapHeight() const { return snapHeight_; }
  void SetSnapHeight(int v);
  int SnapWidth() const { return snapWidth_; }
  void SetSnapWidth(int v);
  const QString &VersionString() const { return versionString_; }
  void SetVersionString(const QString &v);
  void SetFont(const QString &family, int pointSize = 8);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  // ---- drawing ----
  void DrawChart(QImage &image);
  QImage Render();
  bool SaveToPNG(const QString &FileName);

  // The tone under pixel column x (the read-out of a right click), -1 off the plot.
  int ToneAt(int x) const;

  // ---- mouse ----
  void Wheel(int notches);
  void BeginDrag(int x);
  void DragTo(int x);
  void EndDrag() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

 signals:
  void Changed();

 private:
  template <typename T>
  void Assign(T &field, const T &value);
  void Touch() { emit Changed(); }
  TColor BandColour(int tone) const;
  bool Baseline(float value) const;
  // The curve of values: band colours, or one colour with dashes; from..to the value range of
  // the plot (top row topRow, plotH pixels high).
  template <typename ValueOf>
  void DrawCurve(ChartCanvas &canvas, const ToneLayout &layout, int64_t topRow, int64_t plotH, double yLo, double yHi,
                 ValueOf valueOf, const TColor *single);

  const Clock &clock_;
  std::vector<float> values_;
  TonePlan bands_;
  bool dataPresent_ = false;
  int reportedHighest_ = 511;
  DateTime dataTime_;
  std::vector<float> reference_;
  bool hasReference_ = false;
  DateTime referenceTime_ = 0;
  bool difference_ = false;
  TColor referenceColour_ = RgbToColour(230, 120, 0);

  TGraphType graphType_ = gtQLN;
  int firstTone_ = 0, lastTone_ = 0, maxTone_ = 0;
  int toneIncrement_ = 50;
  int tonesPerPixel_ = 1;
  int yMin_ = -170, yMax_ = -60, yIncrement_ = 20;
  bool extended_ = false;
  bool plotBaseline_ = false;
  TDSLAMType dslamType_ = dslNone;
  bool vdsl2_ = false;
  bool showLegend_ = true;
  TLegendPosition legendPosition_ = lpldRight;
  int thickness_ = 1;
  TColor upColour_ = colours::Green, downColour_ = colours::Red, otherColour_ = RgbToColour(0, 0, 255);
  TColor chartColour_;
  TColor graphColour_ = colours::LightYellow;
  int xOffset_ = 50, yOffset_ = 40;
  bool scaleSnap_ = false;
  int snapHeight_ = 400, snapWidth_ = 600;
  QString versionString_;
  QString fontName_;
  int fontSize_ = 8;
  int width_ = 200, height_ = 150;
  bool dragging_ = false;
  int lastDragX_ = 0;
};

}  // namespace quellar
