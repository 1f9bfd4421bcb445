// The per-tone history file as a damaged disk or another program may leave it: the input is
// tonehistory.dat. It is loaded as at start-up (cut, set aside or read), a reading is added
// and pinned, and what is then on disk must load to the same readings.
#include <cstddef>
#include <cstdint>

#include "common/eventlog.h"
#include "fuzzfiles.h"
#include "history/tonehistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  folder.Clear();
  folder.Write(QLatin1String(ToneHistory::kFileName), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

  // The reader alone, as the command line calls it.
  const ToneHistory::Parsed parsed = ToneHistory::ParseFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
  if (parsed.GoodBytes > qint64(size)) __builtin_trap();

  EventLog log;
  size_t kept = 0;
  {
    ToneHistory h(folder.Path(), log);
    h.Load();
    ToneReading r;
    r.Time = 46000;
    r.Moments = tmHourly;
    r.Tables[ttSNR] = {1.5f, 2.25f, -3.0f};
    const uint32_t id = h.Add(r);
    if (id == 0 || !h.Pin(id, QStringLiteral("fuzz"))) __builtin_trap();
    h.Flush();
    kept = h.Entries().size();
  }
  ToneHistory again(folder.Path(), log);
  again.Load();
  if (again.Entries().size() != kept) __builtin_trap();
  return 0;
}
