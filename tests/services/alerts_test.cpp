// The alert rules without a mail server: levels, checks, alert texts, state changes, the
// mail's lines and date, the test button and the tray alarm.

#include <gtest/gtest.h>

#include <functional>

#include "common/eventlog.h"
#include "services/alerts.h"
#include "services/mailmessage.h"
#include "support/testsupport.h"

// Prints QString values quoted in gtest failure output.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

using Watch = AlertOptions::Watch;

// Alerts that only go to the event log (no e-mail switch on).
class AlertsTest : public ::testing::Test {
 protected:
  // The event-log switch is on so alerts are written to the log. The three callbacks record
  // switched-off triggers, dialog texts and tray icon names for the tests to compare.
  AlertsTest() : alerts(log, clock) {
    alerts.Options.SendEventLogBox = true;
    alerts.SwitchTriggerOff = [this](Trigger t) { switchedOff.push_back(t); };
    alerts.ShowMessage = [this](const QString &text) { messages << text; };
    alerts.ShowTrayIcon = [this](const QString &name) { icons << name; };
  }

  // The event-log texts (without their time stamps) logged since the last call.
  QStringList Logged() {
    QStringList out;
    // `seen` marks how many lines were already returned, so each call sees only the new ones.
    for (const QString &line : log.Lines().mid(seen)) out << line.section(u'\t', 1);
    seen = log.Lines().size();
    return out;
  }

  ManualClock clock;
  EventLog log{clock};
  Alerts alerts;
  std::vector<Trigger> switchedOff;
  QStringList messages;
  QStringList icons;
  int seen = 0;
};

// In these cases `a` is the downstream value and `b` the upstream one, as the expected texts show.
struct Check {
  int type;
  double a, b;
  QStringList logged;  // what this check writes to the event log
};

struct CheckCase {
  const char *name;
  std::function<void(AlertOptions &)> configure;
  std::vector<Check> checks;
};

TEST_F(AlertsTest, ChecksRaiseTheAlertsOfTheirRules) {
  // The first case traces the level: falling to 5.90 moves the level there. Repeating 5.90
  // therefore logs nothing, and 5.80 is a new fall.
  const CheckCase cases[] = {
      {"upstream watched: the level follows the fall",
       [](AlertOptions &o) {
         o.SNRMAlertBox = true;
         o.SNRMTriggerEdit = "6.0";
         o.SNRMOption = Watch::Up;
       },
       {{0, 7.0, 5.9, {"Alert: Upstream SNRM fell to 5.90 dB"}},
        {0, 7.0, 5.9, {}},
        {0, 5.0, 5.8, {"Alert: Upstream SNRM fell to 5.80 dB"}}}},
      {"downstream watched ignores the upstream margin",
       [](AlertOptions &o) {
         o.SNRMAlertBox = true;
         o.SNRMTriggerEdit = "6";
         o.SNRMOption = Watch::Down;
       },
       {{0, 7.0, 1.0, {}}, {0, 5.5, 1.0, {"Alert: Downstream SNRM fell to 5.50 dB"}}}},
      {"either watched: equal margins report upstream, else the lower",
       [](AlertOptions &o) {
         o.SNRMAlertBox = true;
         o.SNRMTriggerEdit = "6";
         o.SNRMOption = Watch::Either;
       },
       {{0, 5.5, 5.5, {"Alert: Upstream SNRM fell to 5.50 dB"}},
        {0, 4.0, 5.0, {"Alert: Downstream SNRM fell to 4.00 dB"}}}},
      {"a return only once, only in the direction that fell",
       [](AlertOptions &o) {
         // The return alert fires once, above 8. The following 9.0 logs nothing, and the fall
         // level goes back to 6.
         o.SNRMAlertBox = o.SNRMReturnBox = true;
         o.SNRMTriggerEdit = "6";
         o.SNRMReturnEdit = "8";
         o.SNRMOption = Watch::Down;
       },
       {{1, 9.0, 9.0, {}},  // nothing fell yet
        {0, 5.0, 9.0, {"Alert: Downstream SNRM fell to 5.00 dB"}},
        {1, 7.0, 9.5, {}},  // upstream did not fall
        {1, 8.5, 9.5, {"Alert: Downstream SNRM rose again to 8.50 dB"}},
        {1, 9.0, 9.5, {}},
        // The return restored the configured fall level (6), so 5.5 is a new fall.
        {0, 5.5, 9.0, {"Alert: Downstream SNRM fell to 5.50 dB"}},
        {1, 8.5, 9.0, {"Alert: Downstream SNRM rose again to 8.50 dB"}}}},
      {"CRC: the larger rate, level moves to it",
       [](AlertOptions &o) {
         // CRC level 10: 12 alerts and becomes the level, 12.5 upstream beats it, and equal rates
         // of 13 report upstream.
         o.CRCRiseBox = true;
         o.CRCTriggerEdit = "10";
       },
       {{2, 12, 3, {"Alert: Downstream CRC/min rose to 12.00"}},
        {2, 12, 3, {}},
        {2, 12, 12.5, {"Alert: Upstream CRC/min rose to 12.50"}},
        {2, 13, 13, {"Alert: Upstream CRC/min rose to 13.00"}}}},
      {"CRC with kept levels alerts at every sample above the level",
       [](AlertOptions &o) {
         // With kept levels, the level stays at 10, so each sample of 12 alerts. 10 is not above
         // it.
         o.CRCRiseBox = o.KeepTriggersBox = true;
         o.CRCTriggerEdit = "10";
       },
       {{2, 12, 3, {"Alert: Downstream CRC/min rose to 12.00"}},
        {2, 12, 3, {"Alert: Downstream CRC/min rose to 12.00"}},
        {2, 10, 10, {}}}},
      {"FEC per sample",
       [](AlertOptions &o) {
         o.FECRiseBox = true;
         // With per-minute off, the text says "per sample". The CRC check of 500 logs nothing
         // because CRC is off.
         o.FECPerMinuteBox = false;
         o.FECTriggerEdit = "100";
       },
       {{3, 50, 150, {"Alert: Upstream FEC/sample rose to 150.00"}}, {2, 500, 500, {}}}},
      {"ES takes upstream first: equal counts report downstream",
       [](AlertOptions &o) {
         o.ESRiseBox = true;
         o.ESTriggerEdit = "10";
       },
       {{4, 12, 12, {"Alert: Downstream ES/hour rose to 12.00"}},
        {4, 15, 3, {"Alert: Upstream ES/hour rose to 15.00"}}}},
      {"a switched-off trigger checks nothing",
       [](AlertOptions &o) { o.CRCTriggerEdit = "1"; },
       {{2, 50, 50, {}}, {0, -1, -1, {}}}},
  };
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock, log and Alerts per case, so levels moved by one case do not carry into the
    // next.
    ManualClock caseClock;
    EventLog caseLog(caseClock);
    Alerts a(caseLog, caseClock);
    a.Options.SendEventLogBox = true;
    c.configure(a.Options);
    // Turns the edit texts into the levels the checks compare against. configure only sets the
    // texts.
    a.ReadAllTriggers();
    int seenLines = 0;
    for (const Check &check : c.checks) {
      a.CheckAlerts(check.type, check.a, check.b);
      QStringList got;
      // Only lines added by this check are compared.
      for (const QString &line : caseLog.Lines().mid(seenLines)) got << line.section(u'\t', 1);
      seenLines = caseLog.Lines().size();
      EXPECT_EQ(got, check.logged) << "check type " << check.type << " (" << check.a << ", " << check.b << ")";
    }
  }
}

TEST_F(AlertsTest, WithNoMailAndNoEventLogNothingIsCheckedAndNoLevelMoves) {
  alerts.Options.SendEventLogBox = false;
  alerts.Options.CRCRiseBox = true;
  alerts.Options.CRCTriggerEdit = "10";
  alerts.ReadAllTriggers();
  alerts.CheckAlerts(2, 50, 50);
  // With nowhere to send alerts, the check does not run, so the level is still the configured 10.
  EXPECT_EQ(alerts.Level(Trigger::Crc), 10);
  EXPECT_TRUE(Logged().isEmpty());
}

// The tone change alert is off by default; switched on it writes the change's own line.
TEST_F(AlertsTest, ToneChangeAlertOnlyWhenSwitchedOn) {
  const QString change = QStringLiteral("SNR per tone fell by 6.1 dB over tones 3000\u20133199 (12.94\u201313.80 MHz) "
                                        "since 05 Mar 2024 14:07");
  alerts.Options.SendEventLogBox = true;
  // With ToneChangeBox off, the same change writes nothing.
  alerts.ToneChanged(change);
  EXPECT_TRUE(Logged().isEmpty());
  alerts.Options.ToneChangeBox = true;
  alerts.ToneChanged(change);
  EXPECT_EQ(Logged(), QStringList{QStringLiteral("Alert: ") + change});
}

TEST_F(AlertsTest, UnreadableLevelsSwitchTheirTriggerOff) {
  // With comma as the decimal separator, "6.5" and "1,2,3" fail while "6,5" and the trimmed " 12 "
  // are read.
  test::ScopedDecimalSeparator comma(u',');
  struct Case {
    const char *text;
    bool valid;
    double level;
  };
  const Case cases[] = {{"", false, 999},    {"abc", false, 999}, {"6.5", false, 999},
                        {"6,5", true, 6.5},  {" 12 ", true, 12},  {"1,2,3", false, 999}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    switchedOff.clear();
    // Drops lines logged by the previous case.
    Logged();
    alerts.Options.CRCRiseBox = true;
    alerts.Options.CRCTriggerEdit = QString::fromUtf8(c.text);
    alerts.ReadAllTriggers();
    EXPECT_EQ(alerts.Level(Trigger::Crc), c.level);
    EXPECT_EQ(alerts.LevelRead(Trigger::Crc), c.valid);
    // An unreadable text also clears the trigger's box, and the trigger is reported switched off
    // once, with one log line.
    EXPECT_EQ(alerts.Options.CRCRiseBox, c.valid);
    if (c.valid) {
      EXPECT_TRUE(switchedOff.empty());
      EXPECT_TRUE(Logged().isEmpty());
    } else {
      EXPECT_EQ(switchedOff, std::vector<Trigger>{Trigger::Crc});
      EXPECT_EQ(Logged(), QStringList{"Invalid CRC alert value, alert disabled."});
    }
  }
}

TEST_F(AlertsTest, AnEditedLevelIsReadBeforeTheNextChecks) {
  alerts.Options.SNRMAlertBox = true;
  alerts.Options.SNRMTriggerEdit = "6";
  alerts.Options.SNRMOption = Watch::Down;
  alerts.ReadAllTriggers();
  alerts.Options.SNRMTriggerEdit = "9";
  // Rereads only triggers marked edited, so the unmarked text "9" is ignored at first.
  alerts.RereadEditedLevels();
  EXPECT_EQ(alerts.Level(Trigger::Snrm), 6);  // not edited: the level in force stays
  alerts.LevelTextEdited(Trigger::Snrm);
  alerts.RereadEditedLevels();
  EXPECT_EQ(alerts.Level(Trigger::Snrm), 9);
  // At level 9, a downstream 8.5 is a fall.
  alerts.CheckAlerts(0, 8.5, 10);
  EXPECT_EQ(Logged(), QStringList{"Alert: Downstream SNRM fell to 8.50 dB"});

  // A switched-off trigger keeps its edited text unread.
  alerts.Options.CRCTriggerEdit = "x";
  // CRC's box is off, so its edited, unreadable text is never read and nothing is switched off.
  alerts.LevelTextEdited(Trigger::Crc);
  alerts.RereadEditedLevels();
  EXPECT_TRUE(switchedOff.empty());
}

TEST_F(AlertsTest, ResyncAndUploadAlertTexts) {
  alerts.Options.ResyncBox = alerts.Options.FTPFailBox = true;
  alerts.Options.CRCTriggerEdit = "5";
  alerts.ReadAllTriggers();
  alerts.ResyncDetected();
  // The name given is used twice in the text.
  alerts.UploadFailedFourTimes("Snapshots");
  EXPECT_EQ(Logged(), (QStringList{"Alert: Modem/router re-sync",
                                   "Alert: Four Snapshots FTP upload failures in succession. Snapshots uploading "
                                   "disabled."}));
  // With both boxes off, neither event logs anything.
  alerts.Options.ResyncBox = alerts.Options.FTPFailBox = false;
  alerts.ResyncDetected();
  alerts.UploadFailedFourTimes("Webserver");
  EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(AlertsTest, TestWithAnEmptySubjectOnlyAsks) {
  alerts.Options.EmailSubjectEdit.clear();
  alerts.TestButtonClick();
  EXPECT_EQ(messages, QStringList{"The subject field must not be blank"});
  // Nothing is queued for sending and nothing is logged.
  EXPECT_EQ(alerts.Sender().Outstanding(), 0);
  EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(AlertsTest, TrayAlarmTurnsRedThenAlternatesAndStopsBlue) {
  alerts.StartAlarmFlash();
  EXPECT_TRUE(alerts.Flashing());
  // Starting shows RED. Each timer call then alternates, so three calls add GREEN, RED, GREEN, and
  // stopping shows BLUE.
  alerts.Timer9Timer();
  alerts.Timer9Timer();
  alerts.Timer9Timer();
  alerts.StopAlarmFlash();
  EXPECT_FALSE(alerts.Flashing());
  EXPECT_EQ(icons, (QStringList{"RED", "GREEN", "RED", "GREEN", "BLUE"}));
}

TEST(MailMessage, DateLineNamesTheDayAndTheZone) {
  struct Case {
    QDate date;
    QTime time;
    int offsetSeconds;
    const char *expected;
  };
  // The offset is written as sign, hours, minutes: -19800 s is 5.5 h, giving -0530, and 34200 s is
  // 9.5 h, giving +0930. The day carries no leading zero.
  const Case cases[] = {
      {QDate(2024, 3, 5), QTime(14, 7, 9), 3600, "Tue, 5 Mar 2024 14:07:09 +0100"},
      {QDate(2016, 12, 25), QTime(0, 0, 0), -19800, "Sun, 25 Dec 2016 00:00:00 -0530"},
      {QDate(2023, 1, 1), QTime(23, 59, 59), 0, "Sun, 1 Jan 2023 23:59:59 +0000"},
      {QDate(2020, 7, 13), QTime(9, 5, 0), 34200, "Mon, 13 Jul 2020 09:05:00 +0930"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatMailDate(QDateTime(c.date, c.time, Qt::OffsetFromUTC, c.offsetSeconds)),
              QString::fromUtf8(c.expected));
}

TEST(MailMessage, LineBreaksNeverStartAHeaderLine) {
  // The subject holds a CR LF followed by text shaped like a header.
  AlertMail mail{"me@example.net", "you@example.net", "Line\r\nBcc: evil@example.net", "Test alert"};
  const QStringList lines = AlertMessageLines(mail, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
  // The CR and LF each become a space, so the text stays inside the Subject line. The headers are
  // followed by two empty lines and then the body.
  EXPECT_EQ(lines, (QStringList{"From: me@example.net", "To: you@example.net", "Date: Tue, 5 Mar 2024 14:07:09 +0000",
                                "Subject: Line  Bcc: evil@example.net", "MIME-Version: 1.0",
                                "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 7bit", "", "",
                                "Test alert"}));
}

}  // namespace
}  // namespace quellar
