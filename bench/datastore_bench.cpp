#include <benchmark/benchmark.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/datastorerecord.h"
#include "common/eventlog.h"
#include "services/datastore.h"

// One data-saving sample's record line appended to the day's Stats.log (the slots filled with
// figures of realistic length), with the torn-line check that precedes every append.
static void BM_DataStoreSample(benchmark::State &state) {
  using namespace quellar;
  QTemporaryDir dir;
  EventLog log;
  DataStore store(log);
  store.Options.DoSaveData = true;
  store.Options.DataFolderEdit = dir.path() + u'/';
  DataStoreRecord record;
  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  int64_t samples = 0;
  for (auto _ : state) {
    time += 30.0 / kSecondsPerDay;
    store.BeginSample(time, record);
    store.SetSampleTime(time, record);
    for (int slot = 3; slot <= DataStoreRecord::kSlots; ++slot) record[slot] = QStringLiteral("12345.6");
    store.WriteDataStoreRecord(record);
    if (++samples % 2880 == 0) {  // a day's file, then the next day starts afresh
      state.PauseTiming();
      QDir(store.DayFolder()).removeRecursively();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_DataStoreSample);

// One hour's per-tone archives: bit loading, SNR, QLN and HLog of a 4096-tone line, each
// packed into its own ZIP.
static void BM_DataStorePerToneZips(benchmark::State &state) {
  using namespace quellar;
  QTemporaryDir dir;
  EventLog log;
  DataStore store(log);
  store.Options.DoSaveData = true;
  store.Options.DataFolderEdit = dir.path() + u'/';
  QRandomGenerator random(42);
  QString tables[4];
  for (QString &table : tables)
    for (int tone = 0; tone < 4096; ++tone) table += QString::number(-140.0 + random.bounded(9000) / 100.0) + u',';
  DataStoreRecord record;
  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  for (auto _ : state) {
    time += 1.0 / 24.0;
    store.BeginSample(time, record);
    store.SetSampleTime(time, record);
    int i = 0;
    for (const char *name : {"Bits", "SNR", "QLN", "Hlog"}) store.StorePerToneTable(QLatin1String(name), tables[i++]);
    store.WriteDataStoreRecord(record);
  }
}
BENCHMARK(BM_DataStorePerToneZips)->Unit(benchmark::kMillisecond);
