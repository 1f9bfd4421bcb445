#pragma once
// The built-in HTTP server. It listens on threads of its own (HttpConnections: a bounded set
// of connections, each with a short deadline for its request; cpp-httplib reads the request
// and writes the answer) and answers two kinds of request:
//   GET /files/<name>  a file of the webserver folder, with the content type "mime.types"
//                      gives for its extension;
//   GET /metrics       the latest sample's figures in the Prometheus text format.
//
// It never touches engine state. The main thread writes the folder's files (whole, by
// rename) and hands over what the handlers read - the folder, the content types and the
// metrics - as immutable values swapped under one mutex; a handler copies them and lets go
// of the lock before it reads a file. A slow or stuck client holds one connection for a few
// seconds at most, never the main thread, and a crowd of them never more than the bound of
// HttpConnections.
//
// Only a plain file name directly inside the folder is served: "..", hidden names, encoded
// separators, absolute paths, control characters, symbolic and hard links and anything that
// is not a regular file get 404. There are no directory listings. Nothing of the
// configuration folder is ever served: no file of a name it keeps (the settings, the key,
// the host keys, ...), and no file at all while the folder is, or holds, that folder.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "web/metrics.h"

namespace quellar {

using MimeTypes = std::map<std::string, std::string>;  // lower-case extension -> type

// Reads the "mime.types" layout: "type ext ext ..." per line, "#" starts a comment.
MimeTypes ParseMimeTypes(const QByteArray &text);
// The content type of a file name by its extension; "application/octet-stream" when unknown.
std::string ContentTypeOf(const MimeTypes &types, std::string_view name);
// True for a name the server may serve: not empty, no "/" or "\", not starting with ".",
// no control characters.
bool IsPlainFileName(std::string_view name);

class WebServer {
 public:
  WebServer();
  ~WebServer();  // stops the server
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Listens on address ("" or "0.0.0.0": every address) and port (0: any free one), and
  // serves from then on. False, with the reason in error, when the port cannot be bound.
  bool Start(const std::string &address, int port, std::string *error = nullptr);
  // The port listened on while running.
  int Port() const;
  // Closes the listening socket and waits for the request threads to finish.
  void Stop();
  bool Running() const;

  // What the handlers read; each takes effect with the next request.
  void SetFolder(const QString &folder);
  // The configuration folder: neither it nor a folder above it is ever served.
  void SetConfigFolder(const QString &folder);
  void SetMimeTypes(MimeTypes types);
  void SetMetricsEnabled(bool on);
  void PublishMetrics(LineMetrics metrics);

  // The largest file served; larger ones get 404 rather than filling memory.
  static constexpr long kMaxFileBytes = 32L * 1024 * 1024;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace quellar
