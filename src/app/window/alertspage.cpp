/*
 * Wires up an option page by the object names of its children. It sets input filters on the level
 * and port fields, lets the port text decide which encryption buttons can be chosen, copies the
 * sender into an empty user name, toggles the password echo, and forwards "Test" to TestRequested.
 * Missing level edits are skipped, but the other named children are dereferenced without a check,
 * so the page must contain them.
 */
#include "app/window/alertspage.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QValidator>

#include "common/numbers.h"

namespace quellar::app {

namespace {

// Lets through digits, and the locale's decimal separator where allowed.
class NumberFilter : public QValidator {
 public:
  NumberFilter(bool decimals, QObject *parent) : QValidator(parent), decimals_(decimals) {}
  // The first character that is not allowed makes the input Invalid, and anything else is
  // Acceptable, including empty text. For example, "12" plus the locale's separator and "5" passes
  // only when decimals is set. A minus sign never passes, so no negative number can be typed.
  State validate(QString &input, int &) const override {
    for (QChar c : input)
      if (!c.isDigit() && !(decimals_ && c == DecimalSeparator())) return Invalid;
    return Acceptable;
  }

 private:
  bool decimals_;
};

constexpr const char *kLevelEdits[] = {"SNRMTriggerEdit", "SNRMReturnEdit", "CRCTriggerEdit", "FECTriggerEdit",
                                       "ESTriggerEdit"};

}  // namespace

AlertsPage::AlertsPage(QWidget *page, QObject *parent) : QObject(parent), page_(page) {
  for (const char *name : kLevelEdits)
    if (auto *e = page_->findChild<QLineEdit *>(QLatin1String(name))) e->setValidator(new NumberFilter(true, e));
  auto *port = page_->findChild<QLineEdit *>(QStringLiteral("SMTPPortEdit"));
  port->setValidator(new NumberFilter(false, port));
  // Programmatic changes, such as loading the settings, only update which buttons are enabled.
  // Typing by the user also picks the choice.
  connect(port, &QLineEdit::textChanged, this, [this] { PortChanged(false); });
  connect(port, &QLineEdit::textEdited, this, [this] { PortChanged(true); });

  auto *from = page_->findChild<QLineEdit *>(QStringLiteral("EmailFromEdit"));
  auto *user = page_->findChild<QLineEdit *>(QStringLiteral("SMTPUsernameEdit"));
  // The copy happens only when the user name is empty, so a user name entered before is never
  // overwritten.
  connect(from, &QLineEdit::editingFinished, this, [from, user] {
    if (user->text().isEmpty()) user->setText(from->text());
  });

  auto *password = page_->findChild<QLineEdit *>(QStringLiteral("SMTPPasswordEdit"));
  connect(page_->findChild<QAbstractButton *>(QStringLiteral("SMTPRevealPassword")), &QAbstractButton::toggled,
          password, [password](bool reveal) { password->setEchoMode(reveal ? QLineEdit::Normal : QLineEdit::Password); });
  connect(page_->findChild<QAbstractButton *>(QStringLiteral("TestButton")), &QAbstractButton::clicked, this, [this] {
    if (TestRequested) TestRequested();
  });
  // The first call matches the enabled states to the loaded port text without changing which
  // button is checked.
  PortChanged(false);
}

void AlertsPage::PortChanged(bool byUser) {
  // This is an exact text match, so "0465" does not count. For "465", only SSL can be chosen and
  // it is checked. For "587" typed by the user, SSL is disabled and StartTLS is checked. For "587"
  // set by the program, the checked button stays as it was.
  const bool implicitSsl = page_->findChild<QLineEdit *>(QStringLiteral("SMTPPortEdit"))->text() == u"465";
  auto *none = page_->findChild<QAbstractButton *>(QStringLiteral("NoEncryptionButton"));
  auto *ssl = page_->findChild<QAbstractButton *>(QStringLiteral("SSLButton"));
  auto *startTls = page_->findChild<QAbstractButton *>(QStringLiteral("StartTLSButton"));
  none->setEnabled(!implicitSsl);
  startTls->setEnabled(!implicitSsl);
  ssl->setEnabled(implicitSsl);
  if (implicitSsl)
    ssl->setChecked(true);
  else if (byUser)
    startTls->setChecked(true);
}

}  // namespace quellar::app
