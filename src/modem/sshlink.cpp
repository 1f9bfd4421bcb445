#include "modem/sshlink.h"

#include <libssh/libssh.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quellar {

namespace {

constexpr int kSendWaitMs = 3000;  // a modem that takes no input this long has gone

// libssh hands out C strings it allocated; this frees them.
QString TakeString(char *text) {
  QString s = text ? QString::fromUtf8(text) : QString();
  if (text) ssh_string_free_char(text);
  return s;
}

SshHostKey DescribeKey(ssh_key key, const QString &host, uint16_t port) {
  SshHostKey k;
  k.Host = host;
  k.Port = port;
  k.Type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
  char *b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK) k.Base64 = TakeString(b64);
  unsigned char *hash = nullptr;
  size_t len = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
    k.Fingerprint = TakeString(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len));
    ssh_clean_pubkey_hash(&hash);
  }
  return k;
}

}  // namespace

SshLink::SshLink(SshLinkOptions options, const Clock &clock)
    : options_(std::move(options)), clock_(clock), cancelFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SshLink::~SshLink() {
  Release();
  if (cancelFd_ >= 0) close(cancelFd_);
}

void SshLink::Release() {
  if (channel_) ssh_channel_free(channel_);
  channel_ = nullptr;
  if (session_) {
    ssh_disconnect(session_);
    ssh_free(session_);
  }
  session_ = nullptr;
  if (privateKey_) ssh_key_free(privateKey_);
  privateKey_ = nullptr;
  connected_ = false;
  phase_ = Phase::Down;
}

void SshLink::Fail(const QString &why, TransportRefusal refusal) {
  if (error_.isEmpty()) error_ = why;
  if (refusal_ == TransportRefusal::None) refusal_ = refusal;
  Release();
}

QString SshLink::LibraryError() const {
  return session_ ? QString::fromUtf8(ssh_get_error(session_)) : QString();
}

void SshLink::Cancel() {
  if (cancelFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(cancelFd_, &one, sizeof one);
  }
}

bool SshLink::Connect(const QString &host, uint16_t port) {
  Release();
  error_.clear();
  refusal_ = TransportRefusal::None;
  offered_ = SshHostKey{};
  where_ = KnownHostName(host, port);
  session_ = ssh_new();
  if (!session_) {
    error_ = QStringLiteral("SSH: out of memory");
    return false;
  }
  const QByteArray hostBytes = host.toUtf8();
  const unsigned int portNumber = port;
  const int no = 0;
  const QByteArray knownHosts = options_.KnownHostsFile.toUtf8();
  // The program's own files only: no ~/.ssh/config, no system or personal known_hosts. The
  // known-hosts file also tells libssh which key type to ask a known modem for.
  bool ok = ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_HOST, hostBytes.constData()) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_PORT, &portNumber) == 0;
  if (ok && !options_.LoginName.isEmpty())
    ok = ssh_options_set(session_, SSH_OPTIONS_USER, options_.LoginName.toUtf8().constData()) == 0;
  const QByteArray noFile = "/dev/null";
  const QByteArray &hostsFile = knownHosts.isEmpty() ? noFile : knownHosts;
  if (ok)
    ok = ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, hostsFile.constData()) == 0 &&
         ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, noFile.constData()) == 0;
  if (!ok) {
    error_ = QStringLiteral("Invalid modem/router address \"%1\": %2").arg(host, LibraryError());
    Release();
    return false;
  }
  ssh_set_blocking(session_, 0);
  offered_.Host = host;
  offered_.Port = port;
  phase_ = Phase::Connecting;
  return true;
}

bool SshLink::WaitSocket(int64_t deadlineMs, bool write) {
  for (;;) {
    const int64_t left = deadlineMs - clock_.SteadyMs();
    if (left <= 0) return false;
    const int fd = session_ ? ssh_get_fd(session_) : -1;
    pollfd fds[2] = {{cancelFd_, POLLIN, 0}, {fd, short(POLLIN | (write ? POLLOUT : 0)), 0}};
    // Before the socket exists (the connect has not begun) only the slice is waited.
    const int n = poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    if (n < 0 && errno == EINTR) continue;
    if (fds[0].revents) {
      cancelled_ = true;
      Fail(QStringLiteral("SSH session cancelled"));
      return false;
    }
    // Ready, or a slice has passed: either way libssh is asked again.
    return true;
  }
}

int SshLink::Authenticate() {
  const QByteArray secret = options_.Password.toUtf8();
  int rc;
  if (!options_.KeyFile.isEmpty()) {
    if (!privateKey_ &&
        ssh_pki_import_privkey_file(options_.KeyFile.toUtf8().constData(),
                                    secret.isEmpty() ? nullptr : secret.constData(), nullptr, nullptr,
                                    &privateKey_) != SSH_OK) {
      privateKey_ = nullptr;
      Fail(QStringLiteral("The SSH key file \"%1\" cannot be read (missing, not a private key, "
                          "or the password field does not hold its passphrase)")
               .arg(options_.KeyFile),
           TransportRefusal::WrongLogin);
      return -1;
    }
    rc = ssh_userauth_publickey(session_, nullptr, privateKey_);
  } else if (!secret.isEmpty()) {
    rc = ssh_userauth_password(session_, nullptr, secret.constData());
  } else {
    rc = ssh_userauth_none(session_, nullptr);
  }
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      return 1;
    case SSH_AUTH_AGAIN:
      return 0;
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
      Fail(options_.KeyFile.isEmpty()
               ? QStringLiteral("The modem/router %1 refused the SSH login of \"%2\": wrong login name or password")
                     .arg(where_, options_.LoginName)
               : QStringLiteral("The modem/router %1 refused the SSH login of \"%2\" with the key file \"%3\"")
                     .arg(where_, options_.LoginName, options_.KeyFile),
           TransportRefusal::WrongLogin);
      return -1;
    default:
      Fail(QStringLiteral("SSH login to %1 failed: %2").arg(where_, LibraryError()));
      return -1;
  }
}

int SshLink::Step() {
  int rc = SSH_ERROR;
  switch (phase_) {
    case Phase::Connecting:
      rc = ssh_connect(session_);
      if (rc == SSH_AGAIN) return 0;
      if (rc != SSH_OK) {
        Fail(QStringLiteral("SSH connection to %1 failed: %2").arg(where_, LibraryError()));
        return -1;
      }
      phase_ = Phase::Verify;
      return 1;
    case Phase::Verify: {
      ssh_key key = nullptr;
      if (ssh_get_server_publickey(session_, &key) != SSH_OK || !key) {
        Fail(QStringLiteral("The modem/router %1 offered no SSH host key").arg(where_), TransportRefusal::Refused);
        return -1;
      }
      offered_ = DescribeKey(key, offered_.Host, offered_.Port);
      ssh_key_free(key);
      QString problem;
      switch (CheckHostKey(options_.KnownHostsFile, offered_, &problem)) {
        case HostKeyMatch::Known:
          phase_ = Phase::Authenticating;
          return 1;
        case HostKeyMatch::Unknown:
          Fail(UnknownHostKeyMessage(offered_, options_.HowToAccept), TransportRefusal::Refused);
          if (options_.OnUnknownHostKey) options_.OnUnknownHostKey(offered_);
          return -1;
        case HostKeyMatch::Changed:
          Fail(ChangedHostKeyMessage(offered_, options_.HowToAccept), TransportRefusal::Refused);
          return -1;
        case HostKeyMatch::Unreadable:
          Fail(QStringLiteral("The trusted SSH host keys cannot be read: %1; not connecting").arg(problem),
               TransportRefusal::Refused);
          return -1;
      }
      return -1;
    }
    case Phase::Authenticating:
      rc = Authenticate();
      if (rc == 1) phase_ = Phase::Opening;
      return rc;
    case Phase::Opening:
      if (!channel_) channel_ = ssh_channel_new(session_);
      if (!channel_) {
        Fail(QStringLiteral("SSH: out of memory"));
        return -1;
      }
      rc = ssh_channel_open_session(channel_);
      if (rc == SSH_AGAIN) return 0;
      if (rc != SSH_OK) {
        Fail(QStringLiteral("The modem/router %1 opened no SSH session: %2").arg(where_, LibraryError()));
        return -1;
      }
      phase_ = Phase::Terminal;
      return 1;
    case Phase::Terminal:
      rc = ssh_channel_request_pty_size(channel_, "vt100", kTerminalColumns, kTerminalRows);
      if (rc == SSH_AGAIN) return 0;
      if (rc != SSH_OK) {
        Fail(QStringLiteral("The modem/router %1 gave no SSH terminal: %2").arg(where_, LibraryError()));
        return -1;
      }
      phase_ = Phase::Shell;
      return 1;
    case Phase::Shell:
      rc = ssh_channel_request_shell(channel_);
      if (rc == SSH_AGAIN) return 0;
      if (rc != SSH_OK) {
        Fail(QStringLiteral("The modem/router %1 started no SSH shell: %2").arg(where_, LibraryError()));
        return -1;
      }
      phase_ = Phase::Up;
      connected_ = true;
      return 1;
    case Phase::Up:
      return 1;
    case Phase::Idle:
    case Phase::Down:
      break;
  }
  return -1;
}

bool SshLink::WaitConnected(int64_t deadlineMs) {
  while (phase_ != Phase::Up) {
    if (!session_) return false;
    const int rc = Step();
    if (rc < 0) return false;
    if (rc == 0 && !WaitSocket(deadlineMs)) {
      if (!cancelled_) Fail(QStringLiteral("The modem/router %1 did not complete the SSH login in time").arg(where_));
      return false;
    }
  }
  return true;
}

bool SshLink::Send(QByteArrayView bytes) {
  if (!connected_) return false;
  QByteArray typed = bytes.toByteArray();
  typed.replace("\r\n", "\r");
  const int64_t deadline = clock_.SteadyMs() + kSendWaitMs;
  qsizetype done = 0;
  while (done < typed.size()) {
    const int n = ssh_channel_write(channel_, typed.constData() + done, uint32_t(typed.size() - done));
    if (n == SSH_ERROR) {
      Fail(QStringLiteral("SSH connection lost: %1").arg(LibraryError()));
      return false;
    }
    done += n;
    if (done < typed.size() && !WaitSocket(deadline, true)) {
      if (!cancelled_) Fail(QStringLiteral("The modem/router stopped reading what was sent to it"));
      return false;
    }
  }
  return true;
}

LinkStatus SshLink::Receive(QByteArray &into, int64_t deadlineMs) {
  if (!connected_) return LinkStatus::Closed;
  char chunk[16 * 1024];
  for (;;) {
    const int n = ssh_channel_read_nonblocking(channel_, chunk, sizeof chunk, 0);
    if (n > 0) {
      // NUL bytes carry nothing, as on telnet.
      for (int i = 0; i < n; ++i)
        if (chunk[i] != '\0') into.append(chunk[i]);
      return LinkStatus::Ok;
    }
    if (n == SSH_ERROR) {
      Fail(QStringLiteral("SSH connection lost: %1").arg(LibraryError()));
      return LinkStatus::Failed;
    }
    if (ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_) || n == SSH_EOF) {
      if (error_.isEmpty()) error_ = QStringLiteral("Connection closed by the modem/router");
      Release();
      return LinkStatus::Closed;
    }
    if (clock_.SteadyMs() >= deadlineMs) return LinkStatus::TimedOut;
    if (!WaitSocket(deadlineMs)) return cancelled_ ? LinkStatus::Failed : LinkStatus::TimedOut;
  }
}

void SshLink::Disconnect(int) {
  // Closing the channel and the session is immediate on our side; the modem's shell sees
  // its terminal hang up.
  if (channel_ && connected_) {
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
  }
  Release();
}

void SshLink::Pause(int ms) {
  const int64_t deadline = clock_.SteadyMs() + ms;
  for (;;) {
    const int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) return;
    pollfd fd{cancelFd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) > 0) return;  // cancelled: stop pausing
  }
}

SshHostKey SshLink::FetchHostKey(const QString &host, uint16_t port, int64_t deadlineMs, QString *error,
                                 const Clock &clock) {
  SshLink link(SshLinkOptions{}, clock);
  if (link.Connect(host, port)) {
    while (link.phase_ == Phase::Connecting) {
      const int rc = link.Step();
      if (rc < 0) break;
      if (rc == 0 && !link.WaitSocket(deadlineMs)) {
        link.Fail(QStringLiteral("No SSH answer from %1 in time").arg(link.where_));
        break;
      }
    }
    if (link.phase_ == Phase::Verify) {
      ssh_key key = nullptr;
      if (ssh_get_server_publickey(link.session_, &key) == SSH_OK && key) {
        SshHostKey found = DescribeKey(key, host, port);
        ssh_key_free(key);
        return found;
      }
      link.Fail(QStringLiteral("The modem/router %1 offered no SSH host key").arg(link.where_));
    }
  }
  if (error) *error = link.ErrorText();
  SshHostKey none;
  none.Host = host;
  none.Port = port;
  return none;
}

}  // namespace quellar
