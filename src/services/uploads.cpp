/*
 * Uploads files to three services (data store, webserver and snapshots) by running the curl
 * program. Each Upload* method builds a Job; Enqueue merges or queues it, and StartNext runs at
 * most one job per service at a time. For each job, UploadFiles has SendableFiles decide which
 * local files curl may open. PlanUpload then turns the request into arguments plus a config text
 * piped to curl on standard input, which keeps user name and password off the command line. Run
 * starts curl twice, first a login probe and then the upload, and CountResult switches a service
 * off after repeated failures.
 */
#include "services/uploads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"
#include "common/safetext.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

const QString kLoginFailed = QStringLiteral("Unable to login to FTP server. Upload aborted.");
const QString kUploadFailed = QStringLiteral("FTP upload failed");

// The texts of each service: its failure line, its four-times line and its alert word.
struct ServiceTexts {
  const char *failed;
  const char *fourTimes;
  const char *word;
  const char *label;
};
// TextsOf indexes this table by the numeric value of UploadService, so the rows must stay in the
// order DataStore, Webserver, Snapshots. label is the display key of the service's test result.
constexpr ServiceTexts kTexts[kUploadServices] = {
    {"Data Store FTP upload failed", "Data Store FTP upload failed four times in succession. Uploading disabled",
     "Data Store", "FTPresult"},
    {"Webserver FTP upload failed", "Webserver upload failed four times in succession. Uploading disabled",
     "Webserver", "WSFTPresult"},
    {"FTP upload of snapshots failed",
     "FTP upload of snapshots failed four times in succession. Uploading disabled", "Snapshots", "SSFTPResult"},
};
const ServiceTexts &TextsOf(UploadService s) { return kTexts[static_cast<int>(s)]; }

QString WithSlash(const QString &folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// curl reads "[]{}," in the -T argument as a pattern; a backslash makes them plain.
QString GlobEscape(const QString &text) {
  QString out;
  out.reserve(text.size());
  // For example, "a,b[1].txt" becomes "a\,b\[1\].txt". A backslash is doubled so it is not read as
  // an escape.
  for (QChar c : text) {
    if (c == u'\\' || c == u'[' || c == u']' || c == u'{' || c == u'}' || c == u',') out += u'\\';
    out += c;
  }
  return out;
}

// A remote folder inside the URL: characters that would end the path, start a pattern or are
// not allowed in a URL at all are percent-encoded; "/" and everything else stays as typed.
QString EncodePath(const QString &path) {
  // Each listed character becomes '%' and two upper-case hex digits: "my dir/#1" becomes
  // "my%20dir/%231". Characters above 0x7f pass unchanged.
  QString out;
  for (QChar c : path) {
    const ushort u = c.unicode();
    if (u < 0x20 || u == 0x7f || QStringView(u" \"#?[]{}<>^`|").contains(c))
      out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  return out;
}

// PlanUpload tests this path in each candidate folder, and Run then sets CURL_HOME to the folder
// it found.
QString KnownHostsIn(const QString &folder) { return WithSlash(folder) + QStringLiteral(".ssh/known_hosts"); }

}  // namespace

// Each test kind maps to the service it tests, so the test shares that service's queue. Every kind
// not listed, WebserverTest included, goes to Webserver.
UploadService ServiceOf(UploadKind kind) {
  switch (kind) {
    case UploadKind::DataStoreTest:
    case UploadKind::DataStore: return UploadService::DataStore;
    case UploadKind::SnapshotTest:
    case UploadKind::Snapshots: return UploadService::Snapshots;
    default: return UploadService::Webserver;
  }
}

// At most one slash or backslash is removed at each end: "//a/" gives "/a".
QString TrimSlashes(const QString &text) {
  QString s = text;
  const auto slash = [](QChar c) { return c == u'/' || c == u'\\'; };
  if (!s.isEmpty() && slash(s.front())) s.remove(0, 1);
  if (!s.isEmpty() && slash(s.back())) s.chop(1);
  return s;
}

// Wraps the value in double quotes for a curl config line, escaping backslash, quote and the
// listed control characters: a"b\c becomes "a\"b\\c".
QString CurlQuote(const QString &value) {
  QString out = QStringLiteral("\"");
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '"': out += QStringLiteral("\\\""); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      case '\v': out += QStringLiteral("\\v"); break;
      default: out += c;
    }
  }
  return out + u'"';
}

QStringList SecurityOptions(UploadSecurity security) {
  switch (security) {
    // TLS is demanded, never merely tried: a server that cannot do it gets no password.
    case UploadSecurity::FtpTls: return {QStringLiteral("--ssl-reqd"), QStringLiteral("--tlsv1.2")};
    case UploadSecurity::Ftps: return {QStringLiteral("--ssl-reqd")};
    default: return {QStringLiteral("--silent")};
  }
}

QString SchemeOf(UploadSecurity security) {
  return security == UploadSecurity::Sftp ? QStringLiteral("sftp://") : QStringLiteral("ftp://");
}

// One trailing backslash is turned into a slash, or a slash is added, and then the date: "pics\"
// gives "pics/" followed by the date. An empty folder gives "/" and the date, and PlanUpload's
// TrimSlashes later removes that leading slash.
QString SnapshotRemoteFolder(const QString &uploadDir, const QString &date) {
  QString folder = uploadDir;
  if (folder.endsWith(u'\\'))
    folder.back() = u'/';
  else if (!folder.endsWith(u'/'))
    folder += u'/';
  return folder + date;
}

// Five seconds of slack let a sample that arrives slightly early still count: at a rate of 10
// minutes, 595 seconds after the last attempt is due.
bool WebUploadDue(DateTime lastAttempt, DateTime sampleTime, int rateMinutes) {
  return SecondsBetween(lastAttempt, sampleTime) >= int64_t(rateMinutes) * 60 - 5;
}

// lstat looks at the name itself, not at a link's target, so a symbolic link fails the
// regular-file test. st_nlink must be 1. Each refusal becomes a note when notes is given. Names
// with a slash or backslash pass through unchecked so that PlanUpload can refuse them with its own
// note.
QStringList SendableFiles(const QString &folder, const QStringList &names, QStringList *notes) {
  QStringList sendable;
  const QByteArray local = QFile::encodeName(WithSlash(folder));
  for (const QString &name : names) {
    QString why;
    struct stat st {};
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
      ;  // left to PlanUpload, which says why such a name cannot be sent
    else if (name.startsWith(u'.'))
      why = QStringLiteral("a hidden file is never sent");
    else if (IsPrivateFileName(name))
      why = QStringLiteral("a file Quellar keeps is never sent");
    else if (::lstat((local + QFile::encodeName(name)).constData(), &st) != 0)
      why = QStringLiteral("it is not there");
    else if (!S_ISREG(st.st_mode))
      why = QStringLiteral("not a regular file: a link, a folder or a device is never sent");
    else if (st.st_nlink != 1)
      why = QStringLiteral("a file with other names (a hard link) is never sent");
    if (why.isEmpty())
      sendable << name;
    else if (notes)
      *notes << QStringLiteral("Not uploaded: \"") + name + QStringLiteral("\" (") + why + u')';
  }
  return sendable;
}

CurlPlan PlanUpload(const UploadRequest &r, const UploadOptions &o, const QString &curl) {
  CurlPlan plan;
  // Each of these goes into a line curl sends or reads: a line break would add commands.
  const QString word = QLatin1String(TextsOf(ServiceOf(r.Kind)).word);
  const std::pair<const QString *, const char *> fields[] = {
      {&r.Account.UploadURL, "server"}, {&r.Account.UploadDir, "folder"}, {&r.Account.FTPPort, "port"},
      {&r.Account.Username, "user name"}, {&r.Account.Password, "password"},
      {&r.Account.CAFile, "CA certificates file"}};
  // Only the first field with a control character is reported, in a refusal that names the field
  // and is followed by the login-failed line.
  for (auto [value, field] : fields) {
    if (!HasControlCharacter(*value)) continue;
    plan.Refusal << ControlCharacterRefusal(QStringLiteral("The ") + word + QStringLiteral(" upload ") +
                                            QLatin1String(field))
                 << kLoginFailed;
    return plan;
  }
  QStringList names;
  for (const QString &name : r.Files) {
    // curl names the remote file after what follows a backslash: such a name cannot arrive.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) {
      plan.Notes << QStringLiteral("Not uploaded: \"") + name +
                        QStringLiteral("\" (a file name with a slash or backslash cannot be sent)");
      continue;
    }
    names << name;
  }
  // A request whose names were all dropped is refused, so curl never runs with an empty file list.
  if (names.isEmpty()) {
    plan.Refusal << QStringLiteral("No files were specified for FTP upload");
    return plan;
  }
  const QString local = WithSlash(r.LocalFolder);
  const QString server = TrimSlashes(r.Account.UploadURL);
  const QString remote = TrimSlashes(r.Account.UploadDir);
  const QString date = FormatIsoDate(r.SampleTime);
  const QFileInfo program(curl);
  // curl is checked, as a file and as executable, before any plan is returned.
  if (!program.isFile() || !program.isExecutable()) {
    plan.Refusal << QStringLiteral("Curl executable not found. Is it installed, and is the location correct?");
    return plan;
  }
  const UploadSecurity security = r.Account.Security;
  const bool sftp = security == UploadSecurity::Sftp;
  plan.BaseUrl = SchemeOf(security) + server + (r.Account.FTPPort.isEmpty() ? QString() : u':' + r.Account.FTPPort) + u'/';
  // An empty remote folder is the account's login folder (for SFTP "~", as paths are absolute).
  plan.UploadUrl = plan.BaseUrl;
  if (!remote.isEmpty())
    plan.UploadUrl += EncodePath(remote) + u'/';
  else if (sftp)
    plan.UploadUrl += QStringLiteral("~/");
  // Data store files go into a folder named after the sample's ISO date under the remote folder.
  if (r.Kind == UploadKind::DataStore) plan.UploadUrl += date + u'/';

  QStringList files;
  for (const QString &name : names) files << GlobEscape(name);
  // All files go in one -T argument, a local path followed by a brace list such as
  // "dir/{a.csv,b.csv}", which curl expands into one transfer per file. Every piece is escaped, so
  // a brace or comma in a name cannot change the list.
  const QString filesArgument = GlobEscape(local) + u'{' + files.join(u',') + u'}';

  // The user line is written when either the user name or the password is set. cacert is written
  // only for the two TLS modes of FTP.
  QString config;
  if (!r.Account.Username.isEmpty() || !r.Account.Password.isEmpty())
    config += QStringLiteral("user = ") + CurlQuote(r.Account.Username + u':' + r.Account.Password) + u'\n';
  if (!sftp && security != UploadSecurity::PlainFtp && !r.Account.CAFile.isEmpty())
    config += QStringLiteral("cacert = ") + CurlQuote(r.Account.CAFile) + u'\n';
  plan.Config = config.toUtf8();

  if (sftp) {
    // curl checks host keys only when it finds a known_hosts file; without one it would
    // accept any server, so there is no SFTP upload without one.
    for (const QString &folder : {o.ConfigFolder, o.HomeFolder}) {
      // The configuration folder is tried before the home folder, and the first one that has a
      // known_hosts file becomes CurlHome.
      if (!folder.isEmpty() && QFileInfo(KnownHostsIn(folder)).isFile()) {
        plan.CurlHome = QDir::cleanPath(folder);
        break;
      }
    }
    if (plan.CurlHome.isEmpty()) {
      plan.Refusal << QStringLiteral("No known hosts file for SFTP: add the server's host key to ") +
                          KnownHostsIn(o.ConfigFolder) + QStringLiteral(" (ssh-keyscan -p <port> <server>)")
                   << kLoginFailed;
      return plan;
    }
  }

  // -q must come first so that curl reads no default config file, and "-K -" makes curl read the
  // config text, credentials included, from standard input. Both runs share these head arguments
  // and the security options.
  const QStringList head{QStringLiteral("-q"), QStringLiteral("-K"), QStringLiteral("-"),
                         QStringLiteral("--connect-timeout"), QString::number(o.ConnectTimeout),
                         QStringLiteral("--max-time"), QString::number(o.MaxTime)};
  const QStringList options = SecurityOptions(security);
  // The login run only fetches the base URL, so a wrong server or password ends the job before any
  // file is sent. The upload run adds -T and --ftp-create-dirs, so missing remote folders such as
  // the date folder are created.
  plan.LoginArguments = head + options + QStringList{plan.BaseUrl};
  plan.UploadArguments = head + options +
                         QStringList{plan.UploadUrl, QStringLiteral("-T"), filesArgument, QStringLiteral("--ftp-create-dirs")};
  return plan;
}

// Starts the program with input on standard input and its output discarded. done is called with
// the exit code, or with -1 when the process crashed, was killed at the time limit or failed to
// start. done sits in a shared slot that end empties with std::exchange, so a second end call
// finds nothing to run. The limit timer is a child of the process and is deleted with it.
QProcess *RunProcess(QObject *parent, const QString &program, const QStringList &arguments, const QByteArray &input,
                     const QProcessEnvironment &environment, int limitMs, std::function<void(int status)> done) {
  auto *process = new QProcess(parent);
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessEnvironment(environment);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  auto finish = std::make_shared<std::function<void(int)>>(std::move(done));
  // killed marks a time-out, so the exit that kill() causes reports -1 whatever its status.
  auto killed = std::make_shared<bool>(false);
  const auto end = [process, finish](int status) {
    process->deleteLater();
    if (auto f = std::exchange(*finish, {})) f(status);
  };
  auto *limit = new QTimer(process);
  limit->setSingleShot(true);
  QObject::connect(limit, &QTimer::timeout, process, [process, killed] {
    *killed = true;
    process->kill();
  });
  QObject::connect(process, &QProcess::finished, process, [end, killed](int code, QProcess::ExitStatus status) {
    end(status == QProcess::NormalExit && !*killed ? code : -1);
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) end(-1);
  });
  process->start();
  // The limit starts and the input is written only when start() left a process running; a failed
  // start is reported through errorOccurred instead. Closing the write channel ends curl's input
  // after the config text.
  if (process->state() != QProcess::NotRunning) {
    limit->start(limitMs);
    process->write(input);
    process->closeWriteChannel();
  }
  return process;
}

// ---------------------------------------------------------------------------------------------

Uploads::Uploads(EventLog &log, DisplayValues &display, const Clock &clock, QObject *parent)
    : QObject(parent), log_(log), display_(display), clock_(clock) {}

Uploads::~Uploads() {
  // A run still going ends with the program; nothing is reported any more.
  for (const QPointer<QProcess> &p : processes_) {
    if (!p) continue;
    // disconnect() first removes the finished and error handlers, so killing the process no longer
    // calls done on an object that is being destroyed. Each process then gets up to 2 s to exit.
    p->disconnect();
    p->kill();
    p->waitForFinished(2000);
  }
}

bool Uploads::AnyBusy() const {
  for (const ServiceState &s : services_)
    if (s.running) return true;
  return false;
}

// The label name is the display key, and the colour key adds "Colour": for the data store these
// are "FTPresult" and "FTPresultColour".
QString Uploads::ResultLabel(UploadService service) { return QLatin1String(TextsOf(service).label); }
QString Uploads::ResultColourName(UploadService service) { return ResultLabel(service) + QStringLiteral("Colour"); }

const UploadAccount &Uploads::AccountOf(UploadService s) const {
  switch (s) {
    case UploadService::DataStore: return Options.DataStore;
    case UploadService::Snapshots: return Options.Snapshots;
    default: return Options.Webserver;
  }
}

// CURL_HOME is set only for SFTP plans, to the folder that has the known_hosts file.
void Uploads::Run(const QString &program, const QStringList &arguments, const CurlPlan &plan,
                  std::function<void(int)> done) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!plan.CurlHome.isEmpty()) environment.insert(QStringLiteral("CURL_HOME"), plan.CurlHome);
  // curl's own limits end a run first; this only catches a curl that hangs beyond them.
  const int limitMs = (Options.ConnectTimeout + Options.MaxTime + 30) * 1000;
  // A QPointer becomes null once its process has deleted itself, so finished runs are dropped
  // before the new process is kept for the destructor.
  std::erase_if(processes_, [](const QPointer<QProcess> &p) { return p.isNull(); });
  processes_.emplace_back(RunProcess(this, program, arguments, plan.Config, environment, limitMs, std::move(done)));
}

void Uploads::UploadFiles(const UploadRequest &request, std::function<void(bool)> done) {
  // curl opens the files itself: what it may open is decided here, once.
  QStringList notes;
  // The request is copied, so only the sendable names reach PlanUpload and the caller's list is
  // left as it was.
  UploadRequest checked = request;
  checked.Files = SendableFiles(request.LocalFolder, request.Files, &notes);
  const CurlPlan plan = PlanUpload(checked, Options, CurlLocation);
  // Notes are logged even when the plan is refused, so the log shows which files were left out.
  for (const QString &line : notes + plan.Notes) log_.LogMessage(line);
  // A refusal calls done before this function returns, which is why StartNext defers its handling
  // of the result.
  if (!plan.Refusal.isEmpty()) {
    for (const QString &line : plan.Refusal) log_.LogMessage(line);
    done(false);
    return;
  }
  const QString curl = CurlLocation;
  // plan is captured by value because the upload run needs its arguments, config and CurlHome
  // after this function has returned. A non-zero login exit logs the login failure and skips the
  // upload.
  Run(curl, plan.LoginArguments, plan, [this, curl, plan, done = std::move(done)](int status) mutable {
    if (status != 0) {
      log_.LogMessage(kLoginFailed);
      done(false);
      return;
    }
    Run(curl, plan.UploadArguments, plan, [this, done = std::move(done)](int status) {
      if (status != 0) log_.LogMessage(kUploadFailed);
      done(status == 0);
    });
  });
}

// Merging applies only when both the new job and the last queued job allow it and they share the
// local folder and the sample date. The new file names are then added once each and the account is
// taken from the newer job. Otherwise, when the queue is full at kMaxQueuedUploads, its oldest job
// is dropped, and the new job starts if the service is idle.
void Uploads::Enqueue(UploadService s, Job job) {
  ServiceState &st = state(s);
  if (job.merges && !st.queue.empty()) {
    Job &last = st.queue.back();
    const UploadRequest &a = last.request, &b = job.request;
    if (last.merges && a.LocalFolder == b.LocalFolder && FormatIsoDate(a.SampleTime) == FormatIsoDate(b.SampleTime)) {
      for (const QString &name : b.Files)
        if (!last.request.Files.contains(name)) last.request.Files << name;
      last.request.Account = b.Account;
      return;
    }
  }
  if (st.queue.size() >= size_t(kMaxQueuedUploads)) st.queue.pop_front();
  st.queue.push_back(std::move(job));
  StartNext(s);
}

// running is set before UploadFiles is called, so at most one job per service is ever in progress.
void Uploads::StartNext(UploadService s) {
  ServiceState &st = state(s);
  if (st.running || st.queue.empty()) return;
  Job job = std::move(st.queue.front());
  st.queue.pop_front();
  st.running = true;
  UploadFiles(job.request, [this, s, done = std::move(job.done)](bool ok) {
    // Applied after this call has returned, so a refusal found at once ends like any run.
    QTimer::singleShot(0, this, [this, s, done, ok] {
      // The order matters. running is cleared first, done may then empty the queue through
      // CountResult before StartNext picks the next job, and Finished is emitted last.
      state(s).running = false;
      if (done) done(ok);
      StartNext(s);
      emit Finished(s, ok);
    });
  });
}

// A success resets the count of failures in a row. Each failure below kFailuresToSwitchOff logs
// the service's failure line. The failure that reaches it logs the switch-off line, passes the
// service word to FailedFourTimes, resets the count, purges the queue and calls SwitchOff. With
// the threshold at 4, failures 1 to 3 only log and the fourth switches the service off.
void Uploads::CountResult(UploadService s, bool ok) {
  ServiceState &st = state(s);
  if (ok) {
    st.failures = 0;
    return;
  }
  ++st.failures;
  const ServiceTexts &t = TextsOf(s);
  if (st.failures < kFailuresToSwitchOff) {
    log_.LogMessage(QLatin1String(t.failed));
    return;
  }
  log_.LogMessage(QLatin1String(t.fourTimes));
  if (FailedFourTimes) FailedFourTimes(QLatin1String(t.word));
  st.failures = 0;
  ServiceSwitchedOff(s);
  if (SwitchOff) SwitchOff(s);
}

void Uploads::ServiceSwitchedOff(UploadService service) {
  ServiceState &st = state(service);
  // Tests stay: the user asked for them.
  std::erase_if(st.queue, [](const Job &j) {
    return j.request.Kind != UploadKind::DataStoreTest && j.request.Kind != UploadKind::WebserverTest &&
           j.request.Kind != UploadKind::SnapshotTest;
  });
  // A pending snapshot rerun is cancelled too, so nothing is queued again after the switch-off.
  st.snapshotsAgain = false;
}

// Only data store jobs merge, so files from several samples of one day that arrive while an upload
// runs go out together.
void Uploads::UploadDataStore(const QString &dayFolder, const QStringList &names, DateTime sampleTime) {
  if (!Options.DoUploadData) return;
  Job job;
  job.request.Kind = UploadKind::DataStore;
  job.request.LocalFolder = dayFolder;
  job.request.Account = Options.DataStore;
  job.request.Files = names;
  job.request.SampleTime = sampleTime;
  job.merges = true;
  job.done = [this](bool ok) { CountResult(UploadService::DataStore, ok); };
  Enqueue(UploadService::DataStore, std::move(job));
}

void Uploads::UploadWebserverFiles(const QString &webFolder, const QStringList &names, DateTime sampleTime) {
  if (!Options.DoUploadWS || !WebUploadDue(lastWebserverUpload_, sampleTime, Options.WSUploadRate)) return;
  // The folder is sent whole each time: while one upload is out, the next sample tries again.
  const ServiceState &st = state(UploadService::Webserver);
  if (st.running || !st.queue.empty()) return;
  // The last attempt is recorded when the job is queued, not when it succeeds, so a failed upload
  // still waits a full rate period.
  lastWebserverUpload_ = sampleTime;
  Job job;
  job.request.Kind = UploadKind::Webserver;
  job.request.LocalFolder = webFolder;
  job.request.Account = Options.Webserver;
  job.request.Files = names;
  job.request.SampleTime = sampleTime;
  job.done = [this](bool ok) { CountResult(UploadService::Webserver, ok); };
  Enqueue(UploadService::Webserver, std::move(job));
}

void Uploads::UploadSnapshots(const QString &snapshotFolder, DateTime now) {
  if (!Options.DoUploadSS) return;
  ServiceState &st = state(UploadService::Snapshots);
  if (st.running) {
    // Copies written meanwhile go out once the current upload has ended.
    st.snapshotsAgain = true;
    st.snapshotFolder = snapshotFolder;
    return;
  }
  // Only regular files in the Uploads subfolder whose name has a dot and ends in a lower-case
  // "png" or "txt" are sent, in sorted order.
  const QString folder = WithSlash(snapshotFolder) + QStringLiteral("Uploads");
  const QDir dir(folder);
  // What is there now is what this attempt empties; copies arriving later wait for the next.
  const QFileInfoList present = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QStringList names;
  for (const QFileInfo &info : present) {
    const QString suffix = info.fileName().section(u'.', -1);
    if (info.isFile() && info.fileName().contains(u'.') && (suffix == u"png" || suffix == u"txt")) names << info.fileName();
  }
  names.sort();
  // empty deletes everything listed in present, whether it was sent or not. Folders are removed
  // recursively, and a symbolic link to a folder is removed as a link only. Copies that arrive
  // after the listing are not in the captured list, so they stay.
  const auto empty = [present] {
    for (const QFileInfo &info : present) {
      if (info.isDir() && !info.isSymLink())
        QDir(info.filePath()).removeRecursively();
      else
        QFile::remove(info.filePath());
    }
  };
  // With nothing to send, the folder is still emptied and no job is made.
  if (names.isEmpty()) {
    empty();
    return;
  }
  Job job;
  job.request.Kind = UploadKind::Snapshots;
  job.request.LocalFolder = folder;
  job.request.Account = Options.Snapshots;
  // The current date becomes a subfolder of the configured remote folder.
  job.request.Account.UploadDir = SnapshotRemoteFolder(Options.Snapshots.UploadDir, FormatIsoDate(now));
  job.request.Files = names;
  job.request.SampleTime = now;
  // The folder is emptied after the attempt whether it succeeded or failed. A rerun requested
  // during the upload starts from the event loop, with the current time and the folder named last.
  job.done = [this, empty](bool ok) {
    empty();
    CountResult(UploadService::Snapshots, ok);
    ServiceState &s = state(UploadService::Snapshots);
    if (std::exchange(s.snapshotsAgain, false)) {
      const QString again = s.snapshotFolder;
      QTimer::singleShot(0, this, [this, again] { UploadSnapshots(again, clock_.NowDateTime()); });
    }
  };
  Enqueue(UploadService::Snapshots, std::move(job));
}

// The result label is cleared first. FTPtest1 and FTPtest2 are written into TestFolder, each from
// up to 1 MiB of its page, or the short text when the program folder or the page cannot be read. A
// failed write is logged and the test still runs.
void Uploads::TestUploadButtonClick(UploadService service) {
  const QString label = ResultLabel(service);
  display_.Set(label, QString());
  // The two test files are copies of two of the shipped pages (a short text without them).
  const QString folder = WithSlash(Options.TestFolder);
  const std::pair<const char *, const char *> copies[] = {{"FTPtest1", "crc.html"}, {"FTPtest2", "fec.html"}};
  for (auto [name, page] : copies) {
    QFile source(WithSlash(Options.ProgramFolder) + QLatin1String(page));
    QByteArray text = QByteArrayLiteral("Quellar upload test\n");
    if (!Options.ProgramFolder.isEmpty() && source.open(QIODevice::ReadOnly)) text = source.read(1 << 20);
    QString why;
    if (!WriteFileAtomically(folder + QLatin1String(name), text,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther,
                             &why))
      log_.LogMessage(QStringLiteral("Unable to write the upload test file ") + folder + QLatin1String(name) +
                      QStringLiteral(": ") + why);
  }
  // This table is indexed by the UploadService value, in the same order as kTexts.
  static constexpr UploadKind kKinds[] = {UploadKind::DataStoreTest, UploadKind::WebserverTest,
                                          UploadKind::SnapshotTest};
  Job job;
  job.request.Kind = kKinds[static_cast<int>(service)];
  job.request.LocalFolder = folder;
  job.request.Account = AccountOf(service);
  job.request.Files = {QStringLiteral("FTPtest1"), QStringLiteral("FTPtest2")};
  job.request.SampleTime = clock_.NowDateTime();
  // The test's done does not call CountResult, so test results never count towards a switch-off.
  // Test jobs also never merge, and they stay queued through a switch-off.
  job.done = [this, service](bool ok) {
    display_.Set(ResultColourName(service), ok ? QStringLiteral("green") : QStringLiteral("red"));
    display_.Set(ResultLabel(service),
                 ok ? QStringLiteral("Test succeeded") : QStringLiteral("Test upload failed - see event log"));
  };
  Enqueue(service, std::move(job));
}

void Uploads::ClearResult(UploadService service) { display_.Set(ResultLabel(service), QString()); }

}  // namespace quellar
