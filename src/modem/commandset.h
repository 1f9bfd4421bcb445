#pragma once
// The commands of one sample: the exact strings the telnet session sends and the switches
// that say which of them it sends. Built afresh for every sample from the login page in
// force, the "Items to Monitor" options and the traffic command choice.

#include <QString>
#include <array>
#include <optional>

#include "modem/modemprofile.h"

namespace quellar {

// Traffic command choice (CommandGroup), in list order.
inline constexpr int kTrafficCommandCount = 4;
inline constexpr std::array<const char *, kTrafficCommandCount> kTrafficCommands = {
    "ifconfig", "/sbin/ifconfig", "cat /proc/net/dev", "ip iflist"};
inline constexpr int kTrafficCatProcNetDev = 2;
inline constexpr int kTrafficIpIflist = 3;  // the only traffic command Thomson models know

// Interface choice (InterfaceGroup), in list order; the last one takes OtherInterfaceEdit.
inline constexpr int kInterfaceCount = 6;
inline constexpr std::array<const char *, kInterfaceCount> kInterfaces = {
    "ppp***", "atm***", "br0", "br1", "br2", "Other..."};
inline constexpr int kInterfaceOther = 5;

// The "Items to Monitor" options that decide which commands a sample sends.
struct MonitorItems {
  bool DoBitloading = true;
  bool DoBitswaps = false;  // works on the bit-loading output; no command of its own
  bool DoSNRpertone = false;
  bool DoQLN = false;
  bool DoHlog = false;
  bool DoSignalAttn = false;  // "Signal attenuation in Stats"
  bool DoFirmware = true;
  bool DoVendor = true;
  bool DoSysuptime = true;
  bool DoVectoring = true;
};

// The traffic options that choose the traffic command and read its output.
struct TrafficCommandOptions {
  bool MonitorTrafficBox = false;  // the traffic command is sent only while this is on
  int RouterTrafficBox = 0;        // traffic profile (index in the traffic model list)
  int CommandGroup = 0;            // index in kTrafficCommands
  int InterfaceGroup = 0;          // index in kInterfaces
  QString OtherInterfaceEdit;
  bool ReverseBox = false;  // "Reverse RX/TX"
};

// The data store's per-tone options, which Thomson models cannot fill.
struct PerToneStoreOptions {
  bool DSsnr = false;
  bool DShlog = false;
  bool DSqln = false;
  bool Enabled = true;  // the three options may be changed by the user
};

struct CommandSet : MonitorItems {
  QString StatsCommand;      // every sample
  QString BitsCommand;       // DoBitloading
  QString GinpCommand;       // Thomson only (empty otherwise), when the line is up
  QString TrafficCommand;    // MonitorTraffic
  QString SnrCommand;        // DoSNRpertone
  QString QlnCommand;        // DoQLN, until QLN has been collected
  QString HlogCommand;       // DoHlog, until HLog has been collected
  QString PbParamsCommand;   // line mode VDSL2 or not yet known
  QString LinediagCommand;   // DoSignalAttn and the line mode asks for it
  QString VendorCommand;     // DoVendor
  QString VectoringCommand;  // DoVectoring
  QString UptimeCommand;     // DoSysuptime
  QString VersionCommand;    // DoFirmware
  bool MonitorTraffic = false;
  bool IsThomson = false;  // Thomson models stop after the traffic step
};

// Whether the user may choose the per-tone store options: Thomson models cannot deliver the
// data, and the data store does not take the "adslphxcmd" statistics at all.
inline bool PerToneStoreAllowed(const ModemProfile &p) { return !p.ThomBox && !IsPhxFamily(p); }

// The prefix of the page in force: the chosen tool's text, or the page's custom-prefix field
// exactly as typed for "Custom". Empty when there is none to use.
QString ActiveToolPrefix(const ModemProfile &profile);
// Why the page in force has no prefix to use ("Custom" with an empty field, or no tool chosen
// yet); empty when it has one.
QString ToolPrefixProblem(const ModemProfile &profile);

// Builds the commands of one sample. Empty (no session may run) when the page in force has no
// prefix to use, e.g. "Custom" with an empty prefix field. Thomson models cannot deliver the
// per-tone store data, so `store` is switched off and locked for them.
std::optional<CommandSet> BuildCommandSet(const ModemProfile &profile, const MonitorItems &items,
                                          const TrafficCommandOptions &traffic,
                                          PerToneStoreOptions &store);

}  // namespace quellar
