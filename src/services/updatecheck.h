#pragma once
// The update check and the public address lookup: two small questions to the update site.
// The site is the user's setting (empty: no site, no requests). The update check compares
// the site's version file with the running version and, when a newer one exists, shows its
// change log on the "Upgrade" page and offers the file for download; the download is only
// saved, never run or opened, under the plain name the site gives, as a new file (never
// replacing one) in the download folder ("Downloads" in the configuration folder unless the
// user chose another; never the configuration folder itself). The address lookup records the line's public address when it
// changes.
//
// Requests run off the main thread (HttpGet); their results are applied on the main thread
// in the order the steps below give, so the window keeps responding while a site is slow.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "common/clock.h"
#include "common/datetime.h"

class QTimer;

namespace quellar {

class DisplayValues;
class EventLog;
class HttpGet;

// The options the update check reads, named after the controls that edit them.
struct UpdateOptions {
  bool CheckUpdateBox = true;  // "Automatically check for updates"
  int FrequencyBox = 1;        // "Check every" 1..14 days
  QString DownloadDirEdit;     // with a trailing separator; empty: <ConfigFolder>Downloads/
  QString UpdateSiteEdit;      // base URL of the update site; empty: none
  QString ConfigFolder;        // never the download folder: its "Downloads" is used instead
};

struct Version {
  quint16 Major = 0, Minor = 0, Build = 0;
  bool operator==(const Version &) const = default;
};

// "6.1.2 beta" -> (6, 1, 2); "7.0" -> (7, 0, 0); numbers never reached are 0.
Version ParseVersion(const QString &text);
// "6.1" for revision 0, else "6.1.2".
QString VersionText(int major, int minor, int revision);
// The site's name for the download when it is a plain file name: empty for a path (with
// either separator), a hidden or dot name, a control character, or the name of a file
// Quellar keeps ("quellar.ini", "known_hosts", ...).
QString PlainFileName(const QString &name);

class UpdateService : public QObject {
  Q_OBJECT

 public:
  enum CheckResult { crNewer = 0, crUpToDate = 1, crNoCheck = 2 };

  UpdateService(EventLog &log, DisplayValues &display, const Clock &clock, QObject *parent = nullptr);
  ~UpdateService() override;

  UpdateOptions Options;
  QString ProgramVersion;      // the running version (the downloaded one after a download)
  DateTime LastUpdateCheck = 0;
  QStringList VersionList;     // the lines of the last version file
  QString PublicAddress;       // the last address found, with its trailing blank
  bool AddressLookupPending = true;
  // Time-outs and the waits between download attempts; tests shorten them.
  int VersionTimeoutMs = 5000;
  int RequestTimeoutMs = 30000;
  std::array<int, 2> RetryWaitsMs{500, 1000};

  // True when the whole days since the last check reach the frequency (automatic checks).
  bool CheckDue(DateTime now) const;
  // Starts a check; done (optional) gets the result once it is known.
  void CheckForUpdates(bool manual, std::function<void(int)> done = {});
  void LookupPublicAddress(bool manual);

  // The page's controls.
  void CheckUpdateButtonClick();
  void DownloadButtonClick();
  void DonothingButtonClick();
  void DontAskButtonChange(bool dontAsk);
  void FrequencyBoxChange(int days);
  void GetIPButtonClick() { LookupPublicAddress(true); }
  // After a successful sample (and when the line came back at another rate): a lookup in 2 s.
  void StartAddressTimer();
  bool AddressTimerActive() const;
  // Requests still out (for an orderly shutdown and for tests).
  int Running() const;

  static constexpr char kNoSite[] = "No update site is configured (Configuration > Misc)";

 signals:
  // A newer version is offered: the window shows the "Upgrade" page in its normal state.
  void UpgradeOffered();
  // The "Upgrade" page's business is over: back to the home page.
  void HomePageWanted();
  // A message box for the user.
  void Message(const QString &text);
  // LastUpdateCheck or CheckUpdateBox changed: the settings take them.
  void SettingsTouched();

 private:
  QString Url(const QString &path) const;
  void FinishCheck(int result, const std::function<void(int)> &done);
  // Where downloads go: the chosen folder, never the configuration folder.
  QString DownloadFolder() const;
  void Download(const QString &url, const QString &name, int attempt);
  void DownloadDone(bool ok, const QString &target, const QString &newVersion);

  EventLog &log_;
  DisplayValues &display_;
  const Clock &clock_;
  HttpGet *http_;
  QTimer *timer6_;
};

}  // namespace quellar
