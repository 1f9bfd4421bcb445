#include "app/termination.h"

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quellar::app {

namespace {
int signalPipe[2] = {-1, -1};

// Only a write is safe inside a signal handler; the event loop reads the other end.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

void OnTerminationSignal(QObject *context, std::function<void()> handler) {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, handler = std::move(handler)] {
    char c;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
    notifier->setEnabled(false);
    handler();
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

}  // namespace quellar::app
