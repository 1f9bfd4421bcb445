#pragma once
// The daily error averages: for today and the ten days before it, the CRC, FEC, HEC, ES and
// SES errors counted while recording and how many seconds were recorded, kept in
// "errors1.dat" as eleven fixed 96-byte little-endian records (today first, no header).
//
// Today's counts are at all times the running totals of the sample history (SampleSeries):
// they are taken from it before anything reads them, and seed it at start, so a restart
// goes on counting where the last run stopped. A new day moves every record one place back.
//
// Main thread only. The byte layout is said once, in kErrorDayFields, and read and written
// by one pair of functions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "common/datetime.h"

namespace quellar {

class SampleSeries;

// One day of errors; 96 bytes on disk.
struct ErrorDayRecord {
  int64_t CrcUp = 0, CrcDown = 0;
  int64_t FecUp = 0, FecDown = 0;
  int64_t HecUp = 0, HecDown = 0;
  int64_t EsUp = 0, EsDown = 0;
  int64_t SesUp = 0, SesDown = 0;
  DateTime Day = 0;              // whole days since 1899-12-30; 0 = empty
  uint32_t SecondsRecorded = 0;  // 0 = no data
  // 4 bytes of padding on disk: written as zeros, ignored on reading

  bool HasData() const { return Day != 0 && SecondsRecorded != 0; }
  friend bool operator==(const ErrorDayRecord &, const ErrorDayRecord &) = default;
};

inline constexpr int kErrorDayCount = 11;        // 0 = today .. 10 (kept, never shown)
inline constexpr int kErrorDayChoices = 10;      // the day choice shows today .. 9 days back
inline constexpr int kErrorDayRecordSize = 96;
inline constexpr uint32_t kMaxSecondsPerDay = 25 * 3600;  // the day the clocks go back
inline constexpr char kErrorDaysFile[] = "errors1.dat";

using ErrorDayArray = std::array<ErrorDayRecord, kErrorDayCount>;

// errors1.dat: the eleven records, little-endian whatever the machine.
QByteArray EncodeErrorDays(const ErrorDayArray &days);
// nullopt unless the text is exactly eleven records that could be ours: each day 0 or a whole
// date from 1970 on, no recorded time without a day nor more than a day holds, no count below
// 0 (problem then says what is wrong).
std::optional<ErrorDayArray> DecodeErrorDays(const QByteArray &bytes, QString *problem = nullptr);

// Errors per hour as the averages show them: 0 decimals below 0.006, 2 below 10, 1 below 100,
// none from 100 on; the locale's decimal separator. No hours or a negative rate give "0".
QString RateText(int64_t count, double hours);

// The eleven days and the day choice.
class ErrorDays {
 public:
  explicit ErrorDays(SampleSeries &series);

  ErrorDayArray Days{};
  DateTime Today = 0;  // today's date, whole days
  int Choice = 0;      // the chosen entry of the day choice (0 = today)

  // The entries of the day choice: "Today", then each earlier day's date, with " (No data)"
  // for a day without recorded seconds.
  QStringList Entries() const { return entries_; }

  // Today's counts := the running totals; the running totals := today's counts.
  void TakeTotals();
  void SeedTotals();

  // Start-up with the file's records (nullopt: no file, the running totals start at 0).
  void Restore(const std::optional<ErrorDayArray> &days, DateTime now);

  // The day changed since today's record was made: every record moves back as many days
  // (at most all of them). True when the records moved.
  bool RollErrorDays(DateTime now);
  // The moment RollErrorDays next has something to do: the midnight after today's record
  // (or after Today while nothing is recorded); now when that has passed already.
  DateTime NextRoll(DateTime now) const;
  // One processed sample: today's recorded time grows by the sample period.
  void AddRecordedTime(int periodSeconds);
  void ResetErrorDay(int i);
  void ResetAllErrorDays();

 private:
  void WriteEntries();

  SampleSeries &series_;
  QStringList entries_;
};

}  // namespace quellar
