#pragma once
// The connection the telnet dialogue talks through: connect, send a line, wait for text,
// disconnect. SocketTelnetLink is the real one: a TCP socket whose option negotiation and IAC
// framing libtelnet handles. The dialogue sees only the text the modem printed.
//
// Every wait takes an absolute deadline on the steady clock of Clock::SteadyMs, so the
// dialogue's deadlines are measured on one clock; a link for tests can move a ManualClock.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

#include "common/clock.h"

struct telnet_t;
union telnet_event_t;

namespace quellar {

enum class LinkStatus {
  Ok,        // text arrived and was appended
  TimedOut,  // the deadline passed first
  Closed,    // the modem closed the connection
  Failed,    // the connection broke (or the wait was cancelled)
};

class TelnetLink {
 public:
  virtual ~TelnetLink() = default;

  // Starts connecting and returns at once. False when the address cannot be used at all.
  virtual bool Connect(const QString &host, uint16_t port) = 0;
  // Waits until the connection is up; false when refused or not up by the deadline.
  virtual bool WaitConnected(int64_t deadlineMs) = 0;
  virtual bool IsConnected() const = 0;
  // Sends the bytes as they are. False when the connection is gone.
  virtual bool Send(QByteArrayView bytes) = 0;
  // Waits until text arrives or the deadline passes; appends the text to `into`
  // (NUL bytes, which carry nothing, are dropped).
  virtual LinkStatus Receive(QByteArray &into, int64_t deadlineMs) = 0;
  // One graceful disconnect attempt: asks the modem to close and gives it `waitMs` to do so.
  // Text still arriving is discarded.
  virtual void Disconnect(int waitMs) = 0;
  // A pause in which nothing is read: text arriving meanwhile waits in the connection.
  virtual void Pause(int ms) = 0;
  // Why the connection ended, for the event log.
  virtual QString ErrorText() const = 0;
  // Thread-safe: makes the current and every later wait return at once (program shutdown).
  virtual void Cancel() = 0;
};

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
