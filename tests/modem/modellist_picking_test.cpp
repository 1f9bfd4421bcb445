// Picking a model from the lists, and the login pages' own reactions.

#include <gtest/gtest.h>

#include "common/eventlog.h"
#include "modem/modellists.h"

namespace quellar {
namespace {

// Three normal models and one special model, as LoadModelLists lists them.
ModelLists SmallLists() {
  // Built the way LoadModelLists lists them: RouterBox index i names Routers[i - 1] after the
  // heading, and SRouterBox holds the special model at 1, the separator at 2 and the normal models
  // from 3. The second router's tool "strange" names no item.
  ModelLists l;
  l.Routers = {{"Generic", "Shell", "192.168.1.1", "admin", "pw", true, "sh", "xdslcmd"},
               {"Technicolor", "TG", "192.168.1.254", "Administrator", "", false, "", "strange"},
               {"Huawei", "HG635", "192.168.1.1", "user", "pw2", false, "", "xdslctl"}};
  SpecialRouterRecord s{"Generic", "Script", "10.0.0.1", {}, {}, "xdslctl"};
  // Distinct texts in every row let later tests see which rows an overwrite cleared and which it
  // kept.
  for (int k = 0; k < kScriptRows; ++k) {
    s.Prompt[k] = QStringLiteral("p%1").arg(k + 1);
    s.Response[k] = QStringLiteral("r%1").arg(k + 1);
  }
  l.SpecialRouters = {s};
  l.RouterBox = {"Select modem/router model", "Generic Shell", "Technicolor TG", "Huawei HG635"};
  l.SRouterBox = {"Select modem/router model",
                  "Generic Script",
                  "-----------------",
                  "Generic Shell",
                  "Technicolor TG",
                  "Huawei HG635"};
  // Index 0 is the "Custom" entry. "Odd" at index 3 has a command, an interface and a lowercase
  // flag that match no item.
  l.TrafficRouters = {{"Custom", "", "", "", ""},
                      {"Bridge", "ifconfig", "br0", "", "N"},
                      {"Other", "cat /proc/net/dev", "Other...", "ptm0", "Y"},
                      {"Odd", "netstat", "eth9", "x", "y"}};
  return l;
}

// noteShown_ lives for one test and is passed by reference, so a note shown once is remembered
// across calls.
class Picking : public ::testing::Test {
 protected:
  ModelLists lists_ = SmallLists();
  ManualClock clock_;
  EventLog log_{clock_};
  ModemProfile p_;
  bool noteShown_ = false;
};

TEST_F(Picking, NormalModelFillsTheNormalPage) {
  p_.PortEdit = "2323";
  // A false return means no note is to be shown. The typed port 2323 is replaced by 23, and
  // "xdslcmd" maps to kToolXdslcmd.
  EXPECT_FALSE(RouterBoxChange(lists_, 1, p_, noteShown_, log_));
  EXPECT_EQ(p_.IPedit, "192.168.1.1");
  EXPECT_EQ(p_.Nameedit, "admin");
  EXPECT_EQ(p_.Passwordedit, "pw");
  EXPECT_EQ(p_.PortEdit, "23");
  EXPECT_TRUE(p_.Secondstage);
  EXPECT_EQ(p_.Shellcommand, "sh");
  EXPECT_EQ(p_.Commandbox, kToolXdslcmd);
  EXPECT_TRUE(log_.Text().endsWith("\tThe configured modem/router is Generic Shell"));

  // On the normal page, an unknown tool sets Commandbox to 0, not to kToolNotConfigured.
  RouterBoxChange(lists_, 2, p_, noteShown_, log_);  // a tool naming no item
  EXPECT_EQ(p_.Commandbox, 0);
  EXPECT_FALSE(p_.Secondstage);
  EXPECT_EQ(p_.Nameedit, "Administrator");
}

// The Thomson and HG622 flags come from the item's text alone, since these lists hold no records.
// "Technicolor" must match case and all; HG658c, HG622 and HG635 set HG622, but a plain HG658 does
// not. Each case starts from the opposite flags, so both setting and clearing are checked.
TEST_F(Picking, ItemTextDecidesThomsonAndHG622) {
  struct Case {
    QString item;
    bool thomson, hg622;
  };
  const Case cases[] = {{"Technicolor TG", true, false},
                        {"Technicolor", true, false},
                        {"Huawei HG658c", false, true},
                        {"Huawei HG622", false, true},
                        {"Huawei HG635", false, true},
                        {"Huawei HG658", false, false},
                        {"Select modem/router model", false, false},
                        {"technicolor x", false, false}};
  for (const Case &c : cases) {
    ModelLists lists;
    lists.RouterBox = {"Select modem/router model", c.item};
    p_.ThomBox = !c.thomson;
    p_.IsHG622Box = !c.hg622;
    RouterBoxChange(lists, 1, p_, noteShown_, log_);
    EXPECT_EQ(p_.ThomBox, c.thomson) << c.item.toStdString();
    EXPECT_EQ(p_.IsHG622Box, c.hg622) << c.item.toStdString();
  }
}

// Only the first pick of HG635 asks for the note and sets noteShown_. The second pick returns
// false, but the HG622 flag is still set.
TEST_F(Picking, TheHG635NoteIsShownOnce) {
  EXPECT_TRUE(RouterBoxChange(lists_, 3, p_, noteShown_, log_));
  EXPECT_TRUE(noteShown_);
  EXPECT_FALSE(RouterBoxChange(lists_, 3, p_, noteShown_, log_));
  EXPECT_TRUE(p_.IsHG622Box);
}

TEST_F(Picking, OutOfRangeIndexChangesNothing) {
  const ModemProfile before = p_;
  for (int index : {-1, 4, 100}) {
    RouterBoxChange(lists_, index, p_, noteShown_, log_);
    // Index 4 is past RouterBox's end but names a normal model on the special list, so 6 is used
    // there instead to stay out of range.
    SRouterBoxChange(lists_, index == 4 ? 6 : index, p_);
  }
  // The heading and the separator select nothing on the special page either.
  for (int index : {0, 2}) SRouterBoxChange(lists_, index, p_);  // heading, separator
  EXPECT_EQ(p_.IPedit, before.IPedit);
  EXPECT_EQ(p_.SIPEdit, before.SIPEdit);
  EXPECT_EQ(p_.SCommandBox, before.SCommandBox);
  EXPECT_EQ(p_.Response, before.Response);
  EXPECT_TRUE(log_.Lines().isEmpty());
}

// All script rows are copied from the special record. An empty SPortEdit becomes "23", and the
// tool "xdslctl" gives SCommandBox 7.
TEST_F(Picking, SpecialModelFillsTheScript) {
  p_.SPortEdit = "";
  SRouterBoxChange(lists_, 1, p_);
  EXPECT_EQ(p_.Prompt[9], "p10");
  EXPECT_EQ(p_.Response[0], "r1");
  EXPECT_EQ(p_.SIPEdit, "10.0.0.1");
  EXPECT_EQ(p_.SPortEdit, "23");
  EXPECT_EQ(p_.SCommandBox, 7);
}

// A normal model picked on the special page is turned into a login script. The first row types the
// login name after ":", the second the password, and every later row is cleared. On this page an
// unknown tool gives kToolNotConfigured.
TEST_F(Picking, NormalModelOnTheSpecialPageBecomesAScript) {
  SRouterBoxChange(lists_, 1, p_);  // fill every row first
  SRouterBoxChange(lists_, 4, p_);  // "Technicolor TG": no shell, a tool naming no item
  EXPECT_EQ(p_.Prompt[0], ":");
  EXPECT_EQ(p_.Response[0], "Administrator");
  EXPECT_EQ(p_.Prompt[1], ":");
  EXPECT_EQ(p_.Response[1], "");
  for (int k = 2; k < kScriptRows; ++k)
    EXPECT_TRUE(p_.Prompt[k].isEmpty() && p_.Response[k].isEmpty()) << k;
  EXPECT_EQ(p_.SIPEdit, "192.168.1.254");
  EXPECT_EQ(p_.SCommandBox, kToolNotConfigured);

  // With a shell, a third row sends the shell command after ">", and rows from the fourth on stay
  // cleared.
  SRouterBoxChange(lists_, 3, p_);  // "Generic Shell"
  EXPECT_EQ(p_.Prompt[2], ">");
  EXPECT_EQ(p_.Response[2], "sh");
  EXPECT_TRUE(p_.Prompt[3].isEmpty() && p_.Response[3].isEmpty());
  EXPECT_EQ(p_.SCommandBox, kToolXdslcmd);
}

// The command and interface texts select group items. "ifconfig" gives group 0, "br0" gives
// interface group 2, and "Other..." gives kInterfaceOther and copies the interface name into
// OtherInterfaceEdit. Only an exact "Y" sets ReverseBox.
TEST_F(Picking, TrafficProfileSelectsItsItems) {
  TrafficCommandOptions t;
  t.CommandGroup = 3;
  t.InterfaceGroup = 1;
  t.ReverseBox = true;
  t.OtherInterfaceEdit = "kept";
  RouterTrafficBoxChange(lists_, 1, t);
  EXPECT_EQ(t.CommandGroup, 0);
  EXPECT_EQ(t.InterfaceGroup, 2);
  EXPECT_FALSE(t.ReverseBox);
  EXPECT_EQ(t.OtherInterfaceEdit, "kept");

  RouterTrafficBoxChange(lists_, 2, t);
  EXPECT_EQ(t.CommandGroup, 2);
  EXPECT_EQ(t.InterfaceGroup, kInterfaceOther);
  EXPECT_EQ(t.OtherInterfaceEdit, "ptm0");
  EXPECT_TRUE(t.ReverseBox);

  // Unmatched texts leave the groups and OtherInterfaceEdit as they were, while the lowercase "y"
  // still clears ReverseBox and the chosen index is recorded.
  RouterTrafficBoxChange(lists_, 3, t);  // fields naming no item; "y" is not "Y"
  EXPECT_EQ(t.CommandGroup, 2);
  EXPECT_EQ(t.InterfaceGroup, kInterfaceOther);
  EXPECT_EQ(t.OtherInterfaceEdit, "ptm0");
  EXPECT_FALSE(t.ReverseBox);
  EXPECT_EQ(t.RouterTrafficBox, 3);
}

TEST(LoginPages, ThomsonSwitch) {
  ModemProfile p;
  p.Commandbox = kToolXdslcmd;
  p.ThomBox = true;
  TrafficCommandOptions t;
  // The store flags and all seven linked flags start true, so every flag that gets cleared shows.
  LinkedOptions linked{{true, true, true, true}, true, true, true, true, true, true, true};
  // Turning Thomson on moves the traffic group to kTrafficCatProcNetDev and clears the per-tone
  // store and six linked options. DoSaveData is kept.
  ThomBoxChange(p, t, linked);
  EXPECT_EQ(t.CommandGroup, kTrafficCatProcNetDev);
  EXPECT_FALSE(linked.Store.DSsnr || linked.Store.DShlog || linked.Store.DSqln ||
               linked.Store.Enabled);
  EXPECT_FALSE(linked.ShowMaxUpBox || linked.ShowMaxDownBox || linked.Swappmsnap ||
               linked.Swapptsnap || linked.BitswapSaveBox || linked.BitswapSaveEBox);
  EXPECT_TRUE(linked.DoSaveData);

  t.CommandGroup = kTrafficIpIflist;
  // While ThomBox is set, any group chosen is forced back to kTrafficIpIflist.
  CommandGroupSelectionChanged(p, t);
  EXPECT_EQ(t.CommandGroup, kTrafficIpIflist);
  t.CommandGroup = 1;
  CommandGroupSelectionChanged(p, t);
  EXPECT_EQ(t.CommandGroup, kTrafficIpIflist);

  p.ThomBox = false;
  // Turning Thomson off moves kTrafficIpIflist back to group 0 and re-enables the store. A
  // different group, such as 1, is left as it is.
  ThomBoxChange(p, t, linked);
  EXPECT_EQ(t.CommandGroup, 0);
  EXPECT_TRUE(linked.Store.Enabled);
  CommandGroupSelectionChanged(p, t);
  EXPECT_EQ(t.CommandGroup, 0);
  t.CommandGroup = 1;
  ThomBoxChange(p, t, linked);
  EXPECT_EQ(t.CommandGroup, 1);

  p.Commandbox = kToolAdslphxcmd;
  // The adslphxcmd tool turns off data saving and the per-tone store.
  CommandboxChange(p, linked);
  EXPECT_FALSE(linked.DoSaveData);
  EXPECT_FALSE(linked.Store.Enabled);
}

// SpecialLogin and DisableSpecial exclude each other. Turning the special login on clears
// DisableSpecial, and setting DisableSpecial clears SpecialLogin.
TEST(LoginPages, SpecialLoginAndReset) {
  ModemProfile p;
  p.SpecialLogin = true;
  SpecialLoginChange(p);
  EXPECT_FALSE(p.DisableSpecial);
  p.DisableSpecial = true;
  DisableSpecialChange(p);
  EXPECT_FALSE(p.SpecialLogin);
  SpecialLoginChange(p);
  EXPECT_TRUE(p.DisableSpecial);

  p = {};
  p.IPedit = p.Nameedit = p.Passwordedit = "x";
  p.PortEdit = "";
  p.Secondstage = p.ThomBox = p.RevealBox = p.IsHG622Box = p.SpecialLogin = true;
  p.Commandbox = kToolXdslcmd;
  p.RouterBox = 2;
  p.SIPEdit = "kept";
  ModelLists lists;
  // With an empty RouterBox the reset selects -1, and with a heading it selects 0. The normal page
  // is cleared with port "23" and the not-configured tool, while special-page fields such as
  // SIPEdit are kept.
  ResetLoginButtonClick(lists, p);
  EXPECT_EQ(p.RouterBox, -1);
  lists.RouterBox = {"Select modem/router model"};
  ResetLoginButtonClick(lists, p);
  EXPECT_EQ(p.RouterBox, 0);
  EXPECT_TRUE(p.IPedit.isEmpty() && p.Nameedit.isEmpty() && p.Passwordedit.isEmpty() &&
              p.Shellcommand.isEmpty());
  EXPECT_EQ(p.PortEdit, "23");
  EXPECT_FALSE(p.Secondstage || p.ThomBox || p.RevealBox || p.IsHG622Box || p.SpecialLogin);
  EXPECT_EQ(p.Commandbox, kToolNotConfigured);
  EXPECT_EQ(p.SIPEdit, "kept");
}

// Both fields take ASCII digits, backspace and delete, and only the address field takes '.'.
// Letters, spaces, ':', '-' and a non-ASCII digit are refused.
TEST(LoginPages, KeysOfTheAddressAndPortFields) {
  for (char16_t key : {u'0', u'9', u'\b', u'\x7f'}) {
    EXPECT_TRUE(IPeditAccepts(key)) << int(key);
    EXPECT_TRUE(PortEditAccepts(key)) << int(key);
  }
  EXPECT_TRUE(IPeditAccepts(u'.'));
  EXPECT_FALSE(PortEditAccepts(u'.'));
  for (char16_t key : {u'a', u' ', u':', u'-', u'\u0663'}) {
    EXPECT_FALSE(IPeditAccepts(key)) << int(key);
    EXPECT_FALSE(PortEditAccepts(key)) << int(key);
  }
}

// Each block changes a few choices and checks which controls the view enables or shows. The
// Thomson profile with a custom tool hides the tweaks page and disables the per-tone and interface
// controls, while the adslphxcmd tool disables data saving and the per-tone store.
TEST(LoginPages, ViewFollowsTheChoices) {
  ModemProfile p;
  TrafficCommandOptions t;
  LoginPageView v = ViewLoginPages(p, t, true);
  EXPECT_TRUE(v.ShellcommandEnabled && v.TweaksPageVisible && v.PerToneOptionsEnabled &&
              v.SNRMperbandEnabled);
  EXPECT_TRUE(v.InterfaceGroupEnabled && v.DataSaveEnabled && v.PasswordMasked);
  EXPECT_FALSE(v.GinpPageVisible || v.OtherInterfaceVisible || v.CustomPrefixEnabled ||
               v.DisableSpecialEnabled);

  p.Secondstage = false;
  p.SCommandBox = kToolCustom;
  p.RevealBoxS = true;
  p.SpecialLogin = true;
  t.InterfaceGroup = kInterfaceOther;
  t.CommandGroup = kTrafficIpIflist;
  v = ViewLoginPages(p, t, false);
  EXPECT_FALSE(v.ShellcommandEnabled || v.SNRMperbandEnabled || v.InterfaceGroupEnabled ||
               v.ResponseMasked);
  EXPECT_TRUE(v.SecondstageEnabled && v.SCustomPrefixEnabled && v.OtherInterfaceVisible);
  EXPECT_TRUE(v.SpecialNoticeVisible && v.DisableSpecialEnabled);

  p = {};
  p.ThomBox = true;
  p.Commandbox = kToolCustom;
  t = {};
  v = ViewLoginPages(p, t, true);
  EXPECT_FALSE(v.SecondstageEnabled || v.ShellcommandEnabled || v.TweaksPageVisible);
  EXPECT_FALSE(v.PerToneOptionsEnabled || v.SNRMperbandEnabled || v.PerToneStoreEnabled ||
               v.InterfaceGroupEnabled);
  EXPECT_TRUE(v.GinpPageVisible && v.CustomPrefixEnabled && v.DataSaveEnabled);

  p = {};
  p.Commandbox = kToolAdslphxcmd;
  v = ViewLoginPages(p, t, true);
  EXPECT_FALSE(v.DataSaveEnabled || v.PerToneStoreEnabled);
}

}  // namespace
}  // namespace quellar
