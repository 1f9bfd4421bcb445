#pragma once
// The program's fronts. main() picks one from the command line; each lives in its own file.

namespace quellar::app {

// `quellar parse [--format broadcom|thomson|phx] FILE...`
int RunParseCommand(int argc, char **argv);
// `quellar --show-settings`
int RunShowSettings(int argc, char **argv);
// `quellar --modem-configured`: exit 0 when a modem is configured, 1 when not (for scripts).
int RunModemConfigured(int argc, char **argv);
// `quellar --headless [--samples N] [--print-summary]` and `quellar --demo` without a display.
int RunHeadless(int argc, char **argv);
// The window (`quellar [minimised|maximised|startrecording]`).
int RunWindow(int argc, char **argv);

}  // namespace quellar::app
