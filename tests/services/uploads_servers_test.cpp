// Uploads against real servers on 127.0.0.1 started by the tests: FTP and FTP with TLS
// (pyftpdlib, with a certificate made for the test), SFTP (OpenSSH's sshd with a test user
// and a known_hosts file the test writes), and a server that accepts and never answers.
// What arrives where, what a refused login or an unverifiable server gives, the failure
// counting of the three services, the test actions, the snapshot folder's emptying, and
// that no process shows the password while curl runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/displayvalues.h"
#include "common/eventlog.h"
#include "services/uploads.h"
#include "support/ftpserver.h"
#include "support/sshdserver.h"
#include "support/testsupport.h"

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

using test::Certificate;
using test::FtpServer;
using test::kFtpPassword;
const QString kPassword = kFtpPassword;
// The SFTP test user's password (the account exists for these tests only).
const QString kSshPassword = QString::fromLatin1(test::kSshdTestPassword);

// Gives a 60 s limit by default; the long uploads below pass 120 s.
bool WaitFor(const std::function<bool()> &pred, int ms = 60000) { return test::WaitFor(pred, ms); }

using test::ReadFile;

using test::WriteFile;

// An Uploads with its event log, display values and a clock on 5 March 2024.
struct Rig {
  // The body runs after every member is built, so config already exists here even though it is
  // declared after uploads. The test pages crc.html and fec.html come from ProgramFolder.
  Rig() {
    uploads.Options.ConfigFolder = config.path() + u'/';
    uploads.Options.HomeFolder = config.path();  // never the real user's known hosts
    uploads.Options.TestFolder = config.path() + u'/';
    uploads.Options.ProgramFolder = test::DataPath(QString());
    // SwitchOff clears the matching DoUpload flag as well as recording the service, so later
    // attempts of a switched-off service do nothing until a test sets the flag again.
    uploads.FailedFourTimes = [this](const QString &word) { alerts << word; };
    uploads.SwitchOff = [this](UploadService s) {
      switchedOff << s;
      (s == UploadService::DataStore ? uploads.Options.DoUploadData
       : s == UploadService::Webserver ? uploads.Options.DoUploadWS
                                       : uploads.Options.DoUploadSS) = false;
    };
  }
  // Runs UploadFiles to its end; nullopt when it did not end in time.
  std::optional<bool> Upload(const UploadRequest &r) {
    // The callback writes into this local, and WaitFor polls it; if the 120 s pass first, the
    // result is returned empty.
    std::optional<bool> result;
    uploads.UploadFiles(r, [&](bool ok) { result = ok; });
    WaitFor([&] { return result.has_value(); }, 120000);
    return result;
  }
  // True once none of the three services is busy, checked for up to 120 s.
  bool Idle() {
    return WaitFor([this] {
      return !uploads.Busy(UploadService::DataStore) && !uploads.Busy(UploadService::Webserver) &&
             !uploads.Busy(UploadService::Snapshots);
    }, 120000);
  }
  // Keeps everything after the first tab of each log line. For example, "x\tUnable\ty" becomes
  // "Unable\ty".
  QStringList Lines() const {
    QStringList out;
    for (const QString &l : log.Lines()) out << l.section(u'\t', 1);
    return out;
  }
  // HomeFolder is the config folder, so this one line plus a newline is the whole known_hosts file
  // that an SFTP upload sees.
  void KnownHosts(const QString &line) { WriteFile(config.filePath(".ssh/known_hosts"), line.toLatin1() + '\n'); }

  // Declaration order matters: log and uploads take references to clock, log and display, so those
  // must be built first.
  ManualClock clock;
  EventLog log{clock};
  DisplayValues display;
  Uploads uploads{log, display, clock};
  QTemporaryDir config;
  QStringList alerts;
  QList<UploadService> switchedOff;
};

// The data store's files of one sample in a day folder.
struct DayFiles {
  // The statistics line carries the same day and minute as the sample time that DataStoreRequest
  // sets.
  DayFiles() {
    WriteFile(Day() + "Stats.log", "05/03/2024 14:07 1 2 3 \n");
    WriteFile(Day() + "Bits-14-05.zip", QByteArray("PK\x03\x04 archive"));
  }
  // Ends with a slash, so callers append bare file names.
  QString Day() const { return dir.path() + "/2024-03-05/"; }
  QStringList Names() const { return {"Stats.log", "Bits-14-05.zip"}; }
  QTemporaryDir dir;
};

// Builds a data store request for the two DayFiles files. The port is stored as text, and the
// sample time is 14:07:09 on 5 March 2024.
UploadRequest DataStoreRequest(const DayFiles &files, UploadSecurity security, const QString &server, int port,
                               const QString &folder, const QString &user, const QString &password) {
  UploadRequest r;
  r.Kind = UploadKind::DataStore;
  r.LocalFolder = files.Day();
  r.Files = files.Names();
  r.SampleTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  r.Account.UploadURL = server;
  r.Account.FTPPort = QString::number(port);
  r.Account.UploadDir = folder;
  r.Account.Username = user;
  r.Account.Password = password;
  r.Account.Security = security;
  return r;
}

TEST(UploadServers, FilesArriveInTheDateFolderOverEachSecurityChoice) {
  Certificate certificate;
  ASSERT_TRUE(certificate.ok) << "openssl could not make a certificate";
  test::SshdServer sshd({.Password = kSshPassword});
  ASSERT_TRUE(sshd.Error().isEmpty()) << sshd.Error().toStdString();
  QTemporaryDir sftpDir;  // the SFTP account writes below a folder of its own
  // Owner gets full access and others get read and execute, so the test user can pass through to
  // its own home folder below.
  QFile::setPermissions(sftpDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
  const QString sftpRoot = sftpDir.filePath("home");
  QDir().mkpath(sftpRoot);
  // Hands the folder to the test user so that the SFTP login can create dsl/2024-03-05 inside it.
  ASSERT_TRUE(sshd.GiveToUser(sftpRoot));

  struct Case {
    const char *what;
    UploadSecurity security;
    FtpServer::Mode mode;  // for the FTP choices
  };
  // The two TLS choices both use the TLS server, and the mode of the SFTP row is never read.
  const Case cases[] = {
      {"plain FTP", UploadSecurity::PlainFtp, FtpServer::Plain},
      {"FTP with TLS", UploadSecurity::FtpTls, FtpServer::Tls},
      {"FTPS", UploadSecurity::Ftps, FtpServer::Tls},
      {"SFTP", UploadSecurity::Sftp, FtpServer::Plain},
  };
  DayFiles files;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new Rig per case, so the log lines and failure counts of one case do not carry over to the
    // next.
    Rig rig;
    UploadRequest r;
    QString arrived;
    std::unique_ptr<FtpServer> ftp;
    if (c.security == UploadSecurity::Sftp) {
      rig.KnownHosts(sshd.KnownHostsLine());
      // An absolute folder (its leading slash is trimmed away; SFTP paths start at the root).
      r = DataStoreRequest(files, c.security, "127.0.0.1", sshd.Port(), sftpRoot + "/dsl", "quellartest", kSshPassword);
      arrived = sftpRoot + "/dsl/2024-03-05/";
    } else {
      ftp = std::make_unique<FtpServer>(c.mode, &certificate);
      ASSERT_GT(ftp->Port(), 0) << ftp->Why().toStdString();
      // The server comes wrapped in slashes and the folder in backslashes, yet the files are
      // expected under /dsl/, so the upload must trim the slashes and turn the backslashes into
      // forward slashes.
      r = DataStoreRequest(files, c.security, "/127.0.0.1/", ftp->Port(), "\\dsl\\", "line", kPassword);
      // The CA file is set for every FTP row, plain FTP too.
      r.Account.CAFile = certificate.cert;
      arrived = ftp->Root() + "/dsl/2024-03-05/";
    }
    const std::optional<bool> ok = rig.Upload(r);
    ASSERT_TRUE(ok.has_value()) << "the upload did not end";
    EXPECT_TRUE(*ok) << rig.Lines().join(" / ").toStdString() << (c.security == UploadSecurity::Sftp ? sshd.Log() : ftp->Why()).toStdString();
    for (const QString &name : files.Names()) EXPECT_EQ(ReadFile(arrived + name), ReadFile(files.Day() + name)) << name.toStdString();
    // A successful upload writes nothing to the event log.
    EXPECT_TRUE(rig.Lines().isEmpty()) << rig.Lines().join(" / ").toStdString();
    // Both TLS choices must have sent AUTH to the server.
    if (ftp && c.mode == FtpServer::Tls) EXPECT_TRUE(ftp->Commands().contains("AUTH"));
  }
}

TEST(UploadServers, ServersThatCannotBeVerifiedOrRefuseTheLoginGetNoFiles) {
  Certificate certificate, stranger;
  ASSERT_TRUE(certificate.ok && stranger.ok);
  test::SshdServer sshd({.Password = kSshPassword});
  ASSERT_TRUE(sshd.Error().isEmpty()) << sshd.Error().toStdString();
  // A second sshd with its own host key. Its known_hosts line, moved to the first server's port,
  // names the right address with the wrong key.
  test::SshdServer otherHost({.Password = kSshPassword});
  ASSERT_TRUE(otherHost.Error().isEmpty()) << otherHost.Error().toStdString();
  FtpServer tls(FtpServer::Tls, &certificate), plain(FtpServer::Plain);
  ASSERT_GT(tls.Port(), 0);
  ASSERT_GT(plain.Port(), 0);

  const QString login = QStringLiteral("Unable to login to FTP server. Upload aborted.");
  struct Case {
    const char *what;
    UploadSecurity security;
    int port;
    QString password;
    QString caFile;
    QString knownHosts;  // empty: none anywhere
    // Every row ends with the same login line. Only the row without known_hosts has a line before
    // it.
    QString firstLine;   // what is logged before the login line (empty: nothing)
  };
  const Case cases[] = {
      {"a wrong password", UploadSecurity::PlainFtp, plain.Port(), "wrong", {}, {}, {}},
      {"TLS with a certificate nobody vouches for", UploadSecurity::FtpTls, tls.Port(), kPassword, {}, {}, {}},
      {"TLS with another server's certificate", UploadSecurity::Ftps, tls.Port(), kPassword, stranger.cert, {}, {}},
      {"TLS demanded of a server without it", UploadSecurity::Ftps, plain.Port(), kPassword, certificate.cert, {}, {}},
      {"SFTP with a wrong password", UploadSecurity::Sftp, sshd.Port(), "wrong", {}, sshd.KnownHostsLine(), {}},
      {"SFTP to a host whose key is another's", UploadSecurity::Sftp, sshd.Port(), kSshPassword, {},
       otherHost.KnownHostsLine().replace(QString::number(otherHost.Port()), QString::number(sshd.Port())), {}},
      {"SFTP without known hosts", UploadSecurity::Sftp, sshd.Port(), kSshPassword, {}, {}, "No known hosts file"},
  };
  DayFiles files;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    if (!c.knownHosts.isEmpty()) rig.KnownHosts(c.knownHosts);
    const bool sftp = c.security == UploadSecurity::Sftp;
    // An SFTP folder under /tmp that no case ever reaches, since every SFTP row fails before any
    // transfer.
    UploadRequest r = DataStoreRequest(files, c.security, "127.0.0.1", c.port, sftp ? "/tmp/never" : "dsl",
                                       sftp ? "quellartest" : "line", c.password);
    r.Account.CAFile = c.caFile;
    const std::optional<bool> ok = rig.Upload(r);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    const QStringList lines = rig.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), login);
    // One line for each row, or two where firstLine names a line that comes before the login line.
    EXPECT_EQ(lines.size(), c.firstLine.isEmpty() ? 1 : 2) << lines.join(" / ").toStdString();
    if (!c.firstLine.isEmpty()) EXPECT_TRUE(lines.first().startsWith(c.firstLine)) << lines.first().toStdString();
  }
  // No row got far enough to create the folder on either FTP server.
  EXPECT_FALSE(QFileInfo::exists(plain.Root() + "/dsl"));
  EXPECT_FALSE(QFileInfo::exists(tls.Root() + "/dsl"));
  // Where TLS was demanded and not offered, the password never went out.
  EXPECT_FALSE(tls.Commands().contains("PASS"));
  // Two rows reach the plain server: the wrong password and the Ftps demand. A count of one shows
  // the Ftps row stopped before sending PASS.
  EXPECT_EQ(plain.Commands().count("PASS"), 1);  // the wrong password's attempt only
}

// Four failures in a row switch a service off; a success in between starts the count again.
TEST(UploadServers, EachServiceCountsItsFailuresAndStopsAfterFour) {
  // All three services share this one plain server, with a fresh Rig for each service.
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  struct Case {
    UploadService service;
    const char *failed;
    const char *fourTimes;
    const char *word;
  };
  const Case cases[] = {
      {UploadService::DataStore, "Data Store FTP upload failed",
       "Data Store FTP upload failed four times in succession. Uploading disabled", "Data Store"},
      {UploadService::Webserver, "Webserver FTP upload failed",
       "Webserver upload failed four times in succession. Uploading disabled", "Webserver"},
      {UploadService::Snapshots, "FTP upload of snapshots failed",
       "FTP upload of snapshots failed four times in succession. Uploading disabled", "Snapshots"},
  };
  const QString login = QStringLiteral("Unable to login to FTP server. Upload aborted.");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    Rig rig;
    QTemporaryDir local;
    UploadAccount account;
    account.UploadURL = "127.0.0.1";
    account.FTPPort = QString::number(ftp.Port());
    account.UploadDir = "up";
    account.Username = "line";
    UploadOptions &o = rig.uploads.Options;
    // Each service is switched on before the first attempt. The SwitchOff callback clears only the
    // one that reaches four failures.
    o.DoUploadData = o.DoUploadWS = o.DoUploadSS = true;
    o.WSUploadRate = 1;
    // Each attempt steps this time by 60/86400, one minute for a DateTime counted in days, so no
    // two attempts share a time.
    DateTime t = EncodeDateTime(2024, 3, 5, 14, 0, 0);
    // One upload attempt of the service with the given password.
    const auto attempt = [&](const QString &password) {
      account.Password = password;
      o.DataStore = o.Webserver = o.Snapshots = account;
      t += 60.0 / 86400;
      // The files are written again on each attempt, because a snapshot upload empties the Uploads
      // folder after every try.
      WriteFile(local.filePath("Stats.log"), "line\n");
      WriteFile(local.filePath("Uploads/CRC-x.png"), "png");
      switch (c.service) {
        case UploadService::DataStore: rig.uploads.UploadDataStore(local.path(), {"Stats.log"}, t); break;
        case UploadService::Webserver: rig.uploads.UploadWebserverFiles(local.path(), {"Stats.log"}, t); break;
        case UploadService::Snapshots: rig.uploads.UploadSnapshots(local.path(), t); break;
      }
      ASSERT_TRUE(rig.Idle());
    };
    const auto count = [&](const QString &text) { return int(rig.Lines().count(text)); };

    // The count: two failures, then a success sets it back to 0; three failures bring it to 3
    // without a switch-off; the fourth makes four in a row.
    attempt("wrong");
    attempt("wrong");
    attempt(kPassword);  // a success starts the count again
    EXPECT_EQ(rig.uploads.Failures(c.service), 0);
    for (int i = 0; i < 3; ++i) attempt("wrong");
    EXPECT_EQ(rig.uploads.Failures(c.service), 3);
    EXPECT_TRUE(rig.switchedOff.isEmpty());
    attempt("wrong");
    // The failure line appears 2 + 3 = 5 times, because the fourth failure in a row logs the
    // four-times line in its place. Login lines number 6, one for each failed attempt.
    EXPECT_EQ(count(QLatin1String(c.failed)), 5);
    EXPECT_EQ(count(QLatin1String(c.fourTimes)), 1);
    EXPECT_EQ(count(login), 6);
    EXPECT_EQ(rig.Lines().last(), QLatin1String(c.fourTimes));
    EXPECT_EQ(rig.alerts, QStringList{QLatin1String(c.word)});
    EXPECT_EQ(rig.switchedOff, QList<UploadService>{c.service});
    // The count starts again at 0 once the service is switched off.
    EXPECT_EQ(rig.uploads.Failures(c.service), 0);
    // Off means off; switched on again, one failure is one line.
    const int before = int(rig.Lines().size());
    attempt("wrong");
    // With the flag off, an attempt adds no log line at all.
    EXPECT_EQ(rig.Lines().size(), before);
    (c.service == UploadService::DataStore ? o.DoUploadData : c.service == UploadService::Webserver ? o.DoUploadWS : o.DoUploadSS) = true;
    attempt("wrong");
    // Once switched on again, one failure logs the login line and the failure line, and the count
    // is 1.
    EXPECT_EQ(rig.Lines().mid(before), (QStringList{login, QLatin1String(c.failed)}));
    EXPECT_EQ(rig.uploads.Failures(c.service), 1);
  }
}

// The test button of each service, with a good or a wrong password. None of them may count a
// failure or switch a service off.
TEST(UploadServers, TestActionsShowTheirResultAndCountNothing) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  struct Case {
    UploadService service;
    QString password;
    const char *label;
    const char *text;
    const char *colour;
  };
  const Case cases[] = {
      {UploadService::DataStore, kPassword, "FTPresult", "Test succeeded", "green"},
      {UploadService::Webserver, "wrong", "WSFTPresult", "Test upload failed - see event log", "red"},
      {UploadService::Snapshots, kPassword, "SSFTPResult", "Test succeeded", "green"},
      {UploadService::Snapshots, "wrong", "SSFTPResult", "Test upload failed - see event log", "red"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    // Each case writes to its own remote folder, tests/1 to tests/4, so files from an earlier case
    // cannot pass a later check.
    const QString folder = QStringLiteral("tests/%1").arg(++n);
    UploadAccount account;
    account.UploadURL = "127.0.0.1";
    account.FTPPort = QString::number(ftp.Port());
    account.UploadDir = folder;
    account.Username = "line";
    account.Password = c.password;
    rig.uploads.Options.DataStore = rig.uploads.Options.Webserver = rig.uploads.Options.Snapshots = account;
    rig.uploads.TestUploadButtonClick(c.service);
    ASSERT_TRUE(rig.Idle());
    // The result label is filled in after the service goes idle, so the test waits until it is no
    // longer empty.
    ASSERT_TRUE(WaitFor([&] { return !rig.display.Text(c.label).isEmpty(); }));
    EXPECT_EQ(rig.display.Text(c.label), QLatin1String(c.text));
    EXPECT_EQ(rig.display.Text(QLatin1String(c.label) + "Colour"), QLatin1String(c.colour));
    EXPECT_EQ(rig.uploads.Failures(c.service), 0);
    EXPECT_TRUE(rig.switchedOff.isEmpty());
    const bool ok = c.password == kPassword;
    // A failed test logs only the login line, with no failure line, which matches the failure
    // count staying at 0.
    EXPECT_EQ(rig.Lines(), ok ? QStringList{} : QStringList{"Unable to login to FTP server. Upload aborted."});
    // A test sends copies of two shipped pages, with no date folder.
    const QString remote = ftp.Root() + u'/' + folder + u'/';
    // The expectation treats "<missing>" as what ReadFile gives for a file that does not exist, so
    // a failed test must leave no copy.
    EXPECT_EQ(ReadFile(remote + "FTPtest1"), ok ? ReadFile(test::DataPath("crc.html")) : QByteArray("<missing>"));
    EXPECT_EQ(ReadFile(remote + "FTPtest2"), ok ? ReadFile(test::DataPath("fec.html")) : QByteArray("<missing>"));
    // Changing the tab's server settings clears its result.
    rig.uploads.ClearResult(c.service);
    EXPECT_EQ(rig.display.Text(c.label), QString());
  }
}

// The snapshot Uploads folder must be empty after every attempt, successful, failed or with
// nothing to send.
TEST(UploadServers, TheSnapshotFolderIsEmptiedAfterEveryAttempt) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  struct Case {
    const char *what;
    QString password;
    QStringList files;     // in <snapshots>/Uploads
    QStringList arriving;  // in remote snaps/2024-03-05/
    bool logged;
  };
  // In the first row only the top-level .png and .txt files go. The .log file, the file in a
  // subfolder and the upper-case .PNG are deleted without being sent.
  const Case cases[] = {
      {"pictures and pages go, other files are only cleared", kPassword,
       {"CRC-2024-03-05-14.07.09.png", "Stats-2024-03-05-14.07.09.txt", "notes.log", "sub/deep.png", "upper.PNG"},
       {"CRC-2024-03-05-14.07.09.png", "Stats-2024-03-05-14.07.09.txt"}, false},
      {"a failed upload still clears the folder", "wrong", {"SNRM-2024-03-05-14.07.09.png"}, {}, true},
      {"nothing to send: nothing sent or said, the folder cleared", kPassword, {"readme.log", "sub/a.txt"}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    QTemporaryDir snapshots;
    for (const QString &f : c.files) WriteFile(snapshots.filePath("Uploads/" + f), f.toUtf8());
    UploadOptions &o = rig.uploads.Options;
    o.DoUploadSS = true;
    o.Snapshots.UploadURL = "127.0.0.1";
    o.Snapshots.FTPPort = QString::number(ftp.Port());
    o.Snapshots.UploadDir = "snaps\\";
    o.Snapshots.Username = "line";
    o.Snapshots.Password = c.password;
    // The clock is set to the time in the file names, 14:07:09 on 5 March 2024, which gives the
    // remote date folder.
    rig.clock.Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    rig.uploads.UploadSnapshots(snapshots.path(), rig.clock.NowDateTime());
    ASSERT_TRUE(rig.Idle());
    // Hidden entries and subfolders count too: nothing at all may be left inside.
    EXPECT_TRUE(QDir(snapshots.filePath("Uploads")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The folder itself stays in place for the next snapshots.
    EXPECT_TRUE(QFileInfo(snapshots.filePath("Uploads")).isDir());
    for (const QString &f : c.arriving) EXPECT_EQ(ReadFile(ftp.Root() + "/snaps/2024-03-05/" + f), f.toUtf8());
    // The remote date folder holds exactly the expected files. When nothing is expected the folder
    // may not exist, and the list is then empty.
    EXPECT_EQ(QDir(ftp.Root() + "/snaps/2024-03-05").entryList(QDir::Files).size(), c.arriving.size());
    EXPECT_EQ(!rig.Lines().isEmpty(), c.logged) << rig.Lines().join(" / ").toStdString();
    // The server is shared across cases, so its snapshot folder is removed before the next case.
    QDir(ftp.Root() + "/snaps").removeRecursively();
  }
}

// One service, one upload out at a time; what is asked for meanwhile waits by the queue's
// rules. curl is held at a gate while the requests arrive, then let go.
struct QueueRig : Rig {
  // Each QueueRig uses its own GatedCurl program. Both accounts use the same plain server, with
  // different folders.
  explicit QueueRig(int ftpPort) {
    uploads.CurlLocation = curl.Program();
    UploadOptions &o = uploads.Options;
    for (UploadAccount *a : {&o.DataStore, &o.Snapshots}) {
      a->UploadURL = QStringLiteral("127.0.0.1");
      a->FTPPort = QString::number(ftpPort);
      a->Username = QStringLiteral("line");
      a->Password = kPassword;
    }
    o.DataStore.UploadDir = QStringLiteral("dsl");
    o.Snapshots.UploadDir = QStringLiteral("snaps");
    o.DoUploadData = o.DoUploadSS = true;
    // Closing the gate makes the first curl wait until a test calls Open.
    curl.Close();
  }
  // The first upload's curl has started and waits at the gate.
  bool FirstHeld() { return WaitFor([this] { return curl.Runs().size() == 1; }); }
  // As a member, curl is built after the Rig base and before this constructor's body, so Program()
  // can be called there.
  test::GatedCurl curl;
};

// The first upload goes out and is held at the gate. The second waits, and the third, a minute
// later on the same day, is merged into the waiting one, so Stats.log appears once.
TEST(UploadServers, ADataStoreUploadAskedForMeanwhileJoinsTheOneWaiting) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  QueueRig rig(ftp.Port());
  DayFiles files;
  // Each archive's contents are its own name, which makes each file easy to tell apart on the
  // server.
  for (const char *archive : {"QLN-14-06.zip", "Bits-14-07.zip"}) WriteFile(files.Day() + archive, archive);
  const DateTime t = EncodeDateTime(2024, 3, 5, 14, 5, 9);
  rig.uploads.UploadDataStore(files.Day(), {"Stats.log", "Bits-14-05.zip"}, t);
  ASSERT_TRUE(rig.FirstHeld());
  // 1/1440 of a day is one minute, so these requests are one and two minutes after the first.
  rig.uploads.UploadDataStore(files.Day(), {"Stats.log", "QLN-14-06.zip"}, t + 1 / 1440.0);
  rig.uploads.UploadDataStore(files.Day(), {"Stats.log", "Bits-14-07.zip"}, t + 2 / 1440.0);
  rig.curl.Open();
  ASSERT_TRUE(rig.Idle());
  // Two uploads: the one that was out, then the waiting one with the later one's files in it,
  // the statistics file once.
  EXPECT_EQ(rig.curl.Sent(), (QStringList{"{Stats.log,Bits-14-05.zip}", "{Stats.log,QLN-14-06.zip,Bits-14-07.zip}"}));
  for (const char *name : {"Stats.log", "Bits-14-05.zip", "QLN-14-06.zip", "Bits-14-07.zip"})
    EXPECT_EQ(ReadFile(ftp.Root() + "/dsl/2024-03-05/" + name), ReadFile(files.Day() + name)) << name;
  EXPECT_EQ(rig.uploads.Failures(UploadService::DataStore), 0);
}

TEST(UploadServers, AFullQueueDropsTheOldestWaitingUpload) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  QueueRig rig(ftp.Port());
  QTemporaryDir store;
  // One day's statistics file a day for ten days: uploads of different days never merge.
  const int days = Uploads::kMaxQueuedUploads + 2;
  for (int day = 1; day <= days; ++day) {
    // Pads the day to two digits: day 3 gives "2024-03-03/".
    const QString folder = store.filePath(QStringLiteral("2024-03-%1/").arg(day, 2, 10, QLatin1Char('0')));
    WriteFile(folder + "Stats.log", QByteArray::number(day));
    rig.uploads.UploadDataStore(folder, {"Stats.log"}, EncodeDateTime(2024, 3, day, 12, 0, 0));
    if (day == 1) ASSERT_TRUE(rig.FirstHeld());
  }
  rig.curl.Open();
  ASSERT_TRUE(rig.Idle());
  // The first was out; of the nine that waited, the oldest made room for the newest.
  QStringList arrived = QDir(ftp.Root() + "/dsl").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  QStringList expected;
  for (int day = 1; day <= days; ++day)
    if (day != 2) expected << QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(arrived, expected);
  // One upload for each day except the dropped one.
  EXPECT_EQ(rig.curl.Sent().size(), days - 1);
  // The newest day arrives with its own contents.
  EXPECT_EQ(ReadFile(ftp.Root() + "/dsl/2024-03-10/Stats.log"), "10");
}

TEST(UploadServers, SnapshotCopiesMadeDuringAnUploadAreKeptAndSentAfterIt) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  QueueRig rig(ftp.Port());
  QTemporaryDir snapshots;
  const QString uploads = snapshots.filePath("Uploads/");
  rig.clock.Set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  // The first upload is held at the gate with this file in it.
  WriteFile(uploads + "SNRM-2024-03-05-14.07.09.png", "first run");
  rig.uploads.UploadSnapshots(snapshots.path(), rig.clock.NowDateTime());
  ASSERT_TRUE(rig.FirstHeld());
  // A run of automatic snapshots while the first upload is out.
  WriteFile(uploads + "SNRM-2024-03-05-15.07.09.png", "second run");
  rig.uploads.UploadSnapshots(snapshots.path(), rig.clock.NowDateTime());
  rig.curl.Open();
  const QString remote = ftp.Root() + "/snaps/2024-03-05/";
  ASSERT_TRUE(WaitFor([&] {
    return QFile::exists(remote + "SNRM-2024-03-05-15.07.09.png") && !rig.uploads.Busy(UploadService::Snapshots);
  }));
  EXPECT_EQ(rig.curl.Sent(), (QStringList{"{SNRM-2024-03-05-14.07.09.png}", "{SNRM-2024-03-05-15.07.09.png}"}));
  EXPECT_EQ(ReadFile(remote + "SNRM-2024-03-05-14.07.09.png"), "first run");
  EXPECT_EQ(ReadFile(remote + "SNRM-2024-03-05-15.07.09.png"), "second run");
  // Both files are gone from the local folder after both uploads.
  EXPECT_TRUE(QDir(uploads).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// While curl waits on a server that never answers, no process's arguments or environment
// hold the password; the wait ends by curl's connection time-out with the login message.
TEST(UploadServers, APasswordNeverShowsInAnyProcessAndAStalledServerTimesOut) {
  // A Stall server accepts connections and never answers, so the upload ends only by curl's own
  // time-out.
  FtpServer stalled(FtpServer::Stall);
  ASSERT_GT(stalled.Port(), 0);
  for (UploadSecurity security : {UploadSecurity::PlainFtp, UploadSecurity::FtpTls}) {
    Rig rig;
    DayFiles files;
    // Each security choice gets a different password, so a match can only come from the current
    // case.
    const QString password = QStringLiteral("Very-secret-%1").arg(int(security)) + kPassword;
    const UploadRequest r = DataStoreRequest(files, security, "127.0.0.1", stalled.Port(), "dsl", "line", password);
    std::optional<bool> result;
    rig.uploads.UploadFiles(r, [&](bool ok) { result = ok; });
    const QByteArray secret = password.toUtf8();
    const QByteArray url = QStringLiteral("ftp://127.0.0.1:%1/").arg(stalled.Port()).toUtf8();
    bool curlSeen = false;
    int scans = 0;
    // Scans every process about every 50 ms until the upload reports back, up to 100000 scans.
    while (!result && scans < 100000) {
      ++scans;
      QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
      while (procs.hasNext()) {
        const QString pid = procs.next();
        // Only entries with all-digit names are processes; other entries under /proc are skipped.
        if (!QFileInfo(pid).fileName().contains(QRegularExpression("^\\d+$"))) continue;
        // The arguments in cmdline are separated by NUL bytes. A plain search still finds the
        // password inside any one of them.
        const QByteArray cmdline = ReadFile(pid + "/cmdline");
        const QByteArray environ = ReadFile(pid + "/environ");
        EXPECT_FALSE(cmdline.contains(secret)) << pid.toStdString();
        EXPECT_FALSE(environ.contains(secret)) << pid.toStdString();
        // Proves that the scan ran while curl was alive. Without this, a scan that never
        // overlapped curl would pass without checking anything.
        if (cmdline.startsWith("/usr/bin/curl") && cmdline.contains(url)) curlSeen = true;
      }
      // A predicate that is never true makes this call a pause of its full 50 ms between scans.
      WaitFor([] { return false; }, 50);
    }
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 120000));
    EXPECT_TRUE(curlSeen) << "no curl process was found while the upload ran";
    EXPECT_FALSE(*result);
    // A stalled server produces only the login line.
    EXPECT_EQ(rig.Lines(), QStringList{"Unable to login to FTP server. Upload aborted."});
  }
}

// curl opens what it is given and follows links: each service hands it only regular files of
// their own. A link to the settings (under a name the service sends), a hidden file and a
// hard link stay home; the service's own file goes up beside them.
TEST(UploadServers, OnlyRegularFilesOfTheirOwnGoUp) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  struct Case {
    UploadService service;
    const char *subfolder;  // where the service takes its files from, in the local folder
    QStringList names;      // the good one first, then the link, the hidden file, the hard link
    const char *remote;     // where they arrive
  };
  const Case cases[] = {
      {UploadService::DataStore, "", {"Stats.log", "Bits-14-05.zip", ".Stats.log", "QLN-14-05.zip"}, "up/2024-03-05"},
      {UploadService::Webserver, "", {"snrm.html", "stats.txt", ".index.html", "fec.png"}, "up"},
      {UploadService::Snapshots, "Uploads/", {"CRC-1.png", "SNRM-1.png", ".Stats-1.txt", "FEC-1.png"}, "up/2024-03-05"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.service));
    Rig rig;
    QTemporaryDir local;
    // Snapshots take their files from Uploads/ under the local folder, while the other two
    // services take them from the folder itself.
    const QString folder = local.path() + u'/' + QLatin1String(c.subfolder);
    // A settings file with a password in the config folder. The symlink points at it under a name
    // the service would send.
    WriteFile(rig.config.filePath("quellar.ini"), "[login]\nTelnetpassword=secret\n");
    WriteFile(folder + c.names[0], "ours");
    ASSERT_TRUE(QFile::link(rig.config.filePath("quellar.ini"), folder + c.names[1]));
    WriteFile(folder + c.names[2], "hidden");
    WriteFile(local.filePath("elsewhere"), "elsewhere");
    // A second name for a file outside the folder, made with POSIX link, which returns 0 on
    // success.
    ASSERT_EQ(::link(QFile::encodeName(local.filePath("elsewhere")).constData(), QFile::encodeName(folder + c.names[3]).constData()), 0);
    UploadOptions &o = rig.uploads.Options;
    o.DoUploadData = o.DoUploadWS = o.DoUploadSS = true;
    o.DataStore.UploadURL = "127.0.0.1";
    o.DataStore.FTPPort = QString::number(ftp.Port());
    o.DataStore.UploadDir = "up";
    o.DataStore.Username = "line";
    o.DataStore.Password = kPassword;
    o.Webserver = o.Snapshots = o.DataStore;
    const DateTime t = EncodeDateTime(2024, 3, 5, 14, 5, 0);
    switch (c.service) {
      case UploadService::DataStore: rig.uploads.UploadDataStore(folder, c.names, t); break;
      case UploadService::Webserver: rig.uploads.UploadWebserverFiles(folder, c.names, t); break;
      // UploadSnapshots is given the parent folder and finds the files itself in its Uploads
      // subfolder.
      case UploadService::Snapshots: rig.uploads.UploadSnapshots(local.path(), t); break;
    }
    ASSERT_TRUE(rig.Idle());
    const QString remote = ftp.Root() + u'/' + QLatin1String(c.remote) + u'/';
    // Hidden entries are listed too, so only the good file may be on the server.
    EXPECT_EQ(QDir(remote).entryList(QDir::Files | QDir::Hidden), QStringList{c.names[0]}) << rig.Lines().join(" / ").toStdString();
    EXPECT_EQ(rig.uploads.Failures(c.service), 0);
    // One "Not uploaded" line for each refused file: the symlink, the hidden file and the hard
    // link.
    EXPECT_EQ(rig.Lines().filter("Not uploaded").size(), 3) << rig.Lines().join(" / ").toStdString();
    // Removes the shared remote folder so the next service starts with nothing there.
    QDir(ftp.Root() + "/up").removeRecursively();
  }
}

// A control character in any account field would end curl's configuration line and turn the
// rest into FTP commands of its own: the upload is refused before curl runs, and the server
// hears nothing at all.
TEST(UploadServers, ControlCharactersInTheAccountReachNoServer) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  // Line feed, carriage return, NUL, tab, DEL, the Unicode line separator and NEL, each followed
  // by text.
  const QString injected[] = {QStringLiteral("\nDELE Stats.log"), QStringLiteral("\rDELE x"), QString(QChar(0)) + "x",
                              QStringLiteral("\tx"), QStringLiteral("\x7fx"), QString(QChar(0x2028)) + "x",
                              QString(QChar(0x85)) + "x"};
  struct Field {
    const char *name;
    // A pointer to a member lets one loop append the tail to each of the four fields in turn.
    QString UploadAccount::*member;
  };
  const Field fields[] = {{"server", &UploadAccount::UploadURL}, {"folder", &UploadAccount::UploadDir},
                          {"user name", &UploadAccount::Username}, {"password", &UploadAccount::Password}};
  DayFiles files;
  for (const Field &f : fields) {
    for (const QString &tail : injected) {
      // Shows the field and the first character's code in hex, for example "password + U+a".
      SCOPED_TRACE(std::string(f.name) + " + U+" + QString::number(tail[0].unicode(), 16).toStdString());
      Rig rig;
      UploadRequest r = DataStoreRequest(files, UploadSecurity::PlainFtp, "127.0.0.1", ftp.Port(), "dsl", "line", kPassword);
      r.Account.*f.member += tail;
      const std::optional<bool> ok = rig.Upload(r);
      ASSERT_TRUE(ok.has_value());
      EXPECT_FALSE(*ok);
      // Each refusal logs a line naming the field, then the login line.
      EXPECT_EQ(rig.Lines(), (QStringList{"The Data Store upload " + QLatin1String(f.name) +
                                              " may not contain control characters (a line break, a tab, ...); it was refused",
                                          "Unable to login to FTP server. Upload aborted."}));
    }
  }
  // The expectation treats "<missing>" as a server that heard no command at all in the 28 refused
  // cases.
  EXPECT_EQ(ftp.Commands(), QStringList{"<missing>"});  // not one connection
  // The same account without them logs in and sends.
  Rig rig;
  // Compares the optional with true, so a missing result also fails.
  EXPECT_EQ(rig.Upload(DataStoreRequest(files, UploadSecurity::PlainFtp, "127.0.0.1", ftp.Port(), "dsl", "line", kPassword)), true);
  EXPECT_TRUE(ftp.Commands().contains("PASS"));
}

TEST(UploadServers, ACurlThatIsNotThereOrCannotStartIsALoginFailure) {
  // One Rig for all rows, with its log cleared before each row.
  Rig rig;
  DayFiles files;
  QTemporaryDir bin;
  struct Case {
    const char *what;
    QString curl;
    QByteArray content;  // empty: no file
    QStringList lines;
  };
  // A missing program logs its own message. A file that cannot run, or a script that exits with 7,
  // gives the login line.
  const Case cases[] = {
      {"no file", bin.filePath("curl"), {}, {"Curl executable not found. Is it installed, and is the location correct?"}},
      {"not a program", bin.filePath("broken"), "\x7f" "ELF garbage", {"Unable to login to FTP server. Upload aborted."}},
      {"exits 7", bin.filePath("fails"), "#!/bin/sh\nexit 7\n", {"Unable to login to FTP server. Upload aborted."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rig.log.Clear();
    if (!c.content.isEmpty()) {
      WriteFile(c.curl, c.content);
      // Marks the file as executable for its owner, so starting it is attempted.
      QFile::setPermissions(c.curl, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    rig.uploads.CurlLocation = c.curl;
    const std::optional<bool> ok =
        rig.Upload(DataStoreRequest(files, UploadSecurity::PlainFtp, "127.0.0.1", 1, "dsl", "line", "pw"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    EXPECT_EQ(rig.Lines(), c.lines);
  }
}

}  // namespace
}  // namespace quellar

namespace quellar {
namespace {

// The sshd fixture other tests share: a login by key only, with a forced command, checked
// against its own host key.
TEST(SshdFixture, KeyLoginWithAForcedCommandAgainstItsHostKey) {
  QTemporaryDir dir;
  const QString key = dir.filePath("id");
  QProcess keygen;
  // An ed25519 key with an empty passphrase, written to "id" and "id.pub".
  keygen.start("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", key});
  ASSERT_TRUE(keygen.waitForFinished(30000) && keygen.exitCode() == 0);
  // The fixture accepts only this key, runs the forced command for any login, and has SFTP off.
  test::SshdServer sshd({.AuthorizedKey = QString::fromLatin1(ReadFile(key + ".pub")).trimmed(),
                         .ForceCommand = "echo forced-$USER",
                         .Sftp = false});
  ASSERT_TRUE(sshd.Error().isEmpty()) << sshd.Error().toStdString();
  const QString known = dir.filePath("known_hosts");
  WriteFile(known, sshd.KnownHostsLine().toLatin1() + '\n');
  QProcess ssh;
  // -F /dev/null ignores any user ssh settings. StrictHostKeyChecking with the written known_hosts
  // rejects any other host key, and BatchMode rules out prompts.
  ssh.start("/usr/bin/ssh", {"-F", "/dev/null", "-i", key, "-p", QString::number(sshd.Port()), "-o",
                             "UserKnownHostsFile=" + known, "-o", "StrictHostKeyChecking=yes", "-o", "BatchMode=yes",
                             "quellartest@127.0.0.1", "anything"});
  ASSERT_TRUE(ssh.waitForFinished(60000));
  EXPECT_EQ(ssh.exitCode(), 0) << ssh.readAllStandardError().toStdString() << sshd.Log().toStdString();
  // The forced command ran in place of "anything", and $USER expanded to the test user.
  EXPECT_EQ(ssh.readAllStandardOutput().trimmed(), "forced-quellartest");
}

}  // namespace
}  // namespace quellar
