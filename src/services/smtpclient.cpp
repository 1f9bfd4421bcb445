#include "services/smtpclient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace quellar {

namespace {

std::once_flag curlGlobal;

// The state one dialogue shares with libcurl's callbacks (all on the worker thread).
struct Dialogue {
  SmtpStage reached = SmtpStage::Login;  // the stage of the last command sent
  bool tls = false;                      // TLS carries the dialogue (from the start or after STARTTLS)
  bool clearAuth = false;                // AUTH went out before TLS did
  QByteArray body;
  size_t offset = 0;
  std::string caFile;
  const std::atomic<bool> *cancel = nullptr;
};

bool StartsWith(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  return true;
}

// Follows the commands libcurl sends, so a refusal can be told apart: a failure after
// "MAIL FROM" is the sender's, after "RCPT TO" the recipient's, after "DATA" the message's.
// Only the command word is looked at (an AUTH line carries the password and is never kept).
int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *userp) {
  auto *d = static_cast<Dialogue *>(userp);
  if (type == CURLINFO_SSL_DATA_OUT) d->tls = true;
  if (type != CURLINFO_HEADER_OUT) return 0;
  const std::string_view line(data, size);
  if (StartsWith(line, "AUTH"))
    d->clearAuth = d->clearAuth || !d->tls;
  else if (StartsWith(line, "MAIL FROM:"))
    d->reached = SmtpStage::Sender;
  else if (StartsWith(line, "RCPT TO:"))
    d->reached = SmtpStage::Recipient;
  else if (StartsWith(line, "DATA"))
    d->reached = SmtpStage::Data;
  return 0;
}

size_t OnRead(char *buffer, size_t size, size_t count, void *userp) {
  auto *d = static_cast<Dialogue *>(userp);
  const size_t n = std::min(size * count, size_t(d->body.size()) - d->offset);
  std::memcpy(buffer, d->body.constData() + d->offset, n);
  d->offset += n;
  return n;
}

int OnProgress(void *userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto *d = static_cast<Dialogue *>(userp);
  return d->cancel && d->cancel->load() ? 1 : 0;
}

// Adds the extra CA file to the certificates libcurl already trusts.
CURLcode OnSslContext(CURL *, void *sslctx, void *userp) {
  const auto *d = static_cast<Dialogue *>(userp);
  if (d->caFile.empty()) return CURLE_OK;
  X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslctx));
  if (!store || X509_STORE_load_file(store, d->caFile.c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

bool ValidPort(const QString &port) {
  if (port.isEmpty() || port.size() > 5) return false;
  for (QChar c : port)
    if (c < u'0' || c > u'9') return false;
  const int n = port.toInt();
  return n >= 1 && n <= 65535;
}

struct CurlDeleter {
  void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

}  // namespace

bool ValidMailHost(const QString &host) {
  if (host.isEmpty() || host.size() > 253) return false;
  if (host.startsWith(u'[')) {
    if (!host.endsWith(u']') || host.size() < 4) return false;
    for (QChar c : QStringView(host).mid(1, host.size() - 2))
      if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.')) return false;
    return true;
  }
  for (QChar c : host)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-') return false;
  return !host.startsWith(u'-') && !host.startsWith(u'.');
}

SmtpResult SendSmtp(const SmtpRequest &r, const std::atomic<bool> *cancel) {
  // Addresses that would break the command lines are refused before anything is sent.
  const auto breaksLine = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
  const QString port = r.Port.trimmed().isEmpty() ? (r.ImplicitTls ? QStringLiteral("465") : QStringLiteral("25"))
                                                  : r.Port.trimmed();
  const QString host = r.Server.trimmed();
  if (!ValidMailHost(host) || !ValidPort(port)) return {SmtpStage::Login, {}};
  if (breaksLine(r.From)) return {SmtpStage::Sender, {}};
  if (breaksLine(r.To) || r.To.trimmed().isEmpty()) return {SmtpStage::Recipient, {}};

  std::call_once(curlGlobal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
  if (!h) return {SmtpStage::Error, QStringLiteral("the mail client could not be started")};

  Dialogue d;
  d.body = r.Message;
  d.caFile = r.CaFile.trimmed().toStdString();
  d.cancel = cancel;
  const std::string url =
      ((r.ImplicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + u':' + port + u'/')
          .toStdString();
  const std::string from = r.From.trimmed().toStdString();
  const std::string user = r.Username.toStdString();
  std::string password = r.Password.toStdString();
  std::unique_ptr<curl_slist, ListDeleter> rcpt(curl_slist_append(nullptr, r.To.trimmed().toStdString().c_str()));
  char errors[CURL_ERROR_SIZE] = {};

  CURL *c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(r.TimeoutMs));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(r.TimeoutMs));
  // A login over port 25 is made under STARTTLS or not at all.
  const bool tlsForPassword = !user.empty() && port == QLatin1String("25");
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   long(r.ImplicitTls || r.RequireTls || tlsForPassword ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!d.caFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // the extra certificates stay with this dialogue
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &d);
  }
  if (!user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(c, CURLOPT_READDATA, &d);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(d.body.size()));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &d);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // only to follow the commands, see OnDebug
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &d);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);

  const CURLcode rc = curl_easy_perform(c);
  std::fill(password.begin(), password.end(), '\0');
  SmtpResult result{d.reached, {}};
  if (rc == CURLE_OK) result.Stage = SmtpStage::Sent;
  if (rc == CURLE_OUT_OF_MEMORY || rc == CURLE_FAILED_INIT || rc == CURLE_UNSUPPORTED_PROTOCOL)
    result = {SmtpStage::Error, QString::fromUtf8(curl_easy_strerror(rc))};
  result.PasswordInClear = d.clearAuth;
  result.NoTlsOnPort25 = rc == CURLE_USE_SSL_FAILED && tlsForPassword && !r.ImplicitTls && !r.RequireTls;
  return result;
}

// ---------------------------------------------------------------------------------------------

MailSender::MailSender(QObject *parent) : QObject(parent) {}

MailSender::~MailSender() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

uint64_t MailSender::Send(SmtpRequest request, std::function<void(const SmtpResult &)> done) {
  const uint64_t id = nextId_++;
  done_.emplace(id, std::move(done));
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{id, std::move(request)});
  }
  if (!worker_.joinable()) worker_ = std::thread(&MailSender::Run, this);
  wake_.notify_one();
  return id;
}

std::vector<uint64_t> MailSender::Abandon() {
  std::vector<uint64_t> ids;
  for (const auto &entry : done_) ids.push_back(entry.first);  // the map is in sending order
  done_.clear();  // a result still on its way finds no one to hand it to
  std::lock_guard lock(mutex_);
  queue_.clear();
  cancel_ = true;  // ends the dialogue in progress; the worker clears it with the next job
  return ids;
}

void MailSender::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      cancel_ = false;  // under the lock: an Abandon after this point cancels this job
    }
    SmtpResult result;
    try {
      result = SendSmtp(job.request, &cancel_);
    } catch (const std::exception &e) {
      result = {SmtpStage::Error, QString::fromUtf8(e.what())};
    }
    QMetaObject::invokeMethod(
        this, [this, id = job.id, result] { Deliver(id, result); }, Qt::QueuedConnection);
  }
}

void MailSender::Deliver(uint64_t id, const SmtpResult &result) {
  auto it = done_.find(id);
  if (it == done_.end()) return;
  auto done = std::move(it->second);
  done_.erase(it);
  if (done) done(result);
}

}  // namespace quellar
