// Alert mails against a real mail server (aiosmtpd) on 127.0.0.1: plain, STARTTLS with
// AUTH, implicit TLS, refusals, a server that never answers, and the resync mail's attempts.

#include <gtest/gtest.h>

#include "support/mailserver.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "common/eventlog.h"
#include "services/alerts.h"

// Lets gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

const QString kOpenssl = QStringLiteral("/usr/bin/openssl");

using test::MailServer;
using test::ReceivedMail;
using test::WaitFor;

// A self-signed certificate for 127.0.0.1, made for the test.
struct Certificate {
  Certificate() {
    cert = dir.filePath("cert.pem");
    key = dir.filePath("key.pem");
    QProcess p;
    p.start(kOpenssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
    // ok is true only if openssl ends normally with exit code 0 within 30 seconds.
    ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  // Key and certificate live in a temporary directory that is removed together with the
  // Certificate.
  QTemporaryDir dir;
  QString cert, key;
  bool ok = false;
};

class SmtpTest : public ::testing::Test {
 protected:
  // Each test starts with event-log mail on, the local server, and a fixed sender, recipient and
  // subject. Tests change only the options they need.
  SmtpTest() : alerts(log, clock) {
    AlertOptions &o = alerts.Options;
    o.SendEventLogBox = true;
    o.SMTPServerEdit = "127.0.0.1";
    o.EmailFromEdit = "quellar@example.net";
    o.EmailAddressEdit = "me@example.net";
    o.EmailSubjectEdit = "Line alert";
  }

  // The event-log texts without their time stamps.
  QStringList Texts() const {
    QStringList out;
    // section(u'\t', 1) keeps what follows the first tab, which drops the time stamp.
    for (const QString &line : log.Lines()) out << line.section(u'\t', 1);
    return out;
  }
  // Runs the event loop until the mails are reported.
  bool Settled() {
    // Mail is sent in the background. WaitFor runs the event loop until no mail is outstanding,
    // and callers assert its result so that a hang fails the test.
    return WaitFor([this] { return alerts.Sender().Outstanding() == 0; });
  }

  // 5 Mar 2024 14:07:09, one hour ahead of UTC.
  ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 3600)};
  EventLog log{clock};
  Alerts alerts;
};

// One session case: the server's extra arguments, how the options are changed, the single
// event-log text expected, and whether the server should receive the mail.
struct MailCase {
  const char *name;
  QStringList server;  // server options beyond the certificate
  std::function<void(AlertOptions &, const Certificate &)> configure;
  QString logged;
  bool delivered;
};

// Each case gets a fresh server started with its own arguments. The test mail must leave exactly
// one event-log line, and no password may appear in the log.
TEST_F(SmtpTest, EachSessionEndsWithItsEventLogText) {
  Certificate cert;
  ASSERT_TRUE(cert.ok) << "openssl could not make a certificate";
  const QString sent = QStringLiteral("Email alert sent: \"Alert: Test alert\"");
  const QString login = QStringLiteral("Email alert failed (unable to login to SMTP server)");
  // tls builds a configure function. It sets the encryption and points the CA file at the test
  // certificate so the self-signed server is trusted. With auth it also sets the user and password
  // that the server expects.
  const auto tls = [](AlertOptions::Encryption e, bool auth) {
    return [e, auth](AlertOptions &o, const Certificate &c) {
      o.EncryptionType = e;
      o.SMTPCAFileEdit = c.cert;
      if (auth) {
        o.SMTPUsernameEdit = "bob";
        o.SMTPPasswordEdit = "Corr3ct-Horse";
      }
    };
  };
  // Several failures share one text: an untrusted certificate and STARTTLS requested but not
  // offered both report "unable to login".
  const MailCase cases[] = {
      {"plain session", {}, [](AlertOptions &, const Certificate &) {}, sent, true},
      {"STARTTLS with AUTH, certificate trusted through the CA file",
       {"--tls", "starttls", "--user", "bob", "--password", "Corr3ct-Horse"},
       tls(AlertOptions::Encryption::StartTls, true), sent, true},
      {"STARTTLS taken when offered although no encryption was chosen",
       {"--tls", "starttls", "--user", "bob", "--password", "Corr3ct-Horse"},
       tls(AlertOptions::Encryption::None, true), sent, true},
      {"implicit TLS with AUTH",
       {"--tls", "implicit", "--user", "bob", "--password", "Corr3ct-Horse"},
       tls(AlertOptions::Encryption::Ssl, true), sent, true},
      {"wrong password",
       {"--tls", "starttls", "--user", "bob", "--password", "Corr3ct-Horse"},
       [&](AlertOptions &o, const Certificate &c) {
         // The wrong-password and no-CA-file cases first apply the usual TLS setup, then undo one
         // part of it.
         tls(AlertOptions::Encryption::StartTls, true)(o, c);
         o.SMTPPasswordEdit = "Wr0ng-Battery";
       },
       login, false},
      {"self-signed certificate without the CA file",
       {"--tls", "starttls"},
       [&](AlertOptions &o, const Certificate &c) {
         tls(AlertOptions::Encryption::StartTls, false)(o, c);
         o.SMTPCAFileEdit.clear();
       },
       login, false},
      {"STARTTLS asked for but not offered", {}, tls(AlertOptions::Encryption::StartTls, false), login, false},
      {"refused sender",
       {"--refuse-from", "bad@example.net"},
       [](AlertOptions &o, const Certificate &) { o.EmailFromEdit = "bad@example.net"; },
       QStringLiteral("Email alert failed (invalid \"From\" address)"), false},
      {"refused recipient",
       {"--refuse-to", "nobody@example.net"},
       [](AlertOptions &o, const Certificate &) { o.EmailAddressEdit = "nobody@example.net"; },
       QStringLiteral("Email alert failed (invalid \"To\" address)"), false},
      {"a recipient with a line break is never sent",
       {},
       [](AlertOptions &o, const Certificate &) { o.EmailAddressEdit = "me@example.net\r\nRCPT TO:<x@example.net>"; },
       QStringLiteral("Email alert failed (invalid \"To\" address)"), false},
  };
  for (const MailCase &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args = c.server;
    // Only servers that speak TLS get the certificate and key.
    if (args.contains("--tls")) args << "--cert" << cert.cert << "--key" << cert.key;
    MailServer server(args);
    ASSERT_GT(server.Port(), 0) << "the mail server did not start";
    log.Clear();
    // The options are saved and restored around each case so that one case's changes do not carry
    // into the next.
    AlertOptions keep = alerts.Options;
    alerts.Options.SMTPPortEdit = QString::number(server.Port());
    c.configure(alerts.Options, cert);
    alerts.TestButtonClick();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Texts(), QStringList{c.logged});  // a test mail is never logged as an alert
    EXPECT_EQ(server.Messages().size(), c.delivered ? 1 : 0);
    // Neither password may appear anywhere in the log text, whether the login worked or failed.
    EXPECT_FALSE(log.Text().contains("Corr3ct") || log.Text().contains("Wr0ng"));
    alerts.Options = keep;
  }
}

// An SNRM alert for an upstream value of 5.25 below the trigger of 6. The test compares the exact
// bytes the server received: header order, the blank lines and the text.
TEST_F(SmtpTest, TheServerReceivesExactlyTheHeaderLinesAndTheText) {
  MailServer server;
  ASSERT_GT(server.Port(), 0);
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  alerts.Options.SNRMEmailBox = alerts.Options.SNRMAlertBox = true;
  alerts.Options.SNRMTriggerEdit = "6";
  // The subject carries CR LF and a Bcc line. The expected data shows the line break turned into
  // two spaces, so no extra header is created.
  alerts.Options.EmailSubjectEdit = "Margin\r\nBcc: evil@example.net";
  alerts.ReadAllTriggers();
  alerts.CheckAlerts(0, 9.0, 5.25);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Texts(), (QStringList{"Alert: Upstream SNRM fell to 5.25 dB",
                                  "Email alert sent: \"Alert: Upstream SNRM fell to 5.25 dB\""}));
  const QList<ReceivedMail> got = server.Messages();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].from, "quellar@example.net");
  EXPECT_EQ(got[0].to, "me@example.net");
  // The Date header takes the clock's +0100 offset. An extra empty line comes between the end of
  // the header and the alert text.
  EXPECT_EQ(got[0].data, QByteArray("From: quellar@example.net\r\n"
                                    "To: me@example.net\r\n"
                                    "Date: Tue, 5 Mar 2024 14:07:09 +0100\r\n"
                                    "Subject: Margin  Bcc: evil@example.net\r\n"
                                    "MIME-Version: 1.0\r\n"
                                    "Content-Type: text/plain; charset=UTF-8\r\n"
                                    "Content-Transfer-Encoding: 7bit\r\n"
                                    "\r\n"
                                    "\r\n"
                                    "Upstream SNRM fell to 5.25 dB\r\n"));
}

// What a mail reader makes of a header: Python's own mail parser, as an independent reader.
QString ReadHeaderAsAMailReaderDoes(const QByteArray &message, const char *header) {
  // Python's email package parses the message from stdin, and decode_header with make_header turns
  // encoded words back into text. The header name is put into the script with arg, and the result
  // comes back as UTF-8.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {"-c", QStringLiteral("import email, sys\n"
                                     "from email.header import decode_header, make_header\n"
                                     "m = email.message_from_bytes(sys.stdin.buffer.read())\n"
                                     "sys.stdout.buffer.write(str(make_header(decode_header(m['%1']))).encode())\n")
                          .arg(QLatin1String(header))});
  python.write(message);
  python.closeWriteChannel();
  python.waitForFinished(20000);
  return QString::fromUtf8(python.readAllStandardOutput());
}

// Subjects beyond ASCII must be encoded so that the header stays ASCII with lines of at most 78
// bytes, and a standard reader must still recover the exact text.
TEST_F(SmtpTest, SubjectsBeyondAsciiReachTheReaderIntact) {
  MailServer server;
  ASSERT_GT(server.Port(), 0);
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  const QStringList subjects = {
      QStringLiteral("Line alert"),
      QStringLiteral("Störung der Leitung — Marge fällt ✓"),
      // Long enough for several encoded words; characters of 2, 3 and 4 bytes at every cut.
      QString(QStringLiteral("ä€😀")).repeated(12),
  };
  for (const QString &subject : subjects) {
    alerts.Options.EmailSubjectEdit = subject;
    alerts.TestButtonClick();
  }
  ASSERT_TRUE(Settled());
  const QList<ReceivedMail> got = server.Messages();
  ASSERT_EQ(got.size(), subjects.size());
  for (qsizetype i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(subjects[i].toStdString());
    const QByteArray &data = got[i].data;
    EXPECT_EQ(ReadHeaderAsAMailReaderDoes(data, "Subject"), subjects[i]);
    // Headers in plain ASCII, lines as short as mail wants them.
    const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
    // Where char is signed, bytes of 0x80 and above are negative, so this check fails on any
    // non-ASCII byte and on a zero byte.
    EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](char c) { return c > 0; }));
    // Splitting on LF leaves the CR at the end of each line, so the 78-byte limit counts it.
    for (const QByteArray &line : head.split('\n')) EXPECT_LE(line.size(), 78) << line.constData();
    EXPECT_TRUE(head.contains("\r\nMIME-Version: 1.0\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Transfer-Encoding: 7bit"));
  }
}

// With no encryption, a password is sent over a port other than 25 with a one-time note. On port
// 25 it is refused, with the reason given once, as the expected texts show.
TEST_F(SmtpTest, APasswordGoesUnencryptedOnlyOffPort25AndIsSaidOnce) {
  const QString note = QStringLiteral("offers no encryption: the SMTP password was sent unencrypted");
  const QString refused = QStringLiteral("offers no STARTTLS: the SMTP password is not sent unencrypted over port 25");
  alerts.Options.SMTPUsernameEdit = "bob";
  alerts.Options.SMTPPasswordEdit = "Corr3ct-Horse";
  {
    // Encryption "None" on a port of the user's choosing: sent, and said once per run.
    MailServer server({"--user", "bob", "--password", "Corr3ct-Horse"});
    ASSERT_GT(server.Port(), 0);
    alerts.Options.SMTPPortEdit = QString::number(server.Port());
    alerts.TestButtonClick();
    alerts.TestButtonClick();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(server.Messages().size(), 2);
    // Two mails went out, but the note appears only once.
    EXPECT_EQ(Texts().filter(note).size(), 1) << log.Text().toStdString();
    EXPECT_EQ(Texts().filter(QStringLiteral("Email alert sent")).size(), 2);
  }

  // Port 25, where a relay listens and STARTTLS can be stripped on the way: no password
  // without TLS, while a mail without a login still goes.
  alerts.Options.SMTPServerEdit = "127.0.0.25";
  alerts.Options.SMTPPortEdit = "25";
  const QStringList port25 = {"--host", "127.0.0.25", "--port", "25"};
  {
    MailServer relay(port25 + QStringList{"--user", "bob", "--password", "Corr3ct-Horse"});
    // Listening on port 25 needs privileges and a free port, so this part is skipped when the
    // relay cannot start.
    if (relay.Port() == 0) GTEST_SKIP() << "127.0.0.25:25 cannot be listened on here (not root, or port 25 taken)";
    log.Clear();
    alerts.TestButtonClick();
    alerts.TestButtonClick();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(relay.Messages().size(), 0);
    // The refusal is explained once, while each of the two mails fails with "unable to login".
    EXPECT_EQ(Texts(), (QStringList{"The mail server 127.0.0.25:25 " + refused +
                                        ". Use the server's submission port with STARTTLS or SSL/TLS, or choose the "
                                        "encryption \"None\" with another port to send it unencrypted",
                                    "Email alert failed (unable to login to SMTP server)",
                                    "Email alert failed (unable to login to SMTP server)"}));
  }
  // A relay with no login and an empty user name: the mail is delivered on port 25, since no
  // password is involved.
  MailServer relay(port25);
  ASSERT_GT(relay.Port(), 0);
  alerts.Options.SMTPUsernameEdit.clear();
  alerts.TestButtonClick();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(relay.Messages().size(), 1);
}

// Mails from several lines: the line's name leads the subject, and a name beyond ASCII
// reaches the mail reader as written.
TEST_F(SmtpTest, TheLinesNameLeadsTheSubject) {
  MailServer server;
  ASSERT_GT(server.Port(), 0);
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  // Resync mails put the line's name and " - " in front of the configured subject.
  alerts.Options.ResyncEmailBox = alerts.Options.ResyncBox = true;
  const QStringList names = {QStringLiteral("home"),
                             QString::fromUtf8("Büro Süd – 東京 line with a name long enough for two encoded words")};
  for (const QString &name : names) {
    alerts.Options.LineName = name;
    alerts.SendAlert(ak::Resync, 0, 0);
    ASSERT_TRUE(Settled());
  }
  const QList<ReceivedMail> got = server.Messages();
  ASSERT_EQ(got.size(), 2);
  EXPECT_TRUE(got[0].data.contains("\r\nSubject: home - Line alert\r\n")) << got[0].data.constData();
  // The second name is long and not ASCII, so it is checked through Python's reader instead of as
  // raw bytes.
  EXPECT_EQ(ReadHeaderAsAMailReaderDoes(got[1].data, "Subject"), names[1] + QStringLiteral(" - Line alert"));
}

// An empty subject is replaced with "Quellar alert" before sending, and SubjectDefaulted receives
// the new subject.
TEST_F(SmtpTest, AnEmptySubjectBecomesTheDefaultBeforeSending) {
  MailServer server;
  ASSERT_GT(server.Port(), 0);
  QString defaulted;
  alerts.SubjectDefaulted = [&](const QString &s) { defaulted = s; };
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  alerts.Options.EmailSubjectEdit.clear();
  alerts.Options.CRCEmailBox = alerts.Options.CRCRiseBox = true;
  alerts.ReadAllTriggers();
  alerts.CheckAlerts(2, 1, 0);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(defaulted, "Quellar alert");
  ASSERT_EQ(server.Messages().size(), 1);
  EXPECT_TRUE(server.Messages()[0].data.contains("\r\nSubject: Quellar alert\r\n"));
}

// The silent server accepts the connection but never answers. With a 1.5 s timeout, the failure is
// reported only once the timeout ends.
TEST_F(SmtpTest, ADeadServerIsReportedOnceTheTimeOutEnds) {
  MailServer server({"--silent"});
  ASSERT_GT(server.Port(), 0);
  alerts.MailTimeoutMs = 1500;
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  alerts.TestButtonClick();
  // The call returned at once; the result is not in yet.
  EXPECT_EQ(alerts.Sender().Outstanding(), 1);
  EXPECT_TRUE(Texts().isEmpty());
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Texts(), QStringList{"Email alert failed (unable to login to SMTP server)"});
}

// A port on which nothing listens.
int ClosedPort() {
  // Listening on port 0 makes the system pick a free port. Closing the server leaves that port
  // with nothing listening, though another process could take it later.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

// A failed resync mail stays pending, and each AfterSample tries it again. After the fourth failed
// attempt in all, one give-up line is logged and both the pending state and the count are reset.
TEST_F(SmtpTest, AFailedResyncMailIsTriedFourTimesThenGivenUp) {
  alerts.Options.ResyncBox = alerts.Options.ResyncEmailBox = true;
  alerts.Options.SMTPPortEdit = QString::number(ClosedPort());
  alerts.ResyncDetected();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Texts(), QStringList{"Alert: Modem/router re-sync"});  // the failure itself is not logged
  EXPECT_TRUE(alerts.ResyncMailPending());
  EXPECT_EQ(alerts.FailedResyncMails(), 1);

  // A mail of another kind meanwhile reports as usual and leaves the resync mail pending.
  alerts.Options.CRCEmailBox = alerts.Options.CRCRiseBox = true;
  // The CRC mail's failure is logged as usual, while the resync count stays at 1.
  alerts.CheckAlerts(2, 5, 5);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Texts().last(), "Email alert failed (unable to login to SMTP server)");
  EXPECT_EQ(alerts.FailedResyncMails(), 1);

  // Attempts 2 to 4 each come from AfterSample.
  for (int attempt = 2; attempt <= 4; ++attempt) {
    alerts.AfterSample();
    ASSERT_TRUE(Settled());
  }
  EXPECT_EQ(Texts().last(), "Four attempts to send email alert for a resync failed.");
  EXPECT_FALSE(alerts.ResyncMailPending());
  EXPECT_EQ(alerts.FailedResyncMails(), 0);
  const int lines = log.Lines().size();
  alerts.AfterSample();  // nothing pending: nothing sent
  EXPECT_EQ(alerts.Sender().Outstanding(), 0);
  EXPECT_EQ(log.Lines().size(), lines);
}

// Once the resync mail is delivered nothing is pending, so AfterSample sends no more and the
// server still holds one mail.
TEST_F(SmtpTest, AResyncMailThatGoesThroughIsLoggedAndNotSentAgain) {
  MailServer server;
  ASSERT_GT(server.Port(), 0);
  alerts.Options.ResyncBox = alerts.Options.ResyncEmailBox = true;
  alerts.Options.SMTPPortEdit = QString::number(server.Port());
  alerts.ResyncDetected();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Texts(), (QStringList{"Alert: Modem/router re-sync", "Email alert sent: \"Alert: Modem/router re-sync\""}));
  EXPECT_FALSE(alerts.ResyncMailPending());
  alerts.AfterSample();
  EXPECT_EQ(alerts.Sender().Outstanding(), 0);
  EXPECT_EQ(server.Messages().size(), 1);
}

}  // namespace
}  // namespace quellar
