// quellar-modemsim: a telnet server on 127.0.0.1 that plays a DSL modem. It serves one
// connection at a time; each connection is one session of the modem, and the line model
// moves on between sessions. Single-threaded: the listening socket, the client socket and
// the signal flag are all waited on with poll.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue.h"
#include "linemodel.h"
#include "options.h"
#include "telnetlink.h"

namespace quellar::modemsim {
namespace {

void OnSignal(int) { RequestStop(); }

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal wakes every poll, which then sees the stop
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

// Binds 127.0.0.1:port (0: any free port). Returns the socket, or -1 after a message.
int Listen(int &port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::perror("quellar-modemsim: socket");
    return -1;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(port));
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    std::fprintf(stderr, "quellar-modemsim: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

Pacing PacingOf(const Options &opts) {
  Pacing pacing;
  pacing.stall_timeout_s = opts.idle_timeout_s;
  if (opts.Has(Fault::kSlow)) {
    pacing.chunk_bytes = opts.chunk_bytes;
    pacing.chunk_delay_ms = opts.chunk_delay_ms;
  }
  return pacing;
}

void Serve(TelnetLink &link, const Options &opts, LineModel &model) {
  Dialogue dialogue(opts, model, link);
  dialogue.Start();
  std::string data;
  int idle_ms = 0;
  while (!dialogue.closed() && !StopRequested() && idle_ms < opts.idle_timeout_s * 1000) {
    data.clear();
    if (!link.Receive(250, data)) break;
    idle_ms = data.empty() ? idle_ms + 250 : 0;
    dialogue.Input(data);
  }
}

// One session on stdin/stdout. A terminal (the PTY of an SSH session) goes raw: the modem
// echoes and reads CR itself, as a modem's CLI does with its own line editing.
int RunStdio(const Options &opts) {
  InstallSignalHandlers();
  termios saved{};
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  LineModel model(opts.profile, opts.seed);
  model.SetFading(opts.Has(Fault::kFading));
  model.SetChanges(opts.noises, opts.hlog_bends);
  model.BeginSession(0, opts.Has(Fault::kResync), opts.resync_every == 0 ? 1.0 / 500 : 0.0);
  {
    TelnetLink link(dup(STDIN_FILENO), dup(STDOUT_FILENO), PacingOf(opts));
    Serve(link, opts, model);
  }
  if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return 0;
}

int Run(const Options &opts) {
  if (opts.stdio) return RunStdio(opts);
  InstallSignalHandlers();
  int port = opts.port;
  const int listener = Listen(port);
  if (listener < 0) return 1;
  std::printf("Listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);

  LineModel model(opts.profile, opts.seed);
  model.SetFading(opts.Has(Fault::kFading));
  model.SetChanges(opts.noises, opts.hlog_bends);
  const auto started = std::chrono::steady_clock::now();
  bool resync_asked = opts.Has(Fault::kResync);
  for (int session = 1; !StopRequested();) {
    pollfd p{listener, POLLIN, 0};
    const int r = poll(&p, 1, -1);
    if (r < 0 && errno != EINTR) {
      std::perror("quellar-modemsim: poll");
      break;
    }
    if (r <= 0) continue;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Echo, output and prompt go out as the dialogue writes them, not held back for the
    // client's acknowledgement (as sshd does for a session with a terminal).
    const int nodelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
    const int64_t elapsed_s =
        opts.step_seconds > 0
            ? int64_t(session - 1) * opts.step_seconds
            : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    const bool resync = resync_asked || (opts.resync_every > 0 && session % opts.resync_every == 0);
    resync_asked = false;
    model.BeginSession(elapsed_s, resync, opts.resync_every == 0 ? 1.0 / 500 : 0.0);
    std::fprintf(stderr, "session %d: line up %lld s, %d resyncs\n", session, static_cast<long long>(model.link_uptime_s()),
                 model.resyncs());
    TelnetLink link(fd, PacingOf(opts));
    Serve(link, opts, model);
    ++session;
  }
  close(listener);
  return 0;
}

}  // namespace
}  // namespace quellar::modemsim

int main(int argc, char **argv) {
  quellar::modemsim::Options opts;
  const int rc = quellar::modemsim::ParseOptions(argc, argv, opts);
  if (rc != 0) return rc < 0 ? 0 : rc;
  return quellar::modemsim::Run(opts);
}
