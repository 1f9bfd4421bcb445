#include "web/httpconnections.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace quellar {

namespace {

// Connections the system completes before we take them. Room for a flood's worth: a full
// queue drops a new client's handshake, which then waits for the retry (one second, then
// three, then seven), while a taken connection only costs its place in our bounded set, where
// it gives way to the next (queued ones hold no descriptor of ours).
constexpr int kListenBacklog = 1024;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The milliseconds left until deadline, for poll (0 when it has passed).
int Left(int64_t deadline) { return int(std::clamp<int64_t>(deadline - NowMs(), 0, 60'000)); }

// The server's threads yield to the main thread: on a small machine a crowd of clients must
// not delay a sample. Linux applies the nice value to the calling thread only.
void LowerThisThreadsPriority() { ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10); }

void Close(int fd) {
  if (fd >= 0) ::close(fd);
}

std::string Address(const sockaddr_storage &a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(a).sin_addr, text, sizeof text);
  else if (a.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr, text, sizeof text);
  return text;
}

int PortOf(const sockaddr_storage &a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
  return 0;
}

// One accepted connection: its request head as far as it has arrived, and its deadline.
struct Connection {
  int fd = -1;
  int64_t deadline = 0;
  std::string head;
};

bool HeadComplete(const std::string &head) { return head.find("\r\n\r\n") != std::string::npos; }

// A connection as the request parser reads it: the head that has arrived first, then the
// socket (non-blocking), never past the deadline.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int fd, std::string head, int64_t deadline) : fd_(fd), head_(std::move(head)), deadline_(deadline) {}

  bool is_readable() const override { return offset_ < head_.size() || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }

  ssize_t read(char *ptr, size_t size) override {
    if (offset_ < head_.size()) {
      const size_t n = std::min(size, head_.size() - offset_);
      std::memcpy(ptr, head_.data() + offset_, n);
      offset_ += n;
      return ssize_t(n);
    }
    for (;;) {
      const ssize_t n = ::recv(fd_, ptr, size, 0);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLIN)) return -1;
    }
  }

  ssize_t write(const char *ptr, size_t size) override {
    for (;;) {
      const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLOUT)) return -1;
    }
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0) ip = Address(a), port = PortOf(a);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0) ip = Address(a), port = PortOf(a);
  }
  socket_t socket() const override { return fd_; }

 private:
  // Waits for the socket to be ready within the deadline.
  bool Wait(short events) const {
    for (;;) {
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, Left(deadline_));
      if (r < 0 && errno == EINTR) continue;
      return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }
  }

  int fd_;
  std::string head_;
  size_t offset_ = 0;
  int64_t deadline_;
};

}  // namespace

struct HttpConnections::Impl {
  Answer answer;
  int listenFd = -1;
  int wakeFd = -1;  // an eventfd: Stop wakes the accepting thread with it
  int port = 0;
  std::thread acceptor;
  std::vector<std::thread> workers;
  std::atomic<bool> stopping{false};
  std::atomic<int> held{0};

  std::mutex mutex;  // guards what the two kinds of thread share
  std::condition_variable wanted;
  std::deque<Connection> ready;  // heads complete, waiting for a worker
  std::set<int> answering;       // connections a worker has (shut down by Stop)

  // Only the accepting thread touches these: the connections still sending their request,
  // oldest first.
  std::deque<Connection> waiting;

  void Drop(Connection &c) {
    Close(std::exchange(c.fd, -1));
    --held;
  }

  // Makes room for one more: the oldest waiting connection goes, unless its request has
  // arrived meanwhile (it is then passed on, and the next one is looked at). False when every
  // place is taken by a request being answered.
  bool MakeRoom() {
    while (!waiting.empty()) {
      Connection &oldest = waiting.front();
      const bool done = ReadHead(oldest);
      if (!done) Drop(oldest);
      const bool freed = !done || oldest.fd < 0;  // dropped now, or closed by ReadHead
      waiting.pop_front();
      if (freed) return true;
    }
    return false;
  }

  void Accept() {
    // A round takes at most as many as the set holds, so the requests of the connections
    // already taken are read before a crowd of new ones could push them out.
    for (int taken = 0; taken < Limits::MaxConnections; ++taken) {
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // No descriptor free in the process: wait a little rather than spin on a listening
        // socket that stays readable. (Ours are bounded; the shortage is elsewhere.)
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;  // none left: the next round tries again
      }
      if (held >= Limits::MaxConnections && !MakeRoom()) {
        Close(fd);
        continue;
      }
      ++held;
      waiting.push_back({fd, NowMs() + Limits::HeadSeconds * 1000LL, {}});
    }
  }

  // Reads what a waiting connection has sent; true when it is done waiting (its head is
  // whole, or it is to be closed).
  bool ReadHead(Connection &c) {
    char buffer[4096];
    for (;;) {
      const size_t room = size_t(Limits::MaxHeadBytes) - c.head.size();
      const ssize_t n = ::recv(c.fd, buffer, std::min(room, sizeof buffer), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      if (n <= 0) {  // closed by the client, or an error
        Drop(c);
        return true;
      }
      c.head.append(buffer, size_t(n));
      if (HeadComplete(c.head)) {
        c.deadline = NowMs() + Limits::AnswerSeconds * 1000LL;
        {
          std::lock_guard lock(mutex);
          ready.push_back(std::move(c));
        }
        wanted.notify_one();
        return true;
      }
      if (c.head.size() >= size_t(Limits::MaxHeadBytes)) {  // a head no browser sends
        Drop(c);
        return true;
      }
    }
  }

  void AcceptLoop() {
    LowerThisThreadsPriority();
    std::vector<pollfd> fds;
    while (!stopping) {
      int64_t next = -1;
      fds.assign({{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}});
      for (const Connection &c : waiting) {
        fds.push_back({c.fd, POLLIN, 0});
        next = next < 0 ? c.deadline : std::min(next, c.deadline);
      }
      const int r = ::poll(fds.data(), fds.size(), next < 0 ? -1 : Left(next) + 1);
      if (r < 0 && errno != EINTR) break;
      if (stopping) break;
      // Read what arrived, then let go of the finished and the late; then take new ones.
      std::vector<bool> done(waiting.size(), false);
      for (size_t i = 0; i < waiting.size(); ++i)
        if (fds[i + 2].revents) done[i] = ReadHead(waiting[i]);
      const int64_t now = NowMs();
      std::deque<Connection> still;
      for (size_t i = 0; i < waiting.size(); ++i) {
        if (done[i]) continue;
        if (waiting[i].deadline <= now)
          Drop(waiting[i]);
        else
          still.push_back(std::move(waiting[i]));
      }
      waiting.swap(still);
      if (fds[1].revents) Accept();
    }
    for (Connection &c : waiting) Drop(c);
    waiting.clear();
  }

  void WorkLoop() {
    LowerThisThreadsPriority();
    for (;;) {
      Connection c;
      {
        std::unique_lock lock(mutex);
        wanted.wait(lock, [this] { return stopping || !ready.empty(); });
        if (stopping) return;
        c = std::move(ready.front());
        ready.pop_front();
        answering.insert(c.fd);
      }
      {
        DeadlineStream stream(c.fd, std::move(c.head), c.deadline);
        answer(stream);
      }
      {
        // Out of the set before it is closed: Stop never shuts down a number that another
        // part of the process may have been given meanwhile.
        std::lock_guard lock(mutex);
        answering.erase(c.fd);
      }
      ::shutdown(c.fd, SHUT_RDWR);
      Drop(c);
    }
  }
};

HttpConnections::HttpConnections(Answer answer) : d_(std::make_unique<Impl>()) { d_->answer = std::move(answer); }

HttpConnections::~HttpConnections() { Stop(); }

bool HttpConnections::Start(const std::string &address, int port, std::string *error) {
  Stop();
  const std::string host = address.empty() ? std::string("0.0.0.0") : address;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  if (const int r = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); r != 0) {
    if (error) *error = ::gai_strerror(r);
    return false;
  }
  int fd = -1;
  int why = 0;
  for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = errno;
      continue;
    }
    // SO_REUSEADDR only: SO_REUSEPORT would let a second program bind the same port and
    // quietly take half of the requests.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      why = errno;
      Close(std::exchange(fd, -1));
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    if (error) *error = why ? std::strerror(why) : "the address cannot be used";
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len);
  d_->listenFd = fd;
  d_->port = PortOf(bound);
  d_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  d_->stopping = false;
  d_->acceptor = std::thread([d = d_.get()] { d->AcceptLoop(); });
  for (int i = 0; i < Limits::Workers; ++i) d_->workers.emplace_back([d = d_.get()] { d->WorkLoop(); });
  return true;
}

void HttpConnections::Stop() {
  if (d_->listenFd < 0) return;
  d_->stopping = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(d_->wakeFd, &one, sizeof one);
  if (d_->acceptor.joinable()) d_->acceptor.join();
  {
    // Requests being answered end at once; queued ones are not answered.
    std::lock_guard lock(d_->mutex);
    for (int fd : d_->answering) ::shutdown(fd, SHUT_RDWR);
    for (Connection &c : d_->ready) d_->Drop(c);
    d_->ready.clear();
  }
  d_->wanted.notify_all();
  for (std::thread &t : d_->workers) t.join();
  d_->workers.clear();
  Close(std::exchange(d_->listenFd, -1));
  Close(std::exchange(d_->wakeFd, -1));
  d_->port = 0;
}

bool HttpConnections::Running() const { return d_->listenFd >= 0; }

int HttpConnections::Port() const { return d_->port; }

}  // namespace quellar
