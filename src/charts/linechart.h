#pragma once
// TLinechart: the self-drawing time graph of one quantity, an upstream and a downstream curve
// on a page of Hoursperpage hours. It keeps the points it was given (ChartPoints: compressed
// blocks, a few bytes a point) and renders itself into a QImage (no widgets), so snapshots, web
// pages and the window all draw the same picture. How many points it keeps is its owner's
// business (DropOldest); the chart itself never forgets a point but on Clear.

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "charts/chartcolour.h"
#include "charts/chartpoints.h"
#include "charts/extremaindex.h"
#include "common/datetime.h"

class QPainter;

namespace quellar {

class Clock;
class ChartCanvas;
struct TimePage;
struct LinechartScale;

enum TLinechartType { ltMargin, ltSpeed, ltCRC, ltFEC, ltSwap, ltTraffic, ltPing, ltSES, ltGeneral };

class TLinechart : public QObject {
  Q_OBJECT

 public:
  enum TGraphType { gtLine, gtBar, gtDot };
  enum TLegendPosition { lplLeft, lplRight };

  // The clock stamps PageStart at creation and on Clear; it must outlive the chart.
  explicit TLinechart(const Clock &clock, QObject *parent = nullptr);
  ~TLinechart() override;

  // ---- data ----
  // Appends one point and moves the page to show it. True when max(Up, Down) > ClipValue.
  bool AddPoint(bool DrawBlank, DateTime Time, float Up, float Down);
  // The attainable rates of the sample whose AddPoint comes next (speed chart); same rules
  // for RunningMax, clipping and autoscale, but no paging and no new point.
  bool AddSecondPoint(bool DrawBlank, DateTime Time, float Up, float Down);
  // Forgets all points; PageStart := now. The axis settings stay.
  void Clear();

  int PointCount() const { return int(points_.size()); }
  TChartPoint Point(int i) const { return points_[uint32_t(i)]; }
  // Slot i belongs to point i and shares its time; a slot never written reads as all zero.
  // Slot PointCount() holds the attainable rates waiting for their point.
  TChartPoint SecondPoint(int i) const;
  const ChartPoints &Points() const { return points_; }
  const TChartPoint &LatestPoint() const { return latest_; }
  float RunningMax() const { return runningMax_; }
  // Forgets the oldest points, whole blocks of SampleBlocks::kBlock at a time, at most
  // `points` of them; the page and the axis stay. Returns how many went.
  int DropOldest(int points);
  // Bytes the points and their drawing summaries take.
  size_t MemoryBytes() const;

  // The per-minute rate of point i's value in `column`: 0 for the first point and for a point
  // in the same second as the one before. points: the points, or a cursor over them.
  template <typename Reader>
  static float PerMinuteRate(Reader &points, uint32_t i, int column) {
    if (i == 0) return 0.0f;
    const int64_t s = SecondsBetween(points.Time(i), points.Time(i - 1));
    if (s == 0) return 0.0f;
    return points.Value(i, column) * 60.0f / float(s);
  }
  float SamplesPerMinute = 2.0f;  // 60 / sample period (s); 1 when the charts plot per sample

  // ---- page ----
  DateTime PageStart() const { return pageStart_; }
  void SetPageStart(DateTime Time);

  // ---- properties (a setter that changes the value emits Changed) ----
  TLinechartType ChartType() const { return chartType_; }
  void SetChartType(TLinechartType v);
  TGraphType GraphType() const { return graphType_; }
  void SetGraphType(TGraphType v);
  uint16_t Hoursperpage() const { return hoursPerPage_; }
  void SetHoursperpage(uint16_t v);
  uint16_t GraphThickness() const { return graphThickness_; }
  void SetGraphThickness(uint16_t v);
  TLegendPosition LegendPosition() const { return legendPosition_; }
  void SetLegendPosition(TLegendPosition v);
  bool LogYScale() const { return logYScale_; }
  void SetLogYScale(bool v);  // on an error chart also MinYValue := 0.1
  bool ShowMaxUp() const { return showMaxUp_; }
  void SetShowMaxUp(bool v);
  bool ShowMaxDown() const { return showMaxDown_; }
  void SetShowMaxDown(bool v);
  bool PlotUpstream() const { return plotUpstream_; }
  void SetPlotUpstream(bool v);
  bool PlotDownstream() const { return plotDownstream_; }
  void SetPlotDownstream(bool v);
  bool Autoscale() const { return autoscale_; }
  void SetAutoscale(bool v);
  bool PerSample() const { return perSample_; }
  void SetPerSample(bool v);
  float MaxYValue() const { return maxYValue_; }
  void SetMaxYValue(float v);  // refused unless v > MinYValue + 0.5
  float MinYValue() const { return minYValue_; }
  void SetMinYValue(float v);  // refused unless v < MaxYValue - 0.5
  float ClipValue() const { return clipValue_; }
  void SetClipValue(float v);  // raises MaxYValue to v when v is above it
  bool UseClipping() const { return useClipping_; }
  void SetUseClipping(bool v);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v);
  bool ScaleSnap() const { return scaleSnap_; }
  void SetScaleSnap(bool v);
  int SnapHeight() const { return snapHeight_; }
  void SetSnapHeight(int v);
  int SnapWidth() const { return snapWidth_; }
  void SetSnapWidth(int v);
  TColor UpColour() const { return upColour_; }
  void SetUpColour(TColor v);
  TColor DownColour() const { return downColour_; }
  void SetDownColour(TColor v);
  TColor LinechartColour() const { return linechartColour_; }
  void SetLinechartColour(TColor v);
  TColor GraphColour() const { return graphColour_; }
  void SetGraphColour(TColor v);
  const QString &VersionString() const { return versionString_; }
  void SetVersionString(const QString &v);
  const QString &YCaption() const { return yCaption_; }
  void SetYCaption(const QString &v);
  uint16_t XOffset() const { return xOffset_; }
  void SetXOffset(uint16_t v);  // accepted only below half the width
  uint16_t YOffset() const { return yOffset_; }
  void SetYOffset(uint16_t v);  // accepted only below half the height

  // Chart font: family ("" or "default" for the system default) and the size of the small
  // texts in points (the captions are one point larger).
  const QString &FontName() const { return fontName_; }
  int FontSize() const { return fontSize_; }
  void SetFont(const QString &family, int pointSize = 8);

  // The control's size in pixels (a new chart is 200 x 150).
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  // ---- drawing ----
  // Draws the whole chart into image, sized to Width x Height.
  void DrawChart(QImage &image);
  QImage Render();
  // Writes the chart as a PNG (stretched to SnapWidth x SnapHeight when ScaleSnap).
  bool SaveToPNG(const QString &FileName);

  // ---- mouse (operations of the window's handlers) ----
  // notches > 0: wheel up (later), < 0: wheel down (earlier). recordingStart bounds the
  // way back, now the way forward.
  void Wheel(int notches, DateTime recordingStart, DateTime now);
  // A drag with a button other than the right one; lower/upper are the start of the
  // recording and now, or the first and last times of restored data.
  void BeginDrag(int x);
  void DragTo(int x, DateTime lower, DateTime upper);
  void EndDrag();
  bool Dragging() const { return dragging_; }

  // Tests and benchmarks: draw every stored point instead of the per-column reduction.
  bool DrawEveryPoint = false;

 signals:
  // The picture changed: the view should repaint.
  void Changed();

 private:
  // The per-column extremes of one series of values (Up and Down).
  struct SeriesIndex {
    ExtremaIndex up, down;
    void Clear() { up.Clear(), down.Clear(); }
  };

  bool Store(bool second, bool DrawBlank, DateTime Time, float Up, float Down);
  void Index(uint32_t slot);
  void IndexSecond(uint32_t slot);
  void IndexPerMinute();
  bool HasSecond() const { return chartType_ == ltSpeed || secondUsed_; }
  float SecondValue(uint32_t i, bool up) const;
  void Touch() { emit Changed(); }
  bool IsErrorChart() const;
  DateTime PageLength() const { return hoursPerPage_ / 24.0; }
  template <typename T>
  void Assign(T &field, const T &value);
  void DrawCurves(ChartCanvas &canvas, const TimePage &page, const LinechartScale &scale);

  const Clock &clock_;
  ChartPoints points_;
  // The attainable rates (speed chart): Up and Down of slot i in second_, with the point's
  // time; those of the sample whose AddPoint comes next wait in pendingSecond_.
  SampleBlocks second_{2};
  TChartPoint pendingSecond_;
  bool secondUsed_ = false;
  TChartPoint latest_;
  // Drawing support: extremes of the stored values (raw, per minute on the error charts, and
  // the attainable rates), and whether the times have never gone backwards.
  SeriesIndex raw_, perMinute_, secondIndex_;
  bool timesInOrder_ = true;
  float runningMax_ = 0.0f;
  DateTime pageStart_;

  TLinechartType chartType_ = ltMargin;
  TGraphType graphType_ = gtLine;
  uint16_t hoursPerPage_ = 2;
  uint16_t graphThickness_ = 1;
  TLegendPosition legendPosition_ = lplRight;
  bool logYScale_ = false;
  bool showMaxUp_ = true;
  bool showMaxDown_ = true;
  bool plotUpstream_ = true;
  bool plotDownstream_ = true;
  bool autoscale_ = true;
  bool perSample_ = false;
  float maxYValue_ = 10.0f;
  float minYValue_ = 0.0f;
  float clipValue_ = 20.0f;
  bool useClipping_ = false;
  bool showLegend_ = true;
  bool scaleSnap_ = false;
  int snapHeight_ = 400;
  int snapWidth_ = 600;
  TColor upColour_ = colours::Black;
  TColor downColour_ = colours::Black;
  TColor linechartColour_;
  TColor graphColour_ = colours::LightYellow;
  QString versionString_;
  QString yCaption_ = QStringLiteral("X");
  uint16_t xOffset_ = 40;
  uint16_t yOffset_ = 65;
  QString fontName_;
  int fontSize_ = 8;
  int width_ = 200;
  int height_ = 150;

  bool dragging_ = false;
  int lastDragX_ = 0;
};

}  // namespace quellar
