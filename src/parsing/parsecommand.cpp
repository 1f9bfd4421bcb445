/*
 * Runs the parse subcommand. It reads the options, then each file in the order given, reading at
 * most kMaxModemOutputBytes of it. Each file is matched to a kind, either forced or detected.
 * Kinds other than statistics go straight to KindJson. Statistics go through one StandaloneStats
 * shared by every file, so parser state, the resync count and counter increases carry over from
 * one file to the next. A bad file adds an error line and sets exit code 2, but the remaining
 * files are still read.
 */
#include "parsing/parsecommand.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/boundedfile.h"
#include "common/clock.h"
#include "parsing/parsekinds.h"
#include "parsing/standalonestats.h"
#include "parsing/summary.h"

namespace quellar {

namespace {

// Appended to every argument error, and printed alone when no file is named.
const QString kUsage = QStringLiteral(
    "usage: quellar parse [--format broadcom|thomson|phx] "
    "[--kind stats|bits|snr|qln|hlog|vendor|version|linediag|vectoring|uptime|pbparams] FILE...");

// A stored single as the decimal it was read as: 5.1 rather than 5.099999904632568.
double AsDecimal(float f) {
  // to_chars on a float writes the shortest text that reads back as that float, e.g. 5.1f gives
  // "5.1"; strtod then returns the double nearest 5.1.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

// The words of --format, by StatsFormat.
const char *const kFormatNames[] = {"broadcom", "thomson", "phx"};

// One direction pair as {"down": down, "up": up}.
QJsonObject Directions(double down, double up) { return {{QStringLiteral("down"), down}, {QStringLiteral("up"), up}}; }

// Every text field is written, even when empty. Counters appear only once the sample has shown
// them, and increases only where the parser holds one.
QJsonObject StatsJson(const StatsParser &parser, const QString &summary) {
  const LineStats &s = parser.Stats;
  QJsonObject o;
  const std::pair<const char *, const QString *> texts[] = {
      {"DslamType", &s.DslamType},
      {"Firmware", &s.Firmware},
      {"DslMode", &s.DslMode},
      {"Status", &s.Status},
      {"UptimeText", &s.UptimeText},
      {"AttenuationDown", &s.AttenuationDown},
      {"AttenuationUp", &s.AttenuationUp},
      {"SignalAttenuationDown", &s.SignalAttenuationDown},
      {"SignalAttenuationUp", &s.SignalAttenuationUp},
      {"SpeedDownText", &s.SpeedDownText},
      {"SpeedUpText", &s.SpeedUpText},
      {"MaxRateDownText", &s.MaxRateDownText},
      {"MaxRateUpText", &s.MaxRateUpText},
      {"SnrMarginDownText", &s.SnrMarginDownText},
      {"SnrMarginUpText", &s.SnrMarginUpText},
      {"PowerDown", &s.PowerDown},
      {"PowerUp", &s.PowerUp},
      {"InterleaveDepthDown", &s.InterleaveDepthDown},
      {"InterleaveDepthUp", &s.InterleaveDepthUp},
      {"InpDown", &s.InpDown},
      {"InpUp", &s.InpUp},
      {"GInpDown", &s.GInpDown},
      {"GInpUp", &s.GInpUp},
      {"VectoringDown", &s.VectoringDown},
      {"VectoringUp", &s.VectoringUp},
      {"RsCorrPercentDown", &s.RsCorrPercentDown},
      {"RsCorrPercentUp", &s.RsCorrPercentUp},
      {"RsUncorrPercentDown", &s.RsUncorrPercentDown},
      {"RsUncorrPercentUp", &s.RsUncorrPercentUp},
      {"EsPerHourDown", &s.EsPerHourDown},
      {"EsPerHourUp", &s.EsPerHourUp},
      {"TpsTc", &s.TpsTc},
      {"TrellisDown", &s.TrellisDown},
      {"TrellisUp", &s.TrellisUp},
      {"LineStatus", &s.LineStatus},
      {"LinkPower", &s.LinkPower},
      {"Vdsl2Profile", &s.Vdsl2Profile},
      {"RetrainReason", &s.RetrainReason},
  };
  for (const auto &[name, text] : texts) o.insert(QLatin1String(name), *text);
  // The float fields go through AsDecimal so the JSON shows the figure as read; the other fields
  // are already doubles or integers.
  const std::pair<const char *, double> numbers[] = {
      {"ModeClass", s.ModeClass},
      {"UptimeSeconds", s.UptimeSeconds},
      {"SpeedDown", AsDecimal(s.SpeedDown)},
      {"SpeedUp", AsDecimal(s.SpeedUp)},
      {"MaxRateDown", AsDecimal(s.MaxRateDown)},
      {"MaxRateUp", AsDecimal(s.MaxRateUp)},
      {"SnrMarginDown", AsDecimal(s.SnrMarginDown)},
      {"SnrMarginUp", AsDecimal(s.SnrMarginUp)},
      {"RsCountDown", s.RsCountDown},
      {"RsCountUp", s.RsCountUp},
  };
  for (const auto &[name, value] : numbers) o.insert(QLatin1String(name), value);
  o.insert(QStringLiteral("ResyncDetected"), s.ResyncDetected);

  QJsonObject counters, increases;
  for (int i = 0; i < kStatsCounterCount; ++i) {
    const QString name = QLatin1String(StatsCounterName(StatsCounter(i)));
    // A counter not seen in this sample is left out of "counters" rather than written with its
    // defaults.
    if (s.CounterSeen[size_t(i)])
      counters.insert(name, Directions(s.Counters[size_t(i)].First, s.Counters[size_t(i)].Second));
    if (const auto &inc = parser.Increases[size_t(i)])
      increases.insert(name, Directions(double(inc->Down), double(inc->Up)));
  }
  o.insert(QStringLiteral("counters"), counters);
  o.insert(QStringLiteral("increases"), increases);
  o.insert(QStringLiteral("summary"), summary);
  return o;
}

}  // namespace

ParseCommandResult RunParseCommand(const QStringList &args, const Clock &clock) {
  ParseCommandResult result;
  // Used as "return fail(...), result": the comma operator records the message and exit code 2,
  // then returns result.
  const auto fail = [&result](const QString &message) {
    result.Errors += QStringLiteral("quellar parse: ") + message + u'\n';
    result.ExitCode = 2;
  };

  std::optional<StatsFormat> format;  // empty: recognised from each file's content
  QString kind;  // empty: decided from each file's content
  QStringList files;
  // Any word other than --kind or --format is a file, even one starting with "--". A repeated
  // option keeps its last value. An option with no value gets an empty name, which is reported as
  // unknown.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--kind")) {
      kind = i + 1 < args.size() ? args[++i] : QString();
      if (!OutputKinds().contains(kind)) return fail(QStringLiteral("unknown kind \"%1\"\n").arg(kind) + kUsage), result;
      continue;
    }
    if (args[i] != QLatin1String("--format")) {
      files << args[i];
      continue;
    }
    const QString name = i + 1 < args.size() ? args[++i] : QString();
    if (name == QLatin1String("broadcom")) format = sfBroadcom;
    else if (name == QLatin1String("thomson")) format = sfThomson;
    else if (name == QLatin1String("phx")) format = sfPhx;
    else
      return fail(QStringLiteral("unknown format \"%1\"\n").arg(name) + kUsage), result;
  }
  if (files.isEmpty()) return fail(kUsage), result;

  // A single parser for all files, so the second file's counters are compared with the first's.
  StandaloneStats stats(clock);
  const StatsParser &parser = stats.Parser;
  // The start of the run, shown in every summary's resync text.
  const DateTime since = clock.NowDateTime();
  int resyncs = 0;

  for (const QString &file : files) {
    // Saved modem outputs are kilobytes: a FIFO, a device or a huge file is refused
    // without waiting on it or reading it into memory.
    const BoundedRead read = ReadRegularFile(file, kMaxModemOutputBytes);
    if (!read.Ok()) {
      fail(file + u' ' + read.problem + QStringLiteral("; only regular files up to ") +
           DescribeBound(kMaxModemOutputBytes) + QStringLiteral(" are read"));
      continue;
    }
    const DateTime time = clock.NowDateTime();
    // Latin-1 maps each byte to one character, so no input fails to decode.
    const QString text = QString::fromLatin1(read.data);
    const QString fileKind = kind.isEmpty() ? DetectOutputKind(text) : kind;
    if (fileKind != QLatin1String("stats")) {
      QString error;
      if (const std::optional<QJsonObject> o = KindJson(fileKind, text, &error))
        result.Output += QJsonDocument(*o).toJson(QJsonDocument::Indented);
      else
        fail(file + QStringLiteral(": ") + error);
      continue;
    }
    const StatsFormat fileFormat = format ? *format : DetectStatsFormat(text);
    // Anything other than ev::None means the sample was unusable; the parser's LastError says why.
    if (stats.Sample(text, time, fileFormat) != ev::None) {
      fail(file + QStringLiteral(": ") + parser.LastError);
      continue;
    }
    // Set only after a usable sample, so a failed file leaves the previous good time in place.
    stats.Series.LastGoodSampleTime = time;
    if (parser.Stats.ResyncDetected) ++resyncs;
    // Counts resyncs across the statistics files read so far, e.g. "2 (since ...)" after two files
    // that each reported one.
    const QString resyncText = QStringLiteral("%1 (since %2)").arg(resyncs).arg(FormatDateTime(since));
    const QString summary = WriteSummary(MakeSummaryTable(parser.Stats, resyncText), time, fileFormat == sfThomson);
    QJsonObject o = StatsJson(parser, summary);
    o.insert(QStringLiteral("kind"), QStringLiteral("stats"));
    // Indexed by the StatsFormat value, so kFormatNames must list the names in enumerator order.
    o.insert(QStringLiteral("format"), QLatin1String(kFormatNames[fileFormat]));
    result.Output += QJsonDocument(o).toJson(QJsonDocument::Indented);
  }
  return result;
}

}  // namespace quellar
