// The window's part in SSH: the transport and key file on the Normal Login page, and the
// question about a host key the engine has not seen before.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "modem/sshaccess.h"
#include "modem/sshhostkeys.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

TEST_F(WindowTest, NormalLoginPageChoosesTheTransportAndKeyFile) {
  auto *transport = Find<QComboBox>("TransportBox");
  auto *keyFile = Find<QLineEdit>("SSHKeyFileEdit");
  ASSERT_NE(transport, nullptr);
  ASSERT_NE(keyFile, nullptr);
  EXPECT_EQ(transport->currentText(), "telnet");
  transport->setCurrentIndex(transport->findText("ssh"));
  keyFile->setText("/home/me/.ssh/modem_ed25519");
  EXPECT_EQ(settings.TransportBox(), kTransportSsh);
  EXPECT_EQ(settings.SSHKeyFileEdit(), "/home/me/.ssh/modem_ed25519");
  // And back from the settings to the page.
  settings.SetTransportBox(kTransportTelnet);
  EXPECT_EQ(transport->currentText(), "telnet");
}

TEST_F(WindowTest, UnknownHostKeyIsTrustedOnlyWhenTheUserSaysYes) {
  EXPECT_TRUE(engine.Ssh().Interactive());
  const QString hosts = engine.Ssh().KnownHostsFile();
  struct Case {
    const char *name;
    bool answer;
    HostKeyMatch after;
  };
  const SshHostKey key{"192.168.1.1", 22, "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIWindowKey", "SHA256:w1nd0wF1ngerPr1nt"};
  for (const Case &c : {Case{"no", false, HostKeyMatch::Unknown}, Case{"yes", true, HostKeyMatch::Known}}) {
    SCOPED_TRACE(c.name);
    questions.clear();
    answer = c.answer;
    emit engine.Ssh().UnknownHostKey(key);
    ASSERT_TRUE(WaitUntil([&] { return !questions.isEmpty(); }));
    EXPECT_TRUE(questions[0].contains("SHA256:w1nd0wF1ngerPr1nt")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("192.168.1.1"));
    EXPECT_EQ(CheckHostKey(hosts, key), c.after);
  }
}

}  // namespace
}  // namespace quellar::test
