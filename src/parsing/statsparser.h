#pragma once
// The line statistics parser: turns the statistics output of one sample into LineStats,
// the G.INP table, the data store slots and the display texts, and feeds the time graphs and
// the counter history while it reads.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/datetime.h"
#include "common/eventcode.h"
#include "history/counters.h"
#include "parsing/linestats.h"

namespace quellar {

class EventLog;
class SampleSeries;

// Work of other parts that a statistics sample triggers. Each hook may stay empty.
struct StatsHooks {
  // Margin alerts: type 0 (margin fell) and 1 (margin rose again), A = down, B = up.
  std::function<void(int type, double a, double b)> CheckAlerts;
  // The clamped margins of the sample and its time.
  std::function<void(double down, double up, DateTime time)> UpdateMarginExtremes;
  // A line attenuation reading; `stats` still holds the previous texts and the line mode.
  std::function<void(double down, double up, const LineStats &stats)> AddLineAttenuation;
  // The line mode (LineStats::ModeClass) was read: tone ranges, later modem commands.
  std::function<void(int modeClass)> SetToneRangesForMode;
  // The downstream rate differs from the previous sample's: a new connection. The xdslcmd
  // family re-arms the once-per-connection QLN and HLog readings; the other formats start
  // the public address lookup.
  std::function<void(StatsFormat format)> DownstreamRateChanged;
  // Thomson: the bit table is read once more within the statistics, without storing it.
  std::function<void()> ReadBitLoading;
  // Thomson: the statistics named the DSLAM chipset (LineStats::DslamType); the vendor
  // output need not be read in this sample.
  std::function<void()> DslamTypeDecided;
  // adslphxcmd: the tool reports no firmware identity; the firmware text stays as it is.
  std::function<void()> ModemIdentityUnknown;
};

class StatsParser {
 public:
  StatsParser(SampleSeries &series, DataStoreRecord &record, EventLog &log);

  StatsHooks Hooks;
  bool DataSaving = false;  // this sample fills the data store record

  LineStats Stats;
  GInpTable GInp;
  StatsDisplay Display;
  uint32_t UptimeSecondsPrev = 0;
  // The counter increases formed in the latest sample; empty for counters it did not read.
  std::array<std::optional<CounterIncrease>, kStatsCounterCount> Increases;
  // Why the latest sample was unusable (empty after a good one).
  QString LastError;

  // One sample's statistics output, split into lines (ginpLines: the separate G.INP output
  // of Thomson modems). Returns ev::None, or ev::NoDataReceived (7) when the output is
  // unusable: fewer than 20 lines, a number that is not a number, or no connection speed.
  // The reason is logged; values stored before a failure stay.
  EventCode ParseLineStats(const QStringList &lines, StatsFormat format, const QStringList &ginpLines = {});
  // The same straight from the output text, without copying it line by line.
  EventCode ParseLineStats(QStringView output, StatsFormat format, const QStringList &ginpLines = {});

 private:
  friend class StatsPass;
  EventCode Parse(const std::vector<QStringView> &lines, StatsFormat format, const QStringList &ginpLines);
  EventCode Fail(const QString &reason);

  SampleSeries &series_;
  DataStoreRecord &record_;
  EventLog &log_;
  float prevSpeedDown_ = 0;
};

// " 1 hour 1 min 1 sec", "2 days 0 hour 0 min 0 sec".
QString UptimeTextFromSeconds(uint32_t seconds);

// A command output as lines: "\r\n", "\n" or "\r" end a line; a final line break adds no line.
QStringList SplitOutputLines(const QString &text);
std::vector<QStringView> SplitOutputViews(QStringView text);

}  // namespace quellar
