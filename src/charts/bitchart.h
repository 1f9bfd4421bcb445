#pragma once
// TBitchart: one whole number per DSL tone drawn as a vertical bar coloured by the band the
// tone belongs to, with the SNR per tone as a polyline on a second axis at the right when
// asked. Bitchart1 shows the bits loaded on each tone, Bitswapchart how many bits each tone
// has gained or lost since the graph was reset. Like every chart it keeps its own values and
// renders itself into a QImage (no widgets), for the window, snapshots and web pages alike.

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

class TBitchart : public QObject {
  Q_OBJECT

 public:
  enum TBitchartType { btBitloading, btBitswap };
  enum TLegendPosition { lpbLeft, lpbRight };

  // The clock stamps the data and reset times; it must outlive the chart.
  explicit TBitchart(const Clock &clock, QObject *parent = nullptr);
  ~TBitchart() override;

  // ---- data (tones 0..8191; others are ignored, and read as 0) ----
  // Stores a tone's value; a value above YMax raises YMax to the next round step and
  // YIncrement to a tenth of it. No repaint by itself.
  void SetToneValue(int Tone, int32_t Value);
  int32_t GetToneValue(int Tone) const;
  void SetToneSNR(int Tone, float SNR);
  float GetToneSNR(int Tone) const;
  // Index 0..7: entries 2k and 2k+1 are the first and last tone of band k+1.
  void SetUpBand(int Index, int Tone);
  void SetDownBand(int Index, int Tone);
  const TonePlan &Bands() const { return bands_; }
  // A data set has arrived: the highest tone drawn, the data time := now; repaints.
  void DataUpdated(int HighestTone);
  int HighestTone() const { return highestTone_; }
  DateTime DataTime() const { return dataTime_; }
  void SetResetTime(DateTime Time);
  DateTime ResetTime() const { return resetTime_; }

  // ---- properties (a setter that changes the value emits Changed) ----
  TBitchartType BitchartType() const { return type_; }
  void SetBitchartType(TBitchartType v);
  int FirstTone() const { return firstTone_; }
  void SetFirstTone(int v);  // negative values are refused
  int MaxTone() const { return maxTone_; }
  int ToneIncrement() const { return toneIncrement_; }
  void SetToneIncrement(int v) { toneIncrement_ = v; }
  int Tonesperpixel() const { return tonesPerPixel_; }
  void SetTonesperpixel(int v);
  int Maxreported() const { return maxReported_; }
  void SetMaxreported(int v);
  int YMin() const { return yMin_; }
  void SetYMin(int v);  // accepted only below YMax
  int YMax() const { return yMax_; }
  void SetYMax(int v);  // accepted only above YMin and above 1
  int YIncrement() const { return yIncrement_; }
  void SetYIncrement(int v);
  int XOffset() const { return xOffset_; }
  void SetXOffset(int v);  // accepted only below half the width
  int YOffset() const { return yOffset_; }
  void SetYOffset(int v);  // accepted only below half the height
  bool DoSNRpertone() const { return doSnr_; }
  void SetDoSNRpertone(bool v);
  bool VDSL2() const { return vdsl2_; }
  void SetVDSL2(bool v);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v);
  TLegendPosition LegendPosition() const { return legendPosition_; }
  void SetLegendPosition(TLegendPosition v);
  TColor UpColour() const { return upColour_; }
  void SetUpColour(TColor v);
  TColor DownColour() const { return downColour_; }
  void SetDownColour(TColor v);
  TColor OtherColour() const { return otherColour_; }
  void SetOtherColour(TColor v);
  TColor SNRColour() const { return snrColour_; }
  void SetSNRColour(TColor v);
  TColor BitchartColour() const { return chartColour_; }
  void SetBitchartColour(TColor v);
  TColor GraphColour() const { return graphColour_; }
  void SetGraphColour(TColor v);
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
  void SetSize(int width, int height);  // also recomputes MaxTone

  // ---- drawing ----
  void DrawChart(QImage &image);
  QImage Render();
  bool SaveToPNG(const QString &FileName);

  // The tone under pixel column x (the read-out of a right click), -1 off the plot.
  int ToneAt(int x) const;

  // ---- mouse (operations of the window's handlers) ----
  // notches > 0: wheel up (higher tones), < 0: towards tone 0.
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
  void RecomputeMaxTone();
  TColor BandColour(int tone) const;

  const Clock &clock_;
  std::vector<int32_t> values_;
  std::vector<float> snr_;
  TonePlan bands_;
  int highestTone_ = 511;
  DateTime dataTime_;
  DateTime resetTime_ = 0;

  TBitchartType type_ = btBitloading;
  int firstTone_ = 0;
  int maxTone_ = 0;
  int toneIncrement_ = 50;
  int tonesPerPixel_ = 1;
  int maxReported_ = 8191;
  int yMin_ = 0, yMax_ = 20, yIncrement_ = 2;
  int xOffset_ = 50, yOffset_ = 40;
  bool doSnr_ = false;
  bool vdsl2_ = false;
  bool showLegend_ = true;
  TLegendPosition legendPosition_ = lpbRight;
  TColor upColour_ = colours::Green, downColour_ = colours::Red, otherColour_ = colours::Black;
  TColor snrColour_ = colours::Black;
  TColor chartColour_;
  TColor graphColour_ = colours::LightYellow;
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
