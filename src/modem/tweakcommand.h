#pragma once
// The one configuration command of the "Advanced Tweaks" page. The modem's tool takes a few
// line options after "configure"; the command is put together here from the page's choices
// only (a slider position, On/Off choices and "Include" boxes), each checked before it goes
// into the text. The page's free "Custom CLI command" is sent instead when chosen, and only
// as one line: a line break would make the modem run a second command nobody chose.

#include <QString>
#include <array>

#include "modem/modemprofile.h"

namespace quellar {

// The line options in the order they go into the command, with the option word the tool knows.
enum TweakOption { toBitswap, toCoMinMgn, toI24k, toSesdrop, toSra, toTrellis, kTweakOptionCount };
inline constexpr std::array<const char *, kTweakOptionCount> kTweakOptionWords = {
    "bitswap", "CoMinMgn", "i24k", "sesdrop", "sra", "trellis"};

// The page's controls, named after them.
struct TweakChoices {
  int SNRMbar = 0;  // target SNR margin offset in tenths of a dB, -150..150
  bool DoSNRM = false;
  // The radio groups BitswapToggle, CominmgnToggle, i24kToggle, SesdropToggle, SraToggle,
  // TrellisToggle: 0 "On" (the initial choice), 1 "Off".
  std::array<int, kTweakOptionCount> Toggle{};
  // The "Include" boxes Dobitswap, DoCoMinMgn, Doi24k, Dosesdrop, Dosra, DoTrellis.
  std::array<bool, kTweakOptionCount> Include{};
  bool CustomBox = false;  // "Custom CLI command": CustomEdit is sent instead
  QString CustomEdit;
};

inline constexpr int kSnrmBarMin = -150;
inline constexpr int kSnrmBarMax = 150;
inline constexpr char kNoTweakCommand[] = "(Tweaking command)";

// The number sent after " --snr " for a slider position: (p x 5) div 3 + 100, 0 taken as 1,
// a negative result as its 16-bit two's complement (p = -150 gives 65386).
int SnrTargetValue(int position);
// The slider's label: "+6.0 dB", "-6.0 dB", "0 dB".
QString OffsetLabelText(int position);

struct TweakCommand {
  QString Command;  // the text to send; empty when refused
  QString Refusal;  // why nothing can be sent (the text the page shows)
  bool AnyOption = false;  // the offset or an option went into the command
};

// The built command for the login page in force (its tool prefix and Annex M box) and the
// page's choices; a position or choice out of range, or a prefix with a line break or another
// control character, refuses. The custom command is not looked at here.
TweakCommand BuildTweakCommand(const ModemProfile &profile, const TweakChoices &choices);
// The "Custom CLI command" checked for sending as one line: empty when it may go, else why not.
QString CustomCliCommandProblem(const QString &command);

}  // namespace quellar
