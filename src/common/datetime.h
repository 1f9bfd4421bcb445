#pragma once
// Date-times as the whole program stores them: days since 1899-12-30 (local time),
// the time of day as the fraction. Files, the data store and the graph data files keep
// this form, so every conversion and every display format lives here.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace quellar {

using DateTime = double;

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMsPerDay = 86400000.0;

// Local wall-clock time <-> DateTime. A QDateTime in another time spec is converted to local first.
DateTime ToDateTime(const QDateTime &dt);
QDateTime ToQDateTime(DateTime t);
DateTime EncodeDate(int year, int month, int day);
DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0);

// Milliseconds since the epoch, rounded: for exact comparisons and grid arithmetic.
int64_t ToMs(DateTime t);
DateTime FromMs(int64_t ms);
// The start of the minute t lies in (seconds and milliseconds dropped).
DateTime StartOfMinute(DateTime t);

// Whole units between two date-times, truncated towards zero, never negative
// (the order of the arguments does not matter).
int64_t SecondsBetween(DateTime a, DateTime b);
int64_t MinutesBetween(DateTime a, DateTime b);
int64_t HoursBetween(DateTime a, DateTime b);
int64_t DaysBetween(DateTime a, DateTime b);

// Display formats, always with English three-letter months whatever the system locale.
QString FormatDateTime(DateTime t);   // "05 Mar 2016 14:07:09"
QString FormatDate(DateTime t);       // "05 Mar 2016"
QString FormatIsoDate(DateTime t);    // "2016-03-05"
QString FormatFileStamp(DateTime t);  // "2016-03-05-14.07.09" (file names)
QString FormatDateTime(const QDateTime &dt);
QString FormatFileStamp(const QDateTime &dt);

// Re-reads the system's time-zone rules (after a daylight-saving or zone change).
void ReloadTimeZoneRules();

}  // namespace quellar
