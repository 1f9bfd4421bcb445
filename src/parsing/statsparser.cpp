/*
 * Checks one sample's statistics output and runs a StatsPass over it: reset, the format's rule
 * function, then completion. Any exception thrown inside that run becomes a logged failure that
 * returns ev::NoDataReceived. Both ParseLineStats overloads end in Parse with a vector of line
 * views. The list overload points into the caller's strings, and the text overload splits the text
 * with SplitOutputViews without copying it. The views are only valid for the length of the call.
 * The file also holds the uptime text and the line splitting helpers.
 */
#include "parsing/statsparser.h"

#include "common/eventlog.h"
#include "history/sampleseries.h"
#include "parsing/statspass.h"

namespace quellar {

namespace {

using RuleSet = void (*)(StatsPass &);

// The line rules of each format; all of them share the quantity handling of StatsPass.
RuleSet RuleSetFor(StatsFormat format) {
  // A value outside these three cases falls out of the switch and yields null, which Parse reports
  // as an unsupported format.
  switch (format) {
    case sfBroadcom: return ParseBroadcomStats;
    case sfThomson: return ParseThomsonStats;
    case sfPhx: return ParsePhxStats;
  }
  return nullptr;
}

const char *FormatName(StatsFormat format) {
  switch (format) {
    case sfBroadcom: return "xdslcmd";
    case sfThomson: return "Thomson";
    case sfPhx: return "adslphxcmd";
  }
  return "";
}

}  // namespace

StatsParser::StatsParser(SampleSeries &series, DataStoreRecord &record, EventLog &log)
    : series_(series), record_(record), log_(log) {}

// Stores the reason in LastError and logs it. Values that earlier rules already stored in Stats,
// the graphs or the record are not rolled back.
EventCode StatsParser::Fail(const QString &reason) {
  LastError = reason;
  log_.LogMessage(QStringLiteral("Statistics not usable: ") + reason);
  return ev::NoDataReceived;
}

EventCode StatsParser::ParseLineStats(const QStringList &lines, StatsFormat format, const QStringList &ginpLines) {
  return Parse(std::vector<QStringView>(lines.begin(), lines.end()), format, ginpLines);
}

EventCode StatsParser::ParseLineStats(QStringView output, StatsFormat format, const QStringList &ginpLines) {
  return Parse(SplitOutputViews(output), format, ginpLines);
}

EventCode StatsParser::Parse(const std::vector<QStringView> &lines, StatsFormat format, const QStringList &ginpLines) {
  // Cleared first so that LastError is empty after a good sample and holds only this sample's
  // reason after a bad one.
  LastError.clear();
  const RuleSet rules = RuleSetFor(format);
  if (!rules)
    return Fail(QStringLiteral("the %1 statistics format is not supported yet").arg(QLatin1String(FormatName(format))));
  // Checked before the pass exists, so a short output changes no marks, counters or texts.
  if (lines.size() < 20)
    return Fail(QStringLiteral("the statistics output has %1 lines, fewer than 20").arg(qsizetype(lines.size())));
  StatsPass pass(*this, lines, format, ginpLines);
  try {
    // The order matters: Reset clears the taken marks the rules test, and Complete reads values
    // the rules stored.
    pass.Reset();
    rules(pass);
    pass.Complete();
  } catch (const std::exception &e) {  // StatsFormatError, or any other failure inside
    return Fail(QString::fromStdString(e.what()));
  }
  // The speed test comes after Complete, so the tray hint and PreviousSampleTime are still updated
  // for a sample that has no speed line.
  if (!pass.Taken(Mark::Speed)) return Fail(QStringLiteral("no connection speed line"));
  return ev::None;
}

// Example: 90061 s gives 1501 min and 1 s, then 25 h and 1 min, then 1 day and 1 h, so the text is
// "1 day 1 hour 1 min 1 sec". Without days the text starts with a space, and "hour" takes an "s"
// only above 1, so 0 prints "0 hour".
QString UptimeTextFromSeconds(uint32_t u) {
  uint32_t minutes = u / 60;
  const uint32_t seconds = u % 60;
  uint32_t hours = minutes / 60;
  minutes %= 60;
  const uint32_t days = hours / 24;
  hours %= 24;
  QString text;
  if (days > 0) text = QStringLiteral("%1 day%2").arg(days).arg(QLatin1String(days > 1 ? "s" : ""));
  return text + QStringLiteral(" %1 hour%2 %3 min %4 sec")
                    .arg(hours)
                    .arg(QLatin1String(hours > 1 ? "s" : ""))
                    .arg(minutes)
                    .arg(seconds);
}

std::vector<QStringView> SplitOutputViews(QStringView text) {
  std::vector<QStringView> lines;
  // Reserves room for one line per 32 characters plus 8, so most outputs need no reallocation.
  lines.reserve(size_t(text.size() / 32) + 8);
  const char16_t *const begin = text.utf16();
  const char16_t *const end = begin + text.size();
  const char16_t *start = begin;
  for (const char16_t *c = begin; c < end; ++c) {
    // Line ends are the only characters below 14 a modem's text has in any number.
    if (*c > u'\r' || (*c != u'\n' && *c != u'\r')) continue;
    lines.emplace_back(start, c - start);
    // "\r\n" counts as one break, while a lone "\r" ends a line on its own.
    if (*c == u'\r' && c + 1 < end && c[1] == u'\n') ++c;
    start = c + 1;
  }
  // Text after the last break becomes the final line. A trailing break adds no empty line, and
  // empty text gives no lines.
  if (start < end) lines.emplace_back(start, end - start);
  return lines;
}

QStringList SplitOutputLines(const QString &text) {
  QStringList lines;
  // Each view is copied into its own QString, so the result outlives the text.
  for (QStringView line : SplitOutputViews(text)) lines << line.toString();
  return lines;
}

}  // namespace quellar
