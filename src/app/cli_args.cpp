/*
 * Turns the words after the program name into a CommandLine: which front runs, its flags, and the
 * first usage error met; the usage, help and version texts sit beside it. ReadCommandLine takes
 * one of three paths. A leading "parse" leaves every word to the parse front. A "config" or
 * "tones" command, after an optional leading --config, takes every later word but --config as its
 * own. Otherwise one scan sets fronts and flags, and checks after it reject pairs that do not go
 * together. All errors pass through one helper that keeps only the first.
 */
#include "app/cli_args.h"

#include <QDir>
#include <QFileInfo>

namespace quellar::app {

namespace {

// Matched case-insensitively, so "Minimised" or "STARTRECORDING" count too, and are kept in
// windowWords as typed.
bool IsWindowWord(const QString &w) {
  static const QStringList words{QStringLiteral("minimised"), QStringLiteral("minimized"),
                                 QStringLiteral("maximised"), QStringLiteral("maximized"),
                                 QStringLiteral("startrecording")};
  return words.contains(w, Qt::CaseInsensitive);
}

// "--name VALUE" or "--name=VALUE": true when w is the option; value is empty when missing.
bool TakeValue(const QStringList &args, int &i, const QString &name, QString *value, bool *missing) {
  const QString &w = args[i];
  // In the separate form i moves onto the value, so the caller's loop skips it. The value is taken
  // whatever it looks like, so "--samples --headless" reads "--headless" as the count. As the last
  // word, the option leaves i put and sets missing.
  if (w == name) {
    *missing = i + 1 >= args.size();
    *value = *missing ? QString() : args[++i];
    return true;
  }
  // The "=" must follow the name directly, so "--configx" is not taken as --config. "--config="
  // gives an empty value with missing false, which the caller must reject itself.
  if (w.startsWith(name + u'=')) {
    *value = w.mid(name.size() + 1);
    *missing = false;
    return true;
  }
  return false;
}

}  // namespace

QString UsageLine() {
  return QStringLiteral(
      "usage: quellar [minimised|maximised|startrecording] [--config DIR] | quellar --demo | "
      "quellar --headless [--samples N] [--print-summary] [--config DIR] | "
      "quellar --show-settings [--config DIR] | quellar --modem-configured [--config DIR] | "
      "quellar --accept-host-key [--config DIR] | "
      "quellar config get|set|set-password|list ... [--config DIR] | "
      "quellar tones --list | [--kind KIND] [--at T | --diff T1 T2] [--format json|csv] [--config DIR] | "
      "quellar parse [--format broadcom|thomson|phx] [--kind KIND] FILE... | "
      "quellar parse --traffic IFACE FILE | quellar --help | quellar --version");
}

QString HelpText() {
  return QStringLiteral(
      "Quellar watches one DSL line: every sample period it logs in to the modem over telnet or\n"
      "SSH, reads the line statistics and keeps their history.\n"
      "\n"
      "  quellar [minimised|maximised|startrecording] [--config DIR]\n"
      "                        the window (the words also read minimized, maximized)\n"
      "  quellar --headless [--samples N] [--print-summary] [--config DIR]\n"
      "                        record without a window; event log lines go to standard output;\n"
      "                        with --samples N it stops after N samples and exits 1 when none\n"
      "                        of them brought line statistics; SIGINT/SIGTERM stop cleanly\n"
      "  quellar --demo [--headless ...]\n"
      "                        record from the built-in modem simulator with a throw-away\n"
      "                        configuration (in the window, or headless without a display)\n"
      "  quellar --show-settings [--config DIR]\n"
      "                        print the effective settings (passwords masked); creates nothing\n"
      "  quellar --modem-configured [--config DIR]\n"
      "                        exit 0 when a modem is configured, 1 when not (for scripts)\n"
      "  quellar --accept-host-key [--config DIR]\n"
      "                        show the SSH host key of the configured modem/router and, once\n"
      "                        you type yes, trust it (a modem reached over SSH is refused until\n"
      "                        its key is trusted, here or in the window)\n"
      "  quellar config get SECTION KEY [--config DIR]\n"
      "                        print one key of quellar.ini (a password shows as ********)\n"
      "  quellar config set SECTION KEY VALUE [--config DIR]\n"
      "                        set one key, as quellar.ini holds it: booleans 1 or 0, the\n"
      "                        sample period in milliseconds; refused for an unknown key or a\n"
      "                        value outside its range\n"
      "  quellar config set-password SECTION KEY [--config DIR]\n"
      "                        set a password, typed at the terminal (not shown) or read from\n"
      "                        the first line of standard input; stored enciphered\n"
      "  quellar config list [--config DIR]\n"
      "                        every key with its value (passwords masked); set and\n"
      "                        set-password refuse while Quellar records with that folder\n"
      "  quellar tones --list [--config DIR]\n"
      "                        the per-tone readings the history keeps: time, kind of moment\n"
      "                        (start, resync, hourly, daily, pinned) and name\n"
      "  quellar tones [--kind snr|qln|hlog|bits] [--at T | --diff T1 T2] [--format json|csv]\n"
      "               [--config DIR]\n"
      "                        one stored reading (T: a time as listed, first or latest; the\n"
      "                        latest by default), or the difference T2 minus T1 with, in JSON,\n"
      "                        the tone ranges that changed beyond the alert page's thresholds\n"
      "  quellar parse [--format broadcom|thomson|phx] [--kind KIND] FILE...\n"
      "                        show, as JSON, what Quellar reads from saved modem outputs: the\n"
      "                        statistics, the per-tone tables and the other outputs; KIND is\n"
      "                        stats, bits, snr, qln, hlog, vendor, version, linediag, vectoring,\n"
      "                        uptime or pbparams (else each file's kind and layout are\n"
      "                        recognised from its content)\n"
      "  quellar parse --traffic IFACE FILE\n"
      "                        the byte counters of interface IFACE in a saved ifconfig,\n"
      "                        /proc/net/dev or Thomson interface list output, as JSON\n"
      "  quellar --help, -h    this text\n"
      "  quellar --version     the version\n"
      "\n"
      "--config DIR           the configuration folder (default: $HOME/.quellar)\n"
      "Exit codes: 0 done; 1 a headless run failed (no sample brought line statistics, another\n"
      "copy already runs, ...); 2 a usage error or unusable input; 3 no modem is configured.\n");
}

// The two adjacent string literals join at compile time, so QUELLAR_VERSION must expand to a
// string literal.
QString VersionText() { return QStringLiteral("Quellar v" QUELLAR_VERSION); }

CommandLine ReadCommandLine(const QStringList &args) {
  using Front = CommandLine::Front;
  CommandLine c;
  // Only the very first word is looked at; nothing after "parse" is read or checked here, so no
  // usage error can come from this path.
  if (!args.isEmpty() && args.first() == u"parse") {
    c.front = Front::Parse;
    return c;
  }
  // Later calls do nothing once an error is set, so the message always names the earliest problem
  // found.
  const auto fail = [&c](const QString &text) {
    if (c.error.isEmpty()) c.error = text;
  };
  // Returns true whenever the word is --config in either form, even when the value is missing or
  // empty (then it only records the error), so the option is never mistaken for a stray word. A
  // value is made absolute against the current folder, cleaned and given a trailing "/":
  // "cfg/../q" run from /home/u gives "/home/u/q/".
  const auto takeConfig = [&c, &fail](const QStringList &words, int &i) {
    QString value;
    bool missing = false;
    if (!TakeValue(words, i, QStringLiteral("--config"), &value, &missing)) return false;
    if (missing || value.isEmpty())
      fail(QStringLiteral("--config takes a folder"));
    else
      c.configDir = QDir::cleanPath(QFileInfo(value).absoluteFilePath()) + u'/';
    return true;
  };

  // `quellar [--config DIR] config WORD...`: every other word belongs to the config command,
  // so a value may be anything (a negative number, a word that looks like an option).
  {
    int first = 0;
    // A leading --config moves first past itself and its value: "--config D config set ..." gives
    // first 2, "--config=D config ..." gives first 1.
    if (takeConfig(args, first)) ++first;
    if (first < args.size() && args[first] == u"config") {
      c.front = Front::Config;
      // A --config after the command word is taken too, so it may stand anywhere; every other
      // word, even one starting with "-", goes to the list in order.
      for (int i = first + 1; i < args.size(); ++i)
        if (!takeConfig(args, i)) c.configWords << args[i];
      return c;
    }
    if (first < args.size() && args[first] == u"tones") {
      c.front = Front::Tones;
      for (int i = first + 1; i < args.size(); ++i)
        if (!takeConfig(args, i)) c.toneWords << args[i];
      return c;
    }
    // Neither command was named, so whatever the leading --config set or complained about is
    // dropped. The scan below reads that word again, which avoids a doubled error.
    c.configDir.clear();
    c.error.clear();
  }

  // Window stands for "nothing chosen yet". choose accepts any first front and the same front
  // again, and fails only when a second, different front is named, as in "--headless
  // --show-settings".
  Front chosen = Front::Window;
  bool samplesGiven = false;
  bool configGiven = false;
  const auto choose = [&](Front front, const QString &word) {
    if (chosen != Front::Window && chosen != front)
      fail(word + QStringLiteral(" does not go with the other command given"));
    chosen = front;
  };

  for (int i = 0; i < args.size(); ++i) {
    const QString &w = args[i];
    QString value;
    bool missing = false;
    // Help and version return at once without reading later words; an error already recorded from
    // earlier words stays in c.error.
    if (w == u"--help" || w == u"-h") {
      c.front = Front::Help;
      return c;
    }
    if (w == u"--version") {
      c.front = Front::Version;
      return c;
    }
    if (w == u"--headless") {
      choose(Front::Headless, w);
    } else if (w == u"--show-settings") {
      choose(Front::ShowSettings, w);
    } else if (w == u"--modem-configured") {
      choose(Front::ModemConfigured, w);
    } else if (w == u"--accept-host-key") {
      choose(Front::AcceptHostKey, w);
    } else if (w == u"--demo") {
      c.demo = true;
    } else if (w == u"--print-summary") {
      c.printSummary = true;
    } else if (TakeValue(args, i, QStringLiteral("--samples"), &value, &missing)) {
      bool ok = false;
      c.samples = value.toInt(&ok);
      samplesGiven = true;
      if (missing || !ok || c.samples < 1) fail(QStringLiteral("--samples takes a whole number of at least 1"));
    } else if (takeConfig(args, i)) {
      configGiven = true;
    } else if (IsWindowWord(w)) {
      c.windowWords << w;
    } else if (w.startsWith(u'-')) {
      fail(QStringLiteral("unknown option \"%1\"").arg(w));
    } else {
      fail(QStringLiteral("unknown word \"%1\"").arg(w));
    }
  }

  // These checks run after the whole scan, so word order does not matter: "--print-summary
  // --headless" is accepted.
  c.front = chosen;
  if (chosen != Front::Headless && (samplesGiven || c.printSummary))
    fail(QStringLiteral("--samples and --print-summary go with --headless"));
  if (chosen != Front::Window && !c.windowWords.isEmpty())
    fail(QStringLiteral("\"%1\" is a word for the window").arg(c.windowWords.first()));
  // --demo goes only with the window or the headless front.
  if (c.demo && (chosen == Front::ShowSettings || chosen == Front::ModemConfigured || chosen == Front::AcceptHostKey))
    fail(QStringLiteral("--demo does not go with --show-settings, --modem-configured or --accept-host-key"));
  if (c.demo && configGiven)
    fail(QStringLiteral("--demo uses a throw-away configuration of its own; --config does not go with it"));
  return c;
}

}  // namespace quellar::app
