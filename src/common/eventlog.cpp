/*
 * Formats events into time-stamped lines kept in memory, and writes them out on request, after
 * each event when that option is on, and whenever the log passes its bound. Append is the single
 * entry for every line: it stores and signals, then, outside any save already running, may rewrite
 * the running file and hands off to Overflow once the size passes overflowAt_. saving_ makes lines
 * that a save itself reports only append, and muted_ drops lines while a repeated failure is
 * retried. Save writes the numbered file and advances LogNumber; Overflow writes a separate text
 * page and starts a fresh log.
 */
#include "common/eventlog.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

#include "common/datetime.h"

namespace quellar {

namespace {
const QString kCategory = QStringLiteral("EventLog");
const QString kTxt = QStringLiteral(".txt");
const QString kNotAllSaved = QStringLiteral("Not all text pages were saved");
}  // namespace

EventLog::EventLog(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

QString EventLog::TextFor(EventCode code) const {
  switch (code) {
    case ev::PreviousSampleStillBeingProcessed: return QStringLiteral("Previous sample still being processed");
    case ev::NoDslConnection: return QStringLiteral("No DSL connection");
    case ev::ModemFailedToRespondToTelnet: return QStringLiteral("Modem/router failed to respond to telnet request");
    case ev::UnableToLogin: return QStringLiteral("Unable to login to modem/router");
    case ev::SecondStageLoginFailed: return QStringLiteral("Second stage login failed");
    case ev::UnableToLoginToCli: return QStringLiteral("Unable to login to CLI");
    case ev::NoDataReceived: return QStringLiteral("No data received");
    case ev::NoStatsReceived: return QStringLiteral("No stats received");
    case ev::NoBitloadingData: return QStringLiteral("No bitloading data received");
    case ev::NoSnrPerToneData: return QStringLiteral("No SNR per tone data received");
    case ev::NoQlnData: return QStringLiteral("No QLN data received");
    case ev::NoHlogData: return QStringLiteral("No HLog data received");
    case ev::NoPbParamsData: return QStringLiteral("No pbParams data received");
    case ev::NoVendorData: return QStringLiteral("No vendor data received");
    case ev::NoUptimeData: return QStringLiteral("No uptime data received");
    case ev::SnapshotDirReadOnly: return QStringLiteral("Snapshot directory is read-only");
    case ev::RecordingStarted: return QStringLiteral("Recording started");
    case ev::RecordingResumed: return QStringLiteral("Recording resumed");
    case ev::RecordingPaused: return QStringLiteral("Recording paused");
    case ev::RecordingStopped: return QStringLiteral("Recording stopped");
    case ev::IncorrectLogin: return QStringLiteral("Incorrect login name or password");
    case ev::CliCommandFailed: return QStringLiteral("CLI command failed to execute");
    case ev::ModemFailedToRespond: return QStringLiteral("Modem/router failed to respond");
    case ev::ResyncCommandIssued: return QStringLiteral("Resync command issued");
    case ev::AutoSnapshotsTaken: return QStringLiteral("Auto snapshots taken");
    case ev::ExceptionDuringLogin: return QStringLiteral("Exception during telnet login");
    case ev::FileDownloadFailed: return QStringLiteral("File download failed");
    case ev::UpdatedVersionDownloaded: return QStringLiteral("Updated version downloaded");
    case ev::SnapshotFailed: return SnapshotName + QStringLiteral(" snapshot failed");
    case ev::SpecialLoginFailed: return QStringLiteral("Special login failed");
    case ev::AverageErrorDataReset: return QStringLiteral("Average error data reset");
    case ev::UnableToSaveAverageErrorsText: return QStringLiteral("Unable to save average errors text");
    case ev::AdvancedTweakSent: return QStringLiteral("Advanced tweak command sent");
    case ev::AdvancedTweakFailed: return QStringLiteral("Attempt to apply advanced tweaks failed");
    case ev::IpAddressIsNow: return QStringLiteral("IP address is now ") + PublicAddress;
    case ev::UnableToDetermineIp: return QStringLiteral("Unable to determine IP address");
    case ev::RestoredXmlFile: return QStringLiteral("Restored XML file ") + XmlFileName;
    case ev::ReturnedToNormalOperation: return QStringLiteral("Returned to normal operation");
    case ev::FailedToRestoreXmlFile: return QStringLiteral("Failed to restore XML file ") + XmlFileName;
    case ev::FailedToReturnToNormalOperation: return QStringLiteral("Failed to return to normal operation");
    case ev::UnableToSaveXmlFile: return QStringLiteral("Unable to save XML file");
    case ev::UnableToRestoreXmlFile: return QStringLiteral("Unable to restore XML file");
    case ev::DeletedSnapshotsInFolder: return QStringLiteral("Deleted snapshots in folder ") + FolderName;
    case ev::FailedToDeleteSnapshotsInFolder: return QStringLiteral("Failed to delete snapshots in folder ") + FolderName;
    case ev::NoTrafficData: return QStringLiteral("No traffic data received");
    case ev::ResetDayTraffic: return QStringLiteral("Reset the current day's traffic");
    case ev::ResetMonthTraffic: return QStringLiteral("Reset the current month's traffic");
    case ev::CooperationSet: return QStringLiteral("Option \"Tolvane co-operation\" was set");
    case ev::CooperationUnset: return QStringLiteral("Option \"Tolvane co-operation\" was unset");
    case ev::UnableToDetermineCooperation: return QStringLiteral("Unable to determine if Tolvane programs are running");
    case ev::Message: return EventMessage;
    case ev::UnknownTelnetError: return QStringLiteral("Unknown telnet error");
    case ev::TelnetTimeout: return QStringLiteral("Telnet timeout");
    default: return QStringLiteral("Unknown Event");
  }
}

void EventLog::LogEvent(EventCode code) {
  // The tab separates the stamp from the text, and the line counts as an event, so it may trigger
  // the running save.
  Append(FormatDateTime(clock_.Now()) + u'\t' + TextFor(code), true);
}

void EventLog::LogMessage(const QString &text) {
  EventMessage = text;
  LogEvent(ev::Message);
}

void EventLog::AppendRaw(const QString &line) { Append(line, false); }

void EventLog::Clear() {
  // Resetting overflowAt_, dropped_ and overflowFailing_ gives a cleared log the normal 500-line
  // bound again, as if no overflow had ever failed.
  lines_.clear();
  overflowFailing_ = false;
  overflowAt_ = kMaxLines;
  dropped_ = 0;
  emit Cleared();
}

void EventLog::Append(const QString &line, bool isEvent) {
  // While muted_ is set, the line is neither stored nor signalled, so a retried failing save adds
  // nothing.
  if (muted_) return;
  lines_.append(line);
  emit LineAppended(line);
  // A line appended during a save, such as the save's own report, stops here: it is stored and
  // shown but never starts SaveRunning or Overflow, which would otherwise recurse.
  if (saving_) return;
  const QScopedValueRollback guard(saving_, true);
  // The running save is skipped once the log is past its bound, because Overflow right after
  // writes the whole log to its own page and clears it.
  if (isEvent && options_->SaveEventLogAfter && lines_.size() <= overflowAt_) SaveRunning();
  if (lines_.size() > overflowAt_) Overflow();
}

bool EventLog::Save() {
  if (saving_) return false;
  const QScopedValueRollback guard(saving_, true);
  const bool ok = SaveNumbered();
  // Lines that SaveNumbered reported can push the log past its bound; the check is repeated here
  // because Append skipped it while saving_ was set.
  if (lines_.size() > overflowAt_) Overflow();
  return ok;
}

bool EventLog::SaveAndClear() {
  // Clear runs only after a successful write, so a failed save never loses entries.
  if (!Save()) return false;
  Clear();
  return true;
}

QString EventLog::NumberedPath(const QDateTime &now) {
  // Only the folder of the computed snapshot path is used; the file name becomes Eventlog plus the
  // current LogNumber, e.g. Eventlog7.txt when LogNumber is 7.
  const SnapshotPath path = MakeSnapshotPath(*options_, now, kCategory, kTxt, *this);
  return path.folder + QStringLiteral("Eventlog") + QString::number(options_->LogNumber) + kTxt;
}

bool EventLog::SaveNumbered() {
  SnapshotOptions &o = *options_;
  const QDateTime now = clock_.Now();
  if (!PrepareSnapshotFolder(o, *this)) return false;
  const QString path = NumberedPath(now);
  if (!WriteLines(path, lines_)) {
    LogMessage(kNotAllSaved);
    return false;
  }
  // LogNumber advances only after the main write succeeded, so the next Save picks a new name; a
  // failed upload copy does not undo it.
  ++o.LogNumber;
  if (o.DoUploadSS && !WriteLines(UploadPath(o, QStringLiteral("Eventlog-"), now, kTxt), lines_))
    LogMessage(kNotAllSaved);
  EventMessage = path;  // the caller reports where the log went
  return true;
}

// "Save event log after each event" keeps rewriting the file that the next Save will
// write (same number, LogNumber unchanged), so the running copy never multiplies into one
// file per event. When the folder stays unwritable, only the first failure is reported;
// otherwise every event would add its own failure lines.
void EventLog::SaveRunning() {
  // After a failed rewrite the next attempt runs muted, so its failure lines are not logged again;
  // a success clears runningSaveFailed_ and reporting resumes.
  muted_ = runningSaveFailed_;
  bool ok = PrepareSnapshotFolder(*options_, *this);
  if (ok) {
    ok = WriteLines(NumberedPath(clock_.Now()), lines_);
    if (!ok) LogMessage(kNotAllSaved);
  }
  muted_ = false;
  runningSaveFailed_ = !ok;
}

// The full log goes to its own time-stamped text page and the log starts afresh. When the
// page cannot be written, nothing is dropped: the entries stay, the failure is said once,
// and the save is tried again each time another 500 lines have come, until one succeeds.
// Lines the save itself reported follow the first line of the new log.
void EventLog::Overflow() {
  // A copy of the log as it stood, so that lines the page save reports can be told apart by
  // position.
  const QStringList full = lines_;
  muted_ = overflowFailing_;  // a retry that fails again adds no lines of its own
  const PageSave result =
      SaveTextPage(*options_, *this, clock_.Now(), {kCategory, kCategory, {}}, full);
  muted_ = false;
  // Everything past the copied lines was added during SaveTextPage; when a repeated failure ran
  // muted, this is empty.
  const QStringList reports = lines_.mid(full.size());
  if (result == PageSave::Saved) {
    const bool kept = overflowFailing_;
    // Clear resets overflowFailing_, so its earlier value is read first to choose the message.
    Clear();
    LogMessage(kept ? QStringLiteral("Event Log saved to Snapshots folder, then cleared (with the entries kept while it "
                                    "could not be saved)")
                    : QStringLiteral("Event Log saved to Snapshots folder, then cleared"));
    // These are re-appended without the event flag while saving_ is still set by the caller's
    // guard, so they cannot start another save.
    for (const QString &line : reports) Append(line, false);
    return;
  }
  // exchange returns the previous flag, so only the first failed overflow says so and later
  // retries stay quiet.
  if (!std::exchange(overflowFailing_, true))
    LogMessage(QStringLiteral("Event Log could not be saved to Snapshots folder; its entries are kept until it can be "
                              "saved"));
  if (lines_.size() > kMaxKeptLines) {
    // Memory stays bounded even if the folder never comes back: the oldest page goes.
    const qsizetype drop = lines_.size() - (kMaxKeptLines - kMaxLines);
    dropped_ += drop;
    lines_.remove(0, drop);
    // Dropping lines from the front has no signal of its own, so listeners rebuild from Cleared
    // followed by the remaining lines.
    emit Cleared();
    for (const QString &line : std::as_const(lines_)) emit LineAppended(line);
    LogMessage(QStringLiteral("Event Log still cannot be saved: its %1 oldest entries were dropped").arg(dropped_));
  }
  // The next retry comes 500 lines later but never past the cap. For example, 9,500 kept lines
  // plus the drop message give min(10,001, 10,000) = 10,000.
  overflowAt_ = std::min<qsizetype>(lines_.size() + kMaxLines, kMaxKeptLines);
}

}  // namespace quellar
