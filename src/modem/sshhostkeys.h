#pragma once
// The SSH host keys Quellar trusts: "known_hosts" in the configuration folder, one line per
// modem in the OpenSSH layout ("[address]:port type base64", the bare address for port 22).
// A key is trusted only once the user has confirmed its fingerprint (in the window, or with
// `quellar --accept-host-key`); a modem whose key differs from the recorded one is refused
// until the user accepts the new key the same way. The file is replaced whole and atomically,
// mode 0600; a file that cannot be read trusts nothing and is never overwritten.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace quellar {

inline constexpr char kKnownHostsFileName[] = "known_hosts";

// One modem's key as it offered it.
struct SshHostKey {
  QString Host;
  uint16_t Port = 22;
  QString Type;         // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
  QString Base64;       // the public key blob
  QString Fingerprint;  // "SHA256:..." as OpenSSH prints it

  bool Empty() const { return Base64.isEmpty(); }
};

enum class HostKeyMatch {
  Known,    // recorded and equal
  Unknown,  // no key recorded for this modem
  Changed,  // a different key is recorded for this modem
  Unreadable,  // the file exists but cannot be read: nothing can be trusted
};

// The name of a modem in the file: "address" on port 22, "[address]:port" otherwise.
QString KnownHostName(const QString &host, uint16_t port);

// The file at `path` read within its bound (regular files only): empty when it does not
// exist, nothing (with `problem` saying why) when it cannot be read.
std::optional<QByteArray> ReadKnownHosts(const QString &path, QString *problem = nullptr);
// Looks the key up in the file at `path`. With Unreadable, `problem` says why.
HostKeyMatch CheckHostKey(const QString &path, const SshHostKey &key, QString *problem = nullptr);
// Looks the key up in the text of a known-hosts file.
HostKeyMatch MatchHostKey(const QByteArray &knownHosts, const SshHostKey &key);

// Records `key` as the modem's key, replacing what was recorded for that modem and keeping
// every other line. False (the file untouched) when it cannot be read or written; `error`
// says why.
bool RecordHostKey(const QString &path, const SshHostKey &key, QString *error = nullptr);

// The event log's words for a modem whose key we refuse. `howToAccept` is the phrase that
// names the way to accept a key ("run ... to see its fingerprint and accept it").
QString UnknownHostKeyMessage(const SshHostKey &key, const QString &howToAccept);
QString ChangedHostKeyMessage(const SshHostKey &key, const QString &howToAccept);

}  // namespace quellar
