/*
 * Connects the daily error averages (Days) and the errored-seconds history (ES) to the window's
 * display values and to the files in the data folder. Load must run first: it sets the folder that
 * SaveAverages needs, loads the history, reads errors1.dat, then fills the views. Every refresh
 * goes through ShowErrorAverages, which first copies the running totals into today's record with
 * TakeTotals and then sets each control's text. AveragesText and ClipboardText build the text page
 * and the clipboard copy from those records and shown values. left_ and saveFailed_ carry what
 * Load and earlier saves found over to the next SaveAverages.
 */
#include "history/erroraverages.h"

#include <algorithm>
#include <cmath>

#include "charts/trafficchart.h"
#include "common/boundedfile.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventcode.h"
#include "common/eventlog.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

// The ten average views, with the counts they show.
struct AverageView {
  // Key of the display value that shows this average.
  const char *name;
  // Member pointer read from the chosen day's record, so one loop can fill all ten views.
  int64_t ErrorDayRecord::*count;
};
constexpr AverageView kAverageViews[] = {
    {"CRCAverageDown", &ErrorDayRecord::CrcDown}, {"CRCAverageUp", &ErrorDayRecord::CrcUp},
    {"FECAverageDown", &ErrorDayRecord::FecDown}, {"FECAverageUp", &ErrorDayRecord::FecUp},
    {"HECAverageDown", &ErrorDayRecord::HecDown}, {"HECAverageUp", &ErrorDayRecord::HecUp},
    {"ESAverageDown", &ErrorDayRecord::EsDown},   {"ESAverageUp", &ErrorDayRecord::EsUp},
    {"SESAverageDown", &ErrorDayRecord::SesDown}, {"SESAverageUp", &ErrorDayRecord::SesUp},
};

// The lines of one day on the text page: caption, downstream count, upstream count.
struct PageLine {
  const char *caption;
  int64_t ErrorDayRecord::*down;
  int64_t ErrorDayRecord::*up;
};
// One line per error kind, each giving the downstream then the upstream rate.
constexpr PageLine kPageLines[] = {
    {"CRC errors per hour: ", &ErrorDayRecord::CrcDown, &ErrorDayRecord::CrcUp},
    {"FEC errors per hour: ", &ErrorDayRecord::FecDown, &ErrorDayRecord::FecUp},
    {"HEC errors per hour: ", &ErrorDayRecord::HecDown, &ErrorDayRecord::HecUp},
    {"ES per hour: ", &ErrorDayRecord::EsDown, &ErrorDayRecord::EsUp},
    {"SES per hour: ", &ErrorDayRecord::SesDown, &ErrorDayRecord::SesUp},
};

// errors1.dat is 1056 bytes; a larger file is not ours.
constexpr qint64 kMaxAveragesBytes = 64 * 1024;

// For example, 5400 recorded seconds give 1.5 hours.
double Hours(const ErrorDayRecord &r) { return r.SecondsRecorded / 3600.0; }

// The ES growth of one sample for the data store: more than a sample can hold counts as 0.
QString IncreaseText(int64_t v) {
  // For example 12 gives "12", while 75, 0 or a negative value each give "0".
  if (v > 60) v = 0;
  return v < 1 ? QStringLiteral("0") : QString::number(v);
}

}  // namespace

// Days keeps the sample series, whose counter states hold the running totals it copies and seeds.
ErrorAverages::ErrorAverages(SampleSeries &series, DisplayValues &display, EventLog &log, const Clock &clock)
    : Days(series), ES(clock, log), display_(display), log_(log), clock_(clock) {}

void ErrorAverages::Load(const QString &folder) {
  // folder_ stays empty until Load runs, and SaveAverages writes nothing while it is empty.
  folder_ = folder;
  ES.Folder = folder;
  const DateTime now = clock_.NowDateTime();
  // The floor of the date-time is today's day, so the chart starts on today.
  ES.Chart().SetESDate(std::floor(now));
  ES.Load();

  const QString path = folder + QLatin1String(kErrorDaysFile);
  const BoundedRead read = ReadRegularFile(path, kMaxAveragesBytes);
  QString problem = read.problem;
  // A missing file is a first start: fresh records, and nothing is logged.
  if (read.status == BoundedRead::Status::Missing) {
    Days.Restore(std::nullopt, now);
  } else if (const auto days = read.Ok() ? DecodeErrorDays(read.data, &problem) : std::nullopt) {
    Days.Restore(days, now);
    Days.RollErrorDays(now);
  } else {
    Days.Restore(std::nullopt, now);
    // Resetting after Restore dates today's record as Today and seeds the running totals at zero.
    Days.ResetAllErrorDays();
    log_.LogMessage(QStringLiteral("Error reading average errors file. Average errors reset."));
    // Kept for the user to look at: the next save must not overwrite it unseen.
    const QString aside = SetFileAside(path);
    // An empty name means the file could not be set aside.
    left_ = aside.isEmpty();
    log_.LogMessage(QStringLiteral("The file ") + path + u' ' + (read.Ok() ? QStringLiteral("is damaged: ") : QString()) +
                    problem +
                    (left_ ? QStringLiteral("; it is left as it is and will not be written over")
                           : QStringLiteral("; it was set aside as ") + aside));
  }
  ShowErrorAverages();
}

bool ErrorAverages::SaveAverages() {
  // left_ keeps the unreadable file from being overwritten for the rest of the run.
  if (folder_.isEmpty() || left_) return false;
  // Makes sure the saved today record carries the latest running totals.
  Days.TakeTotals();
  const QString path = folder_ + QLatin1String(kErrorDaysFile);
  QString error;
  const bool ok = WriteFileAtomically(path, EncodeErrorDays(Days.Days),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
  // Only the first failure in a row is logged; a success clears saveFailed_, so the next failure
  // is logged again.
  if (!ok && !saveFailed_)
    log_.LogMessage(QStringLiteral("Unable to save the average errors to ") + path + QStringLiteral(": ") + error);
  saveFailed_ = !ok;
  return ok;
}

void ErrorAverages::Tick(DateTime now) {
  // The views are refreshed only when a new day actually moved the records.
  if (Days.RollErrorDays(now)) ShowErrorAverages();
}

void ErrorAverages::RecordErroredSeconds(DateTime sampleTime, std::optional<std::pair<int64_t, int64_t>> counters) {
  if (counters) {
    // The pair is (down, up); without counters the ES state's new readings are left as they were.
    ES.State.NewDown = counters->first;
    ES.State.NewUp = counters->second;
  }
  const ESSample s = ES.RecordErroredSeconds(sampleTime);
  // Alerts and the data store see only samples that ES stored.
  if (!s.Stored) return;
  if (CheckAlerts) CheckAlerts(4, s.Up, s.Down);
  if (StoreIncreases) StoreIncreases(IncreaseText(s.IncDown), IncreaseText(s.IncUp));
}

void ErrorAverages::ShowErrorAverages() {
  Days.TakeTotals();
  // Clamped because Choice is a public field that other code can set.
  const int k = std::clamp(Days.Choice, 0, kErrorDayChoices - 1);
  const QStringList entries = Days.Entries();
  display_.Set(QStringLiteral("AverageDateBox"), entries.join(u'\n'));
  display_.Set(QStringLiteral("AverageDateBoxIndex"), QString::number(k));
  // value() returns an empty string if k is beyond the entries.
  display_.Set(QStringLiteral("StartingLabel1"), entries.value(k));
  const ErrorDayRecord &r = Days.Days[size_t(k)];
  for (const AverageView &v : kAverageViews)
    display_.Set(QLatin1String(v.name), r.SecondsRecorded ? RateText(r.*v.count, Hours(r)) : QStringLiteral("0"));
  if (r.SecondsRecorded && SummaryRates) SummaryRates(RateText(r.EsDown, Hours(r)), RateText(r.EsUp, Hours(r)));
  // The chosen day's errored-seconds totals come from the history, not from the averages record.
  const auto [down, up] = ES.DayTotals(k);
  display_.Set(QStringLiteral("ESTotalDown"), QString::number(down));
  display_.Set(QStringLiteral("ESTotalUp"), QString::number(up));
  const ErrorDayRecord &today = Days.Days[0];
  // With no time recorded today, the "ES" text is not touched.
  if (today.SecondsRecorded)
    display_.Set(QStringLiteral("ES"), QStringLiteral("ES/hour (Down/Up): ") + RateText(today.EsDown, Hours(today)) +
                                           QStringLiteral(" / ") + RateText(today.EsUp, Hours(today)));
  display_.Set(QStringLiteral("AveragesText"), AveragesText());
}

QString ErrorAverages::ClipboardText() const {
  const auto shown = [this](const char *name) { return display_.Text(QLatin1String(name)); };
  QString day = shown("StartingLabel1");
  // "Today" is replaced by the date so that the copied text stands on its own.
  if (day == u"Today") day = FormatDate(Days.Today);
  const auto rates = [&shown](const char *caption, const char *down, const char *up) {
    return QLatin1String(caption) + shown(down) + QStringLiteral(" Down,  ") + shown(up) + QStringLiteral(" Up");
  };
  const QStringList lines{
      QStringLiteral("Average error rates for ") + day,
      QString(),
      rates("CRC erors per hour:  ", "CRCAverageDown", "CRCAverageUp"),
      rates("FEC erors per hour:  ", "FECAverageDown", "FECAverageUp"),
      rates("HEC erors per hour:  ", "HECAverageDown", "HECAverageUp"),
      rates("ES per hour:         ", "ESAverageDown", "ESAverageUp"),
      rates("SES per hour:        ", "SESAverageDown", "SESAverageUp"),
      QStringLiteral("Total ES in the day: ") + shown("ESTotalDown") + QStringLiteral(" Down, ") + shown("ESTotalUp") +
          QStringLiteral(" Up")};
  return lines.join(u'\n');
}

QString ErrorAverages::AveragesText() const {
  QStringList lines{QStringLiteral("Average error rates by day"), QString()};
  for (int i = 0; i < kErrorDayCount; ++i) {
    const ErrorDayRecord &r = Days.Days[size_t(i)];
    // A record with no day is shown under the date it would have, for example Today minus 2 for
    // the third record.
    lines << FormatDate(r.Day != 0 ? r.Day : Days.Today - i);
    if (r.HasData()) {
      const double hours = Hours(r);
      for (const PageLine &l : kPageLines)
        lines << QLatin1String(l.caption) + RateText(r.*l.down, hours) + QStringLiteral(" Down, ") +
                     RateText(r.*l.up, hours) + QStringLiteral(" Up");
      const auto [down, up] = ES.DayTotals(i);
      lines << QStringLiteral("Total ES in the day: ") + QString::number(down) + QStringLiteral(" Down, ") +
                   QString::number(up) + QStringLiteral(" Up");
    } else {
      lines << QStringLiteral("No Data");
    }
    // A blank line follows each day.
    lines << QString();
  }
  return lines.join(u'\n');
}

void ErrorAverages::ErrorResetButton1Click() {
  // Also dates today's record and restarts the running totals at zero.
  Days.ResetAllErrorDays();
  log_.LogEvent(ev::AverageErrorDataReset);
  ShowErrorAverages();
}

void ErrorAverages::ResetTodayButtonClick() {
  // Resetting record 0 reseeds the running totals, so today's counting starts again from zero.
  Days.ResetErrorDay(0);
  ShowErrorAverages();
}

void ErrorAverages::AverageDateBoxChange(int index) {
  // Any index outside the choices falls back to 0, which is "Today".
  Days.Choice = index >= 0 && index < kErrorDayChoices ? index : 0;
  ShowErrorAverages();
}

void ErrorAverages::DaysAgoEditChange(int daysAgo) {
  // Kept within the saved days; daysAgo 2 dates the chart to today's day minus 2.
  daysAgo = std::clamp(daysAgo, 0, TTraffic::kESSavedDays - 1);
  ES.Chart().SetDaysAgo(uint8_t(daysAgo));
  ES.Chart().SetESDate(std::floor(clock_.NowDateTime()) - daysAgo);
}

void ErrorAverages::ApplyChartScale(bool setMax, int maxIndex) {
  TTraffic &chart = ES.Chart();
  chart.SetAutoscale(!setMax);
  // A negative index gives the first value and a large one the last, so an index of 20 gives 4000;
  // autoscale is off only when a maximum is set.
  if (setMax) chart.SetHourlyMaxY(uint16_t(kESMaxValues[std::clamp<size_t>(size_t(std::max(maxIndex, 0)), 0, std::size(kESMaxValues) - 1)]));
}

}  // namespace quellar
