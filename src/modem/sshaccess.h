#pragma once
// Which transport carries each session, and the trust in SSH host keys. The session object
// asks for a link when a session starts (main thread); the SSH link checks the modem's host
// key against "known_hosts" in the configuration folder on the session's worker, and a key
// not seen before comes back here on the main thread: the window asks the user about it
// (UnknownHostKey), the headless run only logs how to accept it. A changed key is never
// asked about: it is refused with its message until the user accepts the new key on purpose
// (`quellar --accept-host-key`).

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "common/clock.h"
#include "common/eventlog.h"
#include "modem/modemprofile.h"
#include "modem/sshhostkeys.h"
#include "modem/transport.h"

namespace quellar {

class SshAccess : public QObject {
  Q_OBJECT

 public:
  SshAccess(const QString &configDir, EventLog &log, const Clock &clock, QObject *parent = nullptr);

  QString KnownHostsFile() const { return knownHosts_; }
  // The phrase that tells the user how to accept a key from the command line.
  QString HowToAccept() const;

  // With a window, unknown keys are asked about (UnknownHostKey); without, only logged.
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  bool Interactive() const { return interactive_; }

  // The connection for a session with these login fields: SSH or telnet.
  std::unique_ptr<ModemTransport> MakeLink(const LoginDetails &login);

  // The user confirmed the key: it is recorded (atomically, mode 0600) and the next session
  // connects. False, with the reason logged, when it cannot be recorded.
  bool AcceptHostKey(const SshHostKey &key);
  // The user said no: that key is not asked about again in this run.
  void DeclineHostKey(const SshHostKey &key);

 signals:
  // Main thread: a session met this key, not known yet; once per key until answered.
  void UnknownHostKey(const quellar::SshHostKey &key);

 private:
  void OnUnknownHostKey(const SshHostKey &key);
  static QString Id(const SshHostKey &key);

  QString configDir_;
  QString knownHosts_;
  EventLog &log_;
  const Clock &clock_;
  bool interactive_ = false;
  QSet<QString> asked_;  // keys whose question is out or was answered no
};

}  // namespace quellar
