#include "recording/engine.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <utility>

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "common/linename.h"
#include "common/textlines.h"
#include "history/maxmin.h"
#include "history/erroraverages.h"
#include "history/sampleseries.h"
#include "modem/sshaccess.h"
#include "modem/telnetform.h"
#include "parsing/bandparams.h"
#include "parsing/summary.h"
#include "parsing/tonedata.h"
#include "recording/customcommands.h"
#include "recording/duetimer.h"
#include "recording/datadir.h"
#include "recording/graphhistory.h"
#include "recording/linetweaks.h"
#include "recording/optionrules.h"
#include "recording/publishedchart.h"
#include "recording/settingsbridge.h"
#include "recording/tonecompare.h"
#include "recording/tonewatch.h"
#include "services/alerts.h"
#include "records/graphdata.h"
#include "records/snapshots.h"
#include "services/datastore.h"
#include "services/updatecheck.h"
#include "services/attenuationlog.h"
#include "settings/settingsfile.h"
#include "traffic/trafficaccount.h"
#include "web/metrics.h"
#include "web/webpages.h"

namespace quellar {

namespace {
QString WithSlash(const QString &dir) { return QDir::cleanPath(dir) + u'/'; }

QString ResolveConfigDir(const QString &given, QStringList *problems) {
  if (!given.isEmpty()) return WithSlash(given);
  ConfigFolder found = FindConfigFolder();
  *problems = std::move(found.problems);
  return found.path;
}

const QString kLAttenuationLog = QStringLiteral("LAttenuationLog");
const QString kSAttenuationLog = QStringLiteral("SAttenuationLog");
const QString kLoggingButton = QStringLiteral("LoggingButton");
}  // namespace

Engine::Engine(EngineOptions options, QObject *parent)
    : QObject(parent),
      clock_(options.clock ? *options.clock : Clock::System()),
      configDir_(ResolveConfigDir(options.ConfigDir, &configProblems_)),
      dataDir_(options.DataDir.isEmpty() ? QString() : WithSlash(options.DataDir)),
      log_(clock_),
      settings_(configDir_),
      cycle_(log_, clock_),
      ssh_(std::make_unique<SshAccess>(configDir_, log_, clock_)),
      telnet_(std::make_unique<TTelnetForm>(log_, clock_)),
      charts_(std::make_unique<LineCharts>(clock_)),
      series_(std::make_unique<SampleSeries>(*charts_, log_)),
      errors_(std::make_unique<ErrorAverages>(*series_, display_, log_, clock_)),
      traffic_(std::make_unique<TrafficAccount>(log_, clock_, charts_->TrafficperminChart, display_)),
      parser_(std::make_unique<StatsParser>(*series_, record_, log_)),
      dataStore_(std::make_unique<DataStore>(log_)),
      alerts_(std::make_unique<Alerts>(log_, clock_)),
      toneCharts_(std::make_unique<ToneCharts>(clock_)),
      toneData_(std::make_unique<ToneData>(*toneCharts_, parser_->Stats, record_, log_)),
      toneWatch_(std::make_unique<ToneWatch>(configDir_, *toneCharts_, *toneData_, log_)),
      toneCompare_(std::make_unique<ToneCompare>(*toneCharts_, *toneWatch_, clock_)),
      attenuation_(std::make_unique<AttenuationLogs>(clock_)),
      custom_(std::make_unique<CustomCommands>(*telnet_, display_, log_)),
      snapshots_(std::make_unique<Snapshots>(snapshotOptions_, log_)),
      graphData_(std::make_unique<GraphDataFiles>(snapshotOptions_, log_)),
      bandCharts_(std::make_unique<BandCharts>(clock_)),
      bands_(std::make_unique<BandParameters>(*toneCharts_, bandCharts_->SNRMpbChartup, bandCharts_->SNRMpbChartdown,
                                              record_, log_)),
      maxMin_(std::make_unique<MaxMin>(display_, charts_->Marginchart, bandCharts_->SNRMpbChartup,
                                       bandCharts_->SNRMpbChartdown)),
      web_(std::make_unique<WebPages>(log_, *snapshots_)),
      tweaks_(std::make_unique<LineTweaks>(cycle_, *telnet_, display_, log_, clock_)),
      metrics_(std::make_unique<LineMetrics>()) {
  for (const QString &problem : configProblems_) TellUser(problem);
  const QString caption = QStringLiteral("Quellar v") + QStringLiteral(QUELLAR_VERSION);
  for (TLinechart *chart : charts_->All()) {
    chart->SetVersionString(caption);
    chart->SetSize(600, 400);  // until a window shows it at its own size
  }
  for (TBitchart *chart : toneCharts_->BitCharts()) chart->SetVersionString(caption), chart->SetSize(600, 400);
  for (TLinediagchart *chart : toneCharts_->DiagCharts()) chart->SetVersionString(caption), chart->SetSize(600, 400);
  traffic_->Chart().SetVersionString(caption);
  log_.UseOptions(snapshotOptions_);
  // A saver that could not make the "Uploads" folder switched uploads off: the setting
  // follows, so the next save does not switch them on again.
  snapshotOptions_.OnUploadsDisabled = [this] { settings_.SetDoUploadSS(false); };

  due_ = new DueTimer(clock_, this);
  WireCycle();
  WireSession();
  WireSteps();
  WireUpdates();
  WireAlerts();
  WireAttenuationLogs();
  WireCustomCommands();
  WireSnapshots();
  WireBands();
  // The graphs give up their oldest points once they hold more than their share.
  history_ = std::make_unique<GraphHistory>(*charts_, *bandCharts_, *graphData_, log_);
  connect(&cycle_, &SampleCycle::SampleFinished, this, [this](EventCode) { history_->Trim(clock_.Now()); });
  display_.SetVisible(QStringLiteral("GDotINPTab"), false);  // until a sample reports G.INP
  WireWebPages();
  WireUploads();
  WireErrorAverages();
  tweaks_->Profile = [this] { return ProfileFromSettings(settings_.Values()); };
  tweaks_->LoginProblem = [this] { return LoginProblem(); };
  optionRules_ = std::make_unique<OptionRules>(settings_);
  optionRules_->Message = [this](const QString &text) { emit UserMessage(text); };
  optionRules_->Log = [this](const QString &text) { log_.LogMessage(text); };
  connect(&settings_, &Settings::Changed, this, &Engine::OnSettingChanged);
  WireSchedule();
}

Engine::~Engine() = default;

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void Engine::Load() {
  if (dataDir_.isEmpty()) {
    const QString programDir = QCoreApplication::applicationDirPath();
    dataDir_ = FindDataDir(programDir, BuiltInDataDir());
    if (dataDir_.isEmpty()) {
      TellUser(QStringLiteral("The modem/router model lists were not found (looked in %1). The model lists stay empty.")
                   .arg(DataDirCandidates(programDir, BuiltInDataDir()).join(QStringLiteral(", "))));
    }
  }
  if (!dataDir_.isEmpty()) {
    const int before = log_.Lines().size();
    models_ = LoadModelLists(dataDir_, log_);
    // A list that could not be read leaves its choice empty: the user has to know why.
    const QStringList lines = log_.Lines();
    for (int i = before; i < lines.size(); ++i) TellUser(lines[i].section(u'\t', 1), true);
  } else {
    EventLog scratch;
    models_ = LoadModelLists(QString(), scratch);
  }
  traffic_->Load(configDir_);  // before the settings, whose page shows the traffic options
  LoadOptions load;
  load.routerModels = models_.RouterBox;
  LoadSettings(settings_, SettingsFilePath(), log_, load);
  // The default snapshot folder is made on first use of a configuration; a folder of the
  // user's own choice is never created behind their back.
  const QString snapshots = settings_.SnapDirEdit();
  if (QDir::cleanPath(snapshots) == QDir::cleanPath(configDir_ + QStringLiteral("Snapshots")) &&
      !QFileInfo(snapshots).isDir() && !QDir().mkpath(snapshots))
    TellUser(QStringLiteral("Unable to create the snapshot folder ") + snapshots);
  errors_->ES.State = ESStateFromSettings(settings_.Values());
  errors_->Load(configDir_);
  toneWatch_->Load();
  // The web pages take their folder and the refresh period the settings were saved with
  // before the settings are applied: a period that is what it was is no change. Later
  // changes go through their handlers.
  web_->Options.Folder = ResolveFolder(configDir_, settings_.WebserverDirEdit());
  web_->Options.RefreshPeriod = WebRefreshPeriod(settings_.Values());
  loaded_ = true;
  ApplySettings();
  UploadsLoaded();
  // The server starts with the program when it is enabled.
  if (settings_.WebserverBox())
    web_->WebserverBoxChange(true);
  else if (settings_.WebserverSaveBox())
    web_->WebserverSaveBoxChange(true);
  graphData_->KeepLeftovers(clock_.Now());
  updates_->LastUpdateCheck = settings_.LastUpdateCheck();
  if (updates_->CheckDue(clock_.NowDateTime())) updates_->CheckForUpdates(false);
}

void Engine::TellUser(const QString &text, bool logged) {
  // The event log keeps it and a window or the terminal shows it. Messages raised before
  // loading has finished also wait for the window, which is made after the load.
  if (!logged) log_.LogMessage(text);
  if (!loaded_) startupMessages_ << text;
  emit UserMessage(text);
}

void Engine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  tweaks_->Abandon();  // nothing resumes recording behind the shutdown
  due_->Stop();
  alerts_->StopAlarmFlash();
  web_->Shutdown();
  if (!loaded_) return;
  snapshots_->OnExit(clock_.Now());
  graphData_->SaveChecked(true, snapshots_->Options.Checked, clock_.Now());
  if (settings_.SaveonexitBox() || settings_.SaveFailedThisRun()) log_.Save();
  SaveSettingsNow();
  errors_->SaveHistory();
}

bool Engine::WantsClosingRun() const {
  return loaded_ && !shutDown_ && custom_->WantsClosingRun() && ModemConfigured();
}

bool Engine::CloseDownWaits() const {
  return WantsClosingRun() || uploads_->AnyBusy() || alerts_->MailsOut() > 0;
}

void Engine::CloseDown(std::function<void()> finished) {
  // Uploads still out are let finish (curl's time-outs bound them) before the exit.
  if (DeferForUploads([this, finished] { CloseDown(finished); })) return;
  // No sample may start behind the close.
  due_->Stop();
  if (!WantsClosingRun() || cycle_.SampleInProgress()) {
    FinishMailsAndShutdown(std::move(finished));
    return;
  }
  custom_->PrepareClosingRun();
  cycle_.ClosingSample([this, finished = std::move(finished)] {
    snapshots_->SaveTextPageOf(QStringLiteral("SaveTextButton"), clock_.Now());
    FinishMailsAndShutdown(finished);
  });
}

void Engine::FinishMailsAndShutdown(std::function<void()> finished) {
  // The alert mails still out are waited for (one mail time-out at most) before the saves,
  // so that what became of each is in the event log the shutdown saves.
  alerts_->FinishMails(alerts_->MailTimeoutMs, [this, finished = std::move(finished)] {
    Shutdown();
    finished();
  });
}

void Engine::SaveSettingsNow() {
  settings_.SetLogNumber(snapshotOptions_.LogNumber);
  if (loaded_) StoreESState(errors_->ES.State, settings_);
  const SaveResult saved = SaveSettings(settings_, SettingsFilePath(), log_);
  traffic_->Save(configDir_);
  // The averages go with the settings, which hold the errored-seconds state beside them.
  if (loaded_) errors_->SaveAverages();
  lastSettingsSave_ = clock_.NowDateTime();
  if (saved.groupFailed && settings_.DiagnosticsBox()) emit UserMessage(saved.message);
  // A settings file that cannot be written at all is said once, not at every autosave.
  if (!saved.written && !saveFailureShown_)
    emit UserMessage(QStringLiteral("Unknown error when saving configuration to ") + SettingsFilePath());
  saveFailureShown_ = !saved.written;
}

void Engine::ApplySettings() {
  const SettingValues &v = settings_.Values();
  cycle_.Options = CycleOptionsFromSettings(v);
  // The log number only grows: a save since the settings last took it must not be undone.
  const int logNumber = std::max(snapshotOptions_.LogNumber, v.LogNumber);
  ApplySnapshotSettings(v, snapshotOptions_);
  // A folder typed without a leading "/" is inside the configuration folder.
  snapshotOptions_.SnapDirEdit = ResolveFolder(configDir_, snapshotOptions_.SnapDirEdit);
  snapshotOptions_.LogNumber = logNumber;
  telnet_->IsHG622 = v.IsHG622Box;
  store_.DSsnr = v.DSsnr;
  store_.DShlog = v.DShlog;
  store_.DSqln = v.DSqln;
  ApplyChartSettings(v, *charts_);
  history_->Options = {v.GraphHistoryEdit, cycle_.PeriodSeconds()};
  ApplyToneChartSettings(v, *toneCharts_);
  toneData_->Options = ToneDataOptionsFromSettings(v);
  toneWatch_->Options = ToneChangeOptionsFromSettings(v);
  series_->Options.SampleRateEdit = cycle_.PeriodSeconds();
  series_->Options.DoMargin = v.DoMargin;
  series_->Options.DoSpeed = v.DoSpeed;
  series_->Options.DoCRC = v.DoCRC;
  series_->Options.DoSES = v.DoSES;
  series_->Options.DoFEC = v.DoFEC;
  series_->Options.DoSwapspermin = v.DoSwapspermin;
  series_->Options.CRCpm = v.CRCPerMinuteBox;
  series_->Options.FECpm = v.FECPerMinuteBox;
  alerts_->Options = AlertOptionsFromSettings(v);
  ApplyDataStoreSettings();
  ApplySnapshotRunSettings(v, snapshots_->Options);
  updates_->Options.CheckUpdateBox = v.CheckUpdateBox;
  updates_->Options.FrequencyBox = v.FrequencyBox;
  updates_->Options.DownloadDirEdit = ResolveFolder(configDir_, v.DownloadDirEdit);
  updates_->Options.ConfigFolder = configDir_;
  updates_->Options.UpdateSiteEdit = v.UpdateSiteEdit;
  updates_->FrequencyBoxChange(v.FrequencyBox);
  ApplyChartChoices();
  for (const auto &[page, shown] : PageVisibility(v)) display_.SetVisible(page, shown);
  // The login page's modem decides two pages: no tweaks for a Thomson modem, whose raw
  // G.INP output has a page of its own.
  const LoginPageView view = LoginView();
  display_.SetVisible(QStringLiteral("AdvancedTweaksTab"), view.TweaksPageVisible);
  display_.SetVisible(QStringLiteral("TelnetGInpTab"), view.GinpPageVisible);
  custom_->Options = CustomCommandOptionsFromSettings(v);
  attenuation_->SetLogging(v.LoggingButton);
  display_.Set(kLoggingButton, attenuation_->LoggingCaption());
  ApplyBandSettings();
  ApplyWebSettings();
  ApplyUploadOptions();
  errors_->ApplyChartScale(v.ESSetMax, v.ESMax);
}

void Engine::ApplyDataStoreSettings() {
  const SettingValues &v = settings_.Values();
  DataStoreOptions &o = dataStore_->Options;
  o.DoSaveData = v.DoSaveData;
  o.Enabled = !IsPhxFamily(ProfileFromSettings(v));
  o.MultipleButton = !v.SingleButton;
  o.DataFolderEdit = ResolveFolder(configDir_, v.DataFolderEdit);
  o.DSbits = v.DSbits;
  o.DSsnr = v.DSsnr;
  o.DShlog = v.DShlog;
  o.DSqln = v.DSqln;
  o.DoUploadData = v.DoUploadData;
}

// The per-sample or per-minute choice of each error graph: its factor and its caption.
void Engine::ApplyChartChoices() {
  const SettingValues &v = settings_.Values();
  const std::pair<PerSampleChoice, bool> choices[] = {
      {PerSampleChoice::C, v.PerSampleBoxC},           {PerSampleChoice::SES, v.PerSampleBoxSES},
      {PerSampleChoice::F, v.PerSampleBoxF},           {PerSampleChoice::O, v.PerSampleBoxO},
      {PerSampleChoice::R, v.PerSampleBoxR},           {PerSampleChoice::rtxtx, v.PerSampleBoxrtxtx},
      {PerSampleChoice::LEFTRS, v.PerSampleBoxLEFTRS}, {PerSampleChoice::rtxc, v.PerSampleBoxrtxc},
      {PerSampleChoice::rtxuc, v.PerSampleBoxrtxuc}};
  for (auto [choice, perSample] : choices) {
    const ChoiceCaption caption = series_->ApplyPerSampleChoice(choice, perSample);
    display_.Set(caption.Label, caption.Text);
  }
  // The bar charts' legends: "ES per hour", and the daily and monthly traffic with the
  // per-minute traffic graph.
  errors_->ES.Chart().SetShowLegend(!v.EHideLegend);
  traffic_->Chart().SetShowLegend(!v.UHideLegend);
}

void Engine::OnSettingChanged(SettingId id) {
  if (!loaded_ || settings_.Loading()) return;
  if (const Trigger t = TriggerOfLevelText(id); t != Trigger::Count) alerts_->LevelTextEdited(t);
  switch (id) {
    case SettingId::EsNewUp: case SettingId::EsNewDown: case SettingId::EsOldUp: case SettingId::EsOldDown:
    case SettingId::EsLastYear: case SettingId::EsLastMonth: case SettingId::EsLastDay: case SettingId::EsLastHour:
      return;  // the errored-seconds state, written back before a save
    case SettingId::Synchronise:
      cycle_.SetSynchronise(settings_.Synchronise());
      settings_.SetSampleRateEdit(cycle_.Options.SampleRateEdit);
      break;
    case SettingId::SampleRateEdit:
      cycle_.SetSampleRate(settings_.SampleRateEdit());
      if (cycle_.Options.SampleRateEdit != settings_.SampleRateEdit())
        settings_.SetSampleRateEdit(cycle_.Options.SampleRateEdit);
      break;
    case SettingId::DataFolderEdit: {
      const QString previous = dataStore_->Options.DataFolderEdit;
      if (settings_.DataFolderEdit() == previous) return;
      if (!dataStore_->ChangeFolder(ResolveFolder(configDir_, settings_.DataFolderEdit()))) {
        settings_.SetDataFolderEdit(previous);
        return;
      }
      settings_.SetDataFolderEdit(dataStore_->Options.DataFolderEdit);
      return;
    }
    case SettingId::SnapDirEdit: {
      const QString previous = snapshotOptions_.SnapDirEdit;
      const QString folder = ResolveFolder(configDir_, settings_.SnapDirEdit());
      if (folder == previous) return;
      if (!ChangeSnapshotFolder(folder, log_)) {
        settings_.SetSnapDirEdit(previous);
        return;
      }
      break;
    }
    case SettingId::WebserverBox:
      ApplyWebSettings();
      web_->WebserverBoxChange(settings_.WebserverBox());
      return;
    case SettingId::WebserverSaveBox:
      ApplyWebSettings();
      web_->WebserverSaveBoxChange(settings_.WebserverSaveBox());
      return;
    case SettingId::WebserverDirEdit:
      web_->WebserverDirEditChange(ResolveFolder(configDir_, settings_.WebserverDirEdit()));
      return;
    default:
      break;
  }
  // A new period reaches the counters' gap rule and the per-minute factors at once, while
  // recording too.
  ApplySettings();
}

bool Engine::ModemConfigured() const { return LoginProblem().isEmpty(); }

LoginPageView Engine::LoginView() const {
  return ViewLoginPages(ProfileFromSettings(settings_.Values()), traffic_->CommandOptions(),
                        display_.Visible(QStringLiteral("pbParamsTab")));
}

QString Engine::LoginProblem() const { return quellar::LoginProblem(settings_.Values()); }

// ---------------------------------------------------------------------------------------------
// The sampling cycle

void Engine::WireCycle() {
  connect(&cycle_, &SampleCycle::DisplayChanged, this, &Engine::MirrorCycleDisplay);
  connect(&cycle_, &SampleCycle::StateChanged, this, [this](RecordingState state) {
    if (quitting_ && state != RecordingState::Recording) emit Finished();
  });
  cycle_.OnCloseRequested = [this] { emit CloseRequested(); };
  cycle_.ShowMessage = [this](const QString &text) { emit UserMessage(text); };
  cycle_.CheckLoginDetails = [this] { return LoginProblem(); };
  cycle_.OnStart = [this] {
    telnet_->IsHG622 = settings_.IsHG622Box();
    SaveSettingsNow();
    // Recording never feeds a graph that shows a file: the live points come back first.
    if (graphData_->AnyRestored()) graphData_->ReturnToNormal();
    snapshots_->RecordingStarted(clock_.Now());
    toneWatch_->RecordingStarted();
    login_ = LoadLoginDetails(ProfileFromSettings(settings_.Values()));
  };
  cycle_.OnResetRecording = [this] {
    const DateTime now = clock_.NowDateTime();
    charts_->ResetGraphs();
    updates_->AddressLookupPending = true;
    toneCharts_->ResetGraphs();
    toneData_->ResetButtonClick(clock_.NowDateTime());
    alerts_->ReadAllTriggers();
    // The fixed range of the margin graph outlasts the reset.
    if (!settings_.AutoscaleBox()) {
      charts_->Marginchart.SetMaxYValue(float(settings_.MaxYEdit()));
      charts_->Marginchart.SetMinYValue(float(settings_.MinYEdit()));
    }
    series_->PreviousSampleTime = now;
    // Nothing of the previous recording is continued: a failed first sample bridges no gap.
    series_->LastGoodSampleTime = 0;
    recordingStart_ = now;
    custom_->NewRecording(now);
  };
  cycle_.OnFirstSampleOfRecording = [this] {
    // The pages begin with the minute of the recording's first sample, which they show.
    const DateTime start = StartOfMinute(cycle_.SampleTime());
    for (TLinechart *chart : charts_->All()) chart->SetPageStart(start);
  };
  cycle_.OnStopped = [this](RecordingState) {
    // QLN and HLog are fetched again after the next start; bit-swap rates restart.
    telnet_->QlnCollected = telnet_->HlogCollected = false;
    series_->ClearSwapCounters();
  };
  connect(&cycle_, &SampleCycle::StateChanged, this, [this](RecordingState state) {
    // Stop (not Pause) saves the graphs whose stop boxes are checked.
    if (state == RecordingState::NotRecording)
      graphData_->SaveChecked(false, snapshots_->Options.Checked, clock_.Now());
  });
  cycle_.PrepareCommands = [this] { return PrepareCommands(); };
  cycle_.OnHousekeeping = [this] { Housekeeping(); };
  MirrorCycleDisplay();
}

// Everything that happens at a moment while the program waits: the cycle's sample, start
// second or restart; while recording, the automatic snapshots with the daily clean-up and the
// new day of the error averages; a tweak's watchdog and progress. In this order, as one tick
// of the sampling cycle used to run them.
void Engine::WireSchedule() {
  const auto recording = [this] { return cycle_.State() == RecordingState::Recording || cycle_.Synchronising(); };
  due_->Add([this] { return cycle_.NextDue(); }, [this] { cycle_.Tick(); });
  due_->Add(
      [this, recording]() -> std::optional<DateTime> {
        if (!recording()) return std::nullopt;
        const std::optional<QDateTime> due = snapshots_->NextDue(clock_.Now());
        return due ? std::optional(ToDateTime(*due)) : std::nullopt;
      },
      [this] {
        if (snapshots_->Tick(clock_.Now())) AfterAutoSnapshots();
      });
  due_->Add(
      [this, recording]() -> std::optional<DateTime> {
        if (!recording()) return std::nullopt;
        return errors_->NextDayRoll(clock_.NowDateTime());
      },
      [this] { errors_->Tick(clock_.NowDateTime()); });
  due_->Add([this] { return tweaks_->NextDue(); }, [this] { tweaks_->RunDue(); });
  connect(&cycle_, &SampleCycle::ScheduleChanged, due_, &DueTimer::Rearm);
  connect(&cycle_, &SampleCycle::StateChanged, due_, &DueTimer::Rearm);
  connect(tweaks_.get(), &LineTweaks::Changed, due_, &DueTimer::Rearm);
  // The snapshot schedule, the period and the restart minutes are settings.
  connect(&settings_, &Settings::Changed, due_, &DueTimer::Rearm);
}

std::optional<DateTime> Engine::NextDue() const { return due_->NextDue(); }

void Engine::RunDue() { due_->RunDue(); }

void Engine::StopAndQuit() {
  quitting_ = true;
  if (cycle_.State() == RecordingState::NotRecording) {
    emit Finished();
    return;
  }
  // Carried out at once, or after the sample in progress (StateChanged then says so).
  cycle_.StopButtonClick();
}

void Engine::MirrorCycleDisplay() {
  const RecordingDisplay &d = cycle_.Display();
  display_.Set(QStringLiteral("StartDateTime"), d.StartDateTime);
  display_.SetVisible(QStringLiteral("StartDateTime"), d.StartDateTimeVisible);
  display_.Set(QStringLiteral("FailedLabel"), d.FailedLabel);
  display_.SetVisible(QStringLiteral("FailedLabel"), d.FailedLabelVisible);
  display_.Set(QStringLiteral("Activitylight"), d.Activitylight);
  display_.SetVisible(QStringLiteral("Activitylight"), d.ActivitylightVisible);
  // The tray hint is written by the recording state and by each sample's line figures;
  // a state change shows at once, and the figures until the state changes again.
  if (d.TrayHint != cycleTrayHint_) {
    cycleTrayHint_ = d.TrayHint;
    display_.Set(QStringLiteral("TrayHint"), d.TrayHint);
  }
  if (!d.TrayFlashing) display_.Set(QStringLiteral("TrayIcon"), d.TrayIconName);
}

QString Engine::PrepareCommands() {
  const ModemProfile profile = ProfileFromSettings(settings_.Values());
  const TrafficCommandOptions traffic = traffic_->CommandOptions();
  std::optional<CommandSet> commands =
      BuildCommandSet(profile, MonitorItemsFromSettings(settings_.Values()), traffic, store_);
  if (!commands) return ToolPrefixProblem(profile);
  telnet_->Commands = *commands;
  return {};
}

void Engine::WireSession() {
  // Each session gets the transport its login fields ask for.
  telnet_->SetLinkFactory([this] { return ssh_->MakeLink(telnet_->Login); });
  cycle_.SetSessionStarter([this](int mode, std::function<void(SessionOutcome)> done) {
    telnet_->Mode = static_cast<SessionMode>(mode);
    // A tweak reaches the modem of the login page in force, whether or not recording ran.
    telnet_->Login = mode == smTweak ? LoadLoginDetails(ProfileFromSettings(settings_.Values())) : login_;
    if (mode == smTweak) telnet_->IsHG622 = settings_.IsHG622Box();
    auto finish = std::make_shared<std::function<void(SessionOutcome)>>(std::move(done));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(telnet_.get(), &TTelnetForm::SessionFinished, this, [this, connection, finish](int result) {
      disconnect(*connection);
      (*finish)(SessionOutcome{result, telnet_->CustomOutputPresent});
    });
    if (!telnet_->StartSession()) {
      disconnect(*connection);
      // The previous session has not finished: this one is refused, as a second sample is.
      (*finish)(SessionOutcome{ev::UnknownTelnetError, false});
    }
  });
}

// ---------------------------------------------------------------------------------------------
// The steps of one sample

void Engine::WireSteps() {
  cycle_.OnBeforeTickSample = [this] {
    const DateTime now = clock_.NowDateTime();
    series_->FillMissedMinutes(now);
    custom_->BeforeTickSample(now);
  };
  cycle_.DiagnosticLines = [this](EventCode result) { return DiagnosticLines(result); };
  cycle_.OnResume = [this] {
    // The paused interval is drawn as a gap: a blank point now, carrying the last values.
    const DateTime now = clock_.NowDateTime();
    series_->FillMissedMinutes(now);
    if (graphData_->AnyRestored()) graphData_->ReturnToNormal();
    snapshots_->RecordingStarted(clock_.Now());
    blankNextSample_ = true;
    BlankPoints({&charts_->Swapsperminchart, &charts_->CRCchart, &charts_->FECchart, &charts_->LEFTRSChart,
                 &charts_->rtxtxChart, &charts_->rtxcChart, &charts_->rtxucChart},
                now);
  };
  cycle_.OnNoData = [this] {
    BlankPoints({&charts_->Swapsperminchart, &charts_->CRCchart, &charts_->SESchart, &charts_->FECchart,
                 &charts_->TrafficperminChart},
                cycle_.SampleTime());
  };
  cycle_.ResyncMargins = [this] {
    return std::pair{parser_->Stats.SnrMarginUpText, parser_->Stats.SnrMarginDownText};
  };
  parser_->Hooks.DownstreamRateChanged = [this](StatsFormat) {
    // A new connection: QLN and HLog are read again, and the public address may have moved.
    telnet_->QlnCollected = telnet_->HlogCollected = false;
    updates_->StartAddressTimer();
  };
  // Thomson statistics read the bit table once more and may name the DSLAM chipset;
  // adslphxcmd reports no firmware identity.
  parser_->Hooks.ReadBitLoading = [this] { toneData_->ReadBitLoading(ToneInputs(), false); };
  parser_->Hooks.DslamTypeDecided = [this] { toneData_->VendorDecided = true; };
  parser_->Hooks.ModemIdentityUnknown = [this] { telnet_->VersionOutput = QStringLiteral("Unknown"); };

  // The raw views (and the text pages and web files made from them) show the modem's text
  // with one line end throughout; the parsers read the outputs as received.
  cycle_.SetStep(SampleStep::RawOutputs, [this] {
    const QString &stats = telnet_->StatsOutput;
    display_.Set(QStringLiteral("StatsList"), stats.isEmpty() ? QStringLiteral("blank") : WithLineFeeds(stats));
    const std::pair<const char *, QString *> perTone[] = {
        {"BitsList", &telnet_->BitsOutput}, {"SNRList", &telnet_->SnrOutput}, {"QLNList", &telnet_->QlnOutput},
        {"HLogList", &telnet_->HlogOutput}, {"VectoringList", &telnet_->VectoringOutput}};
    for (auto [view, text] : perTone) {
      if (text->isEmpty()) *text = QStringLiteral("blank");
      display_.Set(QString::fromLatin1(view), WithLineFeeds(*text));
    }
    display_.Set(QStringLiteral("GInpList"), WithLineFeeds(telnet_->GinpOutput));
    return StepResult::Next();
  });
  cycle_.OnPrepareSample = [this](bool) {
    dataStore_->BeginSample(clock_.NowDateTime(), record_);
    parser_->DataSaving = dataStore_->SavingThisSample();
    if (!parser_->DataSaving) return;
    // A data-saving sample collects what the store keeps: the margins and the chosen
    // per-tone tables.
    settings_.SetDoMargin(true);
    if (settings_.DSbits()) settings_.SetDoBitloading(true);
    if (settings_.DSsnr()) settings_.SetDoSNRpertone(true);
    if (settings_.DShlog()) settings_.SetDoHlog(true);
    if (settings_.DSqln()) settings_.SetDoQLN(true);
  };
  cycle_.SetStep(SampleStep::Statistics, [this] {
    const StepResult result = ParseStatistics();
    if (result.Continue) RecordErroredSeconds();
    return result;
  });
  cycle_.SetStep(SampleStep::DataStore, [this] {
    dataStore_->WriteDataStoreRecord(record_);
    return StepResult::Next();
  });
  cycle_.SetStep(SampleStep::PerTone, [this] { return ParsePerTone(); });
  cycle_.SetStep(SampleStep::Traffic, [this] { return AccountTraffic(); });
  cycle_.SetStep(SampleStep::Summary, [this] {
    const SummaryTable table = MakeSummaryTable(parser_->Stats, cycle_.ResyncText());
    display_.Set(QStringLiteral("StatsText"), WriteSummary(table, cycle_.SampleTime(), settings_.ThomBox()));
    return StepResult::Next();
  });
}

StepResult Engine::ParseStatistics() {
  alerts_->RereadEditedLevels();  // levels edited since the last sample take effect now
  series_->SampleTime = cycle_.SampleTime();
  series_->LastGoodSampleTime = cycle_.LastGoodSampleTime();
  series_->DrawBlank = std::exchange(blankNextSample_, false);
  dataStore_->SetSampleTime(cycle_.SampleTime(), record_);
  const StatsFormat format = StatsFormatFromSettings(settings_.Values());
  toneData_->VendorDecided = false;  // the Thomson statistics may decide it
  const EventCode result = parser_->ParseLineStats(QStringView(telnet_->StatsOutput), format,
                                                   SplitOutputLines(telnet_->GinpOutput));
  series_->DrawBlank = false;
  if (result != ev::None) return StepResult::End(result);
  telnet_->ModeClass = parser_->Stats.ModeClass;
  if (parser_->Stats.ResyncDetected) {
    cycle_.MarkResyncDetected();
    toneWatch_->ResyncDetected();
  }
  ShowStatistics();
  return StepResult::Next();
}

ToneSampleInputs Engine::ToneInputs() const {
  const TTelnetForm &t = *telnet_;
  ToneSampleInputs in;
  in.BitsOutput = t.BitsOutput, in.SnrOutput = t.SnrOutput, in.QlnOutput = t.QlnOutput, in.HlogOutput = t.HlogOutput;
  in.VendorOutput = t.VendorOutput, in.LinediagOutput = t.LinediagOutput, in.VersionOutput = t.VersionOutput;
  in.VectoringOutput = t.VectoringOutput, in.UptimeOutput = t.UptimeOutput;
  in.SessionResult = t.Result;
  in.ModeClass = parser_->Stats.ModeClass;
  in.Vdsl2Profile = parser_->Stats.Vdsl2Profile;
  in.HighestTone = bands_->HighestTone();
  in.BandValuesInUse = bands_->BandValuesInUse;
  in.SampleTime = cycle_.SampleTime();
  in.DataSaving = dataStore_->SavingThisSample();
  in.PerToneTablesDue = dataStore_->PerToneTablesDue();  // about once an hour
  return in;
}

StepResult Engine::ParsePerTone() {
  toneData_->ParseToneData(ToneInputs());
  toneWatch_->Sample(cycle_.SampleTime());
  toneCompare_->Refresh();
  const PerToneTables &tables = toneData_->Tables;
  const std::pair<const char *, const std::optional<PerToneTable> *> stored[] = {
      {"Bits", &tables.Bits}, {"SNR", &tables.SNR}, {"QLN", &tables.QLN}, {"Hlog", &tables.Hlog}};
  for (auto [name, table] : stored)
    if (*table) dataStore_->StorePerToneTable(QLatin1String(name), (*table)->Text);
  telnet_->VersionOutput = toneData_->VersionOutput;
  display_.Set(QStringLiteral("SysUptime"), toneData_->SysUptime);
  return StepResult::Next();
}

StepResult Engine::AccountTraffic() {
  if (!traffic_->Options.MonitorTrafficBox) return StepResult::Next();
  display_.Set(QStringLiteral("TrafficList"), WithLineFeeds(telnet_->TrafficOutput));
  traffic_->ReadCounters(telnet_->TrafficOutput, settings_.ThomBox());
  traffic_->UpdateTraffic(cycle_.SampleTime(), cycle_.PeriodSeconds());
  // Saved at once: a crash or kill then loses at most this sample's traffic.
  traffic_->Save(configDir_);
  return StepResult::Next();
}

void Engine::ShowStatistics() {
  const StatsDisplay &d = parser_->Display;
  const std::pair<const char *, const QString *> labels[] = {
      {"Downspeed", &d.Downspeed}, {"Upspeed", &d.Upspeed},     {"DownSNRMargin", &d.DownSNRMargin},
      {"UpSNRMargin", &d.UpSNRMargin}, {"Interleave", &d.Interleave}, {"Uptime", &d.Uptime},
      {"MaxUpLabel", &d.MaxUpLabel}, {"MaxDownLabel", &d.MaxDownLabel}};
  for (auto [name, text] : labels) display_.Set(QString::fromLatin1(name), *text);
  if (!d.SysUptime.isEmpty()) display_.Set(QStringLiteral("SysUptime"), d.SysUptime);
  display_.Set(QStringLiteral("GDotInpList"), d.GDotInpList.join(u'\n'));
  display_.SetVisible(QStringLiteral("GDotINPTab"), d.GInpPageVisible);
  if (!d.TrayHint.isEmpty()) display_.Set(QStringLiteral("TrayHint"), d.TrayHint);
}

void Engine::BlankPoints(std::initializer_list<TLinechart *> charts, DateTime time) {
  for (TLinechart *chart : charts) {
    if (chart->PointCount() == 0) continue;
    const TChartPoint &last = chart->LatestPoint();
    chart->AddPoint(true, time, last.Up, last.Down);
  }
}

void Engine::WireUpdates() {
  updates_ = new UpdateService(log_, display_, clock_, this);
  updates_->ProgramVersion = VersionText(QUELLAR_VERSION_MAJOR, QUELLAR_VERSION_MINOR, QUELLAR_VERSION_PATCH);
  connect(updates_, &UpdateService::Message, this, &Engine::UserMessage);
  connect(updates_, &UpdateService::SettingsTouched, this, [this] {
    settings_.SetLastUpdateCheck(updates_->LastUpdateCheck);
    settings_.SetCheckUpdateBox(updates_->Options.CheckUpdateBox);
  });
  // The public address is looked up 2 s after the first good sample of a run or a recording.
  connect(&cycle_, &SampleCycle::SampleFinished, this, [this](EventCode result) {
    if (result == ev::None && std::exchange(updates_->AddressLookupPending, false)) updates_->StartAddressTimer();
  });
}

// "Save extra diagnostic information": what the first sample of a Start adds to the event log.
QStringList Engine::DiagnosticLines(EventCode result) const {
  if (result == ev::None || result == ev::NoBitloadingData) return {telnet_->ScriptResponse};
  QStringList lines{QString()};
  switch (result) {
    case ev::ExceptionDuringLogin:
      lines << QStringLiteral("Exception during telnet login");
      break;
    case ev::SpecialLoginFailed:
      lines << telnet_->ErrorText;
      break;
    case ev::SecondStageLoginFailed:
      lines << telnet_->ReceiveBuffer;
      break;
    case ev::IncorrectLogin:
      lines << QStringLiteral("An incorrect login name or password was supplied");
      break;
    default:
      break;
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// The attenuation logs and the custom commands

void Engine::WireAttenuationLogs() {
  parser_->Hooks.AddLineAttenuation = [this](double down, double up, const LineStats &stats) {
    attenuation_->AddLineAttenuation(down, up, stats.ModeClass);
  };
  connect(attenuation_.get(), &AttenuationLogs::Changed, this, &Engine::ShowAttenuationLogs);
  ShowAttenuationLogs();
  display_.Set(kLoggingButton, attenuation_->LoggingCaption());
}

void Engine::ShowAttenuationLogs() {
  display_.Set(kLAttenuationLog, attenuation_->LAttenuationLog().join(u'\n'));
  display_.Set(kSAttenuationLog, attenuation_->SAttenuationLog().join(u'\n'));
}

void Engine::ClearAttenuationLogs() {
  attenuation_->ClearLogs();
  ShowAttenuationLogs();
}

void Engine::ToggleAttenuationLogging() {
  // The setting holds the state; applying it sets the logs and the button's caption.
  settings_.SetLoggingButton(!settings_.LoggingButton());
}

void Engine::WireCustomCommands() {
  // Before each session the custom commands go into it too (after the data store's reset).
  cycle_.OnPrepareSample = [this, before = std::move(cycle_.OnPrepareSample)](bool freshStart) {
    if (before) before(freshStart);
    custom_->Load();
  };
  cycle_.OnCustomOutput = [this](bool present) { custom_->AfterSession(present, cycle_.SampleTime()); };
}

void Engine::SendNowButtonClick() { custom_->SendNow(); }

void Engine::ResetBitswapsClick() { toneData_->ResetButtonClick(clock_.NowDateTime()); }

std::pair<DateTime, DateTime> Engine::ScrollBounds(const TLinechart &chart) const {
  // A graph showing a restored file is dragged within that file's times.
  if (const auto restored = graphData_->RestoredBoundsOf(chart)) return *restored;
  const DateTime now = clock_.NowDateTime();
  if (recordingStart_ > 0) return {recordingStart_, now};
  return {chart.PointCount() > 0 ? chart.Point(0).Time : now, now};
}

void Engine::WireSnapshots() {
  // Each chart that can be photographed draws itself; a chart is one line here.
  const std::pair<const char *, TLinechart LineCharts::*> lineCharts[] = {
      {"Marginchart", &LineCharts::Marginchart},   {"Speedchart1", &LineCharts::Speedchart1},
      {"Swapsperminchart", &LineCharts::Swapsperminchart}, {"CRCchart", &LineCharts::CRCchart},
      {"FECchart", &LineCharts::FECchart},         {"SESchart", &LineCharts::SESchart},
      {"rtxtxChart", &LineCharts::rtxtxChart},     {"rtxcChart", &LineCharts::rtxcChart},
      {"rtxucChart", &LineCharts::rtxucChart},     {"LEFTRSChart", &LineCharts::LEFTRSChart},
      {"OHFErrChart", &LineCharts::OHFErrChart},   {"RSCorrchart", &LineCharts::RSCorrchart},
      {"TrafficperminChart", &LineCharts::TrafficperminChart}};
  for (auto [name, member] : lineCharts) PublishChart(*snapshots_, this, QLatin1String(name), &(charts_.get()->*member));
  PublishChart(*snapshots_, this, QStringLiteral("TrafficChart"), &traffic_->Chart());
  const std::pair<const char *, TBitchart ToneCharts::*> bitCharts[] = {{"Bitchart1", &ToneCharts::Bitchart1},
                                                                       {"Bitswapchart", &ToneCharts::Bitswapchart}};
  for (auto [name, member] : bitCharts) PublishChart(*snapshots_, this, QLatin1String(name), &(toneCharts_.get()->*member));
  const std::pair<const char *, TLinediagchart ToneCharts::*> diagCharts[] = {
      {"QLNchart", &ToneCharts::QLNchart}, {"HLogchart", &ToneCharts::HLogchart}, {"SNRchart", &ToneCharts::SNRchart}};
  for (auto [name, member] : diagCharts) PublishChart(*snapshots_, this, QLatin1String(name), &(toneCharts_.get()->*member));
  // The comparison picture is drawn from a chart of its own, only when published (off by
  // default), so it is painted whole when its turn comes.
  snapshots_->SetPainter(QStringLiteral("SNRcomparechart"),
                         [this](const QString &file) { return toneCompare_->SaveComparisonPNG(file); });
  snapshots_->Refresh = [this](SnapshotRunOptions &o) {
    const TrafficOptions &t = traffic_->Options;
    o.TrafficView = static_cast<int>(t.View);
    if (t.MonitorTrafficBox)
      o.Checked.insert(QStringLiteral("MonitorTrafficBox"));
    else
      o.Checked.remove(QStringLiteral("MonitorTrafficBox"));
  };
  snapshots_->SelectTrafficView = [this](int view) {
    traffic_->Options.View = static_cast<TrafficView>(view);
    traffic_->ApplyOptions();
  };
  snapshots_->TextOf = [this](const QString &view) { return display_.Text(view); };
  snapshots_->GraphData = graphData_.get();
  for (const GraphDataKind &k : GraphDataKinds()) {
    for (auto [name, member] : lineCharts)
      if (qstrcmp(name, k.chart) == 0) graphData_->SetChart(QLatin1String(k.chart), &(charts_.get()->*member));
  }
  graphData_->ShowLabel = [this](const QString &label, const QString &text) {
    display_.Set(label, text);
    display_.SetVisible(label, true);
  };
  graphData_->Message = [this](const QString &text) { emit UserMessage(text); };
  // The saved labels and the restore labels stay hidden until there is something to say.
  for (const GraphDataKind &k : GraphDataKinds()) display_.SetVisible(QLatin1String(k.savedLabel), false);
  display_.SetVisible(QStringLiteral("RestoredLabel"), false);
  display_.SetVisible(QStringLiteral("NormalLabel"), false);
}

// ---------------------------------------------------------------------------------------------
// The web pages, the web server and its metrics

void Engine::WireWebPages() {
  WebPages &w = *web_;
  w.Options.ConfigFolder = configDir_;
  w.TextOf = [this](const QString &view) { return display_.Text(view); };
  w.SetWebserverBox = [this](bool on) { settings_.SetWebserverBox(on); };
  w.SetWebserverSaveBox = [this](bool on) { settings_.SetWebserverSaveBox(on); };
  w.SetWebserverFolder = [this](const QString &folder) { settings_.SetWebserverDirEdit(folder); };
  w.ShowMessage = [this](const QString &text) { emit UserMessage(text); };
  cycle_.SetStep(SampleStep::WebPages, [this] {
    web_->GenerateWebPages(clock_.Now());
    return StepResult::Next();
  });
  // Every sample, good or failed, reaches /metrics.
  connect(&cycle_, &SampleCycle::SampleFinished, this, &Engine::PublishMetrics);
}

void Engine::ApplyWebSettings() {
  const SettingValues &v = settings_.Values();
  WebPagesOptions &o = web_->Options;
  ApplyWebPagesSettings(v, o);
  if (!dataDir_.isEmpty()) o.ProgramFolder = dataDir_;
  web_->Server().SetMetricsEnabled(o.MetricsBox);
  // A new name for the line is served at once, not only from the next sample on.
  if (const std::string line = LineName().toStdString(); line != metrics_->Line) {
    metrics_->Line = line;
    web_->Server().PublishMetrics(*metrics_);
  }
  if (!loaded_) return;
  web_->ChangeLineName(v.LineNameEdit.simplified());
  // "Same as graph sample period" keeps the field on the sample period.
  if (!v.CustomRefreshBox && v.RefreshPeriodEdit != WebRefreshPeriod(v)) settings_.SetRefreshPeriodEdit(WebRefreshPeriod(v));
  web_->ChangeRefreshPeriod(WebRefreshPeriod(settings_.Values()));
}

void Engine::PublishMetrics(EventCode result) {
  const bool ok = result == ev::None || result == ev::NoBitloadingData;
  (ok ? samplesOk_ : samplesFailed_) += 1;
  LineMetrics m;
  m.Line = metrics_->Line;
  FillFromStats(parser_->Stats, m);
  m.Up = ok;
  m.Resyncs = cycle_.ResyncCount();
  m.SamplesOk = samplesOk_;
  m.SamplesFailed = samplesFailed_;
  m.LastSampleTimestamp = double(ToQDateTime(cycle_.SampleTime()).toMSecsSinceEpoch()) / 1000.0;
  // The per-band margins of a VDSL2 line; a band without a value in this sample is left out.
  for (size_t b = 0; b < bands_->BandMarginsUp.size(); ++b) {
    for (const auto &[name, values] : {std::pair{'U', &bands_->BandMarginsUp}, std::pair{'D', &bands_->BandMarginsDown}})
      if ((*values)[b] > kNoBandValue) m.BandMargins.emplace_back(std::string{name, char('0' + b)}, (*values)[b]);
  }
  *metrics_ = m;
  web_->Server().PublishMetrics(std::move(m));
}

QString Engine::DefaultLineName() const {
  const ModemProfile p = ProfileFromSettings(settings_.Values());
  return EffectiveLineName(QString(), configDir_, p.SpecialLogin ? p.SIPEdit : p.IPedit);
}

QString Engine::LineName() const {
  const QString set = settings_.LineNameEdit().simplified();
  return set.isEmpty() ? DefaultLineName() : set;  // the address is looked up only when needed
}

QString Engine::WindowCaption() const {
  return WithLineName(settings_.LineNameEdit(), QStringLiteral("Quellar v") + QStringLiteral(QUELLAR_VERSION));
}

void Engine::RestoreGraphButtonClick(const QString &file) {
  if (cycle_.State() == RecordingState::Recording) {
    pausedForRestore_ = true;
    cycle_.PauseButtonClick();
  }
  // A restore never runs during a sample: it waits for the sample in progress to end.
  if (cycle_.SampleInProgress()) {
    QTimer::singleShot(1000, this, [this, file] { RestoreGraphButtonClick(file); });
    return;
  }
  graphData_->Restore(file);
}

void Engine::NormalButtonClick() {
  display_.SetVisible(QStringLiteral("RestoredLabel"), false);
  if (!graphData_->ReturnToNormal()) return;
  if (std::exchange(pausedForRestore_, false)) cycle_.StartButtonClick();
}

void Engine::Housekeeping() {
  const DateTime now = clock_.NowDateTime();
  if (updates_->CheckDue(now)) updates_->CheckForUpdates(false);
  // The errored-seconds state (in the settings) is written before the history it belongs
  // to: a kill between the two then loses an hour's counts rather than counting them twice.
  const bool historyDue = MinutesBetween(now, lastHistorySave_) > 59;
  if (historyDue || MinutesBetween(now, lastSettingsSave_) > 10) SaveSettingsNow();
  if (historyDue) {
    errors_->SaveHistory();
    lastHistorySave_ = now;
  }
}

// ---------------------------------------------------------------------------------------------
// The error averages and the errored-seconds history

void Engine::WireErrorAverages() {
  ErrorAverages &e = *errors_;
  e.CheckAlerts = [this](int type, double a, double b) { alerts_->CheckAlerts(type, a, b); };
  e.SummaryRates = [this](const QString &down, const QString &up) {
    parser_->Stats.EsPerHourDown = down;
    parser_->Stats.EsPerHourUp = up;
  };
  e.StoreIncreases = [this](const QString &down, const QString &up) {
    if (!dataStore_->SavingThisSample()) return;
    record_[45] = down;
    record_[46] = up;
  };
  e.ES.Chart().SetVersionString(QStringLiteral("Quellar v") + QStringLiteral(QUELLAR_VERSION));
  PublishChart(*snapshots_, this, QStringLiteral("ESChart"), &errors_->ES.Chart());
  cycle_.SetStep(SampleStep::ErrorAverageTime, [this] {
    errors_->AddRecordedTime(cycle_.PeriodSeconds());
    return StepResult::Next();
  });
  cycle_.SetStep(SampleStep::ErrorAverages, [this] {
    errors_->ShowErrorAverages();
    return StepResult::Next();
  });
  // A new day is noticed at midnight while recording (the schedule), and when recording starts.
  connect(&cycle_, &SampleCycle::StateChanged, this, [this](RecordingState state) {
    if (state != RecordingState::Recording) return;
    errors_->Tick(clock_.NowDateTime());
    errors_->ShowErrorAverages();
  });
}

// Right after the statistics: the raw ES counters of this sample (its first ES line), when it
// had one, go into the hour's errored seconds.
void Engine::RecordErroredSeconds() {
  std::optional<std::pair<int64_t, int64_t>> counters;
  if (parser_->Increases[size_t(StatsCounter::ES)]) {
    const NumberPair &es = parser_->Stats.Counter(StatsCounter::ES);
    counters = std::pair{WholeCount(es.First), WholeCount(es.Second)};
  }
  errors_->RecordErroredSeconds(cycle_.SampleTime(), counters);
}

// ---------------------------------------------------------------------------------------------
// Alerts: the margin checks come from the parser, the CRC and FEC checks from the counters,
// the resync alert from its step; the tray alarm follows the cycle's failures.

void Engine::WireAlerts() {
  Alerts &a = *alerts_;
  toneWatch_->ChangeFound = [this](const QString &text) { alerts_->ToneChanged(text); };
  a.SwitchTriggerOff = [this](Trigger t) {
    switch (t) {
      case Trigger::Snrm: settings_.SetSNRMAlertBox(false); break;
      case Trigger::SnrmReturn: settings_.SetSNRMReturnBox(false); break;
      case Trigger::Crc: settings_.SetCRCRiseBox(false); break;
      case Trigger::Fec: settings_.SetFECRiseBox(false); break;
      default: settings_.SetESRiseBox(false); break;
    }
  };
  a.SubjectDefaulted = [this](const QString &subject) { settings_.SetEmailSubjectEdit(subject); };
  a.ShowMessage = [this](const QString &text) { emit UserMessage(text); };
  a.ShowTrayIcon = [this](const QString &name) { display_.Set(QStringLiteral("TrayIcon"), name); };
  const auto check = [this](int type, double a, double b) { alerts_->CheckAlerts(type, a, b); };
  parser_->Hooks.CheckAlerts = check;
  series_->CheckAlerts = check;
  cycle_.SetStep(SampleStep::Resync, [this] {
    alerts_->ResyncDetected();
    return StepResult::Next();
  });
  connect(&cycle_, &SampleCycle::SampleFinished, this, [this](EventCode) { alerts_->AfterSample(); });
  connect(&cycle_, &SampleCycle::FlashingWanted, this,
          [this](bool on) { on ? alerts_->StartAlarmFlash() : alerts_->StopAlarmFlash(); });
}

}  // namespace quellar
