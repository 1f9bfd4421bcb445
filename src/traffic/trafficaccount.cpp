#include "traffic/trafficaccount.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <climits>
#include <cmath>
#include <limits>

#include "charts/linechart.h"
#include "common/boundedfile.h"
#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "common/numbers.h"
#include "settings/atomicfile.h"
#include "settings/inisection.h"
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


// traffic.ini is a few hundred bytes and traffic.txt a few kilobytes; anything far larger
// is not ours.
constexpr qint64 kMaxTrafficFileBytes = 64 * 1024;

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

  if (LastUp == 0 && LastDown == 0) {
    // No reference yet: this reading becomes it. The day's and month's totals stay what
    // they are (what the chart shows of them), to be added to from the next sample on.
    LastUp = CurUp;
    LastDown = CurDown;
    return;
  }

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
  // A file that could not be read at start-up and could not be set aside either is never
  // written over: the start-up message said so, and it stays for the user to look at.
  QString error;
  bool ok = !iniLeft_ && WriteFileAtomically(configDir + QLatin1String(kTrafficIniFile), IniText(),
                                             QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
  if (!ok && !iniLeft_ && !saveFailed_) log_.LogMessage(QStringLiteral("Unable to save traffic settings: ") + error);
  if (ok || iniLeft_) {
    const bool text = !textLeft_ && WriteFileAtomically(configDir + QLatin1String(kTrafficTextFile), chart_->TrafficText(),
                                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
    if (!text && !textLeft_ && !saveFailed_) log_.LogMessage(QStringLiteral("Unable to save traffic monitoring data"));
    ok = ok && text;
  }
  saveFailed_ = !ok && !iniLeft_ && !textLeft_;
  return ok;
}

// A traffic file that cannot be read is moved out of the way, so that no save overwrites it
// before the user has seen it; one that cannot even be moved is left and never written.
void TrafficAccount::SetAside(const QString &path, const QString &message, bool &left) {
  const QString aside = SetFileAside(path);
  left = aside.isEmpty();
  log_.LogMessage(message + (left ? QStringLiteral(". It is left as it is and will not be written over")
                                  : QStringLiteral(". It was set aside as ") + aside));
}

std::optional<QByteArray> TrafficAccount::ReadTrafficFile(const QString &path, const QString &failure, bool &left) {
  const BoundedRead read = ReadRegularFile(path, kMaxTrafficFileBytes);
  if (read.Ok()) return read.data;
  if (read.status != BoundedRead::Status::Missing) SetAside(path, failure + path + u' ' + read.problem, left);
  return std::nullopt;
}

bool TrafficAccount::LoadText(const QString &path) {
  const QString failure = QStringLiteral("Unable to restore saved traffic monitoring data: ");
  const std::optional<QByteArray> text = ReadTrafficFile(path, failure, textLeft_);
  if (!text) return false;
  if (chart_->RestoreTrafficText(*text)) return true;
  chart_->ClearAllTraffic();
  SetAside(path, failure + path + QStringLiteral(" is not a traffic data file (31 lines of six whole numbers)"),
           textLeft_);
  return false;
}

// The readings, options and totals of traffic.ini, value by value: a value that cannot be read
// takes its default and is named in one message. A total that cannot be read is taken from
// the chart's days and months once traffic.txt is in (*dailyFromChart, *monthlyFromChart).
void TrafficAccount::ApplyIni(IniSection &k, const QDate &today, const QDate &savedOn, bool *dailyFromChart,
                              bool *monthlyFromChart) {
  constexpr qint64 kMaxBytes = std::numeric_limits<qint64>::max();
  TrafficOptions &o = Options;
  const QString command = k.Text("Traffic command", QStringLiteral("ifconfig"));
  o.CommandGroup = 0;
  for (int i = 0; i < kTrafficCommandCount; ++i)
    if (command == QLatin1String(kTrafficCommands[size_t(i)])) o.CommandGroup = i;
  const QString iface = k.Text("Traffic interface", QStringLiteral("ppp***"));
  o.InterfaceGroup = 0;
  for (int i = 0; i < kInterfaceCount; ++i)
    if (iface == QLatin1String(kInterfaces[size_t(i)])) o.InterfaceGroup = i;
  o.MonitorTrafficBox = k.Bool("Monitor traffic", false);
  o.View = TrafficView(std::clamp<qint64>(k.Number("GraphType", INT_MIN, INT_MAX).value_or(1), 0, 2));
  o.OtherInterfaceEdit = k.Text("Other interface", {});
  o.LimitWarningBox = k.Bool("Limit warning", false);
  o.DownonlyButton = k.Bool("Download only", false);
  o.LimitEdit = k.Text("Limit", QStringLiteral("0"));
  o.DayEdit = int(std::clamp<qint64>(k.Number("Billing day", INT_MIN, INT_MAX).value_or(1), 1, 31));
  o.ShowBillingBox = k.Bool("Billing data", false);

  // The readings are the reference of the next sample's growth: without both there is none.
  const std::optional<qint64> up = k.Number("Up", 0, kMaxBytes), down = k.Number("Down", 0, kMaxBytes);
  LastUp = up && down ? *up : 0;
  LastDown = up && down ? *down : 0;
  const auto total = [&](const char *key, bool *fromChart) {
    const std::optional<QString> raw = k.Raw(key);
    const std::optional<qint64> v = k.Number(key, 0, kMaxBytes);
    if (!v && raw && !raw->isEmpty()) *fromChart = true;
    return v.value_or(0);
  };
  DailyUp = total("DailyUpValue", dailyFromChart);
  DailyDown = total("DailyDownValue", dailyFromChart);
  MonthlyUp = total("MonthlyUpValue", monthlyFromChart);
  MonthlyDown = total("MonthlyDownValue", monthlyFromChart);
  // Without a readable first month the chart's last month is taken to be the current one,
  // as a first start sets it, so no stored month moves.
  const int firstMonth = int(k.Number("First month", 1, 12).value_or(today.month() % 12 + 1));
  CurrentDay = int(std::clamp<qint64>(k.Number("Current day", INT_MIN, INT_MAX).value_or(1), 1, 31));
  CurrentMonth = firstMonth == 1 ? 12 : firstMonth - 1;
  // The file does not say the year of its month. A file saved in that month, weeks after
  // today, does: the clock was set back since, and the month is the one it left (not one of
  // last year). Otherwise the month lies within the last year: this year, or last year when
  // it is later than the current month.
  const bool savedLater = savedOn.isValid() && savedOn > today && today.daysTo(savedOn) <= 62 &&
                          savedOn.month() == CurrentMonth;
  const int storedYear = savedLater                     ? savedOn.year()
                         : CurrentMonth <= today.month() ? today.year()
                                                         : today.year() - 1;
  chart_->SetFirstMonth(TMonths(firstMonth - 1));
  chart_->SetFirstYear(uint16_t(CurrentMonth == 12 ? storedYear : storedYear - 1));
}

void TrafficAccount::LoadOldKeys(IniSection &k) {
  // Whole MB, as traffic.txt can hold them (no sign, at most 18 digits): a value it could not
  // hold would make the next start refuse the whole traffic.txt.
  constexpr qint64 kMaxMB = 999999999999999999;
  auto mb = [&](const QString &key) { return k.Number(key.toLatin1().constData(), 0, kMaxMB).value_or(0); };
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
  iniLeft_ = textLeft_ = false;

  // The two files stand on their own: whatever is wrong with one, the other is read and kept.
  const QString iniFailure = QStringLiteral("Unable to read the saved traffic settings: ");
  std::optional<IniSection> ini;
  if (const std::optional<QByteArray> data = ReadTrafficFile(iniPath, iniFailure, iniLeft_)) {
    ini = IniSection::Find(*data, "traffic");
    if (!ini) SetAside(iniPath, iniFailure + iniPath + QStringLiteral(" holds no [traffic] section"), iniLeft_);
  }
  bool dailyFromChart = false, monthlyFromChart = false;
  if (ini) ApplyIni(*ini, today, QFileInfo(iniPath).lastModified().date(), &dailyFromChart, &monthlyFromChart);
  // Without traffic.ini a traffic.txt beside it is still the chart's history.
  const bool newDataFile = !ini || ini->Bool("NewDataFile", false);
  const bool haveText = newDataFile && LoadText(textPath);
  if (ini && !newDataFile) LoadOldKeys(*ini);
  if (ini && !ini->Unreadable().isEmpty())
    log_.LogMessage(QStringLiteral("Values of ") + iniPath + QStringLiteral(" that could not be read took their defaults: ") +
                    ini->Unreadable().join(QStringLiteral(", ")));

  if (!ini && !haveText) {
    // A first start: the month's traffic begins now.
    ResetMonthButtonClick();
    const int first = today.month() == 12 ? 1 : today.month() + 1;
    chart_->SetFirstMonth(TMonths(first - 1));
    chart_->SetFirstYear(uint16_t(today.month() == 12 ? today.year() : today.year() - 1));
    CurrentMonth = today.month();
    CurrentDay = today.day();
    ApplyOptions();
    return;
  }
  if (!ini) {
    // The chart's days and months without the settings that date them: they are taken to
    // end with the current month, and the totals are the chart's. The counters get a new
    // reference at the next sample.
    chart_->SetFirstMonth(TMonths(today.month() % 12));
    chart_->SetFirstYear(uint16_t(today.month() == 12 ? today.year() : today.year() - 1));
    CurrentMonth = today.month();
    CurrentDay = today.day();
    LastUp = LastDown = 0;
    dailyFromChart = monthlyFromChart = true;
    log_.LogMessage(QStringLiteral("The daily and monthly traffic of ") + textPath +
                    QStringLiteral(" is kept, taken as ending with the current month"));
  }
  // A total that could not be read is what the chart holds for it, so the next sample adds
  // to the day and month shown rather than starting them again.
  if (dailyFromChart) {
    int64_t up = 0, down = 0;
    chart_->GetDayTraffic(0, CurrentDay, up, down);
    DailyUp = up * 1000000, DailyDown = down * 1000000;
  }
  if (monthlyFromChart) {
    int64_t up = 0, down = 0;
    chart_->GetMonthTraffic(12, up, down);
    MonthlyUp = up * 1000000, MonthlyDown = down * 1000000;
  }
  const auto [savedYear, savedMonth] = ChartCurrentMonth();
  const int monthsElapsed = (today.year() * 12 + today.month()) - (savedYear * 12 + savedMonth);
  if (monthsElapsed < 0 || (monthsElapsed == 0 && today.day() < CurrentDay)) {
    // The clock is behind the saved day: nothing moves, and the traffic counts into that
    // day until the clock catches up.
    log_.LogMessage(QStringLiteral("The clock is behind the saved traffic (day %1 of %2); its traffic is counted into "
                                   "that day until the clock catches up")
                        .arg(CurrentDay)
                        .arg(QLocale::c().monthName(savedMonth) + u' ' + QString::number(savedYear)));
  } else {
    if (!AlignMonth(today.year(), today.month())) {
      if (CurrentDay != today.day()) DailyUp = DailyDown = 0;
    } else {
      // The month changed while the program was not running.
      DailyUp = DailyDown = MonthlyUp = MonthlyDown = 0;
    }
    CurrentMonth = today.month();
    CurrentDay = today.day();
  }
  ShowLabels();
  ApplyOptions();
}

}  // namespace quellar
