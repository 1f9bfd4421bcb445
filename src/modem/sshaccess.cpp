/*
 * Builds the transport for each session and handles host keys that the SSH link could not match.
 * MakeLink returns telnet or an SshLink whose unknown-key callback runs on the session's worker
 * and is moved to this object's thread by a queued call. OnUnknownHostKey then emits
 * UnknownHostKey once per key, and only when interactive. AcceptHostKey writes the key into the
 * configuration folder's known-hosts file, and DeclineHostKey keeps the key marked so it is not
 * raised again in this run.
 */
#include "modem/sshaccess.h"

#include <QDir>

#include "modem/sshlink.h"
#include "modem/telnetlink.h"

namespace quellar {

SshAccess::SshAccess(const QString &configDir, EventLog &log, const Clock &clock, QObject *parent)
    : QObject(parent),
      configDir_(configDir),
      knownHosts_(QDir(configDir).filePath(QString::fromLatin1(kKnownHostsFileName))),
      log_(log),
      clock_(clock) {}

QString SshAccess::HowToAccept() const {
  return QStringLiteral("run \"quellar --accept-host-key --config %1\" to see its fingerprint and accept it")
      .arg(QDir::cleanPath(configDir_));
}

// Host name, type and blob together. A modem offering a second key is asked about separately,
// while the same key met by several sessions is asked about once.
QString SshAccess::Id(const SshHostKey &key) {
  return KnownHostName(key.Host, key.Port) + u' ' + key.Type + u' ' + key.Base64;
}

std::unique_ptr<ModemTransport> SshAccess::MakeLink(const LoginDetails &login) {
  if (!login.UseSsh) return std::make_unique<SocketTelnetLink>(clock_);
  SshLinkOptions o;
  o.LoginName = login.LoginName;
  o.Password = login.Password;
  o.KeyFile = login.KeyFile;
  // Only a leading "~/" is expanded: "~/keys/modem" becomes the home folder followed by
  // "/keys/modem". Any other form is passed on as written.
  if (o.KeyFile.startsWith(QLatin1String("~/"))) o.KeyFile = QDir::homePath() + o.KeyFile.mid(1);
  o.KnownHostsFile = knownHosts_;
  o.HowToAccept = HowToAccept();
  // The link calls this on the session's worker; the question is the main thread's. The
  // engine destroys the session (joining its worker) before this object.
  o.OnUnknownHostKey = [this](const SshHostKey &key) {
    // The key is captured by value, so the queued call holds its own copy after the link's call
    // has returned.
    QMetaObject::invokeMethod(this, [this, key] { OnUnknownHostKey(key); }, Qt::QueuedConnection);
  };
  return std::make_unique<SshLink>(std::move(o), clock_);
}

void SshAccess::OnUnknownHostKey(const SshHostKey &key) {
  // Headless runs emit nothing. A key already in asked_ (question out, or declined) is not raised
  // twice.
  if (!interactive_ || asked_.contains(Id(key))) return;
  asked_.insert(Id(key));
  emit UnknownHostKey(key);
}

bool SshAccess::AcceptHostKey(const SshHostKey &key) {
  // Cleared first, so that if recording fails the key can be asked about again when a session next
  // meets it.
  asked_.remove(Id(key));
  QString error;
  if (!RecordHostKey(knownHosts_, key, &error)) {
    log_.LogMessage(QStringLiteral("The SSH host key of %1 could not be recorded: %2")
                        .arg(KnownHostName(key.Host, key.Port), error));
    return false;
  }
  log_.LogMessage(QStringLiteral("The SSH host key of %1 (%2 key %3) is now trusted")
                      .arg(KnownHostName(key.Host, key.Port), key.Type, key.Fingerprint));
  return true;
}

void SshAccess::DeclineHostKey(const SshHostKey &key) { asked_.insert(Id(key)); }

}  // namespace quellar
