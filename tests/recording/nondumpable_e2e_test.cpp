// The built program keeps its memory to itself while it runs, in every front that holds the
// passwords: the kernel writes no core file of it and no other process of the user may read
// it, unless the user asks for core files for a run.
//
// The kernel shows it in /proc: the files of a process that is not dumpable belong to root,
// those of a dumpable one to its user. So the program runs here as an ordinary user.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modem/sshhostkeys.h"
#include "recording/engine_rig.h"
#include "support/sshdserver.h"

namespace quellar {
namespace {

// 0 when the running process is not dumpable, 1 when it is, -1 when it cannot be told.
int Dumpable(qint64 pid, uid_t user) {
  struct stat st {};
  if (::stat(QStringLiteral("/proc/%1/status").arg(pid).toLocal8Bit().constData(), &st) != 0) return -1;
  return st.st_uid == user ? 1 : st.st_uid == 0 ? 0 : -1;
}

// Hands a folder and everything in it to the user.
void GiveAway(const QString &dir, const passwd &user) {
  ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), user.pw_uid, user.pw_gid), 0);
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) ASSERT_EQ(::chown(QFile::encodeName(it.next()).constData(), user.pw_uid, user.pw_gid), 0);
}

TEST(NonDumpable, EveryFrontKeepsItsMemoryToItselfUnlessCoresAreAskedFor) {
  const passwd *found = ::getpwnam("nobody");
  if (::geteuid() != 0 || !found) GTEST_SKIP() << "runs the program as the user nobody, which needs root";
  const passwd nobody = *found;
  Simulator sim({"--login", "none", "--resync-every", "-1"});
  ASSERT_GT(sim.Port(), 0);
  test::SshdOptions o;
  o.Password = QString::fromLatin1(test::kSshdTestPassword);
  test::SshdServer sshd(o);
  ASSERT_TRUE(sshd.Error().isEmpty()) << sshd.Error().toStdString();

  const struct {
    const char *name;
    QStringList args;
    bool ssh;          // the configured modem is the sshd (whose host key is then asked about)
    bool allowCores;   // QUELLAR_ALLOW_CORE_DUMPS=1
    const char *ready;  // what the program prints once it runs (empty: the lock file it takes)
    int dumpable;
  } cases[] = {
      {"headless", {"--headless"}, false, false, "Configuration files stored in", 0},
      {"window", {}, false, false, "", 0},
      {"--accept-host-key, waiting for the answer", {"--accept-host-key"}, true, false, "type yes", 0},
      {"headless, core files asked for", {"--headless"}, false, true, "Configuration files stored in", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    WriteConfig(dir.path(), c.ssh ? sshd.Port() : sim.Port(), [&](Settings &s) {
      s.SetNameedit(QString());
      s.SetPasswordedit(QString());
      if (c.ssh) s.SetTransportBox(kTransportSsh);
    });
    GiveAway(dir.path(), nobody);
    QProcess quellar;
    quellar.setProcessChannelMode(QProcess::MergedChannels);
    quellar.setChildProcessModifier([nobody] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.pw_gid) != 0 || ::setuid(nobody.pw_uid) != 0) ::_exit(99);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (c.allowCores)
      env.insert(QStringLiteral("QUELLAR_ALLOW_CORE_DUMPS"), QStringLiteral("1"));
    else
      env.remove(QStringLiteral("QUELLAR_ALLOW_CORE_DUMPS"));
    quellar.setProcessEnvironment(env);
    quellar.start(QStringLiteral(QUELLAR_PROGRAM), QStringList{"--config", dir.path()} + c.args);
    QByteArray out;
    const QString lock = QDir(dir.path()).filePath(QStringLiteral("quellar.lock"));
    ASSERT_TRUE(WaitFor([&] {
      out += quellar.readAll();
      return *c.ready ? out.contains(c.ready) : QFile::exists(lock);
    })) << out.toStdString();
    EXPECT_EQ(Dumpable(quellar.processId(), nobody.pw_uid), c.dumpable);
    ::kill(pid_t(quellar.processId()), SIGTERM);
    if (!quellar.waitForFinished(15000)) {
      quellar.kill();
      quellar.waitForFinished(3000);
    }
  }
}

}  // namespace
}  // namespace quellar
