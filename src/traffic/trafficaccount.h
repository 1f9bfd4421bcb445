#pragma once
// Traffic accounting: the growth of the modem's interface byte counters, sample by sample,
// turned into per-minute traffic (the traffic line chart), today's and this month's totals
// (four labels), the daily and monthly bars of the traffic chart and the billing-month box.
//
// The running state outlives the program in two files of the configuration folder:
// "traffic.ini" (the options of the traffic pages, the last counter readings and the
// totals) and "traffic.txt" (the chart's days and months). Both are replaced whole, so a
// crash or a full disk leaves the previous copy; the engine saves them after every counted
// sample, every 10 minutes with the settings and at exit. Both are read as quellar.ini is:
// only regular files within a bound, each value by the settings file's rules (a value that
// cannot be read takes its default and is named). A file that cannot be read at all is
// reported and set aside as ".bad", never overwritten unseen, and the other file is read
// and kept all the same.
//
// Main thread only: the engine calls in from the sample's traffic step and the page handlers.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "charts/trafficchart.h"
#include "common/datetime.h"
#include "modem/commandset.h"
#include "settings/settingtable.h"

namespace quellar {

class Clock;
class DisplayValues;
class EventLog;
class IniSection;
class TLinechart;

inline constexpr char kTrafficIniFile[] = "traffic.ini";
inline constexpr char kTrafficTextFile[] = "traffic.txt";

// The controls of the "Traffic Monitoring" options and the "Traffic" page, as traffic.ini
// keeps them.
struct TrafficOptions {
  bool MonitorTrafficBox = false;  // "Monitor traffic"
  int CommandGroup = 0;            // index in kTrafficCommands
  int InterfaceGroup = 0;          // index in kInterfaces
  QString OtherInterfaceEdit;
  bool ReverseBox = false;  // "Reverse RX/TX": ifconfig only, not stored
  bool LimitWarningBox = false;
  bool DownonlyButton = true;  // the limit applies to downstream only (else up plus down)
  QString LimitEdit = QStringLiteral("0");  // whole GB
  int DayEdit = 1;                          // first day of the billing month
  bool ShowBillingBox = false;
  TrafficView View = TrafficView::PerDay;  // Trafficpermin / DailyButton / MonthlyButton
  bool TUpBox = true;                      // lines of the per-minute chart
  bool TDownBox = true;
};

// 1,500,000,000 bytes -> "1.50 GB (1.40 GiB)"; 999,000,000 -> "999.00 MB (952.72 MiB)".
QString FormatTraffic(int64_t bytes);

class TrafficAccount {
 public:
  // perMinute is the traffic line chart; both it and the display outlive the account.
  TrafficAccount(EventLog &log, const Clock &clock, TLinechart &perMinute, DisplayValues &display);
  ~TrafficAccount();

  TrafficOptions Options;
  TTraffic &Chart() { return *chart_; }  // "TrafficChart"

  // The accounting state (bytes; Up is sent by the modem, Down received).
  int64_t CurUp = 0, CurDown = 0;
  int64_t LastUp = 0, LastDown = 0;  // both 0: no reference yet
  int64_t DailyUp = 0, DailyDown = 0;
  int64_t MonthlyUp = 0, MonthlyDown = 0;
  int CurrentDay = 1;    // 1..31
  int CurrentMonth = 1;  // 1..12, the month of the chart's twelfth slot

  // ---- files ----
  // Start-up: reads traffic.ini and traffic.txt from the folder (with a trailing separator)
  // and brings the state to today. Without traffic.ini (or with one that cannot be read) a
  // good traffic.txt is kept, its last month taken as the current one.
  void Load(const QString &configDir);
  // Writes traffic.ini and traffic.txt. False when either could not be written (logged once
  // until a save succeeds again).
  bool Save(const QString &configDir);
  QByteArray IniText() const;

  // ---- one sample ----
  // Reads the traffic command's output (as the raw view holds it); the readings keep their
  // values when nothing is found.
  void ReadCounters(const QString &output, bool thomson);
  // One accounting step at the sample's time, with the sample period in seconds.
  void UpdateTraffic(DateTime sampleTime, int periodSeconds);
  void UpdateBillingTotals(DateTime sampleTime);
  void ApplyTrafficLimit();

  // ---- the page's actions ----
  void ResetDayButtonClick();
  void ResetMonthButtonClick();
  // Options changed on the page: the chart follows (limit, billing day and box, view, lines).
  void ApplyOptions();

  // The traffic command choice for the session.
  TrafficCommandOptions CommandOptions() const;

 private:
  void ShowLabels();
  void CheckLimit();
  void ClearLabels();
  // Shifts the chart's months until its twelfth slot is (year, month); a later month only.
  bool AlignMonth(int year, int month);
  std::pair<int, int> ChartCurrentMonth() const;
  std::optional<QByteArray> ReadTrafficFile(const QString &path, const QString &failure, bool &left);
  void SetAside(const QString &path, const QString &message, bool &left);
  void ApplyIni(IniSection &ini, const QDate &today, const QDate &savedOn, bool *dailyFromChart,
                bool *monthlyFromChart);
  bool LoadText(const QString &path);
  void LoadOldKeys(IniSection &ini);

  EventLog &log_;
  const Clock &clock_;
  TLinechart &perMinute_;
  DisplayValues &display_;
  std::unique_ptr<TTraffic> chart_;
  bool saveFailed_ = false;
  bool iniLeft_ = false;   // traffic.ini could not be read nor set aside: never written over
  bool textLeft_ = false;  // the same for traffic.txt
  bool limitWarned_ = false;  // this month's limit message was logged
};

}  // namespace quellar
