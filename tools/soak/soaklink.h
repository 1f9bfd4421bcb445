#pragma once
// The soak's modem: a ModemTransport that answers in-process with the simulator's line model
// and outputs, so a session costs no network and no real time. It plays the simulator's
// shell without a login (banner, "# " prompt, the echo of every line typed), and the clock
// it is given moves only as far as a wait for text that never comes would have lasted.

#include <atomic>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "linemodel.h"
#include "modem/transport.h"
#include "options.h"

namespace quellar::soak {

// The soak's time: true time moves by whole periods, the wall clock is true time plus an
// offset the soak steps (set back an hour, forward a day); the steady clock never jumps.
class SoakClock : public Clock {
 public:
  QDateTime Now() const override { return QDateTime::fromMSecsSinceEpoch(trueMs + offsetMs); }
  int64_t SteadyMs() const override { return steadyMs; }
  void Advance(int64_t ms) {
    trueMs += ms;
    steadyMs += ms;
  }

  std::atomic<int64_t> trueMs{0}, offsetMs{0}, steadyMs{0};
};

// What a session asks of the modem, set by the soak between samples.
struct ModemPlan {
  bool off = false;           // nobody answers: the sample fails
  bool forceResync = false;   // the next session retrains first (then cleared)
  int64_t lineStartMs = 0;    // true time at which the line model's clock is 0
};

class SoakLink : public ModemTransport {
 public:
  SoakLink(const modemsim::Options &opts, modemsim::LineModel &model, ModemPlan &plan, SoakClock &clock)
      : opts_(opts), model_(model), plan_(plan), clock_(clock) {}

  bool Connect(const QString &host, uint16_t port) override;
  bool WaitConnected(int64_t deadlineMs) override;
  bool IsConnected() const override { return up_ && !closed_; }
  bool Send(QByteArrayView bytes) override;
  LinkStatus Receive(QByteArray &into, int64_t deadlineMs) override;
  void Disconnect(int) override { closed_ = true; }
  void Pause(int) override {}
  QString ErrorText() const override { return error_; }
  void Cancel() override { closed_ = true; }

 private:
  void Line(const std::string &line);

  const modemsim::Options &opts_;
  modemsim::LineModel &model_;
  ModemPlan &plan_;
  SoakClock &clock_;
  std::string typed_;
  QByteArray out_;
  QString error_;
  bool up_ = false;
  std::atomic<bool> closed_{false};
  bool afterCr_ = false;
};

}  // namespace quellar::soak
