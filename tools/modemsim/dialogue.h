#pragma once
// The modem's side of one telnet session: the banner and login dialogue of the chosen style,
// the vendor CLI in front of the shell, the shell that runs the commands, and the faults that
// spoil a session on request.

#include <string>
#include <string_view>

#include "linemodel.h"
#include "options.h"
#include "telnetlink.h"

namespace quellar::modemsim {

class Dialogue {
 public:
  Dialogue(const Options &opts, LineModel &model, TelnetLink &link);

  // Greets the client: negotiation, banner, first prompt (or a fault's misbehaviour).
  void Start();
  // Takes what the client typed: echoes it and acts on each complete line.
  void Input(std::string_view data);
  // The session is over: the modem closed it or stopped answering for good.
  bool closed() const { return state_ == State::kClosed; }

 private:
  enum class State { kSwallow, kUser, kPassword, kVendorCli, kSuCli, kShell, kHung, kClosed };

  void StartLoggedIn();
  void OnLine(const std::string &line);
  void LogCommand(const std::string &line) const;
  void CheckLogin(const std::string &password);
  void VendorCli(const std::string &line);
  void Shell(const std::string &line);
  void Misbehave(const std::string &output);
  void Enter(State state, const std::string &text);
  void Flood();
  void Close();

  bool thomson() const { return opts_.family == Family::kThomson; }
  std::string LoginPrompt() const { return thomson() ? "Username : " : "Login: "; }
  std::string ShellPrompt() const;
  std::string CliPrompt() const;

  const Options &opts_;
  LineModel &model_;
  TelnetLink &link_;
  State state_ = State::kUser;
  std::string line_;
  std::string echo_;
  std::string user_;
  bool after_cr_ = false;
  int failures_ = 0;
};

}  // namespace quellar::modemsim
