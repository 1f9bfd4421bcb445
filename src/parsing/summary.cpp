/*
 * Builds a 20-row table of captions plus downstream and upstream texts from LineStats, then lays
 * it out as tab-separated text. Row 6 has no caption and no values, so it prints as a spacer. Row
 * 7 carries the column headings. Rows 0 to 5 have a single value column, rows 8 to 16 have two,
 * and rows 17 to 19, the error rates, follow after a blank line.
 */
#include "parsing/summary.h"

namespace quellar {

namespace {
// The captions are padded to one width so the tab-separated values line up. The order must match
// the row indices used below.
constexpr const char *kCaptions[SummaryTable::kRows] = {
    "DSLAM type / SW version:", "Modem/router firmware:  ", "DSL mode:               ",
    "Status:                 ", "Uptime:                 ", "Resyncs:                ",
    "",                         "",                         "Line attenuation (dB):  ",
    "Signal attenuation (dB):", "Connection speed (kbps):", "SNR margin (dB):        ",
    "Power (dBm):            ", "Interleave depth:       ", "INP:                    ",
    "G.INP:                  ", "Vectoring status:       ", "RSCorr/RS (%):          ",
    "RSUnCorr/RS (%):        ", "ES/hour:                ",
};
}  // namespace

SummaryTable MakeSummaryTable(const LineStats &s, const QString &resyncText) {
  SummaryTable t;
  for (int row = 0; row < SummaryTable::kRows; ++row) t.Caption[size_t(row)] = QString::fromLatin1(kCaptions[row]);
  // Indexed by row like kCaptions. A null entry leaves that cell as an empty string.
  const QString *down[SummaryTable::kRows] = {
      &s.DslamType, &s.Firmware, &s.DslMode, &s.Status, &s.UptimeText, &resyncText, nullptr, nullptr,
      &s.AttenuationDown, &s.SignalAttenuationDown, &s.SpeedDownText, &s.SnrMarginDownText, &s.PowerDown,
      &s.InterleaveDepthDown, &s.InpDown, &s.GInpDown, &s.VectoringDown, &s.RsCorrPercentDown,
      &s.RsUncorrPercentDown, &s.EsPerHourDown};
  const QString *up[SummaryTable::kRows] = {
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      &s.AttenuationUp, &s.SignalAttenuationUp, &s.SpeedUpText, &s.SnrMarginUpText, &s.PowerUp,
      &s.InterleaveDepthUp, &s.InpUp, &s.GInpUp, &s.VectoringUp, &s.RsCorrPercentUp,
      &s.RsUncorrPercentUp, &s.EsPerHourUp};
  for (int row = 0; row < SummaryTable::kRows; ++row) {
    if (down[row]) t.Down[size_t(row)] = *down[row];
    if (up[row]) t.Up[size_t(row)] = *up[row];
  }
  // Row 7 has no source field; its headings are set after the copy loop.
  t.Down[7] = QStringLiteral("Downstream");
  t.Up[7] = QStringLiteral("Upstream");
  return t;
}

// The table is taken by value, so clearing rows 17 to 19 for ThomBox leaves the caller's table
// untouched. Their captions are still printed.
QString WriteSummary(SummaryTable t, DateTime sampleTime, bool thomBox) {
  if (thomBox)
    for (size_t row = 17; row <= 19; ++row) t.Down[row].clear(), t.Up[row].clear();
  QString text;
  text.reserve(1536);
  // add appends its parts in order into the reserved buffer, avoiding temporary strings.
  const auto add = [&text](std::initializer_list<QStringView> parts) {
    for (QStringView part : parts) text += part;
  };
  const auto twoColumns = [&](size_t row) { add({t.Caption[row], u"\t", t.Down[row], u"\t\t", t.Up[row]}); };
  add({u"Stats recorded ", FormatDateTime(sampleTime), u"\n\n"});
  for (size_t row = 0; row <= 5; ++row) add({t.Caption[row], u"\t", t.Down[row], u"\n"});
  // Row 6 prints as caption, tab, value, two tabs and value, all empty, so it becomes a line of
  // three tabs.
  twoColumns(6);
  add({u"\n\t\t\t\t", t.Down[7], u"\t", t.Up[7]});
  // Each row starts with a newline instead of ending with one, so the text has no trailing line
  // break.
  for (size_t row = 8; row <= 16; ++row) text += u'\n', twoColumns(row);
  // This extra break leaves a blank line between row 16 and the error rate rows.
  text += u'\n';
  for (size_t row = 17; row <= 19; ++row) text += u'\n', twoColumns(row);
  return text;
}

}  // namespace quellar
