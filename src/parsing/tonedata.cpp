/*
 * Runs the per-tone part of one sample. ParseToneData first clears the previous tables and read
 * flags and settles the highest tone. It then parses the bit and SNR outputs once, applies a
 * default band plan and calls the steps in a fixed order. Bit loading and bit swaps fill Bitchart1
 * and Bitswapchart, SNR is drawn over the bits or on SNRchart, QLN and HLog go to their own
 * charts, and the identity texts go into LineStats and the data store record. PrevBits and
 * BitswapBaseline carry the bit swap count from sample to sample, and VendorDecided stops the
 * vendor from being read again once it is set. Each step catches and logs its own exceptions, so a
 * failing step leaves the later ones to run.
 */
#include "parsing/tonedata.h"

#include <QStringList>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/tonecharts.h"
#include "common/eventcode.h"
#include "common/eventlog.h"
#include "common/numbers.h"
#include "parsing/statsparser.h"

namespace quellar {

namespace {
// NaN marks a tone with no reading, so the diagnostic charts can tell it apart from a real zero.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// More than 20 lines: anything shorter is a failed command, not a table.
bool Enough(const QString &output) {
  // Counts newlines plus one and returns as soon as the count passes 20. An output with 20
  // newlines (21 lines) is enough; one with 19 newlines is not.
  int lines = 1;
  for (QChar c : output)
    if (c == u'\n' && ++lines > 20) return true;
  return false;
}

// Maps the parser's DSLAM kind onto the chart's enum. The return after the switch covers any value
// outside the three named ones.
TLinediagchart::TDSLAMType ToChart(DslamKind kind) {
  switch (kind) {
    case DslamKind::None: return TLinediagchart::dslNone;
    case DslamKind::Huawei: return TLinediagchart::dslHuawei;
    case DslamKind::ECI: return TLinediagchart::dslECI;
  }
  return TLinediagchart::dslNone;
}
}  // namespace

ToneData::ToneData(ToneCharts &charts, LineStats &stats, DataStoreRecord &record, EventLog &log)
    : charts_(charts), stats_(stats), record_(record), log_(log) {}

// Example: modeClass 0 without Annex M gives up 0..31 and down 32..255, and with Annex M gives up
// 0..56 and down 60..255. modeClass 1 ends the downstream band at 511. Any mode class other than
// 0, 1 or 2 returns the empty plan.
TonePlan ToneData::DefaultPlan(int modeClass, bool annexM, const QString &vdsl2Profile) {
  TonePlan plan;
  if (modeClass == 0 || modeClass == 1) {
    plan.Up[0] = 0, plan.Up[1] = annexM ? 56 : 31;
    plan.Down[0] = annexM ? 60 : 32, plan.Down[1] = modeClass == 0 ? 255 : 511;
    return plan;
  }
  if (modeClass != 2) return plan;
  // The band edges of the 998 plans as the modems report them, the overlapping first bands
  // (0-95 up, 32-859 down) moved apart as a reported plan is, so both plans colour alike; each
  // profile adds bands up to its highest frequency (8: 8.5 MHz, 12: 12 MHz, 17a: 17.664 MHz,
  // 35b: 35.328 MHz downstream).
  struct ProfilePlan {
    // A profile with fewer than four names leaves the rest of this array null, which is why the
    // lookup below checks n before comparing.
    const char *names[4];
    TonePlan plan;
  };
  static const ProfilePlan kPlans[] = {
      {{"8a", "8b", "8c", "8d"}, {{0, 31, 880, 1195, 0, 0, 0, 0}, {96, 859, 1216, 1959, 0, 0, 0, 0}}},
      {{"12a", "12b"}, {{0, 31, 880, 1195, 1984, 2771, 0, 0}, {96, 859, 1216, 1959, 0, 0, 0, 0}}},
      {{"17a"}, {{0, 31, 880, 1195, 1984, 2771, 0, 0}, {96, 859, 1216, 1959, 2792, 4083, 0, 0}}},
      {{"35b"}, {{0, 31, 880, 1195, 1984, 2771, 0, 0}, {96, 859, 1216, 1959, 2792, 8191, 0, 0}}},
  };
  // "17a", or "Profile 17a" as some firmware words it.
  const QString name = vdsl2Profile.trimmed().section(u' ', -1).toLower();
  // Returns the first plan whose name list holds the profile. "N/A", an empty profile or an
  // unlisted one falls through to the empty plan.
  for (const ProfilePlan &p : kPlans)
    for (const char *n : p.names)
      if (n && name == QLatin1String(n)) return p.plan;
  return plan;
}

// Runs only when the band parameters gave no highest tone and the mode class is known. The VDSL2
// flag on every bit and diagnostic chart follows the mode class, so a sample in ADSL mode clears
// it again.
void ToneData::ApplyBandPlan(const ToneSampleInputs &in) {
  if (in.HighestTone >= 0 || in.ModeClass < 0) return;  // the band parameters set the plan
  charts_.SetBands(DefaultPlan(in.ModeClass, Options.Annexm, in.Vdsl2Profile));
  for (TBitchart *c : charts_.BitCharts()) c->SetVDSL2(in.ModeClass == 2);
  for (TLinediagchart *c : charts_.DiagCharts()) c->SetVDSL2(in.ModeClass == 2);
}

void ToneData::Store(std::optional<PerToneTable> &slot, const ToneSampleInputs &in, QString text) {
  // A table is handed on only when this sample saves data and per-tone tables are due. Otherwise
  // the slot stays empty, as ParseToneData reset it, and PerToneStoreTime keeps the last time
  // tables were handed on.
  if (!in.DataSaving || !in.PerToneTablesDue) return;
  slot = PerToneTable{std::move(text), in.SampleTime};
  Tables.PerToneStoreTime = in.SampleTime;
}

void ToneData::ParseToneData(const ToneSampleInputs &in) {
  // Cleared first, so a step that returns early leaves neither its table nor its read flag from
  // the previous sample.
  Tables.Bits.reset(), Tables.SNR.reset(), Tables.QLN.reset(), Tables.Hlog.reset();
  BitsReadNow = QlnReadNow = HlogReadNow = false;
  SnrReadNow = SnrSource::None;
  // The highest tone: the band plan's; else 255 (ADSL), 511 (ADSL2+), or for VDSL2 and an
  // unknown mode at least 511 and as far as the tables reach.
  if (in.HighestTone >= 0) {
    HighestTone = in.HighestTone;
  } else if (in.ModeClass == 0 || in.ModeClass == 1) {
    HighestTone = in.ModeClass == 0 ? 255 : 511;
  }
  // The bit and SNR tables are read once for every step that uses them.
  std::optional<BitTable> bits;
  std::optional<ToneTable> snr;
  try {
    // These are the same conditions ReadBitLoading checks, so the output is parsed exactly when
    // step 1 would use it. A parse failure leaves bits empty and step 1 is skipped.
    if ((Options.DoBitloading || Options.DoBitswaps) && Enough(in.BitsOutput))
      bits = ParseBitLoading(in.BitsOutput, Options.ThomBox, Options.Annexm);
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error processing bitloading"));
  }
  try {
    if (Options.DoSNRpertone && (Options.SNRwithbitloading || Options.SNRseparate) && Enough(in.SnrOutput))
      snr = ParseToneValues(in.SnrOutput, ToneKind::SNR);
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error processing SNR per tone"));
  }
  // Example: a VDSL2 bit table whose highest tone is 2771 gives min(max(511, 2771),
  // kMaxToneNumber) = 2771. With no bit table, max(511, -1) gives 511.
  if (in.HighestTone < 0 && in.ModeClass != 0 && in.ModeClass != 1)
    HighestTone = std::min(std::max(511, bits ? bits->HighestTone() : -1), kMaxToneNumber);
  ApplyBandPlan(in);

  // Passes the table parsed above, so ReadBitLoading does not parse the output a second time.
  if (bits) ReadBitLoading(in, true, &*bits);
  // snrStored lets the separate SNR step skip storing when the over-the-bits step has already
  // handed the SNR table on.
  bool snrStored = false;
  // Both SNR steps take the same parsed table. The over-the-bits step runs first so its snrStored
  // result reaches the separate one.
  if (snr) StepSnrOverBits(in, *snr, snrStored);
  if (snr) StepSnrSeparate(in, *snr, snrStored);
  StepVendor(in);
  // The same method runs first for QLN (true) and then for HLog (false).
  StepLineDiag(in, true);
  StepLineDiag(in, false);
  StepSignalAttenuation(in);
  StepFirmware(in);
  StepVectoring(in);
  StepUptime(in);
}

// ---- step 1: bit loading and bit swaps ----

void ToneData::ReadBitLoading(const ToneSampleInputs &in, bool withStore) { ReadBitLoading(in, withStore, nullptr); }

// With parsed null, the table is parsed here; the public overload takes this path.
void ToneData::ReadBitLoading(const ToneSampleInputs &in, bool withStore, const BitTable *parsed) {
  const ToneDataOptions &o = Options;
  if (!(o.DoBitloading || o.DoBitswaps) || !Enough(in.BitsOutput)) return;
  // The colours are set before the output is checked, so they apply even when no table is read
  // below.
  for (TBitchart *c : charts_.BitCharts()) {
    c->SetUpColour(o.Upcolour);
    c->SetDownColour(o.Downcolour);
  }
  try {
    // The session result check applies only to non-Thomson modems.
    if (!o.ThomBox && in.SessionResult == ev::NoBitloadingData) {
      log_.LogMessage(QStringLiteral("Unable to process bitloading data"));
      return;
    }
    BitTable own;
    if (!parsed) own = ParseBitLoading(in.BitsOutput, o.ThomBox, o.Annexm);
    const BitTable &table = parsed ? *parsed : own;
    if (!table.HeaderFound) return;
    for (const ToneValue &v : table.Values) {
      // A garbled figure cannot overflow the conversion; real loadings are 0..15 bits.
      const int bits = std::isfinite(v.Value) ? int(std::clamp(v.Value, 0.0f, 255.0f)) : 0;
      if (o.DoBitloading) charts_.Bitchart1.SetToneValue(v.Tone, bits);
      if (o.DoBitswaps) {
        // PrevBits is indexed by tone number and holds each tone's bits from the previous reading.
        const int prev = PrevBits[size_t(v.Tone)];
        // Until a baseline exists, only PrevBits is filled. After that, each tone's swap count
        // grows by the change in its bits: 10 bits last time and 12 now adds 2.
        if (BitswapBaseline)
          charts_.Bitswapchart.SetToneValue(v.Tone, charts_.Bitswapchart.GetToneValue(v.Tone) + std::abs(bits - prev));
        PrevBits[size_t(v.Tone)] = uint8_t(std::clamp(bits, 0, 255));
      }
    }
    if (table.MissingColon) log_.LogEvent(ev::NoBitloadingData);

    // The stored text reads the chart, not the table, for every tone from 0 to HighestTone, so a
    // tone the table lacked is written with whatever Bitchart1 held. Example: "0,0,3,5,".
    if (withStore && in.DataSaving && in.PerToneTablesDue) {
      QString text;
      text.reserve(3 * (HighestTone + 1));
      char digits[16];
      for (int t = 0; t <= HighestTone; ++t) {
        const int n = std::snprintf(digits, sizeof digits, "%d,", int(charts_.Bitchart1.GetToneValue(t)));
        text += QLatin1String(digits, n);
      }
      Store(Tables.Bits, in, std::move(text));
    }
    // Example: a table ending at tone 1971 with HighestTone 2771 gives read 1972 and Maxreported
    // 1971. A table reaching HighestTone gives 8191. An empty table gives -1, clamped to 0 below.
    const int read = table.HighestTone() + 1;
    const int maxReported = read < HighestTone ? read - 1 : 8191;
    for (TBitchart *c : charts_.BitCharts()) c->SetMaxreported(std::max(maxReported, 0));
    if (o.DoBitloading) charts_.Bitchart1.DataUpdated(HighestTone);
    // Only the full sample path sets the flag; a call without storing does not.
    if (o.DoBitloading && withStore) BitsReadNow = true;
    if (o.DoBitswaps) {
      if (BitswapBaseline) charts_.Bitswapchart.DataUpdated(HighestTone);
      // The first reading after a start or a reset only sets the baseline, and the swap chart is
      // first updated on the reading after it.
      BitswapBaseline = true;
    }
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error processing bitloading"));
  }
}

// Sets the axis back to 0..20 in steps of 2 and zeroes every tone up to HighestTone. Clearing
// PrevBits and BitswapBaseline makes the next ReadBitLoading record a baseline instead of counting
// swaps against old bits.
void ToneData::ResetButtonClick(DateTime now) {
  TBitchart &c = charts_.Bitswapchart;
  c.SetYMax(20);
  c.SetYIncrement(2);
  for (int t = 0; t <= HighestTone; ++t) c.SetToneValue(t, 0);
  c.SetResetTime(now);
  c.DataUpdated(HighestTone);
  PrevBits.fill(0);
  BitswapBaseline = false;
}

// ---- steps 2 and 3: SNR per tone ----

void ToneData::StepSnrOverBits(const ToneSampleInputs &in, const ToneTable &table, bool &snrStored) {
  if (!(Options.DoSNRpertone && Options.SNRwithbitloading) || !Enough(in.SnrOutput)) return;
  try {
    if (!table.HeaderFound) return;
    TBitchart &chart = charts_.Bitchart1;
    // scale becomes the chart's YMax. It starts at 20 and only grows, so values up to 3 * 20 = 60
    // leave it unchanged.
    int scale = 20;
    int stored = 0;  // length of the store text taken
    if (table.Values.empty()) {
      log_.LogMessage(QStringLiteral("Unknown error. Zero dB SNR returned"));
      log_.LogEvent(ev::NoSnrPerToneData);
    }
    for (size_t i = 0; i < table.Values.size(); ++i) {
      const ToneValue &v = table.Values[i];
      // Tones beyond HighestTone are passed over without moving the stored length.
      if (v.Tone > HighestTone) continue;
      if (!v.Readable) {
        log_.LogMessage(QStringLiteral("Unknown error. Zero dB SNR returned"));
        log_.LogEvent(ev::NoSnrPerToneData);
        // An unreadable value ends the table; the tones drawn before it stay.
        break;
      }
      // StoreEnd[i] is the store text length through value i, so the text handed on ends after the
      // last value drawn.
      stored = table.StoreEnd[i];
      // Example: a value of 75 exceeds 60, and 0.5 + 75 / 3 = 25.5 rounds half-even to 26. That is
      // already even, so YMax becomes 26.
      if (v.Value > 3.0f * scale) {
        // No real SNR comes near the cap; it keeps a garbled value from overflowing the axis.
        scale = int(RoundHalfEven(0.5 + std::min(double(v.Value), 1.0e6) / 3.0));
        if (scale % 2 != 0) ++scale;
      }
      chart.SetYMax(scale);
      // A negative SNR is drawn as 0 over the bits.
      chart.SetToneSNR(v.Tone, std::max(v.Value, 0.0f));
    }
    // An empty table, or one whose first value is unreadable, stores an empty text.
    Store(Tables.SNR, in, table.StoreText.left(stored));
    // Set whenever Store would have filled the slot, so the separate step does not store the table
    // a second time.
    snrStored = in.DataSaving && in.PerToneTablesDue;
    chart.DataUpdated(HighestTone);
    // Keeps an earlier source; StepSnrSeparate runs later and overrides it.
    if (SnrReadNow == SnrSource::None) SnrReadNow = SnrSource::OverBits;
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error processing SNR per tone"));
  }
}

void ToneData::StepSnrSeparate(const ToneSampleInputs &in, const ToneTable &table, bool snrStored) {
  if (!(Options.DoSNRpertone && Options.SNRseparate) || !Enough(in.SnrOutput)) return;
  try {
    if (!table.HeaderFound) return;
    TLinediagchart &chart = charts_.SNRchart;
    // Every slot is cleared first, so a tone missing from this table shows nothing instead of the
    // previous value. Unlike the over-the-bits chart, values are drawn as read, negative ones
    // included.
    for (int t = 0; t < kToneSlots; ++t) chart.SetToneValue(t, kNoValue);
    int stored = 0;
    if (table.Values.empty()) {
      log_.LogMessage(QStringLiteral("Unknown error. Zero dB SNR returned"));
      log_.LogEvent(ev::NoSnrPerToneData);
    }
    for (size_t i = 0; i < table.Values.size(); ++i) {
      const ToneValue &v = table.Values[i];
      if (v.Tone > HighestTone) continue;
      if (!v.Readable) {
        log_.LogMessage(QStringLiteral("Unknown error. Zero dB SNR returned"));
        log_.LogEvent(ev::NoSnrPerToneData);
        break;
      }
      stored = table.StoreEnd[i];
      chart.SetToneValue(v.Tone, v.Value);
    }
    // Stores only when the over-the-bits step did not.
    if (!snrStored) Store(Tables.SNR, in, table.StoreText.left(stored));
    chart.DataUpdated(HighestTone);
    SnrReadNow = SnrSource::Separate;
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error processing SNR per tone"));
  }
}

// ---- step 4: DSLAM vendor ----

void ToneData::StepVendor(const ToneSampleInputs &in) {
  if (!Options.DoVendor) {
    stats_.DslamType = QStringLiteral("Not monitored");
    return;
  }
  // Once decided, later samples keep VendorText. The flag is set even when no vendor line was
  // found or parsing threw, so a failed reading is not retried.
  if (VendorDecided) return;
  const QStringList lines = SplitOutputLines(in.VendorOutput);
  // Fewer than four lines count as no vendor reply. The text "Not monitored" is passed on as it
  // stands; anything else becomes "Not reported by modem".
  if (lines.size() < 4) {
    charts_.QLNchart.SetDSLAMType(TLinediagchart::dslNone);
    charts_.HLogchart.SetDSLAMType(TLinediagchart::dslNone);
    VendorText = in.VendorOutput == QStringLiteral("Not monitored") ? in.VendorOutput
                                                                     : QStringLiteral("Not reported by modem");
  } else {
    try {
      const VendorReading reading = ParseVendor(lines);
      // Without a vendor line, VendorText and the charts' DSLAM types keep their earlier values.
      if (reading.Found) {
        VendorText = reading.Text;
        charts_.QLNchart.SetDSLAMType(ToChart(reading.Dslam));
        charts_.HLogchart.SetDSLAMType(ToChart(reading.Dslam));
      }
    } catch (...) {
      log_.LogMessage(QStringLiteral("Error processing vendor name"));
    }
  }
  VendorDecided = true;
  stats_.DslamType = VendorText;
}

// ---- steps 5 and 6: QLN and HLog ----

void ToneData::StepLineDiag(const ToneSampleInputs &in, bool qln) {
  const bool on = qln ? Options.DoQLN : Options.DoHlog;
  const QString &output = qln ? in.QlnOutput : in.HlogOutput;
  if (!on || !Enough(output)) return;
  try {
    const ToneTable table = ParseToneValues(output, qln ? ToneKind::QLN : ToneKind::HLog);
    if (!table.HeaderFound) return;
    TLinediagchart &chart = qln ? charts_.QLNchart : charts_.HLogchart;
    // Cleared first, as for the separate SNR chart, so tones missing from this table show nothing.
    for (int t = 0; t < kToneSlots; ++t) chart.SetToneValue(t, kNoValue);
    int unreadable = 0;
    for (const ToneValue &v : table.Values) {
      unreadable += !v.Readable;
      // An unreadable value is drawn as the 0 the parser puts in its place.
      chart.SetToneValue(v.Tone, v.Value);
    }
    // One line for the table, however many of its values were unreadable: a garbled output
    // must not flood the event log.
    if (unreadable > 0) {
      QString text = qln ? QStringLiteral("Unknown error. Zero QLN value returned")
                         : QStringLiteral("Unknown error. Zero dB HLog returned");
      // Example: three unreadable QLN values give "Unknown error. Zero QLN value returned for 3
      // tones".
      if (unreadable > 1) text += QStringLiteral(" for %1 tones").arg(unreadable);
      log_.LogMessage(text);
    }
    // Unlike SNR, the whole store text is handed on and is not cut at HighestTone.
    Store(qln ? Tables.QLN : Tables.Hlog, in, table.StoreText);
    (qln ? QlnReadNow : HlogReadNow) = true;
    if (qln) {
      chart.SetGraphType(TLinediagchart::gtQLN);
      chart.SetYMax(-60);
      chart.SetYMin(-170);
    } else {
      chart.SetGraphType(TLinediagchart::gtHLog);
      chart.SetYMax(0);
      // The HLog axis runs from 0 down to -100 when band values are in use, and down to -140
      // otherwise.
      chart.SetYMin(in.BandValuesInUse ? -100 : -140);
    }
    chart.DataUpdated(HighestTone);
  } catch (...) {
    log_.LogMessage(qln ? QStringLiteral("Error processing QLN") : QStringLiteral("Error processing HLog"));
  }
}

// ---- steps 7 to 10: identity texts ----

void ToneData::StepSignalAttenuation(const ToneSampleInputs &in) {
  // Both texts are written on every path, so the shown pair always comes from the same branch.
  QString &down = stats_.SignalAttenuationDown, &up = stats_.SignalAttenuationUp;
  if (!Options.DoSignalAttn) {
    down = QStringLiteral("Not monitored"), up.clear();
    return;
  }
  if (in.ModeClass == -1) {
    down = QStringLiteral("Not yet available"), up.clear();
    return;
  }
  if (in.ModeClass == 2) {
    down = QStringLiteral("Not available on VDSL2"), up.clear();
    return;
  }
  try {
    const SignalAttenuationReading reading = ParseSignalAttenuation(SplitOutputLines(in.LinediagOutput));
    for (const SignalAttenuation &s : reading.Lines) {
      // The callback fires only for ADSL or ADSL2+, and only when a line's texts differ from those
      // currently shown, which by then may be the previous SATN line's. The callback may be unset.
      if ((in.ModeClass == 0 || in.ModeClass == 1) && (s.Down != down || s.Up != up) && AddSignalAttenuation)
        AddSignalAttenuation(s.DownValue, s.UpValue, in.ModeClass);
      down = s.Down, up = s.Up;
      // Record slots 132 and 133 end up holding the last SATN line's texts.
      if (in.DataSaving) record_[132] = StoreText(s.Down), record_[133] = StoreText(s.Up);
    }
    // A reply under 21 lines, or one without SATN lines, shows "N/A", even though the texts of any
    // lines read have already gone to the record and the callback.
    if (!reading.Complete || reading.Lines.empty()) down = up = QStringLiteral("N/A");
  } catch (...) {
    down = up = QStringLiteral("N/A");
  }
}

void ToneData::StepFirmware(const ToneSampleInputs &in) {
  // VersionOutput keeps the raw output whenever parsing is skipped.
  VersionOutput = in.VersionOutput;
  if (!Options.DoFirmware) {
    stats_.Firmware = QStringLiteral("Not monitored");
    return;
  }
  // For these two texts, stats_.Firmware keeps whatever it held before.
  if (in.VersionOutput == QStringLiteral("Unknown") || in.VersionOutput == QStringLiteral("Not reported")) return;
  try {
    VersionOutput = ParseFirmware(in.VersionOutput);
  } catch (...) {
    VersionOutput = QStringLiteral("Not reported");
  }
  stats_.Firmware = VersionOutput;
}

void ToneData::StepVectoring(const ToneSampleInputs &in) {
  if (!Options.DoVectoring) {
    stats_.VectoringDown = QStringLiteral("Not monitored");
    return;
  }
  // Reset every sample, so a reply without a state from 0 to 5 shows "Unknown".
  stats_.VectoringDown = QStringLiteral("Unknown");
  try {
    const VectoringReading reading = ParseVectoring(SplitOutputLines(in.VectoringOutput));
    if (!reading.State.isEmpty()) stats_.VectoringDown = reading.State;
    // Slot 112 gets "V" plus the raw state number whenever a vectoring line was seen, even when
    // that number names no state.
    if (reading.Seen && in.DataSaving) record_[112] = QStringLiteral("V") + StoreText(reading.StateText);
  } catch (...) {
    log_.LogMessage(QStringLiteral("Error checking vectoring status"));
  }
}

void ToneData::StepUptime(const ToneSampleInputs &in) {
  QString text;
  // The Thomson check comes first, so it wins over the uptime option.
  if (Options.ThomBox)
    text = QStringLiteral("Not available");
  else if (!Options.DoSysuptime)
    text = QStringLiteral("Not monitored");
  else
    text = ParseModemUptime(in.UptimeOutput);
  SysUptime = QStringLiteral("Modem uptime: ") + text;
}

}  // namespace quellar
