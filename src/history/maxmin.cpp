/*
 * Keeps and shows the highest and lowest SNR margins. UpdateMarginExtremes feeds each whole-line
 * reading into Up and Down and at once refreshes the four value and time pairs. UpdateBandExtremes
 * only records. ShowBandExtremes later builds rows_ from the bands and fills or hides the ten
 * display rows. The button handlers turn a stored time into a page start through MomentPageStart,
 * and GoButtonClick reads the rows that the last ShowBandExtremes built.
 */
#include "history/maxmin.h"

#include <algorithm>

#include "charts/bandchart.h"
#include "charts/linechart.h"
#include "common/displayvalues.h"
#include "common/numbers.h"

namespace quellar {

void MarginExtremes::Update(float v, DateTime t) {
  // The first value of an empty pair becomes both extremes. After that the else-if chain lets one
  // value move at most one of them.
  if (MaxTime == 0.0) {
    Max = Min = v;
    MaxTime = MinTime = t;
  } else if (v >= Max) {
    Max = v, MaxTime = t;
  } else if (v <= Min) {
    Min = v, MinTime = t;
  }
}

DateTime MomentPageStart(DateTime t, int pageHours, DateTime first) {
  // DateTime counts days, so pageHours / 48 days is half a page. For example, a 6-hour page gives
  // 0.125 days, which puts the page start 3 hours before t.
  const DateTime halfPage = pageHours / 48.0;
  return std::max(t - halfPage, first);
}

MaxMin::MaxMin(DisplayValues &display, TLinechart &marginChart, TSNRMperband &upChart, TSNRMperband &downChart)
    : display_(display), marginChart_(marginChart), upChart_(upChart), downChart_(downChart) {
  // Every row starts hidden until ShowBandExtremes has something to fill it with.
  for (int r = 1; r <= kRows; ++r) display_.SetVisible(RowName("pbMaxMinRow", r), false);
}

QString MaxMin::RowName(const char *field, int row) { return QLatin1String(field) + QString::number(row); }

void MaxMin::UpdateMarginExtremes(double down, double up, DateTime t) {
  Up.Update(float(up), t);
  Down.Update(float(down), t);
  ShowMarginExtremes();
}

void MaxMin::ClearMarginExtremes() {
  Up = {}, Down = {};
  ShowMarginExtremes();  // an open window must not go on showing the previous recording's
}

bool MaxMin::HasMoment(int which) const {
  // The order Up max, Up min, Down max, Down min is shared with MaxUpbuttonClick's which and with
  // the names and values arrays in ShowMarginExtremes.
  const DateTime times[] = {Up.MaxTime, Up.MinTime, Down.MaxTime, Down.MinTime};
  return which >= 0 && which < 4 && times[which] != 0.0;
}

void MaxMin::ShowMarginExtremes() {
  const std::pair<const char *, const char *> names[] = {{"Maxup", "Maxuptime"}, {"Minup", "Minuptime"},
                                                         {"Maxdown", "Maxdowntime"}, {"Mindown", "Mindowntime"}};
  const std::pair<float, DateTime> values[] = {{Up.Max, Up.MaxTime}, {Up.Min, Up.MinTime},
                                               {Down.Max, Down.MaxTime}, {Down.Min, Down.MinTime}};
  for (int k = 0; k < 4; ++k) {
    // No reading yet in this recording: nothing to show.
    const bool read = HasMoment(k);
    // A value is shown with one decimal and " dB". An empty extreme clears both fields rather than
    // showing 0.
    display_.Set(QLatin1String(names[k].first), read ? FormatFixed(values[k].first, 1) + QStringLiteral(" dB") : QString());
    display_.Set(QLatin1String(names[k].second), read ? FormatDateTime(values[k].second) : QString());
  }
}

void MaxMin::UpdateBandExtremes(int band, bool up, float v, DateTime t) {
  // A band outside 0..4 is ignored without a message.
  if (band < 0 || band >= 5) return;
  (up ? BandUp : BandDown)[size_t(band)].Update(v, t);
}

void MaxMin::ShowBandExtremes(const std::array<float, 5> &latestUp, const std::array<float, 5> &latestDown) {
  rows_.clear();
  for (bool up : {true, false}) {
    const auto &latest = up ? latestUp : latestDown;
    const auto &extremes = up ? BandUp : BandDown;
    for (int k = 0; k < 5; ++k) {
      // A band whose latest margin is kNoBandValue gets no row, even though its extremes are kept.
      // There are at most 5 up and 5 down bands, so rows_ never holds more than kRows.
      if (latest[size_t(k)] == kNoBandValue || extremes[size_t(k)].MaxTime == 0.0) continue;
      const MarginExtremes &e = extremes[size_t(k)];
      rows_.push_back({(up ? QStringLiteral("U") : QStringLiteral("D")) + QString::number(k), FormatFixed(e.Max, 1),
                       FormatDateTime(e.MaxTime), FormatFixed(e.Min, 1), FormatDateTime(e.MinTime), e.MaxTime,
                       e.MinTime});
    }
  }
  for (int r = 1; r <= kRows; ++r) {
    // Row r shows rows_[r - 1]. Every row past the filled count is hidden.
    const bool filled = r <= int(rows_.size());
    display_.SetVisible(RowName("pbMaxMinRow", r), filled);
    if (!filled) continue;
    const BandExtremeRow &row = rows_[size_t(r - 1)];
    display_.Set(RowName("pbBand", r), row.Band);
    display_.Set(RowName("pbHighest", r), row.Highest);
    display_.Set(RowName("pbHighestTime", r), row.HighestTime);
    display_.Set(RowName("pbLowest", r), row.Lowest);
    display_.Set(RowName("pbLowestTime", r), row.LowestTime);
  }
}

void MaxMin::MaxUpbuttonClick(int which) {
  const DateTime times[] = {Up.MaxTime, Up.MinTime, Down.MaxTime, Down.MinTime};
  if (which >= 0 && which < 4) ShowMomentOnMarginChart(times[which]);
}

void MaxMin::GoButtonClick(int row, bool highest) {
  // The row is checked against rows_ as the last ShowBandExtremes left it.
  if (row < 1 || row > int(rows_.size())) return;
  const BandExtremeRow &r = rows_[size_t(row - 1)];
  ShowMomentOnBandChart(highest ? r.HighTime : r.LowTime);
}

void MaxMin::ShowMomentOnMarginChart(DateTime t) {
  if (t == 0.0) return;  // no extreme yet
  // On an empty graph, first is t itself, so the page starts exactly at t.
  const DateTime first = marginChart_.PointCount() > 0 ? marginChart_.Point(0).Time : t;
  marginChart_.SetPageStart(MomentPageStart(t, marginChart_.Hoursperpage(), first));
}

void MaxMin::ShowMomentOnBandChart(DateTime t) {
  if (t == 0.0) return;
  const DateTime first = upChart_.SampleCount() > 0 ? upChart_.Sample(0).Time : t;
  // One start is worked out from the up graph's first sample and given to both band graphs, so
  // they show the same span.
  const DateTime start = MomentPageStart(t, upChart_.Hoursperpage(), first);
  upChart_.SetPageStart(start);
  downChart_.SetPageStart(start);
}

}  // namespace quellar
