// The per-tone step of a 17a sample (bit loading, SNR, QLN and HLog tables of 4096 tones,
// everything they feed: both bit charts, the SNR overlay and chart, QLN and HLog charts and
// the data-store tables), and drawing the bit chart of a 35b line (8192 tones) with its SNR.
#include <QImage>
#include <benchmark/benchmark.h>

#include "charts/tonecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "guiapp.h"
#include "toneoutputs.h"
#include "parsing/linestats.h"
#include "parsing/tonedata.h"

namespace {

using namespace quellar;

using quellar::bench::EnsureGuiApplication;

using namespace quellar::bench;

void BM_ParseToneData17a(benchmark::State &state) {
  EnsureGuiApplication();
  ManualClock clock;
  EventLog log(clock);
  ToneCharts charts(clock);
  LineStats stats;
  DataStoreRecord record;
  ToneData data(charts, stats, record, log);
  ToneDataOptions &o = data.Options;
  o.DoBitloading = o.DoBitswaps = o.DoSNRpertone = o.SNRwithbitloading = o.SNRseparate = o.DoQLN = o.DoHlog = true;
  ToneSampleInputs in;
  in.ModeClass = 2;
  in.DataSaving = in.PerToneTablesDue = true;
  in.BitsOutput = Table("Bit Allocation", 4096, "%.0f", [](int t) { return double(Bits(t)); });
  in.SnrOutput = Table("SNR", 4096, "%.4f", Snr);
  in.QlnOutput = Table("QLN", 4096, "%.4f", Qln);
  in.HlogOutput = Table("HLog", 4096, "%.4f", Hlog);
  for (auto _ : state) {
    data.ParseToneData(in);
    benchmark::DoNotOptimize(data.Tables.QLN);
  }
  if (charts.Bitchart1.HighestTone() != 4095 || !data.Tables.Hlog) state.SkipWithError("the sample was not read");
}
BENCHMARK(BM_ParseToneData17a)->Unit(benchmark::kMillisecond);

void BM_BitChart35b(benchmark::State &state) {
  EnsureGuiApplication();
  ManualClock clock;
  ToneCharts charts(clock);
  TBitchart &chart = charts.Bitchart1;
  chart.SetSize(600, 400);
  chart.SetDoSNRpertone(true);
  chart.SetTonesperpixel(10);  // 8192 tones across the width
  charts.SetBands(TonePlan{{0, 95, 880, 1195, 1984, 2771, 0, 0}, {32, 859, 1216, 1959, 2792, 4083, 4096, 8191}});
  for (int t = 0; t < 8192; ++t) {
    chart.SetToneValue(t, Bits(t));
    chart.SetToneSNR(t, float(Snr(t)));
  }
  chart.SetYMax(20);
  chart.DataUpdated(8191);
  QImage image;
  for (auto _ : state) {
    chart.DrawChart(image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_BitChart35b)->Unit(benchmark::kMillisecond);

}  // namespace
