/*
 * Maps the settings to a statistics layout, gives each counter its printed name and builds the
 * G.INP table's text. Reset puts headings in rows 1, 8 and 18, Set and SetText fill value rows
 * behind fixed labels, and Lines puts the header first.
 */
#include "parsing/linestats.h"

#include <QtGlobal>

namespace quellar {

namespace {

// The names follow the order of StatsCounter, so a counter's index reads its name directly; a new
// enumerator needs a name at the same place.
constexpr const char *kCounterNames[kStatsCounterCount] = {
    "CRC", "FEC", "HEC", "ES", "SES", "UAS", "OHFErr", "RS", "RSCorr", "RSUnCorr", "LOS", "LOF", "LOM",
    "rtx_tx", "rtx_c", "rtx_uc", "LEFTRS", "minEFTR", "errFreeBits", "Bitswap",
    "RxQueue", "TxQueue", "G.INP Framing", "G.INP Lookback", "RRC bits",
    "INP", "INPRein", "Delay", "D",
    "INP1", "INPRein1", "Delay1", "D1",
    "OHFErr1", "RSCorr1", "RSUnCorr1",
    "B", "M", "T", "R", "S", "L",
};

// Entry 0 is empty, so a row number indexes its label directly; heading labels are unpadded, value
// labels are 16 characters wide.
constexpr const char *kGInpLabels[GInpTable::kRows + 1] = {
    "",
    "General",          "rtx_tx          ", "rtx_c           ", "rtx_uc          ",
    "LEFTRS          ", "minEFTR         ", "errFreeBits     ", "Bearer 0",
    "RxQueue         ", "TxQueue         ", "G.INP Framing   ", "G.INP Lookback  ",
    "RRC Bits        ", "Interleave depth", "INP             ", "INPRein         ",
    "Delay           ", "Bearer 1",         "Interleave depth", "INP             ",
    "INPRein         ", "Delay           ",
};

}  // namespace

StatsFormat ChooseStatsFormat(bool thomBox, const QString &commandPrefix) {
  if (thomBox) return sfThomson;
  if (commandPrefix == QLatin1String("adslphxcmd")) return sfPhx;
  return sfBroadcom;
}

const char *StatsCounterName(StatsCounter c) { return kCounterNames[size_t(c)]; }

const QString GInpTable::kHeader = QStringLiteral("\t\t\t\tDownstream\t\tUpstream");

void GInpTable::Reset() {
  for (QString &row : Rows) row.clear();
  for (int heading : {1, 8, 18}) Rows[size_t(heading)] = QString::fromLatin1(kGInpLabels[heading]);
}

void GInpTable::Set(int row, const QString &down, const QString &up) {
  QString &text = Rows[size_t(row)];
  text.clear();
  text.reserve(4 + 16 + qMax<qsizetype>(16, down.size()) + qMax<qsizetype>(16, up.size()));
  text += u'\t';
  text += QLatin1String(kGInpLabels[row]);
  for (const QString *value : {&down, &up}) {
    text += u'\t';
    text += *value;
    // A value shorter than 16 characters is padded with spaces, so "12" gains 14; a longer value
    // stays whole.
    if (value->size() < 16) text.resize(text.size() + 16 - value->size(), u' ');
  }
}

void GInpTable::SetText(int row, const QString &text) {
  // Unlike Set, the text is not padded.
  Rows[size_t(row)] = u'\t' + QString::fromLatin1(kGInpLabels[row]) + u'\t' + text;
}

QStringList GInpTable::Lines() const {
  QStringList lines{kHeader};
  for (int row = 1; row <= kRows; ++row) lines << Rows[size_t(row)];
  return lines;
}

}  // namespace quellar
