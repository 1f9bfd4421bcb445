/*
 * StatsPass holds the shared state of one parse: the line views, a bitset of labels already taken,
 * and references to the parser's LineStats, sample series and data store record. Each format's
 * rule function reads lines and calls one quantity method per reading. Each method fills the stats
 * fields and display texts, plots the graphs, and writes data store slots. Slots are written only
 * when DataSaving is set and the format is not phx. Reset must run before the rules, because it
 * clears the marks and increases and, outside Thomson, decides G.INP. Complete runs after them to
 * derive percentages and final texts. Counter readings go through UseOf to reach the history,
 * their slots and any extra chart.
 */
#include "parsing/statspass.h"

#include <algorithm>
#include <cmath>

#include "charts/linecharts.h"
#include "common/numbers.h"

namespace quellar {

namespace {

// Where the increases of a counter go besides the history (slots 0 = none).
struct CounterUse {
  CounterKind kind;
  int downSlot, upSlot;
  TLinechart LineCharts::*chart;  // graphs the history does not feed itself
};

// Maps a counter to its history kind, its data store slots and an optional extra chart. Counters
// not listed, such as D, INP or Delay, return nullopt, so Counter keeps them only as read. For
// example, HEC goes to slots 22 and 129.
std::optional<CounterUse> UseOf(StatsCounter c) {
  switch (c) {
    case StatsCounter::CRC: return CounterUse{CounterKind::CRC, 20, 0, nullptr};
    case StatsCounter::FEC: return CounterUse{CounterKind::FEC, 21, 0, nullptr};
    case StatsCounter::HEC: return CounterUse{CounterKind::HEC, 22, 129, nullptr};
    // ES gets no slots here, so Counter writes none for it.
    case StatsCounter::ES: return CounterUse{CounterKind::ES, 0, 0, nullptr};
    case StatsCounter::SES: return CounterUse{CounterKind::SES, 48, 49, nullptr};
    case StatsCounter::OHFErr: return CounterUse{CounterKind::OHFErr, 32, 128, nullptr};
    case StatsCounter::RSCorr: return CounterUse{CounterKind::RSCorr, 26, 47, nullptr};
    case StatsCounter::LOS: return CounterUse{CounterKind::LOS, 136, 137, nullptr};
    case StatsCounter::LOF: return CounterUse{CounterKind::LOF, 138, 139, nullptr};
    case StatsCounter::LOM: return CounterUse{CounterKind::LOM, 140, 141, nullptr};
    case StatsCounter::rtx_tx: return CounterUse{CounterKind::RtxTx, 102, 103, &LineCharts::rtxtxChart};
    case StatsCounter::rtx_c: return CounterUse{CounterKind::RtxC, 104, 105, &LineCharts::rtxcChart};
    case StatsCounter::rtx_uc: return CounterUse{CounterKind::RtxUc, 106, 107, &LineCharts::rtxucChart};
    case StatsCounter::LEFTRS: return CounterUse{CounterKind::LEFTRS, 108, 109, &LineCharts::LEFTRSChart};
    case StatsCounter::OHFErr1: return CounterUse{CounterKind::OHFErr1, 0, 0, &LineCharts::OHFErrChart};
    case StatsCounter::RSCorr1: return CounterUse{CounterKind::RSCorr1, 0, 0, &LineCharts::RSCorrchart};
    case StatsCounter::RSUnCorr1: return CounterUse{CounterKind::RSUnCorr1, 0, 0, nullptr};
    default: return std::nullopt;
  }
}

}  // namespace

QString RsPercent(double part, double rsCount) {
  // Example: part 5 with an RS count of 1000 gives 0.5, printed as "0.5000". A zero or negative
  // count gives "N/A" instead of dividing by it.
  return rsCount > 0 ? FormatFixed(part / rsCount * 100.0, 4) : QStringLiteral("N/A");
}

// Both the numbers and their texts are swapped, so a pair printed upstream first keeps each text
// beside its value.
NumberPair UpFirst(NumberPair p) {
  std::swap(p.First, p.Second);
  std::swap(p.FirstText, p.SecondText);
  return p;
}

StatsPass::StatsPass(StatsParser &parser, const std::vector<QStringView> &lines, StatsFormat format,
                     const QStringList &ginpLines)
    : parser(parser), stats(parser.Stats), series(parser.series_), format(format), ginpLines(ginpLines),
      lines_(lines) {}

QStringView StatsPass::Line(int i) const {
  // An index outside the lines reads as empty, so rules can look at i + 1 or i + 2 without bounds
  // checks.
  if (i < 0 || size_t(i) >= lines_.size()) return {};
  QStringView line = lines_[size_t(i)];
  // Lines that came in through the QStringList overload can still end in '\r'.
  if (line.endsWith(u'\r')) line.chop(1);
  return line;
}

void StatsPass::Slot(int slot, const QString &text) {
  // This is the single gate for every slot write: nothing is written without DataSaving, and
  // nothing for phx.
  if (parser.DataSaving && format != sfPhx) parser.record_[slot] = text;
}

void StatsPass::Slots(int downSlot, int upSlot, const NumberPair &p) {
  Slot(downSlot, StoreText(p.FirstText));
  Slot(upSlot, StoreText(p.SecondText));
}

void StatsPass::Reset() {
  // Thomson keeps the G.INP table of the last sample that brought a speed (see thomsonstats).
  if (format != sfThomson) parser.GInp.Reset();
  taken_.reset();
  // Cleared so that counters not read in this sample keep an empty increase.
  parser.Increases = {};
  stats.ResyncDetected = false;
  if (format == sfThomson) return;  // Thomson decides G.INP from its own output
  // G.INP counts as enabled when any line contains "Bearer 1".
  ginp = std::any_of(lines_.begin(), lines_.end(),
                     [](QStringView line) { return line.contains(u"Bearer 1"); });
  if (ginp) {
    stats.GInpDown = QStringLiteral("Enabled");
  } else {
    stats.GInpDown = stats.GInpUp = QStringLiteral("Not enabled");
  }
  Slot(19, ginp ? QStringLiteral("1") : QStringLiteral("0"));
  series.GInpEnabled = ginp;
  parser.Display.GInpPageVisible = ginp;
}

void StatsPass::Complete() {
  if (format != sfThomson) {
    // The RSCorr readings held in the series' counter state are divided by the RS counts. Thomson
    // is skipped because its rules set both percentages to "N/A".
    const double rsCorrDown = double(series.State(CounterKind::RSCorr).PrevDown);
    const double rsCorrUp = double(series.State(CounterKind::RSCorr).PrevUp);
    stats.RsCorrPercentDown = RsPercent(rsCorrDown, stats.RsCountDown);
    stats.RsCorrPercentUp = RsPercent(rsCorrUp, stats.RsCountUp);
  }
  // The profile defaults to "N/A" only when a speed was read, so a sample without a speed line
  // leaves the stored profile as it was.
  if (Taken(Mark::Speed) && !Taken(Mark::Profile)) {
    stats.Vdsl2Profile = QStringLiteral("N/A");
    Slot(83, stats.Vdsl2Profile);
  }
  // Only xdslcmd output fills the G.INP list here. Thomson fills it in its own G.INP reading.
  if (ginp && format == sfBroadcom) parser.Display.GDotInpList = parser.GInp.Lines();
  parser.Display.TrayHint = QStringLiteral("Downstream speed: ") + stats.SpeedDownText + QStringLiteral(" kbps\n") +
                            QStringLiteral("Downstream SNRM: ") + stats.SnrMarginDownText + QStringLiteral(" dB");
  // Runs at the end of every pass that reaches Complete, even one that later fails for lack of a
  // speed.
  series.PreviousSampleTime = series.SampleTime;
}

void StatsPass::Margin(NumberPair p) {
  // Values below -2 become -2 and keep their read text. Values above 80 become 0, but only xdslcmd
  // also replaces the stored text with "0". For example, 95.3 plots as 0, while other formats
  // still store "95.3" in their slots.
  const auto clamp = [this](double &v, QString &text) {
    if (v < -2) {
      v = -2;
    } else if (v > 80) {  // a margin above 80 dB is a reading error, not a margin
      v = 0;
      if (format == sfBroadcom) text = QStringLiteral("0");
    }
  };
  clamp(p.First, p.FirstText);
  clamp(p.Second, p.SecondText);
  const double down = p.First, up = p.Second;
  if (parser.Hooks.CheckAlerts) {
    // Both alert types receive the same clamped pair; the hook decides which one applies.
    parser.Hooks.CheckAlerts(0, down, up);
    parser.Hooks.CheckAlerts(1, down, up);
  }
  series.Plot(series.Charts().Marginchart, up, down);
  Slots(5, 6, p);
  if (parser.Hooks.UpdateMarginExtremes) parser.Hooks.UpdateMarginExtremes(down, up, series.SampleTime);
  stats.SnrMarginDown = float(down);
  stats.SnrMarginUp = float(up);
  stats.SnrMarginDownText = FormatFixed(down, 1);
  stats.SnrMarginUpText = FormatFixed(up, 1);
  parser.Display.DownSNRMargin = QStringLiteral("Down SNRM: ") + stats.SnrMarginDownText + QStringLiteral(" dB");
  parser.Display.UpSNRMargin = QStringLiteral("Up SNRM: ") + stats.SnrMarginUpText + QStringLiteral(" dB");
}

void StatsPass::Attenuation(const NumberPair &p) {
  Slots(88, 89, p);
  Slots(130, 131, p);
  // Called before the two texts below are replaced, so the hook sees the previous sample's
  // attenuation texts.
  if (parser.Hooks.AddLineAttenuation) parser.Hooks.AddLineAttenuation(p.First, p.Second, stats);
  stats.AttenuationDown = FormatFixed(p.First, 1);
  stats.AttenuationUp = FormatFixed(p.Second, 1);
}

void StatsPass::Speed(const NumberPair &p) {
  const float down = float(p.First);
  // prevSpeedDown_ starts at 0 and lives in the parser across samples. The first nonzero speed
  // therefore fires the hook, as does any later change.
  if (down != parser.prevSpeedDown_ && parser.Hooks.DownstreamRateChanged) parser.Hooks.DownstreamRateChanged(format);
  parser.prevSpeedDown_ = down;
  series.Plot(series.Charts().Speedchart1, p.Second, p.First);
  stats.SpeedDown = down;
  stats.SpeedUp = float(p.Second);
  stats.SpeedDownText = FormatGeneral(p.First);
  stats.SpeedUpText = FormatGeneral(p.Second);
  parser.Display.Downspeed = QStringLiteral("Down speed: ") + stats.SpeedDownText + QStringLiteral(" kbps");
  parser.Display.Upspeed = QStringLiteral("Up speed: ") + stats.SpeedUpText + QStringLiteral(" kbps");
  Slots(3, 4, p);
}

void StatsPass::MaxRate(const NumberPair &p) {
  // The attainable rate is drawn as the second series of the speed chart, with up given before
  // down, as in Plot.
  series.Charts().Speedchart1.AddSecondPoint(series.DrawBlank, series.SampleTime, float(p.Second), float(p.First));
  stats.MaxRateDown = float(p.First);
  stats.MaxRateUp = float(p.Second);
  stats.MaxRateDownText = p.FirstText;
  stats.MaxRateUpText = p.SecondText;
  Slots(9, 10, p);
  Slots(134, 135, p);
}

void StatsPass::Power(const NumberPair &p) {
  stats.PowerDown = FormatFixed(p.First, 1);
  stats.PowerUp = FormatFixed(p.Second, 1);
  Slots(7, 8, p);
}

void StatsPass::Depth(const NumberPair &p) {
  stats.InterleaveDepthDown = FormatGeneral(p.First);
  stats.InterleaveDepthUp = FormatGeneral(p.Second);
  parser.Display.Interleave = QStringLiteral("Interleave (Down/Up): ") + stats.InterleaveDepthDown +
                              QStringLiteral(" / ") + stats.InterleaveDepthUp;
  // Interleave depth goes to G.INP row 14 and slots 39 and 40.
  Raw(StatsCounter::D, p, 14, 39, 40);
}

void StatsPass::Inp(const NumberPair &p) {
  // Values of zero or below print as "0", and others with two decimals, so 2.5 prints "2.50".
  stats.InpDown = p.First > 0 ? FormatFixed(p.First, 2) : QStringLiteral("0");
  stats.InpUp = p.Second > 0 ? FormatFixed(p.Second, 2) : QStringLiteral("0");
  Raw(StatsCounter::INP, p, 15, 115, 116);
}

void StatsPass::Uptime(double u) {
  // A line without a number is no reading; taken as 0 s it would look like a resync.
  if (u < 0) return;
  // UptimeSecondsPrev persists in the parser across samples, so an uptime of 100 s after 5000 s
  // flags a resync.
  if (u < parser.UptimeSecondsPrev) stats.ResyncDetected = true;
  // Capped so that a very large reading still fits the 32-bit field.
  const uint32_t seconds = uint32_t(std::min(WholeCount(u), int64_t(UINT32_MAX)));
  parser.UptimeSecondsPrev = stats.UptimeSeconds = seconds;
  Slot(18, QString::number(seconds));
  // Slot 23 holds hours with three decimals, so 5400 s is stored as 1.5.
  Slot(23, FormatStoreNumber(u / 3600.0, 3));
}

CounterIncrease StatsPass::Counter(StatsCounter c, const NumberPair &p, int ginpRow) {
  // The reading is kept as read even for counters that UseOf does not route anywhere.
  Raw(c, p, ginpRow);
  const std::optional<CounterUse> use = UseOf(c);
  if (!use) return {};
  const CounterIncrease inc = series.Count(use->kind, p.First, p.Second);
  parser.Increases[size_t(c)] = inc;
  // The chart comes through a member pointer, and the increase is plotted with up first, as in
  // Plot.
  if (use->chart) series.Plot(series.Charts().*use->chart, double(inc.Up), double(inc.Down));
  if (parser.DataSaving) {
    auto &record = parser.record_;
    const auto write = [&](int down, int up) {
      // Slot 0 means the counter has no slot on that side.
      if (down) record[down] = QString::number(inc.Down);
      if (up) record[up] = QString::number(inc.Up);
    };
    write(use->downSlot, use->upSlot);
    // Thomson modems report no OHFErr and RSCorr: their slots carry CRC and FEC.
    if (format == sfThomson && c == StatsCounter::CRC) write(32, 128);
    if (format == sfThomson && c == StatsCounter::FEC) write(26, 47);
  }
  return inc;
}

int StatsPass::SearchCounters(int from, std::initializer_list<CounterSearch> searches) {
  const int last = Count() - 1;
  int j = from;
  for (const CounterSearch &search : searches) {
    for (++j; j <= last && !search.matches(Line(j)); ++j) {
    }
    // max keeps the returned line from ever being below `from`, even when `from` is past the last
    // line.
    if (j > last) return std::max(from, last);
    Take(search.mark);
    Counter(search.counter, ExtractTwoNumbers(Line(j), false));
  }
  return j;
}

void StatsPass::Raw(StatsCounter c, const NumberPair &p, int ginpRow, int downSlot, int upSlot) {
  // The raw pair always reaches LineStats. The up slot is written only when a down slot is given.
  stats.SetCounter(c, p);
  if (ginpRow) parser.GInp.Set(ginpRow, p.FirstText, p.SecondText);
  if (downSlot) Slots(downSlot, upSlot, p);
}

}  // namespace quellar
