// The line rules of the xdslcmd family (" info --stats" of adsl, xdslcmd, xdslctl and their
// relatives). Each line is tested against the rules in a fixed order; the first rule that
// applies consumes it, together with any lines it reads after it.

#include "charts/linecharts.h"
#include "parsing/statspass.h"

namespace quellar {

namespace {

// line.contains(label) for the short labels of the rules: the first character is found by
// the library's vectorised search, the rest compared where it stands.
bool Has(QStringView line, QStringView label) {
  const QChar first = label.front();
  const QStringView rest = label.sliced(1);
  for (qsizetype i = line.indexOf(first); i >= 0 && i + label.size() <= line.size(); i = line.indexOf(first, i + 1))
    if (line.sliced(i + 1, rest.size()) == rest) return true;
  return false;
}
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsUpperOrDigit(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

NumberPair Pair(QStringView line, bool skipToEquals = false) { return ExtractTwoNumbers(line, skipToEquals); }

// "Status: Showtime ..." -> "Showtime": from the 8th character, the first word.
void SetStatus(StatsPass &p, QStringView line) {
  qsizetype i = 7;
  while (i < line.size() && !line[i].isLetter()) ++i;
  const qsizetype start = i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  p.stats.Status = line.mid(start, i - start).toString();
  p.Slot(79, p.stats.Status);
  p.Slot(87, p.stats.Status);
}

// The first run of digits after "Retrain" in this line, else in the next one.
void SetRetrainReason(StatsPass &p, int i) {
  for (int j : {i, i + 1}) {
    const QStringView line = p.Line(j);
    qsizetype k = line.indexOf(u"Retrain"_v);
    if (k < 0) continue;
    while (k < line.size() && !line[k].isDigit()) ++k;
    const qsizetype start = k;
    while (k < line.size() && line[k].isDigit()) ++k;
    if (k > start) {
      p.stats.RetrainReason = line.mid(start, k - start).toString();
      p.Slot(80, p.stats.RetrainReason);
    }
    return;
  }
}

void MaxRate(StatsPass &p, QStringView line) {
  if (line.size() > 3 && line[3] == u':') {
    // "Max:  Upstream rate = 26419 Kbps, Downstream rate = 68180 Kbps"
    const NumberPair pair = UpFirst(Pair(line, true));
    const auto label = [](double rate) {
      return QStringLiteral("Max attainable now: %1 kbps").arg(WholeCount(rate));  // bounded: no overflow
    };
    p.parser.Display.MaxUpLabel = label(pair.Second);
    p.parser.Display.MaxDownLabel = label(pair.First);
    p.MaxRate(pair);
  } else {
    p.MaxRate(Pair(line));  // "Max(Kbps):  11264  1136", downstream first
  }
}

// "Link Power State: L0" -> "L0": the upper-case runs after the colon.
void SetLinkPower(StatsPass &p, QStringView line) {
  QString power;
  for (qsizetype i = line.indexOf(u':') + 1; i < line.size();) {
    if (line[i] >= u'A' && line[i] <= u'Z') {
      const qsizetype start = i;
      while (i < line.size() && IsUpperOrDigit(line[i])) ++i;
      power += line.mid(start, i - start);
    } else {
      ++i;
    }
  }
  p.stats.LinkPower = power;
  p.Slot(82, power);
}

// "Mode:  VDSL2 Annex B" -> "VDSL2"; "G.DMT" keeps its point.
void SetMode(StatsPass &p, QStringView line) {
  qsizetype i = 4;
  while (i < line.size() && !line[i].isLetter()) ++i;
  const qsizetype start = i;
  while (i < line.size() && (IsUpperOrDigit(line[i]) || line[i] == u'(' || line[i] == u')' || line[i] == u'+' ||
                             line[i] == u'.'))
    ++i;
  LineStats &s = p.stats;
  s.DslMode = line.mid(start, i - start).toString();
  s.ModeClass = s.DslMode.contains(QLatin1String("VDSL2")) ? 2 : s.DslMode.contains(QLatin1String("ADSL2+")) ? 1 : 0;
  p.Slot(125, s.DslMode);
  if (p.parser.Hooks.SetToneRangesForMode) p.parser.Hooks.SetToneRangesForMode(s.ModeClass);
}

// "VDSL2 Profile:  Profile 17a" -> "17a".
void SetProfile(StatsPass &p, QStringView line) {
  qsizetype i = line.indexOf(u"VDSL2 Profile:"_v) + 14;
  while (i < line.size() && !line[i].isDigit()) ++i;
  const qsizetype start = i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  LineStats &s = p.stats;
  s.Vdsl2Profile = line.mid(start, i - start).toString();
  p.Slot(83, s.Vdsl2Profile);
  if (!s.Vdsl2Profile.isEmpty()) s.DslMode += QStringLiteral(" Profile ") + s.Vdsl2Profile;
}

// "Trellis:  U:ON /D:OFF": the letter after "ON"/"OF" tells the two apart.
void SetTrellis(StatsPass &p, QStringView line) {
  const auto state = [line](QStringView dir) {
    const qsizetype k = line.indexOf(dir);
    return k >= 0 && k + 3 < line.size() && line[k + 3] == u'N' ? QStringLiteral("ON") : QStringLiteral("OFF");
  };
  p.stats.TrellisUp = state(u"U:"_v);
  p.stats.TrellisDown = state(u"D:"_v);
  p.Slot(84, p.stats.TrellisUp);
  p.Slot(85, p.stats.TrellisDown);
}

// "Line Status:  No Defect" -> "No".
void SetLineStatus(StatsPass &p, QStringView line) {
  qsizetype i = 12;
  while (i < line.size() && !line[i].isLetter()) ++i;
  const qsizetype start = i;
  while (i < line.size() && line[i].isLetter()) ++i;
  p.stats.LineStatus = line.mid(start, i - start).toString();
  if (!p.stats.LineStatus.isEmpty()) p.Slot(86, p.stats.LineStatus);
}

void RsUncorr(StatsPass &p, const NumberPair &pair) {
  p.Raw(StatsCounter::RSUnCorr, pair, 0, 36, 37);
  p.stats.RsUncorrPercentDown = RsPercent(pair.First, p.stats.RsCountDown);
  p.stats.RsUncorrPercentUp = RsPercent(pair.Second, p.stats.RsCountUp);
}

// Bit swaps of this sample, as a per-minute rate on the graph.
void BitSwaps(StatsPass &p, const NumberPair &pair) {
  p.Raw(StatsCounter::Bitswap, pair, 0, 123, 124);
  SampleSeries &s = p.series;
  const double d = pair.First, u = pair.Second, pd = s.PrevSwapsDown, pu = s.PrevSwapsUp;
  TLinechart &chart = s.Charts().Swapsperminchart;
  if (d >= pd && u >= pu) {
    if (pd > 0 || pu > 0) {
      const int64_t seconds = SecondsBetween(s.PreviousSampleTime, s.SampleTime);
      // Samples less than a whole second apart count as one minute rather than dividing by 0.
      const double factor = s.SampleTime > s.PreviousSampleTime && seconds > 0 ? 60.0 / double(seconds) : 1.0;
      s.Plot(chart, (u - pu) * factor, (d - pd) * factor);
      const CounterIncrease inc{WholeCount(u - pu), WholeCount(d - pd)};
      p.parser.Increases[size_t(StatsCounter::Bitswap)] = inc;
      p.Slot(126, QString::number(inc.Down));
      p.Slot(127, QString::number(inc.Up));
    }
  } else {  // a counter went down: the modem restarted it
    s.Plot(chart, 0, 0);
    p.parser.Increases[size_t(StatsCounter::Bitswap)] = CounterIncrease{};
    p.Slot(126, QStringLiteral("0"));
    p.Slot(127, QStringLiteral("0"));
  }
  s.PrevSwapsDown = d;
  s.PrevSwapsUp = u;
}

// LOS, LOF and LOM from line i and the two after it.
int LossCounters(StatsPass &p, int i) {
  p.Counter(StatsCounter::LOS, Pair(p.Line(i)));
  p.Counter(StatsCounter::LOF, Pair(p.Line(i + 1)));
  p.Counter(StatsCounter::LOM, Pair(p.Line(i + 2)));
  return i + 2;
}

// The "Since Link" block near the end holds the loss counters of the current connection.
void SinceLinkScan(StatsPass &p) {
  const int n = p.Count();
  for (int i = n - 1; i >= 0 && i >= n - 17; --i) {
    if (!Has(p.Line(i), u"Since Link"_v)) continue;
    p.Take(Mark::LOS);
    for (int j = i; j < n; ++j)
      if (Starts(p.Line(j), u"LOS:"_v)) {
        LossCounters(p, j);
        break;
      }
    return;
  }
}

// Applies the first rule that matches line i; returns the last line it consumed.
int ApplyRule(StatsPass &p, int i) {
  const QStringView line = p.Line(i);
  LineStats &s = p.stats;
  const bool ginp = p.ginp;
  // A label not taken yet in this sample, at the start of the line or anywhere in it.
  const auto starts = [&](Mark m, QStringView label) { return p.Once(m, [&] { return Starts(line, label); }); };
  const auto has = [&](Mark m, QStringView label) { return p.Once(m, [&] { return Has(line, label); }); };

  if (starts(Mark::Status, u"Status:"_v)) {
    SetStatus(p, line);
    SetRetrainReason(p, i);
  } else if (starts(Mark::Max, u"Max"_v)) {
    MaxRate(p, line);
  } else if (p.Once(Mark::Speed,
                    [&] { return (Has(line, u"Upstream rate"_v) && !Starts(line, u"Max"_v)) || Starts(line, u"Rate"_v); })) {
    p.Speed(Starts(line, u"Rate"_v) ? Pair(line) : UpFirst(Pair(line, true)));
    if (Starts(line, u"Status:"_v)) SetStatus(p, line);
  } else if (starts(Mark::Link, u"Link"_v)) {
    SetLinkPower(p, line);
  } else if (starts(Mark::Mode, u"Mode"_v)) {
    SetMode(p, line);
  } else if (has(Mark::Profile, u"VDSL2 Profile:"_v)) {
    SetProfile(p, line);
  } else if (has(Mark::TpsTc, u"TPS-TC"_v)) {
    s.TpsTc = Has(line, u"ATM"_v)   ? QStringLiteral("ATM")
              : Has(line, u"PTM"_v) ? QStringLiteral("PTM")
                                  : QStringLiteral("Unknown");
    p.Slot(11, s.TpsTc);
  } else if (has(Mark::Trellis, u"Trellis:"_v)) {
    SetTrellis(p, line);
  } else if (has(Mark::LineStatus, u"Line Status:"_v)) {
    SetLineStatus(p, line);
  } else if (has(Mark::Snr, u"SNR"_v)) {
    p.Margin(Pair(line));
  } else if (has(Mark::Attn, u"Attn"_v)) {
    p.Attenuation(Pair(line));
  } else if (has(Mark::Pwr, u"Pwr"_v)) {
    p.Power(Pair(line));
  } else if (has(Mark::Framing, u"B:"_v)) {
    // B and the five lines after it: M, T, R, S, L, whatever their labels.
    int slot = 90;
    for (StatsCounter c : {StatsCounter::B, StatsCounter::M, StatsCounter::T, StatsCounter::R, StatsCounter::S,
                           StatsCounter::L}) {
      p.Raw(c, Pair(p.Line(i)), 0, slot, slot + 1);
      ++i, slot += 2;
    }
    return i - 1;
  } else if (starts(Mark::Depth, u"D:"_v)) {
    // Without G.INP a second "D:" close below (the ADSL2 framing after the G.dmt one) wins.
    if (!ginp)
      for (int j = i + 1; j <= i + 11; ++j)
        if (Starts(p.Line(j), u"D:"_v)) {
          i = j;
          break;
        }
    p.Depth(Pair(p.Line(i)));
  } else if (ginp && starts(Mark::RxQ, u"RxQ"_v)) {
    p.Raw(StatsCounter::RxQueue, Pair(line), 9, 24, 25);
    if (Starts(p.Line(i + 1), u"TxQ"_v)) p.Raw(StatsCounter::TxQueue, Pair(p.Line(i + 1)), 10, 27, 28);
    if (Has(p.Line(i + 2), u"raming"_v)) {
      const NumberPair framing = Pair(p.Line(i + 2));
      p.Raw(StatsCounter::GInpFraming, framing, 11, 30, 31);
      s.GInpUp = framing.Second != 0 ? QStringLiteral("Enabled") : QStringLiteral("Not enabled");
    }
    if (Has(p.Line(i + 3), u"ookback"_v)) p.Raw(StatsCounter::GInpLookback, Pair(p.Line(i + 3)), 12, 33, 34);
    if (Starts(p.Line(i + 4), u"RRC"_v)) p.Raw(StatsCounter::RRCBits, Pair(p.Line(i + 4)), 13);
    return i + 4;
  } else if (ginp && p.Taken(Mark::Depth) && Starts(line, u"D:"_v)) {
    p.Raw(StatsCounter::D1, Pair(line), 19, 121, 122);
  } else if (p.Once(Mark::SfOhf, [&] { return Starts(line, u"SF:"_v) || Starts(line, u"OHF"_v); })) {
    // superframe counts: not used
  } else if (p.Once(Mark::OHFErr, [&] { return Starts(line, u"SFErr"_v) || Starts(line, u"OHFErr"_v); })) {
    p.Counter(StatsCounter::OHFErr, Pair(line));
  } else if (starts(Mark::RS, u"RS"_v)) {
    const NumberPair rs = Pair(line);
    p.Raw(StatsCounter::RS, rs);
    s.RsCountDown = rs.First;
    s.RsCountUp = rs.Second;
  } else if (starts(Mark::RSCorr, u"RSCorr"_v)) {
    p.Counter(StatsCounter::RSCorr, Pair(line));
  } else if (starts(Mark::RSUnCorr, u"RSUnCorr"_v)) {
    RsUncorr(p, Pair(line));
  } else if (ginp && p.Taken(Mark::OHFErr) && Starts(line, u"OHFErr"_v)) {
    // Second bearer: OHFErr, then RSCorr two lines below and RSUnCorr after it.
    p.Counter(StatsCounter::OHFErr1, Pair(line));
    if (Starts(p.Line(i + 2), u"RSCorr"_v)) p.Counter(StatsCounter::RSCorr1, Pair(p.Line(i + 2)));
    if (Starts(p.Line(i + 3), u"RSUnCorr"_v)) p.Counter(StatsCounter::RSUnCorr1, Pair(p.Line(i + 3)));
    return i + 3;
  } else if (ginp && !p.Taken(Mark::RtxTx)) {
    // Every line up to the retransmission counters is passed over.
    if (!Starts(line, u"rtx_tx"_v)) return i;
    p.Take(Mark::RtxTx);
    p.Counter(StatsCounter::rtx_tx, Pair(line), 2);
    if (Starts(p.Line(i + 1), u"rtx_c"_v)) p.Counter(StatsCounter::rtx_c, Pair(p.Line(i + 1)), 3);
    if (Starts(p.Line(i + 2), u"rtx_uc"_v)) p.Counter(StatsCounter::rtx_uc, Pair(p.Line(i + 2)), 4);
    return i + 2;
  } else if (ginp && !p.Taken(Mark::LEFTRS)) {
    if (!Starts(line, u"LEFTRS"_v)) return i;
    p.Take(Mark::LEFTRS);
    p.Counter(StatsCounter::LEFTRS, Pair(line), 5);
    if (Starts(p.Line(i + 1), u"minEFTR"_v)) p.Raw(StatsCounter::minEFTR, Pair(p.Line(i + 1)), 6, 110, 111);
    if (Starts(p.Line(i + 2), u"errFreeBits"_v)) p.Raw(StatsCounter::errFreeBits, Pair(p.Line(i + 2)), 7);
    return i + 2;
  } else if (starts(Mark::HEC, u"HEC"_v)) {
    p.Counter(StatsCounter::HEC, Pair(line));
  } else if (starts(Mark::OCD, u"OCD"_v) || starts(Mark::LCD, u"LCD"_v) || starts(Mark::TotalCells, u"Total Cells"_v) ||
             starts(Mark::DataCells, u"Data Cells"_v) || starts(Mark::DropCells, u"Drop Cells"_v) ||
             starts(Mark::BitErrors, u"Bit Errors"_v)) {
    // ATM cell counts: not used
  } else if (starts(Mark::ES, u"ES"_v)) {
    const NumberPair es = Pair(line);
    p.Slots(41, 42, es);
    p.Counter(StatsCounter::ES, es);
  } else if (starts(Mark::SES, u"SES"_v)) {
    const NumberPair ses = Pair(line);
    p.Slots(43, 44, ses);
    p.Counter(StatsCounter::SES, ses);
  } else if (starts(Mark::UAS, u"UAS"_v)) {
    p.Raw(StatsCounter::UAS, Pair(line), 0, 113, 114);
  } else if (starts(Mark::INP, u"INP"_v)) {
    p.Inp(Pair(line));
    if (Starts(p.Line(i + 1), u"INPRein"_v)) p.Raw(StatsCounter::INPRein, Pair(p.Line(i + 1)), 16, 12, 13);
    return i + 1;
  } else if (p.Once(Mark::Delay, [&] { return line.startsWith(u"delay"_v, Qt::CaseInsensitive); })) {
    p.Raw(StatsCounter::Delay, Pair(line), ginp ? 17 : 0, 119, 120);
  } else if (starts(Mark::PER, u"PER"_v) || starts(Mark::OR, u"OR:"_v)) {
    // error rates: not used
  } else if (ginp && p.Taken(Mark::INP) && Starts(line, u"INP"_v)) {
    // Second bearer: INP, INPRein, delay.
    p.Raw(StatsCounter::INP1, Pair(line), 20, 117, 118);
    if (Starts(p.Line(i + 1), u"INPRein"_v)) p.Raw(StatsCounter::INPRein1, Pair(p.Line(i + 1)), 21, 14, 15);
    if (p.Line(i + 2).startsWith(u"delay"_v, Qt::CaseInsensitive))
      p.Raw(StatsCounter::Delay1, Pair(p.Line(i + 2)), 22, 16, 17);
    return i + 2;
  } else if (starts(Mark::Bitswap, u"Bitswap"_v)) {
    BitSwaps(p, Pair(line));
  } else if (starts(Mark::LOS, u"LOS:"_v)) {
    return LossCounters(p, i);
  } else if (starts(Mark::AS, u"AS"_v)) {
    const double uptime = Pair(line).First;
    p.Uptime(uptime);
    if (uptime >= 0) {
      s.UptimeText = UptimeTextFromSeconds(s.UptimeSeconds);
      p.parser.Display.Uptime = QStringLiteral("DSL uptime: ") + s.UptimeText;
    }
  } else if (Starts(line, u"Total time"_v) && !(p.Taken(Mark::CRC) && p.Taken(Mark::FEC))) {
    for (int j = i + 1; j <= i + 5; ++j) {
      const QStringView next = p.Line(j);
      if (p.Once(Mark::FEC, [&] { return Starts(next, u"FEC"_v); })) p.Counter(StatsCounter::FEC, Pair(next));
      else if (p.Once(Mark::CRC, [&] { return Starts(next, u"CRC"_v); })) p.Counter(StatsCounter::CRC, Pair(next));
    }
    return i + 5;
  }
  return i;
}

// Everything the summary needs has been read.
bool PassComplete(const StatsPass &p, int linesRead) {
  if (!p.Taken(Mark::FEC)) return false;
  if (linesRead > 30 && !p.Taken(Mark::Speed)) return true;
  for (Mark m : {Mark::Speed, Mark::Snr, Mark::Attn, Mark::Pwr, Mark::Depth, Mark::RSCorr, Mark::Status, Mark::Max,
                 Mark::Bitswap, Mark::ES, Mark::CRC})
    if (!p.Taken(m)) return false;
  return !p.ginp || (p.Taken(Mark::RxQ) && p.Taken(Mark::RtxTx) && p.Taken(Mark::LEFTRS));
}

}  // namespace

void ParseBroadcomStats(StatsPass &p) {
  SinceLinkScan(p);
  for (int i = 0; i < p.Count(); ++i) {
    i = ApplyRule(p, i);
    if (PassComplete(p, i + 1)) break;
  }
  // Modems that print no FEC line count their RS corrections instead.
  if (!p.Taken(Mark::FEC) && p.Taken(Mark::RSCorr))
    p.Counter(StatsCounter::FEC, p.stats.Counter(StatsCounter::RSCorr));
}

}  // namespace quellar
