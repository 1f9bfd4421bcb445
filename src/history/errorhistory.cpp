#include "history/errorhistory.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "history/sampleseries.h"

namespace quellar {

namespace {

// The ten counts in file order, each with the counter kind whose running total it is.
struct CountField {
  int64_t ErrorDayRecord::*field;
  CounterKind kind;
  bool up;
};
constexpr CountField kCountFields[] = {
    {&ErrorDayRecord::CrcUp, CounterKind::CRC, true},  {&ErrorDayRecord::CrcDown, CounterKind::CRC, false},
    {&ErrorDayRecord::FecUp, CounterKind::FEC, true},  {&ErrorDayRecord::FecDown, CounterKind::FEC, false},
    {&ErrorDayRecord::HecUp, CounterKind::HEC, true},  {&ErrorDayRecord::HecDown, CounterKind::HEC, false},
    {&ErrorDayRecord::EsUp, CounterKind::ES, true},    {&ErrorDayRecord::EsDown, CounterKind::ES, false},
    {&ErrorDayRecord::SesUp, CounterKind::SES, true},  {&ErrorDayRecord::SesDown, CounterKind::SES, false},
};
constexpr int kDayOffset = 80;
constexpr int kSecondsOffset = 88;

// The last day a date-time can name (31 Dec 9999), and the first a record of ours can hold
// (1 Jan 1970: a machine without a clock battery starts there).
constexpr double kLastDay = 2958465;
constexpr double kFirstDay = 25569;
// The running totals count in doubles: whole numbers beyond 2^53 are not kept exactly.
constexpr int64_t kMaxCount = int64_t(1) << 53;

bool UsableDay(double day) { return std::isfinite(day) && day >= 0 && day <= kLastDay; }

double WholeDay(DateTime t) { return std::floor(t); }

}  // namespace

QByteArray EncodeErrorDays(const ErrorDayArray &days) {
  QByteArray out(kErrorDayCount * kErrorDayRecordSize, '\0');
  auto *p = reinterpret_cast<uchar *>(out.data());
  for (const ErrorDayRecord &r : days) {
    for (size_t i = 0; i < std::size(kCountFields); ++i) qToLittleEndian<qint64>(r.*kCountFields[i].field, p + 8 * i);
    qToLittleEndian<double>(r.Day, p + kDayOffset);
    qToLittleEndian<quint32>(r.SecondsRecorded, p + kSecondsOffset);
    p += kErrorDayRecordSize;
  }
  return out;
}

std::optional<ErrorDayArray> DecodeErrorDays(const QByteArray &bytes, QString *problem) {
  const auto refuse = [problem](const QString &why) -> std::optional<ErrorDayArray> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (bytes.size() != kErrorDayCount * kErrorDayRecordSize)
    return refuse(QStringLiteral("is %1 bytes long, not %2 (eleven records of %3 bytes)")
                      .arg(bytes.size())
                      .arg(kErrorDayCount * kErrorDayRecordSize)
                      .arg(kErrorDayRecordSize));
  ErrorDayArray days{};
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  for (int i = 0; i < kErrorDayCount; ++i, p += kErrorDayRecordSize) {
    ErrorDayRecord &r = days[size_t(i)];
    for (size_t f = 0; f < std::size(kCountFields); ++f) r.*kCountFields[f].field = qFromLittleEndian<qint64>(p + 8 * f);
    r.Day = qFromLittleEndian<double>(p + kDayOffset);
    r.SecondsRecorded = qFromLittleEndian<quint32>(p + kSecondsOffset);
    // What a damaged byte shows as: a day that is no whole date of ours, a count below zero
    // or beyond what a double can count, more time than a day holds. (The days are not
    // checked for their order: a clock set back may leave an empty today dated before
    // yesterday, and such a file is still ours.)
    const auto record = [i](const QString &what) { return QStringLiteral("record %1 ").arg(i) + what; };
    if (!UsableDay(r.Day) || (r.Day != 0 && (r.Day < kFirstDay || r.Day != std::floor(r.Day))))
      return refuse(record(QStringLiteral("has no valid day")));
    if (r.Day == 0 && r.SecondsRecorded != 0) return refuse(record(QStringLiteral("has recorded time but no day")));
    if (r.SecondsRecorded > kMaxSecondsPerDay)
      return refuse(record(QStringLiteral("holds more recorded time than a day has")));
    for (const CountField &f : kCountFields)
      if (r.*f.field < 0 || r.*f.field > kMaxCount) return refuse(record(QStringLiteral("holds an impossible count")));
  }
  return days;
}

QString RateText(int64_t count, double hours) {
  double rate = hours > 0 ? double(count) / hours : 0.0;
  if (!std::isfinite(rate) || rate < 0) rate = 0;
  const int decimals = rate < 0.006 ? 0 : rate < 10 ? 2 : rate < 100 ? 1 : 0;
  return FormatFixed(rate, decimals);
}

// ---------------------------------------------------------------------------------------------

ErrorDays::ErrorDays(SampleSeries &series) : series_(series) { WriteEntries(); }

void ErrorDays::TakeTotals() {
  for (const CountField &f : kCountFields) {
    const CounterState &s = series_.State(f.kind);
    Days[0].*f.field = f.up ? s.TotalUpInt : s.TotalDownInt;
  }
}

void ErrorDays::SeedTotals() {
  for (const CountField &f : kCountFields) {
    CounterState &s = series_.State(f.kind);
    const int64_t v = Days[0].*f.field;
    if (f.up)
      s.TotalUp = double(v), s.TotalUpInt = v;
    else
      s.TotalDown = double(v), s.TotalDownInt = v;
  }
}

void ErrorDays::Restore(const std::optional<ErrorDayArray> &days, DateTime now) {
  Choice = 0;
  Days = days.value_or(ErrorDayArray{});
  // A clock behind today's record leaves the record its day: samples count into it until
  // the clock catches up, as they do after a clock set back while recording.
  Today = std::max(WholeDay(now), Days[0].Day);
  SeedTotals();
  WriteEntries();
}

bool ErrorDays::RollErrorDays(DateTime now) {
  const double today = WholeDay(now);
  if (Days[0].Day == 0) {
    // Nothing recorded yet today: only the date moves on.
    if (today != Today) {
      Today = today;
      WriteEntries();
    }
    return false;
  }
  const double n = today - WholeDay(Days[0].Day);
  // A clock set back leaves the records as they are; the next sample dates today's record.
  if (n <= 0) return false;
  Today = today;
  TakeTotals();
  // More days than records: every record has gone, as many single steps would leave it.
  const int steps = int(std::min<double>(n, kErrorDayCount));
  for (int s = 0; s < steps; ++s) {
    std::move_backward(Days.begin(), Days.end() - 1, Days.end());
    ResetErrorDay(0);
    Days[0].Day = Days[1].Day + 1;
  }
  Days[0].Day = Today;
  Choice = 0;
  WriteEntries();
  return true;
}

DateTime ErrorDays::NextRoll(DateTime now) const {
  if (Days[0].Day == 0) return WholeDay(now) != Today ? now : Today + 1;
  return std::max(now, WholeDay(Days[0].Day) + 1);
}

void ErrorDays::AddRecordedTime(int periodSeconds) {
  // A day holds at most 25 hours (the day the clocks go back); more can only come from a
  // clock set back, and would make the day's rates wrong.
  Days[0].SecondsRecorded = uint32_t(std::min<int64_t>(int64_t(Days[0].SecondsRecorded) + std::max(periodSeconds, 0),
                                                       kMaxSecondsPerDay));
  Days[0].Day = Today;
}

void ErrorDays::ResetErrorDay(int i) {
  if (i < 0 || i >= kErrorDayCount) return;
  Days[size_t(i)] = ErrorDayRecord{};
  if (i == 0) SeedTotals();
  WriteEntries();
}

void ErrorDays::ResetAllErrorDays() {
  Days = ErrorDayArray{};
  Days[0].Day = Today;
  Choice = 0;
  SeedTotals();
  WriteEntries();
}

void ErrorDays::WriteEntries() {
  entries_.clear();
  entries_ << QStringLiteral("Today");
  for (int i = 1; i < kErrorDayChoices; ++i) {
    const ErrorDayRecord &r = Days[size_t(i)];
    entries_ << (r.SecondsRecorded != 0 && r.Day != 0 ? FormatDate(r.Day)
                                                      : FormatDate(Today - i) + QStringLiteral(" (No data)"));
  }
}

}  // namespace quellar
