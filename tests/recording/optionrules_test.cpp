// The rules between options: each case starts from the defaults, sets a few options as a
// file or another page might, then makes one change, and checks the options it touches and
// what the user is told.
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

#include "recording/optionrules.h"
#include "settings/settings.h"

namespace quellar::test {
namespace {

// One option and its on or off state, used both for setting an option up and for checking where it
// ended.
struct Expect {
  SettingId id;
  bool on;
};

// The steps in before run in order, then change, and each entry of after is checked; options not
// listed in after are not checked.
struct Case {
  const char *what;
  std::vector<Expect> before;  // set first
  Expect change;
  std::vector<Expect> after;
  // When null, the change must tell the user nothing; otherwise it must tell exactly this one
  // text.
  const char *message = nullptr;  // told to the user, if anything
};

TEST(OptionRules, OptionsFollowAndExcludeEachOther) {
  using enum SettingId;
  // The first row, for example, sets CategoryBox on, then switches DailyBox on, and expects
  // CategoryBox to have been switched off.
  const Case cases[] = {
      {"daily folders end category folders", {{CategoryBox, true}}, {DailyBox, true}, {{CategoryBox, false}}},
      {"category folders end daily folders", {{DailyBox, true}}, {CategoryBox, true}, {{DailyBox, false}}},
      {"all active graphs at exit", {{SnapAllConfiguredBox, true}}, {SnapallBox, true}, {{SnapAllConfiguredBox, false}}},
      {"all configured graphs on the web", {{AllActiveWeb, true}}, {AllConfiguredWeb, true}, {{AllActiveWeb, false}}},
      {"start maximised", {{StartminimisedBox, true}}, {StartMaximisedBox, true}, {{StartminimisedBox, false}}},
      {"unchecking one of a pair leaves the other", {{DailyBox, true}}, {DailyBox, false}, {{CategoryBox, false}}},
      {"autosaving a graph shows it", {{DoQLN, false}}, {QLNsnap, true}, {{DoQLN, true}}},
      {"autosaving the band graphs shows them", {{DoSNRMperband, false}}, {SNRMpbSnap, true}, {{DoSNRMperband, true}}},
      {"an autosaved graph keeps its page",
       {{CRCsnap, true}},
       {DoCRC, false},
       {{DoCRC, true}, {CRCsnap, true}},
       "The CRC graph is set to autosave. The corresponding tab must remain visible while this option is in place."},
      {"a graph not autosaved is hidden", {{DoCRC, true}}, {DoCRC, false}, {{DoCRC, false}}},
      {"the data store keeps the bit loading",
       {{DSbits, true}},
       {DoBitloading, false},
       {{DoBitloading, true}},
       "DataStore option \"Bitloading\" is enabled, so cannot disable this option"},
      {"the data store keeps SNR per tone",
       {{DSsnr, true}, {DoSNRpertone, true}},
       {DoSNRpertone, false},
       {{DoSNRpertone, true}, {SNRseparate, true}},
       "DataStore option \"SNR per tone\" is enabled, so cannot disable this option"},
      {"SNR per tone off ends both ways of showing it",
       {{DSsnr, false}, {SNRwithbitloading, true}, {SNRseparate, true}},
       {DoSNRpertone, false},
       {{SNRwithbitloading, false}, {SNRseparate, false}}},
      {"SNR per tone on shows it as a graph of its own", {{DSsnr, false}}, {DoSNRpertone, true}, {{SNRseparate, true}, {SNRwithbitloading, false}}},
      {"SNR over the bit loading switches SNR per tone on",
       {{DSsnr, false}},
       {SNRwithbitloading, true},
       {{DoSNRpertone, true}, {SNRseparate, false}}},
      {"the last way of showing SNR off switches it off",
       {{DSsnr, false}, {SNRseparate, true}},
       {SNRseparate, false},
       {{DoSNRpertone, false}}},
      {"the last way of showing SNR stays while the data store needs it",
       {{DSsnr, true}, {SNRseparate, true}},
       {SNRseparate, false},
       {{DoSNRpertone, true}, {SNRseparate, true}},
       "DataStore option \"SNR per tone\" is enabled, so cannot disable this option"},
  };
  // Each case gets fresh Settings and rules, so nothing one case sets carries into the next.
  for (const Case &c : cases) {
    Settings settings;
    // The rules exist before any Set, so the before steps already pass through them; they can set
    // other options too, not only the ones they name.
    OptionRules rules(settings);
    QStringList told;
    rules.Message = [&told](const QString &text) { told << text; };
    for (const Expect &e : c.before) settings.Set(e.id, e.on);
    // Messages the before steps caused are dropped, so only what the change itself told the user
    // is compared.
    told.clear();
    settings.Set(c.change.id, c.change.on);
    // The option's name from Def is added to a failure, so the row and option at fault can be told
    // apart.
    for (const Expect &e : c.after)
      EXPECT_EQ(settings.Get(e.id).toBool(), e.on) << c.what << ": " << Def(e.id).name;
    // The whole list is compared, so a repeated or extra message fails the case as surely as a
    // missing one.
    EXPECT_EQ(told, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.what;
  }
}

// Reading the file applies no rule: the file's values stand as written.
TEST(OptionRules, NoRuleWhileTheFileIsRead) {
  Settings settings;
  OptionRules rules(settings);
  QStringList told;
  rules.Message = [&told](const QString &text) { told << text; };
  {
    // While this scope lives, the rules act on nothing; it ends at the closing brace, before the
    // checks.
    Settings::LoadingScope loading(settings);
    settings.SetDailyBox(true);
    settings.SetCategoryBox(true);
    settings.SetSNRsnap(true);
    settings.SetDoMargin(false);
  }
  // Both options of the pair that exclude each other stay on, since neither was switched off when
  // the other was set.
  EXPECT_TRUE(settings.DailyBox());
  EXPECT_TRUE(settings.CategoryBox());
  EXPECT_FALSE(settings.DoMargin());
  // No message either: the rules told the user nothing while the file's values were read.
  EXPECT_TRUE(told.isEmpty());
}

}  // namespace
}  // namespace quellar::test
