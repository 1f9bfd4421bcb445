// Drawing of TLinechart: axes, labels, legend and the curves.
//
// A page can hold a fortnight of one-second samples, far more points than pixels. The curves
// are therefore drawn from the few points of each pixel column that decide its pixels: for a
// line the first, last, lowest and highest of every stretch between blank-marked points, for
// bars the highest solid and the highest blank bar, for dots one point per pixel row. Lines
// inside one column are vertical, so their union is the span between the extremes, and the
// picture is the one that drawing every point gives (DrawEveryPoint keeps that path).

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "charts/chartcanvas.h"
#include "charts/linechart.h"
#include "charts/timecolumns.h"
#include "charts/timepage.h"
#include "common/numbers.h"

namespace quellar {

// The value axis of one drawing.
struct LinechartScale {
  bool log = false;
  int pxStep = 1;         // linear: pixels between two labels
  int64_t labelStep = 1;  // linear: value between two labels
  int decades = 1;        // logarithmic: decades above the bottom line
  int pxPerDecade = 1;
};

namespace {

constexpr int kSmallText = 0;  // offsets from the chart's font size
constexpr int kLargeText = 1;
constexpr uint32_t kEveryPointPiece = 1 << 16;

// Rounds a value-axis number; values beyond any sensible axis are held at 1e15.
int64_t WideRound(double v) {
  if (std::isnan(v)) return 0;
  return RoundHalfEven(std::clamp(v, -1e15, 1e15));
}

int DecimalDigits(int64_t n) {
  int digits = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++digits;
  return digits;
}

QString AxisTitle(TLinechartType type, bool perSample, const QString &caption) {
  const QString per = perSample ? QStringLiteral(" per sample") : QStringLiteral(" per min");
  switch (type) {
    case ltMargin: return QStringLiteral("SNR Margin (dB)");
    case ltSpeed: return QStringLiteral("Connection speed (kbps)");
    case ltCRC: return QStringLiteral("CRC") + per;
    case ltFEC: return QStringLiteral("FEC") + per;
    case ltSwap: return QStringLiteral("Bitswaps per min");
    case ltTraffic: return QStringLiteral("Traffic (kB per min)");
    case ltPing: return QStringLiteral("Latency (ms)");
    case ltSES: return QStringLiteral("SES") + per;
    case ltGeneral: return caption + per;
  }
  return {};
}

// Maps a value to its pixel row: raised to floor, lowered to ceil, then placed on the linear
// or logarithmic axis. Never maps a larger value lower down, which the column reduction needs.
struct YMap {
  int64_t bottom = 0;  // the row of the bottom line (axisY - 1)
  bool log = false;
  double floor = -HUGE_VAL;
  double ceil = HUGE_VAL;
  double origin = 0.0;  // linear: the value on the bottom line
  double pxStep = 1.0, labelStep = 1.0;
  double factor = 1.0;  // logarithmic: log10(value x factor) decades above the bottom line
  double pxPerDecade = 1.0;

  int64_t Y(float value) const {
    const double v = std::min(std::max(double(value), floor), ceil);
    if (!log) return bottom - PixelRound(pxStep * (v - origin) / labelStep);
    return bottom - PixelRound(v > 0.0 ? std::log10(v * factor) * pxPerDecade : -HUGE_VAL);
  }
};

struct PlotPoint {
  int64_t x, y;
  bool gap;  // drawn with the gap pen (a blank-marked point that is not the first on the page)
};

// The values of one curve: a column of the points (or of the attainable rates), as stored or
// as a per-minute rate.
class CurveValues {
 public:
  CurveValues(const SampleBlocks &values, int column, bool perMinute)
      : cursor_(values), column_(column), perMinute_(perMinute) {}
  float operator()(uint32_t i) {
    return perMinute_ ? TLinechart::PerMinuteRate(cursor_, i, column_) : cursor_.Value(i, column_);
  }

 private:
  SampleBlocks::Cursor cursor_;
  int column_;
  bool perMinute_;
};

// One curve: x from the points' times, values from `value`, blank marks from `flags`.
struct CurveSource {
  const SampleBlocks &times;
  const SampleBlocks &flags;
  const ExtremaIndex &index;
  CurveValues value;
  YMap map;
};

class PointCollector {
 public:
  PointCollector(CurveSource &c, const TimePage &page, uint32_t first, uint32_t end)
      : c_(c), times_(c.times), flags_(c.flags), page_(page), first_(first), end_(end) {}

  // Every point of [from, to).
  std::vector<PlotPoint> Every(uint32_t from, uint32_t to) {
    std::vector<PlotPoint> out;
    out.reserve(to - from);
    for (uint32_t i = from; i < to; ++i) out.push_back(At(i));
    return out;
  }

  // columns: the first point of every pixel column, then the end (see ColumnStarts).
  std::vector<PlotPoint> Reduced(TLinechart::TGraphType style, const std::vector<uint32_t> &columns) {
    for (size_t k = 0; k + 1 < columns.size() && columns[k] < end_; ++k) {
      const uint32_t i = columns[k], j = std::min(columns[k + 1], end_);
      if (style == TLinechart::gtLine) LineColumn(i, j);
      if (style == TLinechart::gtBar) BarColumn(i, j);
      if (style == TLinechart::gtDot) DotColumn(i, j, X(i));
    }
    return std::move(out_);
  }

 private:
  int64_t X(uint32_t i) { return page_.X(times_.Time(i)); }
  bool Gap(uint32_t i) { return i != first_ && flags_.Flag(i); }
  PlotPoint At(uint32_t i) { return {X(i), c_.map.Y(c_.value(i)), Gap(i)}; }

  // Calls f(a, b) for the stretches of [i, j) that start at i or at a blank-marked point.
  template <typename F>
  void Stretches(uint32_t i, uint32_t j, F f) const {
    uint32_t a = i;
    for (uint32_t b = c_.flags.NextFlag(i + 1, j); b < j; b = c_.flags.NextFlag(b + 1, j)) {
      f(a, b);
      a = b;
    }
    f(a, j);
  }

  // The points of a column all have its x, and of a stretch only the first can carry a blank
  // mark; with the extremes' values from the summaries, the points kept read no more of the
  // series than the stretch's ends.
  void LineColumn(uint32_t i, uint32_t j) {
    const int64_t x = X(i);
    Stretches(i, j, [&](uint32_t a, uint32_t b) {
      const Extrema e = c_.index.Find(a, b, c_.value);
      const bool loFirst = e.lo <= e.hi;
      const uint32_t keep[4] = {a, loFirst ? e.lo : e.hi, loFirst ? e.hi : e.lo, b - 1};
      for (int k = 0; k < 4; ++k) {
        if (k > 0 && keep[k] == keep[k - 1]) continue;
        const float v = k == 0 || k == 3 ? c_.value(keep[k]) : (k == 1) == loFirst ? e.loValue : e.hiValue;
        out_.push_back({x, c_.map.Y(v), k == 0 && Gap(a)});
      }
    });
  }

  // A bar runs from its value to the time axis, upwards or (below the axis) downwards, so the
  // highest and the lowest bar of each pen cover all the others.
  void BarColumn(uint32_t i, uint32_t j) {
    std::optional<PlotPoint> solid[2], hole[2];
    auto note = [](std::optional<PlotPoint>(&ends)[2], const PlotPoint &p) {
      if (!ends[0] || p.y < ends[0]->y) ends[0] = p;
      if (!ends[1] || p.y > ends[1]->y) ends[1] = p;
    };
    const int64_t x = X(i);
    Stretches(i, j, [&](uint32_t a, uint32_t b) {
      if (Gap(a)) note(hole, At(a++));
      if (a >= b) return;
      const Extrema e = c_.index.Find(a, b, c_.value);
      note(solid, {x, c_.map.Y(e.hiValue), false});
      note(solid, {x, c_.map.Y(e.loValue), false});
    });
    for (const auto *ends : {solid, hole})
      for (int k = 0; k < 2; ++k)
        if (ends[k] && (k == 0 || ends[1]->y != ends[0]->y)) out_.push_back(*ends[k]);
  }

  void DotColumn(uint32_t i, uint32_t j, int64_t col) {
    rows_.clear();
    float last = 0.0f;
    int64_t y = 0;
    for (uint32_t k = i; k < j; ++k) {
      const float v = c_.value(k);
      if (k == i || v != last) y = c_.map.Y(v), last = v;
      const std::pair<int64_t, bool> row{y, Gap(k)};
      if (rows_.empty() || rows_.back() != row) rows_.push_back(row);
    }
    std::sort(rows_.begin(), rows_.end());
    rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
    for (const auto &[row, gap] : rows_) out_.push_back({col, row, gap});
  }

  CurveSource &c_;
  SampleBlocks::Cursor times_, flags_;
  const TimePage &page_;
  const uint32_t first_, end_;
  std::vector<PlotPoint> out_;
  std::vector<std::pair<int64_t, bool>> rows_;
};

struct CurvePens {
  ChartPen normal;
  ChartPen gap;
  bool gapVisible = true;
  TColor fill = colours::Black;
};

// before: the point drawn just before these (a curve drawn in pieces), if any.
void Plot(ChartCanvas &canvas, TLinechart::TGraphType style, const std::vector<PlotPoint> &points,
          const CurvePens &pens, int64_t axisY, const std::optional<int64_t> &skipAlong,
          std::optional<PlotPoint> before = std::nullopt) {
  for (size_t k = 0; k < points.size(); ++k) {
    const PlotPoint &p = points[k];
    const ChartPen &pen = p.gap ? pens.gap : pens.normal;
    if (p.gap && !pens.gapVisible) continue;
    if (style == TLinechart::gtBar) {
      canvas.Line(p.x, p.y, p.x, axisY, pen);
    } else if (style == TLinechart::gtDot) {
      canvas.Dot(p.x, p.y, pen, pens.fill);
    } else if (k > 0 || before) {
      const PlotPoint &q = k > 0 ? points[k - 1] : *before;
      if (skipAlong && q.y == *skipAlong && p.y == *skipAlong) continue;  // no line along the floor
      canvas.Line(q.x, q.y, p.x, p.y, pen);
    }
  }
}

}  // namespace

void TLinechart::DrawChart(QImage &image) {
  const int w = width_, h = height_;
  if (!PrepareChartImage(image, w, h)) return;
  ChartCanvas canvas(image, fontName_);
  const int small = fontSize_ + kSmallText, large = fontSize_ + kLargeText;
  const bool error = IsErrorChart(), perMinute = error && !perSample_;
  const ChartPen black{colours::Black}, dotted{colours::Black, 1, true};

  // Value range and the left margin, wide enough for the largest label.
  double maxSeen = runningMax_, top = maxYValue_;
  if (perMinute) maxSeen *= SamplesPerMinute, top *= SamplesPerMinute;
  const QString widest = QString::number(WideRound((maxSeen > 0.0 ? maxSeen : top) * 10.0));
  xOffset_ = uint16_t(std::clamp(canvas.TextWidth(widest, small) + 25, 0, 65535));
  const TimePage page = LayoutTimePage(w, h, xOffset_, yOffset_, hoursPerPage_, pageStart_);
  const int axisY = page.axisY, x0 = xOffset_;

  LinechartScale scale;
  scale.log = logYScale_;
  if (!logYScale_ && !autoscale_) {
    const double range = top - minYValue_;
    scale.labelStep = range <= 20.0 ? 1 : 2;
    scale.pxStep = int(PixelRound((axisY - 10) * double(scale.labelStep) / range - 0.5));
  } else if (!logYScale_) {
    if (useClipping_) {
      top = std::min(top, double(clipValue_));
      if (maxSeen > 0.0 && maxSeen < top) top = maxSeen;
    } else {
      top = std::max(top, maxSeen);
    }
    top = std::max(top, 10.0);
    const int64_t n = WideRound(top + 0.5);
    if (n < 11) {
      scale.pxStep = int(PixelRound((axisY - 10) / (top - minYValue_) - 0.5));
    } else {
      // Ten label steps of a round size fill the height.
      int64_t unit = 10;
      for (int64_t limit = 100; n > limit && unit < 1000000; limit *= 10) unit *= 10;
      scale.labelStep = (n + unit - 1) / unit * unit / 10;
      scale.pxStep = int(PixelRound((axisY - 10) / 10.0 - 0.5));
    }
  }
  scale.pxStep = std::max(scale.pxStep, 1);  // axes of tiny bitmaps still end

  DrawChartBackground(canvas, page, linechartColour_, graphColour_);
  DrawTimeAxis(canvas, page, small);
  DrawBottomTexts(canvas, page, versionString_, large);

  auto valueLabel = [&](int y, const QString &text) {
    canvas.Text(x0 - 5 - canvas.TextWidth(text, small), y - 5, text, small);
  };
  if (!logYScale_) {
    const bool fineGrid = chartType_ == ltMargin && top - minYValue_ < 7.0;
    int64_t v = WideRound(minYValue_);
    for (int y = axisY - 1; y >= 0; y -= scale.pxStep, v += scale.labelStep) {
      const int minor = y - scale.pxStep / 2;
      canvas.Line(x0 - 2, minor, x0 + 2, minor, black);
      if (fineGrid) canvas.Line(x0 + 2, minor, w, minor, dotted);
      canvas.Line(x0 - 4, y, x0 + 4, y, black);
      canvas.Line(x0 + 4, y, w, y, dotted);
      valueLabel(y, QString::number(v));
    }
  } else {
    const int64_t n = WideRound(maxSeen > 0.0 ? maxSeen + 0.5 : top + 0.5);
    scale.decades = std::max(DecimalDigits(n) + (error ? 1 : 0) - (chartType_ == ltSpeed ? 1 : 0), 1);
    scale.pxPerDecade = std::max((axisY - 10) / scale.decades, 1);
    const int px3 = int(PixelRound(std::log10(3.0) * scale.pxPerDecade));
    int64_t decade = error ? 1 : chartType_ == ltSpeed ? 100 : 10;
    const QString bottomLabel = error ? QStringLiteral("0.1") : chartType_ == ltSpeed ? QStringLiteral("10") : QStringLiteral("1");
    int y = axisY - 1;
    for (int counter = scale.decades; counter >= 0; --counter, y -= scale.pxPerDecade) {
      canvas.Line(x0 - 4, y, x0 + 4, y, black);
      if (counter == scale.decades) {
        valueLabel(y, bottomLabel);
      } else {
        canvas.Line(x0 + 4, y, w, y, dotted);
        valueLabel(y, QString::number(decade));
        decade *= 10;
      }
      canvas.Line(x0 - 4, y - px3, x0 + 4, y - px3, black);
      canvas.Line(x0 + 4, y - px3, w, y - px3, dotted);
      valueLabel(y - px3, error && decade < 10 ? FormatFixed(decade * 0.3, 1) : QString::number(decade * 3 / 10));
      for (int k = 1; k <= 9; ++k) {
        const int yk = y - int(PixelRound(std::log10(double(k)) * scale.pxPerDecade));
        canvas.Line(x0 - 2, yk, x0 + 2, yk, black);
      }
    }
  }

  const QString title = AxisTitle(chartType_, perSample_, yCaption_);
  canvas.Text(3, axisY / 2 + canvas.TextWidth(title, large) / 2, title, large, true);

  DrawCurves(canvas, page, scale);

  if (showLegend_) {
    const int left = legendPosition_ == lplRight ? w - 110 : x0 + 5;
    canvas.Rectangle(left, 5, left + 105, 43, colours::Black, colours::White);
    canvas.Line(left + 5, 15, left + 25, 15, ChartPen{upColour_, 2});
    canvas.Line(left + 5, 30, left + 25, 30, ChartPen{downColour_, 2});
    canvas.Text(left + 27, 8, QStringLiteral("Upstream"), small);
    canvas.Text(left + 27, 23, QStringLiteral("Downstream"), small);
  }
}

void TLinechart::DrawCurves(ChartCanvas &canvas, const TimePage &page, const LinechartScale &scale) {
  const SampleBlocks &points = points_.Blocks();
  const uint32_t n = points.size();
  if (n < 2) return;
  // The first point not before the page start; no segment enters the page from the left.
  auto before = [this](DateTime t) { return t < pageStart_; };
  const uint32_t first = timesInOrder_ ? points.PartitionPoint(0, n, before)
                                       : points.Scan(0, n, [&](uint32_t, DateTime t, bool, const float *) {
                                           return before(t);
                                         });
  if (first >= n) return;

  const int thickness = std::max<int>(graphThickness_, 1);
  uint32_t end = n;
  if (!DrawEveryPoint && timesInOrder_) {
    // Points beyond the right edge are invisible, but the line into the first of them is not.
    const int64_t visible = int64_t(canvas.Width()) + thickness + 4;
    const uint32_t beyond = points.PartitionPoint(first, n, [&](DateTime t) { return page.X(t) <= visible; });
    end = std::min(beyond + 1, n);
  }

  const std::vector<uint32_t> columns =
      DrawEveryPoint ? std::vector<uint32_t>()
                     : ColumnStarts([c = SampleBlocks::Cursor(points)](uint32_t i) mutable { return c.Time(i); }, page,
                                    first, end, timesInOrder_);

  const int64_t axisY = page.axisY;
  YMap mainMap, secondMap;
  mainMap.bottom = secondMap.bottom = axisY - 1;
  mainMap.log = secondMap.log = scale.log;
  mainMap.floor = minYValue_;
  if (!scale.log) {
    mainMap.pxStep = secondMap.pxStep = scale.pxStep;
    mainMap.labelStep = secondMap.labelStep = double(scale.labelStep);
    mainMap.origin = minYValue_;
    if (useClipping_) mainMap.ceil = clipValue_;
  } else {
    mainMap.pxPerDecade = secondMap.pxPerDecade = scale.pxPerDecade;
    if (IsErrorChart()) mainMap.floor = std::max(mainMap.floor, 0.1), mainMap.factor = 10.0;
    if (chartType_ == ltSpeed) mainMap.floor = std::max(mainMap.floor, 10.0), mainMap.factor = 0.1;
    if (chartType_ == ltTraffic) mainMap.floor = std::max(mainMap.floor, 1.0);
    secondMap.floor = 10.0, secondMap.factor = 0.1;
  }

  const bool perMinute = IsErrorChart() && !perSample_;
  auto draw = [&](bool up, bool attainable) {
    const TColor colour = up ? upColour_ : downColour_;
    const int column = up ? ChartPoints::kUp : ChartPoints::kDown;
    const SeriesIndex &series = attainable ? secondIndex_ : perMinute ? perMinute_ : raw_;
    CurveSource source{points, attainable ? second_ : points, up ? series.up : series.down,
                       CurveValues(attainable ? second_ : points, column, perMinute && !attainable),
                       attainable ? secondMap : mainMap};
    const uint32_t last = attainable ? std::min(end, second_.size()) : end;
    if (first >= last) return;
    const TGraphType style = attainable ? gtLine : graphType_;
    PointCollector collector(source, page, first, last);
    CurvePens pens;
    pens.fill = colour;
    if (!attainable) {
      pens.normal = {colour, thickness, false};
      pens.gap = {colour, 1, thickness < 2};
    } else {
      pens.normal = {colour, 1, thickness == 1};
      pens.gap = {colour, 1, true};
      pens.gapVisible = thickness != 1;
    }
    const bool floorRule = scale.log && !attainable && style == gtLine;
    const std::optional<int64_t> skipAlong = floorRule ? std::optional<int64_t>(axisY - 1) : std::nullopt;
    if (!DrawEveryPoint) return Plot(canvas, style, collector.Reduced(style, columns), pens, axisY, skipAlong);
    // Every point, a piece at a time: a year of them would not fit in memory at once.
    std::optional<PlotPoint> previous;
    for (uint32_t from = first; from < last; from += std::min(last - from, kEveryPointPiece)) {
      const std::vector<PlotPoint> piece = collector.Every(from, from + std::min(last - from, kEveryPointPiece));
      Plot(canvas, style, piece, pens, axisY, skipAlong, previous);
      previous = piece.back();
    }
  };

  const bool speed = chartType_ == ltSpeed;
  if (plotUpstream_) draw(true, false);
  if (speed && showMaxUp_) draw(true, true);
  if (plotDownstream_) draw(false, false);
  if (speed && showMaxDown_) draw(false, true);
}

}  // namespace quellar
