#pragma once
// The telnet dialogue with the modem: log in, reach the shell, send the commands of one sample
// (or one tweak command) and keep each command's printed output as one text, then disconnect.
// The dialogue is linear: after each line it sends it waits until a marker shows up in what
// came back (a prompt character, the password prompt, a given text) or a deadline passes.
//
// TelnetState holds everything the dialogue reads and writes; it lives across sessions, and
// nothing is cleared at the start of a session, so an output that is not collected keeps the
// text of an earlier session.

#include <QString>
#include <array>
#include <functional>

#include "common/clock.h"
#include "common/eventcode.h"
#include "modem/commandset.h"
#include "modem/modemprofile.h"
#include "modem/transport.h"

namespace quellar {

// The outcome of one session; the values are event codes, so the caller logs them unchanged.
using SessionResult = EventCode;
// Two outcomes that the event log has no text of its own for.
inline constexpr SessionResult kHg622WorkaroundFailed = 57;
inline constexpr SessionResult kNoVectoringData = 58;

enum SessionMode { smSample = 0, smTweak = 1 };

// The occasions on which a custom command is sent (the boxes of the "Custom Commands" page).
enum CustomOccasion {
  ocStartOfRecording = 0,  // "At start of recording session"
  ocAfterResync,           // "After a re-sync"
  ocLineDown,              // "When DSL connection is down"
  ocBeforeClosing,         // "Before closing down"
  ocEvery,                 // "Every" (a period in hours and minutes)
  ocSendNow,               // "Send now"
  kOccasionCount
};
inline constexpr int kCustomCommandCount = 4;
using OccasionBoxes = std::array<bool, kOccasionCount>;

// The "Custom Commands" page as the settings hold it.
struct CustomCommandPage {
  std::array<QString, kCustomCommandCount> Command;
  std::array<OccasionBoxes, kCustomCommandCount> Include{};
};

// Whole outputs are capped: a modem that prints more without its prompt is not answering.
inline constexpr qsizetype kMaxOutputBytes = 1 << 20;

// What a session reads.
struct SessionInputs {
  LoginDetails Login;
  bool IsHG622 = false;  // perform the HG622 workaround
  CommandSet Commands;
  SessionMode Mode = smSample;
  QString TweakCommand;  // the single command of a tweak session
  int ModeClass = -1;    // line mode from the statistics: -1 unknown, 0 ADSL, 1 ADSL2+, 2 VDSL2
  bool ClosingRun = false;  // this session runs for program shutdown

  std::array<QString, kCustomCommandCount> CustomCommand;
  std::array<OccasionBoxes, kCustomCommandCount> CustomSchedule{};
  OccasionBoxes CustomTrigger{};  // the occasions present in this session
};

// What a session writes. Texts read from the modem keep every byte, one character per byte.
struct SessionOutputs {
  SessionResult Result = ev::None;

  QString StatsOutput;
  QString BitsOutput;
  QString GinpOutput;
  QString TrafficOutput;
  QString SnrOutput;
  QString QlnOutput;
  QString HlogOutput;
  QString PbParamsOutput;
  QString LinediagOutput;
  QString VendorOutput;
  QString VectoringOutput;
  QString UptimeOutput;
  QString VersionOutput;

  std::array<QString, kCustomCommandCount> CustomOutput;
  bool CustomOutputPresent = false;

  // QLN and HLog are slow to print and change only with the line; they are fetched once and
  // then skipped until these are cleared (Stop, Pause, a change of the downstream speed).
  bool QlnCollected = false;
  bool HlogCollected = false;
  bool LineWasDown = false;  // the previous sample found the DSL line down

  QString ReceiveBuffer;   // the text received last (for the diagnostics of a failed login)
  QString Prompt;          // the shell prompt the commands were answered with
  QString ScriptResponse;  // what the modem printed after the last special-login command
  QString ErrorText;       // "Error during response number " + row, after a failed script
};

struct TelnetState : SessionInputs, SessionOutputs {
  // Copies the "Custom Commands" page in; a command's "Send now" box counts only while a
  // "Send now" request is pending.
  void LoadCustomCommands(const CustomCommandPage &page, bool sendNowPending);
};

using MessageSink = std::function<void(const QString &)>;

// Runs one whole session over `link` (a fresh, unconnected link) and returns state.Result.
// Deadlines are read on `clock`, which must be the clock the link waits on. The messages the
// dialogue logs go to `logMessage` in order; no password is ever part of one.
SessionResult RunTelnetSession(TelnetState &state, ModemTransport &link, const Clock &clock,
                               const MessageSink &logMessage);

}  // namespace quellar
