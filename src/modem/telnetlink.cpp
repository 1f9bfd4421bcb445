/*
 * A telnet connection over a non-blocking TCP socket, with libtelnet between the bytes and the
 * dialogue. Connect starts the connection and WaitConnected completes it. Receive feeds each chunk
 * it reads to telnet_recv, whose OnTelnetEvent callback appends the text to the caller's buffer
 * and queues libtelnet's own output in outgoing_. Send also goes through libtelnet and then Flush.
 * Every wait polls the socket together with an eventfd that Cancel writes, so another thread can
 * end any wait. error_ keeps the first failure, and Fail closes the socket.
 */
#include "modem/telnetlink.h"

#include <libtelnet.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace quellar {

namespace {

// The modem may echo what we type and may drop go-ahead; every other option it offers or asks
// for is declined (libtelnet answers DONT/WONT for options missing from this table).
const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// Read into a stack buffer in Receive; a larger read only takes more loops.
constexpr size_t kReadChunk = 64 * 1024;

QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

SocketTelnetLink::SocketTelnetLink(const Clock &clock)
    : clock_(clock), cancelFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketTelnetLink::~SocketTelnetLink() {
  CloseSocket();
  if (cancelFd_ >= 0) close(cancelFd_);
}

void SocketTelnetLink::CloseSocket() {
  if (telnet_) telnet_free(telnet_);
  telnet_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  connecting_ = connected_ = false;
}

// Only the first reason is kept, so that a later close or cancel does not hide the cause.
void SocketTelnetLink::Fail(const QString &why) {
  if (error_.isEmpty()) error_ = why;
  CloseSocket();
}

void SocketTelnetLink::Cancel() {
  if (cancelFd_ >= 0) {
    const uint64_t one = 1;
    // Nothing here reads the eventfd counter back, so once it is written, every later wait and
    // pause of this link ends at once.
    [[maybe_unused]] ssize_t n = write(cancelFd_, &one, sizeof one);
  }
}

bool SocketTelnetLink::Connect(const QString &host, uint16_t port) {
  // Each connection starts from scratch, without the error, queue or shutdown state of the last
  // one.
  CloseSocket();
  error_.clear();
  outgoing_.clear();
  shutDown_ = protocolError_ = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const int rc = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                             &hints, &found);
  if (rc != 0 || !found) {
    error_ = QStringLiteral("Invalid modem/router address \"%1\": %2")
                 .arg(host, QString::fromLocal8Bit(gai_strerror(rc)));
    return false;
  }
  // Only the first address found is tried.
  fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = SystemError(errno);
    freeaddrinfo(found);
    return false;
  }
  const int one = 1;
  // Sends each short command line as soon as it is written instead of holding it back to batch it.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int c = connect(fd_, found->ai_addr, found->ai_addrlen);
  const int err = errno;
  freeaddrinfo(found);
  telnet_ = telnet_init(kTelnetOptions, &SocketTelnetLink::OnTelnetEvent, 0, this);
  if (c == 0) {
    connected_ = true;
  } else if (err == EINPROGRESS) {
    connecting_ = true;
  } else {
    // Refused or unreachable: the call itself worked, the connection just never comes up.
    Fail(SystemError(err));
  }
  // Also true after Fail: WaitConnected then returns false, with error_ set, because neither flag
  // is set.
  return true;
}

bool SocketTelnetLink::WaitConnected(int64_t deadlineMs) {
  if (connected_ || !connecting_) return connected_;
  if (WaitSocket(deadlineMs, POLLOUT) <= 0) return false;
  int err = 0;
  socklen_t len = sizeof err;
  // SO_ERROR holds the outcome of the non-blocking connect.
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) {
    Fail(SystemError(err));
    return false;
  }
  connecting_ = false;
  connected_ = true;
  return true;
}

int SocketTelnetLink::WaitSocket(int64_t deadlineMs, short wanted) {
  for (;;) {
    // The time left is measured again on every pass: with a deadline at 5000 and the clock at
    // 4980, poll waits at most 20 ms.
    const int64_t left = deadlineMs - clock_.SteadyMs();
    if (left <= 0) return 0;
    // Bytes still queued for the modem go out while we wait.
    const short events = static_cast<short>(wanted | (outgoing_.isEmpty() ? 0 : POLLOUT));
    pollfd fds[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
    const int n = poll(fds, 2, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(SystemError(errno));
      return -1;
    }
    // Cancellation is checked before the socket, so it wins even when data is ready.
    if (fds[1].revents) {
      Fail(QStringLiteral("Telnet session cancelled"));
      return -1;
    }
    if (n == 0) continue;  // the loop re-reads the clock
    if ((fds[0].revents & POLLOUT) && !outgoing_.isEmpty() && !Flush()) return -1;
    // Errors and hangups count as ready, so the recv or getsockopt that follows finds them.
    if (fds[0].revents & (wanted | POLLERR | POLLHUP)) return 1;
  }
}

void SocketTelnetLink::OnTelnetEvent(telnet_t *, telnet_event_t *event, void *self) {
  auto *link = static_cast<SocketTelnetLink *>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (link->incoming_) {
        const char *p = event->data.buffer;
        const char *end = p + event->data.size;
        // A bare CR travels as CR NUL on the wire; the NUL is padding, not text.
        while (p < end) {
          // Every NUL in the data is dropped: "ab\r\0cd" arrives as "ab\r" followed by "cd".
          const char *nul = static_cast<const char *>(std::memchr(p, '\0', end - p));
          const char *stop = nul ? nul : end;
          link->incoming_->append(p, stop - p);
          p = nul ? nul + 1 : end;
        }
      }
      break;
    case TELNET_EV_SEND:
      // libtelnet's output: the escaped text and its answers to negotiation. It goes out at the
      // next Flush.
      link->outgoing_.append(event->data.buffer, static_cast<qsizetype>(event->data.size));
      break;
    case TELNET_EV_ERROR:
      // Only flagged here; Receive fails the link after telnet_recv returns, so telnet_ is not
      // freed while libtelnet is still inside it.
      link->protocolError_ = true;
      if (link->error_.isEmpty())
        link->error_ = QStringLiteral("Telnet protocol error: ") + QString::fromUtf8(event->error.msg);
      break;
    default:  // negotiation is settled by the option table; nothing else concerns the dialogue
      break;
  }
}

bool SocketTelnetLink::Flush() {
  while (!outgoing_.isEmpty()) {
    const ssize_t n = send(fd_, outgoing_.constData(), outgoing_.size(), MSG_NOSIGNAL);
    if (n > 0) {
      outgoing_.remove(0, n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The socket's buffer is full: the rest stays queued, and WaitSocket asks for POLLOUT until
      // it has gone.
      break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Fail(SystemError(errno));
      return false;
    }
  }
  // Checked after sending what the socket takes, so only a modem that leaves more than 1 MiB
  // unread fails the link.
  if (outgoing_.size() > kMaxQueuedBytes) {
    Fail(QStringLiteral("The modem/router stopped reading what was sent to it"));
    return false;
  }
  return true;
}

bool SocketTelnetLink::Send(QByteArrayView bytes) {
  // After the half-close in Disconnect, nothing more may be sent.
  if (!connected_ || shutDown_) return false;
  telnet_send(telnet_, bytes.data(), static_cast<size_t>(bytes.size()));
  return Flush();
}

LinkStatus SocketTelnetLink::Receive(QByteArray &into, int64_t deadlineMs) {
  if (!connected_) return LinkStatus::Closed;
  // Chunks that carry only negotiation add no text, so the loop reads on until text or the
  // deadline arrives.
  const qsizetype before = into.size();
  while (connected_) {
    const int ready = WaitSocket(deadlineMs, POLLIN);
    if (ready == 0) return LinkStatus::TimedOut;
    if (ready < 0) break;
    char chunk[kReadChunk];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    // The modem closed the connection in the normal way.
    if (n == 0) {
      if (error_.isEmpty()) error_ = QStringLiteral("Connection closed by the modem/router");
      CloseSocket();
      return LinkStatus::Closed;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      Fail(SystemError(errno));
      break;
    }
    incoming_ = &into;
    telnet_recv(telnet_, chunk, static_cast<size_t>(n));
    incoming_ = nullptr;
    if (protocolError_) {
      Fail(error_);
      break;
    }
    if (!outgoing_.isEmpty() && !Flush()) break;  // answers to the modem's negotiation
    if (into.size() > before) return LinkStatus::Ok;
  }
  return LinkStatus::Failed;
}

void SocketTelnetLink::Disconnect(int waitMs) {
  if (!connected_) {
    CloseSocket();
    return;
  }
  // The write side is closed once; a repeated Disconnect only drains again.
  if (!shutDown_) {
    Flush();
    if (fd_ >= 0) shutdown(fd_, SHUT_WR);
    shutDown_ = true;
  }
  // The modem closes its side once it sees ours closed; until then the socket stays open.
  const int64_t deadline = clock_.SteadyMs() + waitMs;
  QByteArray discard;
  while (connected_) {
    discard.clear();
    // A close or failure clears connected_ and ends the loop. A time-out leaves the link
    // connected, and the caller may try again.
    if (Receive(discard, deadline) == LinkStatus::TimedOut) break;
  }
}

void SocketTelnetLink::Pause(int ms) {
  const int64_t deadline = clock_.SteadyMs() + ms;
  for (;;) {
    const int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) return;
    pollfd fd{cancelFd_, POLLIN, 0};
    // Only the cancel eventfd is polled, so a cancelled link stops pausing at once.
    if (poll(&fd, 1, static_cast<int>(left)) > 0) return;  // cancelled: stop pausing
  }
}

}  // namespace quellar
