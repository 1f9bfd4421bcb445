#pragma once
// The engine: everything the program does, without a window. It owns the event log, the
// settings, the sampling cycle, the modem session, the parsed line state and the charts, and
// wires them into the steps of one sample. The window, the headless run and the tests each
// create one Engine and only show or drive it.

#include <QObject>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "common/snapshotpath.h"
#include "modem/commandset.h"
#include "modem/modellists.h"
#include "modem/modemprofile.h"
#include "parsing/statsparser.h"
#include "recording/samplecycle.h"
#include "settings/settings.h"

namespace quellar {

struct LineCharts;
struct ToneCharts;
class ToneData;
class ToneWatch;
class ToneCompare;
struct ToneSampleInputs;
class AttenuationLogs;
class CustomCommands;
class TLinechart;
class TTelnetForm;
class SshAccess;
class SampleSeries;
class DataStore;
class Snapshots;
class GraphDataFiles;
class GraphHistory;
class UpdateService;
class Alerts;
class TrafficAccount;
struct BandCharts;
class BandParameters;
class MaxMin;
class WebPages;
class ErrorAverages;
class Uploads;
class LineTweaks;
class OptionRules;
class DueTimer;
struct LineMetrics;

struct EngineOptions {
  QString ConfigDir;  // empty: "HOME"/.quellar/
  QString DataDir;    // what ships beside the program (model lists, templates); empty: found
  const Clock *clock = nullptr;  // null: the system clock
};

class Engine : public QObject {
  Q_OBJECT

 public:
  explicit Engine(EngineOptions options, QObject *parent = nullptr);
  ~Engine() override;

  // Start-up: configuration folder, settings, model lists; logs where the files are kept.
  void Load();
  // The shutdown sequence: saves what a normal exit saves. Safe to call more than once.
  void Shutdown();
  // The program is closing: the uploads still out finish, the "Before closing down" custom
  // commands go out in one last session, when any is set (off the main thread, like any
  // session), the alert mails still out are waited for (at most one mail time-out; those
  // not sent by then are logged), then Shutdown; finished runs after that.
  void CloseDown(std::function<void()> finished);
  bool WantsClosingRun() const;
  // True when CloseDown has something to wait for (a closing run, uploads or mails out).
  bool CloseDownWaits() const;

  EventLog &Log() { return log_; }
  Settings &Config() { return settings_; }
  TTelnetForm &Telnet() { return *telnet_; }
  // The transport of each session (telnet or SSH) and the trusted SSH host keys.
  SshAccess &Ssh() { return *ssh_; }
  const ModelLists &Models() const { return models_; }
  AttenuationLogs &AttenuationLog() { return *attenuation_; }
  CustomCommands &Custom() { return *custom_; }
  const StatsParser &Parser() const { return *parser_; }
  SampleCycle &Cycle() { return cycle_; }
  DisplayValues &Display() { return display_; }
  LineCharts &Charts() { return *charts_; }
  DataStore &Store() { return *dataStore_; }
  // Graph snapshots and text pages: the camera and save buttons, the schedule, the clean-up.
  Snapshots &Snaps() { return *snapshots_; }
  GraphDataFiles &GraphData() { return *graphData_; }
  GraphHistory &History() { return *history_; }
  // "Restore graph": shows a graph data file in its graph, pausing recording (after the
  // sample in progress) while it is shown. "Return to normal operation" resumes it.
  void RestoreGraphButtonClick(const QString &file);
  void NormalButtonClick();
  UpdateService &Updates() { return *updates_; }
  Alerts &AlertService() { return *alerts_; }
  ToneCharts &PerToneCharts() { return *toneCharts_; }
  // The per-tone step's state and outputs, among them the per-tone tables for the data store.
  const ToneData &Tones() const { return *toneData_; }
  // The per-tone history: readings kept, the reference, the changes found.
  ToneWatch &ToneHistoryWatch() { return *toneWatch_; }
  // What each per-tone line chart is compared with ("Compare with", "Difference", "Pin as
  // reference…").
  ToneCompare &ToneComparisons() { return *toneCompare_; }
  TrafficAccount &Traffic() { return *traffic_; }
  // The band margin graphs, the band parameters step and the margin extremes.
  BandCharts &BandChart() { return *bandCharts_; }
  BandParameters &Bands() { return *bands_; }
  MaxMin &Extremes() { return *maxMin_; }
  // The web pages and the built-in web server.
  WebPages &Web() { return *web_; }
  // The data store, webserver and snapshot uploads.
  Uploads &Uploader() { return *uploads_; }
  // The daily error averages and the errored-seconds history (ESChart).
  ErrorAverages &Errors() { return *errors_; }
  // The "Advanced Tweaks" page: the tweak command and its run.
  LineTweaks &Tweaks() { return *tweaks_; }
  const Clock &ClockSource() const { return clock_; }
  // The moments the engine waits for (samples, restart, snapshots, the new day, a tweak):
  // the earliest, and running what is due now. A test in virtual time sets its clock to
  // NextDue() and calls RunDue(); the running program's timer does the same.
  std::optional<DateTime> NextDue() const;
  void RunDue();
  DueTimer &Schedule() { return *due_; }
  // The configuration folder, with a trailing separator ("HOME"/.quellar/ unless given).
  QString ResolvedConfigDir() const { return configDir_; }
  QString SettingsFilePath() const { return configDir_ + QStringLiteral("quellar.ini"); }
  QString DataDir() const { return dataDir_; }

  // The line's name: the "line" label of the metrics ("Line name", else the configuration
  // folder's name, else the modem's address), and what it would be without the setting.
  QString LineName() const;
  QString DefaultLineName() const;
  // The window caption: the program and its version, led by the line's name when one is set.
  QString WindowCaption() const;

  // True when a modem address and tool are configured, so recording can start.
  bool ModemConfigured() const;
  // What the login choices enable and show on the pages (Thomson models, the tool...).
  LoginPageView LoginView() const;
  // Writes quellar.ini now (Start, every 10 minutes while recording, exit).
  void SaveSettingsNow();
  // Stops recording (after the sample in progress, if any), then emits Finished.
  void StopAndQuit();

  // The "Attenuation Log" page's buttons.
  void ClearAttenuationLogs();
  void ToggleAttenuationLogging();
  // "Send now": the commands whose "Send now" box is set go out with the next sample.
  void SendNowButtonClick();
  // The bit-swap graph's "Reset graph": every tone's count back to zero from now on.
  void ResetBitswapsClick();
  // The limits of scrolling a time graph: the start of the recording (the first point when
  // nothing has been recorded in this run) and now.
  std::pair<DateTime, DateTime> ScrollBounds(const TLinechart &chart) const;
  // Messages for the user raised while loading, before a window could show them; each is
  // handed out once.
  QStringList TakeStartupMessages() { return std::exchange(startupMessages_, {}); }

  // The statistics summary text of the latest sample.
  QString SummaryText() const { return display_.Text(QStringLiteral("StatsText")); }

 signals:
  // A message for the user (a message box in the window, stderr headless).
  void UserMessage(const QString &text);
  // The cycle asks the program to close (a Close requested during a sample may proceed).
  void CloseRequested();
  // StopAndQuit has stopped recording: the front may shut down and exit.
  void Finished();

 private:
  void WireCycle();
  void WireSchedule();
  void WireSession();
  void MirrorCycleDisplay();
  void ApplySettings();
  void OnSettingChanged(SettingId id);
  QString LoginProblem() const;
  QString PrepareCommands();
  void Housekeeping();
  void WireSteps();
  void WireAlerts();
  StepResult ParseStatistics();
  StepResult ParsePerTone();
  ToneSampleInputs ToneInputs() const;  // this sample's outputs for the per-tone step
  StepResult AccountTraffic();
  void WireErrorAverages();
  void RecordErroredSeconds();
  void ShowStatistics();
  void ApplyDataStoreSettings();
  void WireUpdates();
  void WireSnapshots();
  void WireWebPages();
  void ApplyWebSettings();
  void PublishMetrics(EventCode result);
  void BlankPoints(std::initializer_list<TLinechart *> charts, DateTime time);
  void TellUser(const QString &text, bool logged = false);
  void WireAttenuationLogs();
  void WireCustomCommands();
  void ShowAttenuationLogs();
  void ApplyChartChoices();
  QStringList DiagnosticLines(EventCode result) const;
  void WireBands();
  void ApplyBandSettings();
  StepResult ReadBandParameters();
  void WireUploads();
  void ApplyUploadOptions();
  void UploadsLoaded();
  void AfterAutoSnapshots();
  void UploadSettingChanged(SettingId id);
  bool DeferForUploads(std::function<void()> then);  // false: no upload is out
  void FinishMailsAndShutdown(std::function<void()> finished);

  const Clock &clock_;
  QStringList configProblems_;  // found while resolving the configuration folder
  QString configDir_;
  QString dataDir_;
  EventLog log_;
  SnapshotOptions snapshotOptions_;
  Settings settings_;
  DisplayValues display_;
  SampleCycle cycle_;
  std::unique_ptr<SshAccess> ssh_;  // outlives the session, whose worker may still call it
  std::unique_ptr<TTelnetForm> telnet_;
  std::unique_ptr<LineCharts> charts_;
  std::unique_ptr<SampleSeries> series_;
  std::unique_ptr<ErrorAverages> errors_;
  std::unique_ptr<TrafficAccount> traffic_;
  DataStoreRecord record_;
  std::unique_ptr<StatsParser> parser_;
  std::unique_ptr<DataStore> dataStore_;
  UpdateService *updates_ = nullptr;  // a child: its requests end with the engine
  std::unique_ptr<Alerts> alerts_;  // alerts, mails and the tray alarm
  std::unique_ptr<ToneCharts> toneCharts_;
  std::unique_ptr<ToneData> toneData_;
  std::unique_ptr<ToneWatch> toneWatch_;
  std::unique_ptr<ToneCompare> toneCompare_;
  std::unique_ptr<AttenuationLogs> attenuation_;
  std::unique_ptr<CustomCommands> custom_;
  std::unique_ptr<Snapshots> snapshots_;
  std::unique_ptr<GraphDataFiles> graphData_;
  std::unique_ptr<BandCharts> bandCharts_;
  std::unique_ptr<BandParameters> bands_;
  std::unique_ptr<MaxMin> maxMin_;
  std::unique_ptr<GraphHistory> history_;  // how much the time graphs keep
  bool pbParamsAsked_ = false;  // the session in progress asks for the band parameters
  std::unique_ptr<WebPages> web_;
  std::unique_ptr<Uploads> uploads_;
  std::unique_ptr<LineTweaks> tweaks_;
  std::unique_ptr<OptionRules> optionRules_;  // options that follow or exclude each other
  double samplesOk_ = 0, samplesFailed_ = 0;  // for /metrics
  std::unique_ptr<LineMetrics> metrics_;      // the figures /metrics serves now
  bool pausedForRestore_ = false;
  QStringList startupMessages_;  // user messages raised during Load
  DateTime recordingStart_ = 0;
  bool saveFailureShown_ = false;  // the settings file could not be written, and the user knows
  ModelLists models_;
  LoginDetails login_;          // loaded at Start
  PerToneStoreOptions store_;   // the data store's per-tone options as the tool allows them
  DateTime lastSettingsSave_ = 0;
  DateTime lastHistorySave_ = 0;  // errored-seconds history: hourly, the first after start
  DueTimer *due_ = nullptr;  // a child
  bool shutDown_ = false;
  bool quitting_ = false;
  bool loaded_ = false;
  bool blankNextSample_ = false;
  QString cycleTrayHint_;  // the recording-state hint last shown  // the first sample after a pause carries the blank mark
};

}  // namespace quellar
