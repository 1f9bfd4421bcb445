/*
 * Runs each telnet session of the form, either on a worker thread (StartSession) or on the calling
 * thread (RunSession), with a link made fresh by the factory for each session. The threaded path
 * gives the dialogue a copy of the form's TelnetState and queues its messages and the closing
 * Finish call back to the object's thread, where Finish joins the worker and copies back only the
 * SessionOutputs part. busy_ stops a second session in both paths, and the destructor cancels a
 * running link before joining.
 */
#include "modem/telnetform.h"

#include <exception>

namespace quellar {

namespace {

// Whatever escapes the dialogue (nothing should) still ends the session with a result.
void RunGuarded(TelnetState &state, ModemTransport &link, const Clock &clock, const MessageSink &sink) {
  try {
    RunTelnetSession(state, link, clock, sink);
  } catch (const std::exception &e) {
    sink(QStringLiteral("Telnet session failed: ") + QString::fromLocal8Bit(e.what()));
    state.Result = ev::UnknownTelnetError;
  }
}

}  // namespace

TTelnetForm::TTelnetForm(EventLog &log, const Clock &clock, QObject *parent)
    : QObject(parent),
      log_(log),
      clock_(clock),
      factory_([&clock] { return std::make_unique<SocketTelnetLink>(clock); }) {}

TTelnetForm::~TTelnetForm() {
  // Cancel wakes the worker's waits at once, so the join does not sit out the dialogue's
  // deadlines.
  if (link_) link_->Cancel();
  if (worker_.joinable()) worker_.join();
}

void TTelnetForm::PrepareSample(const LoginDetails &login, const CommandSet &commands) {
  Login = login;
  Commands = commands;
  Mode = smSample;
}

bool TTelnetForm::StartSample(const LoginDetails &login, const CommandSet &commands) {
  if (busy_) return false;
  PrepareSample(login, commands);
  return StartSession();
}

bool TTelnetForm::StartSession() {
  if (busy_) return false;
  busy_ = true;
  link_ = factory_();
  // The worker runs on its own copy; only the outputs come back.
  auto job = std::make_shared<TelnetState>(static_cast<const TelnetState &>(*this));
  // The worker gets a raw pointer; link_ keeps the link alive until Finish resets it, after the
  // join.
  worker_ = std::thread([this, job, link = link_.get()] {
    const MessageSink sink = [this](const QString &message) {
      QMetaObject::invokeMethod(this, [this, message] { log_.LogMessage(message); },
                                Qt::QueuedConnection);
    };
    RunGuarded(*job, *link, clock_, sink);
    QMetaObject::invokeMethod(this, [this, job] { Finish(job); }, Qt::QueuedConnection);
  });
  return true;
}

void TTelnetForm::Finish(const std::shared_ptr<TelnetState> &job) {
  worker_.join();  // it has nothing left to do but return
  link_.reset();
  // Only the outputs are copied back; the login and command fields on the object stay as they are
  // now.
  static_cast<SessionOutputs &>(*this) = static_cast<const SessionOutputs &>(*job);
  busy_ = false;
  emit SessionFinished(Result);
}

SessionResult TTelnetForm::RunSampleSession(const LoginDetails &login, const CommandSet &commands) {
  if (busy_) return ev::PreviousSampleStillBeingProcessed;
  PrepareSample(login, commands);
  return RunSession();
}

SessionResult TTelnetForm::RunSession() {
  if (busy_) return ev::PreviousSampleStillBeingProcessed;
  busy_ = true;
  const std::unique_ptr<ModemTransport> link = factory_();
  // Runs on the object's own state, with no copy, and logs each message straight away.
  RunGuarded(*this, *link, clock_, [this](const QString &message) { log_.LogMessage(message); });
  busy_ = false;
  return Result;
}

}  // namespace quellar
