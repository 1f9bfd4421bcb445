/*
 * Turns the stored setting values into the option structs and chart properties that the modem
 * login, sampling cycle, charts, snapshots, uploads, alerts and web pages read. Most functions
 * copy fields one to one. The others derive values: hours per page from hours plus days, samples
 * per minute from the sample rate, the statistics format from the Thomson box and the command
 * tool, and the web refresh period. The ...FromSettings functions return a fresh struct, while the
 * Apply... functions write into an existing object or chart set. The functions keep no state of
 * their own between calls.
 */
#include "recording/settingsbridge.h"

#include <algorithm>

#include "common/safetext.h"
#include "records/graphdata.h"

namespace quellar {

// Both router addresses are trimmed, so a stray space typed around an address does not reach the
// login. Every other text field is copied unchanged. UseSsh is true only when TransportBox equals
// kTransportSsh; any other transport value means no SSH.
ModemProfile ProfileFromSettings(const SettingValues &v) {
  ModemProfile p;
  p.IPedit = v.IPedit.trimmed();
  p.PortEdit = v.PortEdit;
  p.Nameedit = v.Nameedit;
  p.Passwordedit = v.Passwordedit;
  p.Secondstage = v.Secondstage;
  p.Shellcommand = v.Shellcommand;
  p.Commandbox = v.Commandbox;
  p.CustomPrefixEdit = v.CustomPrefixEdit;
  p.ThomBox = v.ThomBox;
  p.IsHG622Box = v.IsHG622Box;
  p.UseSsh = v.TransportBox == kTransportSsh;
  p.SSHKeyFileEdit = v.SSHKeyFileEdit;
  p.Annexm = v.Annexm;
  p.SpecialLogin = v.SpecialLogin;
  p.SIPEdit = v.SIPEdit.trimmed();
  p.SPortEdit = v.SPortEdit;
  p.SCommandBox = v.SCommandBox;
  p.SAnnexM = v.SAnnexM;
  p.InsertDelayBox = v.InsertDelayBox;
  p.DelayTimeEdit = v.DelayTimeEdit;
  // The ten prompts and the ten responses are listed in the same order, so the prompt and the
  // response at the same position form a pair.
  p.Prompt = {v.Prompt1, v.Prompt2, v.Prompt3, v.Prompt4, v.Prompt5,
              v.Prompt6, v.Prompt7, v.Prompt8, v.Prompt9, v.Prompt10};
  p.Response = {v.Response1, v.Response2, v.Response3, v.Response4, v.Response5,
                v.Response6, v.Response7, v.Response8, v.Response9, v.Response10};
  return p;
}

// Returns an empty string when the details can be used, or else the message to show. With
// SpecialLogin set, the address and tool come from the S-fields; otherwise they come from the main
// fields. For example, an IP of "  " trims to empty and gives the first message.
QString LoginProblem(const SettingValues &v) {
  const bool special = v.SpecialLogin;
  const QString address = (special ? v.SIPEdit : v.IPedit).trimmed();
  const int tool = special ? v.SCommandBox : v.Commandbox;
  if (address.isEmpty() || tool == kToolNotConfigured)
    return QStringLiteral("Please enter the modem/router IP address and other login details as needed");
  // The login name and password are sent as lines: a line break would send a command.
  if (!special && (HasControlCharacter(v.Nameedit) || HasControlCharacter(v.Passwordedit)))
    return ControlCharacterRefusal(QStringLiteral("The modem/router login name or password"));
  return {};
}

MonitorItems MonitorItemsFromSettings(const SettingValues &v) {
  MonitorItems m;
  m.DoBitloading = v.DoBitloading;
  m.DoBitswaps = v.DoBitswaps;
  m.DoSNRpertone = v.DoSNRpertone;
  m.DoQLN = v.DoQLN;
  m.DoHlog = v.DoHlog;
  m.DoSignalAttn = v.DoSignalAttn;
  m.DoFirmware = v.DoFirmware;
  m.DoVendor = v.DoVendor;
  m.DoSysuptime = v.DoSysuptime;
  m.DoVectoring = v.DoVectoring;
  return m;
}

// The values are copied without clamping, so any range the cycle expects must already hold in the
// stored settings.
SampleCycleOptions CycleOptionsFromSettings(const SettingValues &v) {
  SampleCycleOptions o;
  o.SampleRateEdit = v.SampleRateEdit;
  o.Synchronise = v.Synchronise;
  o.PauseBox = v.PauseBox;
  o.RestartBox = v.RestartBox;
  o.RestartEdit = v.RestartEdit;
  o.DiagnosticsBox = v.DiagnosticsBox;
  o.DoUploadData = v.DoUploadData;
  o.DoSaveData = v.DoSaveData;
  return o;
}

// Page length in hours is TimeperpageEdit + 24 × DaysPerPageEdit; for example, 6 hours and 2 days
// gives 54. The per-minute rate is 60 divided by the sample rate: a 30 s rate gives 2.0 and a 10 s
// rate gives 6.0. Clamping the rate to at least 1 keeps a zero from dividing.
void ApplyChartSettings(const SettingValues &v, LineCharts &c) {
  const int hours = v.TimeperpageEdit + 24 * v.DaysPerPageEdit;
  const float perMinute = 60.0f / float(std::max(1, v.SampleRateEdit));
  for (TLinechart *chart : c.All()) {
    // The value is raised to at least 1 before it is narrowed to uint16_t, so a zero or negative
    // total never reaches the chart.
    chart->SetHoursperpage(uint16_t(std::max(1, hours)));
    chart->SetGraphThickness(uint16_t(v.ThicknessEdit));
    chart->SetLegendPosition(v.LegendLeft ? TLinechart::lplLeft : TLinechart::lplRight);
    chart->SetGraphColour(TColor(v.Graphcolour));
    chart->SetScaleSnap(v.ScaleBox);
    chart->SetSnapHeight(v.HeightEdit);
    chart->SetSnapWidth(v.WidthEdit);
    chart->SetFont(v.FontButton);
  }
  // The curves keep their designer colours where they are black (SES and retransmissions).
  for (TLinechart *chart : {&c.Marginchart, &c.Speedchart1, &c.Swapsperminchart, &c.CRCchart, &c.FECchart,
                            &c.OHFErrChart, &c.RSCorrchart, &c.TrafficperminChart}) {
    chart->SetUpColour(TColor(v.Upcolour));
    chart->SetDownColour(TColor(v.Downcolour));
  }

  // Each chart is paired with its Hide box; a checked box turns the legend off.
  const std::pair<TLinechart *, bool> legends[] = {
      {&c.Marginchart, v.MHideLegend},   {&c.Speedchart1, v.SHideLegend},     {&c.Swapsperminchart, v.PMHideLegend},
      {&c.CRCchart, v.CHideLegend},      {&c.SESchart, v.SESHideLegend},      {&c.FECchart, v.FHideLegend},
      {&c.TrafficperminChart, v.UHideLegend}, {&c.LEFTRSChart, v.LEFTRSHideLegend}, {&c.rtxtxChart, v.rtxtxHideLegend},
      {&c.rtxcChart, v.rtxcHideLegend},  {&c.rtxucChart, v.rtxucHideLegend}};
  for (auto [chart, hide] : legends) chart->SetShowLegend(!hide);

  // The margin graph follows the data, or shows the fixed range of the two fields.
  c.Marginchart.SetAutoscale(v.AutoscaleBox);
  // Clipping on the margin graph follows the autoscale box, so a fixed range is drawn without
  // clipping.
  c.Marginchart.SetUseClipping(v.AutoscaleBox);
  if (v.AutoscaleBox) {
    // When autoscaling, only the floor is pinned at zero, and the stored fixed range is left
    // unused.
    c.Marginchart.SetMinYValue(0.0f);
  } else {
    c.Marginchart.SetMaxYValue(float(v.MaxYEdit));
    c.Marginchart.SetMinYValue(float(v.MinYEdit));
  }

  // Each row links an error graph to its clip level, its clipping switch, its log scale and its
  // per-sample switch, so that one loop can apply all of them.
  struct ErrorChart {
    TLinechart *chart;
    int clip;
    bool useClipping, logY, perSample;
  };
  const ErrorChart errors[] = {
      {&c.CRCchart, v.CRCClip, v.CEnableClippingBox, v.CRCLogY, v.PerSampleBoxC},
      {&c.FECchart, v.FECClip, v.FEnableClippingBox, v.FECLogY, v.PerSampleBoxF},
      {&c.LEFTRSChart, v.LEFTRSClip, v.LEFTRSEnableClippingBox, v.LEFTRSLogY, v.PerSampleBoxLEFTRS},
      {&c.rtxtxChart, v.rtxtxClip, v.rtxtxEnableClippingBox, v.rtxtxLogY, v.PerSampleBoxrtxtx},
      {&c.rtxcChart, v.rtxcClip, v.rtxcEnableClippingBox, v.rtxcLogY, v.PerSampleBoxrtxc},
      {&c.rtxucChart, v.rtxucClip, v.rtxucEnableClippingBox, v.rtxucLogY, v.PerSampleBoxrtxuc},
      {&c.SESchart, v.SESClip, v.SESEnableClippingBox, v.SESLogY, v.PerSampleBoxSES},
      {&c.OHFErrChart, v.OHFErrClip, v.OEnableClippingBox, v.OHFErrLogY, v.PerSampleBoxO},
      {&c.RSCorrchart, v.RSCorrClip, v.REnableClippingBox, v.RSCorrLogY, v.PerSampleBoxR},
  };
  for (const ErrorChart &e : errors) {
    e.chart->SetClipValue(float(e.clip));
    e.chart->SetUseClipping(e.useClipping);
    e.chart->SetLogYScale(e.logY);
    e.chart->SetPerSample(e.perSample);
    // A per-sample graph counts one sample per minute; every other graph uses the rate derived
    // from the sample period, for example 2.0 at 30 s.
    e.chart->SamplesPerMinute = e.perSample ? 1.0f : perMinute;
  }
  // These two charts get only a clip level here. The margin chart's clipping switch was set from
  // the autoscale box above, and the swaps chart's switch is not set in this function.
  c.Marginchart.SetClipValue(float(v.MarginClip));
  c.Swapsperminchart.SetClipValue(float(v.PMClip));
  c.Speedchart1.SetLogYScale(v.ConnspeedLogY);
  c.Speedchart1.SetShowMaxUp(v.ShowMaxUpBox);
  c.Speedchart1.SetShowMaxDown(v.ShowMaxDownBox);
}

// Page hours are worked out as in ApplyChartSettings. The band loop reads colours[b] for each b
// below kBands, so kBands must not exceed the five colour fields.
void ApplyBandChartSettings(const SettingValues &v, BandCharts &c) {
  const int hours = v.TimeperpageEdit + 24 * v.DaysPerPageEdit;
  const int colours[] = {v.Colour0, v.Colour1, v.Colour2, v.Colour3, v.Colour4};
  for (TSNRMperband *chart : c.All()) {
    chart->SetHoursperpage(uint16_t(std::max(1, hours)));
    chart->SetGraphThickness(uint16_t(v.ThicknessEdit));
    chart->SetLegendPosition(v.LegendLeft ? TSNRMperband::lppLeft : TSNRMperband::lppRight);
    chart->SetGraphColour(TColor(v.Graphcolour));
    chart->SetScaleSnap(v.ScaleBox);
    chart->SetSnapHeight(v.HeightEdit);
    chart->SetSnapWidth(v.WidthEdit);
    chart->SetFont(v.FontButton);
    for (int b = 0; b < TSNRMperband::kBands; ++b) chart->SetBandColour(b, TColor(colours[b]));
  }
  c.SNRMpbChartup.SetShowLegend(!v.SpBHideLegendUp);
  c.SNRMpbChartdown.SetShowLegend(!v.SpBHideLegendDown);
}

BandParamsOptions BandParamsOptionsFromSettings(const SettingValues &v) {
  BandParamsOptions o;
  o.ThomBox = v.ThomBox;
  // The format is taken from StatsFormatFromSettings, so a checked Thomson box gives Phx = false
  // even when the tool is adslphxcmd.
  o.Phx = StatsFormatFromSettings(v) == sfPhx;
  o.LoggingButton = v.LoggingButton;
  return o;
}

// The Thomson box is checked first and overrides the tool. After that, only adslphxcmd selects
// Phx; any other tool, including an unset one, gives Broadcom.
StatsFormat StatsFormatFromSettings(const SettingValues &v) {
  if (v.ThomBox) return sfThomson;
  if (v.Commandbox == kToolAdslphxcmd) return sfPhx;
  return sfBroadcom;
}

// Each tab's object name is paired with whether the tab is shown, in the fixed order of the table.
// The SNR tab needs per-tone SNR to be recorded and also shown separately; otherwise it stays
// hidden.
std::vector<std::pair<QString, bool>> PageVisibility(const SettingValues &v) {
  const std::pair<const char *, bool> pages[] = {
      {"EventlogTab", v.EventlogBox},    {"SNRMTab", v.DoMargin},
      {"SNRTab", v.DoSNRpertone && v.SNRseparate},
      {"SNRMperbandTab", v.DoSNRMperband},
      {"SpeedTab", v.DoSpeed},           {"BitloadingTab", v.DoBitloading}, {"BitswapTab", v.DoBitswaps},
      {"Swapspermintab", v.DoSwapspermin}, {"CRCTab", v.DoCRC},            {"FECTab", v.DoFEC},
      {"SEStab", v.DoSES},               {"ESTab", v.DoES},                {"AveragesTab1", v.DoAverages},
      {"QLNTab", v.DoQLN},               {"HLogTab", v.DoHlog}};
  std::vector<std::pair<QString, bool>> out;
  for (auto [page, shown] : pages) out.emplace_back(QString::fromLatin1(page), shown);
  return out;
}

CustomCommandOptions CustomCommandOptionsFromSettings(const SettingValues &v) {
  CustomCommandOptions o;
  o.Page.Command = {v.CommandEdit1, v.CommandEdit2, v.CommandEdit3, v.CommandEdit4};
  // Each of the four include texts becomes its own set of occasion boxes, at the same position as
  // its command.
  o.Page.Include = {OccasionBoxesFromText(v.CommandInclude1), OccasionBoxesFromText(v.CommandInclude2),
                    OccasionBoxesFromText(v.CommandInclude3), OccasionBoxesFromText(v.CommandInclude4)};
  o.EventLogButton = v.EventLogButton;
  o.CommandHours = v.CommandHours;
  o.CommandMinutes = v.CommandMinutes;
  return o;
}

// Only the listed fields are written; anything else in the options object keeps its value.
// SaveEventLogAfter is read from SaveAfterEventBox.
void ApplySnapshotSettings(const SettingValues &v, SnapshotOptions &o) {
  o.SnapDirEdit = v.SnapDirEdit;
  o.Dateorder = v.Dateorder;
  o.DailyBox = v.DailyBox;
  o.CategoryBox = v.CategoryBox;
  o.DoUploadSS = v.DoUploadSS;
  o.LogNumber = v.LogNumber;
  o.SaveEventLogAfter = v.SaveAfterEventBox;
}

void ApplyUploadSettings(const SettingValues &v, UploadOptions &o) {
  o.DoUploadData = v.DoUploadData;
  o.DoUploadWS = v.DoUploadWS;
  o.DoUploadSS = v.DoUploadSS;
  o.WSUploadRate = v.WSUploadRate;
  // The three destinations take their seven fields in the same order: URL, directory, user name,
  // password, port, security and CA file.
  o.DataStore = {v.DSUploadURL, v.DSUploadDir, v.DSUploadUsername, v.DSUploadPassword, v.DSFTPPort, v.DSSecurity,
                 v.DSCAFileEdit};
  o.Webserver = {v.WSUploadURL, v.WSUploadDir, v.WSUploadUsername, v.WSUploadPassword, v.WSFTPPort, v.WSSecurity,
                 v.WSCAFileEdit};
  o.Snapshots = {v.SSUploadURL, v.SSUploadDir, v.SSUploadUsername, v.SSUploadPassword, v.SSFTPPort, v.SSSecurity,
                 v.SSCAFileEdit};
}

AlertOptions AlertOptionsFromSettings(const SettingValues &v) {
  AlertOptions o;
  o.SendEventLogBox = v.SendEventLogBox;
  o.SNRMEmailBox = v.SNRMEmailBox;
  o.CRCEmailBox = v.CRCEmailBox;
  o.FECEmailBox = v.FECEmailBox;
  o.ESEmailBox = v.ESEmailBox;
  o.FTPEmailBox = v.FTPEmailBox;
  o.ResyncEmailBox = v.ResyncEmailBox;
  o.SNRMAlertBox = v.SNRMAlertBox;
  o.SNRMTriggerEdit = v.SNRMTriggerEdit;
  o.SNRMReturnBox = v.SNRMReturnBox;
  o.SNRMReturnEdit = v.SNRMReturnEdit;
  o.CRCRiseBox = v.CRCRiseBox;
  o.FECRiseBox = v.FECRiseBox;
  o.ESRiseBox = v.ESRiseBox;
  o.CRCTriggerEdit = v.CRCTriggerEdit;
  o.FECTriggerEdit = v.FECTriggerEdit;
  o.ESTriggerEdit = v.ESTriggerEdit;
  o.CRCPerMinuteBox = v.CRCPerMinuteBox;
  o.FECPerMinuteBox = v.FECPerMinuteBox;
  o.KeepTriggersBox = v.KeepTriggersBox;
  // Any SNRMOption other than Up or Down, including an unexpected value, maps to Either.
  switch (v.SNRMOption) {
    case MarginWatch::Up: o.SNRMOption = AlertOptions::Watch::Up; break;
    case MarginWatch::Down: o.SNRMOption = AlertOptions::Watch::Down; break;
    default: o.SNRMOption = AlertOptions::Watch::Either; break;
  }
  o.FTPFailBox = v.FTPFailBox;
  o.ResyncBox = v.ResyncBox;
  o.ToneChangeBox = v.ToneChangeBox;
  o.ToneChangeEmailBox = v.ToneChangeEmailBox;
  o.EmailAddressEdit = v.EmailAddressEdit;
  o.EmailSubjectEdit = v.EmailSubjectEdit;
  o.LineName = v.LineNameEdit;
  o.SMTPServerEdit = v.SMTPServerEdit;
  o.SMTPUsernameEdit = v.SMTPUsernameEdit;
  o.EmailFromEdit = v.EmailFromEdit;
  o.SMTPPortEdit = v.SMTPPortEdit;
  // Any encryption type other than implicit SSL or STARTTLS maps to no encryption.
  switch (v.EncryptionType) {
    case MailEncryption::ImplicitSsl: o.EncryptionType = AlertOptions::Encryption::Ssl; break;
    case MailEncryption::StartTls: o.EncryptionType = AlertOptions::Encryption::StartTls; break;
    default: o.EncryptionType = AlertOptions::Encryption::None; break;
  }
  o.SMTPPasswordEdit = v.SMTPPasswordEdit;
  o.SMTPCAFileEdit = v.SMTPCAFileEdit;
  return o;
}

// Maps each trigger-level edit to its trigger. Trigger::Count is the answer for every other
// setting, meaning the setting is not a trigger level.
Trigger TriggerOfLevelText(SettingId id) {
  switch (id) {
    case SettingId::SNRMTriggerEdit: return Trigger::Snrm;
    case SettingId::SNRMReturnEdit: return Trigger::SnrmReturn;
    case SettingId::CRCTriggerEdit: return Trigger::Crc;
    case SettingId::FECTriggerEdit: return Trigger::Fec;
    case SettingId::ESTriggerEdit: return Trigger::Es;
    default: return Trigger::Count;
  }
}

ToneChangeOptions ToneChangeOptionsFromSettings(const SettingValues &v) {
  // The four values fill the struct in declaration order: SNR fall, QLN rise, HLog change, then
  // width.
  return {v.ToneSNRFallEdit, v.ToneQLNRiseEdit, v.ToneHLogChangeEdit, v.ToneWidthEdit};
}

ToneDataOptions ToneDataOptionsFromSettings(const SettingValues &v) {
  ToneDataOptions o;
  o.DoBitloading = v.DoBitloading;
  o.DoBitswaps = v.DoBitswaps;
  o.DoSNRpertone = v.DoSNRpertone;
  o.SNRwithbitloading = v.SNRwithbitloading;
  o.SNRseparate = v.SNRseparate;
  o.DoQLN = v.DoQLN;
  o.DoHlog = v.DoHlog;
  o.DoSignalAttn = v.DoSignalAttn;
  o.DoFirmware = v.DoFirmware;
  o.DoVendor = v.DoVendor;
  o.DoVectoring = v.DoVectoring;
  o.DoSysuptime = v.DoSysuptime;
  o.Annexm = v.Annexm;
  o.ThomBox = v.ThomBox;
  // The colours are stored as unsigned 32-bit values rather than TColor, so the tone data holds
  // plain numbers.
  o.Upcolour = uint32_t(v.Upcolour);
  o.Downcolour = uint32_t(v.Downcolour);
  return o;
}

void ApplyToneChartSettings(const SettingValues &v, ToneCharts &c) {
  c.SetTonesperpixel(-v.TonesperpxEdit);  // the slider runs from "Compress" to "Expand"
  const std::pair<TBitchart *, bool> bits[] = {{&c.Bitchart1, v.BHideLegend}, {&c.Bitswapchart, v.BsHideLegend}};
  for (auto [chart, hide] : bits) {
    chart->SetShowLegend(!hide);
    chart->SetLegendPosition(v.LegendLeft ? TBitchart::lpbLeft : TBitchart::lpbRight);
    chart->SetUpColour(TColor(v.Upcolour));
    chart->SetDownColour(TColor(v.Downcolour));
    chart->SetGraphColour(TColor(v.Graphcolour));
    chart->SetScaleSnap(v.ScaleBox);
    chart->SetSnapHeight(v.HeightEdit);
    chart->SetSnapWidth(v.WidthEdit);
    chart->SetFont(v.FontButton);
  }
  // The SNR overlay is drawn on the bitloading chart only when per-tone SNR is recorded and also
  // set to be shown with bitloading.
  c.Bitchart1.SetDoSNRpertone(v.DoSNRpertone && v.SNRwithbitloading);
  c.Bitchart1.SetSNRColour(TColor(v.SNRColour));
  const std::pair<TLinediagchart *, bool> diags[] = {
      {&c.QLNchart, v.QLNHideLegend}, {&c.HLogchart, v.HLogHideLegend}, {&c.SNRchart, v.SNRHideLegend}};
  for (auto [chart, hide] : diags) {
    chart->SetShowLegend(!hide);
    chart->SetLegendPosition(v.LegendLeft ? TLinediagchart::lpldLeft : TLinediagchart::lpldRight);
    // The diagnostic charts get the thickness without the uint16_t narrowing used for the line
    // charts.
    chart->SetGraphThickness(v.ThicknessEdit);
    chart->SetUpColour(TColor(v.Upcolour));
    chart->SetDownColour(TColor(v.Downcolour));
    chart->SetGraphColour(TColor(v.Graphcolour));
    chart->SetScaleSnap(v.ScaleBox);
    chart->SetSnapHeight(v.HeightEdit);
    chart->SetSnapWidth(v.WidthEdit);
    chart->SetFont(v.FontButton);
  }
}

// Gathers the name of every box the snapshot runs consult, taking fixed names plus those in the
// graph, text-page and graph-data tables. Because a set is used, a name listed twice is checked
// only once.
void ApplySnapshotRunSettings(const SettingValues &v, SnapshotRunOptions &o) {
  QSet<QString> names = {QLatin1String(kSnapallBox), QLatin1String(kSnapAllConfiguredBox),
                         QStringLiteral("EventLogText"), QStringLiteral("PlannedEventsBox")};
  for (const SnapshotGraph &g : SnapshotGraphs()) names << QLatin1String(g.showOption) << QLatin1String(g.autosave);
  for (const AutoTextPage &t : AutoTextPages()) names << QLatin1String(t.autosave) << QLatin1String(t.needs);
  for (const GraphDataKind &k : GraphDataKinds()) names << QLatin1String(k.stopBox) << QLatin1String(k.exitBox);
  // Clearing the set first means a box switched off since the last call is not left marked as
  // checked.
  o.Checked.clear();
  for (const QString &name : names) {
    const std::optional<ComponentRef> ref = FindComponent(name);
    if (!ref || ref->role >= 0) continue;  // a box not (yet) among the settings stays off
    const bool on = ValueOf(v, ref->id).toBool();
    // A component whose role is kValue counts as checked when its setting is true. Any other
    // negative role counts as checked when its setting is false, so that box reads inverted.
    if (on == (ref->role == ComponentRef::kValue)) o.Checked.insert(name);
  }
  o.FirstAtTime = v.SnapshotTiming == SnapTiming::FirstAtTime;
  // A zero or negative interval is raised to one hour.
  o.IntervalHours = std::max(1, SnapshotIntervalHours(v));
  o.SnapshotHours = v.SnapshotHours;
  o.SnapshotMinutes = v.SnapshotMinutes;
  o.TrafficSnapView = static_cast<int>(v.TrafficSnapView);
  o.DeleteOlderBox = v.DeleteOlderBox;
  o.OlderDays = v.OlderDays;
}

// Reads the eight ES counters and time markers that StoreESState writes, so a stored state comes
// back field for field.
ESState ESStateFromSettings(const SettingValues &v) {
  ESState s;
  s.NewUp = v.EsNewUp, s.NewDown = v.EsNewDown;
  s.OldUp = v.EsOldUp, s.OldDown = v.EsOldDown;
  s.LastYear = v.EsLastYear, s.LastMonth = v.EsLastMonth, s.LastDay = v.EsLastDay, s.LastHour = v.EsLastHour;
  return s;
}

void StoreESState(const ESState &state, Settings &settings) {
  settings.SetEsNewUp(state.NewUp);
  settings.SetEsNewDown(state.NewDown);
  settings.SetEsOldUp(state.OldUp);
  settings.SetEsOldDown(state.OldDown);
  settings.SetEsLastYear(state.LastYear);
  settings.SetEsLastMonth(state.LastMonth);
  settings.SetEsLastDay(state.LastDay);
  settings.SetEsLastHour(state.LastHour);
}

}  // namespace quellar

namespace quellar {

// Each web item has a publish name and a show name, and an empty name is skipped. Unlike the
// snapshot boxes, only components with role kValue whose setting is true are marked checked; none
// read inverted.
void ApplyWebPagesSettings(const SettingValues &v, WebPagesOptions &o) {
  o.Port = v.WebserverPortEdit;
  o.Address = v.WebserverAddressEdit;
  o.WebserverBox = v.WebserverBox;
  o.WebserverSaveBox = v.WebserverSaveBox;
  o.MetricsBox = v.MetricsBox;
  o.CombinedPageBox = v.CombinedPageBox;
  o.DeleteOnDisableBox = v.DeleteOnDisableBox;
  o.AllActiveWeb = v.AllActiveWeb;
  o.AllConfiguredWeb = v.AllConfiguredWeb;
  o.AllTextWeb = v.AllTextWeb;
  o.Checked.clear();
  for (const WebItem &item : WebItems()) {
    for (const char *name : {item.publish, item.show}) {
      if (!*name) continue;
      const std::optional<ComponentRef> ref = FindComponent(QString::fromLatin1(name));
      if (ref && ref->role == ComponentRef::kValue && ValueOf(v, ref->id).toBool()) o.Checked.insert(QLatin1String(name));
    }
  }
}

// A custom period is returned as typed, with no clamping. Otherwise the period is 60 s when
// synchronising or uploading data, or else the sample rate, clamped to the refresh edit's range.
// For example, with Synchronise on and a 10 s rate, the result is 60 clamped to that range.
int WebRefreshPeriod(const SettingValues &v) {
  if (v.CustomRefreshBox) return v.RefreshPeriodEdit;
  const SettingDef &def = Def(SettingId::RefreshPeriodEdit);
  const int period = v.Synchronise || v.DoUploadData ? 60 : v.SampleRateEdit;
  return std::clamp(period, def.min, def.max);
}

}  // namespace quellar
