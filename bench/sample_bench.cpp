// One sample's work after the modem's outputs have arrived, through the whole Engine, with
// every feature that runs per sample switched on: the statistics of a VDSL2 line with G.INP,
// the band parameters, the per-tone tables of a 35b line (8192 tones: bit loading, bit swaps,
// SNR, QLN, HLog), history and counters, every time graph, the data store line and its hourly
// per-tone archive, the web pages and text pages, /metrics and the alert checks. The modem
// session is replaced by one that hands over the outputs at once, so the figure is the
// engine's own. BM_SampleProcessing writes the web pages without pictures;
// BM_SampleProcessingPng publishes every active graph as a picture as well and counts until
// the last picture is in place. Reported beside the time: the longest stretch the event loop
// went unserved while a sample was processed (longest_ui_stretch_ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "guiapp.h"
#include "modem/telnetform.h"
#include "recording/engine.h"
#include "settings/settingsfile.h"
#include "toneoutputs.h"
#include "web/webpages.h"

namespace {

using namespace quellar;

QString Capture(const char *name) {
  QFile f(QStringLiteral(QUELLAR_FIXTURES_DIR "/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Pictures may still be on their way to the folder when a sample's steps are done.
template <class Web>
bool PicturesPending(Web &web) {
  if constexpr (requires { web.PicturesPending(); })
    return web.PicturesPending();
  else
    return false;
}

// What is due now (the next sample): the engine's schedule, or the sampling cycle's tick where
// the engine has none.
template <class E>
void RunDue(E &engine) {
  if constexpr (requires { engine.RunDue(); })
    engine.RunDue();
  else
    engine.Cycle().Tick();
}

class SampleRig {
 public:
  explicit SampleRig(bool pictures) {
    bench::EnsureGuiApplication();
    const QString dir = dir_.path() + u'/';
    {
      EventLog scratch;
      Settings s(dir);
      s.SetIPedit(QStringLiteral("127.0.0.1"));
      s.SetCommandbox(6);  // xdslcmd
      s.SetSampleRateEdit(30);
      for (auto set : {&Settings::SetDoMargin, &Settings::SetDoBitloading, &Settings::SetDoSpeed,
                       &Settings::SetDoSNRpertone, &Settings::SetDoBitswaps, &Settings::SetDoSwapspermin,
                       &Settings::SetDoCRC, &Settings::SetDoSES, &Settings::SetDoFEC, &Settings::SetDoES,
                       &Settings::SetDoAverages, &Settings::SetDoQLN, &Settings::SetDoHlog, &Settings::SetSNRseparate,
                       &Settings::SetDoSNRMperband, &Settings::SetDoSaveData, &Settings::SetWebserverSaveBox,
                       &Settings::SetCombinedPageBox, &Settings::SetAllTextWeb, &Settings::SetStatsweb,
                       &Settings::SetConnectionStatsweb, &Settings::SetSNRMAlertBox, &Settings::SetCRCRiseBox,
                       &Settings::SetFECRiseBox, &Settings::SetESRiseBox})
        (s.*set)(true);
      // Alerts are checked every sample; levels no sample reaches send no mail.
      s.SetSNRMTriggerEdit(QStringLiteral("-50"));
      s.SetCRCTriggerEdit(QStringLiteral("1000000"));
      s.SetFECTriggerEdit(QStringLiteral("1000000"));
      s.SetESTriggerEdit(QStringLiteral("1000000"));
      if (pictures) {
        s.SetAllActiveWeb(true);
        for (auto set : {&Settings::SetSNRMweb, &Settings::SetSNRMpbweb, &Settings::SetConnspeedweb,
                         &Settings::SetBitloadingweb, &Settings::SetCRCweb, &Settings::SetESweb, &Settings::SetSESweb,
                         &Settings::SetFECweb})
          (s.*set)(true);
      }
      SaveSettings(s, dir + QStringLiteral("quellar.ini"), scratch);
    }
    engine_ = std::make_unique<Engine>(EngineOptions{dir, QStringLiteral(QUELLAR_DATA_DIR), &clock_});
    engine_->Load();

    outputs_.StatsOutput = Capture("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt");
    outputs_.PbParamsOutput = Capture("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt");
    using namespace quellar::bench;
    outputs_.BitsOutput = Table("Bit Allocation", 8192, "%.0f", [](int t) { return double(Bits(t)); });
    outputs_.SnrOutput = Table("SNR", 8192, "%.4f", Snr);
    outputs_.QlnOutput = Table("QLN", 8192, "%.4f", Qln);
    outputs_.HlogOutput = Table("HLog", 8192, "%.4f", Hlog);
    engine_->Cycle().SetSessionStarter([this](int, std::function<void(SessionOutcome)> done) {
      TTelnetForm &t = engine_->Telnet();
      t.Result = ev::None;
      t.StatsOutput = outputs_.StatsOutput, t.PbParamsOutput = outputs_.PbParamsOutput;
      t.BitsOutput = outputs_.BitsOutput, t.SnrOutput = outputs_.SnrOutput;
      t.QlnOutput = outputs_.QlnOutput, t.HlogOutput = outputs_.HlogOutput;
      done(SessionOutcome{ev::None, false});
    });
    engine_->Cycle().StartButtonClick();
    Settle();
  }
  ~SampleRig() {
    engine_->Cycle().StopButtonClick();
    engine_->Shutdown();
  }

  bool Ok() const { return engine_->Cycle().ProcessedSamples() > 0 && !outputs_.StatsOutput.isEmpty(); }
  int Processed() const { return engine_->Cycle().ProcessedSamples(); }

  // The next sample on the grid, processed to its last picture. The longest stretch the
  // event loop waited meanwhile goes into longest.
  void NextSample(double &longest) {
    clock_.AdvanceMs(30000);
    QElapsedTimer t;
    t.start();
    RunDue(*engine_);
    longest = std::max(longest, t.nsecsElapsed() / 1e6);
    while (PicturesPending(engine_->Web())) {
      t.restart();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      longest = std::max(longest, t.nsecsElapsed() / 1e6);
    }
  }
  void Settle() {
    while (PicturesPending(engine_->Web())) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

 private:
  QTemporaryDir dir_;
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 3))};
  std::unique_ptr<Engine> engine_;
  TelnetState outputs_;
};

void RunSamples(benchmark::State &state, bool pictures) {
  SampleRig rig(pictures);
  if (!rig.Ok()) {
    state.SkipWithError("the first sample was not processed");
    return;
  }
  double longest = 0;
  const int before = rig.Processed();
  for (auto _ : state) rig.NextSample(longest);
  if (rig.Processed() - before != int(state.iterations())) state.SkipWithError("a sample was not processed");
  state.counters["longest_ui_stretch_ms"] = longest;
}

void BM_SampleProcessing(benchmark::State &state) { RunSamples(state, false); }
BENCHMARK(BM_SampleProcessing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SampleProcessingPng(benchmark::State &state) { RunSamples(state, true); }
BENCHMARK(BM_SampleProcessingPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
