#include "modem/modemprofile.h"

namespace quellar {

int FindToolIndex(const QString &text) {
  for (int i = 0; i < kToolCount; ++i)
    if (text == QLatin1String(kToolPrefixes[i])) return i;
  return -1;
}

uint16_t PortFromText(const QString &text) {
  bool ok = false;
  const uint port = text.trimmed().toUInt(&ok, 10);
  // The fields accept digits only, but the settings file may hold anything; a port the
  // modem cannot listen on falls back to the telnet port rather than wrapping round.
  return ok && port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : kDefaultTelnetPort;
}

void LoadAddressDetails(const ModemProfile &p, LoginDetails &d) {
  d.UseScript = p.SpecialLogin;
  if (p.SpecialLogin) {
    d.Host = p.SIPEdit;
    d.Port = PortFromText(p.SPortEdit);
    d.LoginName = p.Response[0];
    d.Password = p.Response[1];
    d.UseSsh = false;  // the special login's script types the login: telnet only
    d.KeyFile.clear();
  } else {
    d.Host = p.IPedit;
    d.UseSsh = p.UseSsh;
    d.KeyFile = p.UseSsh ? p.SSHKeyFileEdit.trimmed() : QString();
    // An empty port field means the transport's own port.
    d.Port = p.UseSsh && p.PortEdit.trimmed().isEmpty() ? kDefaultSshPort : PortFromText(p.PortEdit);
    d.LoginName = p.Nameedit;
    d.Password = p.Passwordedit;
  }
}

LoginDetails LoadLoginDetails(const ModemProfile &p) {
  LoginDetails d;
  LoadAddressDetails(p, d);
  if (p.SpecialLogin) {
    d.ScriptDelay = p.InsertDelayBox;
    d.ScriptDelayMs = p.DelayTimeEdit;
    d.Prompt = p.Prompt;
    d.Response = p.Response;
  } else {
    d.UseShell = p.Secondstage;
    d.ShellCommand = p.Shellcommand;
  }
  d.IsThomson = p.ThomBox;
  return d;
}

}  // namespace quellar
