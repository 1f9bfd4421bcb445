#include "history/eshistory.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "charts/trafficchart.h"
#include "common/boundedfile.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {
// The history file is about 10 KB; anything far larger is not ours.
constexpr qint64 kMaxHistoryBytes = 1 << 20;
}  // namespace

ESHistory::ESHistory(const Clock &clock, EventLog &log)
    : clock_(clock), log_(log), chart_(std::make_unique<TTraffic>(clock)) {
  TTraffic &c = *chart_;
  c.SetGraphType(utHourly);
  c.SetXOffset(44);
  c.SetYOffset(50);
  c.SetFirstMonth(fmJan);
  c.SetFirstYear(2012);
  c.SetHourlyMaxY(10);
  c.SetLegendPosition(lptRight);
}

ESHistory::~ESHistory() = default;

// A counter that went down within the hour restarted: its new value is what it counted since.
uint16_t ESHistory::SameHour(int64_t now, int64_t old, uint16_t stored) const {
  if (now < old) return now != 0 ? uint16_t(now + stored) : stored;
  return uint16_t(now + stored - old);
}

// The sample's hour follows the last stored hour directly. On the day the clocks go forward
// the hour that does not exist is skipped, so 01:xx and 03:xx are one hour apart.
bool ESHistory::NextHour(const QDate &date, int hour) const {
  const QDate last(State.LastYear, State.LastMonth, State.LastDay);
  const int64_t clockHours = last.daysTo(date) * 24 + hour - State.LastHour;
  if (clockHours == 1) return true;
  const QDateTime from(last, QTime(State.LastHour, 0));
  const QDateTime to(date, QTime(hour, 0));
  return from.isValid() && to.isValid() && from.secsTo(to) == 3600;
}

ESSample ESHistory::RecordErroredSeconds(DateTime sampleTime) {
  const QDateTime t = ToQDateTime(sampleTime);
  const QDate date = t.date();
  const int hour = t.time().hour();
  ESState &s = State;
  const QDate last(s.LastYear, s.LastMonth, s.LastDay);
  // Nothing stored yet (or a last date that is no date): this sample only sets the base.
  bool store = s.LastDay != 0 && last.isValid() && s.LastHour >= 0 && s.LastHour <= 23;
  uint16_t u = 0, d = 0;
  int slotHour = hour;  // the hour whose slot of day 0 takes this sample's errored seconds
  // Across a day: a counter below its previous value restarted, and its value is the count.
  const auto across = [](int64_t now, int64_t old) { return now < old ? uint16_t(now) : uint16_t(now - old); };
  const bool behind = store && (date < last || (date == last && hour < s.LastHour));
  if (!behind) clockBehind_ = false;
  if (behind) {
    // The clock was set back behind the last stored hour. Nothing moves and nothing is
    // cleared: the errored seconds go on counting into that hour until the clock catches up.
    uint16_t u0 = 0, d0 = 0;
    chart_->GetHourES(0, s.LastHour + 1, u0, d0);
    u = SameHour(s.NewUp, s.OldUp, u0);
    d = SameHour(s.NewDown, s.OldDown, d0);
    slotHour = s.LastHour;
    if (!std::exchange(clockBehind_, true))
      log_.LogMessage(QStringLiteral("The clock is behind the last errored seconds stored (") +
                      FormatDate(ToDateTime(QDateTime(last, QTime(0, 0)))) +
                      QStringLiteral(" %1:00").arg(s.LastHour, 2, 10, QLatin1Char('0')) +
                      QStringLiteral("); the history is kept and errored seconds are added to that hour until "
                                     "the clock catches up"));
  } else if (store) {
    if (date == last) {
      if (hour == s.LastHour) {
        uint16_t u0 = 0, d0 = 0;
        chart_->GetHourES(0, hour + 1, u0, d0);
        u = SameHour(s.NewUp, s.OldUp, u0);
        d = SameHour(s.NewDown, s.OldDown, d0);
      } else if (NextHour(date, hour)) {
        u = uint16_t(s.NewUp - s.OldUp);
        d = uint16_t(s.NewDown - s.OldDown);
      }
    } else if (date.year() == last.year() && date.month() == last.month()) {
      chart_->ShiftESDays(int(last.daysTo(date)));
      chart_->SetESDate(sampleTime);
      if (NextHour(date, hour)) u = across(s.NewUp, s.OldUp), d = across(s.NewDown, s.OldDown);
    } else {
      // The finished month is kept aside before the days move on.
      const QString copy = Folder + QLatin1String(kESEndOfMonthFile);
      QString error;
      if (!WriteFileAtomically(copy, chart_->ESText(clock_.NowDateTime()),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        log_.LogMessage(QStringLiteral("Unable to save ") + copy + QStringLiteral(": ") + error);
      chart_->SetESDate(sampleTime);
      const int64_t n = last.daysTo(date);
      if (n < 100) {
        chart_->ShiftESDays(int(n));
        if (NextHour(date, hour)) u = across(s.NewUp, s.OldUp), d = across(s.NewDown, s.OldDown);
      } else {
        // Too long ago: every stored day has gone, and this sample's counters become the base
        // of the next.
        chart_->ClearES();
        store = false;
      }
    }
  }
  ESSample out;
  if (store) {
    if (u > TTraffic::kMaxHourES) {
      u = 0;
      log_.LogMessage(QStringLiteral("Impossible upstream ES value reported. Value set to zero."));
    }
    if (d > TTraffic::kMaxHourES) {
      d = 0;
      log_.LogMessage(QStringLiteral("Impossible downstream ES value reported. Value set to zero."));
    }
    chart_->SetHourES(0, slotHour + 1, u, d);
    out.Up = u, out.Down = d;
    out.Stored = true;
    out.IncUp = s.NewUp - s.OldUp;
    out.IncDown = s.NewDown - s.OldDown;
  }
  s.OldUp = s.NewUp;
  s.OldDown = s.NewDown;
  if (!behind) s.LastYear = date.year(), s.LastMonth = date.month(), s.LastDay = date.day(), s.LastHour = hour;
  return out;
}

bool ESHistory::LoadFile(const QString &path) {
  const BoundedRead read = ReadRegularFile(path, kMaxHistoryBytes);
  if (read.Ok() && chart_->RestoreESText(read.data)) return true;
  chart_->ClearES();
  // Say what really happened: only a file that was read and did not make sense may be damaged.
  if (read.Ok())
    log_.LogMessage(QStringLiteral("File \"") + path + QStringLiteral("\" may be corrupted. Unable to read."));
  else
    log_.LogMessage(QStringLiteral("File \"") + path + QStringLiteral("\" ") + read.problem +
                    QStringLiteral(". The errored seconds history starts empty."));
  // Kept for the user to look at: the next save must not overwrite it unseen.
  const QString aside = SetFileAside(path);
  left_ = aside.isEmpty();
  log_.LogMessage(left_ ? QStringLiteral("The unreadable file is left as it is and will not be written over")
                        : QStringLiteral("The unreadable file was set aside as ") + aside);
  return false;
}

bool ESHistory::Load() {
  for (const char *name : {kESHistoryFile, kOldESHistoryFile}) {
    const QString path = Folder + QLatin1String(name);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) return LoadFile(path);
  }
  return true;
}

bool ESHistory::Save() {
  if (left_) return false;
  const QString path = Folder + QLatin1String(kESHistoryFile);
  QString error;
  const bool ok = WriteFileAtomically(path, chart_->ESText(clock_.NowDateTime()),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
  if (!ok && !saveFailed_)
    log_.LogMessage(QStringLiteral("Unable to save the errored seconds history to ") + path + QStringLiteral(": ") + error);
  saveFailed_ = !ok;
  if (ok) {
    const QString old = Folder + QLatin1String(kOldESHistoryFile);
    if (QFileInfo(old).isFile()) QFile::remove(old);
  }
  return ok;
}

std::pair<int64_t, int64_t> ESHistory::DayTotals(int daysAgo) const {
  int64_t down = 0, up = 0;
  for (int h = 1; h <= 24; ++h) {
    uint16_t u = 0, d = 0;
    chart_->GetHourES(daysAgo, h, u, d);
    up += u, down += d;
  }
  return {down, up};
}

}  // namespace quellar
