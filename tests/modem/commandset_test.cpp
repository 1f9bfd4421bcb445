// Building the commands of one sample, and the login fields the session takes at Start.

#include "modem/commandset.h"

#include <gtest/gtest.h>

namespace quellar {
namespace {

ModemProfile NormalPage(int tool) {
  ModemProfile p;
  p.Commandbox = tool;
  return p;
}

using Command = QString CommandSet::*;

// Wraps BuildCommandSet with empty monitor items and a throwaway store. A failed build is recorded
// through EXPECT_TRUE and then yields a default CommandSet, so the caller's text checks still run
// and fail on the texts instead of dereferencing an empty result.
CommandSet Build(const ModemProfile &p, const TrafficCommandOptions &t = {}) {
  PerToneStoreOptions store;
  auto cs = BuildCommandSet(p, MonitorItems{}, t, store);
  EXPECT_TRUE(cs.has_value());
  return cs.value_or(CommandSet{});
}

// With the xdslcmd tool and no Thomson flag, each listed command takes the "xdslcmd" prefix and a
// fixed suffix. The traffic and uptime commands read /proc instead, and GinpCommand stays empty.
TEST(CommandSet, BroadcomFamilyCommands) {
  TrafficCommandOptions traffic;
  // Group 2 is the group that the picking tests select for a traffic profile naming "cat
  // /proc/net/dev", and here it becomes that command.
  traffic.CommandGroup = 2;
  const CommandSet cs = Build(NormalPage(kToolXdslcmd), traffic);
  // Pairs of member pointers and expected texts, checked in one loop below, so a new command needs
  // only one more row.
  const std::pair<Command, const char *> expected[] = {
      {&CommandSet::StatsCommand, "xdslcmd info --stats"},
      {&CommandSet::BitsCommand, "xdslcmd info --Bits"},
      {&CommandSet::GinpCommand, ""},
      {&CommandSet::TrafficCommand, "cat /proc/net/dev"},
      {&CommandSet::SnrCommand, "xdslcmd info --SNR"},
      {&CommandSet::QlnCommand, "xdslcmd info --QLN"},
      {&CommandSet::HlogCommand, "xdslcmd info --Hlog"},
      {&CommandSet::PbParamsCommand, "xdslcmd info --pbParams"},
      {&CommandSet::LinediagCommand, "xdslcmd info --linediag"},
      {&CommandSet::VendorCommand, "xdslcmd info --vendor"},
      {&CommandSet::VectoringCommand, "xdslcmd info --vectoring"},
      {&CommandSet::UptimeCommand, "cat /proc/uptime"},
      {&CommandSet::VersionCommand, "xdslcmd --version"}};
  for (const auto &[command, text] : expected) EXPECT_EQ(cs.*command, text);
  EXPECT_FALSE(cs.IsThomson);
}

// With ThomBox set, the commands come from the Thomson set whatever traffic group was chosen:
// every group from 0 to kTrafficCommandCount - 1 yields "ip iflist", and IsThomson is set.
TEST(CommandSet, ThomsonFamilyCommandsAndTrafficWhateverWasChosen) {
  for (int group = 0; group < kTrafficCommandCount; ++group) {
    ModemProfile p = NormalPage(8);  // "xdsl"
    p.ThomBox = true;
    TrafficCommandOptions traffic;
    traffic.CommandGroup = group;
    const CommandSet cs = Build(p, traffic);
    const std::pair<Command, const char *> expected[] = {
        {&CommandSet::StatsCommand, "xdsl info expand=enabled"},
        {&CommandSet::BitsCommand, "xdsl debug bitloadinginfo"},
        {&CommandSet::GinpCommand, "xdsl info ginp=yes"},
        {&CommandSet::TrafficCommand, "ip iflist"},
        {&CommandSet::SnrCommand, "xdsl info --SNR"},
        {&CommandSet::VersionCommand, "xdsl --version"}};
    for (const auto &[command, text] : expected) EXPECT_EQ(cs.*command, text) << group;
    EXPECT_TRUE(cs.IsThomson);
  }
}

// For each predefined tool below kToolCustom, the stats and version commands are that tool's entry
// in kToolPrefixes plus a fixed suffix, so the prefix table and the builder cannot drift apart.
TEST(CommandSet, EveryToolItemIsItsOwnPrefix) {
  for (int tool = 0; tool < kToolCustom; ++tool) {
    const QString item = QLatin1String(kToolPrefixes[tool]);
    const CommandSet cs = Build(NormalPage(tool));
    EXPECT_EQ(cs.StatsCommand, item + " info --stats");
    EXPECT_EQ(cs.VersionCommand, item + " --version");
  }
}

// SpecialLogin decides whether SCommandBox and SCustomPrefixEdit or Commandbox and
// CustomPrefixEdit give the prefix. A custom prefix is used untrimmed, which is why " xdslctl -d 1
// " leaves two spaces before "info". An empty custom prefix, the not-configured tool or index 13
// make the build fail.
TEST(CommandSet, PrefixOfThePageInForce) {
  struct Case {
    const char *name;
    bool special;
    int tool, stool;
    QString custom, scustom;
    std::optional<QString> stats;  // nullopt: the build fails
  };
  // In "special custom empty" the normal page has a valid tool (6), yet the build still fails
  // because only the special page's empty custom prefix counts.
  const Case cases[] = {
      {"custom typed as is", false, kToolCustom, 0, " xdslctl -d 1 ", "x",
       " xdslctl -d 1  info --stats"},
      {"custom empty", false, kToolCustom, 0, "", "xdslcmd", std::nullopt},
      {"not configured", false, kToolNotConfigured, 0, "", "", std::nullopt},
      {"out of range", false, 13, 0, "", "", std::nullopt},
      {"special page tool", true, 0, 7, "", "", "xdslctl info --stats"},
      {"special page custom", true, kToolCustom, kToolCustom, "normal", "special",
       "special info --stats"},
      {"special custom empty", true, 6, kToolCustom, "normal", "", std::nullopt},
  };
  for (const Case &c : cases) {
    ModemProfile p;
    p.SpecialLogin = c.special;
    p.Commandbox = c.tool;
    p.SCommandBox = c.stool;
    p.CustomPrefixEdit = c.custom;
    p.SCustomPrefixEdit = c.scustom;
    PerToneStoreOptions store;
    const auto cs = BuildCommandSet(p, MonitorItems{}, TrafficCommandOptions{}, store);
    // The presence of a result is compared first, so the stats text is read only when both sides
    // expect a build.
    ASSERT_EQ(cs.has_value(), c.stats.has_value()) << c.name;
    if (cs) {
      EXPECT_EQ(cs->StatsCommand, *c.stats) << c.name;
    }
  }
}

// Shows that the build copies the monitor switches into the CommandSet and writes the per-tone
// store it is given, instead of only reading it.
TEST(CommandSet, SwitchesAndPerToneStoreOptions) {
  MonitorItems items;
  items.DoBitloading = false;
  items.DoQLN = items.DoSignalAttn = true;
  items.DoVendor = false;
  TrafficCommandOptions traffic;
  traffic.MonitorTrafficBox = true;
  traffic.CommandGroup = 99;  // a settings file may hold anything

  // One of the four flags starts false, yet after this non-Thomson xdslcmd build all four read
  // true.
  PerToneStoreOptions store{true, true, true, false};
  auto cs = BuildCommandSet(NormalPage(kToolXdslcmd), items, traffic, store);
  ASSERT_TRUE(cs);
  EXPECT_FALSE(cs->DoBitloading);
  EXPECT_TRUE(cs->DoQLN && cs->DoSignalAttn && cs->DoFirmware);
  EXPECT_FALSE(cs->DoVendor);
  EXPECT_TRUE(cs->MonitorTraffic);
  // CommandGroup 99 lies outside the groups and falls back to "ifconfig", the command that the
  // picking tests map to group 0.
  EXPECT_EQ(cs->TrafficCommand, "ifconfig");
  EXPECT_TRUE(store.DSsnr && store.DShlog && store.DSqln && store.Enabled);

  ModemProfile thomson = NormalPage(8);
  thomson.ThomBox = true;
  // The Thomson build uses the same items and clears all four store flags through the same
  // reference.
  ASSERT_TRUE(BuildCommandSet(thomson, items, traffic, store));
  EXPECT_FALSE(store.DSsnr || store.DShlog || store.DSqln || store.Enabled);
}

// LoadLoginDetails reads the page in force. On the normal page, UseShell follows Secondstage and
// no script is used. On the special page, the host comes from SIPEdit, an empty port becomes 23,
// the login name and password come from Response rows 0 and 1, UseShell is off despite
// Secondstage, and the delay comes from InsertDelayBox and DelayTimeEdit.
TEST(LoginDetails, NormalAndSpecialPages) {
  ModemProfile p;
  p.IPedit = "192.168.1.1";
  p.PortEdit = "2323";
  p.Nameedit = "admin";
  p.Passwordedit = "secret";
  p.Secondstage = true;
  p.Shellcommand = "sh";
  p.ThomBox = true;
  p.SIPEdit = "10.0.0.138";
  p.SPortEdit = "";
  p.Response[0] = "root";
  p.Response[1] = "pw";
  p.Response[2] = "shell";
  p.Prompt[3] = "#";
  p.InsertDelayBox = true;
  p.DelayTimeEdit = 700;

  LoginDetails d = LoadLoginDetails(p);
  EXPECT_EQ(d.Host, "192.168.1.1");
  EXPECT_EQ(d.Port, 2323);
  EXPECT_EQ(d.LoginName, "admin");
  EXPECT_EQ(d.Password, "secret");
  EXPECT_TRUE(d.UseShell);
  EXPECT_EQ(d.ShellCommand, "sh");
  EXPECT_FALSE(d.UseScript);
  EXPECT_TRUE(d.IsThomson);

  p.SpecialLogin = true;
  d = LoadLoginDetails(p);
  EXPECT_EQ(d.Host, "10.0.0.138");
  EXPECT_EQ(d.Port, 23);
  EXPECT_EQ(d.LoginName, "root");
  EXPECT_EQ(d.Password, "pw");
  EXPECT_TRUE(d.UseScript);
  EXPECT_FALSE(d.UseShell);
  EXPECT_TRUE(d.ScriptDelay);
  EXPECT_EQ(d.ScriptDelayMs, 700);
  EXPECT_EQ(d.Response[2], "shell");
  EXPECT_EQ(d.Prompt[3], "#");
  EXPECT_TRUE(d.IsThomson);

  // A tweak refreshes only the address part and leaves the rest of the session alone.
  p.SpecialLogin = false;
  // With the normal page back in force, the host and UseScript follow it again. UseShell stays
  // false although Secondstage is set, and ScriptDelay keeps the special page's value.
  LoadAddressDetails(p, d);
  EXPECT_EQ(d.Host, "192.168.1.1");
  EXPECT_FALSE(d.UseScript);
  EXPECT_TRUE(d.ScriptDelay);
  EXPECT_FALSE(d.UseShell);
}

// SSH applies only to the normal page. An empty port becomes 22 under SSH and 23 under telnet. The
// key path comes back trimmed. A special login forces telnet and an empty key path even when
// UseSsh is set.
TEST(LoginDetails, SshTransportOfTheNormalPage) {
  struct Case {
    const char *name;
    bool ssh;
    bool special;
    const char *port;
    bool wantSsh;
    int wantPort;
    const char *wantKey;
  };
  const Case cases[] = {
      {"telnet, empty port", false, false, "", false, 23, ""},
      {"ssh, empty port", true, false, "", true, 22, "/keys/modem"},
      {"ssh, own port", true, false, "2222", true, 2222, "/keys/modem"},
      {"ssh, but the special script types the login", true, true, "", false, 23, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModemProfile p;
    p.IPedit = p.SIPEdit = "192.168.1.1";
    p.PortEdit = p.SPortEdit = c.port;
    p.UseSsh = c.ssh;
    p.SSHKeyFileEdit = " /keys/modem ";
    p.SpecialLogin = c.special;
    const LoginDetails d = LoadLoginDetails(p);
    EXPECT_EQ(d.UseSsh, c.wantSsh);
    EXPECT_EQ(d.Port, c.wantPort);
    EXPECT_EQ(d.KeyFile, c.wantKey);
  }
}

// Only whole numbers from 1 to 65535, with surrounding spaces trimmed, are taken. Zero, 65536,
// negative numbers and text with trailing letters fall back to 23.
TEST(LoginDetails, PortText) {
  const std::pair<const char *, int> cases[] = {{"", 23},         {"23", 23},    {"2323", 2323},
                                                {"65535", 65535}, {"65536", 23}, {"0", 23},
                                                {"12a", 23},      {" 80 ", 80},  {"-1", 23}};
  for (const auto &[text, port] : cases) EXPECT_EQ(PortFromText(text), port) << text;
}

}  // namespace
}  // namespace quellar
