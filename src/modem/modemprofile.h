#pragma once
// What the program knows about the user's modem: where it is, how to log in and which
// command-line tool prints the line statistics. Two login pages edit it ("Normal Login" and
// "Special Login"); the page in force is the special one while SpecialLogin is on. At Start
// the telnet session takes its login fields from it (LoadLoginDetails).

#include <QString>
#include <array>
#include <cstdint>

namespace quellar {

// The tool choices of both login pages (Commandbox, SCommandBox), in list order. The rest of
// the program tests the index, so the order is fixed.
inline constexpr int kToolCount = 13;
inline constexpr std::array<const char *, kToolCount> kToolPrefixes = {
    "adsl",    "adslcfg", "adslcmd",  "adslctl",  "adslphxcmd", "xdslcfg",       "xdslcmd",
    "xdslctl", "xdsl",    "xdslctl0", "xdslctl1", "Custom",     "Not configured"};
inline constexpr int kToolAdslphxcmd = 4;  // statistics in a format of its own
inline constexpr int kToolXdslcmd = 6;
inline constexpr int kToolCustom = 11;         // prefix comes from the page's custom-prefix field
inline constexpr int kToolNotConfigured = 12;  // recording cannot start

inline constexpr int kScriptRows = 10;
inline constexpr uint16_t kDefaultTelnetPort = 23;
inline constexpr uint16_t kDefaultSshPort = 22;

// The login configuration; every field is a setting named after the control that edits it.
struct ModemProfile {
  // "Normal Login" page.
  int RouterBox = 0;  // index in the normal model list; 0 is "Select modem/router model"
  QString IPedit;
  QString PortEdit = QStringLiteral("23");  // empty means 23
  QString Nameedit;                         // empty: no login name is sent
  QString Passwordedit;                     // empty: no password is sent
  bool RevealBox = false;                   // show Passwordedit in plain text
  bool Secondstage = true;                  // "Requires command to enter shell"
  QString Shellcommand = QStringLiteral("sh");
  int Commandbox = kToolNotConfigured;
  QString CustomPrefixEdit;
  bool ThomBox = false;     // "Modem/router is Thomson/Technicolor model"
  bool IsHG622Box = false;  // "Modem/router is HG622 type"
  bool Annexm = false;      // "Connection is Annex M": band plan and bit loading, either page
  bool DisableSpecial = true;
  bool UseSsh = false;     // TransportBox: SSH instead of telnet (this page only)
  QString SSHKeyFileEdit;  // key login with this private key file; empty: password login

  // "Special Login" page.
  bool SpecialLogin = false;  // "Enable special login": this page is the one in force
  int SRouterBox = 0;         // special models, a separator line, then the normal models
  QString SIPEdit;
  QString SPortEdit = QStringLiteral("23");
  int SCommandBox = kToolNotConfigured;
  QString SCustomPrefixEdit;
  bool SAnnexM = false;
  bool InsertDelayBox = false;
  int DelayTimeEdit = 100;  // ms, 100 to 2000 in steps of 100
  bool RevealBoxS = false;  // show Response[1] (the password) in plain text
  // The login script, rows 1..10 at [0]..[9]. Response 1 is the login name, Response 2 the
  // password, Responses 3..10 commands; Prompt k+1 is what the modem prints after
  // Response k has been sent.
  std::array<QString, kScriptRows> Prompt;
  std::array<QString, kScriptRows> Response;
};

// The login part of the telnet session, copied from the page in force.
struct LoginDetails {
  QString Host;
  uint16_t Port = kDefaultTelnetPort;
  QString LoginName;      // sent when not empty
  QString Password;       // sent when not empty
  bool UseShell = false;  // normal page with "Requires command to enter shell"
  QString ShellCommand;
  bool UseScript = false;  // special login: the script below drives the login
  bool ScriptDelay = false;
  int ScriptDelayMs = 100;
  bool IsThomson = false;
  // The transport: SSH logs in by itself with the login name and the password or key file
  // (the password then being the key's passphrase); telnet types them at the prompts.
  bool UseSsh = false;
  QString KeyFile;
  std::array<QString, kScriptRows> Prompt;
  std::array<QString, kScriptRows> Response;
};

// The index of the tool whose item text is `text`, or -1.
int FindToolIndex(const QString &text);

// The statistics of the "adslphxcmd" tool have a format of their own; only the normal
// page's choice decides it.
inline bool IsPhxFamily(const ModemProfile &p) { return p.Commandbox == kToolAdslphxcmd; }

// A port field as the session uses it: empty (or not a port number) means 23.
uint16_t PortFromText(const QString &text);

// Copies the page in force into the session's login fields (at Start).
LoginDetails LoadLoginDetails(const ModemProfile &profile);
// The part a tweak command refreshes: address, port, login name, password and the
// special-login flag. The shell, Thomson and delay fields are left as they are.
void LoadAddressDetails(const ModemProfile &profile, LoginDetails &details);

}  // namespace quellar
