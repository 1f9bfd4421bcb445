#pragma once
// The SSH transport (libssh): an interactive shell on a terminal (PTY) at the modem, after the
// modem's host key has been checked against the known-hosts file and the login made with the
// password or a key file. The dialogue then runs over the shell exactly as over telnet: the
// same first prompt, shell command or script, commands and deadlines.
//
// Everything is non-blocking: each step of the handshake and every read waits on the socket
// (and the cancel event) in slices of at most kSliceMs, so the dialogue's deadlines hold as
// they do for telnet and a program shutdown ends a wait at once. The handshake is a row of
// steps (the connection up to the modem's SSH banner, the key exchange, the host key check,
// each round of the login, the session channel, the terminal, the shell), and like each
// login step of telnet, each gets the time the dialogue gives a step: a slow modem that
// answers every request in time logs in, one that stalls ends at the deadline of the step
// it stalls in.
//
// libssh never opens a file of ours: the known hosts and the key file are read here, as
// regular files within a bound, before anything is sent (a FIFO or a device in their place
// is refused at once instead of holding the session), and handed to libssh from memory.
// One session per link, used by one thread.

#include <QByteArray>
#include <QString>
#include <functional>

#include "common/clock.h"
#include "modem/sshhostkeys.h"
#include "modem/transport.h"

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_key_struct;

namespace quellar {

struct SshLinkOptions {
  QString LoginName;
  // The login password, or the passphrase of an encrypted key file. Never shown anywhere.
  QString Password;
  QString KeyFile;         // empty: password login
  QString KnownHostsFile;  // the trusted host keys (see sshhostkeys.h)
  // How the user accepts a key we refuse, ending the refusal's message ("Run ... to ...").
  QString HowToAccept;
  // Called on the session's thread with a key that is not known yet (not with a changed one),
  // so the program can ask the user about it.
  std::function<void(const SshHostKey &)> OnUnknownHostKey;
};

class SshLink final : public ModemTransport {
 public:
  // Deadlines are read on `clock`, which must run in real time.
  explicit SshLink(SshLinkOptions options, const Clock &clock = Clock::System());
  ~SshLink() override;
  SshLink(const SshLink &) = delete;
  SshLink &operator=(const SshLink &) = delete;

  bool Connect(const QString &host, uint16_t port) override;
  // Each step of the handshake gets as long as the caller gave (deadlineMs - now).
  bool WaitConnected(int64_t deadlineMs) override;
  bool IsConnected() const override { return connected_; }
  // A line's CR LF goes out as the Enter key of a terminal: CR alone (the terminal turns it
  // into the shell's newline; CR LF would be read as two lines).
  bool Send(QByteArrayView bytes) override;
  LinkStatus Receive(QByteArray &into, int64_t deadlineMs) override;
  void Disconnect(int waitMs) override;
  void Pause(int ms) override;
  QString ErrorText() const override { return error_; }
  void Cancel() override;
  bool LogsIn() const override { return true; }
  TransportRefusal Refusal() const override { return refusal_; }

  // The key the modem offered in the last connection (empty before the key exchange).
  const SshHostKey &OfferedKey() const { return offered_; }

  // Connects only as far as the key exchange and returns the modem's host key, without
  // checking or logging in (`quellar --accept-host-key` shows it to the user). Empty Base64
  // with `error` set on failure.
  static SshHostKey FetchHostKey(const QString &host, uint16_t port, int64_t deadlineMs,
                                 QString *error, const Clock &clock = Clock::System());

  static constexpr int kSliceMs = 20;
  // A private key file is a few kilobytes; anything larger is not one.
  static constexpr qint64 kMaxKeyFileBytes = 256 * 1024;
  static constexpr int kTerminalColumns = 200;  // wide, so that the modem wraps no output line
  static constexpr int kTerminalRows = 50;

 private:
  enum class Phase { Idle, Trust, Connecting, KeyExchange, Verify, Authenticating, Opening, Terminal, Shell, Up, Down };
  // How the login goes: "none" first (to learn what the modem offers), then the password,
  // or keyboard-interactive with the password as the answer; or the key.
  enum class Login { Start, Password, KeyboardInteractive };
  // 1 a step done (the next one starts its own deadline), 0 again (wait on the socket),
  // -1 failed.
  int Step();
  bool ReadTrust();
  int Authenticate();
  int NextLoginMethod();  // after a refusal: the next way to give the password, if any
  int AnswerPrompts();
  void RefuseLogin();
  QString StepName() const;
  // Waits on the socket until it is readable (or writable, with `write`) or the slice or the
  // deadline ends. False when the deadline passed or the wait was cancelled.
  bool WaitSocket(int64_t deadlineMs, bool write = false);
  void Fail(const QString &why, TransportRefusal refusal = TransportRefusal::None);
  QString LibraryError() const;
  void Release();

  SshLinkOptions options_;
  const Clock &clock_;
  int cancelFd_ = -1;
  bool cancelled_ = false;
  ssh_session_struct *session_ = nullptr;
  ssh_channel_struct *channel_ = nullptr;
  ssh_key_struct *privateKey_ = nullptr;
  QByteArray knownHosts_;  // the trusted keys as read at the start of the connection
  int knownHostsFd_ = -1;  // the same text for libssh (which reads it to choose key types)
  Phase phase_ = Phase::Idle;
  Login login_ = Login::Start;
  int methods_ = 0;  // what the modem offers to log in with (SSH_AUTH_METHOD_*)
  int passwordPrompts_ = 0;  // keyboard-interactive prompts answered with the password
  int kbdRounds_ = 0;        // keyboard-interactive rounds answered
  bool connected_ = false;
  QString where_;  // "host:port" for messages
  SshHostKey offered_;
  TransportRefusal refusal_ = TransportRefusal::None;
  QString error_;
};

}  // namespace quellar
