#pragma once
// The texts the simulated modem prints for each command, laid out as real modems of the
// three families print them (labels, tabs, column order), with the figures of the line
// model. Lines end in CR LF; the echo of the command and the prompt are the dialogue's.

#include <string>
#include <string_view>

#include "linemodel.h"
#include "options.h"

namespace quellar::modemsim {

struct Reply {
  std::string text;
  bool statistics = false;  // the line statistics command: the usual target of output faults
  bool exit = false;        // the command ends the session
};

// What the modem's shell answers to one command line. Unknown commands get the shell's own
// complaint, as a modem would print it.
Reply RunCommand(std::string_view line, const Options &opts, const LineModel &model);

// "1 days 5 hours 46 min 34 sec", as the Broadcom tools print a duration.
std::string BroadcomDuration(int64_t seconds);

}  // namespace quellar::modemsim
