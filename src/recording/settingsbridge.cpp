#include "recording/settingsbridge.h"

namespace quellar {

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
  p.Annexm = v.Annexm;
  p.SpecialLogin = v.SpecialLogin;
  p.SIPEdit = v.SIPEdit.trimmed();
  p.SPortEdit = v.SPortEdit;
  p.SCommandBox = v.SCommandBox;
  p.SAnnexM = v.SAnnexM;
  p.InsertDelayBox = v.InsertDelayBox;
  p.DelayTimeEdit = v.DelayTimeEdit;
  p.Prompt = {v.Prompt1, v.Prompt2, v.Prompt3, v.Prompt4, v.Prompt5,
              v.Prompt6, v.Prompt7, v.Prompt8, v.Prompt9, v.Prompt10};
  p.Response = {v.Response1, v.Response2, v.Response3, v.Response4, v.Response5,
                v.Response6, v.Response7, v.Response8, v.Response9, v.Response10};
  return p;
}

QString LoginProblem(const SettingValues &v) {
  const bool special = v.SpecialLogin;
  const QString address = (special ? v.SIPEdit : v.IPedit).trimmed();
  const int tool = special ? v.SCommandBox : v.Commandbox;
  if (address.isEmpty() || tool == kToolNotConfigured)
    return QStringLiteral("Please enter the modem/router IP address and other login details as needed");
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

void ApplySnapshotSettings(const SettingValues &v, SnapshotOptions &o) {
  o.SnapDirEdit = v.SnapDirEdit;
  o.Dateorder = v.Dateorder;
  o.DailyBox = v.DailyBox;
  o.CategoryBox = v.CategoryBox;
  o.DoUploadSS = v.DoUploadSS;
  o.LogNumber = v.LogNumber;
  o.SaveEventLogAfter = v.SaveAfterEventBox;
}

}  // namespace quellar
