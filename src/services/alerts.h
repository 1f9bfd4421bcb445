#pragma once
// Alerts: the line conditions the user wants to hear about (the margin falling below a level
// and rising again, CRC, FEC or errored seconds per hour rising above a level, a resync, four
// failed uploads in a row), written to the event log and mailed; the test mail; and the
// tray's alarm flashing after three failed samples.
//
// Everything here runs on the main thread, inside the sample. A mail is handed to the
// MailSender, which talks SMTP on its own thread; its result comes back on the main thread,
// in the order the mails were sent, and is reported then. A slow or dead mail server
// therefore never holds up a sample. When the program closes, the mails still out are
// waited for within one mail time-out, and each one that could not be sent is logged.
//
// Levels: each trigger's level is read from its text when recording starts, after every
// resync, and before the checks of a sample once its text was edited. An alert of the fall
// or rise kinds moves the level to the alerted value (unless the levels are kept), so the
// next alert needs a further fall or rise; a return alert restores the configured fall level.

#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <functional>

#include "common/clock.h"
#include "services/smtpclient.h"

class QTimer;

namespace quellar {

class EventLog;

// The options the alerts read, named after the controls that edit them.
struct AlertOptions {
  enum class Watch { Up, Down, Either };       // "SNRM option"
  enum class Encryption { None, Ssl, StartTls };  // "Encryption type"

  bool SendEventLogBox = false;  // write alerts to the event log
  bool SNRMEmailBox = false, CRCEmailBox = false, FECEmailBox = false, ESEmailBox = false, FTPEmailBox = false,
       ResyncEmailBox = false;
  bool SNRMAlertBox = false;  // "SNRM falls below:"
  QString SNRMTriggerEdit = QStringLiteral("0");
  bool SNRMReturnBox = false;  // "SNRM returns to more than:"
  QString SNRMReturnEdit = QStringLiteral("0");
  bool CRCRiseBox = false, FECRiseBox = false, ESRiseBox = false;
  QString CRCTriggerEdit = QStringLiteral("0"), FECTriggerEdit = QStringLiteral("0"),
          ESTriggerEdit = QStringLiteral("0");
  bool CRCPerMinuteBox = true, FECPerMinuteBox = true;
  bool KeepTriggersBox = false;
  Watch SNRMOption = Watch::Up;
  bool FTPFailBox = false;
  bool ResyncBox = false;
  bool ToneChangeBox = false, ToneChangeEmailBox = false;  // "Tone change": the per-tone history saw a change
  QString EmailAddressEdit;
  QString EmailSubjectEdit = QStringLiteral("Quellar alert");
  QString LineName;  // [webserver] "Line name" as set: it leads the subject
  QString SMTPServerEdit;
  QString SMTPUsernameEdit;
  QString EmailFromEdit;
  QString SMTPPortEdit = QStringLiteral("25");
  Encryption EncryptionType = Encryption::None;
  QString SMTPPasswordEdit;
  QString SMTPCAFileEdit;  // extra CA certificates for a private mail server
};

// The alert kinds (codes shared by the callers and SendAlert).
namespace ak {
inline constexpr int MarginFell = 0;
inline constexpr int MarginReturned = 1;
inline constexpr int CrcRose = 2;
inline constexpr int FecRose = 3;
inline constexpr int EsRose = 4;
inline constexpr int Resync = 5;
inline constexpr int Test = 6;
inline constexpr int UploadFailures = 8;
inline constexpr int ToneChange = 9;
}  // namespace ak

// Triggers in the order of their level texts.
enum class Trigger { Snrm, SnrmReturn, Crc, Fec, Es, Count };
inline constexpr int kTriggerCount = static_cast<int>(Trigger::Count);

// Directions of an alert.
inline constexpr int kDownstream = 0;
inline constexpr int kUpstream = 1;

class Alerts : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMailTimeoutMs = 30000;
  static constexpr int kResyncMailAttempts = 4;
  static constexpr double kUnreadLevel = 999;

  Alerts(EventLog &log, const Clock &clock, QObject *parent = nullptr);
  ~Alerts() override;

  AlertOptions Options;
  // How long one SMTP dialogue may take.
  int MailTimeoutMs = kMailTimeoutMs;

  // Write-backs into the settings, wired by the owner.
  std::function<void(Trigger)> SwitchTriggerOff;            // an unreadable level turns its trigger off
  std::function<void(const QString &)> SubjectDefaulted;   // an empty subject became "Quellar alert"
  std::function<void(const QString &)> ShowMessage;        // a message box in the window
  std::function<void(const QString &)> ShowTrayIcon;       // the image the tray shows

  // True when at least one of the seven e-mail switches is on.
  bool EmailAlertsOn() const;

  // Converts a level text (the locale's decimal notation). An unreadable text logs
  // "Invalid <name> alert value, alert disabled.", switches the trigger off and gives 999.
  double ReadTrigger(Trigger trigger, const QString &text);
  // Reads all five levels (recording starts; after a resync).
  void ReadAllTriggers();
  // A level text was edited: it is read again before the next checks.
  void LevelTextEdited(Trigger trigger) { levelRead_[Index(trigger)] = false; }
  // Before the checks of a sample: switched-on triggers with an edited level read it again.
  void RereadEditedLevels();

  // One check: type 0 margin fall, 1 margin return (A down, B up); 2 CRC, 3 FEC (A down,
  // B up); 4 errored seconds per hour (A up, B down).
  void CheckAlerts(int type, double a, double b);
  // One alert: its text, its state change, the event-log line and the mail.
  void SendAlert(int kind, int direction, double value);
  // A resync was detected: the resync alert when asked for, then the levels are re-armed.
  void ResyncDetected();
  // The uploader of kind ("Snapshots", "Webserver", "Data Store") failed four times in a row.
  void UploadFailedFourTimes(const QString &kind);
  // The per-tone history logged a change (its event-log text): the tone change alert.
  void ToneChanged(const QString &text);
  // After each sample: a resync mail that failed is sent again.
  void AfterSample();
  // "Test": the test mail, unless the subject is empty.
  void TestButtonClick();
  // The program is closing: done runs once every mail still out has its result, or after
  // boundMs, when the rest are given up and each is logged as not sent.
  void FinishMails(int boundMs, std::function<void()> done);

  // The tray alarm: red and flashing after three failed samples, blue again afterwards.
  void StartAlarmFlash();
  void StopAlarmFlash();
  void Timer9Timer();
  bool Flashing() const;

  // State, for the window and tests.
  double Level(Trigger trigger) const { return levels_[Index(trigger)]; }
  bool LevelRead(Trigger trigger) const { return levelRead_[Index(trigger)]; }
  bool MarginFallen() const { return marginFallen_; }
  bool MarginReturnedState() const { return marginReturned_; }
  bool ResyncMailPending() const { return resyncPending_; }
  int FailedResyncMails() const { return failedMails_; }
  // Mails handed to the sender whose result has not come back.
  int MailsOut() const { return int(mailsOut_.size()); }
  MailSender &Sender() { return sender_; }

 private:
  static int Index(Trigger t) { return static_cast<int>(t); }
  QString toneChangeText_;  // of the tone change alert being sent
  bool TriggerOn(Trigger t) const;
  const QString &LevelText(Trigger t) const;
  void Mail(const QString &text, bool resyncMail);
  void Report(const QString &text, const SmtpResult &result, bool resyncMail);
  void NoteEncryption(const SmtpResult &result);
  void GiveUpMails();

  EventLog &log_;
  const Clock &clock_;
  MailSender sender_;
  std::array<double, kTriggerCount> levels_{};
  std::array<bool, kTriggerCount> levelRead_{};
  bool marginFallen_ = false;
  bool marginReturned_ = false;
  int fallenDirection_ = kDownstream;
  bool resyncPending_ = false;   // a resync mail has not gone out yet
  bool resyncInFlight_ = false;  // an attempt at it is with the sender
  int failedMails_ = 0;          // failed attempts at the pending resync mail
  QString trayIcon_ = QStringLiteral("BLUE");
  QTimer *timer9_ = nullptr;
  std::deque<QString> mailsOut_;  // the texts of the mails out, in sending order
  std::function<void()> finished_;  // the close-down waiting for them
  QTimer *finishBound_ = nullptr;
  bool clearPasswordNoted_ = false;  // each said once per run
  bool port25RefusalNoted_ = false;
};

}  // namespace quellar
