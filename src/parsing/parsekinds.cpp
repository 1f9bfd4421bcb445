/*
 * Works out which modem output a text holds and turns each kind other than statistics into JSON.
 * DetectOutputKind and DetectStatsFormat look only at the first lines of a text, and the first
 * matching check wins. KindJson hands per-tone tables to the tone parsers and band parameters to
 * the band-plan readers. Identity outputs go to their single-line parsers, where a
 * StatsFormatError becomes the reported error instead of escaping.
 */
#include "parsing/parsekinds.h"

#include <QJsonArray>
#include <array>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string>

#include "parsing/bandparams.h"
#include "parsing/numberpair.h"
#include "parsing/statsparser.h"
#include "parsing/toneparse.h"
#include "common/numbers.h"

namespace quellar {

namespace {

// A float as the decimal it was read as: -5.6875, 13.5625, 0.1 rather than 0.100000001.
double AsDecimal(float f) {
  // The shortest float text, read back as a double, e.g. 0.1f gives 0.1 rather than 0.100000001.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

// Tones are written sorted, one entry per tone. For example, tone 5 = 1, tone 3 = 2, tone 5 = 4
// gives [[3,2],[5,4]] with "tones" 2.
QJsonObject ToneJson(const QString &kind, const std::vector<ToneValue> &read) {
  std::map<int, float> byTone;  // tone order; a tone printed twice keeps its last value
  for (const ToneValue &v : read) byTone[v.Tone] = v.Value;
  QJsonArray values;
  for (const auto &[tone, value] : byTone) values.append(QJsonArray{tone, AsDecimal(value)});
  return {{QStringLiteral("kind"), kind}, {QStringLiteral("tones"), qint64(byTone.size())}, {QStringLiteral("values"), values}};
}

// Any value outside the three cases gives an empty name.
const char *DslamName(DslamKind k) {
  switch (k) {
    case DslamKind::None: return "dslNone";
    case DslamKind::Huawei: return "dslHuawei";
    case DslamKind::ECI: return "dslECI";
  }
  return "";
}

// The first and last tone of each band of a plan, by the names the modem gives the bands.
QJsonObject PlanJson(const BandPlan &p) {
  QJsonObject plan;
  // Band b's first and last tones sit at edges 2b and 2b+1. A band is written only if its last
  // edge is within the count and either edge is nonzero. For example, UpCount 3 gives at most the
  // first upstream band.
  for (int b = 0; b < 4; ++b) {
    if (2 * b + 1 < p.UpCount && (p.UpEdges[size_t(2 * b)] || p.UpEdges[size_t(2 * b + 1)]))
      plan.insert(UpBandName(b), QJsonArray{p.UpEdges[size_t(2 * b)], p.UpEdges[size_t(2 * b + 1)]});
    if (2 * b + 1 < p.DownCount && (p.DownEdges[size_t(2 * b)] || p.DownEdges[size_t(2 * b + 1)]))
      plan.insert(DownBandName(b), QJsonArray{p.DownEdges[size_t(2 * b)], p.DownEdges[size_t(2 * b + 1)]});
  }
  return plan;
}

// The band plan the program draws and stores with (the one ParseBandPlan reads, overlapping
// neighbours moved apart), beside the final (Medley) plan as the modem printed it when there
// is one; then the values of every band the status row lists, as read (a band without a value
// is left out of its row).
std::optional<QJsonObject> BandParamsJson(const QString &text) {
  QStringList lines = SplitOutputLines(text);
  const BandPresence present = FormatBandStatus(lines);
  const BandPlanReading reading = ParseBandPlan(lines);
  // Neither a band status row nor a plan means the text holds no band parameters.
  if (!present.Any() && !reading.PlanFound) return std::nullopt;
  QJsonObject result{{QStringLiteral("kind"), QStringLiteral("pbparams")},
                     {QStringLiteral("bandPlan"), PlanJson(reading.Plan)}};
  // A "medley" line must have two lines after it, read as the upstream then the downstream edges.
  // Only the first such line is used, and the first line of the text is never taken.
  for (int i = 1; i + 2 < lines.size(); ++i) {
    if (!lines[i].toLower().startsWith(QLatin1String("medley"))) continue;
    BandPlan printed;
    // Copied so the printed plan is read with the same flag as the plan ParseBandPlan found.
    printed.FirstMarginNotAvailable = reading.Plan.FirstMarginNotAvailable;
    ParseBandEdges(lines[i + 1], true, printed);
    ParseBandEdges(lines[i + 2], false, printed);
    result.insert(QStringLiteral("finalPlanAsPrinted"), PlanJson(printed));
    break;
  }
  // Slots 0 to 4 are upstream bands U0 to U4, and slots 5 to 9 are downstream bands D0 to D4.
  std::array<QJsonObject, 10> bands;
  const std::pair<const char *, const char *> rows[] = {{"line attenuation", "LineAttenuation"},
                                                        {"signal attenuation", "SignalAttenuation"},
                                                        {"snr margin", "SnrMargin"},
                                                        {"tx power", "TxPower"}};
  for (const auto &[row, key] : rows) {
    // Searched from the bottom, so when a row label appears twice the later line wins. The match
    // ignores case.
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
      if (!lines[i].toLower().contains(QLatin1String(row))) continue;
      const std::array<QString, 10> byBand = WalkBands(BandValueTokens(QString(lines[i] + u' ')), present);
      for (int b = 0; b < 10; ++b) {
        bool ok = false;
        // The locale separator becomes "." before conversion; a slot with no number, such as an
        // empty one, is skipped.
        const double v = QString(byBand[size_t(b)]).replace(DecimalSeparator(), u'.').toDouble(&ok);
        if (ok) bands[size_t(b)].insert(QLatin1String(key), v);
      }
      break;
    }
  }
  QJsonObject byName;
  for (int b = 0; b < 10; ++b) {
    // A band is listed exactly when the status row shows it, even if no row gave it a value, in
    // which case its object is empty.
    const bool listed = b < 5 ? present.Up[size_t(b)] : present.Down[size_t(b - 5)];
    if (listed) byName.insert((b < 5 ? QStringLiteral("U") : QStringLiteral("D")) + QString::number(b % 5), bands[size_t(b)]);
  }
  result.insert(QStringLiteral("bands"), byName);
  return result;
}

}  // namespace

// Also the list RunParseCommand checks --kind against.
const QStringList &OutputKinds() {
  static const QStringList kinds = {QStringLiteral("stats"),   QStringLiteral("bits"),     QStringLiteral("snr"),
                                    QStringLiteral("qln"),     QStringLiteral("hlog"),     QStringLiteral("vendor"),
                                    QStringLiteral("version"), QStringLiteral("linediag"), QStringLiteral("vectoring"),
                                    QStringLiteral("uptime"),  QStringLiteral("pbparams")};
  return kinds;
}

QString DetectOutputKind(const QString &text) {
  const std::vector<QStringView> lines = SplitOutputViews(text);
  // Only the first 40 lines count, so a label further down does not change the kind.
  const size_t head = std::min<size_t>(lines.size(), 40);
  for (size_t i = 0; i < head; ++i) {
    const QStringView line = lines[i];
    // Only header-like lines are looked at in this pass. Bits are checked before QLN, Hlog and SNR
    // on the same line. An echoed "--stats" command is not taken for an SNR table.
    if (!line.contains(u"Tone number") && !line.contains(u"--")) continue;
    if (line.contains(u"Bit Allocation") || line.contains(u"--Bits")) return QStringLiteral("bits");
    if (line.contains(u"QLN")) return QStringLiteral("qln");
    if (line.contains(u"Hlog", Qt::CaseInsensitive)) return QStringLiteral("hlog");
    if (line.contains(u"SNR") && !line.contains(u"--stats")) return QStringLiteral("snr");
  }
  // The passes run in order, so a per-tone header anywhere in the head beats a band status row,
  // which in turn beats the identity labels.
  for (size_t i = 0; i < head; ++i) {
    const QStringView line = lines[i];
    if (line.contains(u"Band Status") || line.contains(u"--pbParams") || line.startsWith(u"Discovery Phase"))
      return QStringLiteral("pbparams");
  }
  for (size_t i = 0; i < head; ++i) {
    const QStringView line = lines[i];
    if (line.contains(u"Vendor Id")) return QStringLiteral("vendor");
    if (line.contains(u"PHY: ") || line.contains(u"--version")) return QStringLiteral("version");
    if (line.contains(u"--linediag") || line.startsWith(u"SATN")) return QStringLiteral("linediag");
    // The vectoring label counts only in a short output, under 20 lines in all.
    if (line.contains(u"Vectoring state") && lines.size() < 20) return QStringLiteral("vectoring");
    if (line.contains(u"/proc/uptime")) return QStringLiteral("uptime");
  }
  // /proc/uptime without its echo: one line of two numbers.
  if (lines.size() == 1 || (lines.size() == 2 && lines[1].trimmed().size() <= 2)) {
    const QStringView first = lines.empty() ? QStringView() : lines[0].trimmed();
    // A bare line of digits, dots and spaces, such as "12345.67 54321.00", is taken as uptime. A
    // second line of at most two characters is allowed.
    if (!first.isEmpty() && std::all_of(first.begin(), first.end(), [](QChar c) {
          return c.isDigit() || c == u'.' || c == u' ';
        }))
      return QStringLiteral("uptime");
  }
  // Whatever matched nothing is treated as statistics.
  return QStringLiteral("stats");
}

StatsFormat DetectStatsFormat(const QString &text) {
  const std::vector<QStringView> lines = SplitOutputViews(text);
  // The first 60 lines are searched, and the first line matching either test decides. The Thomson
  // labels are checked before the tool name on the same line.
  const size_t head = std::min<size_t>(lines.size(), 60);
  for (size_t i = 0; i < head; ++i) {
    const QStringView line = lines[i];
    if (line.contains(u"}=>") || line.contains(u"xdsl info") || line.contains(u"Payload rate") ||
        line.contains(u"Up time (Days"))
      return sfThomson;
    if (line.contains(u"adslphxcmd")) return sfPhx;
  }
  return sfBroadcom;
}

std::optional<QJsonObject> KindJson(const QString &kind, const QString &text, QString *error) {
  // Sets *error when error is not null and gives an empty result.
  const auto none = [&](const QString &what) {
    if (error) *error = what;
    return std::nullopt;
  };
  if (kind == QLatin1String("bits")) {
    const BitTable t = ParseBitLoading(text, false, false);
    if (!t.HeaderFound) return none(QStringLiteral("no bit-loading table (no \"Tone\" header)"));
    return ToneJson(kind, t.Values);
  }
  if (kind == QLatin1String("snr") || kind == QLatin1String("qln") || kind == QLatin1String("hlog")) {
    const ToneKind k = kind == QLatin1String("snr") ? ToneKind::SNR : kind == QLatin1String("qln") ? ToneKind::QLN : ToneKind::HLog;
    const ToneTable t = ParseToneValues(text, k);
    if (!t.HeaderFound) return none(QStringLiteral("no per-tone table (no \"Tone\" header)"));
    std::vector<ToneValue> readable;
    // Values the tone parser could not read are dropped rather than written.
    for (const ToneValue &v : t.Values)
      if (v.Readable) readable.push_back(v);
    return ToneJson(kind, readable);
  }
  if (kind == QLatin1String("pbparams")) {
    if (std::optional<QJsonObject> o = BandParamsJson(text)) return o;
    return none(QStringLiteral("no band parameters (no \"Band Status\" row)"));
  }
  QJsonObject o{{QStringLiteral("kind"), kind}};
  const QStringList lines = SplitOutputLines(text);
  // Only the identity parsers run inside this try block.
  try {
    if (kind == QLatin1String("vendor")) {
      const VendorReading r = ParseVendor(lines);
      if (!r.Found) return none(QStringLiteral("no \"Vendor Id\" line"));
      o.insert(QStringLiteral("DslamType"), r.Text);
      o.insert(QStringLiteral("DSLAMType"), QLatin1String(DslamName(r.Dslam)));
    } else if (kind == QLatin1String("version")) {
      o.insert(QStringLiteral("Firmware"), ParseFirmware(text));
    } else if (kind == QLatin1String("linediag")) {
      const SignalAttenuationReading r = ParseSignalAttenuation(lines);
      // The last diagnostic line is used, and only when the reading is complete; otherwise both
      // fields read "N/A".
      const bool usable = r.Complete && !r.Lines.empty();
      o.insert(QStringLiteral("SignalAttenuationDown"), usable ? r.Lines.back().Down : QStringLiteral("N/A"));
      o.insert(QStringLiteral("SignalAttenuationUp"), usable ? r.Lines.back().Up : QStringLiteral("N/A"));
    } else if (kind == QLatin1String("vectoring")) {
      const VectoringReading r = ParseVectoring(lines);
      o.insert(QStringLiteral("VectoringDown"), r.State.isEmpty() ? QStringLiteral("Unknown") : r.State);
    } else if (kind == QLatin1String("uptime")) {
      std::optional<uint32_t> seconds;
      o.insert(QStringLiteral("SysUptime"), QStringLiteral("Modem uptime: ") + ParseModemUptime(text, &seconds));
      // UptimeSeconds appears only when ParseModemUptime set a count.
      if (seconds) o.insert(QStringLiteral("UptimeSeconds"), qint64(*seconds));
    } else {
      // "stats" also ends here, since its JSON is built elsewhere.
      return none(QStringLiteral("unknown kind \"%1\"").arg(kind));
    }
  } catch (const StatsFormatError &e) {
    return none(QString::fromStdString(e.what()));
  }
  return o;
}

}  // namespace quellar
