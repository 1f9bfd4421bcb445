// The line rules of Thomson/Technicolor modems. Their statistics come from
// "xdsl info expand=enabled" (labels such as "Payload rate [kbps]:", "Margins [dB]:", values
// downstream first), their G.INP figures from a second output, "xdsl info ginp=yes", read
// only in samples that brought a speed. These modems report no attainable rate, no RS counts
// and no firmware; their DSLAM chipset comes from the statistics themselves.

#include <algorithm>
#include <optional>

#include "parsing/statspass.h"

namespace quellar {

namespace {

NumberPair Pair(QStringView line) { return ExtractTwoNumbers(line, false); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

// Lines of the G.INP output; a line beyond the last reads as empty.
QStringView GinpLine(const QStringList &lines, int i) {
  if (i < 0 || i >= lines.size()) return {};
  QStringView line = lines[i];
  if (line.endsWith(u'\r')) line.chop(1);
  return line;
}

// "16:17:26" (the locale's time of day, hours 0-23) in seconds; nullopt when it is not one.
std::optional<int> TimeOfDay(QStringView text) {
  text = text.trimmed();
  const qsizetype colon = text.indexOf(u':');
  if (colon < 1 || colon > 2 || text.size() != colon + 6 || text[colon + 3] != u':') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const qsizetype starts[3] = {0, colon + 1, colon + 4};
  const qsizetype lengths[3] = {colon, 2, 2};
  for (int f = 0; f < 3; ++f)
    for (qsizetype k = starts[f]; k < starts[f] + lengths[f]; ++k) {
      if (!IsDigit(text[k])) return std::nullopt;
      fields[f] = fields[f] * 10 + (text[k].unicode() - u'0');
    }
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

// "Up time (Days hh:mm:ss):  6 days, 16:17:26" (French firmware: "0 jours, 1:06:47"): the
// text from the first digit on is shown as it is; its first number counts days, and what
// follows the next digit is the time of day (0 s when it cannot be read).
void SetUptime(StatsPass &p, QStringView line) {
  qsizetype i = 5;
  while (i < line.size() && !IsDigit(line[i])) ++i;
  if (i >= line.size()) return;  // no number: no reading, rather than a resync to 0 s
  const QStringView text = line.mid(i);
  double days = 0;
  qsizetype k = 0;
  for (; k < text.size() && IsDigit(text[k]); ++k) days = std::min(days * 10 + (text[k].unicode() - u'0'), 1e6);
  while (k < text.size() && !IsDigit(text[k])) ++k;
  const double seconds = days * 86400 + TimeOfDay(text.mid(k)).value_or(0);
  LineStats &s = p.stats;
  s.UptimeText = text.toString();
  p.parser.Display.Uptime = QStringLiteral("DSL uptime: ") + s.UptimeText;
  p.Uptime(std::min(seconds, double(UINT32_MAX)));
}

// "xDSL Standard:  ITU-T G.993.2 Annex B (VDSL2)": the G. number names the mode; an
// "Annex" on the next line (not in its label) completes it.
void SetStandard(StatsPass &p, int i) {
  const QStringView line = p.Line(i);
  LineStats &s = p.stats;
  const qsizetype g = line.indexOf(u"G.");
  s.DslMode = g < 0 ? QString() : line.mid(g, 7).toString();
  s.ModeClass = s.DslMode == QLatin1String("G.993.2") ? 2 : s.DslMode == QLatin1String("G.992.5") ? 1 : 0;
  static const char *const kClassNames[] = {"ADSL", "ADSL2+", "VDSL2"};
  p.Slot(125, QLatin1String(kClassNames[s.ModeClass]));
  const QStringView next = p.Line(i + 1);
  const qsizetype annex = next.indexOf(u"Annex", 9);
  if (annex >= 0) {
    s.DslMode += u' ' + next.mid(annex, 7).toString();
  } else if (s.ModeClass == 2) {
    s.DslMode += QStringLiteral(" (VDSL2)");
  }
  // A modem that prints its standard is in showtime.
  s.Status = QStringLiteral("Showtime");
  p.Slot(79, s.Status);
  p.Slot(87, s.Status);
  if (p.parser.Hooks.SetToneRangesForMode) p.parser.Hooks.SetToneRangesForMode(s.ModeClass);
}

// From the "(ES)" line on: the ES pair, then the first "(CV)"/"Code violation" line below
// it (CRC), the first "FEC" line below that, the first line starting "HEC" below that. Each
// search goes on where the previous stopped; returns the last line read.
int ErrorCounters(StatsPass &p, int i) {
  const NumberPair es = Pair(p.Line(i));
  p.Take(Mark::ES);
  p.Slots(41, 42, es);
  p.Counter(StatsCounter::ES, es);
  return p.SearchCounters(
      i, {{Mark::CRC, StatsCounter::CRC,
           [](QStringView l) { return l.contains(u"(CV)") || l.contains(u"Code violation"); }},
          {Mark::FEC, StatsCounter::FEC, [](QStringView l) { return l.contains(u"FEC"); }},
          {Mark::HEC, StatsCounter::HEC, [](QStringView l) { return Starts(l, u"HEC"); }}});
}

// Applies the first rule that matches line i; returns the last line it consumed.
int ApplyRule(StatsPass &p, int i) {
  const QStringView line = p.Line(i);
  const auto has = [&](Mark m, QStringView label) { return p.Once(m, [&] { return line.contains(label); }); };
  if (has(Mark::Uptime, u"Up time")) {
    SetUptime(p, line);
  } else if (has(Mark::Mode, u"Standard:")) {
    SetStandard(p, i);
  } else if (has(Mark::Speed, u"Payload")) {
    p.Speed(Pair(line));
  } else if (has(Mark::Attn, u"Attenuation")) {
    p.Attenuation(Pair(line));
  } else if (has(Mark::Snr, u"Margins")) {
    p.Margin(Pair(line));
  } else if (has(Mark::Pwr, u"Output power")) {
    p.Power(Pair(line));
  } else if (has(Mark::INP, u"INP")) {
    p.Inp(Pair(line));
  } else if (has(Mark::Delay, u"Delay")) {
    p.Raw(StatsCounter::Delay, Pair(line), 17, 119, 120);
  } else if (has(Mark::Depth, u"Depth")) {
    p.Depth(Pair(line));
  } else if (!(p.Taken(Mark::ES) && p.Taken(Mark::CRC) && p.Taken(Mark::FEC)) && line.contains(u"(ES)")) {
    return ErrorCounters(p, i);
  }
  return i;
}

// The chipset block near the top ("Chipset Vendor info", then "Country code:", "ID:"): the
// remote side's ID, the second upper-case word after the colon, names the DSLAM chipset.
void ChipsetScan(StatsPass &p) {
  for (int i = 6; i <= 15; ++i) {
    if (!p.Line(i).contains(u"Chipset")) continue;
    const QStringView detail = p.Line(i + 2);
    qsizetype k = detail.indexOf(u':');
    if (k < 0) return;
    const auto skipTo = [&](bool upper) {
      while (k < detail.size() && IsUpper(detail[k]) != upper) ++k;
    };
    skipTo(true);   // the local side's word
    skipTo(false);
    skipTo(true);   // the remote side's word
    const qsizetype start = k;
    skipTo(false);
    if (k == start) return;  // fewer than two words: nothing to go by
    p.stats.DslamType = detail.mid(start, k - start).toString();
    if (p.parser.Hooks.DslamTypeDecided) p.parser.Hooks.DslamTypeDecided();
    return;
  }
}

// The G.INP output: "Status:" says whether G.INP runs; then the queue, retransmission and
// LEFTRS figures, each block read once.
void GInpFigures(StatsPass &p) {
  const QStringList &g = p.ginpLines;
  const auto line = [&g](int i) { return GinpLine(g, i); };
  int status = -1;
  for (int i = 1; i < g.size() && status < 0; ++i)
    if (line(i).contains(u"Status:")) status = i;
  // A "Status:" line without a number still says G.INP is there.
  const bool on = status >= 0 && Pair(line(status)).First != 0;
  LineStats &s = p.stats;
  s.GInpDown = on ? QStringLiteral("Enabled") : QStringLiteral("Not enabled");
  p.Slot(19, on ? QStringLiteral("1") : QStringLiteral("0"));
  p.ginp = on;
  p.series.GInpEnabled = on;
  p.parser.Display.GInpPageVisible = on;
  if (on) {
    for (int i = 1; i < g.size(); ++i) {
      const QStringView l = line(i);
      if (p.Once(Mark::RxQ, [&] { return l.contains(u"RxQ"); })) {
        p.Raw(StatsCounter::RxQueue, Pair(l), 9, 24, 25);
        if (line(i + 1).contains(u"TxQ")) p.Raw(StatsCounter::TxQueue, Pair(line(i + 1)), 10, 27, 28);
        if (line(i + 2).contains(u"raming")) {
          const NumberPair framing = Pair(line(i + 2));
          p.Raw(StatsCounter::GInpFraming, framing, 11, 30, 31);
          s.GInpUp = framing.Second != 0 ? QStringLiteral("Enabled") : QStringLiteral("Not enabled");
        }
        if (line(i + 3).contains(u"ookback")) p.Raw(StatsCounter::GInpLookback, Pair(line(i + 3)), 12, 33, 34);
        if (line(i + 4).contains(u"RRC")) p.Raw(StatsCounter::RRCBits, Pair(line(i + 4)), 13);
        i += 4;
      } else if (!p.Taken(Mark::RtxTx)) {
        if (!l.contains(u"rtx_tx")) continue;
        p.Take(Mark::RtxTx);
        p.Counter(StatsCounter::rtx_tx, Pair(l), 2);
        if (line(i + 1).contains(u"rtx_c")) p.Counter(StatsCounter::rtx_c, Pair(line(i + 1)), 3);
        if (line(i + 2).contains(u"rtx_uc")) p.Counter(StatsCounter::rtx_uc, Pair(line(i + 2)), 4);
        i += 2;
      } else if (p.Once(Mark::LEFTRS, [&] { return l.contains(u"LEFTRS"); })) {
        p.Counter(StatsCounter::LEFTRS, Pair(l), 5);
        if (line(i + 1).contains(u"minEFTR")) p.Raw(StatsCounter::minEFTR, Pair(line(i + 1)), 6, 110, 111);
        if (line(i + 2).contains(u"errFreeBits")) p.Raw(StatsCounter::errFreeBits, Pair(line(i + 2)), 7);
        i += 2;
      }
    }
  }
  for (int row : {16, 19, 20, 21, 22}) p.parser.GInp.SetText(row, QStringLiteral("Not available"));
  p.parser.Display.GDotInpList = p.parser.GInp.Lines();
}

}  // namespace

void ParseThomsonStats(StatsPass &p) {
  // A sample without a speed leaves the G.INP table as the last good one left it.
  const GInpTable kept = p.parser.GInp;
  p.parser.GInp.Reset();
  for (int i = 0; i < p.Count(); ++i) i = ApplyRule(p, i);
  if (p.parser.Hooks.ReadBitLoading) p.parser.Hooks.ReadBitLoading();
  ChipsetScan(p);
  LineStats &s = p.stats;
  s.Firmware = QStringLiteral("Not reported");
  s.RsCorrPercentDown = s.RsCorrPercentUp = QStringLiteral("N/A");
  if (p.Taken(Mark::Speed)) {
    GInpFigures(p);
  } else {
    p.parser.GInp = kept;
  }
}

}  // namespace quellar
