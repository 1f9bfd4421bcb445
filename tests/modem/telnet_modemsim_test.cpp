// The telnet session against the modem simulator over loopback: every login style and every
// family, then the faults a real modem shows.
#include <gmock/gmock.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "common/eventlog.h"
#include "modem/commandset.h"
#include "modem/telnetform.h"
#include "support/testsupport.h"
#include "telnet_testcommands.h"

namespace quellar::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One simulator process on a free port, stopped with the object.
class ModemSim {
 public:
  explicit ModemSim(const QStringList &args) {
    process_.start(Path(), QStringList{"--port", "0"} + args);
    if (!process_.waitForStarted(5000)) return;
    // Waits in steps of up to 5 seconds until a whole line is buffered, and gives up as soon as
    // one step brings no output.
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"))
            .match(QString::fromLatin1(process_.readLine()));
    if (m.hasMatch()) port_ = static_cast<uint16_t>(m.captured(1).toUInt());
  }
  // Asks the process to end, and kills it if it is still running after 3 seconds.
  ~ModemSim() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
  }
  uint16_t Port() const { return port_; }

  static QString Path() { return BinaryDir() + QStringLiteral("/tools/modemsim/quellar-modemsim"); }
  static bool Built() { return QFileInfo(Path()).isExecutable(); }

 private:
  QProcess process_;
  uint16_t port_ = 0;
};

enum class Family { Broadcom, Thomson, Phx };

struct SimSetup {
  const char *name;
  QStringList simArgs;
  Family family = Family::Broadcom;
  const char *login = "shell";  // the login style on our side: none, password, shell, special, hg622
};

// Builds the dialogue's login for a style: every style but "none" logs in as admin/admin, and
// "shell" and "hg622" then switch to a shell with "sh".
LoginDetails LoginFor(const SimSetup &s, uint16_t port) {
  LoginDetails login;
  login.Host = QStringLiteral("127.0.0.1");
  login.Port = port;
  const QString style = QLatin1String(s.login);
  if (style != "none") {
    login.LoginName = QStringLiteral("admin");
    login.Password = QStringLiteral("admin");
  }
  login.UseShell = style == "shell" || style == "hg622";
  login.ShellCommand = QStringLiteral("sh");
  if (style == "special") {
    // Rows 1 and 2 are the login; "su" is answered by prompt 4, "sh" ends at the root prompt
    // (prompt 5 is left empty).
    login.UseScript = true;
    // Response and Prompt are indexed from 0, so indices 0 to 3 here are rows 1 to 4.
    login.Response[0] = login.LoginName;
    login.Response[1] = login.Password;
    login.Response[2] = QStringLiteral("su");
    login.Prompt[3] = QStringLiteral("SU_WAP>");
    login.Response[3] = QStringLiteral("sh");
  }
  login.IsThomson = s.family == Family::Thomson;
  return login;
}

class ModemSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator is part of the build: without it these tests would pass having tested nothing.
    ASSERT_TRUE(ModemSim::Built()) << "quellar-modemsim is not built";
  }

  // Records the log length before the session so that Messages() sees only what this run logged;
  // Phx modems get "adslphxcmd" and the other families get "xdslcmd".
  SessionResult Run(const SimSetup &s, uint16_t port) {
    logged_ = log.Lines().size();
    form.IsHG622 = QLatin1String(s.login) == "hg622";
    const QString tool = QLatin1String(s.family == Family::Phx ? "adslphxcmd" : "xdslcmd");
    return form.RunSampleSession(LoginFor(s, port), AllCommands(tool, s.family == Family::Thomson));
  }
  QStringList Messages() const {
    QStringList texts;
    // Keeps the second tab-separated field of each line logged since Run().
    for (const QString &line : log.Lines().mid(logged_)) texts << line.section(u'\t', 1);
    return texts;
  }

  EventLog log;
  TTelnetForm form{log};
  qsizetype logged_ = 0;
};

TEST_F(ModemSimTest, EveryLoginStyleAndFamilyCompletesASample) {
  const std::vector<SimSetup> setups = {
      {"broadcom, no login", {"--login", "none"}, Family::Broadcom, "none"},
      {"broadcom, password", {"--login", "password"}, Family::Broadcom, "password"},
      {"broadcom, shell, ADSL2+", {"--login", "shell", "--profile", "adsl2plus"}, Family::Broadcom, "shell"},
      {"broadcom, special script", {"--login", "special"}, Family::Broadcom, "special"},
      {"broadcom, HG622", {"--login", "hg622"}, Family::Broadcom, "hg622"},
      {"thomson, no login", {"--family", "thomson", "--login", "none"}, Family::Thomson, "none"},
      {"thomson, password", {"--family", "thomson", "--login", "password"}, Family::Thomson, "password"},
      {"phx, shell", {"--family", "phx", "--login", "shell", "--profile", "adsl2plus"}, Family::Phx, "shell"},
  };
  for (const SimSetup &s : setups) {
    SCOPED_TRACE(s.name);
    ModemSim sim(s.simArgs);
    ASSERT_NE(sim.Port(), 0);
    // The same form serves every setup in turn, so results from the previous setup are reset
    // first; "earlier" marks LinediagOutput so that the test can see whether this session replaced
    // it.
    form.ModeClass = -1;
    form.QlnCollected = form.HlogCollected = false;
    form.LinediagOutput = QStringLiteral("earlier");
    ASSERT_EQ(Run(s, sim.Port()), ev::None) << Messages().join('\n').toStdString() << "\n"
                                            << form.ReceiveBuffer.toStdString();
    EXPECT_THAT(Messages(), IsEmpty());
    // Thomson and password logins end at a ">" prompt, and the other styles end at "#".
    EXPECT_EQ(form.Prompt, s.family == Family::Thomson || QLatin1String(s.login) == "password" ? ">" : "#");
    EXPECT_TRUE(form.StatsOutput.startsWith(form.Commands.StatsCommand + "\r\n"));
    EXPECT_TRUE(form.BitsOutput.startsWith(form.Commands.BitsCommand + "\r\n"));
    EXPECT_TRUE(form.TrafficOutput.startsWith(form.Commands.TrafficCommand + "\r\n"));
    if (s.family == Family::Thomson) {
      EXPECT_TRUE(form.GinpOutput.startsWith(form.Commands.GinpCommand + "\r\n"));
      EXPECT_EQ(form.VersionOutput, "Not reported");
      // Thomson sessions check no further, because the remaining outputs are only gathered for the
      // other families.
      continue;
    }
    EXPECT_THAT(form.StatsOutput.toStdString(), HasSubstr("Showtime"));
    for (const QString *out : {&form.SnrOutput, &form.QlnOutput, &form.HlogOutput,
                               &form.PbParamsOutput, &form.VendorOutput, &form.VectoringOutput,
                               &form.UptimeOutput, &form.VersionOutput})
      EXPECT_TRUE(out->endsWith(' ')) << out->toStdString();  // each ends at the prompt
    // A VDSL2 band plan shows "Discovery": no line diagnostics then.
    const bool vdsl2 = form.PbParamsOutput.contains(QLatin1String("Discovery"));
    // The diagnostics output stays "earlier" exactly when the band plan is VDSL2, so it is
    // replaced only for the other profiles.
    EXPECT_EQ(form.LinediagOutput == "earlier", vdsl2);
  }
}

// The form is shared by two sessions: with the line down, only the line-down command runs; after a
// normal session, the after-resync command has run and LineWasDown is cleared again.
TEST_F(ModemSimTest, LineDownThenResyncCommands) {
  form.CustomCommand = {"cat /proc/uptime", "xdslcmd info --state", "", ""};
  form.CustomSchedule[0][ocLineDown] = true;
  form.CustomSchedule[1][ocAfterResync] = true;
  const SimSetup s{"shell", {}};
  {
    ModemSim down({"--fault", "no-showtime"});
    EXPECT_EQ(Run(s, down.Port()), ev::NoDslConnection);
    EXPECT_TRUE(form.CustomOutput[0].startsWith("cat /proc/uptime\r\n"));
    // The after-resync command must not run while the line is down.
    EXPECT_EQ(form.CustomOutput[1], "");
  }
  ModemSim up({});
  EXPECT_EQ(Run(s, up.Port()), ev::None);
  EXPECT_TRUE(form.CustomOutput[1].startsWith("xdslcmd info --state\r\n"));
  EXPECT_FALSE(form.LineWasDown);
}

TEST_F(ModemSimTest, FaultsEndTheSessionWithTheirResult) {
  struct Case {
    const char *name;
    QStringList simArgs;
    const char *login;
    SessionResult result;
    const char *message;  // the start of a message logged, if any
  };
  const std::vector<Case> cases = {
      {"wrong password", {"--login", "password", "--fault", "wrong-password"}, "password",
       ev::IncorrectLogin, nullptr},
      {"endless negotiation", {"--fault", "negotiation-flood"}, "shell", ev::UnableToLogin, nullptr},
      {"disconnect mid-statistics", {"--fault", "disconnect"}, "shell", ev::NoStatsReceived,
       "Telnet connection lost: "},
      {"10 MB of statistics", {"--fault", "oversized"}, "shell", ev::NoStatsReceived,
       "The modem/router printed more than 1 MiB"},
  };
  // Each case starts its own simulator with one fault and expects the session result for that
  // fault, and the start of a message when one is given.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModemSim sim(c.simArgs);
    EXPECT_EQ(Run(SimSetup{c.name, {}, Family::Broadcom, c.login}, sim.Port()), c.result);
    if (c.message) {
      EXPECT_THAT(Messages().join('\n').toStdString(), HasSubstr(c.message));
    }
    // The credentials ("admin" for both name and password) must never appear in the logged
    // messages, whatever the fault.
    EXPECT_THAT(Messages().join('\n').toStdString(), Not(HasSubstr("admin")));
  }
}

TEST_F(ModemSimTest, GarbageIsKeptByteForByte) {
  // The simulator sends garbage only in answer to "info --vendor", so the rest of the session runs
  // normally.
  ModemSim sim({"--fault", "garbage", "--fault-on", "info --vendor"});
  ASSERT_EQ(Run(SimSetup{"shell", {}}, sim.Port()), ev::None) << Messages().join('\n').toStdString();
  // toLatin1 turns each character back into one byte, so the checks below work on the bytes that
  // were received.
  const QByteArray vendor = form.VendorOutput.toLatin1();
  // This byte sequence must come through unchanged, while no NUL byte may appear, and more than
  // 1500 bytes of the garbage must be kept.
  EXPECT_TRUE(vendor.contains("\xc3\x28\xff"));
  EXPECT_FALSE(vendor.contains('\0'));
  EXPECT_GT(vendor.size(), 1500);
}

}  // namespace
}  // namespace quellar::test
