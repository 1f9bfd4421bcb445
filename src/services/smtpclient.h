#pragma once
// The SMTP client of the alert mails, on libcurl, and the worker that runs it off the main
// thread.
//
// SendSmtp is one blocking SMTP dialogue: connect (TLS from the start when asked), greeting,
// capabilities, STARTTLS whenever the server offers it (required when asked for), AUTH when a
// user name is given, sender, recipient, message, quit. The peer's certificate is always
// verified; an extra CA file may be named for a private server. The whole dialogue is
// bounded by a time-out. The password goes to libcurl only: never into a URL, a message or
// a command line.
//
// Without TLS asked for, a password is sent unencrypted only where the user can have meant
// it: on port 25 (where mail servers relay, and where an attacker on the way would strip
// STARTTLS) a login needs STARTTLS, and the dialogue stops before AUTH without it; on any
// other port the password goes as the server takes it, and the result says when that was
// without encryption.
//
// MailSender runs the dialogues one after another on a worker thread of its own and hands
// each result back on the owner's (main) thread, in the order the mails were given, through
// a queued call. The main thread never waits for the network.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quellar {

struct SmtpRequest {
  QString Server;    // host name or address
  QString Port;      // decimal text; empty: 25 (465 with implicit TLS)
  QString Username;  // empty: no AUTH
  QString Password;
  bool ImplicitTls = false;  // TLS from the first byte (smtps)
  bool RequireTls = false;   // STARTTLS must succeed (otherwise taken when offered)
  QString CaFile;            // extra trusted certificates (PEM); empty: the system's only
  QString From;
  QString To;
  QByteArray Message;  // the message, lines ending in CRLF
  int TimeoutMs = 30000;
};

// Where a dialogue stopped.
enum class SmtpStage {
  Sent,       // the server took the message
  Login,      // connect, greeting, capabilities, TLS or AUTH failed (or timed out)
  Sender,     // the sender was refused (or cannot be sent)
  Recipient,  // the recipient was refused (or cannot be sent)
  Data,       // the message itself was refused
  Error       // an unexpected error; Error says what
};

struct SmtpResult {
  SmtpStage Stage = SmtpStage::Error;
  QString Error;
  bool PasswordInClear = false;  // AUTH went out without encryption (no TLS was offered)
  bool NoTlsOnPort25 = false;    // a login on port 25 was not made: the server offered no STARTTLS
};

// One blocking dialogue. cancel, when set during the dialogue, ends it early (as Login or
// the stage it reached).
SmtpResult SendSmtp(const SmtpRequest &request, const std::atomic<bool> *cancel = nullptr);

// A host name or address that may go into the URL as it is (letters, digits, '.', '-',
// or an IPv6 address in brackets); anything else never reaches libcurl.
bool ValidMailHost(const QString &host);

class MailSender : public QObject {
  Q_OBJECT

 public:
  explicit MailSender(QObject *parent = nullptr);
  // Ends a dialogue in progress early and drops the mails not yet sent.
  ~MailSender() override;

  // Queues one mail; done runs on this object's thread with the result, after the results of
  // every mail queued before it. Returns the mail's number (rising in sending order).
  uint64_t Send(SmtpRequest request, std::function<void(const SmtpResult &)> done);
  // Mails queued or in progress whose result has not been handed back yet.
  int Outstanding() const { return int(done_.size()); }
  // Gives up every mail whose result has not been handed back: the dialogue in progress is
  // ended, the queue dropped, and none of their results will come. Returns their numbers in
  // sending order. Later mails are sent as usual.
  std::vector<uint64_t> Abandon();

 private:
  struct Job {
    uint64_t id;
    SmtpRequest request;
  };
  void Run();
  void Deliver(uint64_t id, const SmtpResult &result);

  std::map<uint64_t, std::function<void(const SmtpResult &)>> done_;  // main thread only
  uint64_t nextId_ = 1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;  // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

}  // namespace quellar
