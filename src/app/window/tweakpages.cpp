/*
 * Wires the Advanced Tweaks and Custom Commands option pages to the engine and switches option
 * controls according to the login choices. ApplyLoginView enables or shows named controls from the
 * engine's login view. It reruns on every settings change and whenever the per-band tab's
 * visibility changes. On the tweaks page every control change builds a full set of choices for the
 * engine's tweaks, while tweak and display changes come back through ShowTweakState. On the custom
 * page each command's row of check boxes mirrors a hidden text field, and each side updates the
 * other.
 */
#include "app/window/tweakpages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <array>
#include <initializer_list>

#include "common/displayvalues.h"
#include "modem/tweakcommand.h"
#include "recording/customcommands.h"
#include "recording/engine.h"
#include "recording/linetweaks.h"
#include "records/snapshots.h"
#include "settings/settings.h"

namespace quellar::app {

namespace {

// The option groups and their "Include" boxes, in the order of TweakOption.
constexpr std::array<std::pair<const char *, const char *>, kTweakOptionCount> kTweakGroups = {{
    {"BitswapToggle", "Dobitswap"},
    {"CominmgnToggle", "DoCoMinMgn"},
    {"i24kToggle", "Doi24k"},
    {"SesdropToggle", "Dosesdrop"},
    {"SraToggle", "Dosra"},
    {"TrellisToggle", "DoTrellis"},
}};

// Controls of the option pages that the login choices switch, by the flag that decides.
struct ViewRule {
  // A pointer to the LoginPageView flag that decides these controls.
  bool LoginPageView::*flag;
  bool show;  // shown or hidden, else enabled or disabled
  std::initializer_list<const char *> names;
};
// A control may appear in several rules, applied in order. OtherInterfaceLabel is first enabled or
// disabled by the interface flag, then shown or hidden by the visibility flag.
const ViewRule kViewRules[] = {
    // What a Thomson modem cannot supply: bit swaps, SNR per tone, QLN, HLog, their snapshots
    // and text pages, and the maximum attainable rate lines.
    {&LoginPageView::PerToneOptionsEnabled, false,
     {"DoSwapspermin", "DoBitswaps", "DoSNRpertone", "SNRwithbitloading", "DoQLN", "DoHlog", "SNRptsnap",
      "Swapptsnap", "Swappmsnap", "QLNsnap", "HLogsnap", "SNRText", "QLNText", "HLogText", "ShowMaxUpBox",
      "ShowMaxDownBox"}},
    {&LoginPageView::SNRMperbandEnabled, false, {"DoSNRMperband", "SNRMpbSnap"}},
    {&LoginPageView::DataSaveEnabled, false, {"DoSaveData", "DoUploadData"}},
    {&LoginPageView::PerToneStoreEnabled, false, {"DSsnr", "DShlog", "DSqln"}},
    {&LoginPageView::InterfaceGroupEnabled, false, {"InterfaceGroup", "OtherInterfaceLabel", "OtherInterfaceEdit"}},
    {&LoginPageView::OtherInterfaceVisible, true, {"OtherInterfaceLabel", "OtherInterfaceEdit"}},
};

// Builds one command's stored text, one character per occasion: '1' when checked, '0' when
// unchecked or missing. With the first and third of six checked it gives "101000".
QString OccasionText(QWidget *root, int command) {
  QString text;
  for (int k = 1; k <= kOccasionCount; ++k) {
    auto *box = root->findChild<QCheckBox *>(QStringLiteral("CommandInclude%1_%2").arg(command).arg(k));
    text += box && box->isChecked() ? u'1' : u'0';
  }
  return text;
}

}  // namespace

TweakPages::TweakPages(QWidget *root, Engine &engine, QObject *parent)
    : QObject(parent), root_(root), engine_(engine) {
  ConnectTweaksPage();
  ConnectCustomPage();
  // Every setting change reapplies all rules, whichever setting changed.
  connect(&engine_.Config(), &Settings::Changed, this, [this] { ApplyLoginView(); });
  // The per-band options wait for the band pages, which a VDSL2 line's first sample brings.
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, this, [this](const QString &name) {
    if (name == u"pbParamsTab") ApplyLoginView();
  });
  // Applied once at start, before any change has fired.
  ApplyLoginView();
}

void TweakPages::ApplyLoginView() {
  const LoginPageView view = engine_.LoginView();
  for (const ViewRule &rule : kViewRules) {
    for (const char *name : rule.names) {
      auto *w = root_->findChild<QWidget *>(QLatin1String(name));
      if (!w) continue;  // a page without that control
      // Rules marked show set visibility; the others set the enabled state.
      if (rule.show)
        w->setVisible(view.*rule.flag);
      else
        w->setEnabled(view.*rule.flag);
    }
  }
}

// ---- Advanced Tweaks -------------------------------------------------------------------

void TweakPages::ConnectTweaksPage() {
  auto *page = root_->findChild<QWidget *>(QStringLiteral("AdvancedTweaksPage"));
  // Without the tweaks page its wiring is skipped. PushChoices and CustomBoxChange are connected
  // only here, and ShowTweakState is otherwise run only from ConnectTweaksPage.
  if (!page) return;
  auto *slider = page->findChild<QSlider *>(QStringLiteral("SNRMbar"));
  // The range is set before the slider is connected, so any clamping of its value pushes nothing.
  slider->setRange(kSnrmBarMin, kSnrmBarMax);
  connect(slider, &QSlider::valueChanged, this, &TweakPages::PushChoices);
  // Every button but Apply pushes the choices when toggled. CustomBox does both: it pushes the
  // choices and, below, switches which controls are usable.
  for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
    if (b->objectName() != u"ApplyButton") connect(b, &QAbstractButton::toggled, this, &TweakPages::PushChoices);
  connect(page->findChild<QLineEdit *>(QStringLiteral("CustomEdit")), &QLineEdit::textChanged, this,
          &TweakPages::PushChoices);
  connect(page->findChild<QCheckBox *>(QStringLiteral("CustomBox")), &QCheckBox::toggled, this,
          &TweakPages::CustomBoxChange);
  connect(page->findChild<QAbstractButton *>(QStringLiteral("ApplyButton")), &QAbstractButton::clicked, this,
          [this] { engine_.Tweaks().ApplyButtonClick(); });
  connect(&engine_.Tweaks(), &LineTweaks::Changed, this, &TweakPages::ShowTweakState);
  // Only these three display values affect the page's tweak controls; other names are ignored.
  const auto follow = [this](const QString &name) {
    if (name == u"OffsetLabelColour" || name == u"ProgressBar2" || name == u"TweakingCommand") ShowTweakState();
  };
  connect(&engine_.Display(), &DisplayValues::Changed, this, follow);
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, this, follow);
  // A result that appears is scrolled into view, beside the Apply button (once the window's
  // binding has shown it).
  auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("TweaksScroll"));
  // The page scrolls only when one of the three result labels becomes visible.
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, this, [page, scroll](const QString &name, bool on) {
    if (!on || !scroll || (name != u"FailLabel" && name != u"SuccessLabel" && name != u"WaitLabel1")) return;
    // Deferred to the event loop so the label is already shown and laid out when
    // ensureWidgetVisible measures it. With scroll as the context object, the call is dropped if
    // the scroll area is gone.
    QTimer::singleShot(0, scroll, [page, scroll, name] {
      if (QWidget *label = page->findChild<QWidget *>(name)) scroll->ensureWidgetVisible(label);
    });
  });
  // The page starts as if CustomBox were off; a later toggle of the box switches the controls.
  CustomBoxChange(false);
  ShowTweakState();
}

void TweakPages::PushChoices() {
  auto *page = root_->findChild<QWidget *>(QStringLiteral("AdvancedTweaksPage"));
  TweakChoices c;
  c.SNRMbar = page->findChild<QSlider *>(QStringLiteral("SNRMbar"))->value();
  c.DoSNRM = page->findChild<QCheckBox *>(QStringLiteral("DoSNRM"))->isChecked();
  for (int k = 0; k < kTweakOptionCount; ++k) {
    // k follows TweakOption order, so Toggle[k] and Include[k] line up with the engine's options.
    const auto [group, include] = kTweakGroups[size_t(k)];
    auto *off = page->findChild<QRadioButton *>(QLatin1String(group) + QStringLiteral("Off"));
    // Toggle is 1 when the group's Off button is checked and 0 otherwise.
    c.Toggle[size_t(k)] = off->isChecked() ? 1 : 0;
    c.Include[size_t(k)] = page->findChild<QCheckBox *>(QLatin1String(include))->isChecked();
  }
  c.CustomBox = page->findChild<QCheckBox *>(QStringLiteral("CustomBox"))->isChecked();
  c.CustomEdit = page->findChild<QLineEdit *>(QStringLiteral("CustomEdit"))->text();
  // The whole set is sent on each change, not only the control that moved.
  engine_.Tweaks().SetChoices(c);
}

// While the custom command is chosen the built command's controls rest, and the reverse.
void TweakPages::CustomBoxChange(bool on) {
  auto *page = root_->findChild<QWidget *>(QStringLiteral("AdvancedTweaksPage"));
  page->findChild<QWidget *>(QStringLiteral("SNRMbox"))->setEnabled(!on);
  for (const auto &[group, include] : kTweakGroups) {
    page->findChild<QWidget *>(QLatin1String(group))->setEnabled(!on);
    page->findChild<QWidget *>(QLatin1String(include))->setEnabled(!on);
  }
  page->findChild<QWidget *>(QStringLiteral("CustomEdit"))->setEnabled(on);
}

void TweakPages::ShowTweakState() {
  auto *page = root_->findChild<QWidget *>(QStringLiteral("AdvancedTweaksPage"));
  const LineTweaks &t = engine_.Tweaks();
  const DisplayValues &d = engine_.Display();
  // Apply and the slider follow the engine's tweak state, not the page's own controls.
  page->findChild<QWidget *>(QStringLiteral("ApplyButton"))->setEnabled(t.ApplyEnabled());
  page->findChild<QWidget *>(QStringLiteral("SNRMbar"))->setEnabled(t.SNRMbarEnabled());
  // The command line is greyed out while it shows the no-command text.
  page->findChild<QWidget *>(QStringLiteral("TweakingCommand"))
      ->setEnabled(d.Text(QStringLiteral("TweakingCommand")) != QLatin1String(kNoTweakCommand));
  auto *bar = page->findChild<QProgressBar *>(QStringLiteral("ProgressBar2"));
  // The bar's value is the display text read as a number, so non-numeric text gives 0.
  bar->setValue(d.Text(QStringLiteral("ProgressBar2")).toInt());
  bar->setVisible(d.Visible(QStringLiteral("ProgressBar2")));
  const QString colour = d.Text(QStringLiteral("OffsetLabelColour"));
  page->findChild<QLabel *>(QStringLiteral("OffsetLabel"))
      ->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
}

// ---- Custom Commands -------------------------------------------------------------------

void TweakPages::ConnectCustomPage() {
  auto *page = root_->findChild<QWidget *>(QStringLiteral("CustomCommandsPage"));
  if (!page) return;
  // Six boxes per command; the setting keeps them as six characters in a hidden field.
  for (int j = 1; j <= kCustomCommandCount; ++j) {
    // stored is the hidden field that holds the setting's text; the boxes only display it.
    auto *stored = page->findChild<QLineEdit *>(QStringLiteral("CommandInclude%1").arg(j));
    const auto showStored = [page, stored, j] {
      const OccasionBoxes boxes = OccasionBoxesFromText(stored->text());
      for (int k = 1; k <= kOccasionCount; ++k) {
        auto *box = page->findChild<QCheckBox *>(QStringLiteral("CommandInclude%1_%2").arg(j).arg(k));
        // Signals are blocked so setting one box does not rewrite stored from the boxes not yet
        // updated.
        const QSignalBlocker quiet(box);
        box->setChecked(boxes[size_t(k - 1)]);
      }
    };
    connect(stored, &QLineEdit::textChanged, this, showStored);
    // Run once at start for the value already in the field.
    showStored();
    // Toggling any box rewrites the command's whole field from all of its boxes.
    for (int k = 1; k <= kOccasionCount; ++k)
      connect(page->findChild<QCheckBox *>(QStringLiteral("CommandInclude%1_%2").arg(j).arg(k)),
              &QCheckBox::toggled, this, [page, stored, j] { stored->setText(OccasionText(page, j)); });
  }
  auto *sendNow = page->findChild<QAbstractButton *>(QStringLiteral("SendNowButton"));
  connect(sendNow, &QAbstractButton::clicked, this, [this, sendNow] {
    // Disabled at once so the request cannot be sent again before the engine has taken it.
    sendNow->setEnabled(false);
    engine_.SendNowButtonClick();
  });
  // The request goes with the next sample; the button comes back when it has.
  connect(&engine_.Cycle(), &SampleCycle::DisplayChanged, sendNow,
          [this, sendNow] { sendNow->setEnabled(!engine_.Custom().SendNowPending()); });
  connect(page->findChild<QAbstractButton *>(QStringLiteral("ClearTextButton")), &QAbstractButton::clicked, this,
          [this] { engine_.Custom().ClearOutput(); });
  // Saves the output page under the button's name, using the engine clock's current time.
  connect(page->findChild<QAbstractButton *>(QStringLiteral("SaveTextButton")), &QAbstractButton::clicked, this,
          [this] { engine_.Snaps().SaveTextPageOf(QStringLiteral("SaveTextButton"), engine_.ClockSource().Now()); });
  auto *here = page->findChild<QRadioButton *>(QStringLiteral("DisplayHereButton"));
  const auto displayHereChange = [this, page, here] {
    const bool on = here->isChecked();
    for (const char *name : {"CommandOutput", "SaveTextButton", "ClearTextButton"})
      page->findChild<QWidget *>(QLatin1String(name))->setVisible(on);
    // CustomCommandsText, when found anywhere under root, is usable only while output is shown
    // here.
    if (auto *autosave = root_->findChild<QWidget *>(QStringLiteral("CustomCommandsText"))) autosave->setEnabled(on);
  };
  connect(here, &QRadioButton::toggled, this, displayHereChange);
  // Run once so the controls match the radio button's state at start.
  displayHereChange();
}

}  // namespace quellar::app
