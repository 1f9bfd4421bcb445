#pragma once
// One client connection spoken to as a telnet server: libtelnet does the option negotiation
// and the IAC escaping; this class moves the bytes over the socket, in small paced chunks
// when the slow fault asks for it.

#include <cstddef>  // libtelnet.h uses size_t without including it

#include <libtelnet.h>

#include <string>
#include <string_view>

namespace quellar::modemsim {

// Set from the SIGINT/SIGTERM handler; every wait of the simulator gives up once it is set.
void RequestStop();
bool StopRequested();

struct Pacing {
  int chunk_bytes = 0;  // 0: send at once
  int chunk_delay_ms = 0;
  int stall_timeout_s = 300;  // a client that takes nothing this long is dropped
};

class TelnetLink {
 public:
  TelnetLink(int fd, Pacing pacing);  // takes the socket over
  // A session on a terminal or pipes (stdin/stdout under an SSH server): no telnet layer,
  // the bytes go as they are. Takes both descriptors over.
  TelnetLink(int in_fd, int out_fd, Pacing pacing);
  ~TelnetLink();
  TelnetLink(const TelnetLink &) = delete;
  TelnetLink &operator=(const TelnetLink &) = delete;

  // Offers to echo and to suppress go-ahead, as a modem's telnet server does on connecting
  // (nothing without the telnet layer).
  void Negotiate();
  // Sends text as telnet data (IAC doubled). False once the client is gone.
  bool Send(std::string_view text);
  // Sends bytes as they are, bypassing the telnet layer.
  bool SendRaw(std::string_view bytes);
  // Waits up to timeout_ms for the client; appends what it sent (telnet commands removed).
  // False once the client has closed the connection or the connection failed.
  bool Receive(int timeout_ms, std::string &data);
  void Close();

 private:
  static void OnEvent(telnet_t *telnet, telnet_event_t *event, void *self);
  bool Flush();

  int fd_;          // read from (and written to, on a socket)
  int out_fd_ = -1;  // written to, without the telnet layer
  Pacing pacing_;
  telnet_t *telnet_ = nullptr;
  std::string out_;
  std::string *in_ = nullptr;
  bool failed_ = false;
};

}  // namespace quellar::modemsim
