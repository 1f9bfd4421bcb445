#pragma once
// The telnet transport: a TCP socket whose option negotiation and IAC framing libtelnet
// handles. The dialogue sees only the text the modem printed.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "common/clock.h"
#include "modem/transport.h"

struct telnet_t;
union telnet_event_t;

namespace quellar {

// The telnet dialogue's name for its connection.
using TelnetLink = ModemTransport;

class SocketTelnetLink final : public TelnetLink {
 public:
  // Deadlines are read on `clock`, which must run in real time.
  explicit SocketTelnetLink(const Clock &clock = Clock::System());
  ~SocketTelnetLink() override;
  SocketTelnetLink(const SocketTelnetLink &) = delete;
  SocketTelnetLink &operator=(const SocketTelnetLink &) = delete;

  bool Connect(const QString &host, uint16_t port) override;
  bool WaitConnected(int64_t deadlineMs) override;
  bool IsConnected() const override { return connected_; }
  bool Send(QByteArrayView bytes) override;
  LinkStatus Receive(QByteArray &into, int64_t deadlineMs) override;
  void Disconnect(int waitMs) override;
  void Pause(int ms) override;
  QString ErrorText() const override { return error_; }
  void Cancel() override;

  // Bytes queued for a modem that does not read are capped: past this the link fails.
  static constexpr qsizetype kMaxQueuedBytes = 1 << 20;

 private:
  static void OnTelnetEvent(telnet_t *telnet, telnet_event_t *event, void *self);
  // Waits for the socket (readable, and writable while bytes are queued) until the deadline.
  // 1 ready, 0 timed out, -1 cancelled or failed.
  int WaitSocket(int64_t deadlineMs, short wanted);
  bool Flush();
  void Fail(const QString &why);
  void CloseSocket();

  const Clock &clock_;
  int fd_ = -1;
  int cancelFd_ = -1;
  telnet_t *telnet_ = nullptr;
  bool connecting_ = false;
  bool connected_ = false;
  bool shutDown_ = false;    // our side has been closed for sending
  bool protocolError_ = false;
  QByteArray outgoing_;
  QByteArray *incoming_ = nullptr;  // where received text goes while telnet_recv runs
  QString error_;
};

}  // namespace quellar
