/*
 * Reads the modem's band-parameter output: the per-band SNR margins, the band plan's tone edges,
 * and the attenuation and TX power rows. Sample splits the output into lines_ and tidies the band
 * status block in place. It keeps the joined text in ParamsList and reads the band plan once
 * through ApplyBandPlanSettings, latched by PlanRead. While BandValuesInUse, it then parses the
 * values into the margin arrays, both band charts and the data store record. lines_ keeps the
 * latest sample so SetToneRangesForMode can read the plan again later. Each optional callback is
 * tested before it is called.
 */
#include "parsing/bandparams.h"

#include <algorithm>

#include "charts/bandchart.h"
#include "charts/tonecharts.h"
#include "common/eventlog.h"
#include "common/numbers.h"
#include "parsing/numberpair.h"
#include "parsing/statsparser.h"

namespace quellar {

namespace {

// The four value rows, each caption 23 characters so the values begin after position 23.
const char *const kRowCaptions[4] = {"  Line Attenuation(dB):", "Signal Attenuation(dB):", "        SNR Margin(dB):",
                                     "         TX Power(dBm):"};
// Starting at 17 keeps the capital N of the "SNR Margin" caption out of the tokens.
constexpr int kValueStart = 17;  // the value rows are read from here on
constexpr int kMaxTokens = 8;
constexpr int32_t kMaxTone = 8191;  // a 35b line's last tone

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Only the line is lowered, so text must be given in lower case; the result is -1 when no line
// from `from` onward holds it.
int FindLine(const QStringList &lines, int from, const char *text) {
  for (int i = std::max(from, 0); i < lines.size(); ++i)
    if (lines[i].toLower().contains(QLatin1String(text))) return i;
  return -1;
}

// The value tokens of a band status value row: after the first ":", each starts at "-", "N"
// or a digit and runs to the next tab, line end or blank.
QStringList StatusTokens(const QString &line) {
  QStringList tokens;
  const int colon = line.indexOf(u':');
  // With no colon, indexOf gives -1 and the scan starts at position 0.
  int i = colon + 1;
  const int n = int(line.size());
  while (i < n && tokens.size() < kMaxTokens) {
    const QChar c = line[i];
    if (c != u'-' && c != u'N' && !IsDigit(c)) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && line[j] != u'\t' && line[j] != u'\n' && line[j] != u'\r' && line[j] != u' ') ++j;
    tokens << line.mid(i, j - i);
    i = j;
  }
  return tokens;
}

float MarginValue(const QString &token) {
  if (token == QLatin1String("N/A")) return kNoBandValue;
  bool ok = false;
  const double v = QString(token).replace(DecimalSeparator(), u'.').toDouble(&ok);
  // Text that does not parse reads as 0, not as a missing value.
  return ok ? float(std::clamp(v, -1e6, 1e6)) : 0.0f;
}

// A token as the data store writes it: "." as the decimal point.
QString StoreToken(QString token) {
  token.replace(DecimalSeparator(), u'.');
  // Both the locale separator and a comma end up as ".".
  return token.replace(u',', u'.');
}

// Bands 0-4 are U0-U4 and bands 5-9 are D0-D4, so band must be below 10.
bool &PresentFlag(BandPresence &p, int band) { return band < 5 ? p.Up[size_t(band)] : p.Down[size_t(band - 5)]; }

}  // namespace

bool BandPresence::Any() const {
  return std::find(Up.begin(), Up.end(), true) != Up.end() || std::find(Down.begin(), Down.end(), true) != Down.end();
}

QString UpBandName(int pair) { return QStringLiteral("U") + QString::number(pair); }
// Down band names count from 1, so pair 0 is "D1".
QString DownBandName(int pair) { return QStringLiteral("D") + QString::number(pair + 1); }

BandPresence FormatBandStatus(QStringList &lines) {
  BandPresence present;
  // With 11 or fewer lines, or with no port or status line, no band is present; the port line may
  // already be shortened when the status line is missing.
  if (lines.size() <= 11) return present;
  const int port = FindLine(lines, 2, "port");
  if (port < 0) return present;
  QString &portLine = lines[port];
  int tabs = 0;
  // Counts the tabs before the first "V". When there is more than one, tabs - 1 characters are cut
  // from the end of the line, so three tabs drop the last two.
  for (int j = 0; j < portLine.size(); ++j) {
    if (portLine[j] == u'V') {
      if (tabs > 1) portLine.chop(tabs - 1);
      break;
    }
    if (portLine[j] == u'\t') ++tabs;
  }
  const int status = FindLine(lines, port + 1, "band status");
  if (status < 0) return present;
  QString row = QStringLiteral("  VDSL Band Status");
  // Presence is a plain substring test for "U0" to "U4" and "D0" to "D4".
  for (int k = 0; k < 5; ++k) present.Up[size_t(k)] = lines[status].contains(QStringLiteral("U") + QString::number(k));
  for (int k = 0; k < 5; ++k) present.Down[size_t(k)] = lines[status].contains(QStringLiteral("D") + QString::number(k));
  for (int k = 0; k < 5; ++k)
    if (present.Up[size_t(k)]) row += QStringLiteral("\tU") + QString::number(k);
  for (int k = 0; k < 5; ++k)
    if (present.Down[size_t(k)]) row += QStringLiteral("\tD") + QString::number(k);
  lines[status] = row;
  // The next four rows are recaptioned by position, in kRowCaptions order, whatever they said.
  for (int r = 0; r < 4 && status + 1 + r < lines.size(); ++r) {
    QString &line = lines[status + 1 + r];
    QString tidy = QLatin1String(kRowCaptions[r]);
    for (const QString &token : StatusTokens(line)) tidy += u'\t' + token;
    line = tidy;
  }
  return present;
}

void ParseBandEdges(QStringView row, bool upstream, BandPlan &plan) {
  std::array<int32_t, 8> &edges = upstream ? plan.UpEdges : plan.DownEdges;
  // When the first margin is N/A, the upstream row's first number is skipped and reading resumes
  // at the first number after the next "(", which is stored at index 2.
  bool skipFirst = upstream && plan.FirstMarginNotAvailable;
  int index = 0, last = -1;
  const auto n = row.size();
  for (qsizetype i = 0; i < n;) {
    if (!IsDigit(row[i])) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < n && IsDigit(row[j])) ++j;
    if (skipFirst) {
      // No first band: the edges start with the next band's, at index 2.
      skipFirst = false;
      const qsizetype open = row.indexOf(u'(', j);
      if (open < 0) break;
      i = open + 1, j = i;
      while (j < n && IsDigit(row[j])) ++j;
      // A "(" with no digits after it returns to the plain scan, with index still 0.
      if (j == i) continue;
      index = 2;
    }
    if (index < 8) {
      // Garbage digits cannot name a tone beyond the last one a line can have.
      const QStringView run = row.mid(i, std::min<qsizetype>(j - i, 9));
      const int32_t edge = int32_t(std::min<qlonglong>(run.toLongLong(), kMaxTone));
      edges[size_t(index)] = edge;
      plan.HighestTone = std::max(plan.HighestTone, edge);
      last = index;
    }
    ++index;
    i = j;
  }
  (upstream ? plan.UpCount : plan.DownCount) = last + 1;
  // Each call sets EdgeCount, so after ParseBandPlan it holds the downstream count; a row with no
  // digits gives 0.
  plan.EdgeCount = last + 1;
}

BandPlanReading ParseBandPlan(const QStringList &lines) {
  BandPlanReading r;
  if (lines.size() <= 9) {
    // Too short to hold a plan: mode class 1 and no plan.
    r.ModeClass = 1, r.ExtendedEnabled = false;
    return r;
  }
  const int margin = FindLine(lines, 1, "margin");
  if (margin < 0) {
    r.ModeClass = 1, r.ExtendedEnabled = false, r.Bad = true;
    return r;
  }
  const QString lower = lines[margin].toLower();
  int pos = int(lower.indexOf(u':')) + 1;
  while (pos < lower.size() && !IsDigit(lower[pos]) && lower[pos] != u'n') ++pos;
  BandPlan &plan = r.Plan;
  plan.FirstMarginNotAvailable = QStringView(lower).mid(pos).startsWith(u"n/a");
  int discovery = -1;
  for (int i = 1; i < lines.size() && discovery < 0; ++i)
    if (lines[i].toLower().startsWith(QLatin1String("discovery"))) discovery = i;
  if (discovery < 0) return r;
  r.PlanFound = true;
  plan.HighestTone = 511;
  // The upstream edges come first and the downstream edges second, as start/end pairs per band.
  if (discovery + 1 < lines.size()) ParseBandEdges(lines[discovery + 1], true, plan);
  if (discovery + 2 < lines.size()) ParseBandEdges(lines[discovery + 2], false, plan);

  // Overlapping neighbours meet instead: the shared tones leave both. Only bands both rows
  // hold are moved; a missing band reads as 0 and must not pull its neighbour below zero.
  auto &up = plan.UpEdges, &down = plan.DownEdges;
  for (int k = 0; k <= 6; k += 2) {
    // Along the tones the bands alternate U0, D1, U1, D2, so an up band's end meets the next down
    // band's start. For example, up end 40 and down start 33 become 32 and 41.
    if (k + 1 < plan.UpCount && k < plan.DownCount && down[size_t(k)] < up[size_t(k + 1)]) {
      const int32_t t = up[size_t(k + 1)];
      up[size_t(k + 1)] = down[size_t(k)] - 1;
      down[size_t(k)] = t + 1;
    }
    // EdgeCount holds the downstream count, so the loop stops after the last downstream band.
    if (plan.EdgeCount == k + 2) break;
    if (k + 2 < plan.UpCount && k + 1 < plan.DownCount && up[size_t(k + 2)] < down[size_t(k + 1)]) {
      const int32_t t = down[size_t(k + 1)];
      down[size_t(k + 1)] = up[size_t(k + 2)] - 1;
      up[size_t(k + 2)] = t + 1;
    }
  }
  return r;
}

QStringList BandValueTokens(QStringView row) {
  QStringList tokens;
  const auto n = row.size();
  for (qsizetype i = kValueStart; i < n && tokens.size() < kMaxTokens;) {
    const QChar c = row[i];
    if (!IsDigit(c) && c != u'N' && c != u'-') {
      ++i;
      continue;
    }
    QString token(c);
    for (++i; i < n; ++i) {
      const QChar d = row[i];
      // Commas and points both become the locale separator, and N, A and / are kept so "N/A" stays
      // one token.
      if (d == u',' || d == u'.')
        token += DecimalSeparator();
      else if (IsDigit(d) || d == u'A' || d == u'N' || d == u'/')
        token += d;
      else
        break;
    }
    tokens << token;
  }
  return tokens;
}

std::array<QString, 10> WalkBands(const QStringList &tokens, const BandPresence &present) {
  std::array<QString, 10> byBand;
  BandPresence p = present;
  auto nextPresent = [&](int from) {
    for (int b = from; b < 10; ++b)
      if (PresentFlag(p, b)) return b;
    return 10;
  };
  // Token 0 always belongs to U0 and is dropped when U0 is absent; each later token goes to the
  // next present band. With U1, D1 and D2 present and tokens a, b, c, d: U1 = b, D1 = c, D2 = d.
  int band = 0;
  for (int t = 0; t < tokens.size() && t < kMaxTokens && band < 10; ++t) {
    if (PresentFlag(p, band)) byBand[size_t(band)] = tokens[t];
    band = nextPresent(band + 1);
  }
  return byBand;
}

void AssignBandMargins(const QStringList &tokens, const BandPresence &present, std::array<float, 5> &up,
                       std::array<float, 5> &down) {
  const std::array<QString, 10> byBand = WalkBands(tokens, present);
  // Only bands that received a token are overwritten; a present band without one keeps its earlier
  // margin.
  for (int b = 0; b < 10; ++b)
    if (!byBand[size_t(b)].isEmpty()) (b < 5 ? up[size_t(b)] : down[size_t(b - 5)]) = MarginValue(byBand[size_t(b)]);
}

QStringList AttenuationColumns(QStringView row) {
  QStringList columns;
  const auto n = row.size();
  for (qsizetype i = kValueStart; i < n && columns.size() < kMaxTokens;) {
    const QChar c = row[i];
    // An "N" counts as "N/A": it yields an empty column and skips three characters, so later
    // columns keep their positions.
    if (c == u'N') {
      columns << QString();
      i += 3;
    } else if (IsDigit(c) || c == u',' || c == u'.') {
      qsizetype j = i;
      while (j < n && (IsDigit(row[j]) || row[j] == u',' || row[j] == u'.')) ++j;
      columns << row.mid(i, j - i).toString();
      i = j;
    } else {
      ++i;
    }
  }
  return columns;
}

// ---------------------------------------------------------------------------------------------

BandParameters::BandParameters(ToneCharts &toneCharts, TSNRMperband &upChart, TSNRMperband &downChart,
                               DataStoreRecord &record, EventLog &log)
    : toneCharts_(toneCharts), upChart_(upChart), downChart_(downChart), record_(record), log_(log) {}

void BandParameters::Sample(const QString &output, DateTime sampleTime, bool dataSaving) {
  lines_ = SplitOutputLines(output);
  const BandPresence present = FormatBandStatus(lines_);
  // A sample whose status row lists no band keeps the previous presence.
  if (present.Any()) Present = present;
  ParamsList = lines_.join(u'\n');
  ApplyBandPlanSettings();
  if (BandValuesInUse) ParseBandValues(sampleTime, dataSaving);
}

void BandParameters::ApplyBandPlanSettings() {
  // These options switch band values off on every sample, before PlanRead is consulted.
  if (Options.ThomBox || Options.Phx) {
    BandValuesInUse = false;
    if (ShowBandPage) ShowBandPage(false);
    return;
  }
  if (PlanRead) return;
  // PlanRead stays false here, so the next sample tries again.
  if (lines_.size() <= 11) {
    BandValuesInUse = false;
    if (ShowBandPage) ShowBandPage(false);
    return;
  }
  if (ShowBandPage) ShowBandPage(true);
  BandValuesInUse = true;
  ModeClass = 2;
  const BandPlanReading r = ParseBandPlan(lines_);
  Plan = r.Plan;
  ModeClass = r.ModeClass;
  ExtendedEnabled = r.ExtendedEnabled;
  if (r.Bad) log_.LogMessage(QStringLiteral("Bad pbParams data received from modem"));
  planInForce_ = r.PlanFound;
  if (r.PlanFound) ApplyPlan();
  PlanRead = true;
  // StartBandLogs runs once, with the presence found by the sample that read the plan.
  if (StartBandLogs) StartBandLogs(Present);
}

void BandParameters::ApplyPlan() {
  TonePlan plan;
  plan.Up = Plan.UpEdges;
  plan.Down = Plan.DownEdges;
  toneCharts_.SetBands(plan);
  for (TBitchart *c : toneCharts_.BitCharts()) c->SetVDSL2(BandValuesInUse);
  for (TLinediagchart *c : toneCharts_.DiagCharts()) c->SetVDSL2(BandValuesInUse);
}

void BandParameters::SetToneRangesForMode(int modeClass) {
  if (modeClass == 0 || modeClass == 1) {
    // The per-tone step colours an ADSL or ADSL2+ line by its mode and Annex M.
    ExtendedEnabled = false;
    planInForce_ = false;
    return;
  }
  // Any other class, -1 included, changes nothing, and so does class 2 before the first plan read.
  if (modeClass != 2 || !PlanRead) return;
  // Read again from the latest output; one that holds no plan keeps the plan in force.
  const BandPlanReading r = ParseBandPlan(lines_);
  if (!r.PlanFound) return;
  Plan = r.Plan;
  ExtendedEnabled = r.ExtendedEnabled;
  planInForce_ = true;
  ApplyPlan();
}

void BandParameters::U0Change(bool up, int band, bool checked) {
  (up ? upChart_ : downChart_).SetBandVisible(band, checked);
}

void BandParameters::ParseBandValues(DateTime sampleTime, bool dataSaving) {
  BandSampleTime = sampleTime;
  int marginRow = -1;
  // Searching from the end, the last line holding "snr margin" is used.
  for (int i = int(lines_.size()) - 1; i >= 0 && marginRow < 0; --i)
    if (lines_[i].toLower().contains(QLatin1String("snr margin"))) marginRow = i;
  if (marginRow >= 0) {
    // A band the status row no longer lists (after a resync) has no value now.
    for (int k = 0; k < 5; ++k) {
      if (!Present.Up[size_t(k)]) BandMarginsUp[size_t(k)] = kNoBandValue;
      if (!Present.Down[size_t(k)]) BandMarginsDown[size_t(k)] = kNoBandValue;
    }
    AssignBandMargins(BandValueTokens(QString(lines_[marginRow] + u' ')), Present, BandMarginsUp, BandMarginsDown);
    for (int k = 0; k < 5; ++k) {
      // A band is offered for display only while it holds a value.
      UpChoiceEnabled[size_t(k)] = BandMarginsUp[size_t(k)] != kNoBandValue;
      DownChoiceEnabled[size_t(k)] = BandMarginsDown[size_t(k)] != kNoBandValue;
      if (!UpdateBandExtremes) continue;
      if (UpChoiceEnabled[size_t(k)]) UpdateBandExtremes(k, true, BandMarginsUp[size_t(k)], sampleTime);
      if (DownChoiceEnabled[size_t(k)]) UpdateBandExtremes(k, false, BandMarginsDown[size_t(k)], sampleTime);
    }
    TBandPoint upSample, downSample;
    upSample.Time = downSample.Time = sampleTime;
    upSample.Values = BandMarginsUp;
    downSample.Values = BandMarginsDown;
    upChart_.AddSample(upSample);
    downChart_.AddSample(downSample);
    if (dataSaving) {
      // Slots 65-68 take U0-U3 and slots 69-71 take D1-D3; a band without a value leaves its slot
      // as it was.
      const std::pair<int, float> marginSlots[] = {{65, BandMarginsUp[0]},   {66, BandMarginsUp[1]},
                                             {67, BandMarginsUp[2]},   {68, BandMarginsUp[3]},
                                             {69, BandMarginsDown[1]}, {70, BandMarginsDown[2]},
                                             {71, BandMarginsDown[3]}};
      for (auto [slot, value] : marginSlots)
        if (value != kNoBandValue) record_[slot] = FormatStoreNumber(value, 1);
    }
    if (ShowBandExtremes) ShowBandExtremes(BandMarginsUp, BandMarginsDown);
  }

  if (lines_.size() <= 10) return;
  // From the end: TX power, then the attenuation rows; the line attenuation row ends the scan.
  for (int i = int(lines_.size()) - 1; i >= 0; --i) {
    const QString &line = lines_[i];
    const QString lower = line.toLower();
    if (lower.contains(QLatin1String("tx power"))) {
      if (!dataSaving) continue;
      const QStringList tokens = BandValueTokens(QString(line + u' '));
      // Tokens 1-4 go to slots 72-75 and tokens 6-8 go to 76-78; token 5 is not stored, and N/A is
      // written as 0.
      for (int t = 1; t <= tokens.size(); ++t) {
        const QString text = tokens[t - 1] == QLatin1String("N/A") ? QStringLiteral("0") : StoreToken(tokens[t - 1]);
        if (t <= 4) record_[71 + t] = text;
        if (t >= 6) record_[70 + t] = text;
      }
      continue;
    }
    const bool signal = lower.contains(QLatin1String("signal attenuation"));
    // A line holding both phrases counts as signal attenuation.
    const bool lineAtten = !signal && lower.contains(QLatin1String("line attenuation"));
    if (!signal && !lineAtten) continue;
    if (dataSaving) {
      const QStringList columns = AttenuationColumns(line);
      const int base = signal ? 58 : 51;  // the slots of columns 1-4; 6-8 follow them
      for (int c = 1; c <= columns.size(); ++c) {
        // Line attenuation fills slots 51-54 and 55-57, and signal attenuation fills 58-61 and
        // 62-64.
        if (columns[c - 1].isEmpty() || c == 5) continue;
        record_[c <= 4 ? base + c - 1 : base + c - 2] = StoreToken(columns[c - 1]);
      }
    }
    if (Options.LoggingButton) {
      // With no colon in the line, the callbacks get the whole line.
      const QString text = line.mid(line.indexOf(u':') + 1);
      const auto &add = signal ? AddSignalAttenuationBands : AddLineAttenuationBands;
      if (add) add(text, sampleTime);
    }
    if (lineAtten) break;
  }
}

}  // namespace quellar
