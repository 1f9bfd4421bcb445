#pragma once
// What one run of the simulator plays: the modem family and line, the login dialogue and the
// faults, as chosen on the command line.

#include <cstdint>
#include <string>
#include <vector>

namespace quellar::modemsim {

enum class Family { kBroadcom, kThomson, kPhx };
enum class Profile { kVdsl2, kAdsl2Plus, kVdsl2_35b };
enum class Login { kNone, kPassword, kShell, kSpecial, kHg622 };

enum class Fault : unsigned {
  kWrongPassword = 1u << 0,
  kNoShowtime = 1u << 1,
  kSilent = 1u << 2,
  kSlow = 1u << 3,
  kPartial = 1u << 4,
  kShortStats = 1u << 5,
  kDisconnect = 1u << 6,
  kGarbage = 1u << 7,
  kOversized = 1u << 8,
  kNegotiationFlood = 1u << 9,
  kResync = 1u << 10,
  kWrap32 = 1u << 11,
  kFading = 1u << 12,
};

// Texts a tool command prints instead of the line model's: the first at the first session,
// the second at the second, ..., the last from then on.
struct Replay {
  std::string arguments;            // what follows the tool's name, e.g. "info --stats"
  std::vector<std::string> outputs;  // the files' texts, as they are
};

// A change on the line from one session on: a noise source over a tone range (QLN rises and
// SNR falls by db there, the bits follow), or a bend of the attenuation (a joint going bad:
// HLog falls by up to db, more the higher the tone).
// The line model keeps its changes in place (a soak hands the model between processes as
// bytes), so there are at most this many of each kind.
constexpr size_t kMaxLineChanges = 8;

struct LineChange {
  int session = 1;  // the first session it is there (1: from the start)
  int first = 0, last = -1;  // tones of a noise source
  double db = 0;
};

struct Options {
  int port = 2323;
  Family family = Family::kBroadcom;
  Profile profile = Profile::kVdsl2;
  Login login = Login::kPassword;
  std::string user = "admin";
  std::string password = "admin";
  std::string shell = "sh";    // the command that leaves the vendor CLI for the shell
  std::string prompt;          // empty: the family's own prompt
  unsigned faults = 0;         // Fault bits
  std::string fault_on;        // command text that output faults hit; empty: the statistics
  uint64_t seed = 1;
  int resync_every = 0;        // >0: every N sessions; 0: now and then; <0: never
  int step_seconds = 0;        // >0: each session moves the line clock by this; 0: wall clock
  int chunk_bytes = 24;        // slow fault
  int chunk_delay_ms = 5;
  int idle_timeout_s = 300;    // a connection that sends nothing this long is closed
  std::string command_log;     // non-empty: every line typed after the login is appended here
  bool stdio = false;          // one session on stdin/stdout, the login done by an SSH server
  std::vector<Replay> replays;
  std::vector<LineChange> noises;
  std::vector<LineChange> hlog_bends;

  bool Has(Fault f) const { return (faults & static_cast<unsigned>(f)) != 0; }
};

// Parses the command line. Returns 0 to go on, -1 when the help was printed (exit 0), or
// the exit code after an error message.
int ParseOptions(int argc, char **argv, Options &opts);

}  // namespace quellar::modemsim
