/*
 * Picks the command prefix from the modem profile and builds the modem's command set from it.
 * ActiveToolPrefix chooses between the normal and special-login fields, and ToolPrefixProblem
 * words why no prefix is usable. BuildCommandSet copies the monitor items, fills in the Thomson or
 * the other command style, and adjusts the per-tone store options it is handed.
 */
#include "modem/commandset.h"

namespace quellar {

QString ActiveToolPrefix(const ModemProfile &p) {
  // SpecialLogin switches every choice to the S-prefixed profile fields.
  const int tool = p.SpecialLogin ? p.SCommandBox : p.Commandbox;
  if (tool == kToolCustom) return p.SpecialLogin ? p.SCustomPrefixEdit : p.CustomPrefixEdit;
  // "Not configured" names no tool; sending it to the modem as a command would be nonsense.
  if (tool < 0 || tool >= kToolNotConfigured) return {};
  return QLatin1String(kToolPrefixes[tool]);
}

QString ToolPrefixProblem(const ModemProfile &p) {
  // A prefix made only of spaces counts as missing here.
  if (!ActiveToolPrefix(p).trimmed().isEmpty()) return {};
  const int tool = p.SpecialLogin ? p.SCommandBox : p.Commandbox;
  return tool == kToolCustom ? QStringLiteral("No custom prefix has been entered")
                             : QStringLiteral("No command prefix has been chosen on the login page");
}

std::optional<CommandSet> BuildCommandSet(const ModemProfile &profile, const MonitorItems &items,
                                          const TrafficCommandOptions &traffic,
                                          PerToneStoreOptions &store) {
  const QString prefix = ActiveToolPrefix(profile);
  // With no usable tool, no set is built and store is left as it was.
  if (prefix.isEmpty()) return std::nullopt;

  CommandSet cs;
  // Copies the MonitorItems part of the set in one assignment.
  static_cast<MonitorItems &>(cs) = items;
  cs.IsThomson = profile.ThomBox;
  cs.MonitorTraffic = traffic.MonitorTrafficBox;
  if (profile.ThomBox) {
    cs.StatsCommand = prefix + QLatin1String(" info expand=enabled");
    cs.BitsCommand = prefix + QLatin1String(" debug bitloadinginfo");
    cs.GinpCommand = prefix + QLatin1String(" info ginp=yes");
    cs.TrafficCommand = QLatin1String(kTrafficCommands[kTrafficIpIflist]);
    // Thomson sets turn off storing downstream SNR, HLog and QLN per tone.
    store.DSsnr = store.DShlog = store.DSqln = false;
  } else {
    cs.StatsCommand = prefix + QLatin1String(" info --stats");
    cs.BitsCommand = prefix + QLatin1String(" info --Bits");
    const int group = traffic.CommandGroup;
    cs.TrafficCommand =
        QLatin1String(kTrafficCommands[group >= 0 && group < kTrafficCommandCount ? group : 0]);
  }
  // store is an out parameter; Enabled is set for either style, after the Thomson branch has
  // changed its flags.
  store.Enabled = PerToneStoreAllowed(profile);
  // Thomson sessions stop before these, but the set is complete either way.
  cs.SnrCommand = prefix + QLatin1String(" info --SNR");
  cs.QlnCommand = prefix + QLatin1String(" info --QLN");
  cs.HlogCommand = prefix + QLatin1String(" info --Hlog");
  cs.PbParamsCommand = prefix + QLatin1String(" info --pbParams");
  cs.LinediagCommand = prefix + QLatin1String(" info --linediag");
  cs.VendorCommand = prefix + QLatin1String(" info --vendor");
  cs.VectoringCommand = prefix + QLatin1String(" info --vectoring");
  // Like the traffic command, this one is sent without the tool prefix.
  cs.UptimeCommand = QStringLiteral("cat /proc/uptime");
  cs.VersionCommand = prefix + QLatin1String(" --version");
  return cs;
}

}  // namespace quellar
