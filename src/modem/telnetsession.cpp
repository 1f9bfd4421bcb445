#include "modem/telnetsession.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quellar {

void TelnetState::LoadCustomCommands(const CustomCommandPage &page, bool sendNowPending) {
  CustomCommand = page.Command;
  CustomSchedule = page.Include;
  if (!sendNowPending)
    for (OccasionBoxes &boxes : CustomSchedule) boxes[ocSendNow] = false;
}

namespace {

constexpr int kLoginWaitMs = 3000;     // connection, first prompt, each login answer
constexpr int kPasswordWaitMs = 2000;  // the prompt after the password ...
constexpr int kPasswordRetryMs = 1000;  // ... and after one more empty line
constexpr int kCommandPhaseMs = 15000;  // all commands of one sample together
// A tweak command has no budget of its own in the dialogue; it gets the same as a sample.
constexpr int kTweakMs = kCommandPhaseMs;
constexpr int kLastScriptRowMs = 10;   // the last script row is not answered by a prompt
constexpr int kSettleMs = 200;         // for the rest of a banner that stopped short of its prompt
constexpr int kDisconnectAttempts = 5;
constexpr int kDisconnectWaitMs = 50;

// The pauses the modems need between the steps of a login and before long outputs.
constexpr int kBeforeLoginNameMs = 50;
constexpr int kBeforeShellMs = 100;
constexpr int kBeforeCommandsMs = 50;
constexpr int kAroundStatsMs = 100;
constexpr int kHg622PauseMs = 50;

// How a command's output is known to be complete. "Long" and "Traffic" guard against a
// prompt character that turns up early in the echo or the first lines.
enum class Completion { Prompt, Long, Traffic, GInp };

// When a wait is over: the first occurrence of one of the markers lies at 1-based position
// `minPos` or later and at least `minLength` characters have arrived.
struct Until {
  std::vector<QByteArray> markers;
  qsizetype minPos = 1;
  qsizetype minLength = 0;
  bool anyCase = false;  // markers are lower case and matched in any case
};

Until AnyOf(std::initializer_list<QByteArray> markers) { return Until{markers}; }

Until ForCommand(const QByteArray &prompt, Completion completion) {
  switch (completion) {
    case Completion::Long:
      return Until{{prompt}, 401, 501};
    case Completion::Traffic:
      return Until{{prompt}, 101, 101};
    case Completion::GInp:
      return Until{{prompt}, 11, 0};
    case Completion::Prompt:
      break;
  }
  return Until{{prompt}};
}

// "#" wins over "$", "$" over ">".
QByteArray ChoosePrompt(const QByteArray &text) {
  if (text.contains('#')) return "#";
  if (text.contains('$')) return "$";
  return ">";
}

class Dialogue {
 public:
  Dialogue(TelnetState &state, ModemTransport &link, const Clock &clock, const MessageSink &log)
      : s_(state), link_(link), clock_(clock), log_(log) {}

  void Run() {
    s_.Prompt.clear();
    if (Login()) {
      if (s_.Mode == smTweak)
        Tweak();
      else
        Sample();
    }
    s_.ReceiveBuffer = Text();
    s_.Prompt = QString::fromLatin1(prompt_);
  }

 private:
  enum class Step { Done, TimedOut, Failed };

  int64_t After(int ms) const { return clock_.SteadyMs() + ms; }
  QString Text() const { return QString::fromLatin1(buf_); }

  // Empties the buffer, then sends the text and CR LF.
  bool SendLine(const QString &text) {
    buf_.clear();
    return link_.Send(text.toUtf8() + "\r\n");
  }

  // Collects text until `until` holds; false when the deadline passes first, the connection
  // ends (no more text can come) or the output outgrows its cap.
  bool Wait(const Until &until, int64_t deadline) {
    std::vector<qsizetype> first(until.markers.size(), -1);
    qsizetype scanned = 0;  // text before this was searched already
    LinkStatus status = LinkStatus::Ok;
    for (;;) {
      qsizetype earliest = -1;
      for (size_t i = 0; i < until.markers.size(); ++i) {
        const QByteArray &marker = until.markers[i];
        if (first[i] < 0 && !marker.isEmpty()) {
          const qsizetype from = std::max<qsizetype>(0, scanned - marker.size() + 1);
          const qsizetype at = until.anyCase ? buf_.mid(from).toLower().indexOf(marker)
                                             : buf_.indexOf(marker, from) - from;
          if (at >= 0) first[i] = from + at;
        }
        if (first[i] >= 0 && (earliest < 0 || first[i] < earliest)) earliest = first[i];
      }
      scanned = buf_.size();
      if (earliest >= 0 && earliest + 1 >= until.minPos && buf_.size() >= until.minLength)
        return true;
      if (status == LinkStatus::Closed || status == LinkStatus::Failed) {
        ReportLostConnection();
        return false;
      }
      if (buf_.size() > kMaxOutputBytes) {
        log_(QStringLiteral("The modem/router printed more than 1 MiB without its prompt; "
                            "that output was abandoned"));
        return false;
      }
      if (clock_.SteadyMs() >= deadline) return false;
      status = link_.Receive(buf_, deadline);
    }
  }

  // A modem prints its prompt last and then waits for input. When a login wait ends on a
  // prompt character that is not at the end of the text (the time of day in a BusyBox banner,
  // say), the rest is still on its way: take it before the prompt is chosen from the text.
  void SettleAtPrompt(QByteArrayView promptChars) {
    const int64_t until = After(kSettleMs);
    auto atPrompt = [&] {
      const QByteArray text = buf_.trimmed();
      return !text.isEmpty() && promptChars.contains(text.back());
    };
    while (!atPrompt() && buf_.size() <= kMaxOutputBytes && clock_.SteadyMs() < until &&
           link_.Receive(buf_, until) == LinkStatus::Ok) {
    }
  }

  void ReportLostConnection() {
    if (lossReported_) return;
    lossReported_ = true;
    log_(QStringLiteral("Telnet connection lost: ") + link_.ErrorText());
  }

  // One command step of the command phase, measured against the one deadline in force.
  Step Command(const QString &command, Completion completion) {
    if (!SendLine(command)) return Step::Failed;
    return Wait(ForCommand(prompt_, completion), deadline_) ? Step::Done : Step::TimedOut;
  }

  void CloseSession() {
    int attempts = 0;
    do {
      ++attempts;
      link_.Disconnect(kDisconnectWaitMs);
    } while (link_.IsConnected() && attempts < kDisconnectAttempts);
    if (link_.IsConnected())
      log_(QStringLiteral("Unable to disconnect telnet session after %1 attempts").arg(attempts));
    else if (attempts > 1)
      log_(QStringLiteral("%1 attempts needed to disconnect telnet session").arg(attempts));
  }

  // The ends of a session after login.
  void End(SessionResult result) {
    CloseSession();
    s_.Result = result;
  }
  void TimeOut(const QString &message, SessionResult result = ev::TelnetTimeout) {
    log_(message);
    End(result);
  }

  bool Fail(SessionResult result) {
    End(result);
    return false;
  }

  // Login ------------------------------------------------------------------------------------

  bool Login() {
    const LoginDetails &login = s_.Login;
    buf_.clear();
    if (!link_.Connect(login.Host, login.Port)) {
      log_(link_.ErrorText());
      s_.Result = ev::ExceptionDuringLogin;
      return false;
    }
    if (!link_.WaitConnected(After(kLoginWaitMs))) {
      // A transport that logs in by itself says why it did not get in; a wrong login is the
      // same result as a password the modem's own prompt refused.
      if (link_.LogsIn() && !link_.ErrorText().isEmpty()) log_(link_.ErrorText());
      s_.Result = link_.Refusal() == TransportRefusal::WrongLogin ? ev::IncorrectLogin : ev::UnableToLogin;
      return false;
    }
    const bool greeted = Wait(AnyOf({"#", "$", ">", ":"}), After(kLoginWaitMs));
    if (greeted) SettleAtPrompt("#$>:");
    if (s_.IsHG622) {
      if (!Hg622Workaround()) return false;
    } else if (!greeted) {
      return Fail(ev::UnableToLogin);
    }

    link_.Pause(kBeforeLoginNameMs);
    // The transport has used the login name and password already when it logs in itself.
    const bool typeLogin = !link_.LogsIn();
    if (typeLogin && !login.LoginName.isEmpty()) {
      if (!SendLine(login.LoginName)) {
        log_(QStringLiteral("Error sending the login username"));
        s_.Result = ev::UnableToLogin;
        return false;
      }
      if (!Wait(AnyOf({"assw"}), After(kLoginWaitMs))) {
        CloseSession();
        log_(QStringLiteral("No response to login user name."));
        s_.Result = ev::UnableToLogin;
        return false;
      }
    }
    if (typeLogin && !login.Password.isEmpty()) {
      if (!SendLine(login.Password)) {
        CloseSession();
        log_(QStringLiteral("Error sending the login password"));
        s_.Result = ev::UnableToLogin;
        return false;
      }
      const Until prompt = AnyOf({"#", "$", ">"});
      // Some modems show their prompt only after one more line.
      if (!Wait(prompt, After(kPasswordWaitMs)) &&
          !(link_.Send("\r\n") && Wait(prompt, After(kPasswordRetryMs))))
        return Fail(ev::IncorrectLogin);
      SettleAtPrompt("#$>");
    }

    const bool script = login.UseScript && !login.IsThomson;
    const bool shell = login.UseShell && !login.IsThomson && !login.UseScript;
    if (!shell) prompt_ = ChoosePrompt(buf_);
    const QByteArray loginTail = buf_;
    buf_.clear();
    if (script) return RunScript(loginTail);
    if (shell) return EnterShell();
    return true;
  }

  // Some Huawei modems ignore the first login after connecting; a dummy line brings the
  // real login prompt.
  bool Hg622Workaround() {
    link_.Pause(kHg622PauseMs);
    const int64_t deadline = After(kLoginWaitMs);
    if (!SendLine(QStringLiteral("xxxxxxxx"))) {
      CloseSession();
      log_(QStringLiteral("Error running the HG622 workaround"));
      s_.Result = kHg622WorkaroundFailed;
      return false;
    }
    Until loginPrompt = AnyOf({"login", "username"});
    loginPrompt.anyCase = true;
    return Wait(loginPrompt, deadline) || Fail(kHg622WorkaroundFailed);
  }

  // The special login: rows 3 to 10 of the script are commands, each answered by the prompt
  // of the next row (or a root prompt "#"); the last command must leave us at "#".
  bool RunScript(const QByteArray &loginTail) {
    const LoginDetails &login = s_.Login;
    if (login.ScriptDelay) link_.Pause(login.ScriptDelayMs);
    bool ran = false;
    for (int row = 3; row <= kScriptRows; ++row) {
      const QString &response = login.Response[row - 1];
      if (response.isEmpty()) break;
      const int64_t deadline = After(kLoginWaitMs);
      if (!SendLine(response)) {
        s_.ErrorText = QStringLiteral("Error during response number %1").arg(row);
        return Fail(ev::SpecialLoginFailed);
      }
      if (row == kScriptRows)
        Wait(Until{}, After(kLastScriptRowMs));  // nothing to wait for: take what came
      else if (!Wait(AnyOf({login.Prompt[row].toUtf8(), "#"}), deadline))
        return Fail(ev::UnableToLogin);
      s_.ScriptResponse = Text();
      ran = true;
    }
    prompt_ = "#";
    // A script without commands ends where the password left us.
    return (ran ? buf_ : loginTail).contains('#') || Fail(ev::UnableToLogin);
  }

  bool EnterShell() {
    link_.Pause(kBeforeShellMs);
    if (!SendLine(s_.Login.ShellCommand) || !Wait(AnyOf({"#", "$", ">"}), After(kLoginWaitMs)))
      return Fail(ev::SecondStageLoginFailed);
    SettleAtPrompt("#$>");
    prompt_ = ChoosePrompt(buf_);
    return true;
  }

  // Commands ---------------------------------------------------------------------------------

  // Sends, once per session, every custom command whose occasion boxes `due` accepts.
  // False when a time-out ended the session.
  template <typename Due>
  bool SendCustomCommands(Due due) {
    for (int j = 0; j < kCustomCommandCount; ++j) {
      if (customSent_[j] || !due(s_.CustomSchedule[j])) continue;
      customSent_[j] = true;
      switch (Command(s_.CustomCommand[j], Completion::Prompt)) {
        case Step::Done:
          s_.CustomOutput[j] = Text();
          break;
        case Step::TimedOut:
          TimeOut(QStringLiteral("Timeout while processing custom commands"));
          return false;
        case Step::Failed:
          s_.CustomOutput[j] = QStringLiteral("Command number %1 failed").arg(j + 1);
          break;
      }
      s_.CustomOutputPresent = true;
    }
    return true;
  }

  bool SendCustomCommandsFor(CustomOccasion occasion) {
    return SendCustomCommands([occasion](const OccasionBoxes &boxes) { return boxes[occasion]; });
  }

  // A command whose text goes to `output`; false when the session ended. On an error the
  // session ends with `errorCode`, and `output` becomes `onError` when one is given.
  bool Collect(const QString &command, Completion completion, QString &output,
               const char *timeoutMessage, SessionResult errorCode,
               const char *onError = nullptr, SessionResult timeoutCode = ev::TelnetTimeout) {
    switch (Command(command, completion)) {
      case Step::Done:
        output = Text();
        return true;
      case Step::TimedOut:
        TimeOut(QString::fromLatin1(timeoutMessage), timeoutCode);
        return false;
      case Step::Failed:
        if (onError) output = QString::fromLatin1(onError);
        End(errorCode);
        return false;
    }
    return false;
  }

  void Sample() {
    const CommandSet &c = s_.Commands;
    const bool thomson = s_.Login.IsThomson;
    link_.Pause(kBeforeCommandsMs);
    deadline_ = After(kCommandPhaseMs);
    buf_.clear();

    // Occasion 3 ("When DSL connection is down") belongs to the line-down branch below.
    const bool ok = SendCustomCommands([this](const OccasionBoxes &boxes) {
      for (CustomOccasion k : {ocStartOfRecording, ocAfterResync, ocBeforeClosing, ocEvery, ocSendNow})
        if (s_.CustomTrigger[k] && boxes[k]) return true;
      return false;
    });
    if (!ok) return;

    link_.Pause(kAroundStatsMs);
    if (!Collect(c.StatsCommand, Completion::Long, s_.StatsOutput, "Timeout while retrieving stats",
                 ev::NoStatsReceived, nullptr, ev::NoStatsReceived))
      return;
    link_.Pause(kAroundStatsMs);

    // Thomson statistics never say "Showtime": a complete one means the line is up.
    if (!thomson && !s_.StatsOutput.contains(QLatin1String("Showtime"))) {
      if (!SendCustomCommandsFor(ocLineDown)) return;
      s_.LineWasDown = true;
      return End(ev::NoDslConnection);
    }
    if (s_.LineWasDown) {
      s_.LineWasDown = false;
      if (!SendCustomCommandsFor(ocAfterResync)) return;
    }
    if (thomson && !Collect(c.GinpCommand, Completion::GInp, s_.GinpOutput,
                            "Timeout while retrieving stats", ev::NoStatsReceived, nullptr,
                            ev::NoStatsReceived))
      return;

    if (c.DoBitloading) {
      // An empty line first, so the long output starts after a fresh prompt.
      Step step = Command(QString(), Completion::Prompt);
      if (step == Step::Done) step = Command(c.BitsCommand, Completion::Long);
      if (step == Step::TimedOut)
        return TimeOut(QStringLiteral("Timeout while collecting bitloading data"));
      if (step == Step::Failed) return End(ev::NoBitloadingData);
      s_.BitsOutput = Text();
    }
    if (c.MonitorTraffic &&
        !Collect(c.TrafficCommand, Completion::Traffic, s_.TrafficOutput,
                 "Timeout while collecting traffic data", ev::NoTrafficData, "blank"))
      return;
    if (thomson) {
      // The other commands belong to the Broadcom-style tools.
      s_.Result = ev::None;
      CloseSession();
      s_.VersionOutput = s_.VendorOutput = QStringLiteral("Not reported");
      return;
    }

    if (c.DoSNRpertone &&
        !Collect(c.SnrCommand, Completion::Long, s_.SnrOutput,
                 "Timeout while collecting SNR per tone", ev::NoSnrPerToneData))
      return;
    if (c.DoQLN && !s_.QlnCollected) {
      if (!Collect(c.QlnCommand, Completion::Long, s_.QlnOutput, "Timeout while collecting QLN data",
                   ev::NoQlnData))
        return;
      s_.QlnCollected = true;
    }
    if (c.DoHlog && !s_.HlogCollected) {
      if (!Collect(c.HlogCommand, Completion::Long, s_.HlogOutput,
                   "Timeout while collecting HLog data", ev::NoHlogData))
        return;
      s_.HlogCollected = true;
    }
    // Band parameters exist on VDSL2 lines; while the mode is unknown they tell it.
    if ((s_.ModeClass == -1 || s_.ModeClass == 2) &&
        !Collect(c.PbParamsCommand, Completion::Prompt, s_.PbParamsOutput,
                 "Timeout while collecting pbParams data", ev::NoPbParamsData, "blank"))
      return;
    const bool adsl = s_.ModeClass == 0 || s_.ModeClass == 1 ||
                      (s_.ModeClass == -1 && !s_.PbParamsOutput.contains(QLatin1String("Discovery")));
    if (c.DoSignalAttn && adsl) {
      switch (Command(c.LinediagCommand, Completion::Long)) {
        case Step::Done:
          s_.LinediagOutput = Text();
          break;
        case Step::TimedOut:
          return TimeOut(QStringLiteral("Timeout while collecting signal attn data"));
        case Step::Failed:
          CloseSession();
          log_(QStringLiteral("Unknown error while collecting signal attenuation"));
          // The statistics and tables read so far are good: the sample goes on with them.
          s_.Result = ev::None;
          return;
      }
    }
    const QString notMonitored = QStringLiteral("Not monitored");
    if (!c.DoVendor)
      s_.VendorOutput = notMonitored;
    else if (!Collect(c.VendorCommand, Completion::Prompt, s_.VendorOutput,
                      "Timeout while collecting vendor data", ev::NoVendorData, "blank"))
      return;
    if (!c.DoVectoring)
      s_.VectoringOutput = notMonitored;
    else if (!Collect(c.VectoringCommand, Completion::Prompt, s_.VectoringOutput,
                      "Timeout while collecting vectoring data", kNoVectoringData, "blank"))
      return;
    if (!c.DoSysuptime)
      s_.UptimeOutput = notMonitored;
    else if (!Collect(c.UptimeCommand, Completion::Prompt, s_.UptimeOutput,
                      "Timeout while collecting system uptime", ev::NoUptimeData, "Unknown"))
      return;
    if (!c.DoFirmware) {
      s_.VersionOutput = notMonitored;
    } else {
      switch (Command(c.VersionCommand, Completion::Prompt)) {
        case Step::Done:
          s_.VersionOutput = Text();
          break;
        case Step::TimedOut:
          return TimeOut(QStringLiteral("Timeout while collecting firmware version"));
        case Step::Failed:  // the firmware text is a nicety: the sample stands without it
          s_.VersionOutput = QStringLiteral("Unknown");
          break;
      }
    }
    End(ev::None);
  }

  void Tweak() {
    link_.Pause(kBeforeCommandsMs);
    deadline_ = After(kTweakMs);
    switch (Command(s_.TweakCommand, Completion::Prompt)) {
      case Step::Done:
        s_.Result = ev::None;
        break;
      case Step::TimedOut:
        CloseSession();
        log_(QStringLiteral("Timeout while processing advanced tweaks"));
        s_.Result = ev::TelnetTimeout;
        return;
      case Step::Failed:
        s_.Result = ev::AdvancedTweakFailed;
        break;
    }
    CloseSession();
  }

  TelnetState &s_;
  ModemTransport &link_;
  const Clock &clock_;
  const MessageSink &log_;
  QByteArray buf_;  // ReceiveBuffer: the bytes as received, one character per byte
  QByteArray prompt_;
  int64_t deadline_ = 0;
  bool lossReported_ = false;
  std::array<bool, kCustomCommandCount> customSent_{};
};

}  // namespace

SessionResult RunTelnetSession(TelnetState &state, ModemTransport &link, const Clock &clock,
                               const MessageSink &logMessage) {
  Dialogue(state, link, clock, logMessage).Run();
  return state.Result;
}

}  // namespace quellar
