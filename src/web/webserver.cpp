/*
 * Serves files from one folder and a metrics page over HTTP. HttpConnections accepts connections
 * and hands each stream to Router, whose handlers send GET /metrics to ServeMetrics and every
 * other GET to ServeFile. Each setter builds an immutable value and swaps its shared_ptr under the
 * Impl mutex; a handler copies those pointers under the same lock and then works without it, so a
 * setter never waits for a file read. A name is served only after IsPlainFileName,
 * IsPrivateFileName and the descriptor checks of ReadServedFile all pass; any failure answers 404.
 */
#include "web/webserver.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "common/keptfiles.h"
#include "web/httpconnections.h"

namespace quellar {

namespace {

// Each char is cast to unsigned char before std::tolower, because passing a negative char value is
// undefined; only the bytes of the current locale's letters change.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// Closes the descriptor when it leaves scope, so every early return in ReadServedFile releases
// what it opened; a failed open (-1) is skipped.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// A folder by identity, whatever path or link leads to it.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId &) const = default;
};

// The configuration folder and every folder above it, by identity.
std::vector<FolderId> FoldersHolding(const QString &configFolder) {
  std::vector<FolderId> ids;
  // A missing folder gives an empty canonical path, so the loop never runs and nothing is refused.
  // For "/home/u/.quellar" the loop records "/home/u/.quellar", "/home/u", "/home" and "/",
  // stopping at the root.
  QString path = QFileInfo(configFolder).canonicalFilePath();
  while (!path.isEmpty()) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) ids.push_back({st.st_dev, st.st_ino});
    if (path == QStringLiteral("/")) break;
    path = QFileInfo(path).path();
  }
  return ids;
}

// The whole file `name` directly inside folder, refusing links (symbolic or hard) and
// anything not regular, and every file of a folder that is or holds the configuration
// folder. Opened without following a link and without blocking (a FIFO is refused, not
// waited on).
std::optional<std::string> ReadServedFile(const std::string &folder, const std::string &name,
                                          const std::vector<FolderId> &refused) {
  // The folder itself is opened first so the file is looked up relative to this descriptor with
  // openat, and its identity can be checked against the refused list.
  const FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return std::nullopt;
  struct stat dirStat {};
  if (::fstat(dir.fd, &dirStat) != 0 ||
      std::find(refused.begin(), refused.end(), FolderId{dirStat.st_dev, dirStat.st_ino}) != refused.end())
    return std::nullopt;
  // O_NOFOLLOW makes openat fail when the name is a symbolic link; O_NONBLOCK keeps a FIFO from
  // blocking the open.
  const FdCloser file{::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  // st_nlink != 1 refuses a file with a second hard link; the size cap is checked before the
  // buffer is sized from st_size.
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size > WebServer::kMaxFileBytes)
    return std::nullopt;
  std::string data;
  data.resize(size_t(st.st_size));
  size_t got = 0;
  // Reads until st_size bytes arrive, retrying on EINTR and stopping at end of file or any other
  // error; a file that grows meanwhile is read only up to its size at fstat time, and an empty
  // file returns an empty string.
  while (got < data.size()) {
    const ssize_t n = ::read(file.fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  data.resize(got);  // a file cut short meanwhile is served as read
  return data;
}

}  // namespace

MimeTypes ParseMimeTypes(const QByteArray &text) {
  MimeTypes types;
  for (const QByteArray &raw : text.split('\n')) {
    // Text from "#" on is cut off, then simplified() turns tabs and runs of spaces into single
    // spaces so split(' ') yields the words.
    const QByteArray line = raw.left(raw.indexOf('#') < 0 ? raw.size() : raw.indexOf('#')).simplified();
    const QList<QByteArray> words = line.split(' ');
    if (words.size() < 2 || !words[0].contains('/')) continue;
    // For "text/html html HTM" both "html" and "htm" map to "text/html"; a later line naming the
    // same extension replaces the earlier type, and the type itself keeps its case.
    for (qsizetype i = 1; i < words.size(); ++i) types[Lower(words[i].toStdString())] = words[0].toStdString();
  }
  return types;
}

std::string ContentTypeOf(const MimeTypes &types, std::string_view name) {
  // Only the text after the last dot counts: "a.tar.gz" looks up "gz", and a name without a dot
  // gets the default.
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const auto it = types.find(Lower(name.substr(dot + 1)));
    if (it != types.end()) return it->second;
  }
  return "application/octet-stream";
}

bool IsPlainFileName(std::string_view name) {
  // A leading dot refuses ".", ".." and hidden names alike; 255 bytes is the longest name
  // accepted.
  if (name.empty() || name.front() == '.' || name.size() > 255) return false;
  return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7f; });
}

// The request parser and router of the library, fed by our own connections.
class Router : public httplib::Server {
 public:
  // Runs the library's parsing and routing on a stream that HttpConnections supplies, one request
  // per call.
  void Answer(httplib::Stream &stream) {
    bool closed = false;
    process_request(stream, true, closed, nullptr);
  }
};

struct WebServer::Impl {
  Router router;
  // Declared after router, so it is constructed after it and destroyed before it while its
  // callback uses router.
  HttpConnections connections{[this](httplib::Stream &stream) { router.Answer(stream); }};

  mutable std::mutex mutex;  // guards the values below
  std::string folder;
  // Each starts as an empty value so a handler can dereference it before any setter runs; a setter
  // replaces the pointer rather than changing what it points to, so a handler holding the old one
  // keeps a consistent snapshot.
  std::shared_ptr<const MimeTypes> mime = std::make_shared<const MimeTypes>();
  std::shared_ptr<const LineMetrics> metrics = std::make_shared<const LineMetrics>();
  std::shared_ptr<const std::vector<FolderId>> configFolders = std::make_shared<const std::vector<FolderId>>();
  bool metricsOn = true;

  Impl() {
    // Request bodies above 64 KiB are refused by the library before any handler runs.
    router.set_payload_max_length(64 * 1024);
    // Registered before the catch-all ".*" because handlers are tried in registration order.
    router.Get("/metrics", [this](const httplib::Request &, httplib::Response &res) { ServeMetrics(res); });
    router.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { ServeFile(req, res); });
  }

  void ServeFile(const httplib::Request &req, httplib::Response &res) {
    static constexpr std::string_view kPrefix = "/files/";
    const std::string_view path = req.path;
    // "/files/report.html" yields the name "report.html"; "/files/" yields an empty name, which
    // IsPlainFileName refuses.
    if (path.substr(0, kPrefix.size()) != kPrefix) return NotFound(res);
    const std::string name(path.substr(kPrefix.size()));
    if (!IsPlainFileName(name) || IsPrivateFileName(QString::fromStdString(name))) return NotFound(res);
    std::string dir;
    std::shared_ptr<const MimeTypes> types;
    std::shared_ptr<const std::vector<FolderId>> refused;
    {
      std::lock_guard lock(mutex);
      dir = folder;
      types = mime;
      refused = configFolders;
    }
    // An empty folder means SetFolder has not given one, so nothing is served.
    if (dir.empty()) return NotFound(res);
    std::optional<std::string> data = ReadServedFile(dir, name, *refused);
    if (!data) return NotFound(res);
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(*data), ContentTypeOf(*types, name).c_str());
  }

  void ServeMetrics(httplib::Response &res) {
    std::shared_ptr<const LineMetrics> m;
    {
      std::lock_guard lock(mutex);
      // With metrics off m stays null and the page answers 404; before any PublishMetrics it
      // renders an empty LineMetrics.
      if (metricsOn) m = metrics;
    }
    if (!m) return NotFound(res);
    res.set_header("Cache-Control", "no-cache");
    // The content type names version 0.0.4 of the Prometheus text exposition format.
    res.set_content(RenderMetrics(*m), "text/plain; version=0.0.4; charset=utf-8");
  }

  static void NotFound(httplib::Response &res) {
    res.status = 404;
    res.set_content("Not found\n", "text/plain; charset=utf-8");
  }
};

WebServer::WebServer() : d_(std::make_unique<Impl>()) {}

// Stopping here ends the connection threads before Impl, which their callback reaches, is
// destroyed.
WebServer::~WebServer() { Stop(); }

bool WebServer::Start(const std::string &address, int port, std::string *error) {
  return d_->connections.Start(address, port, error);
}

void WebServer::Stop() { d_->connections.Stop(); }

bool WebServer::Running() const { return d_->connections.Running(); }

int WebServer::Port() const { return d_->connections.Port(); }

void WebServer::SetFolder(const QString &folder) {
  std::lock_guard lock(d_->mutex);
  d_->folder = folder.toStdString();
}

void WebServer::SetConfigFolder(const QString &folder) {
  // The filesystem walk happens before the lock is taken, so handlers are held up only for the
  // pointer swap.
  auto shared = std::make_shared<const std::vector<FolderId>>(FoldersHolding(folder));
  std::lock_guard lock(d_->mutex);
  d_->configFolders = std::move(shared);
}

void WebServer::SetMimeTypes(MimeTypes types) {
  auto shared = std::make_shared<const MimeTypes>(std::move(types));
  std::lock_guard lock(d_->mutex);
  d_->mime = std::move(shared);
}

void WebServer::SetMetricsEnabled(bool on) {
  std::lock_guard lock(d_->mutex);
  d_->metricsOn = on;
}

void WebServer::PublishMetrics(LineMetrics metrics) {
  auto shared = std::make_shared<const LineMetrics>(std::move(metrics));
  std::lock_guard lock(d_->mutex);
  d_->metrics = std::move(shared);
}

}  // namespace quellar
