#pragma once
// The per-tone step of a sample: reads the bit loading, the SNR, QLN and HLog tables and the
// modem identity outputs (vendor, line diagnostics, firmware, vectoring, uptime) with the
// readers of toneparse.h and hands what they report on: values to the per-tone charts, texts
// to LineStats and the summary, slots to the data store record, and the per-tone tables (as
// plain data) to the data store.
//
// The steps run in a fixed order and each catches its own failures: a failure is logged and
// the next step runs. Everything runs on the main thread after the modem session.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/datetime.h"
#include "parsing/linestats.h"
#include "charts/toneaxis.h"
#include "parsing/toneparse.h"

namespace quellar {

class EventLog;
struct ToneCharts;

// The options the step reads, named after the controls that edit them.
struct ToneDataOptions {
  bool DoBitloading = true;
  bool DoBitswaps = false;
  bool DoSNRpertone = false;
  bool SNRwithbitloading = false;
  bool SNRseparate = false;
  bool DoQLN = false;
  bool DoHlog = false;
  bool DoSignalAttn = false;
  bool DoFirmware = true;
  bool DoVendor = true;
  bool DoVectoring = true;
  bool DoSysuptime = true;
  bool Annexm = false;
  bool ThomBox = false;
  uint32_t Upcolour = 32768;  // 0x00BBGGRR
  uint32_t Downcolour = 255;
};

// What one sample brings: the session's outputs and result, and what the statistics and the
// band parameters decided.
struct ToneSampleInputs {
  QString BitsOutput, SnrOutput, QlnOutput, HlogOutput;
  QString VendorOutput, LinediagOutput, VersionOutput, VectoringOutput, UptimeOutput;
  int SessionResult = 0;
  int ModeClass = -1;
  QString Vdsl2Profile;          // as the statistics read it ("17a"; "N/A" or empty: not reported)
  int HighestTone = -1;          // of the band plan; -1: not known (then from the mode and the tables)
  bool BandValuesInUse = false;
  bool DataSaving = false;       // this sample fills the data store
  bool PerToneTablesDue = false;
  DateTime SampleTime = 0;
};

// A per-tone table for the data store: the tones in order, each value followed by ",".
struct PerToneTable {
  QString Text;
  DateTime SampleTime = 0;
};

// The per-tone tables this sample hands on to the data store (none when they are not due).
struct PerToneTables {
  std::optional<PerToneTable> Bits, SNR, QLN, Hlog;
  DateTime PerToneStoreTime = 0;  // when tables were last handed on
};

class ToneData {
 public:
  ToneData(ToneCharts &charts, LineStats &stats, DataStoreRecord &record, EventLog &log);

  ToneDataOptions Options;
  // A signal attenuation reading that differs from the texts shown (down, up, mode class).
  std::function<void(double down, double up, int modeClass)> AddSignalAttenuation;

  // The state kept between samples.
  std::array<uint8_t, 8192> PrevBits{};
  bool BitswapBaseline = false;
  QString VendorText;
  bool VendorDecided = false;  // cleared at the start of every sample

  // Outputs of the latest sample.
  QString SysUptime;            // "Modem uptime: ..."
  QString VersionOutput;        // the firmware text cut out of the version output
  int HighestTone = 511;        // the tone count the charts were updated with
  PerToneTables Tables;
  // Which tables this sample read into the charts: bits (Bitchart1), SNR (SNRchart when shown
  // apart, else the SNR over the bits of Bitchart1), QLN, HLog.
  enum class SnrSource { None, OverBits, Separate };
  bool BitsReadNow = false, QlnReadNow = false, HlogReadNow = false;
  SnrSource SnrReadNow = SnrSource::None;

  // The band plan the charts colour by until the band parameters give one: ADSL and ADSL2+
  // by the mode (Annex M widens the upstream band), VDSL2 by the profile the statistics name
  // (8a..8d, 12a, 12b, 17a, 35b, as Broadcom modems report the European 998 plans). A VDSL2
  // profile without a known plan (30a has tones of another width) gives an empty plan: the
  // tones are drawn without band colours rather than with wrong ones.
  static TonePlan DefaultPlan(int modeClass, bool annexM, const QString &vdsl2Profile = {});

  // Runs the ten steps for one sample.
  void ParseToneData(const ToneSampleInputs &in);
  // Step 1 alone (the Thomson statistics read their bit table through it, without storing).
  void ReadBitLoading(const ToneSampleInputs &in, bool withStore);
  // "Reset graph": bit swaps back to zero from now; the next reading only records a baseline.
  void ResetButtonClick(DateTime now);

 private:
  void ReadBitLoading(const ToneSampleInputs &in, bool withStore, const BitTable *parsed);
  void StepSnrOverBits(const ToneSampleInputs &in, const ToneTable &table, bool &snrStored);
  void StepSnrSeparate(const ToneSampleInputs &in, const ToneTable &table, bool snrStored);
  void StepVendor(const ToneSampleInputs &in);
  void StepLineDiag(const ToneSampleInputs &in, bool qln);
  void StepSignalAttenuation(const ToneSampleInputs &in);
  void StepFirmware(const ToneSampleInputs &in);
  void StepVectoring(const ToneSampleInputs &in);
  void StepUptime(const ToneSampleInputs &in);
  void Store(std::optional<PerToneTable> &slot, const ToneSampleInputs &in, QString text);
  void ApplyBandPlan(const ToneSampleInputs &in);

  ToneCharts &charts_;
  LineStats &stats_;
  DataStoreRecord &record_;
  EventLog &log_;
};

}  // namespace quellar
