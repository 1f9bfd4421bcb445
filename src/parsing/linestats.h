#pragma once
// The line statistics of the latest sample and the texts built from them: the record the
// parsers fill, the G.INP table, the data store record and the display texts.

#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <cstdint>

#include "common/datastorerecord.h"
#include "parsing/numberpair.h"

namespace quellar {

// Which statistics layout the modem prints; decided by the settings, never by the text.
enum StatsFormat { sfBroadcom, sfThomson, sfPhx };

// ThomBox wins; then the "adslphxcmd" tool; every other prefix is the xdslcmd family.
StatsFormat ChooseStatsFormat(bool thomBox, const QString &commandPrefix);

// The raw number pairs a statistics output reports (downstream first). The names are the
// labels under which `quellar parse` prints them.
enum class StatsCounter {
  CRC, FEC, HEC, ES, SES, UAS, OHFErr, RS, RSCorr, RSUnCorr, LOS, LOF, LOM,
  rtx_tx, rtx_c, rtx_uc, LEFTRS, minEFTR, errFreeBits, Bitswap,
  RxQueue, TxQueue, GInpFraming, GInpLookback, RRCBits,
  INP, INPRein, Delay, D,              // bearer 0
  INP1, INPRein1, Delay1, D1,          // bearer 1
  OHFErr1, RSCorr1, RSUnCorr1,         // bearer 1
  B, M, T, R, S, L,                    // framing
  Count
};
inline constexpr int kStatsCounterCount = static_cast<int>(StatsCounter::Count);
const char *StatsCounterName(StatsCounter c);

// One record for the life of the program; a value no line of a sample sets keeps the value
// of an earlier sample. Number fields sit beside their texts (Name / NameText).
struct LineStats {
  QString DslamType;
  QString Firmware;
  QString DslMode;
  int ModeClass = -1;  // 0 ADSL, 1 ADSL2+, 2 VDSL2; -1 until a mode line was read
  QString Status;
  QString UptimeText;
  uint32_t UptimeSeconds = 0;
  bool ResyncDetected = false;
  QString AttenuationDown = QStringLiteral("Not yet determined");
  QString AttenuationUp;
  QString SignalAttenuationDown, SignalAttenuationUp;
  float SpeedDown = 0, SpeedUp = 0;
  QString SpeedDownText, SpeedUpText;
  float MaxRateDown = 0, MaxRateUp = 0;
  QString MaxRateDownText, MaxRateUpText;
  float SnrMarginDown = 0, SnrMarginUp = 0;
  QString SnrMarginDownText, SnrMarginUpText;
  QString PowerDown, PowerUp;
  QString InterleaveDepthDown, InterleaveDepthUp;
  QString InpDown, InpUp;
  QString GInpDown = QStringLiteral("Not enabled");
  QString GInpUp;
  QString VectoringDown, VectoringUp;
  QString RsCorrPercentDown, RsCorrPercentUp;
  QString RsUncorrPercentDown, RsUncorrPercentUp;
  QString EsPerHourDown, EsPerHourUp;
  double RsCountDown = 0, RsCountUp = 0;
  QString TpsTc;
  QString TrellisDown, TrellisUp;
  QString LineStatus;
  QString LinkPower;
  QString Vdsl2Profile;
  QString RetrainReason;

  std::array<NumberPair, kStatsCounterCount> Counters{};
  std::bitset<kStatsCounterCount> CounterSeen;  // read in some sample

  const NumberPair &Counter(StatsCounter c) const { return Counters[size_t(c)]; }
  void SetCounter(StatsCounter c, const NumberPair &p) {
    Counters[size_t(c)] = p;
    CounterSeen.set(size_t(c));
  }
};

// The G.INP summary: a header and rows 1..22 ("\t" label "\t" down "\t" up, values padded
// to 16 characters).
struct GInpTable {
  static constexpr int kRows = 22;
  static const QString kHeader;
  std::array<QString, kRows + 1> Rows;  // [0] unused

  GInpTable() { Reset(); }
  // Empties every row; rows 1, 8 and 18 hold their headings.
  void Reset();
  // Row `row` with the two value texts.
  void Set(int row, const QString &down, const QString &up);
  // Row `row` with one text in place of the values.
  void SetText(int row, const QString &text);
  // The header, then rows 1 to 22.
  QStringList Lines() const;
};

// The texts the window shows for the statistics, under the names of its views.
struct StatsDisplay {
  QString Downspeed, Upspeed;
  QString DownSNRMargin, UpSNRMargin;
  QString MaxUpLabel, MaxDownLabel;
  QString Interleave;
  QString Uptime;
  QString SysUptime;
  QString TrayHint;
  QStringList GDotInpList;
  bool GInpPageVisible = false;
};

}  // namespace quellar
