/*
 * Sets up the line's time graphs. The constructor gives each chart the shared starting values
 * through Designer, or through Counter for the general counter charts, and then applies that
 * chart's own clipping, value limits or log scale. All() gathers the charts into one array, so
 * ResetGraphs can clear each one and restore its starting MaxYValue.
 */
#include "charts/linecharts.h"

namespace quellar {

namespace {

// The values every time graph starts with.
void Designer(TLinechart &c, TLinechartType type, TColor up = colours::Green, TColor down = colours::Red) {
  // Calls made after Designer in the constructor override these values, so any per-chart setting
  // must come after this call.
  c.SetChartType(type);
  c.SetSnapHeight(400);
  c.SetSnapWidth(600);
  c.SetYOffset(65);
  c.SetGraphColour(colours::LightYellow);
  c.SetUpColour(up);
  c.SetDownColour(down);
  c.SetAutoscale(true);
}

// With blackCurves both directions are drawn in black; otherwise Designer's green up and red down
// colours apply.
void Counter(TLinechart &c, const char *caption, bool blackCurves) {
  if (blackCurves)
    Designer(c, ltGeneral, colours::Black, colours::Black);
  else
    Designer(c, ltGeneral);
  c.SetYCaption(QString::fromLatin1(caption));
}

}  // namespace

LineCharts::LineCharts(const Clock &clock)
    : Marginchart(clock),
      Speedchart1(clock),
      Swapsperminchart(clock),
      CRCchart(clock),
      FECchart(clock),
      SESchart(clock),
      rtxtxChart(clock),
      rtxcChart(clock),
      rtxucChart(clock),
      LEFTRSChart(clock),
      OHFErrChart(clock),
      RSCorrchart(clock),
      TrafficperminChart(clock) {
  Designer(Marginchart, ltMargin);
  Marginchart.SetUseClipping(true);

  Designer(Speedchart1, ltSpeed);
  Speedchart1.SetMaxYValue(10000);

  Designer(Swapsperminchart, ltSwap);
  Swapsperminchart.SetUseClipping(true);

  Designer(CRCchart, ltCRC);
  CRCchart.SetUseClipping(true);
  CRCchart.SetMinYValue(0.1f);

  Designer(FECchart, ltFEC);
  FECchart.SetUseClipping(true);
  FECchart.SetClipValue(100);
  FECchart.SetMaxYValue(100);

  Designer(SESchart, ltSES, colours::Black, colours::Black);

  Counter(rtxtxChart, "rtx_tx", true);
  Counter(rtxcChart, "rtx_c", true);
  Counter(rtxucChart, "rtx_uc", true);
  Counter(LEFTRSChart, "LEFTRS", true);
  Counter(OHFErrChart, "OHFErr", false);
  OHFErrChart.SetUseClipping(true);
  OHFErrChart.SetMinYValue(0.1f);
  Counter(RSCorrchart, "RSCorr", false);
  RSCorrchart.SetUseClipping(true);
  RSCorrchart.SetClipValue(100);
  RSCorrchart.SetMaxYValue(100);

  Designer(TrafficperminChart, ltTraffic);
  TrafficperminChart.SetLogYScale(true);
}

std::array<TLinechart *, LineCharts::kCount> LineCharts::All() {
  return {&Marginchart, &Speedchart1, &Swapsperminchart, &CRCchart,    &FECchart,   &SESchart,          &rtxtxChart,
          &rtxcChart,   &rtxucChart,  &LEFTRSChart,      &OHFErrChart, &RSCorrchart, &TrafficperminChart};
}

void LineCharts::ResetGraphs() {
  for (TLinechart *c : All()) {
    c->Clear();
    // FECchart and RSCorrchart, given 100 in the constructor, also come back to 10 here.
    c->SetMaxYValue(c == &Swapsperminchart ? 20.0f : c == &Speedchart1 ? 10000.0f : 10.0f);
  }
}

}  // namespace quellar
