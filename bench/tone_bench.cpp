// The per-tone step of a 17a sample (bit loading, SNR, QLN and HLog tables of 4096 tones,
// everything they feed: both bit charts, the SNR overlay and chart, QLN and HLog charts and
// the data-store tables), and drawing the bit chart of a 35b line (8192 tones) with its SNR.
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>

#include "charts/tonecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "guiapp.h"
#include "parsing/linestats.h"
#include "parsing/tonedata.h"

namespace {

using namespace quellar;

using quellar::bench::EnsureGuiApplication;

bool Used(int t) { return (t >= 6 && t <= 4083 && !(t > 859 && t < 880) && !(t > 1195 && t < 1216)) || (t >= 4096); }
double Hlog(int t) { return Used(t) ? -(1.5 + 0.95 * std::sqrt(double(t))) + 0.3 * std::sin(t * 1.7) : -96.3; }
double Qln(int t) { return Used(t) ? -138 + 3 * std::sin(t / 37.0) + 14 * std::exp(-t / 700.0) : -150.5; }
double Snr(int t) { return Used(t) ? std::clamp(-58 + Hlog(t) - Qln(t), 0.0, 54.0) : 0; }
int Bits(int t) { return Used(t) ? std::clamp(int((Snr(t) - 15.75) / 3.01), 0, 15) : 0; }

// A table as the modem prints it, up to the prompt.
QString Table(const char *caption, int tones, const char *format, double (*value)(int)) {
  QString s = QStringLiteral("xdslctl info --x\nxdslctl: ADSL driver and PHY status\nStatus: Showtime\n"
                             "Last Retrain Reason:\t0\n\nTone number      ") +
              QLatin1String(caption) + u'\n';
  char line[64];
  for (int t = 0; t < tones; ++t) {
    std::snprintf(line, sizeof line, "%4d\t\t", t);
    s += QLatin1String(line);
    std::snprintf(line, sizeof line, format, value(t));
    s += QLatin1String(line) + u'\n';
  }
  return s + QStringLiteral("# ");
}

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
