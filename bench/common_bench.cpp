#include <benchmark/benchmark.h>

#include "common/datetime.h"

// Formatting a time stamp happens for every event line and every data-store record.
static void BM_FormatDateTime(benchmark::State &state) {
  const quellar::DateTime t = quellar::EncodeDateTime(2024, 3, 5, 14, 7, 9);
  for (auto _ : state) benchmark::DoNotOptimize(quellar::FormatDateTime(t));
}
BENCHMARK(BM_FormatDateTime);
