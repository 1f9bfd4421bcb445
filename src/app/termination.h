#pragma once
// SIGINT and SIGTERM turned into a call on the main thread, so a program stopped by the user,
// a service manager or a system shutdown saves as a normal exit does.

#include <functional>

class QObject;

namespace quellar::app {

// Calls `handler` once, on the thread of `context`, when SIGINT or SIGTERM arrives.
void OnTerminationSignal(QObject *context, std::function<void()> handler);

}  // namespace quellar::app
