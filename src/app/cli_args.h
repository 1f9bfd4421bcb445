#pragma once
// The command line, read once in main() before any front starts: which front runs, with
// what. A word the program does not know is an error (with the usage line and exit code 2),
// never a silent start of the window.

#include <QString>
#include <QStringList>

namespace quellar::app {

struct CommandLine {
  enum class Front { Window, Headless, ShowSettings, ModemConfigured, AcceptHostKey, Parse, Config, Tones, Help, Version };
  Front front = Front::Window;
  QString configDir;   // --config DIR, made absolute; empty: "HOME"/.quellar/
  bool demo = false;   // --demo
  int samples = 0;     // --samples N (headless); 0: until stopped
  bool printSummary = false;
  QStringList windowWords;  // minimised|minimized|maximised|maximized|startrecording, as given
  QStringList configWords;  // `quellar config ...`: the words after "config" but --config DIR
  QStringList toneWords;    // `quellar tones ...`: the words after "tones" but --config DIR
  QString error;            // a usage error; the program says it and exits with kUsageExitCode
};

inline constexpr int kUsageExitCode = 2;

// args: the words after the program name.
CommandLine ReadCommandLine(const QStringList &args);

// One line naming every form, for usage errors.
QString UsageLine();
// `quellar --help`.
QString HelpText();
// `quellar --version`: the window caption, "Quellar v" and the version.
QString VersionText();

}  // namespace quellar::app
