// The tweak command is made only from the page's choices: each case names what goes wrong
// when the text differs (a wrong option order, an offset sent wrongly, a refusal missed).

#include <gtest/gtest.h>

#include "modem/tweakcommand.h"

namespace quellar {
namespace {

// The value sent is 100 + (position × 5) / 3. For -150 that is 100 - 250 = -150, and adding 65536
// gives 65386. For -61, -305 / 3 truncates to -101, so the value is -1 and wraps to 65535. The
// label is the position in tenths of a dB.
TEST(TweakCommand, SliderPositionGivesTheNumberAndTheLabel) {
  struct Case {
    int position;
    int value;
    const char *label;
  } cases[] = {
      {0, 100, "0 dB"},      {60, 200, "+6.0 dB"},   {-60, 1, "-6.0 dB"},  // 0 is sent as 1
      {-150, 65386, "-15.0 dB"}, {150, 350, "+15.0 dB"}, {-61, 65535, "-6.1 dB"},  // negatives wrap to 16 bits
      {1, 101, "+0.1 dB"},   {-2, 97, "-0.2 dB"},    // (p x 5) div 3 truncates towards zero
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(SnrTargetValue(c.position), c.value);
    EXPECT_EQ(OffsetLabelText(c.position), QString::fromLatin1(c.label));
  }
}

TEST(TweakCommand, BuiltFromTheChoicesInTheToolsOrder) {
  ModemProfile xdslcmd;
  xdslcmd.Commandbox = kToolXdslcmd;
  // This profile is the same as xdslcmd plus Annex M, which puts "--mod m" before every other
  // option.
  ModemProfile annexM = xdslcmd;
  annexM.Annexm = true;
  ModemProfile special;  // the special page in force: its tool and its own Annex M box
  special.SpecialLogin = true;
  special.SCommandBox = 7;  // xdslctl
  special.Annexm = true;
  // The special page's own Annex M box is off, so no "--mod m" is sent even though Annexm is set.
  special.SAnnexM = false;
  ModemProfile custom;
  custom.Commandbox = kToolCustom;
  // The trailing space of the prefix does not double up: the expected text has one space before
  // "configure".
  custom.CustomPrefixEdit = QStringLiteral("/usr/sbin/xdslctl ");

  // A braced initializer fills only the leading elements. For example, {true} includes just the
  // first option, and {} includes none with every toggle at 0.
  const auto choices = [](int position, bool snrm, std::array<int, 6> toggle, std::array<bool, 6> include) {
    TweakChoices c;
    c.SNRMbar = position;
    c.DoSNRM = snrm;
    c.Toggle = toggle;
    c.Include = include;
    return c;
  };
  // Toggle 0 gives "on" and 1 gives "off". The options always appear in the order bitswap,
  // CoMinMgn, i24k, sesdrop, sra, trellis, after "--mod" and "--snr".
  struct Case {
    const char *what;
    ModemProfile profile;
    TweakChoices choices;
    const char *command;
    bool anyOption;
  } cases[] = {
      {"Annex M, offset at 0 dB, bit swap off", annexM, choices(0, true, {1, 0, 0, 0, 0, 0}, {true}),
       "xdslcmd configure --mod m --snr 100 --bitswap off", true},
      {"every option in order", xdslcmd,
       choices(60, true, {0, 1, 0, 1, 0, 1}, {true, true, true, true, true, true}),
       "xdslcmd configure --snr 200 --bitswap on --CoMinMgn off --i24k on --sesdrop off --sra on --trellis off", true},
      {"offset not included", xdslcmd, choices(-150, false, {0, 0, 0, 0, 1, 0}, {false, false, false, false, true, false}),
       "xdslcmd configure --sra off", true},
      {"nothing included", xdslcmd, choices(30, false, {}, {}), "xdslcmd configure", false},
      {"special page", special, choices(-150, true, {}, {false, false, true}), "xdslctl configure --snr 65386 --i24k on",
       true},
      {"custom prefix", custom, choices(0, false, {}, {false, false, false, false, false, true}),
       "/usr/sbin/xdslctl configure --trellis on", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TweakCommand built = BuildTweakCommand(c.profile, c.choices);
    EXPECT_TRUE(built.Refusal.isEmpty()) << built.Refusal.toStdString();
    EXPECT_EQ(built.Command, QString::fromLatin1(c.command));
    // AnyOption is false only when neither an offset nor a tool option was added, as in the
    // "nothing included" case.
    EXPECT_EQ(built.AnyOption, c.anyOption);
  }
}

TEST(TweakCommand, RefusesWhatCouldChangeTheCommand) {
  ModemProfile xdslcmd;
  xdslcmd.Commandbox = kToolXdslcmd;
  ModemProfile breakingPrefix;
  breakingPrefix.Commandbox = kToolCustom;
  breakingPrefix.CustomPrefixEdit = QStringLiteral("xdslcmd\nreboot;");
  ModemProfile emptyPrefix;
  emptyPrefix.Commandbox = kToolCustom;
  ModemProfile notConfigured;  // "Not configured" names no tool

  TweakChoices high;
  // 151 is one step past the +15.0 dB end of the range.
  high.SNRMbar = 151;
  high.DoSNRM = true;
  TweakChoices low;
  // The low position is refused even though DoSNRM is false, so an out-of-range slider is refused
  // whether or not the offset is included.
  low.SNRMbar = -151;
  TweakChoices badToggle;
  // An included toggle that is neither 0 nor 1 is refused, not mapped to on or off.
  badToggle.Toggle[2] = 2;
  badToggle.Include[2] = true;
  struct Case {
    const char *what;
    ModemProfile profile;
    TweakChoices choices;
    const char *refusal;
  } cases[] = {
      {"offset above +15 dB", xdslcmd, high, "The target SNRM offset must lie between -15.0 and +15.0 dB"},
      {"offset below -15 dB", xdslcmd, low, "The target SNRM offset must lie between -15.0 and +15.0 dB"},
      {"a choice that is neither On nor Off", xdslcmd, badToggle, "Each tweak option must be On or Off"},
      {"a prefix with a line break", breakingPrefix, {},
       "The command prefix must not contain line breaks or control characters"},
      {"no custom prefix", emptyPrefix, {}, "No custom prefix has been entered"},
      {"no tool", notConfigured, {}, "No command prefix has been chosen on the login page"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TweakCommand built = BuildTweakCommand(c.profile, c.choices);
    EXPECT_EQ(built.Refusal, QString::fromLatin1(c.refusal));
    // Whenever a refusal is given, no command text comes with it.
    EXPECT_TRUE(built.Command.isEmpty()) << built.Command.toStdString();
  }
}

// Any line break counts, including a lone "\r", a trailing "\r\n" and U+2028. Tab and escape count
// as control characters, and text that is only spaces counts as nothing entered.
TEST(TweakCommand, CustomCliCommandGoesOnlyAsOneLine) {
  const QString lineBreak = QStringLiteral("The custom CLI command must be a single line: line breaks are not allowed");
  struct Case {
    QString command;
    QString problem;
  } cases[] = {
      {QStringLiteral("xdslcmd configure --snr 90"), {}},
      {QStringLiteral("xdslcmd configure\nreboot"), lineBreak},
      {QStringLiteral("xdslcmd configure\rreboot"), lineBreak},
      {QStringLiteral("xdslcmd configure --snr 90\r\n"), lineBreak},
      {QStringLiteral("xdslcmd configure") + QChar(0x2028) + QStringLiteral("reboot"), lineBreak},
      {QStringLiteral("xdslcmd\tconfigure\x1b[2J"), QStringLiteral("The custom CLI command must not contain control characters")},
      {QStringLiteral("   "), QStringLiteral("No custom CLI command has been entered")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    EXPECT_EQ(CustomCliCommandProblem(c.command), c.problem);
  }
}

}  // namespace
}  // namespace quellar
