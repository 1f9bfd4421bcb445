/*
 * Turns the command line into an Options value. ParseOptions walks the long options with
 * getopt_long and checks each value against a range or against one of the name tables for
 * families, profiles, login styles and faults. It stops at the first bad value with a message and
 * exit code 2. Replay files are read whole while parsing. Noise and HLog changes are decoded into
 * LineChange records, at most kMaxLineChanges of each kind. Checks that span several options run
 * only after all of them are read, so the order of options on the command line does not matter.
 */
#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quellar::modemsim {
namespace {

// The help text printed by --help; ParseOptions then returns -1 so that main exits with 0.
constexpr const char *kHelp = R"(Usage: quellar-modemsim [OPTION]...
Plays a DSL modem on a telnet port of 127.0.0.1, for trying Quellar without a modem and
for testing it. Each connection is one session (one sample); connections are served one
after another. The line figures move from session to session: margins drift, error and
traffic counters grow, the line uptime follows the clock, and now and then the line
resynchronises.

  --port N            listen on 127.0.0.1:N (default 2323; 0 picks a free port). The
                      address is printed as "Listening on 127.0.0.1:PORT".
  --family F          broadcom (xdslcmd and relatives, default), thomson, phx
  --profile P         vdsl2 (17a with G.INP, default), 35b (VDSL2 35b, 8192 tones), adsl2plus
  --login L           none:     straight to the prompt
                      password: "Login: " and "Password: " (default)
                      shell:    login, then "ATP>" and the shell command to "# "
                      special:  login, "WAP>", "su" to "SU_WAP>", the shell command to
                                "WAP(Dopra Linux) # "
                      hg622:    swallows the first line after connecting, then as shell
  --user U            login name (default admin)
  --password P        password (default admin)
  --shell CMD         the command that enters the shell (default sh)
  --prompt TEXT       the prompt after login (default: the family's own)
  --fault NAME        repeatable or a comma list:
                      wrong-password     every password is refused
                      no-showtime        the line is training, not in Showtime
                      silent             accept the connection, then send nothing
                      slow               send everything in small chunks with pauses
                      partial            the statistics stop midway, no prompt
                      short-stats        statistics of fewer than 501 characters
                      disconnect         close the connection in the middle of the output
                      garbage            random bytes (NULs, invalid UTF-8) as the output
                      oversized          10 MB of output without a prompt
                      negotiation-flood  endless telnet option negotiation
                      resync             one resynchronisation at the next session
                      wrap32             the interface byte counters are 32-bit: they wrap
                                         past 4294967295 as old modems' counters do
                      fading             the downstream margin falls 0.3 dB a session, CRC
                                         errors climb below 3 dB, and below 0.5 dB the
                                         line retrains with 15% less attainable rate
  --fault-on TEXT     the output faults hit the first command containing TEXT instead
                      of the statistics command
  --seed N            seed of the line model (default 1)
  --resync-every N    resynchronise every N sessions (0: now and then, default; -1: never)
  --step-seconds N    each session moves the line clock by N seconds instead of following
                      the wall clock (repeatable figures)
  --noise SESSION:FIRST-LAST:DB
                      from session SESSION on (1 is the first), a noise source over tones
                      FIRST to LAST: QLN rises and SNR falls by DB dB there, the bits
                      follow. Repeatable.
  --hlog-bend SESSION:DB
                      from session SESSION on, HLog bends down (a joint going bad): by DB
                      dB at the highest tone, less the lower the tone. Repeatable.
  --chunk-bytes N     chunk size of the slow fault (default 24)
  --chunk-delay-ms N  pause between chunks of the slow fault (default 5)
  --idle-timeout N    close a connection that sends nothing for N seconds (default 300)
  --command-log FILE  append every line the client types after logging in (commands, never
                      the login name or password) to FILE, one line each, as it arrives
  --replay 'ARGS=FILE[,FILE]...'
                      the tool command with these arguments (e.g. "info --stats") prints
                      the first file at the first session, the second at the second, and
                      the last from then on, as they are, instead of the line model's
                      figures: a saved modem output played back. Repeatable.
  --stdio             play one session on standard input and output instead of listening:
                      the modem behind an SSH server (run it as the login shell or
                      ForceCommand). The SSH login stands for the modem's login prompts, so
                      the session starts where the password would have led (the prompt,
                      or the vendor CLI before the shell command); a terminal on standard
                      input is put in raw mode, the modem echoing what it is sent itself.
  --help              this text

Stop it with Ctrl+C (SIGINT) or SIGTERM.
)";

// One entry of a name table: the word accepted on the command line and the enum value it stands
// for, stored as unsigned so that one table type serves every enum.
struct Named {
  std::string_view name;
  unsigned value;
};

// The values are single-bit masks, so a fault named twice sets the same bit again and changes
// nothing.
constexpr Named kFaults[] = {
    {"wrong-password", static_cast<unsigned>(Fault::kWrongPassword)},
    {"no-showtime", static_cast<unsigned>(Fault::kNoShowtime)},
    {"silent", static_cast<unsigned>(Fault::kSilent)},
    {"slow", static_cast<unsigned>(Fault::kSlow)},
    {"partial", static_cast<unsigned>(Fault::kPartial)},
    {"short-stats", static_cast<unsigned>(Fault::kShortStats)},
    {"disconnect", static_cast<unsigned>(Fault::kDisconnect)},
    {"garbage", static_cast<unsigned>(Fault::kGarbage)},
    {"oversized", static_cast<unsigned>(Fault::kOversized)},
    {"negotiation-flood", static_cast<unsigned>(Fault::kNegotiationFlood)},
    {"resync", static_cast<unsigned>(Fault::kResync)},
    {"wrap32", static_cast<unsigned>(Fault::kWrap32)},
    {"fading", static_cast<unsigned>(Fault::kFading)},
};
constexpr Named kFamilies[] = {{"broadcom", unsigned(Family::kBroadcom)},
                               {"thomson", unsigned(Family::kThomson)},
                               {"phx", unsigned(Family::kPhx)}};
constexpr Named kProfiles[] = {{"vdsl2", unsigned(Profile::kVdsl2)},
                               {"35b", unsigned(Profile::kVdsl2_35b)},
                               {"adsl2plus", unsigned(Profile::kAdsl2Plus)}};
constexpr Named kLogins[] = {{"none", unsigned(Login::kNone)},
                             {"password", unsigned(Login::kPassword)},
                             {"shell", unsigned(Login::kShell)},
                             {"special", unsigned(Login::kSpecial)},
                             {"hg622", unsigned(Login::kHg622)}};

// Linear search with exact, case-sensitive comparison; out is written only on a match, so a failed
// lookup leaves it as it was.
template <size_t N>
bool Lookup(const Named (&table)[N], std::string_view name, unsigned &out) {
  for (const Named &n : table) {
    if (n.name == name) {
      out = n.value;
      return true;
    }
  }
  return false;
}

// Converts back with Enum(v); this round-trips because each table holds values cast from that same
// enum.
template <typename Enum, size_t N>
bool Choose(const Named (&table)[N], std::string_view name, Enum &out) {
  unsigned v = 0;
  if (!Lookup(table, name, v)) return false;
  out = Enum(v);
  return true;
}

// The whole text must be a base-10 number inside [lo, hi], both ends included. For example, "80x"
// stops at 'x' and fails, "" fails because end stays at text, and "70000" for a port fails the
// range.
bool ParseInt(const char *text, long lo, long hi, long &out) {
  char *end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && out >= lo && out <= hi;
}

// Always returns 2, so callers can write return Fail(...) and pass the exit code straight out of
// ParseOptions.
int Fail(const char *what, const char *value) {
  std::fprintf(stderr, "quellar-modemsim: invalid %s: %s (see --help)\n", what, value);
  return 2;
}

// "info --stats=a.txt,b.txt": the files are read now, so a wrong name stops the start.
bool ParseReplay(std::string_view spec, Replay &replay) {
  // Needs a non-empty argument part and a non-empty file part. For example, "=a.txt" and "info
  // --stats=" both fail here.
  const size_t equals = spec.find('=');
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == spec.size()) return false;
  // Stored as written; it must match the command's arguments as RunCommand rebuilds them, which is
  // the words joined by single blanks.
  replay.arguments = std::string(spec.substr(0, equals));
  std::string_view files = spec.substr(equals + 1);
  while (!files.empty()) {
    const size_t comma = files.find(',');
    // With no comma left, substr(0, npos) takes the rest of the list as the last file name.
    const std::string name(files.substr(0, comma));
    std::ifstream in(name, std::ios::binary);
    // An empty name (from "a.txt,,b.txt" or a trailing comma) fails like a missing file.
    if (name.empty() || !in) return false;
    std::ostringstream text;
    // Copies the whole file, bytes as they are, including NULs and any line endings.
    text << in.rdbuf();
    replay.outputs.push_back(text.str());
    // Without a comma the list is exhausted; otherwise the loop continues after the comma.
    files = comma == std::string_view::npos ? std::string_view() : files.substr(comma + 1);
  }
  return !replay.outputs.empty();
}

// "SESSION:FIRST-LAST:DB" (noise) or "SESSION:DB" (bend); DB from 0.1 to 100.
bool ParseChange(const char *text, bool range, LineChange &change) {
  char *end = nullptr;
  // Example: "3:100-200:6" gives session 3, tones 100 to 200 and 6 dB; "5:2.5" as a bend gives
  // session 5 and 2.5 dB.
  const long session = std::strtol(text, &end, 10);
  // The session number must be followed directly by ':' and lie between 1 and 100000000.
  if (end == text || *end != ':' || session < 1 || session > 100000000) return false;
  change.session = int(session);
  const char *p = end + 1;
  if (range) {
    const long first = std::strtol(p, &end, 10);
    if (end == p || *end != '-') return false;
    p = end + 1;
    const long last = std::strtol(p, &end, 10);
    // Tones run from 0 to 8191 and the range must not be reversed. A single tone such as "7-7" is
    // allowed.
    if (end == p || *end != ':' || first < 0 || last < first || last > 8191) return false;
    change.first = int(first), change.last = int(last);
    p = end + 1;
  }
  change.db = std::strtod(p, &end);
  // strtod must use up the rest of the text, so trailing characters such as "6dB" are refused.
  return end != p && *end == '\0' && change.db >= 0.1 && change.db <= 100;
}

}  // namespace

int ParseOptions(int argc, char **argv, Options &opts) {
  // Codes start at 1000 so they stay apart from single characters and from '?', which getopt_long
  // returns for an unknown option or a missing argument.
  enum {
    kPort = 1000, kFamily, kProfile, kLogin, kUser, kPassword, kShell, kPrompt, kFault,
    kFaultOn, kSeed, kResyncEvery, kStepSeconds, kChunkBytes, kChunkDelay, kIdle, kCommandLog, kReplay, kStdio,
    kNoise, kHlogBend, kHelpOpt
  };
  static const option kLong[] = {
      {"port", required_argument, nullptr, kPort},
      {"family", required_argument, nullptr, kFamily},
      {"profile", required_argument, nullptr, kProfile},
      {"login", required_argument, nullptr, kLogin},
      {"user", required_argument, nullptr, kUser},
      {"password", required_argument, nullptr, kPassword},
      {"shell", required_argument, nullptr, kShell},
      {"prompt", required_argument, nullptr, kPrompt},
      {"fault", required_argument, nullptr, kFault},
      {"fault-on", required_argument, nullptr, kFaultOn},
      {"seed", required_argument, nullptr, kSeed},
      {"resync-every", required_argument, nullptr, kResyncEvery},
      {"step-seconds", required_argument, nullptr, kStepSeconds},
      {"chunk-bytes", required_argument, nullptr, kChunkBytes},
      {"chunk-delay-ms", required_argument, nullptr, kChunkDelay},
      {"idle-timeout", required_argument, nullptr, kIdle},
      {"command-log", required_argument, nullptr, kCommandLog},
      {"replay", required_argument, nullptr, kReplay},
      {"stdio", no_argument, nullptr, kStdio},
      {"noise", required_argument, nullptr, kNoise},
      {"hlog-bend", required_argument, nullptr, kHlogBend},
      {"help", no_argument, nullptr, kHelpOpt},
      {nullptr, 0, nullptr, 0},
  };
  // Resets getopt's scan position so ParseOptions starts from argv[1] even if getopt has run
  // before.
  optind = 1;
  long n = 0;
  unsigned v = 0;
  // The empty short-option string means only the long forms are accepted.
  for (int c; (c = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
    switch (c) {
      case kPort:
        if (!ParseInt(optarg, 0, 65535, n)) return Fail("port", optarg);
        opts.port = int(n);
        break;
      case kFamily:
        if (!Choose(kFamilies, optarg, opts.family)) return Fail("family", optarg);
        break;
      case kProfile:
        if (!Choose(kProfiles, optarg, opts.profile)) return Fail("profile", optarg);
        break;
      case kLogin:
        if (!Choose(kLogins, optarg, opts.login)) return Fail("login style", optarg);
        break;
      case kUser: opts.user = optarg; break;
      case kPassword: opts.password = optarg; break;
      case kShell: opts.shell = optarg; break;
      case kPrompt: opts.prompt = optarg; break;
      case kFault: {
        // Takes a comma list, and the option may be repeated: "--fault slow,wrap32 --fault fading"
        // sets three bits. Empty items are skipped.
        std::string_view list = optarg;
        while (!list.empty()) {
          size_t comma = list.find(',');
          std::string_view name = list.substr(0, comma);
          // The message names the one bad item rather than the whole list.
          if (!name.empty() && !Lookup(kFaults, name, v)) return Fail("fault", std::string(name).c_str());
          // Bits accumulate across items and across repeated options; none is ever cleared.
          opts.faults |= name.empty() ? 0 : v;
          list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        break;
      }
      case kFaultOn: opts.fault_on = optarg; break;
      case kSeed: {
        char *end = nullptr;
        // Unlike the other numbers, the seed takes the full unsigned 64-bit range and has no
        // bounds check.
        opts.seed = std::strtoull(optarg, &end, 10);
        if (end == optarg || *end != '\0') return Fail("seed", optarg);
        break;
      }
      case kResyncEvery:
        // -1 allows "never"; see the meaning of resync_every's sign in Options.
        if (!ParseInt(optarg, -1, 1000000, n)) return Fail("resync interval", optarg);
        opts.resync_every = int(n);
        break;
      case kStepSeconds:
        if (!ParseInt(optarg, 0, 86400 * 366, n)) return Fail("step", optarg);
        opts.step_seconds = int(n);
        break;
      case kChunkBytes:
        if (!ParseInt(optarg, 1, 1 << 20, n)) return Fail("chunk size", optarg);
        opts.chunk_bytes = int(n);
        break;
      case kChunkDelay:
        if (!ParseInt(optarg, 0, 60000, n)) return Fail("chunk delay", optarg);
        opts.chunk_delay_ms = int(n);
        break;
      case kIdle:
        if (!ParseInt(optarg, 1, 86400, n)) return Fail("idle timeout", optarg);
        opts.idle_timeout_s = int(n);
        break;
      case kCommandLog:
        // An empty path is refused here, because an empty command_log means no log.
        if (*optarg == '\0') return Fail("command log", optarg);
        opts.command_log = optarg;
        break;
      case kReplay: {
        Replay replay;
        // Each --replay adds one entry; the files are already read when it is added.
        if (!ParseReplay(optarg, replay)) return Fail("replay", optarg);
        opts.replays.push_back(std::move(replay));
        break;
      }
      case kStdio: opts.stdio = true; break;
      case kNoise:
      case kHlogBend: {
        LineChange change;
        // One case serves both options: c picks the vector to fill, and ParseChange decides
        // whether a tone range is expected.
        std::vector<LineChange> &changes = c == kNoise ? opts.noises : opts.hlog_bends;
        // The limit is checked before push_back, so a ninth change of one kind fails while eight
        // are accepted.
        if (!ParseChange(optarg, c == kNoise, change) || changes.size() >= kMaxLineChanges)
          return Fail(c == kNoise ? "noise source (at most 8)" : "HLog bend (at most 8)", optarg);
        changes.push_back(change);
        break;
      }
      case kHelpOpt:
        std::fputs(kHelp, stdout);
        // -1 tells main to exit with 0 without starting the simulator.
        return -1;
      default:
        return 2;  // getopt has said what was wrong
    }
  }
  // Any operand that is not an option is an error; only the first one is reported.
  if (optind < argc) return Fail("argument", argv[optind]);
  // This check runs after the loop, so "--login shell --family thomson" is refused just as the
  // reverse order is.
  if (opts.family == Family::kThomson && opts.login != Login::kNone && opts.login != Login::kPassword) {
    std::fprintf(stderr, "quellar-modemsim: a Thomson modem logs in with --login none or password\n");
    return 2;
  }
  return 0;
}

}  // namespace quellar::modemsim
