/*
 * Keeps one slot per compared chart (SNR, QLN, HLog), each holding the chosen comparison and the
 * id of the reading last handed to that chart. Set and Refresh run Apply, which uses Lookup to
 * turn a choice into a stored reading id from the watch's history, then decodes that reading only
 * when the id changes or the chart has lost its reference. Choices builds the list the user picks
 * from, and PinLatest pins through the watch and then refreshes every slot. SaveComparisonPNG
 * copies the live SNR chart's looks and values into a private chart and draws it against the SNR
 * slot's choice.
 */
#include "recording/tonecompare.h"

#include <utility>

#include "charts/tonecharts.h"
#include "history/tonehistory.h"
#include "recording/tonewatch.h"

namespace quellar {

ToneCompare::ToneCompare(ToneCharts &charts, ToneWatch &watch, const Clock &clock)
    : watch_(watch),
      charts_(charts),
      comparison_(std::make_unique<TLinediagchart>(clock)),
      slots_{ChartSlot{ttSNR, &charts.SNRchart, {}}, ChartSlot{ttQLN, &charts.QLNchart, {}},
             ChartSlot{ttHLog, &charts.HLogchart, {}}} {}

ToneCompare::~ToneCompare() = default;

// A linear search over the three slots; nullptr for any other kind, which Set, Get and ReferenceId
// treat as nothing to do.
const ToneCompare::ChartSlot *ToneCompare::Slot(int kind) const {
  for (const ChartSlot &s : slots_)
    if (s.kind == kind) return &s;
  return nullptr;
}

// The non-const overload reuses the const search; the cast only removes the const that the shared
// search added to this object's own slots.
ToneCompare::ChartSlot *ToneCompare::Slot(int kind) {
  return const_cast<ChartSlot *>(std::as_const(*this).Slot(kind));
}

void ToneCompare::Set(int kind, const ToneComparison &comparison) {
  ChartSlot *s = Slot(kind);
  // An unchanged comparison returns early, so setting the same choice again does not decode the
  // reading again.
  if (!s || s->comparison == comparison) return;
  s->comparison = comparison;
  s->chart->SetDifference(comparison.Difference);
  // Clearing the id makes Apply skip its same-reading shortcut, so the chart gets its reference
  // again even when the new choice names the same reading.
  s->id = 0;  // looked up afresh
  Apply(*s);
}

ToneComparison ToneCompare::Get(int kind) const {
  const ChartSlot *s = Slot(kind);
  return s ? s->comparison : ToneComparison{};
}

void ToneCompare::Refresh() {
  for (ChartSlot &s : slots_) Apply(s);
}

uint32_t ToneCompare::Lookup(const ToneComparison &c) const {
  const ToneHistory &h = watch_.History();
  const std::optional<ToneReading> &latest = watch_.Latest();
  // Times are in days, so HourAgo passes 1/24 (about 0.0417) and gets the newest entry at or
  // before the latest reading's time minus one hour; 0 while there is no latest reading.
  const auto ago = [&](double days) -> uint32_t {
    if (!latest) return 0;
    const ToneHistory::Entry *e = h.AtOrBefore(latest->Time - days);
    return e ? e->Id : 0;
  };
  switch (c.With) {
    case CompareWith::None: return 0;
    case CompareWith::RecordingStart: {
      // The watch's reference wins when it was stored (nonzero id); otherwise the newest entry
      // marked as a recording start is used.
      const auto &ref = watch_.Reference();
      if (ref && ref->Id) return ref->Id;
      const ToneHistory::Entry *e = h.Newest(tmRecordingStart);
      return e ? e->Id : 0;
    }
    case CompareWith::BeforeResync: {
      // Whichever of the two marks is newest: when that entry lacks the resync mark, no resync has
      // happened since the recording started and nothing is compared.
      const ToneHistory::Entry *resync = h.Newest(tmResync | tmRecordingStart);
      if (!resync || !(resync->Moments & tmResync)) return 0;
      uint32_t before = 0;
      // Keeps the last entry, in stored order, whose id is below that of the resync reading.
      for (const ToneHistory::Entry &e : h.Entries())
        if (e.Id < resync->Id) before = e.Id;
      return before;
    }
    case CompareWith::HourAgo: return ago(1.0 / 24);
    case CompareWith::Yesterday: return ago(1);
    case CompareWith::WeekAgo: return ago(7);
    case CompareWith::MonthAgo: return ago(30);
    // A pinned or chosen reading that has since left the history gives 0.
    case CompareWith::Reading: return h.Find(c.ReadingId) ? c.ReadingId : 0;
  }
  // Reached only by a value outside the enumerators.
  return 0;
}

void ToneCompare::Apply(ChartSlot &s) {
  const uint32_t id = Lookup(s.comparison);
  if (id == 0) {
    s.id = 0;
    s.chart->ClearReference();
    return;
  }
  if (id == s.id && s.chart->HasReference()) return;  // decoded once per change of reading
  std::optional<ToneReading> r = watch_.History().Reading(id);
  // A reading without this chart's table, such as one taken before QLN was read, is handled as no
  // reading at all.
  if (!r || !r->Has(s.kind)) {
    s.id = 0;
    s.chart->ClearReference();
    return;
  }
  s.id = id;
  s.time = r->Time;
  s.chart->SetReference(r->Tables[size_t(s.kind)], r->Time);
}

std::vector<CompareChoice> ToneCompare::Choices() const {
  std::vector<CompareChoice> out{
      {QStringLiteral("None"), {CompareWith::None}},
      {QStringLiteral("Start of this recording"), {CompareWith::RecordingStart}},
      {QStringLiteral("Before the last resync"), {CompareWith::BeforeResync}},
      {QStringLiteral("1 hour ago"), {CompareWith::HourAgo}},
      {QStringLiteral("Yesterday"), {CompareWith::Yesterday}},
      {QStringLiteral("7 days ago"), {CompareWith::WeekAgo}},
      {QStringLiteral("30 days ago"), {CompareWith::MonthAgo}},
  };
  const std::vector<ToneHistory::Entry> &entries = watch_.History().Entries();
  // Pinned readings come first, newest first, by walking the entries from the back.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->Moments & tmPinned)
      out.push_back({QStringLiteral("Pinned: %1").arg(it->Name), {CompareWith::Reading, it->Id}});
  // Every entry follows, pinned ones included, newest first; the time text is cut to its first 17
  // characters.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    out.push_back({QStringLiteral("%1 (%2)").arg(FormatDateTime(it->Time).left(17), ToneMomentText(it->Moments)),
                   {CompareWith::Reading, it->Id}});
  return out;
}

bool ToneCompare::SaveComparisonPNG(const QString &file) {
  const TLinediagchart &snr = charts_.SNRchart;
  TLinediagchart &c = *comparison_;
  c.SetGraphType(TLinediagchart::gtSNR);
  c.SetSize(snr.Width(), snr.Height());
  c.SetScaleSnap(snr.ScaleSnap());
  c.SetSnapWidth(snr.SnapWidth());
  c.SetSnapHeight(snr.SnapHeight());
  c.SetYMin(-100), c.SetYMax(snr.YMax()), c.SetYMin(snr.YMin());  // each is taken only below / above the other
  c.SetUpColour(snr.UpColour()), c.SetDownColour(snr.DownColour()), c.SetOtherColour(snr.OtherColour());
  c.SetLinediagchartColour(snr.LinediagchartColour()), c.SetGraphColour(snr.GraphColour());
  c.SetReferenceColour(snr.ReferenceColour());
  c.SetGraphThickness(snr.GraphThickness());
  c.SetVDSL2(snr.VDSL2());
  c.SetShowLegend(true);
  c.SetVersionString(snr.VersionString());
  c.SetTonesperpixel(snr.Tonesperpixel());
  c.SetFirstTone(0);
  for (int i = 0; i < 8; ++i) c.SetUpBand(i, snr.Bands().Up[size_t(i)]), c.SetDownBand(i, snr.Bands().Down[size_t(i)]);
  for (int t = 0; t < kToneSlots; ++t) c.SetToneValue(t, snr.GetToneValue(t));
  // The copy is told it was updated only when the SNR chart holds data, up to that chart's highest
  // reported tone.
  if (snr.DataPresent()) c.DataUpdated(snr.ReportedHighestTone());
  ToneComparison with = Get(ttSNR);
  if (with.With == CompareWith::None) with.With = CompareWith::RecordingStart;
  const uint32_t id = Lookup(with);
  std::optional<ToneReading> r;
  if (id) r = watch_.History().Reading(id);
  if (r && r->Has(ttSNR))
    c.SetReference(r->Tables[size_t(ttSNR)], r->Time);
  else
    c.ClearReference();
  return c.SaveToPNG(file);
}

uint32_t ToneCompare::PinLatest(const QString &name) {
  // A nonzero id means something was pinned, so every slot is looked up again, since a choice
  // naming that reading may now resolve.
  const uint32_t id = watch_.PinLatest(name);
  if (id) Refresh();
  return id;
}

}  // namespace quellar
