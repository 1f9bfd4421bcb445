// The line rules of the adslphxcmd tool (" info --stats"). Its "Channel:" line prints the
// upstream rate first, its tables downstream first. It reports no uptime and no firmware,
// and nothing of its statistics goes to the data store except the counter increases.

#include <optional>

#include "parsing/statspass.h"

namespace quellar {

namespace {

NumberPair Pair(QStringView line) { return ExtractTwoNumbers(line, false); }

// "Mode:  ADSL2_PLUS": the rest of the line from its first letter, in lower case.
void SetMode(StatsPass &p, QStringView line) {
  qsizetype i = 4;
  while (i < line.size() && !line[i].isLetter()) ++i;
  LineStats &s = p.stats;
  s.DslMode = line.mid(i).toString().toLower();
  s.ModeClass = s.DslMode.contains(QLatin1String("vdsl2")) ? 2
                : s.DslMode.contains(QLatin1String("adsl2+")) || s.DslMode.contains(QLatin1String("adsl2_plus")) ? 1
                                                                                                             : 0;
  if (p.parser.Hooks.SetToneRangesForMode) p.parser.Hooks.SetToneRangesForMode(s.ModeClass);
}

// "Max(Kbps):  11264  1136", read downstream first like the other rows of the table.
void MaxRate(StatsPass &p, const NumberPair &pair) {
  const auto label = [](double rate) { return QStringLiteral("Max attainable now: %1 kbps").arg(WholeCount(rate)); };
  p.parser.Display.MaxDownLabel = label(pair.First);
  p.parser.Display.MaxUpLabel = label(pair.Second);
  p.MaxRate(pair);
}

// From the "RS:" line on: the RS counts, then the first line starting "HEC" below it, the
// first "ES" line below that, then "CRC", then "FEC". Each search goes on where the
// previous stopped; returns the last line read.
int Counters(StatsPass &p, int i) {
  const NumberPair rs = Pair(p.Line(i));
  p.Raw(StatsCounter::RS, rs);
  p.stats.RsCountDown = rs.First;
  p.stats.RsCountUp = rs.Second;
  return p.SearchCounters(i, {{Mark::HEC, StatsCounter::HEC, [](QStringView l) { return Starts(l, u"HEC"); }},
                              {Mark::ES, StatsCounter::ES, [](QStringView l) { return l.contains(u"ES"); }},
                              {Mark::CRC, StatsCounter::CRC, [](QStringView l) { return l.contains(u"CRC"); }},
                              {Mark::FEC, StatsCounter::FEC, [](QStringView l) { return l.contains(u"FEC"); }}});
}

// The speed and the attainable rates of the sample. This layout prints its speed line above
// the "Max" line, but the graph takes a sample's attainable rates before its speed: both are
// handed on once the pass is over, in that order.
struct Rates {
  std::optional<NumberPair> speed, max;
};

// Applies the first rule that matches line i; returns the last line it consumed.
int ApplyRule(StatsPass &p, Rates &rates, int i) {
  const QStringView line = p.Line(i);
  const auto has = [&](Mark m, QStringView label) { return p.Once(m, [&] { return line.contains(label); }); };
  const auto starts = [&](Mark m, QStringView label) { return p.Once(m, [&] { return Starts(line, label); }); };
  if (has(Mark::Speed, u"Channel:")) {
    rates.speed = UpFirst(Pair(line));
  } else if (starts(Mark::Mode, u"Mode:")) {
    SetMode(p, line);
  } else if (has(Mark::Snr, u"SNR")) {
    p.Margin(Pair(line));
  } else if (has(Mark::Attn, u"Attn")) {
    p.Attenuation(Pair(line));
  } else if (has(Mark::Pwr, u"Pwr")) {
    p.Power(Pair(line));
  } else if (starts(Mark::Max, u"Max")) {
    rates.max = Pair(line);
  } else if (has(Mark::Speed, u"Rate")) {
    rates.speed = Pair(line);
  } else if (has(Mark::Depth, u"Depth")) {
    p.Depth(Pair(line));
  } else if (!(p.Taken(Mark::ES) && p.Taken(Mark::CRC) && p.Taken(Mark::FEC)) && Starts(line, u"RS:")) {
    return Counters(p, i);
  }
  return i;
}

}  // namespace

void ParsePhxStats(StatsPass &p) {
  LineStats &s = p.stats;
  s.UptimeText = QStringLiteral("Not reported");
  p.parser.Display.Uptime = QStringLiteral("DSL uptime: Not reported");
  p.parser.Display.SysUptime = QStringLiteral("System uptime: Not reported");
  if (p.parser.Hooks.ModemIdentityUnknown) p.parser.Hooks.ModemIdentityUnknown();
  Rates rates;
  for (int i = 0; i < p.Count(); ++i) i = ApplyRule(p, rates, i);
  if (rates.max) MaxRate(p, *rates.max);
  if (rates.speed) p.Speed(*rates.speed);
  s.Firmware = QStringLiteral("Not reported");
}

}  // namespace quellar
