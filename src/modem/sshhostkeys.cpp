/*
 * Reads, matches and rewrites the known-hosts file of trusted modem keys. Each line is parsed into
 * name, type and blob, and a modem's name is its address, bracketed with the port when the port is
 * not 22. MatchHostKey works on text already read, so a caller can read once with ReadKnownHosts
 * and check later, while CheckHostKey does both steps. RecordHostKey rereads the file, drops every
 * line naming the modem, appends the new key and replaces the file atomically with owner-only
 * access.
 */
#include "modem/sshhostkeys.h"

#include <QByteArrayList>
#include <QFileInfo>

#include "common/boundedfile.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

// A known-hosts file of a line monitor holds a handful of lines.
constexpr qint64 kMaxKnownHostsBytes = 1 << 20;

struct Entry {
  QByteArray name, type, blob;
};

// "name type blob [comment]"; anything else (comments, blank or broken lines) is no entry.
bool ParseLine(const QByteArray &line, Entry &entry) {
  const QByteArray trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith('#')) return false;
  // simplified() turns each run of spaces or tabs into one space. So "host\tssh-ed25519  AAAA
  // note" splits into four fields, and the fourth, a comment, is ignored.
  const QByteArrayList fields = trimmed.simplified().split(' ');
  if (fields.size() < 3) return false;
  entry = Entry{fields[0], fields[1], fields[2]};
  return true;
}

// A name field may list several names separated by commas.
bool NamesHost(const QByteArray &names, const QByteArray &name) {
  for (const QByteArray &n : names.split(','))
    if (n == name) return true;
  return false;
}

}  // namespace

QString KnownHostName(const QString &host, uint16_t port) {
  if (port == 22) return host;
  return QStringLiteral("[%1]:%2").arg(host).arg(port);
}

std::optional<QByteArray> ReadKnownHosts(const QString &path, QString *problem) {
  const BoundedRead read = ReadRegularFile(path, kMaxKnownHostsBytes);
  // A missing file reads as empty text, so every modem comes out Unknown rather than Unreadable.
  if (read.status == BoundedRead::Status::Missing) return QByteArray();
  if (!read.Ok()) {
    if (problem) *problem = path + u' ' + read.problem;
    return std::nullopt;
  }
  return read.data;
}

HostKeyMatch CheckHostKey(const QString &path, const SshHostKey &key, QString *problem) {
  const std::optional<QByteArray> hosts = ReadKnownHosts(path, problem);
  return hosts ? MatchHostKey(*hosts, key) : HostKeyMatch::Unreadable;
}

HostKeyMatch MatchHostKey(const QByteArray &knownHosts, const SshHostKey &key) {
  const QByteArray name = KnownHostName(key.Host, key.Port).toUtf8();
  bool recorded = false;
  // Every line is scanned, and an equal entry anywhere gives Known, even after other keys for the
  // same name. Example: the file holds only an ssh-ed25519 key for the modem and it offers
  // ssh-rsa, which gives Changed.
  for (const QByteArray &line : knownHosts.split('\n')) {
    Entry e;
    if (!ParseLine(line, e) || !NamesHost(e.name, name)) continue;
    if (e.type == key.Type.toLatin1() && e.blob == key.Base64.toLatin1()) return HostKeyMatch::Known;
    // Any other key for this modem, of its type or another, is a key we have not seen.
    recorded = true;
  }
  return recorded ? HostKeyMatch::Changed : HostKeyMatch::Unknown;
}

bool RecordHostKey(const QString &path, const SshHostKey &key, QString *error) {
  // A key with an empty blob, type or host is refused before the file is touched.
  if (key.Empty() || key.Type.isEmpty() || key.Host.isEmpty()) {
    if (error) *error = QStringLiteral("No host key to record");
    return false;
  }
  const BoundedRead read = ReadRegularFile(path, kMaxKnownHostsBytes);
  // Missing is allowed here, and only the new line is written. Any other failed read leaves the
  // file as it is.
  if (read.status != BoundedRead::Status::Missing && !read.Ok()) {
    if (error) *error = path + u' ' + read.problem;
    return false;
  }
  const QByteArray name = KnownHostName(key.Host, key.Port).toUtf8();
  QByteArray out;
  for (const QByteArray &line : read.data.split('\n')) {
    // Blank lines are dropped. Comments and unparseable lines are kept as written.
    if (line.trimmed().isEmpty()) continue;
    Entry e;
    // A line whose comma list names this modem is dropped whole, together with any other names it
    // lists.
    if (ParseLine(line, e) && NamesHost(e.name, name)) continue;  // this modem's old keys go
    out += line + '\n';
  }
  out += name + ' ' + key.Type.toLatin1() + ' ' + key.Base64.toLatin1() + '\n';
  // The new entry always ends the file, and only the owner may read or write it.
  return WriteFileAtomically(path, out, QFileDevice::ReadOwner | QFileDevice::WriteOwner, error);
}

QString UnknownHostKeyMessage(const SshHostKey &key, const QString &howToAccept) {
  return QStringLiteral("The SSH host key of %1 is not known (%2 key %3); not connecting. To trust it, %4.")
      .arg(KnownHostName(key.Host, key.Port), key.Type, key.Fingerprint, howToAccept);
}

QString ChangedHostKeyMessage(const SshHostKey &key, const QString &howToAccept) {
  return QStringLiteral("The SSH host key of %1 has CHANGED (it now offers %2 key %3); not connecting. "
                        "Someone may be impersonating the modem/router. If the modem/router was "
                        "reset or replaced, %4.")
      .arg(KnownHostName(key.Host, key.Port), key.Type, key.Fingerprint, howToAccept);
}

}  // namespace quellar
