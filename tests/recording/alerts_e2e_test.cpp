// Alerts through the engine, recording from the modem simulator: the checks after each
// sample, the resync alert, a dead mail server that must not hold up the samples, and the
// tray alarm after three failed samples.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>

#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "services/alerts.h"
#include "settings/settingsfile.h"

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
  WriteAlertsConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetSendEventLogBox(true);
    s.SetSNRMAlertBox(true);
    s.SetSNRMTriggerEdit(QStringLiteral("99"));  // every margin is below it
    s.SetSNRMOption(MarginWatch::Down);
    s.SetKeepTriggersBox(true);
    s.SetSNRMEmailBox(true);
    s.SetSMTPServerEdit(QStringLiteral("127.0.0.1"));
    s.SetSMTPPortEdit(QString::number(dead.serverPort()));
    s.SetEmailAddressEdit(QStringLiteral("me@example.net"));
    s.SetEmailFromEdit(QStringLiteral("quellar@example.net"));
  });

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
