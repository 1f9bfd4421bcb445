/*
 * Turns each per-tone step into a reading taken from the charts, marks why it is kept (recording
 * start, resync, first of its hour or day), adds it to the history and compares it with the
 * reference. Load must run before the first Sample so that hourly and daily marks carry on from
 * the stored ones, and RecordingStarted before a recording's first sample so that this sample
 * becomes the reference. reported_ holds the changes already logged against the reference in force
 * and is emptied whenever the reference is replaced.
 */
#include "recording/tonewatch.h"

#include <climits>
#include <cmath>

#include "charts/tonecharts.h"
#include "common/eventlog.h"
#include "parsing/tonedata.h"

namespace quellar {

namespace {
// The index of the hour or day a time falls in, with times in days: 45000.5 with perDay 24 gives
// 1080012.
int64_t Slot(DateTime time, int perDay) { return int64_t(std::floor(time * perDay)); }

// Two changes count as one when they share a kind, the sign of their dB change and part of their
// tone range: tones 10–20 and 18–30 overlap.
bool Overlaps(const ToneChange &a, const ToneChange &b) {
  return a.Kind == b.Kind && (a.Db < 0) == (b.Db < 0) && a.First <= b.Last && b.First <= a.Last;
}
}  // namespace

ToneWatch::ToneWatch(const QString &configDir, const ToneCharts &charts, const ToneData &tones, EventLog &log)
    : charts_(charts), tones_(tones), log_(log), history_(std::make_unique<ToneHistory>(configDir, log)) {}

ToneWatch::~ToneWatch() = default;

void ToneWatch::Load() {
  history_->Load();
  // Hourly and daily readings go on from the newest kept: a clock set back takes none until
  // it has passed that hour or day again.
  if (const ToneHistory::Entry *e = history_->Newest(tmHourly)) lastHour_ = Slot(e->Time, 24);
  if (const ToneHistory::Entry *e = history_->Newest(tmDaily)) lastDay_ = Slot(e->Time, 1);
}

void ToneWatch::RecordingStarted() {
  startPending_ = true;
  resyncPending_ = false;
}

ToneReading ToneWatch::ReadCharts(DateTime time) const {
  ToneReading r;
  r.Time = time;
  // The highest tone is clamped to the slot range before adding one, so a highest tone of -1 still
  // gives one tone.
  const int tones = std::clamp(tones_.HighestTone, 0, kToneSlots - 1) + 1;
  auto fill = [&](int kind, auto value) {
    std::vector<float> &v = r.Tables[size_t(kind)];
    v.resize(size_t(tones));
    for (int t = 0; t < tones; ++t) v[size_t(t)] = float(value(t));
  };
  if (tones_.BitsReadNow) fill(ttBits, [&](int t) { return charts_.Bitchart1.GetToneValue(t); });
  // SNR comes from its own chart or from the bit chart's SNR; when neither was read now, the table
  // stays empty.
  if (tones_.SnrReadNow == ToneData::SnrSource::Separate)
    fill(ttSNR, [&](int t) { return charts_.SNRchart.GetToneValue(t); });
  else if (tones_.SnrReadNow == ToneData::SnrSource::OverBits)
    fill(ttSNR, [&](int t) { return charts_.Bitchart1.GetToneSNR(t); });
  if (tones_.QlnReadNow) fill(ttQLN, [&](int t) { return charts_.QLNchart.GetToneValue(t); });
  if (tones_.HlogReadNow) fill(ttHLog, [&](int t) { return charts_.HLogchart.GetToneValue(t); });
  return r;
}

void ToneWatch::Sample(DateTime time) {
  ToneReading r = ReadCharts(time);
  const bool any = r.Has(ttBits) || r.Has(ttSNR) || r.Has(ttQLN) || r.Has(ttHLog);
  // With no table read, nothing is added and the pending start and resync marks stay for the next
  // reading.
  if (!any) return;
  // QLN and HLog are read once a connection: a reading carries the latest ones on.
  if (latest_) {
    for (int k : {ttQLN, ttHLog})
      if (!r.Has(k) && latest_->Has(k)) r.Tables[size_t(k)] = latest_->Tables[size_t(k)];
  }
  if (std::exchange(startPending_, false)) r.Moments |= tmRecordingStart;
  if (std::exchange(resyncPending_, false)) r.Moments |= tmResync;
  // Each mark is set only when the slot has moved past the last one, so a clock set back adds no
  // hourly or daily mark.
  if (Slot(time, 24) > lastHour_) r.Moments |= tmHourly, lastHour_ = Slot(time, 24);
  if (Slot(time, 1) > lastDay_) r.Moments |= tmDaily, lastDay_ = Slot(time, 1);
  r.Id = history_->Add(r);
  latest_ = std::move(r);
  // The first reading of a recording, or the first ever, replaces the reference and forgets what
  // was reported against the old one; it is not compared.
  if ((latest_->Moments & tmRecordingStart) || !reference_) {
    reference_ = latest_;
    reported_.clear();
    return;
  }
  // Tables the reference lacks (QLN read after the first reading) are taken into it.
  for (int k = 0; k < ttTableCount; ++k)
    if (!reference_->Has(k) && latest_->Has(k)) reference_->Tables[size_t(k)] = latest_->Tables[size_t(k)];
  Compare();
}

void ToneWatch::Compare() {
  for (const ToneChange &c : FindToneChanges(*latest_, *reference_, Options)) {
    bool known = false;
    // A change that overlaps one already reported widens that entry's tone range and is not logged
    // again.
    for (ToneChange &r : reported_) {
      if (!Overlaps(c, r)) continue;
      known = true;
      r.First = std::min(r.First, c.First), r.Last = std::max(r.Last, c.Last);
    }
    if (known) continue;
    reported_.push_back(c);
    const QString text = DescribeToneChange(c, reference_->Time);
    log_.LogMessage(text);
    if (ChangeFound) ChangeFound(text);
  }
}

uint32_t ToneWatch::PinLatest(const QString &name) {
  // A blank name, or no reading yet, stores nothing and returns 0.
  if (!latest_ || name.trimmed().isEmpty()) return 0;
  // An id of 0, or one no longer in the history, means the latest reading is not stored.
  if (latest_->Id != 0 && history_->Find(latest_->Id)) {
    history_->Pin(latest_->Id, name.trimmed());
    return latest_->Id;
  }
  // Otherwise a copy marked only as pinned is added, and its id is given to the latest reading so
  // that a second pin finds that entry.
  ToneReading r = *latest_;
  r.Moments = tmPinned;
  r.Name = name.trimmed();
  latest_->Id = history_->Add(r);
  return latest_->Id;
}

}  // namespace quellar
