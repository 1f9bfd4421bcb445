// The telnet dialogue against scripted modems in virtual time: login styles and their
// failures, the command phase with its one deadline, outputs and their keep rules, custom
// commands, tweaks and disconnecting.
#include <gmock/gmock.h>

#include <QMap>
#include <QSet>

#include "modem/commandset.h"
#include "modem/telnetsession.h"
#include "support/testsupport.h"
#include "telnet_scriptedlink.h"
#include "telnet_testcommands.h"

namespace quellar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Fixture text is converted to Latin-1 bytes, as the scripted modem sends bytes.
QByteArray Fixture(const char *path) { return ReadFixture(QLatin1String(path)).toLatin1(); }

// A per-tone table as the Broadcom tools print it: long enough for the "long" completion.
QByteArray ToneTable(const char *title) {
  QByteArray t = QByteArray(title) + "\r\n";
  // Rows 0–9 take 10 bytes each and rows 10–63 take 11, so the table is 694 bytes plus its title
  // line.
  for (int tone = 0; tone < 64; ++tone) t += "   " + QByteArray::number(tone) + "\t\t12\r\n";
  return t;
}

// A Broadcom-style modem: "Login: ", "Password: ", the vendor CLI, "sh" into a BusyBox shell
// with the prompt "# ". Each command is echoed and answered with its output and the prompt.
struct FakeBroadcom {
  QByteArray user = "admin";
  QByteArray password = "s3cret";
  QByteArray afterLogin = "\r\n\r\nATP>";
  QByteArray prompt = "\r\n# ";
  QMap<QByteArray, QByteArray> outputs{
      {"xdslcmd info --stats", Fixture("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt")},
      {"xdslcmd info --Bits", ToneTable("Tone number      Bit Allocation")},
      {"xdslcmd info --SNR", ToneTable("Tone number      SNR")},
      {"xdslcmd info --QLN", ToneTable("Tone number      QLN")},
      {"xdslcmd info --Hlog", ToneTable("Tone number      Hlog")},
      {"xdslcmd info --linediag", ToneTable("Line diagnostics")},
      {"xdslcmd info --pbParams", Fixture("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt")},
      {"ifconfig", Fixture("traffic/zyxel-vmg1312-b10d-ifconfig-zyxelprometheus.txt")},
      {"xdslcmd info --vendor", "ChipSet Vendor Id:\tBDCM:0xa41b"},
      {"xdslcmd info --vectoring", Fixture("broadcom-misc/netgear-d7000-xdslctl-info-vectoring-unconfigured-ancistrus16.txt")},
      {"cat /proc/uptime", "279967.52 270012.33"},
      {"xdslcmd --version", "xdslcmd version - 1.0"},
  };
  QSet<QByteArray> silentOn;  // lines that get no answer at all
  QSet<QByteArray> hangUpOn;  // lines after which the modem closes the connection
  int commandDelayMs = 0;     // how long each command takes to answer

  // The hang-up and silence sets are checked first, so they also override the login lines. Any
  // other line is echoed with its output, which is empty for unknown lines such as "" or "echo
  // down", followed by the prompt. For example, "echo down" yields "echo down\r\n\r\n# ".
  ScriptedModem::Reply operator()(const QByteArray &line) const {
    if (hangUpOn.contains(line)) return {line + "\r\n", 0, true};
    if (silentOn.contains(line)) return {};
    if (line == user) return {line + "\r\nPassword: "};
    if (line == password) return {afterLogin};
    if (line == "sh")
      return {"sh\r\n\r\nBusyBox v1.9.1 built-in shell (ash)\r\nEnter 'help' for a list of "
              "built-in commands.\r\n" + prompt};
    // Only command answers are delayed; login and shell replies arrive at once.
    return {line + "\r\n" + outputs.value(line) + prompt, commandDelayMs};
  }
};

class DialogueTest : public ::testing::Test {
 public:
  // Tests that loop over cases call Reset again to get back to this same starting point.
  DialogueTest() { Reset(); }

  // A Broadcom modem behind a login and a shell, every item monitored.
  void Reset() {
    modem = ScriptedModem();
    fake = FakeBroadcom();
    state = TelnetState();
    modem.banner = "BCM963381 Broadband Router\r\nLogin: ";
    // Calls fake through this, so changes a test makes to fake after Reset still take effect.
    modem.answer = [this](const QByteArray &line) { return fake(line); };
    state.Login.Host = QStringLiteral("192.168.1.1");
    state.Login.LoginName = QStringLiteral("admin");
    state.Login.Password = QStringLiteral("s3cret");
    state.Login.UseShell = true;
    state.Login.ShellCommand = QStringLiteral("sh");
    state.Commands = AllCommands(QStringLiteral("xdslcmd"));
  }

  // Lines and messages are cleared so each run's checks see only its own traffic. elapsed is
  // measured on the scripted modem's virtual clock.
  SessionResult Run() {
    modem.lines.clear();
    messages.clear();
    const int64_t start = modem.Now();
    ScriptedLink link(modem);
    // A new ScriptedLink is built per run over the same modem, whose settings persist between
    // runs.
    RunTelnetSession(state, link, modem.clock, [this](const QString &m) { messages << m; });
    elapsed = modem.Now() - start;
    return state.Result;
  }

  // The lines sent after login (the login name, password and shell command come first).
  QList<QByteArray> Commands() const { return modem.lines.mid(3); }

  ScriptedModem modem;
  FakeBroadcom fake;
  TelnetState state;
  QStringList messages;
  int64_t elapsed = 0;
};

// Pauses of a shell login and a sample, and the one disconnect attempt, in virtual ms.
constexpr int64_t kShellLoginPauses = 50 + 100;
// For a full shell sample that disconnects on the first try, this gives 150 + 250 + 50 = 450
// virtual ms.
constexpr int64_t kSamplePauses = 50 + 100 + 100;
constexpr int64_t kDisconnect = 50;

TEST_F(DialogueTest, FullSampleSendsEveryCommandInOrderAndKeepsEachOutput) {
  ASSERT_EQ(Run(), ev::None) << messages.join('\n').toStdString();
  // The empty line sent right after the statistics command is part of the expected order.
  EXPECT_THAT(modem.lines,
              ElementsAre("admin", "s3cret", "sh", "xdslcmd info --stats", "", "xdslcmd info --Bits",
                          "ifconfig", "xdslcmd info --SNR", "xdslcmd info --QLN",
                          "xdslcmd info --Hlog", "xdslcmd info --pbParams", "xdslcmd info --vendor",
                          "xdslcmd info --vectoring", "cat /proc/uptime", "xdslcmd --version"));
  EXPECT_EQ(state.Prompt, "#");
  // Each output is the echo, the command's text and the prompt, every byte kept.
  EXPECT_EQ(state.StatsOutput.toLatin1(),
            "xdslcmd info --stats\r\n" + fake.outputs["xdslcmd info --stats"] + "\r\n# ");
  EXPECT_TRUE(state.BitsOutput.startsWith("xdslcmd info --Bits\r\nTone number      Bit Allocation"));
  EXPECT_THAT(state.TrafficOutput.toStdString(), HasSubstr("ppp2.3"));
  EXPECT_THAT(state.PbParamsOutput.toStdString(), HasSubstr("Discovery"));
  EXPECT_EQ(state.UptimeOutput, "cat /proc/uptime\r\n279967.52 270012.33\r\n# ");
  EXPECT_TRUE(state.QlnCollected && state.HlogCollected);
  EXPECT_THAT(messages, IsEmpty());
  // A modem that answers at once costs the prescribed pauses and nothing more.
  EXPECT_EQ(elapsed, kShellLoginPauses + kSamplePauses + kDisconnect);
  EXPECT_EQ(modem.pausedMs, kShellLoginPauses + kSamplePauses);
}

TEST_F(DialogueTest, ItemsSwitchedOffAreMarkedOrKeepTheirPreviousText) {
  MonitorItems off;
  off.DoBitloading = off.DoFirmware = off.DoVendor = off.DoSysuptime = off.DoVectoring = false;
  // Assigns only the MonitorItems base part of Commands, leaving its other settings as they were.
  static_cast<MonitorItems &>(state.Commands) = off;
  state.Commands.MonitorTraffic = false;
  state.ModeClass = 0;  // ADSL: no band parameters
  // Outputs whose commands are switched off must keep these earlier texts, while the four items
  // below are overwritten with "Not monitored".
  for (QString *kept : {&state.BitsOutput, &state.TrafficOutput, &state.SnrOutput, &state.QlnOutput,
                        &state.HlogOutput, &state.PbParamsOutput, &state.LinediagOutput})
    *kept = QStringLiteral("earlier");

  ASSERT_EQ(Run(), ev::None);
  EXPECT_THAT(Commands(), ElementsAre("xdslcmd info --stats"));
  for (const QString &kept : {state.BitsOutput, state.TrafficOutput, state.SnrOutput, state.QlnOutput,
                              state.HlogOutput, state.PbParamsOutput, state.LinediagOutput})
    EXPECT_EQ(kept, "earlier");
  for (const QString &marked :
       {state.VendorOutput, state.VectoringOutput, state.UptimeOutput, state.VersionOutput})
    EXPECT_EQ(marked, "Not monitored");
}

TEST_F(DialogueTest, WithoutLoginThePromptIsChosenFromTheBanner) {
  struct Case {
    QByteArray banner;
    const char *prompt;
  };
  // In each case the expected prompt is the banner's last non-space character.
  for (const Case &c : {Case{"BusyBox\r\nrouter $ # ", "#"}, Case{"router> $ ", "$"},
                        Case{"router> ", ">"}}) {
    SCOPED_TRACE(c.banner.toStdString());
    state.Login.LoginName.clear();
    state.Login.Password.clear();
    state.Login.UseShell = false;
    modem.banner = c.banner;
    // The fake answers commands with the same prompt, so the command phase can find it.
    fake.prompt = QByteArray("\r\n") + c.prompt + " ";
    EXPECT_EQ(Run(), ev::None);
    EXPECT_EQ(state.Prompt, c.prompt);
    // With no login name and no shell, the first line sent is already the statistics command.
    EXPECT_EQ(modem.lines.first(), "xdslcmd info --stats");
  }
}

TEST_F(DialogueTest, LoginFailuresEndWithTheirResultAfterTheirDeadline) {
  struct Case {
    const char *name;
    std::function<void(DialogueTest &)> setUp;
    SessionResult result;
    QStringList messages;
    int64_t elapsed;
  };
  const QString lost = QStringLiteral("Telnet connection lost: Connection closed by the modem/router");
  // Elapsed times are built from the parts the session spends: for example, no password prompt
  // costs 50 pause + 3000 wait + 50 disconnect = 3100 ms. A close by the modem costs the 50 ms
  // pause only, with no disconnect attempt.
  const std::vector<Case> cases = {
      {"refused", [](DialogueTest &t) { t.modem.refuse = true; }, ev::UnableToLogin, {}, 0},
      {"connect never answered", [](DialogueTest &t) { t.modem.neverConnects = true; },
       ev::UnableToLogin, {}, 3000},
      {"unusable address", [](DialogueTest &t) { t.modem.badAddress = true; },
       ev::ExceptionDuringLogin, {"Invalid modem/router address"}, 0},
      {"silent modem", [](DialogueTest &t) { t.modem.banner.clear(); }, ev::UnableToLogin, {},
       3000 + kDisconnect},
      {"no password prompt", [](DialogueTest &t) { t.fake.silentOn << "admin"; }, ev::UnableToLogin,
       {"No response to login user name."}, 50 + 3000 + kDisconnect},
      {"closed after the user name", [](DialogueTest &t) { t.fake.hangUpOn << "admin"; },
       ev::UnableToLogin, {lost, "No response to login user name."}, 50},
      {"wrong password", [](DialogueTest &t) { t.fake.silentOn << "s3cret" << ""; },
       ev::IncorrectLogin, {}, 50 + 2000 + 1000 + kDisconnect},
      {"password refused with a close", [](DialogueTest &t) { t.fake.hangUpOn << "s3cret"; },
       ev::IncorrectLogin, {lost}, 50},
      {"password send fails", [](DialogueTest &t) { t.modem.brokenOn << "s3cret"; },
       ev::UnableToLogin, {"Error sending the login password"}, 50},
      {"no shell prompt", [](DialogueTest &t) { t.fake.silentOn << "sh"; },
       ev::SecondStageLoginFailed, {}, kShellLoginPauses + 3000 + kDisconnect},
      {"HG622 workaround unanswered",
       [](DialogueTest &t) {
         t.state.IsHG622 = true;
         t.modem.banner.clear();
         t.fake.silentOn << "xxxxxxxx";
       },
       kHg622WorkaroundFailed, {}, 3000 + 50 + 3000 + kDisconnect},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Reset restores the defaults, since each setUp changes the modem or the fake.
    Reset();
    c.setUp(*this);
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(elapsed, c.elapsed);
    // Whatever a case logs, the password may never appear in it.
    EXPECT_THAT(messages.join('\n').toStdString(), Not(HasSubstr("s3cret")));
  }
}

TEST_F(DialogueTest, PasswordPromptThatNeedsOneMoreLine) {
  // Total: 150 + 2000 wait before the extra line + 250 + 50 = 2450 ms.
  fake.silentOn << "s3cret";  // the empty line that follows brings the prompt
  EXPECT_EQ(Run(), ev::None);
  EXPECT_THAT(modem.lines.mid(0, 4), ElementsAre("admin", "s3cret", "", "sh"));
  EXPECT_EQ(elapsed, kShellLoginPauses + 2000 + kSamplePauses + kDisconnect);
}

TEST_F(DialogueTest, Hg622WorkaroundBringsTheLoginPromptOfASilentModem) {
  state.IsHG622 = true;
  modem.banner.clear();
  // The modem stays silent until the workaround line arrives, and its reply ends in a login prompt
  // that the normal login then answers.
  modem.answer = [this](const QByteArray &line) -> ScriptedModem::Reply {
    if (line == "xxxxxxxx") return {"xxxxxxxx\r\nLogin incorrect\r\nLOGIN: "};
    return fake(line);
  };
  EXPECT_EQ(Run(), ev::None);
  EXPECT_THAT(modem.lines.mid(0, 3), ElementsAre("xxxxxxxx", "admin", "s3cret"));
}

TEST_F(DialogueTest, SpecialLoginScript) {
  struct Case {
    const char *name;
    QStringList responses;  // rows 3 onwards
    QByteArray afterLogin;
    QByteArray rowFourAnswer;
    SessionResult result;
    int64_t elapsed;
  };
  // Row 3 "shell" is answered by prompt 4 "WAP>"; row 4 "su" has no prompt 5, so only "#" ends it.
  const std::vector<Case> cases = {
      {"root prompt after the last command", {"shell", "su"}, "\r\nWAP>", "su\r\n# ", ev::None,
       50 + 300 + kSamplePauses + kDisconnect},
      {"no root prompt after the last command", {"shell", "su"}, "\r\nWAP>", "su\r\nPassword:",
       ev::UnableToLogin, 50 + 300 + 3000 + kDisconnect},
      {"no commands, root prompt after the password", {}, "\r\n# ", "", ev::None,
       50 + 300 + kSamplePauses + kDisconnect},
      {"no commands, no root prompt", {}, "\r\nWAP>", "", ev::UnableToLogin,
       50 + 300 + kDisconnect},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    state = TelnetState();
    state.Commands = AllCommands(QStringLiteral("xdslcmd"));
    state.Login.UseScript = true;
    state.Login.LoginName = QStringLiteral("admin");
    state.Login.Password = QStringLiteral("s3cret");
    state.Login.ScriptDelay = true;
    state.Login.ScriptDelayMs = 300;
    // Rows from 3 on are stored from index 2, so Response[2] is row 3, answered by Prompt[3].
    state.Login.Prompt[3] = QStringLiteral("WAP>");
    for (int i = 0; i < c.responses.size(); ++i) state.Login.Response[2 + i] = c.responses[i];
    fake.afterLogin = c.afterLogin;
    // c is captured by value, so each case's row-four answer stays with its own lambda.
    modem.answer = [this, c](const QByteArray &line) -> ScriptedModem::Reply {
      if (line == "shell") return {"shell\r\n\r\nWAP>"};
      if (line == "su") return {c.rowFourAnswer};
      return fake(line);
    };
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(elapsed, c.elapsed);
    if (c.result == ev::None) {
      EXPECT_EQ(state.Prompt, "#");
      EXPECT_EQ(modem.lines.last(), "xdslcmd --version");
      if (!c.responses.isEmpty()) {
        // After the script, the text the modem sent for row 4 is kept as the script response.
        EXPECT_EQ(state.ScriptResponse.toLatin1(), c.rowFourAnswer);
      }
    }
  }
}

TEST_F(DialogueTest, SpecialScriptCommandThatCannotBeSent) {
  state.Login.UseShell = false;
  state.Login.UseScript = true;
  state.Login.Response[2] = QStringLiteral("shell");
  modem.brokenOn << "shell";
  EXPECT_EQ(Run(), ev::SpecialLoginFailed);
  // The number in the message counts rows from 1, so index 2 is reported as response 3.
  EXPECT_EQ(state.ErrorText, "Error during response number 3");
}

TEST_F(DialogueTest, IncompleteStatisticsRunIntoTheSampleDeadline) {
  const QByteArray lines = QByteArray("Status: Showtime\r\n").repeated(40);
  // Neither text counts as a complete statistics output. In the second, the "#" falls at byte 5,
  // well before the limit, among 40 × 18 = 720 bytes of lines.
  for (const QByteArray &stats : {QByteArray("xdslcmd: ADSL driver and PHY status\r\nStatus: Showtime"),
                                  "Rate # Kbps\r\n" + lines}) {  // a "#" before position 401
    SCOPED_TRACE(stats.left(20).toStdString());
    fake.outputs["xdslcmd info --stats"] = stats;
    state.StatsOutput = QStringLiteral("earlier");
    EXPECT_EQ(Run(), ev::NoStatsReceived);
    EXPECT_EQ(messages, QStringList{"Timeout while retrieving stats"});
    EXPECT_EQ(state.StatsOutput, "earlier");
    // The sample deadline: 150 login + 50 pause + 15000 + 50 disconnect = 15250 ms. The earlier
    // statistics text is kept.
    EXPECT_EQ(elapsed, kShellLoginPauses + 50 + 15000 + kDisconnect);
  }
}

TEST_F(DialogueTest, OneDeadlineCoversAllCommandsOfASample) {
  fake.commandDelayMs = 4000;  // stats at 4.1 s, empty line 8.2 s, bits 12.2 s, traffic too late
  EXPECT_EQ(Run(), ev::TelnetTimeout);
  EXPECT_EQ(messages, QStringList{"Timeout while collecting traffic data"});
  EXPECT_EQ(Commands().last(), "ifconfig");
  EXPECT_TRUE(state.BitsOutput.startsWith("xdslcmd info --Bits"));
  // Same 15250 ms as a single silent command: the delays of all commands share one 15 s deadline.
  EXPECT_EQ(elapsed, kShellLoginPauses + 50 + 15000 + kDisconnect);
}

TEST_F(DialogueTest, EachStepHasItsTimeoutMessageAndErrorResult) {
  struct Case {
    QByteArray command;
    int modeClass;
    const char *timeoutMessage;
    SessionResult timeoutResult;
    SessionResult errorResult;
    QString SessionOutputs::*output;
    const char *afterError;  // the output after an error; nullptr: unchanged
  };
  const std::vector<Case> cases = {
      {"xdslcmd info --stats", -1, "Timeout while retrieving stats", ev::NoStatsReceived,
       ev::NoStatsReceived, &SessionOutputs::StatsOutput, nullptr},
      {"xdslcmd info --Bits", -1, "Timeout while collecting bitloading data", ev::TelnetTimeout,
       ev::NoBitloadingData, &SessionOutputs::BitsOutput, nullptr},
      {"ifconfig", -1, "Timeout while collecting traffic data", ev::TelnetTimeout, ev::NoTrafficData,
       &SessionOutputs::TrafficOutput, "blank"},
      {"xdslcmd info --SNR", -1, "Timeout while collecting SNR per tone", ev::TelnetTimeout,
       ev::NoSnrPerToneData, &SessionOutputs::SnrOutput, nullptr},
      {"xdslcmd info --QLN", -1, "Timeout while collecting QLN data", ev::TelnetTimeout,
       ev::NoQlnData, &SessionOutputs::QlnOutput, nullptr},
      {"xdslcmd info --Hlog", -1, "Timeout while collecting HLog data", ev::TelnetTimeout,
       ev::NoHlogData, &SessionOutputs::HlogOutput, nullptr},
      {"xdslcmd info --pbParams", -1, "Timeout while collecting pbParams data", ev::TelnetTimeout,
       ev::NoPbParamsData, &SessionOutputs::PbParamsOutput, "blank"},
      {"xdslcmd info --linediag", 0, "Timeout while collecting signal attn data", ev::TelnetTimeout,
       ev::None, &SessionOutputs::LinediagOutput, nullptr},
      {"xdslcmd info --vendor", -1, "Timeout while collecting vendor data", ev::TelnetTimeout,
       ev::NoVendorData, &SessionOutputs::VendorOutput, "blank"},
      {"xdslcmd info --vectoring", -1, "Timeout while collecting vectoring data", ev::TelnetTimeout,
       kNoVectoringData, &SessionOutputs::VectoringOutput, "blank"},
      {"cat /proc/uptime", -1, "Timeout while collecting system uptime", ev::TelnetTimeout,
       ev::NoUptimeData, &SessionOutputs::UptimeOutput, "Unknown"},
      {"xdslcmd --version", -1, "Timeout while collecting firmware version", ev::TelnetTimeout,
       ev::None, &SessionOutputs::VersionOutput, "Unknown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    for (bool timeout : {true, false}) {
      // No shell: the fresh LoginDetails and afterLogin "\r\n# " put the prompt straight after the
      // password.
      state = TelnetState();
      state.Login = LoginDetails{};
      state.Login.LoginName = QStringLiteral("admin");
      state.Login.Password = QStringLiteral("s3cret");
      state.Commands = AllCommands(QStringLiteral("xdslcmd"));
      state.ModeClass = c.modeClass;
      // The member pointer presets exactly the output that belongs to this case's command.
      state.*c.output = QStringLiteral("earlier");
      fake = FakeBroadcom();
      fake.afterLogin = "\r\n# ";
      // The modem is not reset between cases, so the send failure of the previous case must be
      // cleared.
      modem.brokenOn.clear();
      if (timeout)
        fake.silentOn << c.command;
      else
        modem.brokenOn << c.command;
      Run();
      // The session stops at the failing command; nothing after it is sent.
      EXPECT_EQ(modem.lines.last(), c.command);
      if (timeout) {
        EXPECT_EQ(state.Result, c.timeoutResult);
        EXPECT_EQ(messages, QStringList{c.timeoutMessage});
        EXPECT_EQ(state.*c.output, "earlier");
      } else {
        EXPECT_EQ(state.Result, c.errorResult);
        EXPECT_EQ(state.*c.output, c.afterError ? c.afterError : "earlier");
      }
    }
  }
  // messages belongs to the last run only: the send failure of the firmware version command.
  EXPECT_EQ(messages, QStringList{});  // a failed firmware command is no reason to complain
}

TEST_F(DialogueTest, LineDiagnosticsFollowTheLineMode) {
  struct Case {
    int modeClass;
    bool discovery;  // the band parameters show a "Discovery" band plan
    bool pbParamsSent;
    bool linediagSent;
  };
  for (const Case &c : {Case{-1, true, true, false}, Case{-1, false, true, true},
                        Case{2, false, true, false}, Case{0, true, false, true},
                        Case{1, false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.modeClass << " discovery " << c.discovery);
    state.ModeClass = c.modeClass;
    fake.outputs["xdslcmd info --pbParams"] = c.discovery ? "Discovery (Initial) band plan" : "Medley";
    // Both the modem's band parameters and the earlier output carry or lack the Discovery plan
    // together.
    state.PbParamsOutput = c.discovery ? "Discovery" : "";
    EXPECT_EQ(Run(), ev::None);
    EXPECT_EQ(modem.Sent("xdslcmd info --pbParams"), c.pbParamsSent);
    EXPECT_EQ(modem.Sent("xdslcmd info --linediag"), c.linediagSent);
  }
}

TEST_F(DialogueTest, QlnAndHlogAreCollectedOnceUntilForgotten) {
  ASSERT_EQ(Run(), ev::None);
  const QString qln = state.QlnOutput;
  fake.outputs["xdslcmd info --QLN"] = ToneTable("changed");
  ASSERT_EQ(Run(), ev::None);
  EXPECT_FALSE(modem.Sent("xdslcmd info --QLN") || modem.Sent("xdslcmd info --Hlog"));
  EXPECT_EQ(state.QlnOutput, qln);

  // Only QLN is forgotten; Hlog stays collected and is not sent again.
  state.QlnCollected = false;  // Stop, Pause or a new downstream speed
  ASSERT_EQ(Run(), ev::None);
  EXPECT_TRUE(modem.Sent("xdslcmd info --QLN"));
  EXPECT_FALSE(modem.Sent("xdslcmd info --Hlog"));
  EXPECT_NE(state.QlnOutput, qln);
}

TEST_F(DialogueTest, LineDownThenResync) {
  state.CustomCommand = {"echo down", "echo resync", "", ""};
  state.CustomSchedule[0][ocLineDown] = true;
  state.CustomSchedule[1][ocAfterResync] = true;
  const QByteArray showtime = fake.outputs["xdslcmd info --stats"];
  // With Training in place of Showtime, the session ends after the statistics and sends only the
  // line-down command.
  fake.outputs["xdslcmd info --stats"] = QByteArray(showtime).replace("Showtime", "Training");

  EXPECT_EQ(Run(), ev::NoDslConnection);
  EXPECT_THAT(Commands(), ElementsAre("xdslcmd info --stats", "echo down"));
  EXPECT_TRUE(state.LineWasDown);
  EXPECT_EQ(state.CustomOutput[0], "echo down\r\n\r\n# ");

  fake.outputs["xdslcmd info --stats"] = showtime;
  EXPECT_EQ(Run(), ev::None);
  // After the line comes back, the resync command goes out between the statistics and the empty
  // line. A third run then no longer sends it.
  EXPECT_THAT(Commands().mid(0, 3), ElementsAre("xdslcmd info --stats", "echo resync", ""));
  EXPECT_FALSE(state.LineWasDown);

  EXPECT_EQ(Run(), ev::None);
  EXPECT_FALSE(modem.Sent("echo resync"));
}

TEST_F(DialogueTest, CustomCommandsGoOutOnTheirOccasionsOncePerSession) {
  CustomCommandPage page;
  page.Command = {"echo start", "echo every", "echo down", "echo now"};
  page.Include[0][ocStartOfRecording] = page.Include[0][ocAfterResync] = true;
  page.Include[1][ocEvery] = true;
  page.Include[2][ocLineDown] = true;
  page.Include[3][ocSendNow] = true;
  state.LoadCustomCommands(page, /*sendNowPending=*/false);
  // With no send-now pending, the load clears that schedule entry; the next load sets it again.
  EXPECT_FALSE(state.CustomSchedule[3][ocSendNow]);
  state.LoadCustomCommands(page, /*sendNowPending=*/true);
  state.CustomTrigger[ocStartOfRecording] = state.CustomTrigger[ocSendNow] = true;
  state.LineWasDown = true;  // command 1 is a resync command as well: still sent only once

  EXPECT_EQ(Run(), ev::None);
  EXPECT_THAT(Commands().mid(0, 4), ElementsAre("echo start", "echo now", "xdslcmd info --stats", ""));
  EXPECT_EQ(modem.lines.count("echo start"), 1);
  EXPECT_TRUE(state.CustomOutputPresent);
  EXPECT_EQ(state.CustomOutput[3], "echo now\r\n\r\n# ");
  // No ocEvery trigger is set, so the second command's output stays empty.
  EXPECT_EQ(state.CustomOutput[1], "");
}

TEST_F(DialogueTest, CustomCommandFailures) {
  state.CustomCommand = {"echo one", "echo two", "", ""};
  state.CustomSchedule[0][ocEvery] = state.CustomSchedule[1][ocEvery] = true;
  state.CustomTrigger[ocEvery] = true;

  modem.brokenOn << "echo one";  // the connection is gone from here on
  // The connection is gone, so both custom commands are marked failed and the statistics never
  // arrive.
  EXPECT_EQ(Run(), ev::NoStatsReceived);
  EXPECT_EQ(state.CustomOutput[0], "Command number 1 failed");
  EXPECT_EQ(state.CustomOutput[1], "Command number 2 failed");
  EXPECT_TRUE(state.CustomOutputPresent);

  modem.brokenOn.clear();
  fake.silentOn << "echo two";
  EXPECT_EQ(Run(), ev::TelnetTimeout);
  EXPECT_EQ(messages, QStringList{"Timeout while processing custom commands"});
  EXPECT_EQ(Commands().last(), "echo two");
}

TEST_F(DialogueTest, ThomsonSampleStopsAfterTrafficWithoutLookingForShowtime) {
  state.Commands = AllCommands(QStringLiteral("xdsl"), /*thomson=*/true);
  state.Login.IsThomson = true;  // no shell step even though UseShell is still on
  modem.banner = "Username : ";
  fake.afterLogin = "\r\n{admin}=>";
  fake.prompt = "\r\n{admin}=>";
  QByteArray stats = Fixture("thomson/technicolor-tg788vn-v2-xdsl-info-counter-period-current-CORRUPTED.txt");
  // Drops the capture's first line, which holds the previous prompt.
  stats = stats.mid(stats.indexOf('\n') + 1);  // the capture starts with the previous prompt
  fake.outputs = {{"xdsl info expand=enabled", stats},
                  {"xdsl info ginp=yes", "G.INP: enabled"},
                  {"xdsl debug bitloadinginfo", ToneTable("Bitloading")},
                  {"ip iflist", Fixture("thomson/technicolor-tg788vn-ip-iflist-munin-comment-TRIMMED.txt")}};

  EXPECT_EQ(Run(), ev::None);
  // No shell command and no version or vendor commands; the sample ends after the interface list.
  EXPECT_THAT(modem.lines, ElementsAre("admin", "s3cret", "xdsl info expand=enabled", "xdsl info ginp=yes",
                                       "", "xdsl debug bitloadinginfo", "ip iflist"));
  // The prompt "{admin}=>" is recognised by its last character.
  EXPECT_EQ(state.Prompt, ">");
  EXPECT_EQ(state.VersionOutput, "Not reported");
  EXPECT_EQ(state.VendorOutput, "Not reported");
  EXPECT_EQ(state.GinpOutput, "xdsl info ginp=yes\r\nG.INP: enabled\r\n{admin}=>");
}

TEST_F(DialogueTest, DisconnectAttemptsAreCounted) {
  struct Case {
    int attemptsNeeded;
    QStringList messages;
  };
  for (const Case &c : {Case{1, {}}, Case{3, {"3 attempts needed to disconnect telnet session"}},
                        Case{6, {"Unable to disconnect telnet session after 5 attempts"}}}) {
    modem.disconnectAttempts = c.attemptsNeeded;
    EXPECT_EQ(Run(), ev::None);
    EXPECT_EQ(messages, c.messages);
    // Each attempt costs 50 ms, capped at 5: 3 attempts give 450 + 100 = 550 ms, while 6 needed
    // stop after 5 attempts, at 250 ms.
    EXPECT_EQ(elapsed, kShellLoginPauses + kSamplePauses + 50 * std::min(c.attemptsNeeded, 5));
  }
}

TEST_F(DialogueTest, TweakSendsItsOneCommand) {
  state.Mode = smTweak;
  state.TweakCommand = QStringLiteral("xdslcmd configure --snr 100 --bitswap off");
  EXPECT_EQ(Run(), ev::None);
  EXPECT_THAT(Commands(), ElementsAre("xdslcmd configure --snr 100 --bitswap off"));

  // Silence falls under the same 15 s command deadline as a sample, giving 150 + 50 + 15000 + 50
  // ms.
  fake.silentOn << state.TweakCommand.toLatin1();
  EXPECT_EQ(Run(), ev::TelnetTimeout);
  EXPECT_EQ(messages, QStringList{"Timeout while processing advanced tweaks"});
  EXPECT_EQ(elapsed, kShellLoginPauses + 50 + 15000 + kDisconnect);

  // silentOn still holds the command, but a failed send now ends the tweak with its own result.
  modem.brokenOn << state.TweakCommand.toLatin1();
  EXPECT_EQ(Run(), ev::AdvancedTweakFailed);
}

}  // namespace
}  // namespace quellar::test
