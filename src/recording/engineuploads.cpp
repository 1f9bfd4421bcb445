// The engine's uploads: the data store and webserver uploads in their sample step, the
// snapshot upload after an automatic snapshot run, the option reactions of the three
// services, and an exit that lets uploads still out finish first.

#include <QDir>
#include <algorithm>
#include <memory>

#include "common/snapshotpath.h"
#include "recording/engine.h"
#include "recording/settingsbridge.h"
#include "services/alerts.h"
#include "services/datastore.h"
#include "services/uploads.h"
#include "web/webpages.h"

namespace quellar {

namespace {

// The settings of each tab whose change clears that tab's test result.
constexpr SettingId kDataStoreFields[] = {SettingId::DSUploadURL,      SettingId::DSUploadDir,
                                          SettingId::DSUploadUsername, SettingId::DSUploadPassword,
                                          SettingId::DSFTPPort,        SettingId::DSSecurity,
                                          SettingId::DSCAFileEdit};
constexpr SettingId kWebserverFields[] = {SettingId::WSUploadURL,      SettingId::WSUploadDir,
                                          SettingId::WSUploadUsername, SettingId::WSUploadPassword,
                                          SettingId::WSFTPPort,        SettingId::WSSecurity,
                                          SettingId::WSCAFileEdit};
constexpr SettingId kSnapshotFields[] = {SettingId::SSUploadURL,      SettingId::SSUploadDir,
                                         SettingId::SSUploadUsername, SettingId::SSUploadPassword,
                                         SettingId::SSFTPPort,        SettingId::SSSecurity,
                                         SettingId::SSCAFileEdit};

template <size_t N>
bool In(const SettingId (&ids)[N], SettingId id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

void Engine::WireUploads() {
  uploads_ = std::make_unique<Uploads>(log_, display_, clock_);
  Uploads &u = *uploads_;
  u.Options.ConfigFolder = configDir_;
  u.Options.HomeFolder = QDir::homePath();
  u.Options.TestFolder = configDir_;
  u.FailedFourTimes = [this](const QString &word) { alerts_->UploadFailedFourTimes(word); };
  u.SwitchOff = [this](UploadService s) {
    switch (s) {
      case UploadService::DataStore: settings_.SetDoUploadData(false); break;
      case UploadService::Webserver: settings_.SetDoUploadWS(false); break;
      case UploadService::Snapshots: settings_.SetDoUploadSS(false); break;
    }
  };
  for (UploadService s : {UploadService::DataStore, UploadService::Webserver, UploadService::Snapshots})
    display_.Set(Uploads::ResultLabel(s), QString());
  // The data store's files go right after its record was written (the step before), then
  // the webserver files when due. curl runs as a child process: the sample goes on.
  cycle_.SetStep(SampleStep::WebUpload, [this] {
    if (dataStore_->SavingThisSample())
      uploads_->UploadDataStore(dataStore_->DayFolder(), dataStore_->UploadList(), cycle_.SampleTime());
    uploads_->UploadWebserverFiles(web_->Options.Folder, web_->UploadList(), cycle_.SampleTime());
    return StepResult::Next();
  });
  connect(&settings_, &Settings::Changed, this, &Engine::UploadSettingChanged);
}

void Engine::ApplyUploadOptions() {
  ApplyUploadSettings(settings_.Values(), uploads_->Options);
  if (!dataDir_.isEmpty()) uploads_->Options.ProgramFolder = dataDir_;
}

void Engine::UploadsLoaded() {
  // The webserver upload wants a sample a minute, also when it was on at the last exit.
  if (settings_.DoUploadWS()) settings_.SetSampleRateEdit(60);
}

void Engine::AfterAutoSnapshots() {
  uploads_->UploadSnapshots(SnapshotFolder(snapshotOptions_), clock_.NowDateTime());
}

void Engine::UploadSettingChanged(SettingId id) {
  if (!loaded_ || settings_.Loading()) return;
  switch (id) {
    case SettingId::DoUploadData:
      if (settings_.DoUploadData()) {
        // Data uploads send the day's one statistics file.
        settings_.SetDoSaveData(true);
        settings_.SetSingleButton(true);
      } else {
        uploads_->ServiceSwitchedOff(UploadService::DataStore);
      }
      return;
    case SettingId::SingleButton:
      if (!settings_.SingleButton() && settings_.DoUploadData()) settings_.SetSingleButton(true);
      return;
    case SettingId::DoUploadWS:
      if (settings_.DoUploadWS())
        settings_.SetSampleRateEdit(60);
      else
        uploads_->ServiceSwitchedOff(UploadService::Webserver);
      return;
    case SettingId::DoUploadSS:
      // Snapshots go up in daily folders, in name order.
      if (settings_.DoUploadSS())
        settings_.SetDateorder(false);
      else
        uploads_->ServiceSwitchedOff(UploadService::Snapshots);
      return;
    default:
      break;
  }
  if (In(kDataStoreFields, id)) uploads_->ClearResult(UploadService::DataStore);
  if (In(kWebserverFields, id)) uploads_->ClearResult(UploadService::Webserver);
  if (In(kSnapshotFields, id)) uploads_->ClearResult(UploadService::Snapshots);
}

bool Engine::DeferForUploads(std::function<void()> then) {
  if (!uploads_->AnyBusy()) return false;
  // Uploads end by curl's own time-outs; the exit goes on once the last one has.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(uploads_.get(), &Uploads::Finished, this, [this, connection, then = std::move(then)] {
    if (uploads_->AnyBusy()) return;
    disconnect(*connection);
    then();
  });
  return true;
}

}  // namespace quellar
