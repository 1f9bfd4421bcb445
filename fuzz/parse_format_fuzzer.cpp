// Feeds arbitrary text to the statistics parser in one format (QUELLAR_FUZZ_FORMAT: the
// Thomson or the adslphxcmd rules), with the hooks a recording engine sets. The input is
// split at its first NUL byte: the statistics output, then the second output (Thomson: the
// G.INP figures; without a NUL the same text). Two consecutive samples read them in both
// orders, so the counter history sees a previous sample; the Thomson bit table is read from
// the second output through the per-tone step, as a recording does.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "charts/tonecharts.h"
#include "common/clock.h"
#include "parsing/parsekinds.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"
#include "parsing/tonedata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  constexpr StatsFormat kFormat = QUELLAR_FUZZ_FORMAT;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString first = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
  const QString second = nul < 0 ? first : QString::fromLatin1(bytes.mid(nul + 1));

  static ManualClock clock;
  StandaloneStats stats(clock);
  ToneCharts charts(clock);
  ToneData tones(charts, stats.Parser.Stats, stats.Record, stats.Log);
  tones.Options.ThomBox = kFormat == sfThomson;
  tones.Options.DoBitswaps = true;
  ToneSampleInputs in;
  in.BitsOutput = second;
  in.DataSaving = in.PerToneTablesDue = true;
  StatsHooks &h = stats.Parser.Hooks;
  h.ReadBitLoading = [&] { tones.ReadBitLoading(in, false); };
  h.DslamTypeDecided = [&] { tones.VendorDecided = true; };
  h.ModemIdentityUnknown = [&] { in.VersionOutput = QStringLiteral("Unknown"); };
  h.SetToneRangesForMode = [&](int mode) { in.ModeClass = mode; };

  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  const std::pair<const QString *, const QString *> samples[] = {{&first, &second}, {&second, &first}};
  for (const auto &[text, other] : samples) {
    in.SampleTime = time;
    stats.Sample(*text, time, kFormat, SplitOutputLines(*other));
    WriteSummary(MakeSummaryTable(stats.Parser.Stats, QStringLiteral("0")), time, kFormat == sfThomson);
    time += 30.0 / kSecondsPerDay;
  }
  DetectStatsFormat(first);
  return 0;
}
