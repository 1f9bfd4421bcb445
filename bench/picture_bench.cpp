// Encoding one web picture: a margin graph with a day of 30-second samples and the bit chart
// of a 35b line, at 600 x 400, as PNG bytes. The arguments are zlib's level and the filtering
// and matching of the rows (PngRows: 0 libpng's defaults, 1 sub, 2 sub with run-length
// matching, 3 none, 4 up);
// BM_EncodeChartPngQt is the image writer the snapshots use, for comparison. Reported beside
// the time: the size of the file.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <benchmark/benchmark.h>
#include <cmath>

#include "charts/chartpicture.h"
#include "charts/linechart.h"
#include "charts/tonecharts.h"
#include "common/clock.h"
#include "guiapp.h"
#include "toneoutputs.h"

namespace {

using namespace quellar;

const QImage &Picture(int which) {
  static const QImage pictures[2] = {
      [] {
        bench::EnsureGuiApplication();
        static ManualClock clock;
        TLinechart chart(clock);
        chart.SetSize(600, 400);
        chart.SetHoursperpage(24);
        chart.SetUpColour(colours::Green);
        chart.SetDownColour(colours::Red);
        const DateTime start = EncodeDate(2024, 3, 1);
        for (int s = 0; s < 2880; ++s) {
          const double day = s * 30 / kSecondsPerDay;
          chart.AddPoint(false, start + day, float(9.0 + 0.5 * std::cos(day * 6.28) + 0.2 * std::sin(s * 0.7)),
                         float(6.0 + 1.5 * std::sin(day * 6.28) + 0.3 * std::sin(s * 1.3)));
        }
        chart.SetPageStart(start);
        return chart.Render();
      }(),
      [] {
        bench::EnsureGuiApplication();
        static ManualClock clock;
        ToneCharts charts(clock);
        TBitchart &chart = charts.Bitchart1;
        chart.SetSize(600, 400);
        chart.SetDoSNRpertone(true);
        chart.SetTonesperpixel(10);
        for (int t = 0; t < 8192; ++t) {
          chart.SetToneValue(t, bench::Bits(t));
          chart.SetToneSNR(t, float(bench::Snr(t)));
        }
        chart.SetYMax(20);
        chart.DataUpdated(8191);
        return chart.Render();
      }()};
  return pictures[which];
}

void BM_EncodeChartPng(benchmark::State &state) {
  const QImage &image = Picture(int(state.range(2)));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray png = EncodeChartPng(image, int(state.range(0)), PngRows(state.range(1)));
    bytes = png.size();
    benchmark::DoNotOptimize(png.constData());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeChartPng)
    ->ArgsProduct({{1, 6}, {int(PngRows::Adaptive), int(PngRows::Sub), int(PngRows::SubRle), int(PngRows::None),
                            int(PngRows::Up)},
                   {0, 1}})
    ->ArgNames({"level", "rows", "bitchart"})
    ->Unit(benchmark::kMillisecond);

void BM_EncodeChartPngQt(benchmark::State &state) {
  const QImage &image = Picture(int(state.range(0)));
  qsizetype bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    bytes = buffer.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeChartPngQt)->Arg(0)->Arg(1)->ArgName("bitchart")->Unit(benchmark::kMillisecond);

}  // namespace
