/*
 * Runs one simulated modem session as a state machine held in state_. Start sends the greeting for
 * the login style and family, or starts a fault (hang, negotiation flood). Input turns client
 * bytes into echoed, complete lines, and OnLine dispatches each one by state: the swallowed line,
 * user name, password check, vendor CLI, then the shell. The shell runs commands against the
 * LineModel and may misbehave on request. Every reply goes through Enter, which closes the session
 * when a send fails. Once in kHung or kClosed, all further input is ignored.
 */
#include "dialogue.h"

#include <cstdio>

#include "outputs.h"

namespace quellar::modemsim {
namespace {

constexpr const char *kBusyBoxBanner =
    "\r\nBusyBox v1.9.1 (2012-04-10 17:29:42 CST) built-in shell (ash)\r\n"
    "Enter 'help' for a list of built-in commands.\r\n\r\n";
constexpr const char *kOntBusyBoxBanner =
    "\r\nBusyBox v1.4.1 (2011-07-29 10:25:20 HKT) Built-in shell (ash)\r\n"
    "Enter 'help' for a list of built-in commands.\r\n\r\n";
constexpr const char *kAtpBanner =
    "-------------------------------\r\n-----Welcome to ATP Cli------\r\n-------------------------------\r\n\r\n";
constexpr const char *kHuaweiWelcome =
    "\r\nWelcome Visiting Huawei Home Gateway\r\nCopyright by Huawei Technologies Co., Ltd.\r\n\r\n";
constexpr const char *kBroadcomBanner = "BCM963381 Broadband Router\r\n";
constexpr const char *kTechnicolorBanner =
    "------------------------------------------------------------------------\r\n"
    "\r\n"
    "                             ______  MediaAccess TG788vn v2\r\n"
    "                         ___/_____/\\\r\n"
    "                        /         /\\\\  10.5.2.S\r\n"
    "                  _____/__       /  \\\\ \r\n"
    "                _/       /\\_____/___ \\  Copyright (c) 1999-2014, Technicolor\r\n"
    "               //       /  \\       /\\ \\\r\n"
    "       _______//_______/    \\     / _\\/______ \r\n"
    "      /      / \\       \\    /    / /        /\\\r\n"
    "   __/      /   \\       \\  /    / /        / _\\__ \r\n"
    "  / /      /     \\_______\\/    / /        / /   /\\\r\n"
    " /_/______/___________________/ /________/ /___/  \\\r\n"
    " \\ \\      \\    ___________    \\ \\        \\ \\   \\  /\r\n"
    "  \\_\\      \\  /          /\\    \\ \\        \\ \\___\\/\r\n"
    "     \\      \\/          /  \\    \\ \\        \\  /\r\n"
    "      \\_____/          /    \\    \\ \\________\\/\r\n"
    "           /__________/      \\    \\  /\r\n"
    "           \\   _____  \\      /_____\\/\r\n"
    "            \\ /    /\\  \\    /___\\/  CB007FN\r\n"
    "             /____/  \\  \\  /\r\n"
    "             \\    \\  /___\\/\r\n"
    "              \\____\\/\r\n"
    "\r\n"
    "------------------------------------------------------------------------\r\n";

constexpr size_t kMaxLine = 4096;          // longer input lines are cut, as a shell would
// The oversized fault sends at least this many bytes, in whole blocks of at least 64 KiB.
constexpr size_t kOversizedBytes = 10u << 20;

}  // namespace

Dialogue::Dialogue(const Options &opts, LineModel &model, TelnetLink &link)
    : opts_(opts), model_(model), link_(link) {}

// Precedence is: the configured prompt, then the thomson() form built from the configured user
// (not the typed one), then the login style.
std::string Dialogue::ShellPrompt() const {
  if (!opts_.prompt.empty()) return opts_.prompt;
  if (thomson()) return "{" + opts_.user + "}=>";
  switch (opts_.login) {
    case Login::kPassword: return " > ";
    case Login::kSpecial: return "WAP(Dopra Linux) # ";
    default: return "# ";
  }
}

std::string Dialogue::CliPrompt() const {
  if (state_ == State::kSuCli) return "SU_WAP>";
  return opts_.login == Login::kSpecial ? "WAP>" : "ATP>";
}

void Dialogue::Start() {
  // Nothing is negotiated or sent, and kHung makes Input drop everything.
  if (opts_.Has(Fault::kSilent)) {
    state_ = State::kHung;
    return;
  }
  // Flood replaces the normal negotiation and ends the session itself.
  if (opts_.Has(Fault::kNegotiationFlood)) return Flood();
  link_.Negotiate();
  // In stdio mode the login dialogue is skipped.
  if (opts_.stdio) return StartLoggedIn();
  switch (opts_.login) {
    case Login::kNone:
      return Enter(State::kShell, (thomson() ? kTechnicolorBanner : kBusyBoxBanner) + ShellPrompt());
    case Login::kPassword:
      return Enter(State::kUser, (thomson() ? "" : kBroadcomBanner) + LoginPrompt());
    case Login::kShell:
      return Enter(State::kUser, kAtpBanner + LoginPrompt());
    case Login::kSpecial:
      return Enter(State::kUser, kHuaweiWelcome + LoginPrompt());
    case Login::kHg622:
      // This modem loses the first line it is sent after connecting: the login prompt is
      // shown, but only the line after the first one is taken as the login name.
      return Enter(State::kSwallow, kHuaweiWelcome + std::string("Login:"));
  }
}

void Dialogue::StartLoggedIn() {
  // The SSH server has checked the login already: the modem greets a logged-in user as it
  // would after the password.
  switch (opts_.login) {
    case Login::kNone:
      return Enter(State::kShell, (thomson() ? kTechnicolorBanner : kBusyBoxBanner) + ShellPrompt());
    case Login::kPassword:
      return Enter(State::kShell, (thomson() ? kTechnicolorBanner : kBroadcomBanner) + ShellPrompt());
    case Login::kShell:
      return Enter(State::kVendorCli, kAtpBanner + CliPrompt());
    case Login::kSpecial:
    case Login::kHg622:
      return Enter(State::kVendorCli, kHuaweiWelcome + CliPrompt());
  }
}

// The state is set before sending, so a failed send leaves kClosed rather than the new state.
void Dialogue::Enter(State state, const std::string &text) {
  state_ = state;
  if (!link_.Send(text)) Close();
}

void Dialogue::Flood() {
  // Option negotiation without end: every option offered, refused, asked for and declined,
  // over and over, until the client gives up.
  std::string burst;
  // 256 options × 4 verbs × 3 bytes gives a 3072-byte burst.
  for (int opt = 0; opt < 256; ++opt) {
    for (unsigned char verb : {TELNET_WILL, TELNET_DO, TELNET_WONT, TELNET_DONT}) {
      burst += char(TELNET_IAC);
      burst += char(verb);
      burst += char(opt);
    }
  }
  std::string ignored;
  while (link_.SendRaw(burst) && link_.Receive(5, ignored)) ignored.clear();
  Close();
}

void Dialogue::Close() {
  link_.Close();
  state_ = State::kClosed;
}

void Dialogue::Input(std::string_view data) {
  // Checked for each byte, because OnLine may close or hang the session partway through a buffer.
  // The remaining bytes are then dropped.
  for (const char ch : data) {
    if (state_ == State::kHung || state_ == State::kClosed) return;
    const bool was_cr = after_cr_;
    after_cr_ = ch == '\r';
    // CR LF and CR NUL each end one line. A bare CR or LF also does, so "\n\n" gives two empty
    // lines.
    if (was_cr && (ch == '\n' || ch == '\0')) continue;  // the rest of CR LF or CR NUL
    if (ch == '\r' || ch == '\n') {
      // The echo is flushed before OnLine, so the reply appears after the echoed line. Nothing is
      // echoed while swallowing.
      if (state_ != State::kSwallow) echo_ += "\r\n";
      if (!echo_.empty() && !link_.Send(echo_)) return Close();
      echo_.clear();
      // The swap empties line_ for the next line before the handler runs.
      std::string line;
      line.swap(line_);
      OnLine(line);
      continue;
    }
    if (ch == '\b' || ch == 0x7f) {
      // No erase sequence is echoed in the password and swallow states.
      if (!line_.empty() && state_ != State::kPassword && state_ != State::kSwallow) echo_ += "\b \b";
      if (!line_.empty()) line_.pop_back();
      continue;
    }
    // Control characters are dropped, as are characters beyond kMaxLine, without any echo.
    if (static_cast<unsigned char>(ch) < 0x20 || line_.size() >= kMaxLine) continue;
    line_ += ch;
    // A password echoes '*' only for the thomson() family, and nothing otherwise.
    if (state_ == State::kPassword) {
      if (thomson()) echo_ += '*';
    } else if (state_ != State::kSwallow) {
      echo_ += ch;
    }
  }
  // Leftover echo is sent once per call rather than once per character.
  if (!echo_.empty() && state_ != State::kClosed && !link_.Send(echo_)) Close();
  echo_.clear();
}

// What the client typed after logging in, for a test to compare with what it meant to send.
// One whole line per write, so a reader never sees half a command.
void Dialogue::LogCommand(const std::string &line) const {
  // The file is opened in append mode and closed for each line. If it cannot be opened, the line
  // is not logged.
  if (opts_.command_log.empty()) return;
  if (std::FILE *f = std::fopen(opts_.command_log.c_str(), "a")) {
    const std::string record = line + "\n";
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
  }
}

void Dialogue::OnLine(const std::string &line) {
  // Only lines typed after login are logged, so user names and passwords never reach the log.
  if (state_ == State::kVendorCli || state_ == State::kSuCli || state_ == State::kShell) LogCommand(line);
  switch (state_) {
    case State::kSwallow:
      // The content of the swallowed line is ignored, and the login prompt is sent again.
      return Enter(State::kUser, "\r\nLogin:");
    case State::kUser:
      // An empty user name re-prompts without counting as a failure.
      if (line.empty()) return Enter(State::kUser, LoginPrompt());
      user_ = line;
      return Enter(State::kPassword, thomson() ? "Password : " : "Password: ");
    case State::kPassword:
      return CheckLogin(line);
    case State::kVendorCli:
    case State::kSuCli:
      return VendorCli(line);
    case State::kShell:
      return Shell(line);
    case State::kHung:
    case State::kClosed:
      return;
  }
}

void Dialogue::CheckLogin(const std::string &password) {
  // The wrong-password fault refuses even correct credentials. Failures add up over the whole
  // session, and the third one sends the refusal and closes.
  if (opts_.Has(Fault::kWrongPassword) || user_ != opts_.user || password != opts_.password) {
    const std::string refusal = thomson() ? "Invalid Username/Password\r\n" : "Login incorrect\r\n";
    if (++failures_ >= 3) {
      link_.Send(refusal);
      return Close();
    }
    return Enter(State::kUser, refusal + LoginPrompt());
  }
  switch (opts_.login) {
    case Login::kShell:
    case Login::kHg622:
    case Login::kSpecial:
      return Enter(State::kVendorCli, CliPrompt());
    default:
      return Enter(State::kShell, (thomson() ? kTechnicolorBanner : "") + ShellPrompt());
  }
}

void Dialogue::VendorCli(const std::string &line) {
  // The vendor CLI knows a handful of commands; the way to the shell is the configured shell
  // command (after "su" on the special style).
  if (line == "exit" || line == "quit") return Close();
  const bool special = opts_.login == Login::kSpecial;
  // "su" works only from the first-level CLI of the special style.
  if (special && state_ == State::kVendorCli && line == "su") return Enter(State::kSuCli, "success!\r\nSU_WAP>");
  // The special style reaches the shell only from the SU level. The other styles reach it from the
  // CLI directly.
  if (line == opts_.shell && (!special || state_ == State::kSuCli)) {
    return Enter(State::kShell, (special ? kOntBusyBoxBanner : kBusyBoxBanner) + ShellPrompt());
  }
  if (line.empty()) return Enter(state_, CliPrompt());
  Enter(state_, "Command failed.\r\n" + CliPrompt());
}

void Dialogue::Shell(const std::string &line) {
  const Reply reply = RunCommand(line, opts_, model_);
  if (reply.exit) return Close();
  // Without fault_on, the target is any command whose reply carries statistics. With it, the
  // target is any line containing that text.
  const bool target = opts_.fault_on.empty() ? reply.statistics : line.find(opts_.fault_on) != std::string::npos;
  // Only these four faults divert the reply. Other faults leave the shell answering normally.
  if (target && (opts_.faults & (unsigned(Fault::kPartial) | unsigned(Fault::kDisconnect) | unsigned(Fault::kGarbage) |
                                 unsigned(Fault::kOversized)))) {
    return Misbehave(reply.text);
  }
  Enter(State::kShell, reply.text + ShellPrompt());
}

void Dialogue::Misbehave(const std::string &output) {
  // Disconnect is checked before Partial, so with both set the line drops. For 11 bytes of output,
  // 5 are sent.
  if (opts_.Has(Fault::kDisconnect) || opts_.Has(Fault::kPartial)) {
    // Half the output, then the modem drops the line or hangs without a prompt.
    if (!link_.Send(std::string_view(output).substr(0, output.size() / 2))) return Close();
    if (opts_.Has(Fault::kDisconnect)) return Close();
    state_ = State::kHung;
    return;
  }
  if (opts_.Has(Fault::kOversized)) {
    // Empty output is replaced by 80-byte lines of 'x' ending in CR LF.
    const std::string filler = output.empty() ? std::string(78, 'x') + "\r\n" : output;
    std::string block;
    while (block.size() < (64u << 10)) block += filler;
    for (size_t sent = 0; sent < kOversizedBytes; sent += block.size()) {
      if (!link_.Send(block)) return Close();
    }
    // No prompt follows, so the client waits.
    state_ = State::kHung;
    return;
  }
  // Garbage: bytes of every kind (NULs, IAC, broken UTF-8 sequences), then the prompt. The
  // prompt characters are left out so that the garbage is taken whole, as one output.
  std::string noise(2048, '\0');
  for (size_t i = 0; i < noise.size(); i += 8) {
    // Drawn from the model, so the noise repeats with the seed. Each value fills 8 bytes, low byte
    // first.
    const uint64_t r = model_.NextRandom();
    for (size_t k = 0; k < 8 && i + k < noise.size(); ++k) noise[i + k] = char(r >> (8 * k));
  }
  for (char &ch : noise) {
    if (ch == '#' || ch == '$' || ch == '>') ch = '?';
  }
  // The fixed bytes overwrite three bytes in place, so the noise stays 2048 bytes long.
  noise.replace(100, 3, "\xc3\x28\xff");
  noise[200] = '\0';
  // The shell state is kept, so the session continues after the noise.
  Enter(State::kShell, noise + "\r\n" + ShellPrompt());
}

}  // namespace quellar::modemsim
