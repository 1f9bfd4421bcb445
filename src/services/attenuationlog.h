#pragma once
// The attenuation logs: one line per change of the line attenuation (LAttenuationLog) and of
// the signal attenuation (SAttenuationLog). A stable line adds nothing.
//
// ADSL and ADSL2+ lines log one value per direction under the header "\t\t\tDown\tUp" and an
// empty line. VDSL2 lines log the modem's own per-band text under a header naming the bands
// the line reports ("\tU0\tU1...\tD1...").

#include <QObject>
#include <QStringList>
#include <array>

#include "common/clock.h"
#include "common/datetime.h"
#include "common/snapshotpath.h"

namespace quellar {

class EventLog;

// The line modes as the statistics parser classifies them.
inline constexpr int kModeAdsl = 0;
inline constexpr int kModeAdsl2Plus = 1;
inline constexpr int kModeVdsl2 = 2;

// Bands 0 to 4 per direction that the line reports.
struct ReportedBands {
  std::array<bool, 5> up{};
  std::array<bool, 5> down{};
};

class AttenuationLogs : public QObject {
  Q_OBJECT

 public:
  explicit AttenuationLogs(const Clock &clock = Clock::System(), QObject *parent = nullptr);

  const QStringList &LAttenuationLog() const { return line_.lines; }
  const QStringList &SAttenuationLog() const { return signal_.lines; }

  // [misc] "Attenuation logging".
  bool Logging() const { return logging_; }
  void SetLogging(bool on);
  // LoggingButton: toggles logging; its caption is "Stop logging" while logging is on.
  void ToggleLogging() { SetLogging(!logging_); }
  QString LoggingCaption() const;

  // One sample of an ADSL or ADSL2+ line, in dB. Appends "<now>\t<down>\t<up>" (one decimal,
  // the locale's separator) when logging is on, modeClass is ADSL or ADSL2+ and a text
  // differs from the last one seen; the texts seen are remembered in every case. A line
  // attenuation of zero in both directions is a line that reported none and is not logged;
  // the signal attenuation is handed over only when the modem printed it, so zero counts.
  void AddLineAttenuation(double down, double up, int modeClass);
  void AddSignalAttenuation(double down, double up, int modeClass);

  // A VDSL2 line's band plan was read for a new recording: both logs start over with the
  // per-band headers of these bands.
  void StartBandLogs(const ReportedBands &bands);
  // One sample's per-band text (everything after the first colon of the attenuation row),
  // logged with the sample's time when logging is on and the text changed.
  void AddLineAttenuationBands(const QString &text, DateTime sampleTime);
  void AddSignalAttenuationBands(const QString &text, DateTime sampleTime);

  // "Clear logs": back to the headers; the next sample logs a fresh line in each log.
  void ClearLogs();

 signals:
  void Changed();

 private:
  struct Log {
    QStringList lines;
    QString lastDown, lastUp;  // ADSL texts last seen
    QString lastBands;         // per-band text last logged
  };

  void Add(Log &log, double down, double up, int modeClass, bool zeroCounts);
  void AddBands(Log &log, const QString &text, DateTime sampleTime);
  void ResetHeaders();

  const Clock &clock_;
  Log line_;
  Log signal_;
  bool logging_ = true;
  bool perBand_ = false;
  ReportedBands bands_;
};

// SaveLogButton1: writes both logs as the text pages "LAttenuationLog" and "SAttenuationLog"
// (no upload copies). Logs "Not all text pages were saved" when a file could not be written.
bool SaveAttenuationLogs(const AttenuationLogs &logs, SnapshotOptions &options, EventLog &eventLog,
                         const QDateTime &now, bool folderConfirmed = false);

}  // namespace quellar
