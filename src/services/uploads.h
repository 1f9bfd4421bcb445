#pragma once
// Uploads: three services copy local files to a server of the user's choice through the curl
// program: the data store (the day's "Stats.log" and this sample's per-tone archives, into a
// folder per day), the webserver files (every few minutes) and the snapshot copies in
// "Uploads" (after each automatic snapshot run). Each service has its own server, folder,
// account, port and security, a test action, and a count of failures in a row: four switch
// the service off and raise the upload alert.
//
// One upload is two curl runs: a login check against the server's folder, then one run that
// sends all files of the upload at once. Only regular files of their own go, never through a
// link, never a hidden file or one Quellar keeps; an account field with a control character
// (which would become a command of its own) stops the upload before curl runs. The account and the trust settings reach curl only
// through its configuration on standard input ("-K -"), never through its arguments, which
// any user of the machine can read. Server verification stays on: TLS certificates against
// the system's or the service's CA file, SFTP host keys against a known_hosts file.
//
// Threads: curl runs as a child process watched by the main thread's event loop; nothing here
// waits for it. Results are applied on the main thread in the order the runs end. A service
// runs one upload at a time: a data store upload asked for meanwhile is merged into the one
// waiting behind it (its archives are sent only once), a webserver upload is left to the next
// sample, a snapshot upload runs again once the current one has ended, and a test waits its turn.

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "common/clock.h"
#include "common/datetime.h"
#include "settings/settingtable.h"

class QProcess;

namespace quellar {

class DisplayValues;
class EventLog;

// What UploadFiles is used for: selects the service's security and the remote path.
enum class UploadKind {
  WebserverTest = 0,
  DataStoreTest = 1,
  SnapshotTest = 2,
  DataStore = 3,  // the remote folder gets the sample's date folder
  Webserver = 4,
  Snapshots = 5,  // the caller puts the date into the remote folder
};

enum class UploadService { DataStore, Webserver, Snapshots };
inline constexpr int kUploadServices = 3;

UploadService ServiceOf(UploadKind kind);

// One service's server settings, named after the data store tab's controls.
struct UploadAccount {
  QString UploadURL;  // host name, no scheme
  QString UploadDir;
  QString Username;
  QString Password;
  QString FTPPort;    // empty: the scheme's port
  UploadSecurity Security = UploadSecurity::PlainFtp;
  QString CAFile;     // extra CA certificates (PEM) for a server with its own certificate
};

// The options the uploads read, named after the controls that edit them.
struct UploadOptions {
  bool DoUploadData = false;
  bool DoUploadWS = false;
  bool DoUploadSS = false;
  UploadAccount DataStore;  // DS*
  UploadAccount Webserver;  // WS*
  UploadAccount Snapshots;  // SS*
  int WSUploadRate = 5;     // minutes between webserver uploads
  // SFTP host keys: <ConfigFolder>.ssh/known_hosts, else <HomeFolder>.ssh/known_hosts.
  QString ConfigFolder;
  QString HomeFolder;
  // Where the test actions put their two files, and where the pages they copy lie.
  QString TestFolder;
  QString ProgramFolder;
  // curl's own limits: the connection, and the whole of each run.
  int ConnectTimeout = 5;
  int MaxTime = 60;
};

// One call of UploadFiles.
struct UploadRequest {
  UploadKind Kind = UploadKind::Webserver;
  QString LocalFolder;
  UploadAccount Account;  // the kind's service; UploadDir is the remote folder
  QStringList Files;      // names relative to LocalFolder
  DateTime SampleTime = 0;
};

// The two curl runs of an upload, worked out before anything runs.
struct CurlPlan {
  QStringList Refusal;  // non-empty: nothing runs; the lines to log, the reason last
  QStringList Notes;    // lines to log before the runs (files that cannot be sent)
  QStringList LoginArguments;
  QStringList UploadArguments;
  QByteArray Config;    // curl's configuration, handed over on standard input
  QString CurlHome;     // SFTP: the folder whose .ssh/known_hosts holds the host keys
  QString BaseUrl;
  QString UploadUrl;
};

// Removes one slash or backslash at the start, then one at the end.
QString TrimSlashes(const QString &text);
// A value in curl's configuration syntax: in double quotes, with \ " and control characters
// escaped.
QString CurlQuote(const QString &value);
// The security option(s) and the scheme of a choice.
QStringList SecurityOptions(UploadSecurity security);
QString SchemeOf(UploadSecurity security);
// The snapshot service's remote folder on a date: SSUploadDir ending in "/" (a trailing
// backslash becomes one; empty gives "/"), then the date.
QString SnapshotRemoteFolder(const QString &uploadDir, const QString &date);
// A webserver upload is due WSUploadRate minutes (less 5 s) after the last attempt.
bool WebUploadDue(DateTime lastAttempt, DateTime sampleTime, int rateMinutes);
// The names of folder that an upload may hand to curl: visible, regular files of their own
// (never a link, a folder, a device or a hard-linked file) and never a file Quellar keeps.
// Each name left out gets a line in notes. Names with a separator are left to PlanUpload.
QStringList SendableFiles(const QString &folder, const QStringList &names, QStringList *notes);
// Everything UploadFiles decides before curl runs (curl's location is checked too). An
// account field with a control character is refused: nothing runs.
CurlPlan PlanUpload(const UploadRequest &request, const UploadOptions &options, const QString &curl);

// Runs program with arguments, input written to its standard input (then closed), its output
// discarded. done gets the exit status on the main thread: -1 when the program could not be
// started, crashed, or outlived limitMs and was killed. The process is a child of parent.
QProcess *RunProcess(QObject *parent, const QString &program, const QStringList &arguments, const QByteArray &input,
                     const QProcessEnvironment &environment, int limitMs, std::function<void(int status)> done);

class Uploads : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFailuresToSwitchOff = 4;
  static constexpr int kMaxQueuedUploads = 8;  // per service; the oldest waiting one is dropped

  Uploads(EventLog &log, DisplayValues &display, const Clock &clock, QObject *parent = nullptr);
  ~Uploads() override;

  UploadOptions Options;
  // "Location of curl executable:" (the same on the three tabs; not kept in the settings).
  QString CurlLocation = QStringLiteral("/usr/bin/curl");

  // Four failures in a row: the alert with its word, and the service's switch turned off.
  std::function<void(const QString &word)> FailedFourTimes;
  std::function<void(UploadService)> SwitchOff;

  // The one upload operation: two curl runs; done(success) on the main thread.
  void UploadFiles(const UploadRequest &request, std::function<void(bool)> done);

  // The data store's files of this sample (names in dayFolder), into remote folder/date/.
  void UploadDataStore(const QString &dayFolder, const QStringList &names, DateTime sampleTime);
  // The web pages' files (names in webFolder), when due.
  void UploadWebserverFiles(const QString &webFolder, const QStringList &names, DateTime sampleTime);
  // The PNG and text copies in <snapshot folder>Uploads, into remote folder/today/; the
  // folder is emptied of what was there once the attempt has ended.
  void UploadSnapshots(const QString &snapshotFolder, DateTime now);
  // A tab's test action: "FTPtest1" and "FTPtest2" to that tab's server; the result label
  // says how it went. Failure counts and switches are left alone.
  void TestUploadButtonClick(UploadService service);
  // A tab's server settings changed: its result label is cleared.
  void ClearResult(UploadService service);
  // A service was switched off: uploads waiting for it are dropped (a running one ends).
  void ServiceSwitchedOff(UploadService service);

  int Failures(UploadService service) const { return state(service).failures; }
  bool Busy(UploadService service) const { return state(service).running; }
  bool AnyBusy() const;
  DateTime LastWebserverUpload() const { return lastWebserverUpload_; }
  // The result label of a tab and its colour name.
  static QString ResultLabel(UploadService service);
  static QString ResultColourName(UploadService service);

 signals:
  // An upload or a test of a service has ended (after its result was applied).
  void Finished(UploadService service, bool ok);

 private:
  struct Job {
    UploadRequest request;
    std::function<void(bool)> done;
    bool merges = false;  // a data store upload: later ones join it while it waits
  };
  struct ServiceState {
    uint16_t failures = 0;
    bool running = false;
    std::deque<Job> queue;
    bool snapshotsAgain = false;  // a snapshot upload was asked for while one ran
    QString snapshotFolder;
  };

  ServiceState &state(UploadService s) { return services_[static_cast<size_t>(s)]; }
  const ServiceState &state(UploadService s) const { return services_[static_cast<size_t>(s)]; }
  const UploadAccount &AccountOf(UploadService s) const;
  void Enqueue(UploadService s, Job job);
  void StartNext(UploadService s);
  void CountResult(UploadService s, bool ok);
  void Run(const QString &program, const QStringList &arguments, const CurlPlan &plan, std::function<void(int)> done);

  EventLog &log_;
  DisplayValues &display_;
  const Clock &clock_;
  std::array<ServiceState, kUploadServices> services_;
  DateTime lastWebserverUpload_ = 0;
  std::vector<QPointer<QProcess>> processes_;
};

}  // namespace quellar
