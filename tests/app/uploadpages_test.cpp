// The "FTP uploads" pages: their tabs, their controls bound to the settings, the input rules,
// "Reveal password", the shared curl location, and a "Test" button's coloured result.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QValidator>

#include "services/uploads.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

TEST_F(WindowTest, FtpUploadPagesHoldTheirControlsBoundToTheSettings) {
  auto *pages = Find<QTabWidget>("FTPUploadTabPages");
  ASSERT_NE(pages, nullptr);
  // The count is asserted before indexing, so widget(i) and tabText(i) in the loop only see
  // indices 0 to 2.
  ASSERT_EQ(pages->count(), 3);
  const std::pair<const char *, const char *> tabs[] = {
      {"DSUploadTab", "Data Store"}, {"WSUploadTab", "Webserver Files"}, {"SSUploadTab", "Snapshots"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName(), tabs[i].first);
    EXPECT_EQ(pages->tabText(i), tabs[i].second);
  }
  // Each text control shows its setting, and an edit goes back into it.
  for (const char *prefix : {"DS", "WS", "SS"}) {
    // Eighteen edits, three tabs times six fields. The object name doubles as the settings key for
    // Set and Get, so one string drives both directions of the binding.
    for (const char *field : {"UploadURL", "UploadDir", "FTPPort", "UploadUsername", "UploadPassword", "CAFileEdit"}) {
      const QString name = QLatin1String(prefix) + QLatin1String(field);
      auto *edit = Find<QLineEdit>(name);
      ASSERT_NE(edit, nullptr) << name.toStdString();
      // Set returns false for a name the settings do not know, which stops the test before the
      // edit is read.
      ASSERT_TRUE(settings.Set(name, QStringLiteral("21")));
      EXPECT_EQ(edit->text(), "21") << name.toStdString();
      edit->setText(QStringLiteral("990"));
      EXPECT_EQ(settings.Get(name).toString(), "990") << name.toStdString();
    }
  }
  // The security buttons choose the setting's value.
  const std::pair<const char *, UploadSecurity> buttons[] = {{"DSSFTPButton", UploadSecurity::Sftp},
                                                             {"WSTLSButton", UploadSecurity::FtpTls},
                                                             {"SSFTPSButton", UploadSecurity::Ftps},
                                                             {"DSFTPSbutton", UploadSecurity::Ftps}};
  for (auto [button, security] : buttons) {
    Find<QAbstractButton>(button)->click();
    const UploadSecurity now = QString(button).startsWith("DS")   ? settings.DSSecurity()
                               : QString(button).startsWith("WS") ? settings.WSSecurity()
                                                                  : settings.SSSecurity();
    EXPECT_EQ(now, security) << button;
  }
  Find<QAbstractButton>("DoUploadWS")->click();
  EXPECT_TRUE(settings.DoUploadWS());
  EXPECT_EQ(settings.SampleRateEdit(), 60);
}

TEST_F(WindowTest, FtpUploadPagesFilterTypingAndRevealPasswords) {
  struct Case {
    const char *edit;
    const char *typed;
    bool accepted;
  };
  const Case cases[] = {
      {"WSUploadURL", "ftp.example.net", true}, {"DSUploadDir", "my dsl", false}, {"SSUploadURL", "a b", false},
      {"WSFTPPort", "2121", true},              {"SSFTPPort", "21a", false},     {"DSFTPPort", "21a", true},
  };
  // An edit with no validator counts as accepting any text. Otherwise only Acceptable counts, and
  // an Intermediate result counts as refused.
  for (const Case &c : cases) {
    auto *edit = Find<QLineEdit>(c.edit);
    QString text = QString::fromLatin1(c.typed);
    // QValidator::validate takes the cursor position by reference, so a variable is needed even
    // though its value is not checked.
    int pos = 0;
    const bool accepted = !edit->validator() || edit->validator()->validate(text, pos) == QValidator::Acceptable;
    EXPECT_EQ(accepted, c.accepted) << c.edit << " " << c.typed;
  }
  for (const char *prefix : {"DS", "WS", "SS"}) {
    auto *password = Find<QLineEdit>(QLatin1String(prefix) + "UploadPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The reveal button switches its tab's password edit from Password echo to Normal.
    Find<QAbstractButton>(QLatin1String(prefix) + "RevealFTPpassword")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  }
  // The three curl fields show one program.
  for (const char *prefix : {"DS", "WS", "SS"})
    EXPECT_EQ(Find<QLineEdit>(QLatin1String(prefix) + "CurlLocation")->text(), "/usr/bin/curl");
}

TEST_F(WindowTest, FtpUploadTestButtonShowsItsResultInColour) {
  settings.SetWSUploadURL(QStringLiteral("127.0.0.1"));
  settings.SetWSFTPPort(QStringLiteral("1"));  // nobody listens there
  Find<QAbstractButton>("WSTestUploadButton")->click();
  // The test upload runs asynchronously, so the test waits until the result label is filled before
  // checking its text and red colour.
  ASSERT_TRUE(WaitUntil([this] { return !LabelText("WSFTPresult").isEmpty(); }));
  EXPECT_EQ(LabelText("WSFTPresult"), "Test upload failed - see event log");
  EXPECT_TRUE(Find<QLabel>("WSFTPresult")->styleSheet().contains("red"));
  // A failed test upload is not counted among the Webserver tab's upload failures, though the
  // reason still reaches the event log.
  EXPECT_EQ(engine.Uploader().Failures(UploadService::Webserver), 0);
  EXPECT_TRUE(engine.Log().Lines().last().endsWith("Unable to login to FTP server. Upload aborted."));
  // Editing the tab's server clears the result.
  Find<QLineEdit>("WSUploadURL")->setText(QStringLiteral("127.0.0.2"));
  // Editing the tab's server address empties the result label.
  EXPECT_EQ(LabelText("WSFTPresult"), QString());
}

}  // namespace
}  // namespace quellar::test
