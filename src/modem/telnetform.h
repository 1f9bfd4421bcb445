#pragma once
// The one telnet session object of the program. It keeps the login, the commands and the
// outputs between sessions (TelnetState, whose fields it exposes) and runs each session on a
// worker thread, so the user interface never waits on the modem. The new outputs, the
// dialogue's messages and SessionFinished arrive back on the thread that owns the object.

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

#include "common/clock.h"
#include "common/eventlog.h"
#include "modem/telnetlink.h"
#include "modem/telnetsession.h"

namespace quellar {

class TTelnetForm : public QObject, public TelnetState {
  Q_OBJECT

 public:
  using LinkFactory = std::function<std::unique_ptr<ModemTransport>()>;

  // The dialogue's messages go to `log`; deadlines are read on `clock`.
  explicit TTelnetForm(EventLog &log, const Clock &clock = Clock::System(),
                       QObject *parent = nullptr);
  // Cancels a running session and waits for its thread.
  ~TTelnetForm() override;

  // Where each session gets its connection (a socket by default; tests put a scripted link
  // that moves the ManualClock given above).
  void SetLinkFactory(LinkFactory factory) { factory_ = std::move(factory); }

  bool Busy() const { return busy_; }

  // Starts a session with the fields as they stand and returns at once; false (nothing
  // started) while a session runs. SessionFinished follows once the outputs are in place.
  bool StartSession();
  bool StartSample(const LoginDetails &login, const CommandSet &commands);

  // Runs a session on the calling thread and returns its result (for tests and benchmarks).
  // Returns 1 ("Previous sample still being processed") while another session runs.
  SessionResult RunSession();
  SessionResult RunSampleSession(const LoginDetails &login, const CommandSet &commands);

 signals:
  // result is a SessionResult (an event code).
  void SessionFinished(int result);

 private:
  void PrepareSample(const LoginDetails &login, const CommandSet &commands);
  void Finish(const std::shared_ptr<TelnetState> &job);

  EventLog &log_;
  const Clock &clock_;
  LinkFactory factory_;
  bool busy_ = false;
  std::unique_ptr<ModemTransport> link_;  // of the session on the worker
  std::thread worker_;
};

}  // namespace quellar
