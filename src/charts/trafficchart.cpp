/*
 * Holds errored seconds per hour over a run of days, traffic per day for this and last month and
 * per month for twelve months, saves and restores each as text, and draws one of three bar views
 * into an image. Scales grow through ladders of round values as data arrives; with autoscale the
 * hourly one is rebuilt from the two days on show. Assign-based setters emit Changed only on a
 * real change; SetScaleSnap and SetSnapSize never emit. DrawChart records the slot edges SlotAt
 * reads, so read-outs match the picture only after a drawing at the current size.
 */
#include "charts/trafficchart.h"

#include <QImageWriter>
#include <QLocale>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/chartcanvas.h"
#include "charts/timepage.h"
#include "common/clock.h"
#include "common/numbers.h"

namespace quellar {

namespace {

// Round scale tops the Grow functions climb: errored seconds per hour, and MB of traffic.
constexpr int64_t kHourlyLadder[] = {20, 40, 100, 200, 400, 1000, 2000, 4000};
constexpr int64_t kTrafficLadder[] = {40, 100, 400, 1000, 4000, 10000, 40000, 100000, 400000, 1000000};

QString ShortMonth(int month) { return QLocale::c().monthName(month, QLocale::ShortFormat); }

QString MonthYear(DateTime t) {
  const QDate d = ToQDateTime(t).date();
  return ShortMonth(d.month()) + u' ' + QString::number(d.year());
}

// A whole decimal number, nothing else (no sign, no blanks); nullopt otherwise.
std::optional<int64_t> WholeNumber(QStringView s) {
  // At most 18 digits, so v * 10 + 9 stays below the int64 limit of about 9.2 x 10^18.
  if (s.isEmpty() || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (QChar c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

QList<QByteArray> TextLines(const QByteArray &text) {
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray &l : lines)
    if (l.endsWith('\r')) l.chop(1);
  // CRLF lines read like LF ones, and the empty piece after a final newline is dropped.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

int64_t GrowHourlyScale(int64_t current, int64_t v) {
  // Never shrinks: values up to 10 keep at least 10, others take the first ladder step at or above
  // v, capped at 4000. Example: current 10, v 150 gives 200; v 5000 gives 4000.
  if (v <= current) return current;
  if (v <= 10) return std::max<int64_t>(current, 10);
  for (int64_t step : kHourlyLadder)
    if (v <= step) return step;
  return kHourlyLadder[std::size(kHourlyLadder) - 1];
}

// Example: current 100, v 250 gives 400; v 1,500,000 passes the ladder and rounds up to 2,000,000.
int64_t GrowTrafficScale(int64_t current, int64_t v) {
  if (v <= current) return current;
  for (int64_t step : kTrafficLadder)
    if (v <= step) return step;
  // Beyond the ladder: the next whole million MB, so the bar still fits.
  return (v + 999999) / 1000000 * 1000000;
}

TTraffic::TTraffic(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {
  trafficColour_ = SystemWindowColour();
}

template <typename T>
void TTraffic::Assign(T &field, const T &value) {
  if (field == value) return;
  field = value;
  emit Changed();
}

// ---- errored seconds ----

void TTraffic::GrowHourly(int64_t v) {
  if (autoscale_) hourlyScale_ = GrowHourlyScale(hourlyScale_, v);
}

void TTraffic::RecomputeHourly() {
  // Without autoscale the scale is hourlyMaxY_, with 0 counting as 1; with it the scale restarts
  // at 10 and grows over the shown day daysAgo_ and the day before.
  if (!autoscale_) {
    hourlyScale_ = std::max<int64_t>(hourlyMaxY_, 1);
    return;
  }
  hourlyScale_ = 10;
  for (int d : {int(daysAgo_), int(daysAgo_) + 1}) {
    if (d >= kESDays) continue;
    for (const HourES &h : es_[size_t(d)]) GrowHourly(std::max(h.up, h.down));
  }
}

void TTraffic::SetHourES(int DaysAgo, int Hour, uint32_t Up, uint32_t Down) {
  if (DaysAgo < 0 || DaysAgo >= kESDays || Hour < 1 || Hour > 24) return;
  HourES &h = es_[size_t(DaysAgo)][size_t(Hour - 1)];
  h.up = Up > kMaxHourES ? 0 : Up;
  h.down = Down > kMaxHourES ? 0 : Down;
  // Only today's hours (DaysAgo 0) grow the autoscale here; other days wait for RecomputeHourly or
  // a drawing.
  if (DaysAgo == 0) GrowHourly(std::max(h.up, h.down));
  emit Changed();
}

void TTraffic::GetHourES(int DaysAgo, int Hour, uint16_t &Up, uint16_t &Down) const {
  Up = Down = 0;
  if (DaysAgo < 0 || DaysAgo >= kESDays || Hour < 1 || Hour > 24) return;
  const HourES &h = es_[size_t(DaysAgo)][size_t(Hour - 1)];
  Up = uint16_t(h.up);
  Down = uint16_t(h.down);
}

void TTraffic::ShiftESDays(int Days) {
  if (Days <= 0) return;
  // Walks from the oldest row down, so each source row is read before it is overwritten; rows
  // pushed past kESDays are lost and the first Days rows come back empty. Example: Days 1 moves
  // today to row 1 and empties row 0.
  for (int d = kESDays - 1; d >= 0; --d)
    es_[size_t(d)] = d - Days >= 0 ? es_[size_t(d - Days)] : std::array<HourES, 24>{};
  // The scale drops to 10 without a regrow; later SetHourES calls or a drawing raise it again.
  if (autoscale_) hourlyScale_ = 10;
  emit Changed();
}

void TTraffic::ClearES() {
  es_ = {};
  hourlyScale_ = autoscale_ ? 10 : std::max<int64_t>(hourlyMaxY_, 1);
  emit Changed();
}

QByteArray TTraffic::ESText(DateTime now) const {
  // The time on one line with 15 significant digits, then per saved day a "Days ago = d" line and
  // 24 "up,down" lines.
  QByteArray out = QByteArray::number(now, 'g', 15) + '\n';
  for (int d = 0; d < kESSavedDays; ++d) {
    out += "Days ago = " + QByteArray::number(d) + '\n';
    for (const HourES &h : es_[size_t(d)])
      out += QByteArray::number(h.up) + ',' + QByteArray::number(h.down) + '\n';
  }
  return out;
}

bool TTraffic::RestoreESText(const QByteArray &text) {
  const QList<QByteArray> lines = TextLines(text);
  bool ok = !lines.isEmpty();
  if (ok) lines[0].trimmed().toDouble(&ok);  // the saving date: read, but it does not move the days
  qsizetype i = 1;
  for (int d = 0; ok && d < kESSavedDays; ++d) {
    // Only the prefix is checked; days are taken in order, whatever number follows.
    if (i >= lines.size() || !lines[i].startsWith("Days ago")) {
      ok = false;
      break;
    }
    ++i;
    for (int h = 0; h < 24; ++h, ++i) {
      if (i >= lines.size()) {
        ok = false;
        break;
      }
      const QByteArray &l = lines[i];
      const qsizetype comma = l.indexOf(',');
      const auto up = comma < 0 ? std::nullopt : WholeNumber(QString::fromLatin1(l.left(comma)).trimmed());
      const auto down = comma < 0 ? std::nullopt : WholeNumber(QString::fromLatin1(l.mid(comma + 1)).trimmed());
      HourES &slot = es_[size_t(d)][size_t(h)];
      // A bad hour line zeroes that hour and the reading goes on; only a missing header or line
      // fails, and hours read before that stay stored.
      if (up && down) {
        slot.up = *up > kMaxHourES ? 0 : uint32_t(*up);
        slot.down = *down > kMaxHourES ? 0 : uint32_t(*down);
      } else {
        slot = {};
      }
    }
  }
  // The autoscale is rebuilt from today's row whether or not the text was complete.
  if (autoscale_) {
    hourlyScale_ = 10;
    for (const HourES &h : es_[0]) GrowHourly(std::max(h.up, h.down));
  }
  emit Changed();
  return ok;
}

// ---- traffic ----

void TTraffic::SetDayTraffic(int Month, int Day, int64_t Up, int64_t Down) {
  // Month 0 is the current month and 1 the previous one, as TrafficText writes them; Day runs
  // 1..31.
  if (Month < 0 || Month > 1 || Day < 1 || Day > 31) return;
  days_[size_t(Month)][size_t(Day - 1)] = {Up, Down};
  dailyScale_ = GrowTrafficScale(dailyScale_, std::max(Up, Down));
  emit Changed();
}

void TTraffic::GetDayTraffic(int Month, int Day, int64_t &Up, int64_t &Down) const {
  Up = Down = 0;
  if (Month < 0 || Month > 1 || Day < 1 || Day > 31) return;
  Up = days_[size_t(Month)][size_t(Day - 1)].up;
  Down = days_[size_t(Month)][size_t(Day - 1)].down;
}

void TTraffic::SetMonthTraffic(int Month, int64_t Up, int64_t Down) {
  if (Month < 1 || Month > 12) return;
  months_[size_t(Month - 1)] = {Up, Down};
  // A zero pair for any month clears the current month's days and puts the daily scale back to 10;
  // non-zero values only raise the monthly scale.
  if (Up != 0 || Down != 0) {
    monthlyScale_ = GrowTrafficScale(monthlyScale_, std::max(Up, Down));
  } else {
    days_[0] = {};
    dailyScale_ = 10;
  }
  emit Changed();
}

void TTraffic::GetMonthTraffic(int Month, int64_t &Up, int64_t &Down) const {
  Up = Down = 0;
  if (Month < 1 || Month > 12) return;
  Up = months_[size_t(Month - 1)].up;
  Down = months_[size_t(Month - 1)].down;
}

void TTraffic::ClearDays() {
  days_[0] = {};
  emit Changed();
}

void TTraffic::NewMonth() {
  // The current month's days become the previous month's. The monthly row drops slot 0 and opens
  // an empty slot 11 while the first month moves on, December wrapping to January of the next
  // year. Scales stay as they were.
  days_[1] = days_[0];
  days_[0] = {};
  std::rotate(months_.begin(), months_.begin() + 1, months_.end());
  months_[11] = {};
  if (firstMonth_ == fmDec) {
    firstMonth_ = fmJan;
    ++firstYear_;
  } else {
    firstMonth_ = TMonths(firstMonth_ + 1);
  }
  emit Changed();
}

void TTraffic::ClearAllTraffic() {
  days_ = {};
  months_ = {};
  emit Changed();
}

QByteArray TTraffic::TrafficText() const {
  QByteArray out;
  // 31 lines of six numbers: current up and down, previous up and down, then one month's up and
  // down, the month pair only on the first 12 lines and 0 after.
  for (int d = 0; d < 31; ++d) {
    const Pair64 &cur = days_[0][size_t(d)], &prev = days_[1][size_t(d)];
    const Pair64 month = d < 12 ? months_[size_t(d)] : Pair64{};
    for (int64_t v : {cur.up, cur.down, prev.up, prev.down})
      out += QByteArray::number(qlonglong(v)) + ',';
    out += QByteArray::number(qlonglong(month.up)) + ',' + QByteArray::number(qlonglong(month.down)) + '\n';
  }
  return out;
}

bool TTraffic::RestoreTrafficText(const QByteArray &text) {
  const QList<QByteArray> lines = TextLines(text);
  std::array<std::array<int64_t, 6>, 31> read{};
  // At least 31 lines with extra ones ignored, each exactly six unsigned whole numbers.
  bool ok = lines.size() >= 31;
  for (int d = 0; ok && d < 31; ++d) {
    const QList<QByteArray> fields = lines[d].split(',');
    if (fields.size() != 6) {
      ok = false;
      break;
    }
    for (int f = 0; f < 6 && ok; ++f) {
      const auto v = WholeNumber(QString::fromLatin1(fields[f]).trimmed());
      if (!v) ok = false;
      else read[size_t(d)][size_t(f)] = *v;
    }
  }
  // Values are staged in read, so a bad text clears all traffic instead of leaving part of it
  // restored.
  if (!ok) {
    ClearAllTraffic();
    return false;
  }
  // Scales grow from the largest day and month values and never fall below their current values.
  int64_t dayTop = 10, monthTop = 10;
  for (int d = 0; d < 31; ++d) {
    const auto &r = read[size_t(d)];
    days_[0][size_t(d)] = {r[0], r[1]};
    days_[1][size_t(d)] = {r[2], r[3]};
    for (int f = 0; f < 4; ++f) dayTop = std::max(dayTop, r[size_t(f)]);
    if (d < 12) {
      months_[size_t(d)] = {r[4], r[5]};
      monthTop = std::max({monthTop, r[4], r[5]});
    }
  }
  dailyScale_ = GrowTrafficScale(dailyScale_, dayTop);
  monthlyScale_ = GrowTrafficScale(monthlyScale_, monthTop);
  emit Changed();
  return true;
}

std::pair<int, int> TTraffic::MonthOfSlot(int m) const {
  // Slots count from 1, so firstMonth_ + m is the month number. Example: firstMonth_ 10 and slot 3
  // give 13, which wraps to month 1 of firstYear_ + 1.
  int month = int(firstMonth_) + m;  // fmJan counts as 0
  int year = firstYear_;
  while (month > 12) month -= 12, ++year;
  return {year, month};
}

int TTraffic::SlotAt(int x, TTrafficType view) const {
  int slot = 31;
  // slotPos_[k] is the right edge of slot k, so the first edge beyond x names x's slot; x left of
  // slot 1 reads as slot 1, x past every edge checked as 31, and the monthly view caps at 12.
  for (int k = 1; k <= 30; ++k)
    if (slotPos_[size_t(k)] > x) {  // slot position k + 1: the right edge of slot k
      slot = k;
      break;
    }
  return view == utMonthly ? std::min(slot, 12) : slot;
}

QStringList TTraffic::ReadoutLines(int x, TTrafficType view, DateTime now) const {
  const int slot = SlotAt(x, view);
  int64_t up = 0, down = 0;
  QString heading;
  if (view == utDaily) {
    heading = QString::number(slot) + u' ' + MonthYear(now);
    GetDayTraffic(0, slot, up, down);
  } else if (view == utMonthly) {
    const auto [year, month] = MonthOfSlot(slot);
    heading = ShortMonth(month) + u' ' + QString::number(year);
    GetMonthTraffic(slot, up, down);
  } else {
    return {};
  }
  const auto line = [](const char *caption, int64_t mb) {
    return QLatin1String(caption) + QString::number(mb) + QStringLiteral(" MB (") +
           QString::number(RoundHalfEven(double(mb) / 1.024 / 1.024)) + QStringLiteral(" MiB)");
  };
  return {heading, line("Upstream: ", up), line("Downstream: ", down)};
}

// ---- properties ----

void TTraffic::SetGraphType(TTrafficType v) { Assign(graphType_, v); }

// The hourly scale is recomputed either way, so turning autoscale off falls back to hourlyMaxY_.
void TTraffic::SetAutoscale(bool v) {
  autoscale_ = v;
  RecomputeHourly();
  emit Changed();
}

void TTraffic::SetHourlyMaxY(uint16_t v) {
  hourlyMaxY_ = v;
  if (!autoscale_) hourlyScale_ = std::max<int64_t>(v, 1);
  emit Changed();
}

void TTraffic::SetDaysAgo(uint8_t v) {
  // At most kESDays - 2, so the day before the shown one is still a row of es_.
  daysAgo_ = uint8_t(std::min<int>(v, kESDays - 2));
  if (autoscale_) RecomputeHourly();
  emit Changed();
}

void TTraffic::SetESDate(DateTime v) { Assign(esDate_, v); }
void TTraffic::SetFirstMonth(TMonths v) { Assign(firstMonth_, TMonths(std::clamp(int(v), 0, 11))); }
void TTraffic::SetFirstYear(uint16_t v) { Assign(firstYear_, v); }
void TTraffic::SetBillingDay(uint8_t v) { Assign(billingDay_, v); }
void TTraffic::SetShowBilling(bool v) { Assign(showBilling_, v); }
void TTraffic::SetMonthlyLimit(uint16_t v) { Assign(monthlyLimit_, v); }
void TTraffic::SetMonthlyLimitDownOnly(bool v) { Assign(limitDownOnly_, v); }
void TTraffic::SetUpString(const QString &v) { Assign(upString_, v); }
void TTraffic::SetDownString(const QString &v) { Assign(downString_, v); }
void TTraffic::SetTotalString(const QString &v) { Assign(totalString_, v); }
void TTraffic::SetShowLegend(bool v) { Assign(showLegend_, v); }
void TTraffic::SetLegendPosition(TTrafficLegendPosition v) { Assign(legendPosition_, v); }
void TTraffic::SetColours(TColor up, TColor down, TColor both, TColor limit) {
  upColour_ = up, downColour_ = down, bothColour_ = both, limitColour_ = limit;
  emit Changed();
}
void TTraffic::SetTrafficColour(TColor v) { Assign(trafficColour_, v); }
void TTraffic::SetGraphColour(TColor v) { Assign(graphColour_, v); }
void TTraffic::SetXOffset(int v) { Assign(xOffset_, v); }
void TTraffic::SetYOffset(int v) { Assign(yOffset_, v); }
// Snapshot settings affect only the saved file, so they emit nothing.
void TTraffic::SetScaleSnap(bool v) { scaleSnap_ = v; }
void TTraffic::SetSnapSize(int width, int height) { snapWidth_ = width, snapHeight_ = height; }
void TTraffic::SetVersionString(const QString &v) { Assign(versionString_, v); }

void TTraffic::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width, height_ = height;
  emit Changed();
}

// ---- drawing ----

void TTraffic::DrawChart(QImage &image) {
  const int w = width_, h = height_;
  if (!PrepareChartImage(image, w, h)) return;
  ChartCanvas canvas(image, QString());
  const ChartPen black{colours::Black}, dotted{colours::Black, 1, true};
  const bool hourly = graphType_ == utHourly, daily = graphType_ == utDaily, monthly = graphType_ == utMonthly;

  // 1. The scale and its unit.
  int64_t scale = 10, unit = 1;
  QString title;
  if (hourly) {
    // While drawing, the autoscale is rebuilt from 10 over the two shown days, so here it can also
    // shrink.
    if (autoscale_) {
      int64_t m = 10;
      for (int d : {int(daysAgo_), int(daysAgo_) + 1})
        if (d < kESDays)
          for (const HourES &e : es_[size_t(d)]) m = std::max<int64_t>({m, e.up, e.down});
      hourlyScale_ = GrowHourlyScale(10, m);
    }
    scale = hourlyScale_;
    title = QStringLiteral("ES per hour");
  } else {
    scale = daily ? dailyScale_ : monthlyScale_;
    // Above 1000 MB the axis switches to GB: a daily scale of 4000 becomes 4, and bar values are
    // divided by unit to match.
    if (scale > 1000) {
      scale /= 1000;
      unit = 1000;
      title = QStringLiteral("Traffic (GB)");
    } else {
      title = QStringLiteral("Traffic (MB)");
    }
  }
  scale = std::max<int64_t>(scale, 1);

  // 2.-3. Margins and steps.
  const int decimals = scale % 10 != 0 ? 1 : 0;
  const double labelStep = double(scale) / 10.0;
  auto label = [&](int k) {
    return k == 0 ? QStringLiteral("0") : decimals ? FormatFixed(k * labelStep, 1) : QString::number(RoundHalfEven(k * labelStep));
  };
  // The value axis sits 30 pixels right of the top label's width; the stored xOffset_ is replaced
  // on every drawing.
  xOffset_ = canvas.TextWidth(decimals ? FormatFixed(double(scale), 1) : QString::number(scale), 8) + 30;
  const int axisY = h - yOffset_;
  // Ten label steps of at least one pixel each; the top label lies at axisY - 10 x pxStep.
  const int pxStep = std::max((axisY - 8) / 10, 1);
  const int slotCount = hourly ? 48 : daily ? 31 : 12;
  // Slots share the width after the axis and a 10-pixel margin, at least one pixel each.
  const int slotW = std::max((w - xOffset_ - 10) / slotCount, 1);

  // 4. Background and plot area.
  TimePage frame;
  frame.xOffset = xOffset_;
  frame.axisY = axisY;
  DrawChartBackground(canvas, frame, trafficColour_, graphColour_);

  // 5. Value axis.
  int topY = axisY;
  for (int k = 0; k <= 10; ++k) {
    const int y = axisY - k * pxStep;
    // A minor tick halfway up each step, none above the top label.
    if (k < 10) canvas.Line(xOffset_ - 2, y - pxStep / 2, xOffset_ + 2, y - pxStep / 2, black);
    canvas.Line(xOffset_ - 4, y, xOffset_ + 4, y, black);
    canvas.Line(xOffset_ + 4, y, w, y, dotted);
    const QString text = label(k);
    canvas.Text(xOffset_ - 5 - canvas.TextWidth(text, 8), y - 7, text, 8);
    topY = y;
  }
  canvas.Text(5, axisY / 2 + canvas.TextWidth(title, 9) / 2, title, 9, true);

  // 6. The monthly limit line (the limit is in GB, so only on a GB axis).
  const bool limitSet = monthly && monthlyLimit_ != 0;
  // Drawn only on a GB axis and with the limit at or below the scale top.
  if (limitSet && unit == 1000 && monthlyLimit_ <= scale) {
    const int y = axisY - int(PixelRound(double(axisY - 5) * monthlyLimit_ / double(scale)));
    canvas.Line(xOffset_ + 2, y, w - 3, y, ChartPen{limitColour_, 3});
  }

  // 7. Slot axis. Every text below the plot is remembered, so that the version can keep clear.
  std::vector<QRect> texts;
  auto text9 = [&](int tx, int ty, const QString &text) {
    canvas.Text(tx, ty, text, 9);
    texts.emplace_back(tx, ty, canvas.TextWidth(text, 9), canvas.TextHeight(9));
  };
  // slotPos_[k - 1] receives the left edge of slot k, and one extra entry the right edge of the
  // final slot, for SlotAt.
  slotPos_.fill(0);
  int x = xOffset_ + 5;
  for (int k = 1; k <= slotCount + 1; ++k, x += slotW) {
    slotPos_[size_t(k - 1)] = x;
    canvas.Line(x, axisY, x, axisY + 4, black);
    if (hourly && (k == 1 || k == 25)) canvas.Line(x, axisY + 25, x, axisY + 45, black);
    QString text;
    bool centredInSlot = true;
    if (hourly && k % 2 == 1) {
      // Hour labels stand on every other edge, not centred: 0, 2 up to 22 for each day, and 24 at
      // the closing edge.
      text = QString::number(k <= 24 ? k - 1 : k - 25);
      centredInSlot = false;
    } else if (daily && k % 2 == 1 && k <= 31) {
      text = QString::number(k);
    } else if (monthly && k <= 13) {
      text = ShortMonth((int(firstMonth_) + k - 1) % 12 + 1);
    }
    if (text.isEmpty()) continue;
    const int tw = canvas.TextWidth(text, 9);
    text9(centredInSlot ? x + slotW / 2 - tw / 2 : x - tw / 2, axisY + 6, text);
  }

  // 8. Captions.
  const int captionY = axisY + 30;
  if (hourly) {
    // The day before esDate_ under the first 24 slots, esDate_ itself from the middle of the 48.
    const QString before = QStringLiteral("<-- ") + FormatDate(esDate_ - 1);
    const QString shown = QStringLiteral("<-- ") + FormatDate(esDate_);
    text9(xOffset_ + 10, captionY, before);
    text9(xOffset_ + 10 + (5 + 48 * slotW) / 2, captionY, shown);
  } else if (monthly) {
    const QString month = QStringLiteral("Month");
    text9(w / 2 - canvas.TextWidth(month, 9) / 2, captionY, month);
    const QString first = QString::number(firstYear_);
    const QString last = QString::number(firstMonth_ == fmJan ? firstYear_ : firstYear_ + 1);
    text9(slotPos_[0] + slotW / 2 - canvas.TextWidth(first, 9) / 2, captionY, first);
    text9(slotPos_[11] + slotW / 2 - canvas.TextWidth(last, 9) / 2, captionY, last);
  } else {
    const QString month = MonthYear(clock_.NowDateTime());
    text9(w / 2 - canvas.TextWidth(month, 9) / 2, captionY, month);
  }
  // The version ends 10 pixels before the right edge unless a caption lies there (the year
  // under the last month does): then it moves left of that caption, and where no room is left
  // it is not drawn.
  if (!versionString_.isEmpty()) {
    QRect version(0, h - 20, canvas.TextWidth(versionString_, 9), canvas.TextHeight(9));
    version.moveRight(w - 11);
    constexpr int kGap = 20;  // wide enough not to read as one text with the caption
    // Each overlap, widened by kGap on both sides, pushes the version left of that caption; passes
    // repeat until none overlaps or the version runs off the left edge, and every move goes left,
    // so the loop ends.
    for (bool moved = true; moved && version.left() >= 0;) {
      moved = false;
      for (const QRect &t : texts)
        if (t.adjusted(-kGap, 0, kGap, 0).intersects(version)) {
          version.moveRight(t.left() - kGap - 1);
          moved = true;
        }
    }
    if (version.left() >= 0) canvas.Text(version.left(), version.top(), versionString_, 9);
  }

  // 9. Bars.
  const bool three = limitSet && !limitDownOnly_;
  // Heights are clamped to the plot, so values above the scale stop at the top label. Example:
  // plot 200 pixels, scale 4 GB, 1500 MB: 200 x 1.5 / 4 = 75 pixels.
  auto height = [&](int64_t v) {
    const double shown = double(v) / double(unit);
    return std::clamp<int64_t>(PixelRound(double(axisY - topY) * shown / double(scale)), 0, axisY - topY);
  };
  x = xOffset_ + 5;
  for (int k = 1; k <= slotCount; ++k, x += slotW) {
    int64_t up = 0, down = 0;
    if (hourly) {
      // Slots 1..24 show the day before daysAgo_, slots 25..48 daysAgo_ itself.
      const int day = k <= 24 ? daysAgo_ + 1 : daysAgo_;
      const int hour = k <= 24 ? k : k - 24;
      if (day < kESDays) up = es_[size_t(day)][size_t(hour - 1)].up, down = es_[size_t(day)][size_t(hour - 1)].down;
    } else if (daily) {
      up = days_[0][size_t(k - 1)].up, down = days_[0][size_t(k - 1)].down;
    } else {
      up = months_[size_t(k - 1)].up, down = months_[size_t(k - 1)].down;
    }
    if (three) {
      // Three bars per slot with the sum last, which also takes the remainder: slotW 20 gives 6, 6
      // and 8 pixels.
      const int third = slotW / 3;
      canvas.FillRect(x, axisY - height(up), x + third, axisY, upColour_);
      canvas.FillRect(x + third, axisY - height(down), x + 2 * third, axisY, downColour_);
      canvas.FillRect(x + 2 * third, axisY - height(up + down), x + slotW, axisY, bothColour_);
    } else {
      // Two bars split one pixel right of the middle: with slotW 20, up spans x..x+11 and down
      // x+11..x+20.
      const int mid = x + slotW / 2 + 1;
      canvas.FillRect(x, axisY - height(up), mid, axisY, upColour_);
      canvas.FillRect(mid, axisY - height(down), x + slotW, axisY, downColour_);
    }
  }

  // 10. Legend.
  if (showLegend_) {
    const int left = legendPosition_ == lptRight ? w - 110 : xOffset_ + 5;
    // The Up + Down row appears only when the monthly view draws sum bars.
    const bool tall = monthly && three;
    canvas.Rectangle(left, 5, left + 105, tall ? 58 : 43, colours::Black, colours::White);
    canvas.Line(left + 5, 15, left + 25, 15, ChartPen{upColour_, 3});
    canvas.Line(left + 5, 30, left + 25, 30, ChartPen{downColour_, 3});
    canvas.Text(left + 27, 8, QStringLiteral("Upstream"), 8);
    canvas.Text(left + 27, 23, QStringLiteral("Downstream"), 8);
    if (tall) {
      canvas.Line(left + 5, 45, left + 25, 45, ChartPen{bothColour_, 3});
      canvas.Text(left + 27, 38, QStringLiteral("Up + Down"), 8);
    }
  }

  // 11. Billing box.
  if (showBilling_ && !hourly) {
    canvas.Rectangle(xOffset_ + 5, 5, xOffset_ + 150, 100, colours::Black, colours::White);
    const int tx = xOffset_ + 10;
    canvas.Text(tx, 8, QStringLiteral("Billing month data"), 8);
    canvas.Text(tx + 1, 8, QStringLiteral("Billing month data"), 8);  // drawn twice: bold
    canvas.Text(tx, 23, QStringLiteral("First day: ") + QString::number(billingDay_), 8);
    canvas.Text(tx, 38, QStringLiteral("Traffic up: ") + upString_, 8);
    canvas.Text(tx, 53, QStringLiteral("Traffic down: ") + downString_, 8);
    canvas.Text(tx, 68, QStringLiteral("Traffic total: ") + totalString_, 8);
    canvas.Text(tx, 83, QStringLiteral("Monthly limit: ") + QString::number(monthlyLimit_) + QStringLiteral(" GB"), 8);
  }
}

QImage TTraffic::Render() {
  QImage image;
  DrawChart(image);
  return image;
}

bool TTraffic::SaveToPNG(const QString &FileName) {
  QImage image = Render();
  // False when drawing left the image null, for a non-positive snap size, or when scaling or
  // writing fails.
  if (image.isNull()) return false;
  if (scaleSnap_) {
    if (snapWidth_ <= 0 || snapHeight_ <= 0) return false;
    image = image.scaled(snapWidth_, snapHeight_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return false;
  }
  QImageWriter writer(FileName, "png");
  return writer.write(image);
}

}  // namespace quellar
