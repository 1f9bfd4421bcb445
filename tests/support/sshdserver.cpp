/*
 * Starts a private OpenSSH server for one test and tears it down with the object. The constructor
 * works in a fixed order, and any failing step stops it with error_ set and port_ left 0. First it
 * checks sshd and root. Then it makes the host key in dir_ and makes sure the user exists and has
 * the password. Next it writes authorized_keys, and last it writes a configuration and starts sshd
 * on a probed port, accepting it once the log says it listens. Run is the shared way to call a
 * helper program and turn its failure into error_. The destructor ends sshd with terminate, then
 * kill.
 */
#include "support/sshdserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace quellar::test {

namespace {
// Absolute paths, so the fixture finds sshd in sbin even when the test's PATH does not hold it.
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
const QString kKeygen = QStringLiteral("/usr/bin/ssh-keygen");

// Binding port 0 lets the system pick an unused port; the probe closes on return, so the port is
// only likely free, which the retry loop in the constructor allows for. Returns 0 when even the
// probe cannot listen.
int FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// Empty on any failure, so the wait loop treats a log that sshd has not yet created as "not
// listening yet".
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when every byte was written; Truncate drops any longer older content.
bool WriteAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}
}  // namespace

// Merging the channels puts stdout and stderr into the one failure text. The program gets 10 s to
// start and 60 s to finish, and a nonzero exit code counts as failure. On failure error_ is
// overwritten, so a caller that tolerates it must clear error_ afterwards.
bool SshdServer::Run(const QString &program, const QStringList &args, const QByteArray &input) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    error_ = program + QStringLiteral(" cannot be started (is it installed? scripts/deps.sh)");
    return false;
  }
  p.write(input);
  // Closing stdin after the input gives a program that reads to end of input, such as chpasswd,
  // its end; without it the run would wait out the 60 s.
  p.closeWriteChannel();
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error_ = program + u' ' + args.join(u' ') + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
    return false;
  }
  return true;
}

SshdServer::SshdServer(SshdOptions options) : options_(std::move(options)) {
  if (!QFileInfo(kSshd).isExecutable()) {
    error_ = kSshd + QStringLiteral(" is missing: install openssh-server (scripts/deps.sh)");
    return;
  }
  if (geteuid() != 0) {
    error_ = QStringLiteral("the sshd fixture runs as root");
    return;
  }
  const QString hostKey = dir_.filePath(QStringLiteral("host_key"));
  if (!Run(kKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "quellar-test-host", "-f", hostKey})) return;
  // The .pub line is "type base64 comment"; sections 0 to 1 keep "ssh-ed25519 <base64>" and drop
  // the comment, the form HostKeyType and HostKeyBase64 split again.
  hostKey_ = QString::fromLatin1(ReadAll(hostKey + QStringLiteral(".pub"))).section(u' ', 0, 1);
  if (!getpwnam(options_.User.toLocal8Bit().constData())) {
    const QString shell = options_.LoginShell.isEmpty() ? QStringLiteral("/bin/sh") : options_.LoginShell;
    // A parallel test may have made it meanwhile: look again before failing.
    if (!Run(QStringLiteral("/usr/sbin/useradd"), {"-m", "-s", shell, options_.User}) &&
        !getpwnam(options_.User.toLocal8Bit().constData()))
      return;
    // Reached both when useradd worked and when it failed but the user now exists; the clear drops
    // the error Run left in the second case.
    error_.clear();
  }
  // Another test program may hold the password file's lock at this moment: wait for it.
  if (!options_.Password.isEmpty()) {
    // Up to 20 tries, 100 ms apart, so about 2 s of lock contention is waited out before giving
    // up.
    bool set = false;
    for (int attempt = 0; attempt < 20 && !set; ++attempt) {
      set = Run(QStringLiteral("/usr/sbin/chpasswd"), {}, (options_.User + u':' + options_.Password + u'\n').toLocal8Bit());
      if (!set) QThread::msleep(100);
    }
    if (!set) return;
    // A late success must not leave the error of an earlier failed try.
    error_.clear();
  }
  // sshd reads the login keys as the user: the folder and the file are readable by everyone
  // (the host key stays the owner's).
  const QString keys = dir_.filePath(QStringLiteral("authorized_keys"));
  // Owner read and write plus read for group and others (0644); the folder adds every execute bit
  // (0755) so the user can reach the file inside.
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!WriteAll(keys, options_.AuthorizedKey.toLatin1() + '\n') || !QFile::setPermissions(keys, everyone) ||
      !QFile::setPermissions(dir_.path(), everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)) {
    error_ = QStringLiteral("cannot write ") + keys;
    return;
  }
  QDir().mkpath(QStringLiteral("/run/sshd"));  // sshd's privilege separation folder

  // Stops at the first attempt that sets port_, after at most 5 ports.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const int port = FreePort();
    // Password login is offered only when a password is set and keyboard-interactive is off, so a
    // server never offers both password methods.
    QStringList config{
        QStringLiteral("Port %1").arg(port),
        QStringLiteral("ListenAddress 127.0.0.1"),
        QStringLiteral("HostKey ") + hostKey,
        QStringLiteral("PidFile none"),
        // Keyboard-interactive prompts for the password come from PAM (the system's "sshd"
        // service, which checks the password chpasswd set).
        QStringLiteral("UsePAM ") + (options_.KeyboardInteractive ? "yes" : "no"),
        QStringLiteral("StrictModes no"),
        QStringLiteral("PasswordAuthentication ") + (options_.Password.isEmpty() || options_.KeyboardInteractive ? "no" : "yes"),
        QStringLiteral("KbdInteractiveAuthentication ") + (options_.KeyboardInteractive ? "yes" : "no"),
        QStringLiteral("PubkeyAuthentication ") + (options_.AuthorizedKey.isEmpty() ? "no" : "yes"),
        QStringLiteral("AuthorizedKeysFile ") + keys,
        QStringLiteral("AllowUsers ") + options_.User,
        QStringLiteral("LogLevel VERBOSE"),
    };
    if (options_.Sftp) config << QStringLiteral("Subsystem sftp internal-sftp");
    if (!options_.ForceCommand.isEmpty()) config << QStringLiteral("ForceCommand ") + options_.ForceCommand;
    const QString configFile = dir_.filePath(QStringLiteral("sshd_config"));
    const QString logFile = dir_.filePath(QStringLiteral("sshd.log"));
    // Removing the old log keeps a previous attempt's "Server listening on" line from passing for
    // this one.
    QFile::remove(logFile);
    WriteAll(configFile, (config.join(u'\n') + u'\n').toLatin1());
    // sshd -t checks the configuration only; a bad configuration fails the same on any port, so it
    // returns instead of trying again.
    if (!Run(kSshd, {"-t", "-f", configFile})) return;
    process_.setProgram(kSshd);
    // -D keeps sshd in the foreground, so process_ is sshd itself and the destructor can stop it;
    // -E sends its log to logFile.
    process_.setArguments({"-D", "-f", configFile, "-E", logFile});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(10000)) {
      error_ = QStringLiteral("sshd did not start");
      return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 15 s and stops early if sshd exits.
    while (waited.elapsed() < 15000 && process_.state() == QProcess::Running &&
           !ReadAll(logFile).contains("Server listening on"))
      QThread::msleep(50);
    // Both are checked again because the loop may have ended on the timeout or on an exit.
    if (ReadAll(logFile).contains("Server listening on") && process_.state() == QProcess::Running) {
      port_ = port;
      return;
    }
    // Most likely the port was taken between the probe and sshd: another port.
    process_.kill();
    process_.waitForFinished(3000);
    // Overwritten on each failed attempt, so after the last one it holds that attempt's log.
    error_ = QStringLiteral("sshd did not listen: ") + QString::fromLocal8Bit(ReadAll(logFile));
  }
}

// SIGTERM first, and SIGKILL only if sshd has not ended within 3 s.
SshdServer::~SshdServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QString SshdServer::KnownHostsLine() const {
  return QStringLiteral("[127.0.0.1]:%1 ").arg(port_) + hostKey_;
}

// False when the user does not exist or chown fails; ownership goes to the user's own uid and gid.
bool SshdServer::GiveToUser(const QString &path) const {
  const passwd *pw = getpwnam(options_.User.toLocal8Bit().constData());
  return pw && ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

// The old files are removed first because ssh-keygen asks before overwriting an existing key. A
// program that cannot start also makes waitForFinished fail, so it takes the same error path.
// error may be null. The result is the trimmed .pub line.
QString SshdServer::MakeKeyPair(const QString &path, const QString &type, const QString &passphrase, QString *error) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral(".pub"));
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(kKeygen, {"-q", "-t", type, "-N", passphrase, "-C", "quellar-test", "-f", path});
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error) *error = kKeygen + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
    return {};
  }
  return QString::fromLatin1(ReadAll(path + QStringLiteral(".pub"))).trimmed();
}

// Reads the file fresh on each call, so it shows everything sshd has logged so far.
QString SshdServer::Log() const { return QString::fromLocal8Bit(ReadAll(dir_.filePath(QStringLiteral("sshd.log")))); }

}  // namespace quellar::test
