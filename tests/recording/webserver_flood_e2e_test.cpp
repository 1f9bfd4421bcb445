// The built program under a flood of connections to its web server: hundreds of idle
// connections and clients that send a byte a second, against a process whose descriptor
// limit they would exhaust if the server took them all. Meanwhile the samples from the modem
// simulator go on, the data store keeps writing, a real request is answered, the server holds
// its bound, and the slow clients are closed when their time is up.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "recording/engine_rig.h"
#include "web/httpfetch.h"

namespace quellar {
namespace {

// A connection to 127.0.0.1:port that the test holds (not waited for: it completes as the
// server takes it); -1 when none could be started.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(quint16(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the other end has closed the connection.
bool ClosedByPeer(int fd) {
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

int OpenDescriptors(qint64 pid) {
  return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The records the data store holds so far.
int StatsLines(const QString &config) {
  int lines = 0;
  for (QDirIterator it(config + "/DataStore", {"Stats.log"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) lines += int(f.readAll().count('\n'));
  }
  return lines;
}

TEST(WebServerFlood, SamplesTheDataStoreAndARealRequestGoOnWhileTheServerHoldsItsBound) {
  constexpr int kDescriptorLimit = 1024;  // the program's, for this run: the usual default
  constexpr int kIdle = 1100;             // more than the program could hold without the bound
  constexpr int kSlow = 40;
  constexpr int kWaves = 8, kWave = 50;    // new idle connections each second
  struct rlimit own {};
  ::getrlimit(RLIMIT_NOFILE, &own);
  own.rlim_cur = std::max(own.rlim_cur, std::min(own.rlim_max, rlim_t(4096)));
  ::setrlimit(RLIMIT_NOFILE, &own);
  ASSERT_GE(own.rlim_cur, rlim_t(kIdle + kWaves * kWave + kSlow + 100)) << "the test itself needs the descriptors";

  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetWebserverBox(true);
    s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
    s.SetWebserverPortEdit(QString::number(port));
    s.SetAllTextWeb(true);
    s.SetDoSaveData(true);
  });
  QProcess quellar;
  quellar.setProcessChannelMode(QProcess::MergedChannels);
  quellar.setChildProcessModifier([] {
    const struct rlimit limit{kDescriptorLimit, kDescriptorLimit};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  });
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
  ASSERT_TRUE(quellar.waitForStarted(10000));
  QByteArray output;
  const auto read = [&] { output += quellar.readAll(); };
  ASSERT_TRUE(WaitFor([&] {
    read();
    return StatsLines(dir.path()) >= 2 && test::HttpGet(port, "/files/stats.txt", 2000).status == 200;
  }, 60000)) << output.constData();
  const int before = OpenDescriptors(quellar.processId());

  // The flood: idle connections, and clients that send their request a byte a second.
  std::vector<int> idle, slow;
  for (int i = 0; i < kIdle; ++i)
    if (const int fd = Connect(port); fd >= 0) idle.push_back(fd);
  for (int i = 0; i < kSlow; ++i)
    if (const int fd = Connect(port); fd >= 0) slow.push_back(fd);
  EXPECT_EQ(int(slow.size()), kSlow);
  const int linesBefore = StatsLines(dir.path());
  const QByteArray request = "GET /files/stats.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  int mostDescriptors = 0, answered = 0, asked = 0;
  qint64 slowestAnswerMs = 0;
  QElapsedTimer held;
  held.start();
  for (int second = 0; second < kWaves; ++second) {
    for (size_t i = 0; i < slow.size(); ++i)
      ::send(slow[i], request.constData() + (second % request.size()), 1, MSG_NOSIGNAL);
    // Waves of new idle connections keep the set full.
    for (int i = 0; i < kWave; ++i)
      if (const int fd = Connect(port); fd >= 0) idle.push_back(fd);
    QElapsedTimer t;
    t.start();
    ++asked;
    const test::HttpReply reply = test::HttpGet(port, "/files/stats.txt", 5000);
    slowestAnswerMs = std::max(slowestAnswerMs, t.elapsed());
    answered += reply.status == 200 && !reply.body.isEmpty();
    mostDescriptors = std::max(mostDescriptors, OpenDescriptors(quellar.processId()));
    WaitFor([] { return false; }, int(std::max<qint64>(0, (second + 1) * 1000 - held.elapsed())));
    read();
  }
  const int linesAfter = StatsLines(dir.path());

  EXPECT_EQ(answered, asked) << output.constData();
  EXPECT_LT(slowestAnswerMs, 3000);
  EXPECT_GE(linesAfter - linesBefore, 5) << "the samples and the data store stalled\n" << output.constData();
  EXPECT_LE(mostDescriptors, before + 64 + 8) << "the server held more connections than its bound";
  int slowClosed = 0;
  for (int fd : slow) slowClosed += ClosedByPeer(fd);
  EXPECT_EQ(slowClosed, int(slow.size())) << "a client sending a byte a second was kept past its time";
  for (int fd : idle) ::close(fd);
  for (int fd : slow) ::close(fd);

  quellar.terminate();
  ASSERT_TRUE(quellar.waitForFinished(30000));
  read();
  EXPECT_EQ(quellar.exitCode(), 0) << output.constData();
  EXPECT_FALSE(output.contains("Too many open files")) << output.constData();
}

}  // namespace
}  // namespace quellar
