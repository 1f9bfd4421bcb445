/*
 * Converts between QDateTime and the day-count DateTime through rounded milliseconds, which split
 * into whole days from the epoch plus milliseconds into the day. All text is formatted with the C
 * locale.
 */
#include "common/datetime.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <ctime>

namespace quellar {

namespace {

const QDate kEpoch(1899, 12, 30);

// The absolute difference in rounded milliseconds, which the *Between functions then truncate by
// integer division.
int64_t MsBetween(DateTime a, DateTime b) {
  const int64_t d = ToMs(a) - ToMs(b);
  return d < 0 ? -d : d;
}

// The C locale gives English month abbreviations whatever the system locale is.
const QLocale &C() {
  static const QLocale c = QLocale::c();
  return c;
}

}  // namespace

int64_t ToMs(DateTime t) { return static_cast<int64_t>(std::llround(t * kMsPerDay)); }
DateTime FromMs(int64_t ms) { return static_cast<double>(ms) / kMsPerDay; }

DateTime StartOfMinute(DateTime t) {
  const int64_t ms = ToMs(t);
  // The double modulo floors times before the epoch too: for ms = -30000, -30000 % 60000 is
  // -30000, adding 60000 gives 30000, and the result is -60000.
  return FromMs(ms - ((ms % 60000) + 60000) % 60000);
}

DateTime ToDateTime(const QDateTime &dt) {
  const QDateTime local = dt.toLocalTime();
  const double days = static_cast<double>(kEpoch.daysTo(local.date()));
  return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime ToQDateTime(DateTime t) {
  const int64_t ms = ToMs(t);
  int64_t days = ms / static_cast<int64_t>(kMsPerDay);
  int64_t rest = ms % static_cast<int64_t>(kMsPerDay);
  // Division truncates toward zero, so a negative remainder borrows a day: -3600000 ms gives days
  // 0 and rest -3600000, which becomes day -1 at 82800000 ms, 23:00 on 1899-12-29.
  if (rest < 0) {
    rest += static_cast<int64_t>(kMsPerDay);
    --days;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)),
                   Qt::LocalTime);
}

DateTime EncodeDate(int year, int month, int day) {
  return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  return EncodeDate(year, month, day) +
         (((hour * 60 + minute) * 60 + second) * 1000.0 + ms) / kMsPerDay;
}

int64_t SecondsBetween(DateTime a, DateTime b) { return MsBetween(a, b) / 1000; }
int64_t MinutesBetween(DateTime a, DateTime b) { return MsBetween(a, b) / 60000; }
int64_t HoursBetween(DateTime a, DateTime b) { return MsBetween(a, b) / 3600000; }
int64_t DaysBetween(DateTime a, DateTime b) { return MsBetween(a, b) / 86400000; }

QString FormatDateTime(const QDateTime &dt) { return C().toString(dt, u"dd MMM yyyy HH:mm:ss"); }
QString FormatFileStamp(const QDateTime &dt) { return C().toString(dt, u"yyyy-MM-dd-HH.mm.ss"); }
// A DateTime is already local wall-clock time: its text needs no time zone (and so no mktime,
// which reads the zone file again on every call).
QString FormatDateTime(DateTime t) {
  const int64_t ms = ToMs(t);
  const int64_t perDay = static_cast<int64_t>(kMsPerDay);
  int64_t days = ms / perDay, rest = ms % perDay;
  if (rest < 0) rest += perDay, --days;
  const QDate date = kEpoch.addDays(days);
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest));
  return C().toString(date, u"dd MMM yyyy") + u' ' + C().toString(time, u"HH:mm:ss");
}
QString FormatDate(DateTime t) { return C().toString(ToQDateTime(t).date(), u"dd MMM yyyy"); }
QString FormatIsoDate(DateTime t) { return C().toString(ToQDateTime(t).date(), u"yyyy-MM-dd"); }
QString FormatFileStamp(DateTime t) { return FormatFileStamp(ToQDateTime(t)); }

// tzset makes the C library re-read the time-zone settings used by later local-time conversions.
void ReloadTimeZoneRules() { tzset(); }

}  // namespace quellar
