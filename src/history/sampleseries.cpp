/*
 * Turns each sample's cumulative error counter readings into increases, running totals, graph
 * points and alert checks. Count forms the increase against the kind's CounterState through
 * CounterDelta. It then does what RoleOf gives the kind: add to the totals, plot on a LineCharts
 * member reached through a pointer to member, and pass the increases to CheckAlerts. Last, it
 * stores the reading as the next base. ApplyPerSampleChoice picks a kChoices row by the enum's
 * position. FillMissedMinutes pads the graphs over a gap and zeroes the previous readings of the
 * listed counters.
 */
#include "history/sampleseries.h"

#include "charts/linecharts.h"
#include "common/eventlog.h"

namespace quellar {

namespace {

// What a counter operation does beyond forming the increases.
struct KindRole {
  // Whether the increases add to the running totals.
  bool totals = false;
  // The graph that receives the increases; null plots nothing.
  TLinechart LineCharts::*chart = nullptr;
  int alertType = -1;  // 2 = CRC, 3 = FEC
};

// Every kind not listed falls to the default role: no totals, no graph, no alert.
KindRole RoleOf(CounterKind kind) {
  switch (kind) {
    case CounterKind::CRC: return {true, &LineCharts::CRCchart, 2};
    case CounterKind::FEC: return {true, &LineCharts::FECchart, 3};
    case CounterKind::SES: return {true, &LineCharts::SESchart, -1};
    case CounterKind::HEC:
    case CounterKind::ES: return {true, nullptr, -1};
    default: return {};
  }
}

struct ChoiceRow {
  TLinechart LineCharts::*chart;
  const char *label;
  const char *name;  // counter name in the caption
  int message;       // number in the zero-period message
};

// ApplyPerSampleChoice indexes this table by the PerSampleChoice value, so the rows must keep the
// enum's order: C, SES, F, O, R, rtxtx, LEFTRS, rtxc, rtxuc.
constexpr ChoiceRow kChoices[] = {
    {&LineCharts::CRCchart, "CperminLabel", "CRC", 4},
    {&LineCharts::SESchart, "SESperminLabel", "SES", 5},
    {&LineCharts::FECchart, "FperminLabel", "FEC", 6},
    {&LineCharts::OHFErrChart, "OperminLabel", "OHFErr", 7},
    {&LineCharts::RSCorrchart, "RperminLabel", "RSCorr", 8},
    {&LineCharts::rtxtxChart, "rtxtxperminLabel", "rtx_tx", 9},
    {&LineCharts::LEFTRSChart, "LEFTRSperminLabel", "LEFTRS", 10},
    {&LineCharts::rtxcChart, "rtxcperminLabel", "rtx_c", 11},
    {&LineCharts::rtxucChart, "rtxucperminLabel", "rtx_uc", 12},
};

TChartPoint LastPoint(const TLinechart &chart) {
  // An empty graph yields a default point.
  return chart.PointCount() > 0 ? chart.Point(chart.PointCount() - 1) : TChartPoint{};
}

}  // namespace

SampleSeries::SampleSeries(LineCharts &charts, EventLog &log) : charts_(charts), log_(log) {}

void SampleSeries::Plot(TLinechart &chart, double up, double down) {
  chart.AddPoint(DrawBlank, SampleTime, float(up), float(down));
}

CounterIncrease SampleSeries::Count(CounterKind kind, double down, double up) {
  CounterState &s = State(kind);
  const int64_t nU = WholeCount(up), nD = WholeCount(down);
  const CounterIncrease inc = CounterDelta(s, nU, nD, DrawBlank);
  const KindRole role = RoleOf(kind);
  // The totals are kept as doubles and mirrored as whole counts.
  if (role.totals) {
    s.TotalDown += double(inc.Down);
    s.TotalUp += double(inc.Up);
    s.TotalDownInt = WholeCount(s.TotalDown);
    s.TotalUpInt = WholeCount(s.TotalUp);
  }
  // Plot takes upstream first, so the arguments are in the order Up, Down.
  if (role.chart) Plot(charts_.*role.chart, double(inc.Up), double(inc.Down));
  if (role.alertType >= 0) {
    // a is downstream and b is upstream, the order CheckAlerts expects.
    double a = double(inc.Down), b = double(inc.Up);
    const bool crc = kind == CounterKind::CRC;
    if (crc ? Options.CRCpm : Options.FECpm) {
      if (Options.SampleRateEdit == 0) {
        log_.LogMessage(crc ? QStringLiteral("***Sample rate value equals zero (should be impossible) - 1")
                            : QStringLiteral("***Sample rate equals zero (should be impossible) - 2"));
        a = b = 0;
      } else {
        // For example, with a 30-second period, 5 errors in one sample become 60 * 5 / 30 = 10 per
        // minute. A period of 0 logs a message and checks 0 instead of dividing.
        a = 60.0 * a / Options.SampleRateEdit;
        b = 60.0 * b / Options.SampleRateEdit;
      }
    }
    if (CheckAlerts) CheckAlerts(role.alertType, a, b);
  }
  // The reading is stored only after the increase is formed, so it becomes the base of the next
  // sample.
  s.PrevUp = nU;
  s.PrevDown = nD;
  return inc;
}

ChoiceCaption SampleSeries::ApplyPerSampleChoice(PerSampleChoice choice, bool perSample) {
  const ChoiceRow &row = kChoices[static_cast<size_t>(choice)];
  TLinechart &chart = charts_.*row.chart;
  ChoiceCaption caption{QString::fromLatin1(row.label), QString::fromLatin1(row.name)};
  if (perSample) {
    caption.Text += QStringLiteral("/sample");
    chart.SamplesPerMinute = 1.0f;
  } else {
    caption.Text += QStringLiteral("/min");
    if (Options.SampleRateEdit == 0) {
      log_.LogMessage(QStringLiteral("***Sample rate equals zero (should be impossible) - %1").arg(row.message));
      chart.SamplesPerMinute = 1.0f;
    } else {
      // For example, a 30-second period gives 2 samples per minute.
      chart.SamplesPerMinute = 60.0f / float(Options.SampleRateEdit);
    }
  }
  chart.SetPerSample(perSample);
  return caption;
}

void SampleSeries::FillMissedMinutes(DateTime now) {
  // Before the first good sample of a recording there is nothing to continue from.
  if (LastGoodSampleTime <= 0) return;
  // With a 30-second period, a gap of 60 seconds or less returns here and nothing is filled.
  if (2 * int64_t(Options.SampleRateEdit) >= SecondsBetween(now, LastGoodSampleTime)) return;

  // A null entry stands for a graph that is switched off, or a G.INP graph while G.INP is off. The
  // loop skips these entries.
  TLinechart *const flat[] = {
      Options.DoMargin ? &charts_.Marginchart : nullptr,
      Options.DoCRC ? &charts_.CRCchart : nullptr,
      Options.DoSES ? &charts_.SESchart : nullptr,
      Options.DoFEC ? &charts_.FECchart : nullptr,
      Options.DoSwapspermin ? &charts_.Swapsperminchart : nullptr,
      GInpEnabled ? &charts_.LEFTRSChart : nullptr,
      GInpEnabled ? &charts_.rtxtxChart : nullptr,
      GInpEnabled ? &charts_.rtxcChart : nullptr,
      GInpEnabled ? &charts_.rtxucChart : nullptr,
      GInpEnabled ? &charts_.OHFErrChart : nullptr,
      GInpEnabled ? &charts_.RSCorrchart : nullptr,
  };
  const DateTime start = LastGoodSampleTime;
  constexpr DateTime kMinute = 1.0 / 1440.0;
  // Each minute from the start rather than repeated additions, so no rounding drift.
  for (int64_t k = 1;; ++k) {
    // k starts at 1 and t must stay below now. For example, with a start of 10:00:30 and now at
    // 10:03:10, points go in at 10:01:30 and 10:02:30 only.
    const DateTime t = start + double(k) * kMinute;
    if (!(t < now)) break;
    if (Options.DoSpeed) {
      TLinechart &speed = charts_.Speedchart1;
      const int n = speed.PointCount();
      // The speed graph has a second series, and both of its series repeat their last values.
      const TChartPoint second = n > 0 ? speed.SecondPoint(n - 1) : TChartPoint{};
      const TChartPoint last = LastPoint(speed);
      speed.AddSecondPoint(true, t, second.Up, second.Down);
      speed.AddPoint(true, t, last.Up, last.Down);
    }
    for (TLinechart *chart : flat) {
      if (!chart) continue;
      const TChartPoint last = LastPoint(*chart);
      chart->AddPoint(true, t, last.Up, last.Down);
    }
    // Both times follow the filled minutes, so the next call measures its gap from the last point
    // added here.
    LastGoodSampleTime = PreviousSampleTime = t;
  }

  ClearSwapCounters();
  for (CounterKind kind : {CounterKind::CRC, CounterKind::FEC, CounterKind::LEFTRS, CounterKind::RtxTx,
                           CounterKind::RtxC, CounterKind::RtxUc}) {
    State(kind).PrevUp = State(kind).PrevDown = 0;
  }
}

}  // namespace quellar
