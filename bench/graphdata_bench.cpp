// Graph data files: saving a graph of 1.2 million points (about four weeks of samples every
// two seconds) from the chart that holds them, and restoring them.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "charts/linechart.h"
#include "common/clock.h"
#include "common/datetime.h"
#include "records/graphdata.h"

namespace quellar {
namespace {

void BM_GraphDataXml(benchmark::State &state) {
  const size_t count = 1200000;
  ManualClock clock;
  TLinechart chart(clock);
  const DateTime start = EncodeDateTime(2024, 3, 1, 0, 0, 0);
  for (size_t i = 0; i < count; ++i)
    chart.AddPoint(i % 500 == 0, start + FromMs(int64_t(i) * 2000), float(i % 70) / 10.0f, float(i % 120) / 10.0f);
  const auto &points = chart.Points();
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/SNRM.xml");
  const GraphDataKind &kind = GraphDataKinds().front();
  const bool save = state.range(0) == 0;
  if (!save && !WriteGraphXML(points, kind, file)) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (save) {
      if (!WriteGraphXML(points, kind, file)) state.SkipWithError("write failed");
    } else {
      const GraphDataRead r = ReadGraphXML(file, kind);
      if (r.points.size() != count) state.SkipWithError("read failed");
    }
  }
  state.SetLabel(save ? "save" : "restore");
}
BENCHMARK(BM_GraphDataXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quellar
