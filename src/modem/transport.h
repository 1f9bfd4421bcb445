#pragma once
// The connection the modem dialogue talks through: connect, send a line, wait for text,
// disconnect. Two transports carry it: telnet (SocketTelnetLink) and SSH (SshLink). The
// dialogue sees only the text the modem printed, whichever carries it.
//
// Every wait takes an absolute deadline on the steady clock of Clock::SteadyMs, so the
// dialogue's deadlines are measured on one clock whatever the transport; a link for tests can
// move a ManualClock.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace quellar {

enum class LinkStatus {
  Ok,        // text arrived and was appended
  TimedOut,  // the deadline passed first
  Closed,    // the modem closed the connection
  Failed,    // the connection broke (or the wait was cancelled)
};

// Why a transport that logs in by itself did not come up. The text for the event log is
// ErrorText(); it never holds a password or passphrase.
enum class TransportRefusal {
  None,        // not refused: not reached, or not up by the deadline
  WrongLogin,  // the modem turned the login name, password or key down
  Refused,     // we turned the modem down (its host key is unknown or has changed)
};

class ModemTransport {
 public:
  virtual ~ModemTransport() = default;

  // Starts connecting and returns at once. False when the address cannot be used at all.
  virtual bool Connect(const QString &host, uint16_t port) = 0;
  // Waits until the connection is up (for a transport that logs in by itself: logged in, with
  // the modem's shell at the other end); false when refused or not up by the deadline. A
  // transport whose handshake is a row of requests and answers (SSH) gives each of them the
  // time from now to deadlineMs, as the dialogue gives each of its login steps.
  virtual bool WaitConnected(int64_t deadlineMs) = 0;
  virtual bool IsConnected() const = 0;
  // Sends the bytes as they are (a line ends in CR LF; a transport may spell that as its
  // terminal expects). False when the connection is gone.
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

  // True when the transport logs in by itself with the login name and password (or key), so
  // the dialogue does not type them; the rest of the login (prompt, shell command, script)
  // is the dialogue's as usual.
  virtual bool LogsIn() const { return false; }
  // After WaitConnected failed: whether the transport's own login was refused, and by whom.
  virtual TransportRefusal Refusal() const { return TransportRefusal::None; }
};

}  // namespace quellar
