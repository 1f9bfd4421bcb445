#pragma once
// Plain HTTP(S) GET requests that never hold up the main thread: each request runs on a
// worker thread of its own through libcurl, and its result is delivered back on the thread
// that owns the client, through the event loop. Certificates are always verified.
//
// Destroying the client cancels what is still running (libcurl is asked to stop at its next
// progress call) and waits for the workers; no result arrives after that.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace quellar {

struct HttpResult {
  bool Completed = false;  // an answer arrived (any status)
  long Status = 0;         // the HTTP status of the answer
  QByteArray Body;
  QString Error;  // why no answer arrived
};

class HttpGet : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxBody = 64 * 1024 * 1024;  // a download larger than this fails

  explicit HttpGet(QObject *parent = nullptr);
  ~HttpGet() override;

  // Starts a GET of url, giving up after timeoutMs; done runs later on this object's thread.
  void Get(const QString &url, int timeoutMs, std::function<void(const HttpResult &)> done);
  // Requests still running.
  int Running() const;

 private:
  struct Job;
  void Finished(Job *job);

  std::list<std::unique_ptr<Job>> jobs_;
};

}  // namespace quellar
