#include "traffic/trafficaccount.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

#include "charts/linechart.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/numbers.h"
#include "services/eventlog.h"
#include "settings/atomicfile.h"
#include "traffic/trafficcounters.h"

namespace quellar {

namespace {

constexpr double kMB = 1000000.0;

// MB, rounded to the nearest whole MB with halves to even.
int64_t WholeMB(int64_t bytes) { return RoundHalfEven(double(bytes) / kMB); }

std::optional<int64_t> WholeNumber(const QString &text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}


// The [traffic] section of an INI text: key -> value. nullopt when the section is missing.
std::optional<QHash<QString, QString>> TrafficSection(const QByteArray &text) {
  QHash<QString, QString> keys;
  bool inSection = false, found = false;
  for (QString line : QString::fromUtf8(text).split(u'\n')) {
    line = line.trimmed();
    if (line.startsWith(u'[')) {
      inSection = line.compare(u"[traffic]", Qt::CaseInsensitive) == 0;
      found = found || inSection;
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!inSection || eq <= 0) continue;
    keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  if (!found) return std::nullopt;
  return keys;
}

}  // namespace

QString FormatTraffic(int64_t bytes) {
  float v = float(double(bytes) / kMB);
  QString unit = QStringLiteral("MB"), unit2 = QStringLiteral("MiB");
  float binary = 0;
  if (v >= 1000.0f) {
    v /= 1000.0f;
    unit = QStringLiteral("GB"), unit2 = QStringLiteral("GiB");
    binary = float(v / 1.073741824);
  } else {
    binary = float(v / 1.048576);
  }
  return FormatFixed(v, 2) + u' ' + unit + QStringLiteral(" (") + FormatFixed(binary, 2) + u' ' + unit2 + u')';
}

TrafficAccount::TrafficAccount(EventLog &log, const Clock &clock, TLinechart &perMinute, DisplayValues &display)
    : log_(log), clock_(clock), perMinute_(perMinute), display_(display), chart_(std::make_unique<TTraffic>(clock)) {
  // Designer values of the traffic chart.
  chart_->SetGraphType(utDaily);
  chart_->SetXOffset(46);
  chart_->SetYOffset(50);
  chart_->SetFirstMonth(fmAug);
  chart_->SetFirstYear(2012);
  chart_->SetLegendPosition(lptLeft);
  chart_->SetHourlyMaxY(10);
}

TrafficAccount::~TrafficAccount() = default;

TrafficCommandOptions TrafficAccount::CommandOptions() const {
  TrafficCommandOptions t;
  t.MonitorTrafficBox = Options.MonitorTrafficBox;
  t.CommandGroup = Options.CommandGroup;
  t.InterfaceGroup = Options.InterfaceGroup;
  t.OtherInterfaceEdit = Options.OtherInterfaceEdit;
  t.ReverseBox = Options.ReverseBox;
  return t;
}

// ---------------------------------------------------------------------------------------------
// Reading the counters and one accounting step

void TrafficAccount::ReadCounters(const QString &output, bool thomson) {
  QString text = output;
  text.remove(u'\r');
  const QStringList lines = text.split(u'\n');
  TrafficSource source;
  const int command = std::clamp(Options.CommandGroup, 0, kTrafficCommandCount - 1);
  source.Layout = LayoutOfCommand(QString::fromLatin1(kTrafficCommands[size_t(command)]), thomson);
  if (!thomson) {
    const int iface = std::clamp(Options.InterfaceGroup, 0, kInterfaceCount - 1);
    source.Interface =
        iface == kInterfaceOther ? Options.OtherInterfaceEdit : QString::fromLatin1(kInterfaces[size_t(iface)]);
    source.Reverse = Options.ReverseBox;
  }
  if (const auto counters = ReadTrafficCounters(lines, source)) {
    CurDown = counters->Received;
    CurUp = counters->Sent;
  }
}

std::pair<int, int> TrafficAccount::ChartCurrentMonth() const { return chart_->MonthOfSlot(12); }

bool TrafficAccount::AlignMonth(int year, int month) {
  const auto [lastYear, lastMonth] = ChartCurrentMonth();
  const int elapsed = (year * 12 + month) - (lastYear * 12 + lastMonth);
  if (elapsed <= 0) return false;
  // Thirteen shifts empty every month and the previous month's days; more change nothing.
  for (int n = 0; n < std::min(elapsed, 13); ++n) chart_->NewMonth();
  chart_->SetFirstMonth(TMonths(month % 12));  // the month after `month`
  chart_->SetFirstYear(uint16_t(month == 12 ? year : year - 1));
  chart_->ClearDays();
  CurrentMonth = month;
  return true;
}

void TrafficAccount::UpdateTraffic(DateTime sampleTime, int periodSeconds) {
  const QDate date = ToQDateTime(sampleTime).date();
  const int day = date.day(), month = date.month(), year = date.year();

  if (LastUp == 0 && LastDown == 0) {
    // No reference yet: this reading becomes it.
    LastUp = CurUp;
    LastDown = CurDown;
    DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
    AlignMonth(year, month);
    CurrentDay = day;
    CurrentMonth = month;
    return;
  }

  const auto [chartYear, chartMonth] = ChartCurrentMonth();
  const int monthsElapsed = (year * 12 + month) - (chartYear * 12 + chartMonth);
  if (monthsElapsed > 0) {
    AlignMonth(year, month);
    limitWarned_ = false;
    CurrentDay = day;
    DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
  } else if (monthsElapsed == 0 && day > CurrentDay) {
    CurrentDay = day;
    DailyUp = DailyDown = 0;
  }
  // An earlier day or month (the clock was set back): the traffic keeps counting into the
  // day and month already shown until the clock catches up, so no stored month is lost.

  auto grow = [](int64_t now, int64_t &last) -> int64_t {
    if (now < last) {  // the counter restarted or wrapped: this sample's growth is lost
      if (now > 0) last = now;
      return 0;
    }
    const int64_t growth = now - last;
    last = now;
    return growth;
  };
  const int64_t upGrowth = grow(CurUp, LastUp);
  const int64_t downGrowth = grow(CurDown, LastDown);
  DailyUp += upGrowth;
  DailyDown += downGrowth;
  MonthlyUp += upGrowth;
  MonthlyDown += downGrowth;

  chart_->SetDayTraffic(0, CurrentDay, WholeMB(DailyUp), WholeMB(DailyDown));
  chart_->SetMonthTraffic(12, WholeMB(MonthlyUp), WholeMB(MonthlyDown));
  ShowLabels();
  CheckLimit();

  double factor = 0.0;
  if (periodSeconds > 0)
    factor = 60.0 / periodSeconds / 1000.0;
  else
    log_.LogMessage(QStringLiteral("***Sample rate value equals zero (should be impossible) - 3"));
  perMinute_.AddPoint(false, sampleTime, float(upGrowth * factor), float(downGrowth * factor));

  UpdateBillingTotals(sampleTime);
}

void TrafficAccount::UpdateBillingTotals(DateTime sampleTime) {
  const QDate date = ToQDateTime(sampleTime).date();
  const int day = date.day();
  const QDate previous = date.addMonths(-1);
  const int b = std::clamp(Options.DayEdit, 1, 31);
  // A billing day past the end of a shorter month starts that billing month on its last day.
  const int startThis = std::min(b, date.daysInMonth());
  const int startPrevious = std::min(b, previous.daysInMonth());
  int64_t up = 0, down = 0;
  auto add = [&](int chartMonth, int from, int to) {
    for (int d = from; d <= to; ++d) {
      int64_t u = 0, w = 0;
      chart_->GetDayTraffic(chartMonth, d, u, w);
      up += u, down += w;
    }
  };
  if (day < startThis) {
    add(1, startPrevious, 31);
    add(0, 1, day);
  } else {
    add(0, startThis, day);
  }
  chart_->SetBillingDay(uint8_t(b));
  chart_->SetUpString(FormatFixed(up / 1000.0, 2) + QStringLiteral(" GB"));
  chart_->SetDownString(FormatFixed(down / 1000.0, 2) + QStringLiteral(" GB"));
  chart_->SetTotalString(FormatFixed((up + down) / 1000.0, 2) + QStringLiteral(" GB"));
}

void TrafficAccount::ApplyTrafficLimit() {
  if (!Options.LimitWarningBox) {
    chart_->SetMonthlyLimit(0);
    return;
  }
  const auto limit = WholeNumber(Options.LimitEdit);
  chart_->SetMonthlyLimit(uint16_t(std::clamp<int64_t>(limit.value_or(0), 0, 65535)));
  chart_->SetMonthlyLimitDownOnly(Options.DownonlyButton);
}

// The limit line shows the limit; the event log says once a month when it is reached.
void TrafficAccount::CheckLimit() {
  const uint16_t limit = chart_->MonthlyLimit();
  if (!Options.LimitWarningBox || limit == 0 || limitWarned_) return;
  const int64_t used = Options.DownonlyButton ? MonthlyDown : MonthlyUp + MonthlyDown;
  if (used < int64_t(limit) * 1000 * 1000000) return;
  limitWarned_ = true;
  log_.LogMessage(QStringLiteral("Monthly traffic limit of %1 GB reached (%2 this month)")
                      .arg(limit)
                      .arg(FormatTraffic(used)));
}

void TrafficAccount::ApplyOptions() {
  ApplyTrafficLimit();
  chart_->SetShowBilling(Options.ShowBillingBox);
  if (Options.View == TrafficView::PerMonth) chart_->SetGraphType(utMonthly);
  else if (Options.View == TrafficView::PerDay) chart_->SetGraphType(utDaily);
  perMinute_.SetPlotUpstream(Options.TUpBox);
  perMinute_.SetPlotDownstream(Options.TDownBox);
  // The traffic graphs and the raw output are shown only while traffic is monitored.
  display_.SetVisible(QStringLiteral("TrafficTab"), Options.MonitorTrafficBox);
  display_.SetVisible(QStringLiteral("TelnetTrafficTab"), Options.MonitorTrafficBox);
  UpdateBillingTotals(clock_.NowDateTime());
}

void TrafficAccount::ShowLabels() {
  display_.Set(QStringLiteral("UpDay"), FormatTraffic(DailyUp));
  display_.Set(QStringLiteral("DownDay"), FormatTraffic(DailyDown));
  display_.Set(QStringLiteral("UpMonth"), FormatTraffic(MonthlyUp));
  display_.Set(QStringLiteral("DownMonth"), FormatTraffic(MonthlyDown));
}

void TrafficAccount::ClearLabels() {
  for (const char *name : {"UpDay", "DownDay", "UpMonth", "DownMonth"}) display_.Set(QString::fromLatin1(name), {});
}

void TrafficAccount::ResetDayButtonClick() {
  chart_->SetDayTraffic(0, CurrentDay, 0, 0);
  int64_t up = 0, down = 0;
  for (int d = 1; d <= CurrentDay; ++d) {
    int64_t u = 0, w = 0;
    chart_->GetDayTraffic(0, d, u, w);
    up += u, down += w;
  }
  chart_->SetMonthTraffic(12, up, down);
  MonthlyUp = up * 1000000;
  MonthlyDown = down * 1000000;
  display_.Set(QStringLiteral("UpDay"), {});
  display_.Set(QStringLiteral("DownDay"), {});
  display_.Set(QStringLiteral("UpMonth"), FormatTraffic(MonthlyUp));
  display_.Set(QStringLiteral("DownMonth"), FormatTraffic(MonthlyDown));
  DailyUp = DailyDown = 0;
  log_.LogEvent(ev::ResetDayTraffic);
}

void TrafficAccount::ResetMonthButtonClick() {
  chart_->SetMonthTraffic(12, 0, 0);
  ClearLabels();
  DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
  limitWarned_ = false;
  log_.LogEvent(ev::ResetMonthTraffic);
}

// ---------------------------------------------------------------------------------------------
// traffic.ini and traffic.txt

QByteArray TrafficAccount::IniText() const {
  const TrafficOptions &o = Options;
  const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  const int command = std::clamp(o.CommandGroup, 0, kTrafficCommandCount - 1);
  const int iface = std::clamp(o.InterfaceGroup, 0, kInterfaceCount - 1);
  const std::pair<const char *, QString> keys[] = {
      {"Traffic command", QString::fromLatin1(kTrafficCommands[size_t(command)])},
      {"Traffic interface", QString::fromLatin1(kInterfaces[size_t(iface)])},
      {"Monitor traffic", b(o.MonitorTrafficBox)},
      {"GraphType", QString::number(int(o.View))},
      {"Other interface", o.OtherInterfaceEdit},
      {"Limit warning", b(o.LimitWarningBox)},
      {"Download only", b(o.DownonlyButton)},
      {"Limit", o.LimitEdit},
      {"Billing day", QString::number(o.DayEdit)},
      {"Billing data", b(o.ShowBillingBox)},
      {"Up", QString::number(LastUp)},
      {"Down", QString::number(LastDown)},
      {"DailyUpValue", QString::number(DailyUp)},
      {"DailyDownValue", QString::number(DailyDown)},
      {"MonthlyUpValue", QString::number(MonthlyUp)},
      {"MonthlyDownValue", QString::number(MonthlyDown)},
      {"First month", QString::number(int(chart_->FirstMonth()) + 1)},
      {"Current day", QString::number(CurrentDay)},
      {"NewDataFile", QStringLiteral("1")},
  };
  QString text = QStringLiteral("[traffic]\n");
  for (const auto &[key, value] : keys) {
    QString clean = value;
    clean.remove(u'\n').remove(u'\r');  // one value, one line
    text += QString::fromLatin1(key) + u'=' + clean + u'\n';
  }
  return text.toUtf8();
}

bool TrafficAccount::Save(const QString &configDir) {
  QString error;
  bool ok = WriteFileAtomically(configDir + QLatin1String(kTrafficIniFile), IniText(),
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
  if (!ok && !saveFailed_) log_.LogMessage(QStringLiteral("Unable to save traffic settings: ") + error);
  if (ok) {
    ok = WriteFileAtomically(configDir + QLatin1String(kTrafficTextFile), chart_->TrafficText(),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
    if (!ok && !saveFailed_) log_.LogMessage(QStringLiteral("Unable to save traffic monitoring data"));
  }
  saveFailed_ = !ok;
  return ok;
}

bool TrafficAccount::LoadIni(const QString &path, bool *newDataFile) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const auto section = TrafficSection(file.readAll());
  if (!section) return false;
  const QHash<QString, QString> &k = *section;
  auto text = [&](const char *key, const QString &fallback) { return k.value(QString::fromLatin1(key), fallback); };
  bool bad = false;
  auto number = [&](const char *key, int64_t fallback) -> int64_t {
    if (!k.contains(QString::fromLatin1(key))) return fallback;
    const auto v = WholeNumber(k.value(QString::fromLatin1(key)));
    if (!v) bad = true;
    return v.value_or(fallback);
  };
  const QDate today = ToQDateTime(clock_.NowDateTime()).date();

  TrafficOptions o = Options;
  const QString command = text("Traffic command", QStringLiteral("ifconfig"));
  o.CommandGroup = 0;
  for (int i = 0; i < kTrafficCommandCount; ++i)
    if (command == QLatin1String(kTrafficCommands[size_t(i)])) o.CommandGroup = i;
  const QString iface = text("Traffic interface", QStringLiteral("ppp***"));
  o.InterfaceGroup = 0;
  for (int i = 0; i < kInterfaceCount; ++i)
    if (iface == QLatin1String(kInterfaces[size_t(i)])) o.InterfaceGroup = i;
  o.MonitorTrafficBox = number("Monitor traffic", 0) != 0;
  o.View = TrafficView(std::clamp<int64_t>(number("GraphType", 1), 0, 2));
  o.OtherInterfaceEdit = text("Other interface", {});
  o.LimitWarningBox = number("Limit warning", 0) != 0;
  o.DownonlyButton = number("Download only", 0) != 0;
  o.LimitEdit = text("Limit", QStringLiteral("0"));
  o.DayEdit = int(std::clamp<int64_t>(number("Billing day", 1), 1, 31));
  o.ShowBillingBox = number("Billing data", 0) != 0;
  const int64_t lastUp = number("Up", 0), lastDown = number("Down", 0);
  const int64_t dailyUp = number("DailyUpValue", 0), dailyDown = number("DailyDownValue", 0);
  const int64_t monthlyUp = number("MonthlyUpValue", 0), monthlyDown = number("MonthlyDownValue", 0);
  const int firstMonth = int(std::clamp<int64_t>(number("First month", today.month()), 1, 12));
  const int currentDay = int(std::clamp<int64_t>(number("Current day", 1), 1, 31));
  *newDataFile = number("NewDataFile", 0) != 0;
  if (bad || lastUp < 0 || lastDown < 0 || dailyUp < 0 || dailyDown < 0 || monthlyUp < 0 || monthlyDown < 0)
    return false;

  Options = o;
  LastUp = lastUp, LastDown = lastDown;
  DailyUp = dailyUp, DailyDown = dailyDown;
  MonthlyUp = monthlyUp, MonthlyDown = monthlyDown;
  CurrentDay = currentDay;
  CurrentMonth = firstMonth == 1 ? 12 : firstMonth - 1;
  // The stored month lies within the last year: this year, or last year when it is later
  // than the current month.
  const int storedYear = CurrentMonth <= today.month() ? today.year() : today.year() - 1;
  chart_->SetFirstMonth(TMonths(firstMonth - 1));
  chart_->SetFirstYear(uint16_t(CurrentMonth == 12 ? storedYear : storedYear - 1));
  return true;
}

void TrafficAccount::LoadOldKeys(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const auto section = TrafficSection(file.readAll());
  if (!section) return;
  auto mb = [&](const QString &key) { return WholeNumber(section->value(key, QStringLiteral("0"))).value_or(0); };
  for (int n = 1; n <= 12; ++n)
    chart_->SetMonthTraffic(n, mb(QStringLiteral("Month%1up").arg(n)), mb(QStringLiteral("Month%1down").arg(n)));
  for (int n = 1; n <= 31; ++n) {
    chart_->SetDayTraffic(0, n, mb(QStringLiteral("Day%1up").arg(n)), mb(QStringLiteral("Day%1down").arg(n)));
    chart_->SetDayTraffic(1, n, 0, 0);
  }
}

void TrafficAccount::Load(const QString &configDir) {
  const QString iniPath = configDir + QLatin1String(kTrafficIniFile);
  const QString textPath = configDir + QLatin1String(kTrafficTextFile);
  const QDate today = ToQDateTime(clock_.NowDateTime()).date();
  bool newDataFile = false;
  bool haveIni = QFileInfo::exists(iniPath);
  if (haveIni && !LoadIni(iniPath, &newDataFile)) {
    const QString aside = SetFileAside(iniPath);
    log_.LogMessage(QStringLiteral("Unable to read the saved traffic settings (") + iniPath +
                    (aside.isEmpty() ? QStringLiteral("); the traffic totals start again")
                                     : QStringLiteral("); it was set aside as ") + aside +
                                           QStringLiteral(" and the traffic totals start again")));
    haveIni = false;
    LastUp = LastDown = DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
  }

  if (!haveIni) {
    ResetMonthButtonClick();
    const int first = today.month() == 12 ? 1 : today.month() + 1;
    chart_->SetFirstMonth(TMonths(first - 1));
    chart_->SetFirstYear(uint16_t(today.month() == 12 ? today.year() : today.year() - 1));
    CurrentMonth = today.month();
    CurrentDay = today.day();
  } else {
    if (newDataFile) {
      QFile file(textPath);
      if (file.exists()) {
        const bool opened = file.open(QIODevice::ReadOnly);
        const bool read = opened && chart_->RestoreTrafficText(file.readAll());
        file.close();
        if (!read) {
          chart_->ClearAllTraffic();
          const QString aside = SetFileAside(textPath);
          log_.LogMessage(QStringLiteral("Unable to restore saved traffic monitoring data") +
                          (aside.isEmpty() ? QString() : QStringLiteral(" (set aside as ") + aside + u')'));
        }
      }
    } else {
      LoadOldKeys(iniPath);
    }
    if (!AlignMonth(today.year(), today.month())) {
      if (CurrentDay != today.day()) DailyUp = DailyDown = 0;
    } else {
      // The month changed while the program was not running.
      DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
    }
    CurrentMonth = today.month();
    CurrentDay = today.day();
    ShowLabels();
  }
  ApplyOptions();
}

}  // namespace quellar
