// Alerts through the engine, recording from the modem simulator: the checks after each
// sample, the resync alert, a dead mail server that must not hold up the samples, the mails
// still out when the program ends, and the tray alarm after three failed samples.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "services/alerts.h"
#include "settings/settingsfile.h"
#include "support/mailserver.h"

namespace quellar {
namespace {

// A configuration that records from the simulator (no login) every second, with alerts as given.
void WriteAlertsConfig(const QString &dir, int port, const std::function<void(Settings &)> &alerts) {
  WriteConfig(dir, port, [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    alerts(s);
  });
}

// A configuration in which every sample raises the downstream margin alert (every margin is
// below the level, and the level stays) and mails it to the server on mailPort.
void WriteMarginMailConfig(const QString &dir, int simPort, int mailPort) {
  WriteAlertsConfig(dir, simPort, [&](Settings &s) {
    s.SetSendEventLogBox(true);
    s.SetSNRMAlertBox(true);
    s.SetSNRMTriggerEdit(QStringLiteral("99"));
    s.SetSNRMOption(MarginWatch::Down);
    s.SetKeepTriggersBox(true);
    s.SetSNRMEmailBox(true);
    s.SetSMTPServerEdit(QStringLiteral("127.0.0.1"));
    s.SetSMTPPortEdit(QString::number(mailPort));
    s.SetEmailAddressEdit(QStringLiteral("me@example.net"));
    s.SetEmailFromEdit(QStringLiteral("quellar@example.net"));
  });
}

int CountContaining(const QStringList &lines, const QString &text) {
  int n = 0;
  for (const QString &l : lines) n += l.contains(text);
  return n;
}

TEST(AlertsEndToEnd, ADeadMailServerNeverHoldsUpTheSamples) {
  Simulator sim({"--login", "none", "--resync-every", "-1"});
  ASSERT_GT(sim.Port(), 0);
  QTcpServer dead;  // takes connections and never says a word
  ASSERT_TRUE(dead.listen(QHostAddress::LocalHost, 0));
  QTemporaryDir dir;
  WriteMarginMailConfig(dir.path(), sim.Port(), dead.serverPort());

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  engine.AlertService().MailTimeoutMs = 4000;
  bool mailOut = false, failed = false;
  int samplesWhileMailOut = 0;
  QObject::connect(&engine.Log(), &EventLog::LineAppended, [&](const QString &line) {
    mailOut = mailOut || line.contains("\tAlert: Downstream SNRM fell to ");
    failed = failed || line.contains("\tEmail alert failed (unable to login to SMTP server)");
  });
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) {
    if (r == ev::None && mailOut && !failed) ++samplesWhileMailOut;
  });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return failed; })) << engine.Log().Text().toStdString();
  // Samples went on at their period while the first mail waited for the server.
  EXPECT_GE(samplesWhileMailOut, 2) << engine.Log().Text().toStdString();
  EXPECT_GE(CountContaining(engine.Log().Lines(), "\tAlert: Downstream SNRM fell to "), 3);
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  engine.Shutdown();
}

// `quellar --headless --samples N` as a cron job runs it: every sample raises the margin
// alert, and the program ends right after the last one. The mails go out before it ends; a
// mail server that never answers holds the end up for one mail time-out at most, and each
// mail not sent is named in the log.
TEST(AlertsEndToEnd, MailsRaisedJustBeforeTheEndAreSentOrNamedAsNotSent) {
  const struct {
    const char *name;
    int samples;
    bool deadServer;
  } cases[] = {
      {"one sample", 1, false},
      {"three samples", 3, false},
      {"a mail server that never answers", 2, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Simulator sim({"--login", "none", "--resync-every", "-1"});
    ASSERT_GT(sim.Port(), 0);
    test::MailServer server(c.deadServer ? QStringList{"--silent"} : QStringList{});
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir dir;
    WriteMarginMailConfig(dir.path(), sim.Port(), server.Port());
    QProcess quellar;
    quellar.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer took;
    took.start();
    quellar.start(QStringLiteral(QUELLAR_PROGRAM),
                  {"--headless", "--config", dir.path(), "--samples", QString::number(c.samples)});
    ASSERT_TRUE(quellar.waitForFinished(90000));
    const QString out = QString::fromUtf8(quellar.readAll());
    EXPECT_EQ(quellar.exitCode(), 0) << out.toStdString();
    const QStringList lines = out.split(u'\n');
    const int raised = int(lines.filter(QStringLiteral("\tAlert: Downstream SNRM fell to ")).size());
    EXPECT_EQ(raised, c.samples) << out.toStdString();
    const int sent = int(lines.filter(QStringLiteral("\tEmail alert sent: \"Alert: Downstream SNRM fell to ")).size());
    const int failed = int(lines.filter(QStringLiteral("\tEmail alert failed (unable to login to SMTP server)")).size());
    const int notSent = int(lines.filter(QStringLiteral(
        "\tEmail alert not sent (the program closed before the mail server answered): \"Alert: Downstream SNRM fell to ")).size());
    if (!c.deadServer) {
      EXPECT_EQ(server.Messages().size(), c.samples);
      EXPECT_EQ(sent, c.samples) << out.toStdString();
    } else {
      // Every mail is accounted for, and the end waited one mail time-out, not one per mail.
      EXPECT_GE(notSent, 1) << out.toStdString();
      EXPECT_EQ(failed + notSent, c.samples) << out.toStdString();
      EXPECT_LT(took.elapsed(), c.samples * 1000 + Alerts::kMailTimeoutMs + 15000);
    }
  }
}

TEST(AlertsEndToEnd, AResyncRaisesItsAlertAfterTheRestoredLine) {
  Simulator sim({"--login", "none", "--resync-every", "3"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteAlertsConfig(dir.path(), sim.Port(), [](Settings &s) {
    s.SetSendEventLogBox(true);
    s.SetResyncBox(true);
  });
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().ResyncCount() >= 1 && !engine.Cycle().SampleInProgress(); }))
      << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; });
  const QStringList lines = engine.Log().Lines();
  int restored = -1, alert = -1;
  for (int i = 0; i < lines.size(); ++i) {
    if (restored < 0 && lines[i].contains("\tDSL connection restored.")) restored = i;
    if (alert < 0 && lines[i].endsWith("\tAlert: Modem/router re-sync")) alert = i;
  }
  EXPECT_GE(restored, 0);
  EXPECT_EQ(alert, restored + 1) << engine.Log().Text().toStdString();
  engine.Shutdown();
}

TEST(AlertsEndToEnd, ThreeFailedSamplesFlashTheTrayUntilStop) {
  Simulator sim({"--login", "password", "--fault", "wrong-password"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteAlertsConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetNameedit(QStringLiteral("admin"));
    s.SetPasswordedit(QStringLiteral("admin"));
  });
  QString iconWhenLogged;
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  // The simulator asks for a login; the engine logs in and is refused at every sample.
  engine.Config().SetPauseBox(false);
  QObject::connect(&engine.Log(), &EventLog::LineAppended, [&](const QString &line) {
    if (line.contains("Unable to collect stats 3 or more times in succession"))
      iconWhenLogged = engine.Display().Text(QStringLiteral("TrayIcon"));
  });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return !iconWhenLogged.isEmpty(); })) << engine.Log().Text().toStdString();
  EXPECT_EQ(iconWhenLogged, "RED");
  EXPECT_TRUE(WaitFor([&] { return engine.Display().Text(QStringLiteral("TrayIcon")) == "GREEN"; }));
  EXPECT_TRUE(WaitFor([&] { return engine.Display().Text(QStringLiteral("TrayIcon")) == "RED"; }));
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  EXPECT_EQ(engine.Display().Text(QStringLiteral("TrayIcon")), "BLUE");
  EXPECT_FALSE(engine.AlertService().Flashing());
  engine.Shutdown();
}

}  // namespace
}  // namespace quellar
