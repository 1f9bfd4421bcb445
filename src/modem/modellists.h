#pragma once
// The model lists that ship beside the program and the reactions of the login pages.
// routers.dat and specialrouters.dat hold fixed-size binary records, routertraffic.csv one
// traffic profile per line; all three are read once at start. The page reactions work on
// plain data: the window copies the controls into these structs, calls the reaction and
// copies the result back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "modem/commandset.h"
#include "modem/modemprofile.h"

namespace quellar {

class EventLog;

inline constexpr char kRoutersFile[] = "routers.dat";
inline constexpr char kSpecialRoutersFile[] = "specialrouters.dat";
inline constexpr char kRouterTrafficFile[] = "routertraffic.csv";
inline constexpr char kSelectModelItem[] = "Select modem/router model";
inline constexpr char kModelSeparatorItem[] = "-----------------";

// One record of routers.dat.
struct RouterRecord {
  QString Maker;      // up to 16 bytes
  QString Model;      // up to 16 bytes
  QString IPAddress;  // up to 16 bytes: the model's default address
  QString LoginName;  // up to 16 bytes
  QString Password;   // up to 16 bytes: the model's default password
  bool NeedsShell = false;
  QString ShellCommand;  // up to 8 bytes
  QString Tool;          // up to 10 bytes: the item of the tool choice to select
  bool operator==(const RouterRecord &) const = default;
};
inline constexpr int kRouterRecordSize = 106;

// One record of specialrouters.dat.
struct SpecialRouterRecord {
  QString Maker;                              // up to 24 bytes
  QString Model;                              // up to 24 bytes
  QString IPAddress;                          // up to 16 bytes
  std::array<QString, kScriptRows> Prompt;    // each up to 24 bytes
  std::array<QString, kScriptRows> Response;  // each up to 24 bytes
  QString Tool;                               // up to 18 bytes
  bool operator==(const SpecialRouterRecord &) const = default;
};
inline constexpr int kSpecialRouterRecordSize = 586;

// One line of routertraffic.csv: five comma-separated fields, no quoting.
struct TrafficRouterRecord {
  QString Name;            // up to 20 characters: shown in the traffic model list
  QString Command;         // up to 20: the CommandGroup item to select
  QString Interface;       // up to 12: the InterfaceGroup item to select
  QString OtherInterface;  // up to 12: OtherInterfaceEdit when Interface is "Other..."
  QString Reverse;         // up to 1: "Y" swaps received and sent
  bool operator==(const TrafficRouterRecord &) const = default;
};
inline constexpr std::array<int, 5> kTrafficFieldCapacity = {20, 20, 12, 12, 1};

// Text fields are stored as one length byte and then the field's capacity in bytes (UTF-8;
// unused bytes are written as zeros). Encoding fails when a text does not fit; decoding
// fails on a size other than the record size or on a length beyond the capacity.
std::optional<QByteArray> EncodeRouterRecord(const RouterRecord &r);
std::optional<RouterRecord> DecodeRouterRecord(QByteArrayView bytes);
std::optional<QByteArray> EncodeSpecialRouterRecord(const SpecialRouterRecord &r);
std::optional<SpecialRouterRecord> DecodeSpecialRouterRecord(QByteArrayView bytes);
// Fields cut to their capacities; nullopt for a line without the four separating commas.
std::optional<TrafficRouterRecord> ParseTrafficRouterLine(QStringView line);
QString TrafficRouterLine(const TrafficRouterRecord &r);
inline constexpr char kTrafficRouterHeader[] = "Name,Command,Interface,Other interface,Reverse";

// The three lists and their items. Normal record k is Routers[k - 1] and RouterBox item k;
// special record k is SpecialRouters[k - 1] and SRouterBox item k, followed by the
// separator and the normal models; traffic profile k is TrafficRouters[k].
struct ModelLists {
  std::vector<RouterRecord> Routers;
  std::vector<SpecialRouterRecord> SpecialRouters;
  std::vector<TrafficRouterRecord> TrafficRouters;
  QStringList RouterBox;
  QStringList SRouterBox;
  QStringList RouterTrafficBox;
};

// Reads the three files in `folder` (the program's own folder). A missing file leaves its
// models out; a file that cannot be read is logged and leaves its list without models.
ModelLists LoadModelLists(const QString &folder, EventLog &log);

// ---- Picking a model -------------------------------------------------------------------
// These change Commandbox, ThomBox, IsHG622Box and SCommandBox as picked; the window then
// runs the matching reactions below and gives the session the HG622 flag.

inline constexpr char kHG635NoteTitle[] = "Please note";
inline constexpr char kHG635NoteText[] =
    "If you want to use custom commands or tweaks you may need\n"
    "to use Special Login and select \"Huawei HG635 (root)\".\n\n"
    "(This message will not be shown again)";

// A normal model was picked. Returns true when the once-only note (kHG635Note*) is to be
// shown now; `noteShown` is the setting that remembers it.
bool RouterBoxChange(const ModelLists &lists, int index, ModemProfile &profile, bool &noteShown,
                     EventLog &log);
// A special model, or a normal model turned into a login script, was picked.
void SRouterBoxChange(const ModelLists &lists, int index, ModemProfile &profile);
// A traffic profile was picked; fields naming no item leave that choice as it is.
void RouterTrafficBoxChange(const ModelLists &lists, int index, TrafficCommandOptions &traffic);

// ---- Login page reactions --------------------------------------------------------------

// Options on other pages that the login page switches.
struct LinkedOptions {
  PerToneStoreOptions Store;  // DSsnr, DShlog, DSqln
  bool DoSaveData = false;
  bool ShowMaxUpBox = true;  // maximum-attainable-rate lines of the speed graph
  bool ShowMaxDownBox = true;
  bool Swappmsnap = false;  // bit-swap snapshot options
  bool Swapptsnap = false;
  bool BitswapSaveBox = false;  // the bit-swap graph's data file on stop and at exit
  bool BitswapSaveEBox = false;
};

void CommandboxChange(const ModemProfile &profile, LinkedOptions &linked);
void ThomBoxChange(const ModemProfile &profile, TrafficCommandOptions &traffic,
                   LinkedOptions &linked);
void SpecialLoginChange(ModemProfile &profile);
void DisableSpecialChange(ModemProfile &profile);
void ResetLoginButtonClick(const ModelLists &lists, ModemProfile &profile);
// The user picked a traffic command: Thomson models only know "ip iflist".
void CommandGroupSelectionChanged(const ModemProfile &profile, TrafficCommandOptions &traffic);

// Keys the address and port fields take (Backspace and Delete included).
bool IPeditAccepts(QChar key);
bool PortEditAccepts(QChar key);

// Which controls the pages enable or show for the current choices.
struct LoginPageView {
  bool SecondstageEnabled = true;  // with its label
  bool ShellcommandEnabled = true;
  bool CustomPrefixEnabled = false;   // normal page, with its label
  bool SCustomPrefixEnabled = false;  // special page, with its label
  bool PasswordMasked = true;         // Passwordedit
  bool ResponseMasked = true;         // Response 2 of the script
  bool SpecialNoticeVisible = false;  // "Special login is enabled"
  bool DisableSpecialEnabled = false;
  bool TweaksPageVisible = true;  // "Advanced Tweaks"
  bool GinpPageVisible = false;   // raw G.INP output
  // Bit swaps per minute, SNR per tone (and "Include with bitloading"), QLN, HLog, the
  // per-tone snapshot options, the maximum-attainable-rate lines and the bit-swap graphs.
  bool PerToneOptionsEnabled = true;
  bool SNRMperbandEnabled = false;    // also needs the band pages
  bool DataSaveEnabled = true;        // DoSaveData and DoUploadData
  bool PerToneStoreEnabled = true;    // DSsnr, DShlog, DSqln
  bool InterfaceGroupEnabled = true;  // with the "Other" label and field
  bool OtherInterfaceVisible = false;
};
LoginPageView ViewLoginPages(const ModemProfile &profile, const TrafficCommandOptions &traffic,
                             bool bandPagesExist);

}  // namespace quellar
