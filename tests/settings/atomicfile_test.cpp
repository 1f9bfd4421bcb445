#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/atomicfile.h"

namespace quellar {
namespace {

QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The real writer runs in a child process whose file-size limit is far below the new content,
// so the write itself breaks part-way, before any rename could happen. With `killed` the child
// dies of the limit's signal mid-write, as a process killed during a save; without it the write
// fails and the writer must report it. Returns the child's wait status.
int SaveInChildWithSizeLimit(const QString &path, const QByteArray &data, bool killed) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = WriteFileAtomically(path, data);
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(AtomicFile, InterruptedOrFailedSaveLeavesThePreviousFileWhole) {
  struct Case {
    const char *name;
    bool killed;
  };
  const Case cases[] = {{"killed while writing", true}, {"write fails", false}};
  const QByteArray previous = "[login]\nIPaddress=192.168.1.1\n";
  const QByteArray bigger(64 * 1024, 'x');
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("quellar.ini"));
    ASSERT_TRUE(WriteFileAtomically(path, previous));

    const int status = SaveInChildWithSizeLimit(path, bigger, c.killed);
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3) << "a failed write must be reported";
    }
    EXPECT_EQ(Read(path), previous);

    // The next save replaces the file completely, whatever the broken one left behind.
    ASSERT_TRUE(WriteFileAtomically(path, bigger));
    EXPECT_EQ(Read(path), bigger);
  }
}

}  // namespace
}  // namespace quellar
