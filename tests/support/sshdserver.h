#pragma once
// A real OpenSSH server (Debian's openssh-server) for the tests: /usr/sbin/sshd on 127.0.0.1
// and a free port, with its own host key, configuration and log in a temporary folder. The
// tests run as root; the account that logs in is a dedicated local user, created with
// useradd when missing. Password login (by the password method or by keyboard-interactive
// prompts), a login key, the login shell and a forced command are each optional, so an SFTP
// upload test and an SSH login to a pretend modem can share it.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quellar::test {

// Test programs run side by side and share the one user, whose password each server sets:
// every test gives it this one, so that no server changes it under another's feet.
inline constexpr char kSshdTestPassword[] = "Qu\"ell\\ar test pw";

struct SshdOptions {
  QString User = QStringLiteral("quellartest");
  QString Password;          // non-empty: password login, and the user's password is set to it
  QString AuthorizedKey;     // a public key line that may log in (empty: none)
  QString LoginShell;        // for a user created here (empty: /bin/sh)
  QString ForceCommand;      // run instead of what the client asks (empty: none)
  bool Sftp = true;          // the SFTP subsystem (internal-sftp)
  // The password is asked for by keyboard-interactive prompts (through PAM, as embedded
  // servers often do) instead of by the password method.
  bool KeyboardInteractive = false;
};

class SshdServer {
 public:
  explicit SshdServer(SshdOptions options = {});
  ~SshdServer();
  SshdServer(const SshdServer &) = delete;
  SshdServer &operator=(const SshdServer &) = delete;

  // Empty when the server runs; otherwise why it does not (a test fails on it).
  const QString &Error() const { return error_; }
  int Port() const { return port_; }
  const SshdOptions &Options() const { return options_; }
  // The host key as a known_hosts line for this port: "[127.0.0.1]:PORT ssh-ed25519 AAAA...".
  QString KnownHostsLine() const;
  // Hands path (a folder the test made) to the user, so the server may write there.
  bool GiveToUser(const QString &path) const;
  // The server's own log (for a failing test's message).
  QString Log() const;
  // The host key's type ("ssh-ed25519") and base64 text.
  QString HostKeyType() const { return hostKey_.section(u' ', 0, 0); }
  QString HostKeyBase64() const { return hostKey_.section(u' ', 1, 1); }

  // Makes a key pair with ssh-keygen at path (and path + ".pub"), with the passphrase given;
  // returns the public key line, empty on failure (error says why).
  static QString MakeKeyPair(const QString &path, const QString &type, const QString &passphrase, QString *error);

 private:
  bool Run(const QString &program, const QStringList &args, const QByteArray &input = {});

  SshdOptions options_;
  QTemporaryDir dir_;
  QProcess process_;
  QString hostKey_;  // public key text
  QString error_;
  int port_ = 0;
};

}  // namespace quellar::test
