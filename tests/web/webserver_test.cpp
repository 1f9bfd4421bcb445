// The built-in server on 127.0.0.1: files served with the types of "mime.types", hostile
// paths refused, metrics swapped in while it runs, and a stop that ends idle connections.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/boundedfile.h"
#include "support/testsupport.h"
#include "web/httpfetch.h"
#include "web/webserver.h"

namespace quellar {
namespace {

// An ASSERT inside a void helper returns only from the helper; the test goes on. The file is
// closed when the QFile goes out of scope.
void Write(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

// The folder holds plain files, a subfolder, a hidden file, a symlink to a file outside it, a
// symlink to a file inside it and a named pipe. secret.txt lies one level up, outside the folder.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    folder = root.path() + QStringLiteral("/www/");
    ASSERT_TRUE(QDir().mkpath(folder + "sub"));
    Write(folder + "combined.html", "<!DOCTYPE html><p>page</p>");
    Write(folder + "snrm.png", "\x89PNG\r\n\x1a\nfake");
    Write(folder + "stats.txt", "Line 1\n");
    Write(folder + "STYLE.CSS", "p{}");
    Write(folder + "data.unknownkind", "?");
    Write(folder + "sub/x.txt", "in a sub-folder");
    Write(folder + ".hidden.html", "hidden");
    Write(root.path() + "/secret.txt", "SECRET");
    // link.txt points outside the folder, while inside.txt is a relative link to stats.txt. The
    // refusal test expects both to be refused.
    ASSERT_EQ(::symlink((root.path() + "/secret.txt").toLocal8Bit().constData(), (folder + "link.txt").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("stats.txt", (folder + "inside.txt").toLocal8Bit().constData()), 0);
    // Opening a FIFO for reading blocks until a writer appears, so serving it would stall the
    // request; it is listed among the refused names.
    ASSERT_EQ(::mkfifo((folder + "pipe.txt").toLocal8Bit().constData(), 0644), 0);
    // mime.types is read with a cap of 1 << 20 bytes, which is 1 MiB.
    const BoundedRead mime = ReadRegularFile(test::DataPath("mime.types"), 1 << 20);
    ASSERT_TRUE(mime.Ok());
    server.SetMimeTypes(ParseMimeTypes(mime.data));
    server.SetFolder(folder);
    std::string error;
    // Port 0 lets the system pick a free port; Port() then reports the one actually bound.
    ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    port = server.Port();
  }

  QTemporaryDir root;
  QString folder;
  WebServer server;
  int port = 0;
};

// Content types come from the extension, in any letter case. An unknown extension gets
// application/octet-stream, and a percent-encoded letter is decoded before the lookup.
TEST_F(ServerTest, ServesFolderFilesWithTheirContentTypes) {
  struct Case {
    const char *target, *type, *body;
  } cases[] = {
      {"/files/combined.html", "text/html", "<!DOCTYPE html><p>page</p>"},
      {"/files/snrm.png", "image/png", "\x89PNG\r\n\x1a\nfake"},
      {"/files/stats.txt", "text/plain", "Line 1\n"},
      {"/files/STYLE.CSS", "text/css", "p{}"},  // extensions in any case
      {"/files/data.unknownkind", "application/octet-stream", "?"},
      {"/files/st%61ts.txt", "text/plain", "Line 1\n"},  // an encoded letter is still the name
  };
  for (const Case &c : cases) {
    const test::HttpReply r = test::HttpGet(port, c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(r.headers.value("content-type"), QByteArray(c.type)) << c.target;
    EXPECT_EQ(r.body, QByteArray(c.body)) << c.target;
  }
}

// Covers encoded dots, slashes and backslashes, absolute paths, the subfolder, both symlinks, the
// pipe, hidden and empty names, a NUL and a newline, the wrong prefix case and a lone %. Either
// 404 or 400 is accepted.
TEST_F(ServerTest, RefusesEverythingButPlainNamesInTheFolder) {
  const char *hostile[] = {
      "/files/../secret.txt",       "/files/%2e%2e/secret.txt", "/files/..%2fsecret.txt",
      "/files/..%2Fsecret.txt",     "/files/..%5csecret.txt",   "/files/%2fetc%2fpasswd",
      "/files//etc/passwd",         "/files/sub/x.txt",         "/files/sub%2fx.txt",
      "/files/sub",                 "/files/link.txt",          "/files/inside.txt",
      "/files/pipe.txt",            "/files/.hidden.html",      "/files/..",
      "/files/.",                   "/files/",                  "/files",
      "/",                          "/etc/passwd",              "/files/stats.txt%00.html",
      "/files/stats.txt%0a",        "/files/missing.html",      "/combined.html",
      "/files/combined.html/..",    "/FILES/combined.html",     "/files/%",
  };
  for (const char *target : hostile) {
    const test::HttpReply r = test::HttpGet(port, target);
    EXPECT_TRUE(r.status == 404 || r.status == 400) << target << " gave " << r.status;
    // No reply may ever contain the outside file's text or the subfolder's text.
    EXPECT_FALSE(r.body.contains("SECRET")) << target;
    EXPECT_FALSE(r.body.contains("in a sub-folder")) << target;
  }
  // The server is still there after all that.
  EXPECT_EQ(test::HttpGet(port, "/files/stats.txt").status, 200);
}

// A rewritten file is served with its new content on the next request. SetFolder while the server
// runs changes where later requests are looked up.
TEST_F(ServerTest, AFileReplacedWhileServingIsSeenWholeNextTime) {
  Write(folder + "stats.txt", "Line 2\n");
  EXPECT_EQ(test::HttpGet(port, "/files/stats.txt").body, QByteArray("Line 2\n"));
  server.SetFolder(root.path() + "/www/sub/");
  EXPECT_EQ(test::HttpGet(port, "/files/x.txt").body, QByteArray("in a sub-folder"));
}

// Before any PublishMetrics the margin series is left out. The first value of SnrMargin is the
// down direction, as the expected line shows. Turning the option off makes /metrics answer 404.
TEST_F(ServerTest, MetricsFollowWhatIsPublishedAndTheirOption) {
  test::HttpReply r = test::HttpGet(port, "/metrics");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.value("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_FALSE(r.body.contains("dsl_signal_to_noise_margin_db"));  // nothing read yet: left out
  LineMetrics m;
  m.SnrMargin = {6.5, 9.1};
  m.SamplesOk = 3;
  server.PublishMetrics(m);
  r = test::HttpGet(port, "/metrics");
  EXPECT_TRUE(r.body.contains("dsl_signal_to_noise_margin_db{direction=\"down\"} 6.5\n")) << r.body.constData();
  EXPECT_TRUE(r.body.contains("quellar_samples_total{result=\"ok\"} 3\n"));
  server.SetMetricsEnabled(false);
  EXPECT_EQ(test::HttpGet(port, "/metrics").status, 404);
}

// A connection that never sends must not keep Stop waiting. Afterwards a request gets status 0 (no
// reply) within 2000 ms, and a new Start on a fresh port serves again.
TEST_F(ServerTest, StopEndsIdleConnectionsAndTheServerStartsAgain) {
  QTcpSocket idle;  // connected, never sends a request
  idle.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
  ASSERT_TRUE(idle.waitForConnected(5000));
  server.Stop();
  EXPECT_FALSE(server.Running());
  EXPECT_EQ(test::HttpGet(port, "/files/stats.txt", 2000).status, 0);
  ASSERT_TRUE(server.Start("127.0.0.1", 0));
  EXPECT_EQ(test::HttpGet(server.Port(), "/files/stats.txt").status, 200);
}

// Binding a port already held by another server fails, gives a non-empty reason and leaves that
// server not running.
TEST(WebServerStart, APortInUseIsRefusedWithItsReason) {
  WebServer first, second;
  ASSERT_TRUE(first.Start("127.0.0.1", 0));
  std::string error;
  EXPECT_FALSE(second.Start("127.0.0.1", first.Port(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(second.Running());
}

// "#" starts a comment, even after the entries on a line, and blank lines are skipped. A type with
// no extensions ("broken") maps nothing. Lookup uses the last extension, ignoring case, so
// archive.tar.png gives image/png.
TEST(MimeTypes, ReadsTheTableAndPicksByExtension) {
  const MimeTypes types = ParseMimeTypes("# comment\ntext/html  html htm # trailing\n\nimage/png png\nbroken\n");
  struct Case {
    const char *name, *type;
  } cases[] = {{"a.html", "text/html"}, {"a.HTM", "text/html"}, {"x.png", "image/png"},
               {"noext", "application/octet-stream"}, {"a.broken", "application/octet-stream"},
               {"archive.tar.png", "image/png"}};
  for (const Case &c : cases) EXPECT_EQ(ContentTypeOf(types, c.name), c.type) << c.name;
}

// Spaces are allowed. Empty names, "." and "..", a leading dot, slashes and backslashes, and
// control characters such as a newline or 0x7f are refused.
TEST(PlainFileName, AcceptsOnlyNamesDirectlyInTheFolder) {
  struct Case {
    const char *name;
    bool plain;
  } cases[] = {{"snrm.png", true}, {"combined.html", true}, {"a b.txt", true}, {"", false}, {".", false},
               {"..", false}, {".hidden", false}, {"a/b", false}, {"a\\b", false}, {"/etc", false},
               {"x\ny", false}, {"x\x7f", false}};
  for (const Case &c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace quellar
