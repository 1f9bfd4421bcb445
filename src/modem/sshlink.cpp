/*
 * Drives a nonblocking libssh connection to a modem through a chain of phases, then carries
 * terminal bytes over its channel. Connect only prepares the session. Each Step does one phase's
 * work: read the trust and key files, connect, check the host key against the known-hosts text
 * held in memory, log in, open a channel, and request a pty and a shell. Step returns 1 for
 * progress, 0 for "wait on the socket" and -1 for failure. WaitConnected alternates Step with
 * WaitSocket, which polls the socket together with an eventfd that Cancel writes. Fail keeps the
 * first error and refusal and frees everything through Release. FetchHostKey runs the same steps
 * only as far as the key exchange.
 */
#include "modem/sshlink.h"

#include <libssh/libssh.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/boundedfile.h"

namespace quellar {

namespace {

constexpr int kSendWaitMs = 3000;  // a modem that takes no input this long has gone
// A modem that asks for the password again has refused it: the next answer would be the
// same, and every refused one may count towards locking the account.
constexpr int kMaxPasswordPrompts = 1;
// Keyboard-interactive rounds without a password prompt (banners, the empty round some
// servers end with) are answered too, up to this many.
constexpr int kMaxKeyboardRounds = 6;

// libssh hands out C strings it allocated; this frees them.
QString TakeString(char *text) {
  // A null pointer gives an empty string and leaves nothing to free.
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
  // If the export fails, Base64 stays empty and the returned key reports Empty().
  if (ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK) k.Base64 = TakeString(b64);
  unsigned char *hash = nullptr;
  size_t len = 0;
  // Fingerprint stays empty when hashing fails; the hash buffer is freed only when it was made.
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
    k.Fingerprint = TakeString(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len));
    ssh_clean_pubkey_hash(&hash);
  }
  return k;
}

}  // namespace

// The eventfd counter starts at zero. If creation fails the descriptor is negative, and Cancel and
// the destructor leave it alone.
SshLink::SshLink(SshLinkOptions options, const Clock &clock)
    : options_(std::move(options)), clock_(clock), cancelFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SshLink::~SshLink() {
  Release();
  if (cancelFd_ >= 0) close(cancelFd_);
}

// Each handle is freed and nulled, so a second call finds nothing left to free. The channel is
// freed before its session.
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
  if (knownHostsFd_ >= 0) close(knownHostsFd_);
  knownHostsFd_ = -1;
  connected_ = false;
  phase_ = Phase::Down;
}

void SshLink::Fail(const QString &why, TransportRefusal refusal) {
  // Only the first reason and refusal are kept until Connect clears them. Each call still releases
  // the session.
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
    // The counter is never read back, so once written it stays readable and every later WaitSocket
    // and Pause returns at once.
    [[maybe_unused]] ssize_t n = write(cancelFd_, &one, sizeof one);
  }
}

bool SshLink::Connect(const QString &host, uint16_t port) {
  // Anything left from an earlier connection is freed and its error, refusal and offered key are
  // cleared, so one link object can connect again.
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
  // The program's own files only: no ~/.ssh/config, no system or personal known_hosts (the
  // trusted keys reach libssh from memory once they are read).
  const char *noFile = "/dev/null";
  // ssh_options_set returns 0 on success. The && chain stops at the first refused option, and
  // LibraryError then gives libssh's reason.
  bool ok = ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_HOST, hostBytes.constData()) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_PORT, &portNumber) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, noFile) == 0 &&
            ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, noFile) == 0;
  if (ok && !options_.LoginName.isEmpty())
    ok = ssh_options_set(session_, SSH_OPTIONS_USER, options_.LoginName.toUtf8().constData()) == 0;
  if (!ok) {
    error_ = QStringLiteral("Invalid modem/router address \"%1\": %2").arg(host, LibraryError());
    Release();
    return false;
  }
  // From here on the libssh calls in Step return SSH_AGAIN instead of blocking, and WaitSocket
  // does the waiting.
  ssh_set_blocking(session_, 0);
  offered_.Host = host;
  offered_.Port = port;
  login_ = Login::Start;
  methods_ = 0;
  passwordPrompts_ = 0;
  kbdRounds_ = 0;
  // No network activity yet: the first Step reads the trust file and the key file.
  phase_ = Phase::Trust;
  return true;
}

bool SshLink::ReadTrust() {
  // The trusted keys: read once, for the check after the key exchange and for libssh,
  // which asks a known modem for the key type on record.
  QString problem;
  // An empty KnownHostsFile, as FetchHostKey passes, trusts nothing without reading any file.
  const std::optional<QByteArray> hosts = options_.KnownHostsFile.isEmpty()
                                              ? std::optional<QByteArray>(QByteArray())
                                              : ReadKnownHosts(options_.KnownHostsFile, &problem);
  if (!hosts) {
    Fail(QStringLiteral("The trusted SSH host keys cannot be read: %1; not connecting").arg(problem),
         TransportRefusal::Refused);
    return false;
  }
  knownHosts_ = *hosts;
  if (!knownHosts_.isEmpty()) {
    // A file in memory: libssh reads it by name like any file, and nothing else can.
    knownHostsFd_ = memfd_create("quellar-known-hosts", MFD_CLOEXEC);
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(knownHostsFd_);
    if (knownHostsFd_ >= 0 && write(knownHostsFd_, knownHosts_.constData(), size_t(knownHosts_.size())) == knownHosts_.size())
      ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, name.constData());
  }

  if (options_.KeyFile.isEmpty()) return true;
  BoundedRead key = ReadRegularFile(options_.KeyFile, kMaxKeyFileBytes);
  if (!key.Ok()) {
    Fail(QStringLiteral("The SSH key file \"%1\" %2")
             .arg(options_.KeyFile, key.status == BoundedRead::Status::Missing ? QStringLiteral("does not exist")
                                                                                : key.problem),
         TransportRefusal::WrongLogin);
    return false;
  }
  QByteArray passphrase = options_.Password.toUtf8();
  // The password field serves as the key's passphrase; an empty field means none.
  const int rc = ssh_pki_import_privkey_base64(key.data.constData(), passphrase.isEmpty() ? nullptr : passphrase.constData(),
                                               nullptr, nullptr, &privateKey_);
  // The key text and the passphrase copy are overwritten as soon as libssh has parsed them,
  // whatever the result.
  key.data.fill('\0');
  passphrase.fill('\0');
  if (rc != SSH_OK) {
    privateKey_ = nullptr;
    Fail(QStringLiteral("The SSH key file \"%1\" cannot be read (not a private key, or the password field does "
                        "not hold its passphrase)")
             .arg(options_.KeyFile),
         TransportRefusal::WrongLogin);
    return false;
  }
  return true;
}

bool SshLink::WaitSocket(int64_t deadlineMs, bool write) {
  for (;;) {
    // Returns false once the deadline has passed or a cancel has arrived. Returns true when the
    // socket is ready or one slice of at most kSliceMs has gone by. After EINTR the time left is
    // recomputed.
    const int64_t left = deadlineMs - clock_.SteadyMs();
    if (left <= 0) return false;
    const int fd = session_ ? ssh_get_fd(session_) : -1;
    pollfd fds[2] = {{cancelFd_, POLLIN, 0}, {fd, short(POLLIN | (write ? POLLOUT : 0)), 0}};
    // Before the socket exists (the connect has not begun) only the slice is waited.
    const int n = poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    if (n < 0 && errno == EINTR) continue;
    // The cancel descriptor is checked first, so a pending cancel wins even when data is also
    // ready.
    if (fds[0].revents) {
      cancelled_ = true;
      Fail(QStringLiteral("SSH session cancelled"));
      return false;
    }
    // Ready, or a slice has passed: either way libssh is asked again.
    return true;
  }
}

void SshLink::RefuseLogin() {
  Fail(options_.KeyFile.isEmpty()
           ? QStringLiteral("The modem/router %1 refused the SSH login of \"%2\": wrong login name or password")
                 .arg(where_, options_.LoginName)
           : QStringLiteral("The modem/router %1 refused the SSH login of \"%2\" with the key file \"%3\"")
                 .arg(where_, options_.LoginName, options_.KeyFile),
       TransportRefusal::WrongLogin);
}

// With a key, the key alone (its passphrase goes nowhere else). With a password, "none"
// first tells what the modem offers; the password goes by the password method when it is
// offered, otherwise (or when that is refused) as the answer to the keyboard-interactive
// prompts, as embedded servers that log in through PAM ask for it.
int SshLink::Authenticate() {
  // True only for a password login without a key file. With a key, the Password field is the
  // passphrase and no branch below sends it.
  const bool password = !privateKey_ && !options_.Password.isEmpty();
  int rc = SSH_AUTH_ERROR;
  if (privateKey_) {
    rc = ssh_userauth_publickey(session_, nullptr, privateKey_);
  } else if (!password || login_ == Login::Start) {
    rc = ssh_userauth_none(session_, nullptr);
  } else if (login_ == Login::Password) {
    rc = ssh_userauth_password(session_, nullptr, options_.Password.toUtf8().constData());
  } else {
    rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    // SSH_AUTH_INFO means the modem sent prompts. They are answered now, and the next Step sends
    // them by calling ssh_userauth_kbdint again.
    if (rc == SSH_AUTH_INFO) return AnswerPrompts();
  }
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      phase_ = Phase::Opening;
      return 1;
    case SSH_AUTH_AGAIN:
      return 0;
    case SSH_AUTH_DENIED:
    // Partial success is treated as a denial: a password login moves on to its next method, and
    // any other login is refused.
    case SSH_AUTH_PARTIAL:
      if (password) return NextLoginMethod();
      RefuseLogin();
      return -1;
    default:
      Fail(QStringLiteral("SSH login to %1 failed: %2").arg(where_, LibraryError()));
      return -1;
  }
}

int SshLink::NextLoginMethod() {
  // The method list is read once, after "none" was denied; later calls reuse methods_.
  if (login_ == Login::Start) methods_ = ssh_userauth_list(session_, nullptr);
  // Order: the password method, then keyboard-interactive, each tried at most once. Example: a
  // modem offering both goes Start → Password, then on denial → KeyboardInteractive, then on a
  // further denial the login is refused.
  if (login_ == Login::Start && (methods_ & SSH_AUTH_METHOD_PASSWORD)) {
    login_ = Login::Password;
    return 1;
  }
  if (login_ != Login::KeyboardInteractive && (methods_ & SSH_AUTH_METHOD_INTERACTIVE)) {
    login_ = Login::KeyboardInteractive;
    return 1;
  }
  // Still at Start means the modem offered neither method, so only other methods such as public
  // key remain.
  if (login_ == Login::Start) {
    Fail(QStringLiteral("The modem/router %1 takes no SSH login with a password (only with a key file)").arg(where_),
         TransportRefusal::WrongLogin);
    return -1;
  }
  RefuseLogin();
  return -1;
}

// One keyboard-interactive round: a prompt that hides what is typed gets the password, one
// that shows it (a login name prompt) the login name. A second password prompt means the
// first answer was refused.
int SshLink::AnswerPrompts() {
  // The first pass only reads echo flags to decide whether this round asks for the password; the
  // second pass sets the answers.
  const int prompts = ssh_userauth_kbdint_getnprompts(session_);
  const QByteArray password = options_.Password.toUtf8();
  const QByteArray name = options_.LoginName.toUtf8();
  bool asksPassword = false;
  for (int i = 0; i < prompts; ++i) {
    char echo = 0;
    ssh_userauth_kbdint_getprompt(session_, unsigned(i), &echo);
    asksPassword = asksPassword || !echo;
  }
  if (asksPassword && ++passwordPrompts_ > kMaxPasswordPrompts) {
    RefuseLogin();
    return -1;
  }
  // Rounds without a hidden prompt count only here. Example: a banner round, a password round and
  // an empty round leave passwordPrompts_ at 1 and kbdRounds_ at 3.
  if (++kbdRounds_ > kMaxKeyboardRounds) {
    Fail(QStringLiteral("The modem/router %1 kept asking questions at the SSH login").arg(where_));
    return -1;
  }
  for (int i = 0; i < prompts; ++i) {
    char echo = 0;
    ssh_userauth_kbdint_getprompt(session_, unsigned(i), &echo);
    // The echo flag alone picks the answer. A round with no prompts sets nothing and still returns
    // 1.
    if (ssh_userauth_kbdint_setanswer(session_, unsigned(i), (echo ? name : password).constData()) < 0) {
      Fail(QStringLiteral("SSH login to %1 failed: %2").arg(where_, LibraryError()));
      return -1;
    }
  }
  return 1;  // the answers go with the next call
}

int SshLink::Step() {
  int rc = SSH_ERROR;
  switch (phase_) {
    case Phase::Trust:
      if (!ReadTrust()) return -1;
      phase_ = Phase::Connecting;
      return 1;
    case Phase::Connecting:
    case Phase::KeyExchange:
      rc = ssh_connect(session_);
      // Until the modem's banner arrives, SSH_AGAIN means wait (0). The first SSH_AGAIN with a
      // banner counts as progress (1), which gives WaitConnected a fresh budget for the key
      // exchange.
      if (rc == SSH_AGAIN) {
        // The modem's banner ends the first step: it is there and speaks SSH.
        if (phase_ == Phase::KeyExchange || !ssh_get_serverbanner(session_)) return 0;
        phase_ = Phase::KeyExchange;
        return 1;
      }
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
      // The key is matched against the text read in ReadTrust, not the file now on disk, so a key
      // accepted in the meantime counts from the next Connect.
      switch (MatchHostKey(knownHosts_, offered_)) {
        case HostKeyMatch::Known:
          phase_ = Phase::Authenticating;
          return 1;
        case HostKeyMatch::Unknown:
          Fail(UnknownHostKeyMessage(offered_, options_.HowToAccept), TransportRefusal::Refused);
          // Fail runs first, so the callback receives the described key after the session has
          // already been released.
          if (options_.OnUnknownHostKey) options_.OnUnknownHostKey(offered_);
          return -1;
        // A changed key gets no callback; it is only refused with its message.
        case HostKeyMatch::Changed:
          Fail(ChangedHostKeyMessage(offered_, options_.HowToAccept), TransportRefusal::Refused);
          return -1;
        case HostKeyMatch::Unreadable:  // the text was read before connecting
          break;
      }
      Fail(QStringLiteral("The trusted SSH host keys cannot be read; not connecting"), TransportRefusal::Refused);
      return -1;
    }
    case Phase::Authenticating:
      return Authenticate();
    case Phase::Opening:
      // Kept across calls, so a channel made before an SSH_AGAIN is reused rather than made again.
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
      // connected_ is set only here, and Send and Receive work only while it is true.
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

QString SshLink::StepName() const {
  switch (phase_) {
    case Phase::Connecting:
      return QStringLiteral("connection");
    case Phase::KeyExchange:
    case Phase::Verify:
      return QStringLiteral("key exchange");
    case Phase::Authenticating:
      return QStringLiteral("login");
    case Phase::Opening:
      return QStringLiteral("session channel");
    case Phase::Terminal:
      return QStringLiteral("terminal request");
    default:
      return QStringLiteral("shell request");
  }
}

bool SshLink::WaitConnected(int64_t deadlineMs) {
  // stepMs is the time left when WaitConnected starts, and each step that makes progress restarts
  // that budget. The deadline therefore bounds each phase, not the whole connect. Example: called
  // with 10 s left, a banner after 4 s moves the key-exchange limit to 10 s from then.
  const int64_t stepMs = std::max<int64_t>(0, deadlineMs - clock_.SteadyMs());
  int64_t stepDeadline = deadlineMs;
  while (phase_ != Phase::Up) {
    // A Fail inside Step or WaitSocket releases the session, which ends the loop here.
    if (!session_) return false;
    const int rc = Step();
    if (rc < 0) return false;
    if (rc == 1) {
      stepDeadline = clock_.SteadyMs() + stepMs;
    } else if (!WaitSocket(stepDeadline)) {
      // After a cancel, the cancel message stands. Otherwise the message names the phase that
      // stalled, such as "did not complete the SSH login in time".
      if (!cancelled_)
        Fail(QStringLiteral("The modem/router %1 did not complete the SSH %2 in time").arg(where_, StepName()));
      return false;
    }
  }
  return true;
}

bool SshLink::Send(QByteArrayView bytes) {
  if (!connected_) return false;
  QByteArray typed = bytes.toByteArray();
  // Each CRLF becomes a lone CR: "show\r\n" goes out as "show\r".
  typed.replace("\r\n", "\r");
  // One deadline, kSendWaitMs (3 s), covers the whole send, not each write.
  const int64_t deadline = clock_.SteadyMs() + kSendWaitMs;
  qsizetype done = 0;
  while (done < typed.size()) {
    // The write may take only part of the bytes; the rest waits until the socket is writable.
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
    // Returns after the first nonempty chunk, up to 16 KiB per call.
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
    // When no data came, end of stream or a closed channel ends the link with Closed, keeping any
    // earlier error.
    if (ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_) || n == SSH_EOF) {
      if (error_.isEmpty()) error_ = QStringLiteral("Connection closed by the modem/router");
      Release();
      return LinkStatus::Closed;
    }
    // A deadline already passed gives TimedOut without polling; a cancel during the wait gives
    // Failed.
    if (clock_.SteadyMs() >= deadlineMs) return LinkStatus::TimedOut;
    if (!WaitSocket(deadlineMs)) return cancelled_ ? LinkStatus::Failed : LinkStatus::TimedOut;
  }
}

void SshLink::Disconnect(int) {
  // Closing the channel and the session is immediate on our side; the modem's shell sees
  // its terminal hang up.
  if (channel_ && connected_) {
    // EOF and close are sent only on a connected channel; Release then frees everything either
    // way.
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
    // Readiness of the cancel descriptor ends the pause early. An EINTR return with time left
    // loops again.
    if (poll(&fd, 1, static_cast<int>(left)) > 0) return;  // cancelled: stop pausing
  }
}

SshHostKey SshLink::FetchHostKey(const QString &host, uint16_t port, int64_t deadlineMs, QString *error,
                                 const Clock &clock) {
  // Empty options mean no known-hosts file and no key file, so ReadTrust passes and the key is
  // taken without any trust check or login.
  SshLink link(SshLinkOptions{}, clock);
  if (link.Connect(host, port)) {
    // Verify is reached once ssh_connect returns SSH_OK, and the loop stops there. Unlike
    // WaitConnected, the single deadlineMs covers all phases.
    while (link.phase_ == Phase::Trust || link.phase_ == Phase::Connecting || link.phase_ == Phase::KeyExchange) {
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
  // On failure the key carries only host and port, so Empty() is true, and `error` receives the
  // link's ErrorText().
  if (error) *error = link.ErrorText();
  SshHostKey none;
  none.Host = host;
  none.Port = port;
  return none;
}

}  // namespace quellar
