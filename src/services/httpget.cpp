/*
 * Runs each GET on its own std::thread through libcurl and hands the result back to the owner's
 * thread through a queued call. Get creates a Job and keeps it in jobs_. The worker fills the
 * Job's result through Fetch and then queues Finished, which joins the thread, removes the Job and
 * runs the callback. The Job's cancel flag is shared by the destructor and the progress callback.
 */
#include "services/httpget.h"

#include <QMetaObject>
#include <atomic>

#include <curl/curl.h>

namespace quellar {

// A Job is destroyed only after its thread has been joined: in Finished, or with the client after
// the destructor's join.
struct HttpGet::Job {
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  HttpResult result;
  std::function<void(const HttpResult &)> callback;
};

namespace {

size_t Collect(char *data, size_t size, size_t count, void *user) {
  auto *body = static_cast<QByteArray *>(user);
  const size_t n = size * count;
  // Returning a count other than n makes libcurl end the transfer with a write error, so a body
  // never grows past kMaxBody.
  if (body->size() + qsizetype(n) > HttpGet::kMaxBody) return 0;  // ends the transfer with an error
  body->append(data, qsizetype(n));
  return n;
}

// A nonzero return aborts the transfer, so a cancel takes effect at libcurl's next progress call
// rather than at once.
int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

HttpResult Fetch(const QByteArray &url, int timeoutMs, std::atomic<bool> &cancel) {
  HttpResult r;
  CURL *curl = curl_easy_init();
  if (!curl) {
    r.Error = QStringLiteral("the HTTP client could not be started");
    return r;
  }
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  // The same restriction on redirects keeps a redirect from switching to any other scheme libcurl
  // supports.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.Body);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancel);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quellar/" QUELLAR_VERSION);
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    r.Completed = true;
    // Completed means that an answer arrived, so a 404 gives Completed true with Status 404;
    // callers must check Status.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.Status);
  } else {
    // The detailed error buffer is preferred over the generic text for the code, and the body is
    // cleared so a partial download never reaches the callback.
    r.Error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    r.Body.clear();
  }
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace

HttpGet::HttpGet(QObject *parent) : QObject(parent) { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpGet::~HttpGet() {
  // Every job is cancelled before any is joined, so the workers stop side by side instead of one
  // after another.
  for (auto &job : jobs_) job->cancel = true;
  for (auto &job : jobs_)
    if (job->worker.joinable()) job->worker.join();
}

void HttpGet::Get(const QString &url, int timeoutMs, std::function<void(const HttpResult &)> done) {
  auto job = std::make_unique<Job>();
  Job *raw = job.get();
  raw->callback = std::move(done);
  jobs_.push_back(std::move(job));
  // raw stays valid in the thread because its Job leaves jobs_ only after the join.
  raw->worker = std::thread([this, raw, url = url.toUtf8(), timeoutMs] {
    raw->result = Fetch(url, timeoutMs, raw->cancel);
    raw->done = true;
    // Back to the owner's thread; a client being destroyed has cancelled and drops it.
    if (!raw->cancel) QMetaObject::invokeMethod(this, [this, raw] { Finished(raw); }, Qt::QueuedConnection);
  });
}

void HttpGet::Finished(Job *job) {
  // Queuing this call is the worker's last step, so the join waits at most for the thread to
  // return.
  if (job->worker.joinable()) job->worker.join();
  const HttpResult result = std::move(job->result);
  auto callback = std::move(job->callback);
  // The result and callback are moved out first because erasing the Job destroys them; since the
  // callback runs afterwards, Running() no longer counts this request.
  jobs_.remove_if([job](const std::unique_ptr<Job> &j) { return j.get() == job; });
  if (callback) callback(result);
}

int HttpGet::Running() const { return int(jobs_.size()); }

}  // namespace quellar
