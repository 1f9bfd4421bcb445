/*
 * Plays a simulated shell in-process. WaitConnected starts a line-model session and queues the
 * banner and prompt. Send echoes typed bytes and runs each finished line through the simulator's
 * commands. Receive drains what is queued, reporting Closed once a command exits.
 */
#include "soaklink.h"

#include "outputs.h"

namespace quellar::soak {
namespace {
constexpr char kBanner[] =
    "\r\nBusyBox v1.9.1 (2012-04-10 17:29:42 CST) built-in shell (ash)\r\n"
    "Enter 'help' for a list of built-in commands.\r\n\r\n";
constexpr char kPrompt[] = "# ";
}  // namespace

bool SoakLink::Connect(const QString &, uint16_t) { return true; }

bool SoakLink::WaitConnected(int64_t) {
  if (plan_.off) {
    error_ = QStringLiteral("Connection refused");
    return false;
  }
  // Session age in whole seconds, e.g. trueMs 125000 and lineStartMs 5000 give 120.
  model_.BeginSession((clock_.trueMs - plan_.lineStartMs) / 1000, plan_.forceResync, 0.0);
  plan_.forceResync = false;
  up_ = true;
  out_ = QByteArray(kBanner) + kPrompt;
  return true;
}

bool SoakLink::Send(QByteArrayView bytes) {
  if (!IsConnected()) return false;
  for (const char ch : bytes) {
    const bool wasCr = std::exchange(afterCr_, ch == '\r');
    // A CR followed by LF or NUL ends only one line, so "ls\r\n" runs one command rather than a
    // second, empty one.
    if (wasCr && (ch == '\n' || ch == '\0')) continue;
    if (ch == '\r' || ch == '\n') {
      out_ += "\r\n";
      Line(std::exchange(typed_, {}));
      continue;
    }
    // Other control bytes are neither echoed nor typed.
    if (static_cast<unsigned char>(ch) < 0x20) continue;
    typed_ += ch;
    out_ += ch;
  }
  return true;
}

void SoakLink::Line(const std::string &line) {
  const modemsim::Reply reply = modemsim::RunCommand(line, opts_, model_);
  // An exit closes the link without a prompt; echo already queued stays readable.
  if (reply.exit) {
    closed_ = true;
    return;
  }
  out_ += QByteArray::fromStdString(reply.text) + kPrompt;
}

LinkStatus SoakLink::Receive(QByteArray &into, int64_t deadlineMs) {
  if (!out_.isEmpty()) {
    into += std::exchange(out_, {});
    return LinkStatus::Ok;
  }
  if (closed_ || !up_) return LinkStatus::Closed;
  // Nothing more will come: the wait lasts until its deadline, on the steady clock only.
  if (clock_.steadyMs < deadlineMs) clock_.steadyMs = deadlineMs;
  return LinkStatus::TimedOut;
}

}  // namespace quellar::soak
