// The "Alerts" option page: its controls bound to the settings, its input rules and the
// "Test" button.
#include <QAbstractButton>
#include <QLineEdit>
#include <QValidator>

#include "services/alerts.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// Binding works both ways: a settings setter updates its field, and a change in a control reaches
// the settings at once.
TEST_F(WindowTest, AlertControlsShowAndStoreTheirSettings) {
  settings.SetSNRMTriggerEdit("6");
  EXPECT_EQ(Find<QLineEdit>("SNRMTriggerEdit")->text(), "6");
  Find<QLineEdit>("EmailAddressEdit")->setText("me@example.net");
  EXPECT_EQ(settings.EmailAddressEdit(), "me@example.net");
  Find<QAbstractButton>("SNRMEitherButton")->setChecked(true);
  EXPECT_EQ(settings.SNRMOption(), MarginWatch::Either);
  Find<QAbstractButton>("CRCEmailBox")->setChecked(true);
  EXPECT_TRUE(settings.CRCEmailBox());
  EXPECT_EQ(Find<QLineEdit>("SMTPPasswordEdit")->echoMode(), QLineEdit::Password);
  Find<QAbstractButton>("SMTPRevealPassword")->setChecked(true);
  EXPECT_EQ(Find<QLineEdit>("SMTPPasswordEdit")->echoMode(), QLineEdit::Normal);
}

TEST_F(WindowTest, AlertFieldsTakeOnlyWhatTheyMayHold) {
  struct Case {
    const char *field;
    const char *text;
    bool accepted;
  };
  // The CRC trigger takes a decimal but not exponent notation, the SNRM trigger refuses a negative
  // value, and the SMTP port takes whole numbers only.
  const Case cases[] = {{"CRCTriggerEdit", "12.5", true},
                        {"CRCTriggerEdit", "1e3", false},
                        {"SNRMTriggerEdit", "-1", false},
                        {"SMTPPortEdit", "587", true},
                        {"SMTPPortEdit", "58.7", false}};
  for (const Case &c : cases) {
    QString text = QString::fromUtf8(c.text);
    int pos = 0;
    // Only Acceptable counts as accepted; an Intermediate result counts as refused. pos is the
    // cursor position validate requires.
    EXPECT_EQ(Find<QLineEdit>(c.field)->validator()->validate(text, pos) == QValidator::Acceptable, c.accepted)
        << c.field << " " << c.text;
  }
}

// Typing 465 selects implicit SSL and disables the other two choices; backspace leaves "46" and
// the 7 makes "467", which selects STARTTLS and disables the SSL button instead.
TEST_F(WindowTest, Port465MeansImplicitSsl) {
  auto *port = Find<QLineEdit>("SMTPPortEdit");
  port->clear();
  port->insert("465");  // as typed
  EXPECT_EQ(settings.EncryptionType(), MailEncryption::ImplicitSsl);
  EXPECT_FALSE(Find("NoEncryptionButton")->isEnabled());
  EXPECT_FALSE(Find("StartTLSButton")->isEnabled());
  port->backspace();
  port->insert("7");
  EXPECT_EQ(settings.EncryptionType(), MailEncryption::StartTls);
  EXPECT_FALSE(Find("SSLButton")->isEnabled());
  EXPECT_TRUE(Find("NoEncryptionButton")->isEnabled());
}

// The sender is copied into the user name only while that is empty, so the second address leaves
// the first in place.
TEST_F(WindowTest, LeavingTheSenderFillsAnEmptyUserName) {
  Find<QLineEdit>("EmailFromEdit")->setText("me@example.net");
  emit Find<QLineEdit>("EmailFromEdit")->editingFinished();
  EXPECT_EQ(settings.SMTPUsernameEdit(), "me@example.net");
  Find<QLineEdit>("EmailFromEdit")->setText("other@example.net");
  emit Find<QLineEdit>("EmailFromEdit")->editingFinished();
  EXPECT_EQ(settings.SMTPUsernameEdit(), "me@example.net");
}

// A blank subject shows its message and leaves the alert sender with no mail outstanding.
TEST_F(WindowTest, TestWithAnEmptySubjectShowsWhy) {
  Find<QLineEdit>("EmailSubjectEdit")->clear();
  Find<QAbstractButton>("TestButton")->click();
  EXPECT_EQ(messages, QStringList{"The subject field must not be blank"});
  EXPECT_EQ(engine.AlertService().Sender().Outstanding(), 0);
}

}  // namespace
}  // namespace quellar::test
