/*
 * Turns sample values into alerts. CheckAlerts compares each value with a level parsed from the
 * options' texts. SendAlert builds the alert text, moves the levels and the margin state, writes
 * the event log and hands a mail to the MailSender. Each mail result comes back through a callback
 * that pops the oldest text from mailsOut_ and calls Report, which also counts the resync mail's
 * attempts for AfterSample. FinishMails and GiveUpMails bound the wait for outstanding mails at
 * close, and a one-second timer swaps the tray icon between RED and GREEN while the alarm flashes.
 */
#include "services/alerts.h"

#include <QTimer>
#include <cmath>
#include <utility>

#include "common/eventlog.h"
#include "common/linename.h"
#include "common/numbers.h"
#include "services/mailmessage.h"

namespace quellar {

namespace {
// Indexed by Index(Trigger), so the order must match the Trigger enum; only the invalid-level log
// line uses these names.
constexpr const char *kTriggerNames[] = {"SNRM", "SNRMreturn", "CRC", "FEC", "ES"};
const QString kDefaultSubject = QStringLiteral("Quellar alert");

QString DirectionText(int direction) {
  return direction == kUpstream ? QStringLiteral("Upstream") : QStringLiteral("Downstream");
}

// A number in the user's notation: digits with the locale's separator (and an exponent, as
// the conversion has always taken); "." is not a separator where the locale uses ",".
bool ParseLevel(QString text, double *value) {
  text = text.trimmed();
  const QChar sep = DecimalSeparator();
  // With a comma separator, "2.5" is rejected outright rather than read as 25 or 2.5, while "2,5"
  // becomes "2.5" below and parses to 2.5.
  if (text.isEmpty() || (sep != u'.' && text.contains(u'.'))) return false;
  text.replace(sep, u'.');
  for (QChar c : text)
    if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
  bool ok = false;
  const double v = text.toDouble(&ok);
  // An overflowing text such as "1e999" fails here, and *value is left untouched on every failure
  // path.
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}
}  // namespace

Alerts::Alerts(EventLog &log, const Clock &clock, QObject *parent)
    : QObject(parent), log_(log), clock_(clock), sender_(this) {
  // Drives the flashing: each one-second timeout swaps the tray image while the timer is active,
  // and Flashing reports exactly that.
  timer9_ = new QTimer(this);
  timer9_->setInterval(1000);
  connect(timer9_, &QTimer::timeout, this, &Alerts::Timer9Timer);
  // Single-shot bound on the close-down wait, started by FinishMails and stopped by the mail
  // callback once nothing is outstanding.
  finishBound_ = new QTimer(this);
  finishBound_->setSingleShot(true);
  connect(finishBound_, &QTimer::timeout, this, &Alerts::GiveUpMails);
}

Alerts::~Alerts() = default;

bool Alerts::EmailAlertsOn() const {
  const AlertOptions &o = Options;
  // Seven switches; SendEventLogBox is kept apart because logging alone also lets checks run
  // without any mail.
  return o.SNRMEmailBox || o.CRCEmailBox || o.FECEmailBox || o.ESEmailBox || o.FTPEmailBox || o.ResyncEmailBox ||
         o.ToneChangeEmailBox;
}

bool Alerts::TriggerOn(Trigger t) const {
  switch (t) {
    case Trigger::Snrm: return Options.SNRMAlertBox;
    case Trigger::SnrmReturn: return Options.SNRMReturnBox;
    case Trigger::Crc: return Options.CRCRiseBox;
    case Trigger::Fec: return Options.FECRiseBox;
    case Trigger::Es: return Options.ESRiseBox;
    // Count and any other value report off, so no check runs for them.
    default: return false;
  }
}

const QString &Alerts::LevelText(Trigger t) const {
  switch (t) {
    case Trigger::Snrm: return Options.SNRMTriggerEdit;
    case Trigger::SnrmReturn: return Options.SNRMReturnEdit;
    case Trigger::Crc: return Options.CRCTriggerEdit;
    case Trigger::Fec: return Options.FECTriggerEdit;
    // Es and anything past it fall through to the ES text.
    default: return Options.ESTriggerEdit;
  }
}

// ---------------------------------------------------------------------------------------------
// Levels

double Alerts::ReadTrigger(Trigger trigger, const QString &text) {
  double value = 0;
  if (ParseLevel(text, &value)) {
    // Marks the level as current, so RereadEditedLevels leaves it alone until LevelTextEdited
    // clears the flag again.
    levelRead_[Index(trigger)] = true;
    return value;
  }
  // The flag stays false, but RereadEditedLevels only rereads switched-on triggers, so this
  // trigger is not read again until the user switches it back on.
  levelRead_[Index(trigger)] = false;
  log_.LogMessage(QStringLiteral("Invalid ") + QLatin1String(kTriggerNames[Index(trigger)]) +
                  QStringLiteral(" alert value, alert disabled."));
  switch (trigger) {
    case Trigger::Snrm: Options.SNRMAlertBox = false; break;
    case Trigger::SnrmReturn: Options.SNRMReturnBox = false; break;
    case Trigger::Crc: Options.CRCRiseBox = false; break;
    case Trigger::Fec: Options.FECRiseBox = false; break;
    default: Options.ESRiseBox = false; break;
  }
  // The option is switched off here and in the settings through the owner's write-back, so the
  // saved settings agree with what the checks now do.
  if (SwitchTriggerOff) SwitchTriggerOff(trigger);
  // Returned as the level even though the trigger is off, so a stray check would compare against
  // 999.
  return kUnreadLevel;
}

void Alerts::ReadAllTriggers() {
  for (int i = 0; i < kTriggerCount; ++i) {
    const auto t = static_cast<Trigger>(i);
    // Overwrites every level, including any an alert had moved, so the configured levels are
    // restored.
    levels_[i] = ReadTrigger(t, LevelText(t));
  }
}

void Alerts::RereadEditedLevels() {
  // Same guard as CheckAlerts: with neither mail nor event logging on, no check runs, so levels
  // are not worth reading.
  if (!EmailAlertsOn() && !Options.SendEventLogBox) return;
  for (int i = 0; i < kTriggerCount; ++i) {
    const auto t = static_cast<Trigger>(i);
    if (TriggerOn(t) && !levelRead_[i]) levels_[i] = ReadTrigger(t, LevelText(t));
  }
}

// ---------------------------------------------------------------------------------------------
// Checks

void Alerts::CheckAlerts(int type, double a, double b) {
  const AlertOptions &o = Options;
  // For example, with only SendEventLogBox on, checks still run and alerts reach the event log
  // without any mail.
  if (!EmailAlertsOn() && !o.SendEventLogBox) return;
  switch (type) {
    case 0: {
      if (!o.SNRMAlertBox) return;
      const double t = levels_[Index(Trigger::Snrm)];
      if (o.SNRMOption == AlertOptions::Watch::Up) {
        if (b < t) SendAlert(ak::MarginFell, kUpstream, b);
      } else if (o.SNRMOption == AlertOptions::Watch::Down) {
        if (a < t) SendAlert(ak::MarginFell, kDownstream, a);
      } else if (a < t || b < t) {
        // The lower margin is reported.
        b <= a ? SendAlert(ak::MarginFell, kUpstream, b) : SendAlert(ak::MarginFell, kDownstream, a);
      }
      return;
    }
    case 1: {
      // A return is only reported after a fall and only once per fall; a new MarginFell resets
      // marginReturned_ and re-arms it.
      if (!o.SNRMReturnBox || !marginFallen_ || marginReturned_) return;
      const double r = levels_[Index(Trigger::SnrmReturn)];
      // Only the direction that fell is watched for the return, compared strictly above the return
      // level.
      if (fallenDirection_ == kUpstream && b > r)
        SendAlert(ak::MarginReturned, kUpstream, b);
      else if (fallenDirection_ == kDownstream && a > r)
        SendAlert(ak::MarginReturned, kDownstream, a);
      return;
    }
    case 2:
    case 3: {
      const bool crc = type == 2;
      if (!(crc ? o.CRCRiseBox : o.FECRiseBox)) return;
      const double l = levels_[Index(crc ? Trigger::Crc : Trigger::Fec)];
      const int kind = crc ? ak::CrcRose : ak::FecRose;
      // The larger rate is reported.
      if (a > l || b > l) a <= b ? SendAlert(kind, kUpstream, b) : SendAlert(kind, kDownstream, a);
      return;
    }
    case 4: {
      if (!o.ESRiseBox) return;
      const double l = levels_[Index(Trigger::Es)];
      // Here A is the upstream count and B the downstream one; the larger is reported.
      if (a > l || b > l) a <= b ? SendAlert(ak::EsRose, kDownstream, b) : SendAlert(ak::EsRose, kUpstream, a);
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Alerts

void Alerts::SendAlert(int kind, int direction, double value) {
  AlertOptions &o = Options;
  const QString number = FormatFixed(value, 2);
  QString text;
  bool mailSwitch = false;
  bool resyncMail = false;
  switch (kind) {
    case ak::MarginFell:
      text = DirectionText(direction) + QStringLiteral(" SNRM fell to ") + number + QStringLiteral(" dB");
      fallenDirection_ = direction;
      marginFallen_ = true;
      marginReturned_ = false;
      // Ratchets the fall level: with level 6 and a fall to 5.5, the next alert needs a margin
      // below 5.5.
      if (!o.KeepTriggersBox) levels_[Index(Trigger::Snrm)] = value;
      mailSwitch = o.SNRMEmailBox;
      break;
    case ak::MarginReturned:
      text = DirectionText(direction) + QStringLiteral(" SNRM rose again to ") + number + QStringLiteral(" dB");
      marginReturned_ = true;
      // Restores the configured fall level from its text. An unreadable text switches the trigger
      // off through ReadTrigger.
      levels_[Index(Trigger::Snrm)] = ReadTrigger(Trigger::Snrm, o.SNRMTriggerEdit);
      mailSwitch = o.SNRMEmailBox;
      break;
    case ak::CrcRose:
    case ak::FecRose: {
      const bool crc = kind == ak::CrcRose;
      const bool perMinute = crc ? o.CRCPerMinuteBox : o.FECPerMinuteBox;
      text = DirectionText(direction) + (crc ? QStringLiteral(" CRC") : QStringLiteral(" FEC")) +
             (perMinute ? QStringLiteral("/min") : QStringLiteral("/sample")) + QStringLiteral(" rose to ") + number;
      if (!o.KeepTriggersBox) levels_[Index(crc ? Trigger::Crc : Trigger::Fec)] = value;
      mailSwitch = crc ? o.CRCEmailBox : o.FECEmailBox;
      break;
    }
    case ak::EsRose:
      text = DirectionText(direction) + QStringLiteral(" ES/hour rose to ") + number;
      if (!o.KeepTriggersBox) levels_[Index(Trigger::Es)] = value;
      mailSwitch = o.ESEmailBox;
      break;
    case ak::Resync:
      text = QStringLiteral("Modem/router re-sync");
      mailSwitch = o.ResyncEmailBox;
      if (mailSwitch) {
        // resyncPending_ is set even when this attempt is skipped below because another is in
        // flight; AfterSample and Report then settle it.
        resyncPending_ = true;
        resyncMail = true;
      }
      break;
    case ak::Test:
      text = QStringLiteral("Test alert");
      break;
    case ak::UploadFailures: {
      // UploadFailedFourTimes puts the uploader's kind into EventMessage just before this call, so
      // the kind reaches the text this way.
      const QString &what = log_.EventMessage;
      text = QStringLiteral("Four ") + what + QStringLiteral(" FTP upload failures in succession. ") + what +
             QStringLiteral(" uploading disabled.");
      mailSwitch = o.FTPEmailBox;
      break;
    }
    case ak::ToneChange:
      text = toneChangeText_;
      mailSwitch = o.ToneChangeEmailBox;
      break;
    default:
      return;
  }
  // The test alert never reaches the event log; only its mail result is logged, by Report.
  if (o.SendEventLogBox && kind != ak::Test) log_.LogMessage(QStringLiteral("Alert: ") + text);
  // Mail goes out only if some mail switch is on and this kind's own switch is on; the test alert
  // bypasses both.
  if (!((EmailAlertsOn() && mailSwitch) || kind == ak::Test)) return;
  // While an attempt at the resync mail is out, a further resync rides on that attempt.
  if (resyncMail && resyncInFlight_) return;
  Mail(text, resyncMail);
}

void Alerts::ToneChanged(const QString &text) {
  if (!Options.ToneChangeBox) return;
  toneChangeText_ = text;
  SendAlert(ak::ToneChange, kDownstream, 0);
}

void Alerts::Mail(const QString &text, bool resyncMail) {
  AlertOptions &o = Options;
  if (o.EmailSubjectEdit.isEmpty()) {
    o.EmailSubjectEdit = kDefaultSubject;
    // An empty subject is filled in here and written back through SubjectDefaulted, so the
    // settings show the subject actually used.
    if (SubjectDefaulted) SubjectDefaulted(kDefaultSubject);
  }
  AlertMail mail{o.EmailFromEdit, o.EmailAddressEdit, WithLineName(o.LineName, o.EmailSubjectEdit), text};
  SmtpRequest r;
  r.Server = o.SMTPServerEdit;
  r.Port = o.SMTPPortEdit;
  r.Username = o.SMTPUsernameEdit;
  r.Password = o.SMTPPasswordEdit;
  // ImplicitTls and RequireTls are both false for None, so the password may travel in clear;
  // NoteEncryption reports that afterwards.
  r.ImplicitTls = o.EncryptionType == AlertOptions::Encryption::Ssl;
  r.RequireTls = o.EncryptionType == AlertOptions::Encryption::StartTls;
  r.CaFile = o.SMTPCAFileEdit;
  r.From = o.EmailFromEdit;
  r.To = o.EmailAddressEdit;
  // SMTP needs CRLF line ends; the final CRLF ends the last line of the message.
  r.Message = AlertMessageLines(mail, clock_.Now()).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
  r.TimeoutMs = MailTimeoutMs;
  // Set before Send, so a resync detected while this attempt is out finds it in flight and does
  // not start a second one.
  if (resyncMail) resyncInFlight_ = true;
  mailsOut_.push_back(text);
  sender_.Send(std::move(r), [this, text, resyncMail](const SmtpResult &result) {
    // Results arrive in sending order, so the front of the deque is this mail's text.
    mailsOut_.pop_front();
    Report(text, result, resyncMail);
    if (finished_ && sender_.Outstanding() == 0) {
      finishBound_->stop();
      // exchange empties finished_ before the call, so the close-down callback runs only once,
      // even if it leads back here.
      std::exchange(finished_, nullptr)();
    }
  });
}

void Alerts::FinishMails(int boundMs, std::function<void()> done) {
  // With nothing outstanding, done runs at once and no bound is started.
  if (sender_.Outstanding() == 0) {
    done();
    return;
  }
  finished_ = std::move(done);
  finishBound_->start(boundMs);
}

void Alerts::GiveUpMails() {
  sender_.Abandon();
  // The texts still out are taken and the deque is left empty, so MailsOut reads zero afterwards.
  for (const QString &text : std::exchange(mailsOut_, {}))
    log_.LogMessage(QStringLiteral("Email alert not sent (the program closed before the mail server answered): "
                                   "\"Alert: ") +
                    text + u'"');
  // Runs the close-down callback even when some mails never answered; the callback path in Mail
  // cannot run it a second time because finished_ is emptied here.
  if (finished_) std::exchange(finished_, nullptr)();
}

// What became of the password's encryption, said once per run.
void Alerts::NoteEncryption(const SmtpResult &result) {
  // Gives the notes a "server:port" label built from the current options.
  const QString server = Options.SMTPServerEdit.trimmed() + u':' + Options.SMTPPortEdit.trimmed();
  if (result.PasswordInClear && !clearPasswordNoted_) {
    clearPasswordNoted_ = true;
    log_.LogMessage(QStringLiteral("The mail server %1 offers no encryption: the SMTP password was sent unencrypted, "
                                   "as the encryption \"None\" allows. Choose STARTTLS or SSL/TLS if the server "
                                   "has it")
                        .arg(server));
  }
  if (result.NoTlsOnPort25 && !port25RefusalNoted_) {
    port25RefusalNoted_ = true;
    log_.LogMessage(QStringLiteral("The mail server %1 offers no STARTTLS: the SMTP password is not sent unencrypted "
                                   "over port 25. Use the server's submission port with STARTTLS or SSL/TLS, or "
                                   "choose the encryption \"None\" with another port to send it unencrypted")
                        .arg(server));
  }
}

// The result of one mail, on the main thread in the order the mails were sent.
void Alerts::Report(const QString &text, const SmtpResult &result, bool resyncMail) {
  NoteEncryption(result);
  QString line;
  switch (result.Stage) {
    case SmtpStage::Sent:
      line = QStringLiteral("Email alert sent: \"Alert: ") + text + u'"';
      break;
    case SmtpStage::Login:
      line = QStringLiteral("Email alert failed (unable to login to SMTP server)");
      break;
    case SmtpStage::Sender:
      line = QStringLiteral("Email alert failed (invalid \"From\" address)");
      break;
    case SmtpStage::Recipient:
      line = QStringLiteral("Email alert failed (invalid \"To\" address)");
      break;
    case SmtpStage::Data:
      line = QStringLiteral("Email alert failed (unknown reason)");
      break;
    case SmtpStage::Error:
      line = QStringLiteral("Failed to sent email alert - ") + result.Error;
      break;
  }
  if (!resyncMail) {
    log_.LogMessage(line);
    return;
  }
  // Any result ends this attempt, so AfterSample may start the next one.
  resyncInFlight_ = false;
  // A sent mail and an Error stage both end the resync mail; only the Login, Sender, Recipient and
  // Data stages count as failed attempts.
  if (result.Stage == SmtpStage::Sent || result.Stage == SmtpStage::Error) {
    log_.LogMessage(line);
    resyncPending_ = false;
    failedMails_ = 0;
    return;
  }
  // The line may just have come back and the mail server not be reachable yet: the resync
  // mail is tried again after the next samples, four attempts in all.
  if (++failedMails_ >= kResyncMailAttempts) {
    failedMails_ = 0;
    resyncPending_ = false;
    log_.LogMessage(QStringLiteral("Four attempts to send email alert for a resync failed."));
  }
}

void Alerts::ResyncDetected() {
  // The alert comes first so it is sent before ReadAllTriggers restores the levels.
  if ((EmailAlertsOn() || Options.SendEventLogBox) && Options.ResyncBox) SendAlert(ak::Resync, kDownstream, 0);
  ReadAllTriggers();
}

void Alerts::UploadFailedFourTimes(const QString &kind) {
  if (!Options.FTPFailBox) return;
  // Hands the kind to SendAlert through the event log's EventMessage, because SendAlert takes no
  // text argument.
  log_.EventMessage = kind;
  SendAlert(ak::UploadFailures, kDownstream, 0);
}

void Alerts::AfterSample() {
  // Retries a pending resync mail once per sample and never while an attempt is with the sender;
  // ResyncEmailBox switched off stops the retries.
  if (resyncPending_ && !resyncInFlight_ && Options.ResyncEmailBox) Mail(QStringLiteral("Modem/router re-sync"), true);
}

void Alerts::TestButtonClick() {
  if (Options.EmailSubjectEdit.isEmpty()) {
    // Rejected here, unlike Mail, which would quietly fill in the default subject.
    if (ShowMessage) ShowMessage(QStringLiteral("The subject field must not be blank"));
    return;
  }
  SendAlert(ak::Test, kDownstream, 0);
}

// ---------------------------------------------------------------------------------------------
// The tray alarm

void Alerts::StartAlarmFlash() {
  // The timer's first tick changes the icon to GREEN one second later.
  trayIcon_ = QStringLiteral("RED");
  if (ShowTrayIcon) ShowTrayIcon(trayIcon_);
  timer9_->start();
}

void Alerts::StopAlarmFlash() {
  timer9_->stop();
  trayIcon_ = QStringLiteral("BLUE");
  if (ShowTrayIcon) ShowTrayIcon(trayIcon_);
}

void Alerts::Timer9Timer() {
  // Anything other than GREEN becomes GREEN, so the cycle is RED, GREEN, RED whatever the icon was
  // before.
  trayIcon_ = trayIcon_ != QStringLiteral("GREEN") ? QStringLiteral("GREEN") : QStringLiteral("RED");
  if (ShowTrayIcon) ShowTrayIcon(trayIcon_);
}

bool Alerts::Flashing() const { return timer9_->isActive(); }

}  // namespace quellar
