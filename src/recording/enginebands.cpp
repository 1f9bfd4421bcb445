// The engine's band parameters: the step that reads them, the band margin graphs they feed,
// the margin extremes and the attenuation logs they write to.

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "history/maxmin.h"
#include "modem/telnetform.h"
#include "parsing/bandparams.h"
#include "recording/engine.h"
#include "recording/publishedchart.h"
#include "recording/settingsbridge.h"
#include "records/snapshots.h"
#include "services/attenuationlog.h"
#include "services/datastore.h"

namespace quellar {

namespace {
const QString kParamsList = QStringLiteral("ParamsList");
const QString kBandPage = QStringLiteral("TelnetParamsTab");
}  // namespace

void Engine::WireBands() {
  const QString caption = QStringLiteral("Quellar v") + QStringLiteral(QUELLAR_VERSION);
  for (TSNRMperband *chart : bandCharts_->All()) chart->SetVersionString(caption);
  display_.SetVisible(kBandPage, false);  // until a VDSL2 line's band parameters arrive

  BandParameters &b = *bands_;
  b.UpdateBandExtremes = [this](int band, bool up, float v, DateTime t) { maxMin_->UpdateBandExtremes(band, up, v, t); };
  b.ShowBandExtremes = [this](const std::array<float, 5> &up, const std::array<float, 5> &down) {
    maxMin_->ShowBandExtremes(up, down);
  };
  b.StartBandLogs = [this](const BandPresence &present) {
    attenuation_->StartBandLogs(ReportedBands{present.Up, present.Down});
    ShowAttenuationLogs();
  };
  b.AddLineAttenuationBands = [this](const QString &text, DateTime t) { attenuation_->AddLineAttenuationBands(text, t); };
  b.AddSignalAttenuationBands = [this](const QString &text, DateTime t) {
    attenuation_->AddSignalAttenuationBands(text, t);
  };
  b.ShowBandPage = [this](bool inUse) { display_.SetVisible(kBandPage, inUse); };

  parser_->Hooks.UpdateMarginExtremes = [this](double down, double up, DateTime t) {
    maxMin_->UpdateMarginExtremes(down, up, t);
  };
  parser_->Hooks.SetToneRangesForMode = [this](int modeClass) { bands_->SetToneRangesForMode(modeClass); };

  // The session asks for the band parameters only while the line may be VDSL2; otherwise the
  // output field still holds an old session's text, which must not be read again.
  cycle_.OnPrepareSample = [this, before = std::move(cycle_.OnPrepareSample)](bool freshStart) {
    if (before) before(freshStart);
    pbParamsAsked_ = telnet_->ModeClass == -1 || telnet_->ModeClass == 2;
  };
  cycle_.OnResetRecording = [this, before = std::move(cycle_.OnResetRecording)] {
    if (before) before();
    bandCharts_->ResetGraphs();
    bands_->NewRecording();
    maxMin_->ClearMarginExtremes();
  };
  cycle_.SetStep(SampleStep::BandParameters, [this] { return ReadBandParameters(); });

  PublishChart(*snapshots_, this, QStringLiteral("SNRMpbChartup"), &bandCharts_->SNRMpbChartup);
  PublishChart(*snapshots_, this, QStringLiteral("SNRMpbChartdown"), &bandCharts_->SNRMpbChartdown);
}

void Engine::ApplyBandSettings() {
  const SettingValues &v = settings_.Values();
  ApplyBandChartSettings(v, *bandCharts_);
  bands_->Options = BandParamsOptionsFromSettings(v);
}

StepResult Engine::ReadBandParameters() {
  if (!pbParamsAsked_) return StepResult::Next();
  bands_->Sample(telnet_->PbParamsOutput, cycle_.SampleTime(), dataStore_->SavingThisSample());
  display_.Set(kParamsList, bands_->ParamsList);
  return StepResult::Next();
}

}  // namespace quellar
