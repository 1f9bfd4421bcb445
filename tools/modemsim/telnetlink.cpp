/*
 * Carries one session's bytes in one of two modes, chosen by whether telnet_ exists. In socket
 * mode, libtelnet decodes incoming bytes and encodes outgoing ones through OnEvent, which appends
 * decoded data to the caller's buffer via in_ and wire bytes to out_. In pipe mode, bytes go
 * unchanged from fd_ and to out_fd_. Flush drains out_ to the descriptor, optionally in paced
 * chunks, and gives up on a stop request, a stall, an error or a hangup.
 */
#include "telnetlink.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace quellar::modemsim {
namespace {

// volatile sig_atomic_t, so a signal handler can set it and the wait loops see the change.
volatile std::sig_atomic_t g_stop = 0;

// What we offer: echo and suppressed go-ahead; everything else the client asks for is refused
// by libtelnet. Like the telnet servers on modems, the echo comes from the terminal and does
// not stop when a client declines it: the engine expects each command echoed.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 2 s and 345678901 ns give 2345 ms; the monotonic clock keeps the stall timeout
  // unaffected by wall-clock changes.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void RequestStop() { g_stop = 1; }
bool StopRequested() { return g_stop != 0; }

TelnetLink::TelnetLink(int fd, Pacing pacing) : fd_(fd), pacing_(pacing) {
  // Only this constructor creates telnet_; the pipe constructor leaves it null, and that null
  // selects pipe mode everywhere.
  telnet_ = telnet_init(kTelopts, &TelnetLink::OnEvent, 0, this);
}

TelnetLink::TelnetLink(int in_fd, int out_fd, Pacing pacing) : fd_(in_fd), out_fd_(out_fd), pacing_(pacing) {}

TelnetLink::~TelnetLink() {
  if (telnet_) telnet_free(telnet_);
  Close();
}

void TelnetLink::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
}

void TelnetLink::OnEvent(telnet_t *, telnet_event_t *ev, void *self) {
  auto *link = static_cast<TelnetLink *>(self);
  switch (ev->type) {
    case TELNET_EV_DATA:
      // in_ is set only while Receive runs telnet_recv; decoded data arriving at any other time is
      // dropped.
      if (link->in_) link->in_->append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      link->out_.append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_ERROR:  // warnings (a stray byte) are survivable; errors end the session
      link->failed_ = true;
      break;
    default:
      break;
  }
}

void TelnetLink::Negotiate() {
  if (!telnet_) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  Flush();
}

bool TelnetLink::Send(std::string_view text) {
  if (!telnet_) {
    out_.append(text);
    return Flush();
  }
  telnet_send(telnet_, text.data(), text.size());
  return Flush();
}

bool TelnetLink::SendRaw(std::string_view bytes) {
  out_.append(bytes);
  return Flush();
}

bool TelnetLink::Flush() {
  std::string bytes;
  // Swapping empties out_ before the write, so any bytes not sent on failure are discarded, not
  // retried.
  bytes.swap(out_);
  const int fd = telnet_ ? fd_ : out_fd_;
  if (fd < 0 || failed_) return false;
  size_t done = 0;
  int64_t last_progress = NowMs();
  while (done < bytes.size()) {
    if (StopRequested()) return false;
    // Measured since the last successful write, not since Flush began.
    if (NowMs() - last_progress > int64_t(pacing_.stall_timeout_s) * 1000) return false;
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, 200);
    if (r < 0 && errno != EINTR) return false;
    // A poll timeout or EINTR loops back so the stop and stall checks run again.
    if (r <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    size_t want = bytes.size() - done;
    // With 64-byte chunks and 200 bytes pending, the writes are 64, 64, 64 and 8 bytes.
    if (pacing_.chunk_bytes > 0) want = std::min(want, size_t(pacing_.chunk_bytes));
    const ssize_t n = telnet_ ? ::send(fd, bytes.data() + done, want, MSG_NOSIGNAL | MSG_DONTWAIT)
                              : ::write(fd, bytes.data() + done, want);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
    last_progress = NowMs();
    // poll with no descriptors acts as a millisecond sleep; it is skipped after the last chunk.
    if (pacing_.chunk_bytes > 0 && done < bytes.size()) poll(nullptr, 0, pacing_.chunk_delay_ms);
  }
  return true;
}

bool TelnetLink::Receive(int timeout_ms, std::string &data) {
  if (fd_ < 0 || failed_) return false;
  pollfd p{fd_, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  // A hangup with data still pending is read first, so the client's last bytes are not lost.
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) return false;
  char buf[4096];
  const ssize_t n = telnet_ ? ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) : ::read(fd_, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) return false;
  if (!telnet_) {
    data.append(buf, size_t(n));
    return true;
  }
  in_ = &data;
  telnet_recv(telnet_, buf, size_t(n));
  in_ = nullptr;
  // Negotiation replies queued in out_ by OnEvent go out here.
  return Flush();  // answers to the client's negotiation go out at once
}

}  // namespace quellar::modemsim
