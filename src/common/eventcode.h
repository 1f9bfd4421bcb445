/*
 * Event codes are plain ints in the ev namespace. EventLog::TextFor turns each one into its fixed
 * text, and the few whose text has a variable part read it from a string slot on EventLog that the
 * raising code fills just before logging. Because an outcome is an EventCode, a session or sample
 * result can go straight to LogEvent with no mapping. The numbers are not contiguous, and any
 * value without a case in TextFor is logged as Unknown Event.
 */
#pragma once
// Numbered events of the event log. An outcome (a session result, a sample result) is an
// EventCode, so it can be logged unchanged.

namespace quellar {

using EventCode = int;

namespace ev {
// TextFor has no case for 0, so passing None to LogEvent would write an Unknown Event line.
inline constexpr EventCode None = 0;  // no event: success
inline constexpr EventCode PreviousSampleStillBeingProcessed = 1;
inline constexpr EventCode NoDslConnection = 2;
inline constexpr EventCode ModemFailedToRespondToTelnet = 3;
inline constexpr EventCode UnableToLogin = 4;
inline constexpr EventCode SecondStageLoginFailed = 5;
inline constexpr EventCode UnableToLoginToCli = 6;
inline constexpr EventCode NoDataReceived = 7;
inline constexpr EventCode NoStatsReceived = 8;
inline constexpr EventCode NoBitloadingData = 9;
inline constexpr EventCode NoSnrPerToneData = 10;
inline constexpr EventCode NoQlnData = 11;
inline constexpr EventCode NoHlogData = 12;
inline constexpr EventCode NoPbParamsData = 13;
inline constexpr EventCode NoVendorData = 14;
inline constexpr EventCode NoUptimeData = 15;
inline constexpr EventCode SnapshotDirReadOnly = 16;
inline constexpr EventCode RecordingStarted = 17;
inline constexpr EventCode RecordingResumed = 18;
inline constexpr EventCode RecordingPaused = 19;
inline constexpr EventCode RecordingStopped = 20;
inline constexpr EventCode IncorrectLogin = 21;
inline constexpr EventCode CliCommandFailed = 22;
inline constexpr EventCode ModemFailedToRespond = 23;
inline constexpr EventCode ResyncCommandIssued = 24;
inline constexpr EventCode AutoSnapshotsTaken = 25;
inline constexpr EventCode ExceptionDuringLogin = 26;
inline constexpr EventCode FileDownloadFailed = 27;
inline constexpr EventCode UpdatedVersionDownloaded = 28;
// TextFor joins the slot on when the line is built, so SnapshotName must be set before LogEvent or
// an earlier event's name would appear.
inline constexpr EventCode SnapshotFailed = 29;  // snapshot-name slot + " snapshot failed"
inline constexpr EventCode SpecialLoginFailed = 30;
inline constexpr EventCode AverageErrorDataReset = 31;
inline constexpr EventCode UnableToSaveAverageErrorsText = 32;
inline constexpr EventCode AdvancedTweakSent = 33;
inline constexpr EventCode AdvancedTweakFailed = 34;
inline constexpr EventCode IpAddressIsNow = 35;  // + public-address slot
inline constexpr EventCode UnableToDetermineIp = 36;
inline constexpr EventCode RestoredXmlFile = 37;  // + graph-data file field
inline constexpr EventCode ReturnedToNormalOperation = 38;
inline constexpr EventCode FailedToRestoreXmlFile = 39;  // + graph-data file field
inline constexpr EventCode FailedToReturnToNormalOperation = 40;
inline constexpr EventCode UnableToSaveXmlFile = 41;
inline constexpr EventCode UnableToRestoreXmlFile = 42;
inline constexpr EventCode DeletedSnapshotsInFolder = 43;        // + folder slot
inline constexpr EventCode FailedToDeleteSnapshotsInFolder = 44;  // + folder slot
inline constexpr EventCode NoTrafficData = 45;
// Numbers 46 and 47 are skipped here, as is 50 below; if one reaches TextFor it falls to the
// default, Unknown Event.
inline constexpr EventCode ResetDayTraffic = 48;
inline constexpr EventCode ResetMonthTraffic = 49;
inline constexpr EventCode CooperationSet = 51;
inline constexpr EventCode CooperationUnset = 52;
inline constexpr EventCode UnableToDetermineCooperation = 53;
// LogMessage sets EventMessage and logs this code, which is how free text gets the same
// time-stamped line format.
inline constexpr EventCode Message = 54;  // the text of EventMessage
inline constexpr EventCode UnknownTelnetError = 55;
inline constexpr EventCode TelnetTimeout = 56;
}  // namespace ev

}  // namespace quellar
