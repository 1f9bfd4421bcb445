// The login pages: option controls bound to the settings, the pages' reactions, and
// picking a model from the lists.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QValidator>

#include "app/window/loginpages.h"
#include "modem/modellists.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// Reads a control in the form its setting takes: text for a line edit, the number for a spin box,
// the checked state for any button and the index for a combo box. A widget of none of these kinds,
// or a null one, gives an invalid QVariant, so the comparison against the setting fails instead of
// passing by chance.
QVariant ControlValue(QWidget *w) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *s = qobject_cast<QSpinBox *>(w)) return s->value();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->isChecked();
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentIndex();
  return {};
}

// Writes through each control's own setter, as a user's edit would, and the test then expects the
// setting to follow. Unlike ControlValue every cast is tried, and a widget that matches none is
// left as it was.
void SetControl(QWidget *w, const QVariant &v) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(v.toString());
  if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(v.toInt());
  if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setChecked(v.toBool());
  if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentIndex(v.toInt());
}

TEST_F(WindowTest, OptionControlsRoundTripThroughTheSettings) {
  struct Case {
    const char *name;
    QVariant fromSettings;
    QVariant fromControl;
  };
  // Each name is used both as a setting key and as a control's object name. The two values of a
  // case always differ, so a control or setting that kept its old value fails. Combo-box entries
  // hold indexes, for example Commandbox 6 means item 6 is shown, and the empty update site and
  // the quoted, accented line name check that such text passes unchanged.
  const Case cases[] = {
      {"IPedit", "192.168.1.1", "10.0.0.138"},
      {"Passwordedit", "secret", "other"},
      {"Secondstage", true, false},
      {"ThomBox", true, false},
      {"Commandbox", 6, 11},
      {"SCommandBox", 0, 12},
      {"DelayTimeEdit", 700, 1500},
      {"Response2", "pw", "pw2"},
      {"DoSaveData", true, false},
      {"DSqln", false, true},
      {"FrequencyBox", 3, 7},
      {"UpdateSiteEdit", "https://updates.example", ""},
      {"WebserverPortEdit", "50000", "55555"},
      {"WebserverAddressEdit", "127.0.0.1", "0.0.0.0"},
      {"CombinedPageBox", true, false},
      {"MetricsBox", false, true},
      {"LineNameEdit", "Büro \"Süd\"", "home"},
  };
  // Per case the order is: setting to control, then control to setting; the second step starts
  // from the value the first one put there.
  for (const Case &c : cases) {
    const QString name = QString::fromLatin1(c.name);
    ASSERT_TRUE(settings.Set(name, c.fromSettings)) << c.name;
    EXPECT_EQ(ControlValue(Find(name)), c.fromSettings) << c.name;
    SetControl(Find(name), c.fromControl);
    EXPECT_EQ(settings.Get(name), c.fromControl) << c.name;
  }
}

TEST_F(WindowTest, LoginPageReactions) {
  window->show();
  // Switching the setting off first and then on shows that the shell command field follows the
  // setting both ways.
  settings.SetSecondstage(false);
  EXPECT_FALSE(Find(QStringLiteral("Shellcommand"))->isEnabled());
  settings.SetSecondstage(true);
  EXPECT_TRUE(Find(QStringLiteral("Shellcommand"))->isEnabled());

  EXPECT_EQ(Find<QLineEdit>(QStringLiteral("Passwordedit"))->echoMode(), QLineEdit::Password);
  Find<QCheckBox>(QStringLiteral("RevealBox"))->setChecked(true);
  EXPECT_EQ(Find<QLineEdit>(QStringLiteral("Passwordedit"))->echoMode(), QLineEdit::Normal);

  settings.SetCommandbox(kToolCustom);
  EXPECT_TRUE(Find(QStringLiteral("CustomPrefixEdit"))->isEnabled());

  // Special login on: the normal page says so and offers to switch it off again.
  auto *disable = Find<QCheckBox>(QStringLiteral("DisableSpecial"));
  settings.SetSpecialLogin(true);
  EXPECT_FALSE(Find(QStringLiteral("SpecialNotice"))->isHidden());
  EXPECT_TRUE(disable->isEnabled());
  EXPECT_FALSE(disable->isChecked());
  // click() also emits clicked, which setChecked() does not, so the page's click handling runs
  // here.
  disable->click();
  EXPECT_FALSE(settings.SpecialLogin());
  EXPECT_TRUE(Find(QStringLiteral("SpecialNotice"))->isHidden());

  // The address fields take digits and dots only, the port fields digits only.
  const auto accepts = [this](const char *field, QString text) {
    // validate() takes the text and the cursor position by reference, which is why text is a
    // by-value copy and pos a local.
    int pos = 0;
    return Find<QLineEdit>(QString::fromLatin1(field))->validator()->validate(text, pos) == QValidator::Acceptable;
  };
  EXPECT_TRUE(accepts("IPedit", QStringLiteral("192.168.1.254")));
  EXPECT_FALSE(accepts("SIPEdit", QStringLiteral("modem.lan")));
  EXPECT_TRUE(accepts("SPortEdit", QStringLiteral("2323")));
  EXPECT_FALSE(accepts("PortEdit", QStringLiteral("23.")));
}

TEST_F(WindowTest, PickingAModelFillsThePageAndShowsTheOnceOnlyNote) {
  QStringList notes;
  // Records each note's title instead of showing it, so the test can count how often a note
  // appeared.
  window->Login().ShowNote = [&notes](const QString &title, const QString &) { notes << title; };

  auto *routers = Find<QComboBox>(QStringLiteral("RouterBox"));
  ASSERT_EQ(routers->count(), 2);
  ASSERT_EQ(routers->itemText(1), "Huawei HG635");
  // The model is picked twice, yet notes must end with a single entry, and HG635MessageDone holds
  // the once-only state.
  for (int pick = 0; pick < 2; ++pick) {
    routers->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, so the signal is emitted by hand as a user's
    // choice would.
    emit routers->activated(1);
  }
  EXPECT_EQ(settings.RouterBox(), "Huawei HG635");
  EXPECT_EQ(settings.IPedit(), "192.168.1.1");
  EXPECT_EQ(settings.Nameedit(), "admin");
  EXPECT_EQ(settings.Commandbox(), kToolXdslcmd);
  EXPECT_TRUE(settings.IsHG622Box());
  EXPECT_EQ(notes, QStringList{"Please note"});
  EXPECT_TRUE(settings.HG635MessageDone());

  // Reset puts the list back on item 0 and undoes what the model choice filled in, the HG622 flag
  // included.
  Find<QAbstractButton>(QStringLiteral("ResetLoginButton"))->click();
  EXPECT_EQ(routers->currentIndex(), 0);
  EXPECT_TRUE(settings.IPedit().isEmpty());
  EXPECT_EQ(settings.Commandbox(), kToolNotConfigured);
  EXPECT_FALSE(settings.IsHG622Box());
}

}  // namespace
TEST_F(WindowTest, TheUpgradePageShowsOnlyWhileANewVersionIsOffered) {
  auto *pages = Find<QTabWidget>("PageControl1");
  const int upgrade = pages->indexOf(Find("UpgradeTab"));
  ASSERT_GE(upgrade, 0);
  EXPECT_FALSE(pages->isTabVisible(upgrade));
  engine.Display().SetVisible("UpgradeTab", true);
  EXPECT_TRUE(pages->isTabVisible(upgrade));
  Find<QAbstractButton>("DonothingButton")->click();
  EXPECT_FALSE(pages->isTabVisible(upgrade));
  EXPECT_EQ(LabelText("FrequencyLabel"), "day");
  settings.SetFrequencyBox(2);
  EXPECT_EQ(LabelText("FrequencyLabel"), "days");
}

}  // namespace quellar::test
