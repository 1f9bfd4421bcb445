#pragma once
// The connections of the built-in server, bounded by construction. A LAN client (or a crowd
// of them) must never take the descriptors the samples, the data store and the uploads need,
// nor keep the legitimate requests waiting:
//
//  - at most Limits::MaxConnections connections are held at once, in every state (waiting for
//    their request, queued, being answered); the rest of the process keeps its descriptors;
//  - a connection gets Limits::HeadSeconds for its request line and headers, in all: an idle
//    client and one that sends a byte a second are closed when that time is up;
//  - when the set is full, a new connection takes the place of the oldest one still waiting
//    for its request, so a flood of idle connections cannot shut out a real request;
//  - a request is answered only once its head has arrived whole, by one of Limits::Workers
//    threads, within Limits::AnswerSeconds; one request per connection.
//
// Threads: one thread waits on the listening socket and the connections still sending their
// request (poll, with each connection's deadline); the workers answer the complete ones.
// Stop ends both and closes every connection.

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

namespace quellar {

class HttpConnections {
 public:
  struct Limits {
    static constexpr int MaxConnections = 64;  // far below the usual 1024 descriptors of a process
    static constexpr int Workers = 8;
    static constexpr int HeadSeconds = 5;
    static constexpr int AnswerSeconds = 15;
    static constexpr int MaxHeadBytes = 16 * 1024;  // a request line and headers no browser exceeds
  };
  // Reads one request from the stream (which holds its head) and writes the answer.
  using Answer = std::function<void(httplib::Stream &)>;

  explicit HttpConnections(Answer answer);
  ~HttpConnections();  // stops
  HttpConnections(const HttpConnections &) = delete;
  HttpConnections &operator=(const HttpConnections &) = delete;

  // Listens on address ("" : every address) and port (0: any free one). False, with the
  // reason in error, when it cannot.
  bool Start(const std::string &address, int port, std::string *error);
  void Stop();
  bool Running() const;
  int Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace quellar
