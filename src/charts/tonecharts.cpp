/*
 * Builds the five per-tone charts with fixed starting values, and passes zoom and band plan
 * changes on to all of them together.
 */
#include "charts/tonecharts.h"

namespace quellar {

namespace {
constexpr TColor kPurple = RgbToColour(128, 0, 128);
constexpr TColor kBlue = RgbToColour(0, 0, 255);

// Bit charts start at 0..20 bits in steps of 2, zoom step 1, 4095 as the reported maximum and a
// 600 x 400 snapshot; only the type and the other and SNR colours differ.
void Designer(TBitchart &c, TBitchart::TBitchartType type, TColor other, TColor snr) {
  c.SetBitchartType(type);
  c.SetYMax(20);
  c.SetYIncrement(2);
  c.SetYMin(0);
  c.SetTonesperpixel(1);
  c.SetMaxreported(4095);
  c.SetUpColour(colours::Green);
  c.SetDownColour(colours::Red);
  c.SetOtherColour(other);
  c.SetSNRColour(snr);
  c.SetBitchartColour(colours::White);
  c.SetGraphColour(colours::LightYellow);
  c.SetSnapHeight(400);
  c.SetSnapWidth(600);
}

// Line charts start with tone 511 as their last and zoom step 1; QLN, HLog and SNR differ only in
// type and other colour.
void Designer(TLinediagchart &c, TLinediagchart::TGraphType type, TColor other) {
  c.SetGraphType(type);
  c.SetLastTone(511);
  c.SetTonesperpixel(1);
  c.SetLinediagchartColour(colours::White);
  c.SetGraphColour(colours::LightYellow);
  c.SetUpColour(colours::Green);
  c.SetDownColour(colours::Red);
  c.SetOtherColour(other);
}
}  // namespace

ToneCharts::ToneCharts(const Clock &clock)
    : Bitchart1(clock), Bitswapchart(clock), QLNchart(clock), HLogchart(clock), SNRchart(clock) {
  Designer(Bitchart1, TBitchart::btBitloading, kBlue, kPurple);
  Designer(Bitswapchart, TBitchart::btBitswap, colours::Black, colours::Black);
  Designer(QLNchart, TLinediagchart::gtQLN, kPurple);
  Designer(HLogchart, TLinediagchart::gtHLog, colours::Black);
  Designer(SNRchart, TLinediagchart::gtSNR, kBlue);
}

void ToneCharts::SetTonesperpixel(int v) {
  for (TBitchart *c : BitCharts()) c->SetTonesperpixel(v);
  for (TLinediagchart *c : DiagCharts()) c->SetTonesperpixel(v);
}

void ToneCharts::SetBands(const TonePlan &plan) {
  for (int i = 0; i < 8; ++i) {
    // Up[i] and Down[i] go to index i on every chart; the comma joins the two calls into one
    // statement per chart.
    for (TBitchart *c : BitCharts()) c->SetUpBand(i, plan.Up[size_t(i)]), c->SetDownBand(i, plan.Down[size_t(i)]);
    for (TLinediagchart *c : DiagCharts()) c->SetUpBand(i, plan.Up[size_t(i)]), c->SetDownBand(i, plan.Down[size_t(i)]);
  }
}

void ToneCharts::ResetGraphs() {
  SNRchart.SetYMax(70);
  SNRchart.SetYMin(-20);
}

}  // namespace quellar
