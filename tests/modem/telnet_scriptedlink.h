#pragma once
// A modem played from a script in virtual time, for the dialogue's logic and deadlines.
// What the modem prints reaches the dialogue at once (or after a scripted delay); a wait with
// nothing to deliver moves the ManualClock straight to its deadline, so a 15-second time-out
// costs nothing and its length can be read off the clock.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "modem/telnetlink.h"

namespace quellar::test {

struct ScriptedModem {
  struct Reply {
    QByteArray text;
    int delayMs = 0;      // printed this long after the line arrived
    bool hangUp = false;  // the modem closes the connection after printing it
  };

  ManualClock clock;
  bool refuse = false;      // nothing listens on the port
  bool neverConnects = false;  // the connection is never answered: the wait runs to its deadline
  bool badAddress = false;  // the address cannot be used at all
  QByteArray banner;        // printed as soon as the connection is up
  // The answer to each line the dialogue sends (without its CR LF); empty text: silence.
  std::function<Reply(const QByteArray &line)> answer;
  QSet<QByteArray> brokenOn;    // sending one of these lines finds the connection broken
  int disconnectAttempts = 1;   // graceful disconnects needed before the modem lets go

  // What happened.
  QList<QByteArray> lines;  // every line the dialogue sent, in order
  int64_t pausedMs = 0;     // pauses taken outside waits

  int64_t Now() const { return clock.SteadyMs(); }
  bool Sent(const QByteArray &line) const { return lines.contains(line); }
};

class ScriptedLink final : public ModemTransport {
 public:
  explicit ScriptedLink(ScriptedModem &modem) : m_(modem) {}

  bool Connect(const QString &, uint16_t) override {
    if (m_.badAddress) return false;
    connected_ = !m_.refuse;
    if (connected_ && !m_.banner.isEmpty()) pending_.append({m_.Now(), m_.banner, false});
    return true;
  }
  bool WaitConnected(int64_t deadlineMs) override {
    if (!m_.neverConnects) return connected_;
    if (m_.Now() < deadlineMs) m_.clock.AdvanceMs(deadlineMs - m_.Now());
    connected_ = false;
    return false;
  }
  bool IsConnected() const override { return connected_; }

  bool Send(QByteArrayView bytes) override {
    if (!connected_) return false;
    QByteArray line = bytes.toByteArray();
    if (line.endsWith("\r\n")) line.chop(2);
    m_.lines.append(line);
    if (m_.brokenOn.contains(line)) {
      connected_ = false;
      return false;
    }
    if (m_.answer) {
      const ScriptedModem::Reply reply = m_.answer(line);
      if (!reply.text.isEmpty() || reply.hangUp)
        pending_.append({m_.Now() + reply.delayMs, reply.text, reply.hangUp});
    }
    return true;
  }

  LinkStatus Receive(QByteArray &into, int64_t deadlineMs) override {
    if (closeNext_) connected_ = false;
    if (!connected_) return LinkStatus::Closed;
    if (pending_.isEmpty() || pending_.first().at > deadlineMs) {
      if (m_.Now() < deadlineMs) m_.clock.AdvanceMs(deadlineMs - m_.Now());
      return LinkStatus::TimedOut;
    }
    const Chunk chunk = pending_.takeFirst();
    if (chunk.at > m_.Now()) m_.clock.AdvanceMs(chunk.at - m_.Now());
    if (chunk.hangUp) {
      closeNext_ = true;
      pending_.clear();
    }
    if (chunk.text.isEmpty()) {
      connected_ = false;
      return LinkStatus::Closed;
    }
    into.append(chunk.text);
    return LinkStatus::Ok;
  }

  void Disconnect(int waitMs) override {
    if (!connected_) return;
    m_.clock.AdvanceMs(waitMs);
    if (++disconnects_ >= m_.disconnectAttempts) connected_ = false;
  }
  void Pause(int ms) override {
    m_.clock.AdvanceMs(ms);
    m_.pausedMs += ms;
  }
  QString ErrorText() const override {
    return QLatin1String(m_.badAddress ? "Invalid modem/router address"
                                       : "Connection closed by the modem/router");
  }
  void Cancel() override {}

 private:
  struct Chunk {
    int64_t at;
    QByteArray text;
    bool hangUp;
  };
  ScriptedModem &m_;
  bool connected_ = false;
  bool closeNext_ = false;
  int disconnects_ = 0;
  QList<Chunk> pending_;
};

}  // namespace quellar::test
