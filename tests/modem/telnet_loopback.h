#pragma once
// A modem on 127.0.0.1 for tests over real sockets: it accepts one connection and plays a
// script against it on a thread of its own. The script reads the lines the client sends
// (telnet commands among them are set aside) and writes whatever bytes it likes, hostile
// ones included.

#include <QByteArray>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace quellar::test {

class LoopbackModem {
 public:
  class Peer {
   public:
    explicit Peer(int fd) : fd_(fd) {}

    // False once the client has gone.
    bool Write(const QByteArray &bytes) {
      qsizetype done = 0;
      while (done < bytes.size()) {
        const ssize_t n = send(fd_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += n;
      }
      return true;
    }

    // The next line the client sent, without its CR LF; nothing when the client closed or
    // sent no line within `ms`.
    std::optional<QByteArray> ReadLine(int ms = 5000) {
      for (;;) {
        const qsizetype end = text_.indexOf("\r\n");
        if (end >= 0) {
          QByteArray line = text_.left(end);
          text_.remove(0, end + 2);
          return line;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
          closedByClient = true;
          return std::nullopt;
        }
        Parse(QByteArray(buf, n));
      }
    }

    // Telnet commands the client sent (IAC sequences, as received).
    QByteArray negotiation;
    bool closedByClient = false;

   private:
    void Parse(const QByteArray &bytes) {
      for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (iac_.isEmpty() && b != 255) {
          text_ += ch;
          continue;
        }
        iac_ += ch;
        const auto cmd = iac_.size() > 1 ? static_cast<unsigned char>(iac_[1]) : 0;
        if (iac_.size() == 2 && cmd == 255) {
          text_ += ch;
          iac_.clear();
        } else if ((iac_.size() == 2 && (cmd < 251 && cmd != 250)) ||
                   (iac_.size() == 3 && cmd >= 251) ||
                   (cmd == 250 && iac_.endsWith("\xff\xf0"))) {
          negotiation += iac_;
          iac_.clear();
        }
      }
    }

    int fd_;
    QByteArray text_;
    QByteArray iac_;
  };

  // Serves one connection, or with `repeat` one after another until destroyed.
  explicit LoopbackModem(std::function<void(Peer &)> script, bool repeat = false) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(listen_, 1);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, script = std::move(script), repeat] {
      do {
        pollfd p{listen_, POLLIN, 0};
        while (!stop_ && poll(&p, 1, 20) == 0) {
        }
        if (stop_) return;
        const int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        Peer peer(fd);
        script(peer);
        close(fd);
      } while (repeat);
    });
  }

  ~LoopbackModem() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }

  uint16_t Port() const { return port_; }

 private:
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quellar::test
