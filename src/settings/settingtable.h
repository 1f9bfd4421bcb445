/*
 * Declares every quellar.ini setting once, as a row of the QUELLAR_SETTINGS list, together with
 * the group and kind enumerations and the button and item tables that choice rows point at. Each
 * row macro expands to the same ten-argument call, QS_ROW(name, C++ type, kind, group, key,
 * default, min, max, options, extra). A user defines QS_ROW, expands QUELLAR_SETTINGS and gets one
 * item per row, in row order. Kinds that need no range, options or extra fill those slots with 0,
 * an empty span or nullptr. Some kinds put other values in the range slots, as the macros below
 * show.
 */
#pragma once
// Every setting that quellar.ini holds, declared once. Each row names the setting after the
// option that edits it (the object name of that control in the window), its group (which
// fixes the INI section and the order of loading and saving), its key, default and range.
// Loading, saving, --show-settings and the window's bindings all follow from these rows.
//
// Row kinds:
//   QS_B  (name, group, key, default)                     boolean, "1"/"0"
//   QS_R  (name, group, key, default, partner)            boolean shown as a radio pair; the
//                                                         partner button is its negation
//   QS_I  (name, group, key, default, min, max)           integer, clamped into [min, max]
//   QS_L  (name, group, key)                              64-bit count kept as decimal text
//   QS_T  (name, group, key, default)                     text
//   QS_F  (name, group, key, sub-folder)                  folder, default the configuration
//                                                         folder + sub-folder, ends with "/"
//   QS_P  (name, group, key)                              password, always enciphered
//   QS_LP (name, group, key)                              password of the login pages:
//                                                         plain in files without "Encrypted"
//   QS_D  (name, group, key)                              date-time in the locale's text form
//   QS_MS (name, group, key, default, min, max)           seconds kept in milliseconds
//   QS_CK (name, group, enum, options, default)           choice, one boolean key per button
//   QS_CI (name, group, key, enum, options, default, fb)  choice kept as a number; fb is taken
//                                                         for a number no button has
//   QS_CT (name, group, key, options, default)            list choice kept as the item's text;
//                                                         an empty or unknown text is the default

#include <QString>
#include <climits>
#include <span>

#include "common/datetime.h"

namespace quellar {

// The groups of settings, in the order they are read and written. A group's keys live in
// one INI section; a failure inside a group stops only that group.
enum class SettingGroup {
  // Enumerators count up from 0, so a group's value is its place in the read and write order:
  // Login is 0 and Positions is 15.
  Login,
  // Because these prompts and responses form a group of their own, a failure among them still lets
  // the other [special login] keys be read or written, and the reverse.
  SpecialScript,  // [special login] prompts and responses
  SpecialLogin,   // [special login] other keys
  // These rows sit under the list's [stats] heading, so this group's name and its section's name
  // differ.
  CommandPrefix,
  Graphs,
  Colours,
  Snapshots,
  Misc,
  // The list files these rows under [errors]. They are the QS_L counts and the date parts beside
  // them.
  EsData,
  Updates,
  Custom,
  Alerts,
  Webserver,
  DataStore,
  Xml,
  // The last real group; the window's restore bounds are read and written after everything else.
  Positions,
  // Not a group: its value is the number of groups before it (16), usable as an array size or loop
  // bound.
  Count
};

// Each row macro gives exactly one kind. QS_B and QS_R both give Bool; they differ only in the
// last QS_ROW slot, where QS_R puts the partner button's name.
enum class SettingKind {
  Bool,
  Int,
  // Only QS_L rows have this kind, and they are the only ones whose C++ type is qint64. Their
  // default and both range slots are 0.
  Int64,
  Text,
  // From QS_F: the default slot is "" and the sub-folder travels in the extra slot, e.g.
  // "Snapshots" for SnapDirEdit.
  Folder,
  // QS_P rows, the upload and SMTP passwords; LoginPassword below is kept apart because the header
  // gives the two different rules for plain text.
  Password,
  LoginPassword,
  // From QS_D: the C++ type is DateTime and the default slot is 0.0.
  Date,
  // From QS_MS: an int with a default and range like Int, e.g. SampleRateEdit with 30 in [1, 900].
  Period,
  // From QS_CK: the row's key slot is nullptr because each option carries its own key. The C++
  // type is the enum named in the row.
  ChoiceKeys,
  // From QS_CI: the C++ type is the row's enum, and the min slot carries the fallback enumerator
  // as an int.
  ChoiceInt,
  // From QS_CT: the C++ type is int (the item's index), and both range slots are reused, as the
  // QS_CT macro shows.
  ChoiceText
};

// One button of a choice: its object name, and how the file says it is chosen (its own
// boolean key, a number, or an item text).
struct ChoiceOption {
  // The button's object name. It is nullptr in the list-item tables (kCommandStyles, kTransports),
  // whose items are not buttons.
  const char *component;
  // The boolean key that marks this button chosen, for QS_CK choices. It is left nullptr for a
  // button with no key, such as each plain FTP button.
  const char *key = nullptr;
  // The stored number for QS_CI choices. In the list-item tables it equals the item's index, 0
  // upward.
  int value = 0;
  // The item's text as the file keeps it, for QS_CT choices. It is nullptr in the button tables.
  const char *text = nullptr;
};

// Enumerators follow the button order of kSSSecurity, kWSSecurity and kDSSecurity: PlainFtp is
// first, matching the button that has no key.
enum class UploadSecurity { PlainFtp, FtpTls, Ftps, Sftp };
// Enumerators follow kSnapshotTiming's order, StartofRecording then FirstAtTime.
enum class SnapTiming { StartofRecording, FirstAtTime };
// Also the traffic chart's view: traffic.ini stores it as "GraphType", a number clamped to 0..2,
// and only PerDay and PerMonth change the chart's graph type.
enum class TrafficView { PerMinute, PerDay, PerMonth };
// The enumerators' values, 0 to 2, equal the numbers kMailEncryption gives its buttons.
enum class MailEncryption { None, ImplicitSsl, StartTls };
// kMarginWatch gives its buttons the numbers 1, 2 and 3 for Up, Down and Either.
enum class MarginWatch { Up, Down, Either };

// The modem tool styles of the two command choices, in list order; the index is what the
// modem code tests.
inline constexpr int kCommandStyleCustom = 11;
// The index of the last entry of kCommandStyles, and the default of both command choices
// (Commandbox and SCommandBox).
inline constexpr int kCommandStyleNotConfigured = 12;
// Thirteen items, each value equal to its index. QS_CT sets max to std::size - 1 = 12, and with
// default 12 its min slot is 12 too.
inline constexpr ChoiceOption kCommandStyles[] = {
    {nullptr, nullptr, 0, "adsl"},      {nullptr, nullptr, 1, "adslcfg"},
    {nullptr, nullptr, 2, "adslcmd"},   {nullptr, nullptr, 3, "adslctl"},
    {nullptr, nullptr, 4, "adslphxcmd"}, {nullptr, nullptr, 5, "xdslcfg"},
    {nullptr, nullptr, 6, "xdslcmd"},   {nullptr, nullptr, 7, "xdslctl"},
    {nullptr, nullptr, 8, "xdsl"},      {nullptr, nullptr, 9, "xdslctl0"},
    {nullptr, nullptr, 10, "xdslctl1"}, {nullptr, nullptr, 11, "Custom"},
    {nullptr, nullptr, 12, "Not configured"},
};

// How the modem is reached (TransportBox): the file keeps the item's text.
inline constexpr int kTransportTelnet = 0;
// Index of "ssh" in kTransports. TransportBox defaults to kTransportTelnet, index 0.
inline constexpr int kTransportSsh = 1;
// Two items, so QS_CT gives TransportBox min 0 (its default) and max 1.
inline constexpr ChoiceOption kTransports[] = {{nullptr, nullptr, 0, "telnet"}, {nullptr, nullptr, 1, "ssh"}};

// Upload security: plain FTP has no key of its own (none of the three set).
inline constexpr ChoiceOption kSSSecurity[] = {
    {"SSFTPButton"}, {"SSTLSButton", "FTP-TLS"}, {"SSFTPSButton", "FTPS"}, {"SSSFTPButton", "SFTP"}};
// The same key texts as kSSSecurity. They do not clash because the WSSecurity row is in the
// Webserver group, and so in a different section.
inline constexpr ChoiceOption kWSSecurity[] = {
    {"WSFTPButton"}, {"WSTLSButton", "FTP-TLS"}, {"WSFTPSButton", "FTPS"}, {"WSSFTPButton", "SFTP"}};
// Used by DSSecurity in the DataStore group; the object names are taken as they stand.
inline constexpr ChoiceOption kDSSecurity[] = {
    {"DSFTPButton"}, {"DSTLSButton", "FTP-TLS"}, {"DSFTPSbutton", "FTPS"}, {"DSSFTPButton", "SFTP"}};
// Keys in [snapshots]. "Start of recording" set chooses StartofRecording, the row's default.
inline constexpr ChoiceOption kSnapshotTiming[] = {{"StartofRecording", "Start of recording"},
                                                   {"FirstAtTime", "First at"}};
// Here each key text equals its button's object name, all within [snapshots].
inline constexpr ChoiceOption kTrafficSnapView[] = {
    {"PerMinute", "PerMinute"}, {"PerDay", "PerDay"}, {"PerMonth", "PerMonth"}};
// Kept under "Encryption type" in [alerts]. Default and fallback are both None, so a number no
// button has also reads as None.
inline constexpr ChoiceOption kMailEncryption[] = {
    {"NoEncryptionButton", nullptr, 0}, {"SSLButton", nullptr, 1}, {"StartTLSButton", nullptr, 2}};
// Kept under "SNRM option". Its default is Up, and a number other than 1 to 3 reads as the
// fallback Either.
inline constexpr ChoiceOption kMarginWatch[] = {
    {"SNRMUpButton", nullptr, 1}, {"SNRMDownButton", nullptr, 2}, {"SNRMEitherButton", nullptr, 3}};

// An empty span: the options slot of every row that is not a choice.
#define QS_NOOPT std::span<const ChoiceOption>()
// Range [0, 1] and no partner. The header gives "1"/"0" as its file form.
#define QS_B(n, g, k, d) QS_ROW(n, bool, Bool, g, k, d, 0, 1, QS_NOOPT, nullptr)
// The same as QS_B, except that the partner button's object name goes in the extra slot, e.g.
// "PerMinuteBoxC" for PerSampleBoxC.
#define QS_R(n, g, k, d, p) QS_ROW(n, bool, Bool, g, k, d, 0, 1, QS_NOOPT, p)
// Rows with no real limit pass INT_MIN and INT_MAX, e.g. the colours and window bounds.
#define QS_I(n, g, k, d, lo, hi) QS_ROW(n, int, Int, g, k, d, lo, hi, QS_NOOPT, nullptr)
// Default, min and max are all 0, and there is no default argument: every 64-bit count starts at
// 0.
#define QS_L(n, g, k) QS_ROW(n, qint64, Int64, g, k, 0, 0, 0, QS_NOOPT, nullptr)
// The default is a string literal, which may be "" (e.g. RouterBox) or a value such as "23" for
// PortEdit.
#define QS_T(n, g, k, d) QS_ROW(n, QString, Text, g, k, d, 0, 0, QS_NOOPT, nullptr)
// The default slot is always ""; the sub-folder rides in the extra slot. DownloadDirEdit passes ""
// there.
#define QS_F(n, g, k, sub) QS_ROW(n, QString, Folder, g, k, "", 0, 0, QS_NOOPT, sub)
// The default is "" and there is no range.
#define QS_P(n, g, k) QS_ROW(n, QString, Password, g, k, "", 0, 0, QS_NOOPT, nullptr)
// Used for Passwordedit and Response2, the two login texts that take a password.
#define QS_LP(n, g, k) QS_ROW(n, QString, LoginPassword, g, k, "", 0, 0, QS_NOOPT, nullptr)
// 0.0 is the DateTime default for LastUpdateCheck, the only QS_D row.
#define QS_D(n, g, k) QS_ROW(n, DateTime, Date, g, k, 0.0, 0, 0, QS_NOOPT, nullptr)
// The same slots as QS_I, with kind Period instead of Int.
#define QS_MS(n, g, k, d, lo, hi) QS_ROW(n, int, Period, g, k, d, lo, hi, QS_NOOPT, nullptr)
// The key slot is nullptr, and the default is written as e::d, so rows name only the enumerator
// (e.g. PlainFtp). std::span(o) takes the array's size from o itself.
#define QS_CK(n, g, e, o, d) QS_ROW(n, e, ChoiceKeys, g, nullptr, e::d, 0, 0, std::span(o), nullptr)
// The fallback goes in the min slot as an int and max is 0. For SNRMOption that is
// static_cast<int>(MarginWatch::Either) = 2, and for EncryptionType it is 0.
#define QS_CI(n, g, k, e, o, d, fb) \
  QS_ROW(n, e, ChoiceInt, g, k, e::d, static_cast<int>(e::fb), 0, std::span(o), nullptr)
// Both range slots are reused: min carries the default index and max the last index. Commandbox
// gets default 12, min 12, max 12; TransportBox gets 0, 0, 1.
#define QS_CT(n, g, k, o, d) \
  QS_ROW(n, int, ChoiceText, g, k, d, d, static_cast<int>(std::size(o)) - 1, std::span(o), nullptr)

// clang-format off
#define QUELLAR_SETTINGS \
  /* [login] */ \
  QS_B (HG635MessageDone, Login, "HG635 message done", false) \
  QS_B (Encrypted, Login, "Encrypted", false) \
  QS_T (RouterBox, Login, "Router", "") \
  QS_T (IPedit, Login, "IPaddress", "") \
  QS_T (Nameedit, Login, "Telnetname", "") \
  QS_LP(Passwordedit, Login, "Telnetpassword") \
  QS_B (Secondstage, Login, "Usesecondstage", false) \
  QS_T (Shellcommand, Login, "Shelltext", "sh") \
  QS_T (PortEdit, Login, "TelnetPort", "23") \
  QS_CT(TransportBox, Login, "Transport", kTransports, kTransportTelnet) \
  QS_T (SSHKeyFileEdit, Login, "SSHKeyFile", "") \
  QS_B (Annexm, Login, "Annex M", false) \
  QS_B (ThomBox, Login, "Thomson", false) \
  QS_B (IsHG622Box, Login, "Is HG622", false) \
  QS_B (Synchronise, Login, "Synchronise", false) \
  /* [special login] */ \
  QS_T (Prompt1, SpecialScript, "Prompt1", "") \
  QS_T (Prompt2, SpecialScript, "Prompt2", "") \
  QS_T (Prompt3, SpecialScript, "Prompt3", "") \
  QS_T (Prompt4, SpecialScript, "Prompt4", "") \
  QS_T (Prompt5, SpecialScript, "Prompt5", "") \
  QS_T (Prompt6, SpecialScript, "Prompt6", "") \
  QS_T (Prompt7, SpecialScript, "Prompt7", "") \
  QS_T (Prompt8, SpecialScript, "Prompt8", "") \
  QS_T (Prompt9, SpecialScript, "Prompt9", "") \
  QS_T (Prompt10, SpecialScript, "Prompt10", "") \
  QS_T (Response1, SpecialScript, "Response1", "") \
  QS_LP(Response2, SpecialScript, "Response2") \
  QS_T (Response3, SpecialScript, "Response3", "") \
  QS_T (Response4, SpecialScript, "Response4", "") \
  QS_T (Response5, SpecialScript, "Response5", "") \
  QS_T (Response6, SpecialScript, "Response6", "") \
  QS_T (Response7, SpecialScript, "Response7", "") \
  QS_T (Response8, SpecialScript, "Response8", "") \
  QS_T (Response9, SpecialScript, "Response9", "") \
  QS_T (Response10, SpecialScript, "Response10", "") \
  QS_T (SRouterBox, SpecialLogin, "Router", "") \
  QS_T (SIPEdit, SpecialLogin, "IPAddress", "") \
  QS_T (SPortEdit, SpecialLogin, "TelnetPort", "23") \
  QS_B (SAnnexM, SpecialLogin, "AnnexM", false) \
  QS_B (SpecialLogin, SpecialLogin, "Use special", false) \
  QS_B (InsertDelayBox, SpecialLogin, "Insert delay", false) \
  QS_I (DelayTimeEdit, SpecialLogin, "Delay time", 100, 100, 2000) \
  /* [stats] */ \
  QS_CT(Commandbox, CommandPrefix, "CommandPrefix", kCommandStyles, kCommandStyleNotConfigured) \
  QS_CT(SCommandBox, CommandPrefix, "SCommandPrefix", kCommandStyles, kCommandStyleNotConfigured) \
  QS_T (CustomPrefixEdit, CommandPrefix, "CustomPrefix", "") \
  /* [graphs] ("Samplerate" is read with the login group) */ \
  QS_MS(SampleRateEdit, Graphs, "Samplerate", 30, 1, 900) \
  QS_I (TimeperpageEdit, Graphs, "Hoursperpage", 2, 0, 23) \
  QS_I (DaysPerPageEdit, Graphs, "Daysperpage", 0, 0, 14) \
  QS_I (GraphHistoryEdit, Graphs, "GraphHistoryDays", 366, 1, 3660) \
  QS_I (ThicknessEdit, Graphs, "Thickness", 1, 1, 3) \
  QS_T (FontButton, Graphs, "Fontname", "default") \
  QS_T (FontSelectButton, Graphs, "TextFontname", "Monospace") \
  QS_B (DoMargin, Graphs, "ShowSNRmargin", true) \
  QS_B (DoBitloading, Graphs, "Showbitloading", true) \
  QS_B (DoSpeed, Graphs, "ShowSpeed", true) \
  QS_B (DoSNRpertone, Graphs, "ShowSNRpertone", false) \
  QS_B (DoBitswaps, Graphs, "Bitswaps", false) \
  QS_B (DoSwapspermin, Graphs, "Swaps per min", false) \
  QS_B (DoCRC, Graphs, "ShowCRC", false) \
  QS_B (DoSES, Graphs, "ShowSES", false) \
  QS_B (DoFEC, Graphs, "ShowFEC", false) \
  QS_B (DoES, Graphs, "ShowES", false) \
  QS_B (DoAverages, Graphs, "ShowAverages", false) \
  QS_B (DoQLN, Graphs, "ShowQLN", false) \
  QS_B (DoHlog, Graphs, "ShowHlog", false) \
  QS_B (SNRwithbitloading, Graphs, "SNRwithbitloading", false) \
  QS_B (SNRseparate, Graphs, "SNRseparate", false) \
  QS_B (DoSignalAttn, Graphs, "Signal atten", false) \
  QS_B (DoFirmware, Graphs, "Firmware version", true) \
  QS_B (DoVendor, Graphs, "DSLAM vendor", true) \
  QS_B (DoVectoring, Graphs, "Vectoring", true) \
  QS_B (DoSysuptime, Graphs, "System uptime", true) \
  QS_B (DoSNRMperband, Graphs, "ShowSNRMperband", true) \
  QS_I (MarginClip, Graphs, "MarginClipValue", 20, 10, INT_MAX) \
  QS_B (AutoscaleBox, Graphs, "Autoscale Y", false) \
  QS_I (MaxYEdit, Graphs, "MaxYValue", 10, 0, 50) \
  QS_I (MinYEdit, Graphs, "MinYValue", 0, -2, 50) \
  QS_I (CRCClip, Graphs, "CRCClipValue", 20, 10, 1000) \
  QS_I (FECClip, Graphs, "FECClipValue", 100, 200, 10000) \
  QS_I (LEFTRSClip, Graphs, "LEFTRSClipValue", 100, 10, 1000) \
  QS_I (SESClip, Graphs, "SESClipValue", 100, 10, 1000) \
  QS_I (OHFErrClip, Graphs, "OHFErrClipValue", 20, 10, 1000) \
  QS_I (RSCorrClip, Graphs, "RSCorrClipValue", 100, 10, 10000) \
  QS_I (PMClip, Graphs, "PMClipValue", 100, 10, 200) \
  QS_I (rtxtxClip, Graphs, "rtxtxClipValue", 20, 10, 1000) \
  QS_I (rtxcClip, Graphs, "rtxcClipValue", 20, 10, 1000) \
  QS_I (rtxucClip, Graphs, "rtxucClipValue", 20, 10, 1000) \
  QS_I (TonesperpxEdit, Graphs, "Tones per pixel", -1, INT_MIN, INT_MAX) \
  QS_B (CRCLogY, Graphs, "CRC Log Y", false) \
  QS_B (FECLogY, Graphs, "FEC Log Y", false) \
  QS_B (LEFTRSLogY, Graphs, "LEFTRS Log Y", false) \
  QS_B (rtxtxLogY, Graphs, "rtxtx Log Y", false) \
  QS_B (rtxcLogY, Graphs, "rtxc Log Y", false) \
  QS_B (rtxucLogY, Graphs, "rtxuc Log Y", false) \
  QS_B (SESLogY, Graphs, "SES Log Y", false) \
  QS_B (OHFErrLogY, Graphs, "OHFErr Log Y", false) \
  QS_B (RSCorrLogY, Graphs, "RSCorr Log Y", false) \
  QS_B (ConnspeedLogY, Graphs, "Connspeed Log Y", false) \
  QS_R (PerSampleBoxC, Graphs, "CRC per sample", false, "PerMinuteBoxC") \
  QS_R (PerSampleBoxF, Graphs, "FEC per sample", false, "PerMinuteBoxF") \
  QS_R (PerSampleBoxLEFTRS, Graphs, "LEFTRS per sample", false, "PerMinuteBoxLEFTRS") \
  QS_R (PerSampleBoxrtxtx, Graphs, "rtxtx per sample", false, "PerMinuteBoxrtxtx") \
  QS_R (PerSampleBoxrtxc, Graphs, "rtxc per sample", false, "PerMinuteBoxrtxc") \
  QS_R (PerSampleBoxrtxuc, Graphs, "rtxuc per sample", false, "PerMinuteBoxrtxuc") \
  QS_R (PerSampleBoxSES, Graphs, "SES per sample", false, "PerMinuteBoxSES") \
  QS_R (PerSampleBoxO, Graphs, "OHFErr per sample", false, "PerMinuteBoxO") \
  QS_R (PerSampleBoxR, Graphs, "RSCorr per sample", false, "PerMinuteBoxR") \
  QS_B (CEnableClippingBox, Graphs, "UseCRCClipping", true) \
  QS_B (FEnableClippingBox, Graphs, "UseFECClipping", true) \
  QS_B (LEFTRSEnableClippingBox, Graphs, "UseLEFTRSClipping", true) \
  QS_B (rtxtxEnableClippingBox, Graphs, "UsertxtxClipping", true) \
  QS_B (rtxcEnableClippingBox, Graphs, "UsertxcClipping", true) \
  QS_B (rtxucEnableClippingBox, Graphs, "UsertxucClipping", true) \
  QS_B (SESEnableClippingBox, Graphs, "UseSESClipping", false) \
  QS_B (OEnableClippingBox, Graphs, "UseOHFErrClipping", true) \
  QS_B (REnableClippingBox, Graphs, "UseRSCorrClipping", true) \
  QS_R (LegendLeft, Graphs, "Legend on left", false, "LegendRight") \
  QS_B (MHideLegend, Graphs, "MHideLegend", false) \
  QS_B (SHideLegend, Graphs, "SHideLegend", false) \
  QS_B (PMHideLegend, Graphs, "PMHideLegend", false) \
  QS_B (CHideLegend, Graphs, "CHideLegend", false) \
  QS_B (FHideLegend, Graphs, "FHideLegend", false) \
  QS_B (LEFTRSHideLegend, Graphs, "LEFTRSHideLegend", false) \
  QS_B (rtxtxHideLegend, Graphs, "rtxtxHideLegend", false) \
  QS_B (rtxcHideLegend, Graphs, "rtxcHideLegend", false) \
  QS_B (rtxucHideLegend, Graphs, "rtxucHideLegend", false) \
  QS_B (UHideLegend, Graphs, "UHideLegend", false) \
  QS_B (EHideLegend, Graphs, "EHideLegend", false) \
  QS_B (SESHideLegend, Graphs, "SESHideLegend", false) \
  QS_B (SpBHideLegendUp, Graphs, "SpBHideLegendUp", false) \
  QS_B (SpBHideLegendDown, Graphs, "SpBHideLegendDown", false) \
  QS_B (BHideLegend, Graphs, "BHideLegend", false) \
  QS_B (BsHideLegend, Graphs, "BsHideLegend", false) \
  QS_B (SNRHideLegend, Graphs, "SNRHideLegend", false) \
  QS_B (QLNHideLegend, Graphs, "QLNHideLegend", false) \
  QS_B (HLogHideLegend, Graphs, "HLogHideLegend", false) \
  QS_B (ShowMaxUpBox, Graphs, "Max attainable up", false) \
  QS_B (ShowMaxDownBox, Graphs, "Max attainable down", false) \
  QS_R (ESSetMax, Graphs, "Set max ES value", false, "ESAutoscale") \
  QS_I (ESMax, Graphs, "Max ES index", 0, INT_MIN, INT_MAX) \
  QS_B (ScaleBox, Graphs, "Scale snapshots", false) \
  QS_I (HeightEdit, Graphs, "Snapshot height", 400, 100, 1000) \
  QS_I (WidthEdit, Graphs, "Snapshot width", 600, 200, 1000) \
  /* [colours]: 0x00BBGGRR */ \
  QS_I (Graphcolour, Colours, "Graphcolour", 14221311, INT_MIN, INT_MAX) \
  QS_I (Upcolour, Colours, "Upcolour", 32768, INT_MIN, INT_MAX) \
  QS_I (Downcolour, Colours, "Downcolour", 255, INT_MIN, INT_MAX) \
  QS_I (UpPlusDowncolour, Colours, "UpPlusDowncolour", 16776960, INT_MIN, INT_MAX) \
  QS_I (Othercolour, Colours, "Othercolour", 16711680, INT_MIN, INT_MAX) \
  QS_I (SNRColour, Colours, "SNRColour", 8388736, INT_MIN, INT_MAX) \
  QS_I (Limitcolour, Colours, "Limitcolour", 16776960, INT_MIN, INT_MAX) \
  QS_I (Colour0, Colours, "U0D0Colour", 8388736, INT_MIN, INT_MAX) \
  QS_I (Colour1, Colours, "U1D1Colour", 32768, INT_MIN, INT_MAX) \
  QS_I (Colour2, Colours, "U2D2Colour", 255, INT_MIN, INT_MAX) \
  QS_I (Colour3, Colours, "U3D3Colour", 16711680, INT_MIN, INT_MAX) \
  QS_I (Colour4, Colours, "U4D4Colour", 16512, INT_MIN, INT_MAX) \
  /* [snapshots] */ \
  QS_F (SnapDirEdit, Snapshots, "Snapshotdir", "Snapshots") \
  QS_R (Dateorder, Snapshots, "Dateorder", false, "Nameorder") \
  QS_B (SameAsBox, Snapshots, "UseHoursperpage", true) \
  QS_I (TimepersnapshotEdit, Snapshots, "Hourspersnapshot", 2, 1, 24) \
  QS_CK(SnapshotTiming, Snapshots, SnapTiming, kSnapshotTiming, StartofRecording) \
  QS_I (SnapshotHours, Snapshots, "Hours", 0, 0, 23) \
  QS_I (SnapshotMinutes, Snapshots, "Minutes", 0, 0, 59) \
  QS_B (SNRsnap, Snapshots, "SNRsnapshot", false) \
  QS_B (SNRMpbSnap, Snapshots, "SNRpbsnapshot", false) \
  QS_B (Speedsnap, Snapshots, "Speedsnapshot", false) \
  QS_B (Bitsnap, Snapshots, "Bitsnapshot", false) \
  QS_B (CRCsnap, Snapshots, "CRCsnapshot", false) \
  QS_B (SESsnap, Snapshots, "SESsnapshot", false) \
  QS_B (FECsnap, Snapshots, "FECsnapshot", false) \
  QS_B (ESSnap, Snapshots, "ESsnapshot", false) \
  QS_B (SNRptsnap, Snapshots, "SNRptsnapshot", false) \
  QS_B (Swapptsnap, Snapshots, "Swapsptsnapshot", false) \
  QS_B (Swappmsnap, Snapshots, "Swapspmsnapshot", false) \
  QS_B (QLNsnap, Snapshots, "QLNsnapshot", false) \
  QS_B (HLogsnap, Snapshots, "HLogsnapshot", false) \
  QS_B (TrafficSnap, Snapshots, "TrafficSnapshot", false) \
  QS_CK(TrafficSnapView, Snapshots, TrafficView, kTrafficSnapView, PerMinute) \
  QS_B (ConnectionStatsText, Snapshots, "ConnectionStatsText", false) \
  QS_B (SNRText, Snapshots, "SNRText", false) \
  QS_B (BitloadingText, Snapshots, "BitloadingText", false) \
  QS_B (pbParamsText, Snapshots, "pbParamsText", false) \
  QS_B (QLNText, Snapshots, "QLNText", false) \
  QS_B (HLogText, Snapshots, "HLogText", false) \
  QS_B (AttenuationLogText, Snapshots, "AttenuationLogText", false) \
  QS_B (AverageErrorsText, Snapshots, "AverageErrorsText", false) \
  QS_B (TrafficText, Snapshots, "TrafficText", false) \
  QS_B (EventLogText, Snapshots, "EventlogSnapshot", false) \
  QS_B (CustomCommandsText, Snapshots, "CustomCommandsSnapshot", false) \
  QS_B (StatsText1, Snapshots, "StatsSnapshot", false) \
  QS_B (SnapallBox, Snapshots, "SnapOnExit", false) \
  QS_B (SnapAllConfiguredBox, Snapshots, "SnapConfiguredOnExit", false) \
  QS_B (DailyBox, Snapshots, "Daily folders", false) \
  QS_B (CategoryBox, Snapshots, "Category folders", false) \
  QS_I (LogNumber, Snapshots, "LogNumber", 0, INT_MIN, INT_MAX) \
  QS_B (DeleteOlderBox, Snapshots, "DeleteOlder", false) \
  QS_I (OlderDays, Snapshots, "Olderthan", 7, 2, 60) \
  QS_B (DoUploadSS, Snapshots, "Upload snapshots", false) \
  QS_T (SSUploadURL, Snapshots, "UploadURL", "") \
  QS_T (SSUploadDir, Snapshots, "UploadDir", "") \
  QS_T (SSUploadUsername, Snapshots, "Username", "") \
  QS_P (SSUploadPassword, Snapshots, "Password") \
  QS_T (SSFTPPort, Snapshots, "FTP port", "") \
  QS_T (SSCAFileEdit, Snapshots, "CA file", "")  /* extra CA certificates for the upload server */ \
  QS_CK(SSSecurity, Snapshots, UploadSecurity, kSSSecurity, PlainFtp) \
  /* [misc] */ \
  QS_B (EventlogBox, Misc, "Eventlog", true) \
  QS_B (SaveonexitBox, Misc, "SaveEventLog", false) \
  QS_B (SaveAfterEventBox, Misc, "SaveEventLogAfter", false) \
  QS_B (ConfirmCloseBox, Misc, "Confirm close", true) \
  QS_B (MinimiseoncloseBox, Misc, "Minimise on close", false) \
  QS_B (MinimisetotrayBox, Misc, "Minimise to tray", false) \
  QS_F (DownloadDirEdit, Misc, "DownloadDir", "") \
  QS_B (DiagnosticsBox, Misc, "Diagnostics", true) \
  QS_B (PlannedEventsBox, Misc, "Planned events", true) \
  QS_B (PauseBox, Misc, "Pause on error", false) \
  QS_B (ShowHintsBox, Misc, "ShowHints", true) \
  QS_B (AutostartBox, Misc, "Autostart", false) \
  QS_B (StartminimisedBox, Misc, "Start minimised", false) \
  QS_B (StartMaximisedBox, Misc, "Start maximised", false) \
  QS_I (ErrorNumber, Misc, "ErrorNumber", 1, INT_MIN, INT_MAX) \
  QS_B (RestartBox, Misc, "AutoRestart", false) \
  QS_I (RestartEdit, Misc, "RestartTime", 10, 2, 30) \
  QS_B (LoggingButton, Misc, "Attenuation logging", true) \
  /* [errors] */ \
  QS_L (EsNewUp, EsData, "NewESUp") \
  QS_L (EsNewDown, EsData, "NewESDown") \
  QS_L (EsOldUp, EsData, "OldESUp") \
  QS_L (EsOldDown, EsData, "OldESDown") \
  QS_I (EsLastYear, EsData, "Last year", 0, INT_MIN, INT_MAX) \
  QS_I (EsLastMonth, EsData, "Last month", 0, INT_MIN, INT_MAX) \
  QS_I (EsLastDay, EsData, "Last day", 0, INT_MIN, INT_MAX) \
  QS_I (EsLastHour, EsData, "Last hour", 0, INT_MIN, INT_MAX) \
  /* [updates] */ \
  QS_B (CheckUpdateBox, Updates, "Check updates", true) \
  QS_D (LastUpdateCheck, Updates, "LastCheck") \
  QS_I (FrequencyBox, Updates, "Frequency", 1, 1, 14) \
  QS_T (UpdateSiteEdit, Updates, "Site", "") \
  /* [custom] */ \
  QS_T (CommandEdit1, Custom, "Command1", "") \
  QS_T (CommandEdit2, Custom, "Command2", "") \
  QS_T (CommandEdit3, Custom, "Command3", "") \
  QS_T (CommandEdit4, Custom, "Command4", "") \
  QS_T (CommandInclude1, Custom, "Include1", "000000") \
  QS_T (CommandInclude2, Custom, "Include2", "000000") \
  QS_T (CommandInclude3, Custom, "Include3", "000000") \
  QS_T (CommandInclude4, Custom, "Include4", "000000") \
  QS_R (EventLogButton, Custom, "InEventLog", false, "DisplayHereButton") \
  QS_I (CommandHours, Custom, "Hours", 0, 0, 48) \
  QS_I (CommandMinutes, Custom, "Minutes", 0, 0, 59) \
  /* [alerts] */ \
  QS_B (SendEventLogBox, Alerts, "Send event log", false) \
  QS_B (SNRMEmailBox, Alerts, "SNRM email", false) \
  QS_B (CRCEmailBox, Alerts, "CRC email", false) \
  QS_B (FECEmailBox, Alerts, "FEC email", false) \
  QS_B (ESEmailBox, Alerts, "ES email", false) \
  QS_B (FTPEmailBox, Alerts, "FTP email", false) \
  QS_B (ResyncEmailBox, Alerts, "Resync email", false) \
  QS_B (SNRMAlertBox, Alerts, "SNRM", false) \
  QS_T (SNRMTriggerEdit, Alerts, "SNRM trigger", "0") \
  QS_B (SNRMReturnBox, Alerts, "SNRM return", false) \
  QS_T (SNRMReturnEdit, Alerts, "SNRM return trigger", "0") \
  QS_B (CRCRiseBox, Alerts, "CRC rise", false) \
  QS_B (FECRiseBox, Alerts, "FEC rise", false) \
  QS_T (CRCTriggerEdit, Alerts, "CRC trigger", "0") \
  QS_T (FECTriggerEdit, Alerts, "FEC trigger", "0") \
  QS_B (CRCPerMinuteBox, Alerts, "CRC per minute", true) \
  QS_B (FECPerMinuteBox, Alerts, "FEC per minute", true) \
  QS_B (ESRiseBox, Alerts, "ES rise", false) \
  QS_T (ESTriggerEdit, Alerts, "ES trigger", "0") \
  QS_B (KeepTriggersBox, Alerts, "Keep trigger levels", false) \
  QS_CI(SNRMOption, Alerts, "SNRM option", MarginWatch, kMarginWatch, Up, Either) \
  QS_B (FTPFailBox, Alerts, "FTP fail", false) \
  QS_B (ResyncBox, Alerts, "Resync", false) \
  QS_B (ToneChangeBox, Alerts, "Tone change", false) \
  QS_B (ToneChangeEmailBox, Alerts, "Tone change email", false) \
  QS_I (ToneSNRFallEdit, Alerts, "Tone SNR fall", 3, 1, 60) \
  QS_I (ToneQLNRiseEdit, Alerts, "Tone QLN rise", 3, 1, 60) \
  QS_I (ToneHLogChangeEdit, Alerts, "Tone HLog change", 2, 1, 60) \
  QS_I (ToneWidthEdit, Alerts, "Tone change width", 16, 1, 1024) \
  QS_T (EmailAddressEdit, Alerts, "Email address", "") \
  QS_T (EmailSubjectEdit, Alerts, "Email subject", "Quellar alert") \
  QS_T (SMTPServerEdit, Alerts, "SMTP server", "") \
  QS_T (SMTPUsernameEdit, Alerts, "Username", "") \
  QS_T (EmailFromEdit, Alerts, "Email from", "") \
  QS_T (SMTPPortEdit, Alerts, "SMTP port", "25") \
  QS_CI(EncryptionType, Alerts, "Encryption type", MailEncryption, kMailEncryption, None, None) \
  QS_P (SMTPPasswordEdit, Alerts, "Password") \
  QS_T (SMTPCAFileEdit, Alerts, "CA file", "") \
  /* [webserver] */ \
  QS_F (WebserverDirEdit, Webserver, "WSdir", "Webserver") \
  QS_B (WebserverBox, Webserver, "Enable webserver", false) \
  QS_B (WebserverSaveBox, Webserver, "Save webserver files", false) \
  QS_I (RefreshPeriodEdit, Webserver, "Refresh period", 30, 10, 240) \
  QS_B (CustomRefreshBox, Webserver, "Custom refresh", false) \
  QS_T (WebserverPortEdit, Webserver, "Port", "55555") \
  QS_T (WebserverAddressEdit, Webserver, "Address", "0.0.0.0") \
  QS_B (MetricsBox, Webserver, "Metrics", true) \
  QS_T (LineNameEdit, Webserver, "Line name", "")  /* empty: the folder's name or the modem's address */ \
  QS_B (SNRMweb, Webserver, "SNRM", false) \
  QS_B (SNRMpbweb, Webserver, "SNRMpb", false) \
  QS_B (Connspeedweb, Webserver, "Connspeed", false) \
  QS_B (Bitloadingweb, Webserver, "Bitloading", false) \
  QS_B (CRCweb, Webserver, "CRC", false) \
  QS_B (ESweb, Webserver, "ES", false) \
  QS_B (SESweb, Webserver, "SES", false) \
  QS_B (FECweb, Webserver, "FEC", false) \
  QS_B (SNRcompareweb, Webserver, "SNR compared", false) \
  QS_B (Statsweb, Webserver, "Stats", false) \
  QS_B (ConnectionStatsweb, Webserver, "Connection stats", false) \
  QS_B (CombinedPageBox, Webserver, "Combined page", false) \
  QS_B (DeleteOnDisableBox, Webserver, "Delete on disable", false) \
  QS_B (AllActiveWeb, Webserver, "All active", false) \
  QS_B (AllConfiguredWeb, Webserver, "All configured", false) \
  QS_B (AllTextWeb, Webserver, "All text", false) \
  QS_B (DoUploadWS, Webserver, "Do upload", false) \
  QS_I (WSUploadRate, Webserver, "Upload rate", 5, 1, 60) \
  QS_T (WSUploadURL, Webserver, "UploadURL", "") \
  QS_T (WSUploadDir, Webserver, "UploadDir", "") \
  QS_T (WSUploadUsername, Webserver, "Username", "") \
  QS_P (WSUploadPassword, Webserver, "Password") \
  QS_T (WSFTPPort, Webserver, "FTP port", "") \
  QS_T (WSCAFileEdit, Webserver, "CA file", "")  /* extra CA certificates for the upload server */ \
  QS_CK(WSSecurity, Webserver, UploadSecurity, kWSSecurity, PlainFtp) \
  /* [DataStore] ("Do upload" is also written as "Upload data") */ \
  QS_B (DoSaveData, DataStore, "Do data", false) \
  QS_B (DoUploadData, DataStore, "Do upload", false) \
  QS_R (SingleButton, DataStore, "Single file", true, "MultipleButton") \
  QS_F (DataFolderEdit, DataStore, "DataStore path", "DataStore") \
  QS_B (DSbits, DataStore, "Bitloading", true) \
  QS_B (DSsnr, DataStore, "SNR per tone", true) \
  QS_B (DShlog, DataStore, "HLog", true) \
  QS_B (DSqln, DataStore, "QLN", true) \
  QS_T (DSUploadURL, DataStore, "UploadURL", "") \
  QS_T (DSUploadDir, DataStore, "UploadDir", "") \
  QS_T (DSUploadUsername, DataStore, "Username", "") \
  QS_P (DSUploadPassword, DataStore, "Password") \
  QS_T (DSFTPPort, DataStore, "FTP port", "") \
  QS_T (DSCAFileEdit, DataStore, "CA file", "")  /* extra CA certificates for the upload server */ \
  QS_CK(DSSecurity, DataStore, UploadSecurity, kDSSecurity, PlainFtp) \
  /* [XML] */ \
  QS_B (SNRSaveBox, Xml, "SNRM", false) \
  QS_B (SpeedSaveBox, Xml, "ConSpeed", false) \
  QS_B (CRCSaveBox, Xml, "CRC", false) \
  QS_B (FECSaveBox, Xml, "FEC", false) \
  QS_B (BitswapSaveBox, Xml, "Bitswap", false) \
  QS_B (SNRSaveEBox, Xml, "SNRMx", false) \
  QS_B (SpeedSaveEBox, Xml, "ConSpeedx", false) \
  QS_B (CRCSaveEBox, Xml, "CRCx", false) \
  QS_B (FECSaveEBox, Xml, "FECx", false) \
  QS_B (BitswapSaveEBox, Xml, "Bitswapx", false) \
  /* [positions]: the window's restore bounds */ \
  QS_I (WindowLeft, Positions, "Left", 200, INT_MIN, INT_MAX) \
  QS_I (WindowTop, Positions, "Top", 200, INT_MIN, INT_MAX) \
  QS_I (WindowWidth, Positions, "Width", 100, INT_MIN, INT_MAX) \
  QS_I (WindowHeight, Positions, "Height", 100, INT_MIN, INT_MAX)
// clang-format on

}  // namespace quellar
