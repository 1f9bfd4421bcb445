/*
 * Keeps two text logs, line and signal attenuation, that grow by one line only when a sample's
 * value differs from the last one seen. ADSL samples are formatted per direction through Add, and
 * VDSL2 per-band texts are taken as they are through AddBands. ResetHeaders starts both logs over
 * under the header for the current mode, which StartBandLogs switches to per-band.
 * SaveAttenuationLogs writes both logs as text pages.
 */
#include "services/attenuationlog.h"

#include "common/eventlog.h"
#include "common/numbers.h"

namespace quellar {

namespace {

QString BandHeader(const QString &caption, const ReportedBands &bands) {
  QString header = caption;
  // Bands U0 to U4 come first, then D0 to D4. With up[0], up[1] and down[1] set, the header is the
  // caption followed by "\tU0\tU1\tD1".
  for (int k = 0; k < 5; ++k)
    if (bands.up[k]) header += QStringLiteral("\tU") + QString::number(k);
  for (int k = 0; k < 5; ++k)
    if (bands.down[k]) header += QStringLiteral("\tD") + QString::number(k);
  return header;
}

const QString kAdslHeader = QStringLiteral("\t\t\tDown\tUp");

}  // namespace

AttenuationLogs::AttenuationLogs(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {
  ResetHeaders();
}

void AttenuationLogs::SetLogging(bool on) { logging_ = on; }

QString AttenuationLogs::LoggingCaption() const {
  return logging_ ? QStringLiteral("Stop logging") : QStringLiteral("Start logging");
}

void AttenuationLogs::AddLineAttenuation(double down, double up, int modeClass) {
  Add(line_, down, up, modeClass, false);
}

void AttenuationLogs::AddSignalAttenuation(double down, double up, int modeClass) {
  Add(signal_, down, up, modeClass, true);
}

void AttenuationLogs::Add(Log &log, double down, double up, int modeClass, bool zeroCounts) {
  const QString downText = FormatFixed(down, 1);
  const QString upText = FormatFixed(up, 1);
  const bool adsl = modeClass == kModeAdsl || modeClass == kModeAdsl2Plus;
  // Compares the one-decimal texts, not the numbers: 12.34 and 12.31 both give "12.3", so the
  // second sample adds no line.
  const bool changed = downText != log.lastDown || upText != log.lastUp;
  // For line attenuation, a sample of zero in both directions is skipped, but its "0.0" texts are
  // still remembered below.
  if (logging_ && adsl && (zeroCounts || down > 0 || up > 0) && changed) {
    log.lines.append(FormatDateTime(clock_.Now()) + u'\t' + downText + u'\t' + upText);
    emit Changed();
  }
  // Remembered even when nothing was logged, so turning logging on does not log a value already
  // seen while it was off.
  log.lastDown = downText;
  log.lastUp = upText;
}

void AttenuationLogs::StartBandLogs(const ReportedBands &bands) {
  perBand_ = true;
  bands_ = bands;
  ResetHeaders();
}

void AttenuationLogs::AddLineAttenuationBands(const QString &text, DateTime sampleTime) {
  AddBands(line_, text, sampleTime);
}

void AttenuationLogs::AddSignalAttenuationBands(const QString &text, DateTime sampleTime) {
  AddBands(signal_, text, sampleTime);
}

// While logging is off the last logged text stays, so the first sample after switching
// logging on again records the line as it is then.
void AttenuationLogs::AddBands(Log &log, const QString &text, DateTime sampleTime) {
  if (!logging_ || text == log.lastBands) return;
  log.lines.append(FormatDateTime(sampleTime) + u'\t' + text);
  log.lastBands = text;
  emit Changed();
}

void AttenuationLogs::ClearLogs() { ResetHeaders(); }

void AttenuationLogs::ResetHeaders() {
  // Clears the last-seen texts along with the lines, so the next sample of each kind always logs a
  // line.
  for (Log *log : {&line_, &signal_}) *log = Log{};
  if (perBand_) {
    line_.lines = {BandHeader(QStringLiteral("Line attenuation (dB)    "), bands_)};
    signal_.lines = {BandHeader(QStringLiteral("Signal attenuation (dB) "), bands_)};
  } else {
    // ADSL logs start with the column header and one empty line.
    line_.lines = signal_.lines = {kAdslHeader, QString()};
  }
  emit Changed();
}

bool SaveAttenuationLogs(const AttenuationLogs &logs, SnapshotOptions &options, EventLog &eventLog,
                         const QDateTime &now, bool folderConfirmed) {
  const std::pair<QString, const QStringList *> pages[] = {
      {QStringLiteral("LAttenuationLog"), &logs.LAttenuationLog()},
      {QStringLiteral("SAttenuationLog"), &logs.SAttenuationLog()},
  };
  bool ok = true;
  for (const auto &[name, lines] : pages) {
    const PageSave result = SaveTextPage(options, eventLog, now, {name, name, {}}, *lines, folderConfirmed);
    // An unwritable folder stops at once without the summary message, and the second page is not
    // tried.
    if (result == PageSave::FolderUnwritable) return false;
    ok = result == PageSave::Saved && ok;
    folderConfirmed = true;  // one check per press of the button
  }
  if (!ok) eventLog.LogMessage(QStringLiteral("Not all text pages were saved"));
  return ok;
}

}  // namespace quellar
