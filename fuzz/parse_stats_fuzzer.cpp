// Feeds arbitrary text to the statistics parser in every format, as two consecutive samples
// (the input split at its first NUL byte, else the same text twice), so the counter history
// and the per-minute rates see a previous sample too; then bridges a gap of missed minutes.
// The same two texts then go through the per-tone step as every per-tone and identity output
// at once (bit swaps see a previous reading), and through `quellar parse`'s reader of every kind.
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
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString first = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
  const QString second = nul < 0 ? first : QString::fromLatin1(bytes.mid(nul + 1));

  static ManualClock clock;
  // One set of objects per input: every format reads the same two samples in turn.
  StandaloneStats stats(clock);
  DateTime time = EncodeDateTime(2024, 3, 5, 10, 0, 0);
  for (StatsFormat format : {sfBroadcom, sfThomson, sfPhx}) {
    for (const QString *text : {&first, &second}) {
      stats.Sample(*text, time, format, SplitOutputLines(*text));
      WriteSummary(MakeSummaryTable(stats.Parser.Stats, QStringLiteral("0")), time, format == sfThomson);
      time += 30.0 / kSecondsPerDay;
    }
  }
  stats.Series.LastGoodSampleTime = time;
  stats.Series.FillMissedMinutes(time + 3.0 / 1440.0);

  ToneCharts charts(clock);
  ToneData tones(charts, stats.Parser.Stats, stats.Record, stats.Log);
  ToneDataOptions &o = tones.Options;
  o.DoBitswaps = o.DoSNRpertone = o.SNRwithbitloading = o.SNRseparate = o.DoQLN = o.DoHlog = o.DoSignalAttn = true;
  int round = 0;
  for (const QString *text : {&first, &second, &first}) {
    ToneSampleInputs in;
    in.BitsOutput = in.SnrOutput = in.QlnOutput = in.HlogOutput = *text;
    in.VendorOutput = in.LinediagOutput = in.VersionOutput = in.VectoringOutput = in.UptimeOutput = *text;
    in.ModeClass = round == 0 ? 2 : round - 1;  // VDSL2, unknown, ADSL
    in.DataSaving = in.PerToneTablesDue = true;
    in.SampleTime = time;
    o.ThomBox = round == 2;
    o.Annexm = round == 1;
    tones.VendorDecided = false;
    tones.ParseToneData(in);
    ++round;
  }
  DetectOutputKind(first);
  for (const QString &kind : OutputKinds())
    if (kind != QLatin1String("stats")) KindJson(kind, second, nullptr);
  return 0;
}
