#pragma once
// The program's fronts. main() reads the command line once (cli_args.h) and picks one; each
// lives in its own file.

#include "app/cli_args.h"

namespace quellar::app {

// `quellar parse [--format broadcom|thomson|phx] FILE...`
int RunParseCommand(int argc, char **argv);
// `quellar --show-settings [--config DIR]`
int RunShowSettings(int argc, char **argv, const CommandLine &line);
// `quellar --modem-configured [--config DIR]`: exit 0 when a modem is configured, 1 when not.
int RunModemConfigured(int argc, char **argv, const CommandLine &line);
// `quellar --accept-host-key [--config DIR]`: shows the configured modem's SSH host key and
// trusts it once the user types yes on standard input; exit 0 when it is trusted.
int RunAcceptHostKey(int argc, char **argv, const CommandLine &line);
// `quellar config get|set|set-password|list ... [--config DIR]`: quellar.ini from the shell.
int RunConfigCommand(int argc, char **argv, const CommandLine &line);
// `quellar tones ...`: the per-tone history from the shell (read only).
int RunTonesCommand(int argc, char **argv, const CommandLine &line);
// `quellar --headless [--samples N] [--print-summary] [--config DIR]`, and `quellar --demo`
// without a display.
int RunHeadless(int argc, char **argv, const CommandLine &line);
// The window (`quellar [minimised|maximised|startrecording] [--config DIR]`, `quellar --demo`).
int RunWindow(int argc, char **argv, const CommandLine &line);

}  // namespace quellar::app
