// The "Advanced Tweaks" and "Custom Commands" pages: their place and texts, the page
// reactions, the occasion boxes against the setting that stores them, and the controls the
// login choices switch (a Thomson modem hides the tweaks).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "recording/customcommands.h"
#include "recording/linetweaks.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// Looks two parents up from the page because a QTabWidget keeps its pages inside an internal
// stacked widget: the first parent is that stack, the second the tab widget. When the grandparent
// is not a tab widget the cast yields null and the page counts as not shown.
bool TabShown(QWidget *page) {
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  return tabs && tabs->isTabVisible(tabs->indexOf(page));
}

// Tries the captioned kinds in order: button, label, group box. Check boxes and radio buttons take
// the first branch, since both are QAbstractButton. Any other widget yields a marker text that
// matches no expected caption, so a control of the wrong kind fails the comparison with a readable
// message.
QString Caption(QWidget *w) {
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
  return QStringLiteral("<not a captioned control>");
}

TEST_F(WindowTest, TweakAndCustomPagesSitUnderAdvancedWithTheirTexts) {
  // Each of the three pages must lie in the tab widget named AdvancedTabPages, reached by the same
  // two-parent step as TabShown. The page name goes into every failure message so a failing entry
  // can be told apart.
  for (auto [page, caption] : {std::pair{"AdvancedTweaksTab", "Advanced Tweaks"}, {"CustomTab", "Custom Commands"},
                               {"SaveXMLTab", "Save/Restore XML"}}) {
    QWidget *tab = Find(QLatin1String(page));
    ASSERT_TRUE(tab) << page;
    auto *tabs = qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget());
    ASSERT_TRUE(tabs) << page;
    EXPECT_EQ(tabs->objectName(), "AdvancedTabPages") << page;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(tab)), QLatin1String(caption)) << page;
  }
  // Maps object names to expected captions for labels, check boxes, radio buttons and group boxes
  // alike, all read through Caption. The multi-line warnings hold literal line breaks, so both the
  // wording and its wrapping are pinned.
  const std::pair<const char *, const char *> captions[] = {
      {"SNRMbox", "Target SNRM offset"},
      {"OffsetLabel", "0 dB"},
      {"DoSNRM", "Include"},
      {"BitswapToggle", "bitswap"}, {"CominmgnToggle", "CoMinMgn"}, {"i24kToggle", "i24k"},
      {"SesdropToggle", "sesdrop"}, {"SraToggle", "sra"}, {"TrellisToggle", "trellis"},
      {"BitswapToggleOn", "On"}, {"TrellisToggleOff", "Off"},
      {"Dobitswap", "Include"}, {"DoCoMinMgn", "Include"}, {"Doi24k", "Include"}, {"Dosesdrop", "Include"},
      {"Dosra", "Include"}, {"DoTrellis", "Include"},
      {"CustomBox", "Custom CLI command"},
      {"TweakingCommand", "(Tweaking command)"},
      {"ApplyButton", "Apply"},
      {"WaitLabel1", "Please wait while modem/router reconnects..."},
      {"SuccessLabel", "Tweaking command completed"},
      {"FailLabel", "Modem/router failed to respond within 30 seconds"},
      {"WarningLabel",
       "Warning: use of these tweaks might make\nyour connection unstable, or have other\nundesirable consequences."},
      {"ApplyNoticeLabel",
       "When you click \"Apply\", the modem/router\nwill drop the connection and attempt\nto reconnect with the new options."},
      {"SendNowButton", "Send now"}, {"SendNowLabel", "(with next sample)"},
      {"SaveTextButton", "Save text"}, {"ClearTextButton", "Clear text"},
      {"DisplayHereButton", "Display here"}, {"EventLogButton", "In Event Log"},
  };
  for (auto [name, caption] : captions) {
    QWidget *w = Find(QLatin1String(name));
    // ASSERT ends the whole test at the first name that is not found, before its caption is
    // compared.
    ASSERT_TRUE(w) << name;
    EXPECT_EQ(Caption(w), QString::fromUtf8(caption)) << name;
  }
  // Hidden until a tweak runs or has something to say; the custom command rests until chosen.
  for (const char *name : {"ProgressBar2", "WaitLabel1", "SuccessLabel", "FailLabel"})
    EXPECT_TRUE(Find(QLatin1String(name))->isHidden()) << name;
  EXPECT_FALSE(Find(QStringLiteral("CustomEdit"))->isEnabled());
  // The built-command label starts disabled and becomes enabled once an option is included, as the
  // next test shows.
  EXPECT_FALSE(Find(QStringLiteral("TweakingCommand"))->isEnabled());
  // The slider counts tenths of a dB: the value 60 reads "+6.0 dB" in the next test, so the range
  // -150..150 spans -15.0 to +15.0 dB, starting at 0.
  EXPECT_EQ(Find<QProgressBar>(QStringLiteral("ProgressBar2"))->maximum(), 60);
  auto *slider = Find<QSlider>(QStringLiteral("SNRMbar"));
  EXPECT_EQ(slider->minimum(), -150);
  EXPECT_EQ(slider->maximum(), 150);
  EXPECT_EQ(slider->value(), 0);
}

TEST_F(WindowTest, TweakPageBuildsTheCommandFromItsControls) {
  settings.SetCommandbox(6);  // xdslcmd
  // With Annex M on, the built command carries "--mod m" ahead of the other options.
  settings.SetAnnexm(true);
  auto *slider = Find<QSlider>(QStringLiteral("SNRMbar"));
  // A positive offset is shown in green and a negative one in red: 60 gives "+6.0 dB" in green,
  // and -60 later gives "-6.0 dB" in red.
  slider->setValue(60);
  EXPECT_EQ(LabelText(QStringLiteral("OffsetLabel")), "+6.0 dB");
  EXPECT_TRUE(Find(QStringLiteral("OffsetLabel"))->styleSheet().contains("green"));
  // Moving the slider alone leaves the placeholder, because DoSNRM is not checked yet.
  EXPECT_EQ(LabelText(QStringLiteral("TweakingCommand")), "(Tweaking command)");  // the offset is not included yet
  Find<QCheckBox>(QStringLiteral("DoSNRM"))->setChecked(true);
  Find<QRadioButton>(QStringLiteral("BitswapToggleOff"))->setChecked(true);
  Find<QCheckBox>(QStringLiteral("Dobitswap"))->setChecked(true);
  // The options follow in a fixed order: mod, snr, bitswap. Only options whose Include box is
  // checked appear. At +6.0 dB the snr argument is 200.
  EXPECT_EQ(LabelText(QStringLiteral("TweakingCommand")), "xdslcmd configure --mod m --snr 200 --bitswap off");
  EXPECT_TRUE(Find(QStringLiteral("TweakingCommand"))->isEnabled());
  slider->setValue(-60);
  EXPECT_EQ(LabelText(QStringLiteral("OffsetLabel")), "-6.0 dB");
  EXPECT_TRUE(Find(QStringLiteral("OffsetLabel"))->styleSheet().contains("red"));
  // Changing the slider rebuilds the command at once: at -6.0 dB the snr argument becomes 1.
  EXPECT_EQ(LabelText(QStringLiteral("TweakingCommand")), "xdslcmd configure --mod m --snr 1 --bitswap off");

  // The custom command takes over: the built command's controls rest.
  Find<QCheckBox>(QStringLiteral("CustomBox"))->setChecked(true);
  for (const char *name : {"SNRMbox", "BitswapToggle", "TrellisToggle", "Dobitswap", "DoTrellis"})
    EXPECT_FALSE(Find(QLatin1String(name))->isEnabled()) << name;
  EXPECT_TRUE(Find(QStringLiteral("CustomEdit"))->isEnabled());
  // The custom text holds a line break, which Apply refuses before any session starts.
  Find<QLineEdit>(QStringLiteral("CustomEdit"))->setText(QStringLiteral("xdslcmd configure\nreboot"));
  Find<QAbstractButton>(QStringLiteral("ApplyButton"))->click();
  EXPECT_FALSE(Find(QStringLiteral("FailLabel"))->isHidden());
  EXPECT_EQ(LabelText(QStringLiteral("FailLabel")),
            "The custom CLI command must be a single line: line breaks are not allowed");
  // An Idle state shows that the refused command never started a tweak.
  EXPECT_EQ(engine.Tweaks().State(), TweakState::Idle);
}

TEST_F(WindowTest, OccasionBoxesFollowTheStoredSettingBothWays) {
  // box(j, k) is the k-th occasion box of command j. Each command's setting stores one '1' or '0'
  // per box, in order from k = 1 to 6.
  auto box = [this](int j, int k) { return Find<QCheckBox>(QStringLiteral("CommandInclude%1_%2").arg(j).arg(k)); };
  box(2, 1)->setChecked(true);
  box(2, 4)->setChecked(true);
  box(4, 6)->setChecked(true);
  // Checking boxes 1 and 4 of command 2 gives "100100". Box 6 of command 4 gives "000001".
  EXPECT_EQ(settings.CommandInclude2(), "100100");
  EXPECT_EQ(settings.CommandInclude4(), "000001");
  // A command whose boxes were never touched stays all zeros.
  EXPECT_EQ(settings.CommandInclude1(), "000000");
  // The other direction: writing "010010" into the setting checks only boxes 2 and 5 of command 3.
  settings.SetCommandInclude3(QStringLiteral("010010"));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(box(3, k)->isChecked(), k == 2 || k == 5) << k;
  Find<QLineEdit>(QStringLiteral("CommandEdit1"))->setText(QStringLiteral("cat /proc/uptime"));
  EXPECT_EQ(settings.CommandEdit1(), "cat /proc/uptime");

  // "In Event Log" hides the output view and its buttons and rests the autosave option.
  Find<QRadioButton>(QStringLiteral("EventLogButton"))->setChecked(true);
  EXPECT_TRUE(settings.EventLogButton());
  for (const char *name : {"CommandOutput", "SaveTextButton", "ClearTextButton"})
    EXPECT_TRUE(Find(QLatin1String(name))->isHidden()) << name;
  // Clearing the setting directly brings the view and its buttons back, so their visibility
  // follows the setting and not only the radio click.
  settings.SetEventLogButton(false);
  for (const char *name : {"CommandOutput", "SaveTextButton", "ClearTextButton"})
    EXPECT_FALSE(Find(QLatin1String(name))->isHidden()) << name;

  // "Send now" waits for the next sample.
  Find<QAbstractButton>(QStringLiteral("SendNowButton"))->click();
  EXPECT_FALSE(Find(QStringLiteral("SendNowButton"))->isEnabled());
  // The click only flags the request: the button goes disabled and the engine's custom-command
  // part reports a send pending, with no command sent here.
  EXPECT_TRUE(engine.Custom().SendNowPending());
}

TEST_F(WindowTest, ThomsonModelsHideTheTweaksAndRestWhatTheyCannotSupply) {
  EXPECT_TRUE(TabShown(Find(QStringLiteral("AdvancedTweaksTab"))));
  EXPECT_TRUE(Find(QStringLiteral("DSsnr"))->isEnabled());
  // Thomson on hides the tweaks tab and disables the SNR, Hlog and QLN items, while the bits item
  // stays enabled.
  settings.SetThomBox(true);
  EXPECT_FALSE(TabShown(Find(QStringLiteral("AdvancedTweaksTab"))));
  for (const char *name : {"DSsnr", "DShlog", "DSqln"}) EXPECT_FALSE(Find(QLatin1String(name))->isEnabled()) << name;
  EXPECT_TRUE(Find(QStringLiteral("DSbits"))->isEnabled());
  // Turning it off restores both the tab and the disabled items.
  settings.SetThomBox(false);
  EXPECT_TRUE(TabShown(Find(QStringLiteral("AdvancedTweaksTab"))));
  EXPECT_TRUE(Find(QStringLiteral("DSsnr"))->isEnabled());
}

// The result of the latest Apply replaces the one before, beside the Apply button, in view
// at the window's start size.
TEST_F(WindowTest, TheNewestTweakResultReplacesTheOldOneBesideApply) {
  // The window is shown at its start size because visibleRegion is empty for a widget that is not
  // on screen.
  window->setGeometry(app::kStartupBounds);
  window->show();
  window->ShowPage(QStringLiteral("AdvancedTweaksTab"));
  // Stands in for an earlier successful tweak by making its label visible through the engine's
  // display values.
  engine.Display().SetVisible(QStringLiteral("SuccessLabel"), true);  // a tweak has completed
  Find<QAbstractButton>(QStringLiteral("ApplyButton"))->click();      // nothing chosen since
  QWidget *fail = Find(QStringLiteral("FailLabel")), *success = Find(QStringLiteral("SuccessLabel"));
  EXPECT_FALSE(fail->isHidden());
  EXPECT_EQ(LabelText(QStringLiteral("FailLabel")), "No options have been set");
  // The new failure hides the older success label, so only the latest result is shown.
  EXPECT_TRUE(success->isHidden());
  // Layout and exposure happen in the event loop, so the test waits until the fail label has a
  // visible region before measuring it.
  ASSERT_TRUE(WaitUntil([&] { return !fail->visibleRegion().isEmpty(); }));
  // On the row of the Apply button.
  QWidget *apply = Find(QStringLiteral("ApplyButton"));
  // Compares the vertical middle of the fail label, in window coordinates, with the span from the
  // Apply button's top to its bottom. The middle must fall inside that span.
  const QPoint failAt = fail->mapTo(window.get(), QPoint(0, fail->height() / 2));
  const QPoint applyAt = apply->mapTo(window.get(), QPoint(0, 0));
  EXPECT_GE(failAt.y(), applyAt.y());
  EXPECT_LE(failAt.y(), applyAt.y() + apply->height());
}

// Without a command prefix the tweak page says which one is missing.
TEST_F(WindowTest, TweakPageNamesTheMissingCommandPrefix) {
  // The fixture starts with no command tool configured. The first message names that missing
  // prefix.
  ASSERT_EQ(settings.Commandbox(), kToolNotConfigured);
  Find<QCheckBox>(QStringLiteral("DoSNRM"))->setChecked(true);
  EXPECT_EQ(LabelText(QStringLiteral("TweakingCommand")), "No command prefix has been chosen on the login page");
  settings.SetCommandbox(kToolCustom);
  // The box is toggled off and on so the command is rebuilt after the prefix change. The label
  // then reports the empty custom prefix instead.
  Find<QCheckBox>(QStringLiteral("DoSNRM"))->setChecked(false);
  Find<QCheckBox>(QStringLiteral("DoSNRM"))->setChecked(true);
  EXPECT_EQ(LabelText(QStringLiteral("TweakingCommand")), "No custom prefix has been entered");
}

// An update offered while the window starts keeps it open on the "Upgrade" page.
TEST_F(WindowTest, AnOfferedUpdateKeepsAMinimisedStartOpen) {
  engine.Display().SetVisible(QStringLiteral("UpgradeTab"), true);
  window->ShowPage(QStringLiteral("UpgradeTab"));
  // Start is asked for a minimised window, yet the Upgrade page shown beforehand keeps the window
  // open and not minimised.
  window->Start({app::StartState::Minimised, false});
  EXPECT_FALSE(window->isMinimized());
  EXPECT_FALSE(window->isHidden());
}

// A close while the tweak's session is out waits for it; then the program closes and
// recording is not resumed behind the shutdown.
TEST_F(WindowTest, ACloseDuringTheTweakSessionClosesWhenItIsBack) {
  // An address and a tool let Start begin recording. With confirmation off, the close asks no
  // question.
  settings.SetIPedit(QStringLiteral("192.168.1.1"));
  settings.SetCommandbox(kToolXdslcmd);
  settings.SetConfirmCloseBox(false);
  std::function<void(SessionOutcome)> pending;
  // Tweak sessions are held in pending. Every other session completes at once with a default
  // outcome, so the recording start finishes immediately.
  engine.Cycle().SetSessionStarter([&](int mode, std::function<void(SessionOutcome)> done) {
    if (mode == smTweak) pending = std::move(done);
    else done(SessionOutcome{});
  });
  window->StartButtonClick();
  ASSERT_EQ(engine.Cycle().State(), RecordingState::Recording);
  Find<QCheckBox>(QStringLiteral("Dosra"))->setChecked(true);
  Find<QAbstractButton>(QStringLiteral("ApplyButton"))->click();
  ASSERT_TRUE(pending);
  // Applying a tweak during recording pauses the cycle and disables both Apply and Start while the
  // tweak session is out.
  EXPECT_EQ(engine.Cycle().State(), RecordingState::Paused);
  EXPECT_FALSE(Find(QStringLiteral("ApplyButton"))->isEnabled());
  EXPECT_FALSE(Find(QStringLiteral("StartButton"))->isEnabled());

  // The close is refused while the session is out. The activity light then reads "Closing..." and
  // no shutdown has happened yet.
  EXPECT_FALSE(window->close());  // the session is out
  EXPECT_EQ(shutdowns, 0);
  EXPECT_EQ(engine.Display().Text(QStringLiteral("Activitylight")), "Closing...");
  // Completing the held session finishes the pending close exactly once. The cycle stays Paused
  // and the log never reports that recording resumed.
  pending(SessionOutcome{});
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(engine.Cycle().State(), RecordingState::Paused);
  EXPECT_FALSE(engine.Log().Text().contains(QStringLiteral("Recording resumed")));
}

}  // namespace
}  // namespace quellar::test
