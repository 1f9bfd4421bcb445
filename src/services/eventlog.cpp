/*
 * Turns event codes into fixed English texts and appends each as a time-stamped line to an
 * in-memory list, announcing every new line through the LineAppended signal. LogEvent reads the
 * clock, TextFor supplies the text and Append is the one place where lines are stored and emitted;
 * LogMessage and AppendRaw also go through it. The public text slots are state shared with the
 * callers: TextFor reads a slot when the event is logged, so the slot must be set before the event
 * that uses it is raised.
 */
#include "services/eventlog.h"

#include "common/datetime.h"

namespace quellar {

// clock_ is a reference, so the Clock passed in must outlive this log.
EventLog::EventLog(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

// A slot's value is read when this runs, not when it was set; for example, FolderName "x" with
// DeletedSnapshotsInFolder gives "Deleted snapshots in folder x".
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
    // SnapshotName comes before the fixed text here, while every other slot follows its text.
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
    // Only EventMessage is returned, with no fixed text, so this is the code that carries free
    // text.
    case ev::Message: return EventMessage;
    case ev::UnknownTelnetError: return QStringLiteral("Unknown telnet error");
    case ev::TelnetTimeout: return QStringLiteral("Telnet timeout");
    // A code with no case here is logged as this text rather than failing.
    default: return QStringLiteral("Unknown Event");
  }
}

// The time comes from the injected clock, not the system time, and a tab separates it from the
// text, as in "<time>\tNo DSL connection".
void EventLog::LogEvent(EventCode code) {
  Append(FormatDateTime(clock_.Now()) + u'\t' + TextFor(code));
}

// The slot must be written before LogEvent because TextFor reads it there; the text stays in
// EventMessage afterwards, so raising ev::Message directly later repeats it.
void EventLog::LogMessage(const QString &text) {
  EventMessage = text;
  LogEvent(ev::Message);
}

// The line reaches Append exactly as given, with no time and no tab.
void EventLog::AppendRaw(const QString &line) { Append(line); }

// The line is stored before the signal fires, so a receiver of LineAppended already finds it in
// Lines().
void EventLog::Append(const QString &line) {
  lines_.append(line);
  emit LineAppended(line);
}

}  // namespace quellar
