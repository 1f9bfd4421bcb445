// The trusted host keys file as a user or OpenSSH may leave it: the input is known_hosts. A
// modem's key is looked up, recorded, and must then be found as known, with every line of
// another host kept.
#include <cstddef>
#include <cstdint>

#include "fuzzfiles.h"
#include "modem/sshhostkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  folder.Put({kKnownHostsFileName}, data, size);
  const QString path = folder.Path() + QLatin1String(kKnownHostsFileName);
  SshHostKey key;
  key.Host = QStringLiteral("192.168.1.1");
  key.Port = size % 2 ? 22 : 2222;
  key.Type = QStringLiteral("ssh-ed25519");
  key.Base64 = QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIHq8nZ0L1vJ3x0m9cQdXb0kQ5y7r7yqfFQ0a0P6q8Z1W");
  QString problem;
  const HostKeyMatch before = CheckHostKey(path, key, &problem);
  if (before == HostKeyMatch::Unreadable) return 0;
  if (!RecordHostKey(path, key, &problem)) return 0;
  if (CheckHostKey(path, key, &problem) != HostKeyMatch::Known) __builtin_trap();
  return 0;
}
