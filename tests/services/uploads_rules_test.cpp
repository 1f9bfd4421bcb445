// The upload rules without a server: what curl is asked to do for each security choice,
// server, port, remote folder and file list; the slash rule; curl's config quoting; the
// snapshot folder and the webserver schedule.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "services/uploads.h"

// Defined in the global namespace beside QString, so GoogleTest finds it by argument lookup and
// prints failed QString values as quoted text.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quellar {
namespace {

// Cases that expect no refusal rely on curl existing at this path.
const QString kCurl = QStringLiteral("/usr/bin/curl");

// Only one slash or backslash goes from each end, whichever kind it is: "//" gives "", "///" gives
// "/", and inner spaces stay.
TEST(UploadRules, TrimSlashesTakesAtMostOneAtEachEnd) {
  const std::pair<const char *, const char *> cases[] = {
      {"/host/", "host"},          {"\\dsl\\", "dsl"},   {"//dsl//", "/dsl/"}, {"dsl", "dsl"},
      {"/", ""},                   {"\\", ""},           {"//", ""},           {"", ""},
      {"a/b/c/", "a/b/c"},         {"\\/x/\\", "/x/"},   {"/ x /", " x "},     {"///", "/"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(TrimSlashes(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The value is wrapped in double quotes. Backslash and quote get a backslash, and tab, newline and
// carriage return become \t, \n and \r. Non-ASCII passes unchanged, and empty becomes "".
TEST(UploadRules, ConfigValuesAreQuotedAndEscaped) {
  const std::pair<const char *, const char *> cases[] = {
      {"user:pw", "\"user:pw\""},
      {"u:p\"w", "\"u:p\\\"w\""},
      {"u:p\\w", "\"u:p\\\\w\""},
      {"u:\\\"", "\"u:\\\\\\\"\""},
      {"u:a b\tc", "\"u:a b\\tc\""},
      {"u:line\nnext\r", "\"u:line\\nnext\\r\""},
      {"", "\"\""},
      {"u:pässwörd", "\"u:pässwörd\""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(CurlQuote(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// A trailing slash or backslash becomes one slash before the date. An empty folder or a lone
// backslash gives "/" plus the date.
TEST(UploadRules, SnapshotRemoteFolderEndsInOneSlashThenTheDate) {
  const std::pair<const char *, const char *> cases[] = {
      {"", "/2024-03-05"},           {"snaps", "snaps/2024-03-05"},  {"snaps/", "snaps/2024-03-05"},
      {"snaps\\", "snaps/2024-03-05"}, {"/a/b", "/a/b/2024-03-05"}, {"\\", "/2024-03-05"},
  };
  for (auto [in, out] : cases)
    EXPECT_EQ(SnapshotRemoteFolder(QString::fromUtf8(in), QStringLiteral("2024-03-05")), QString::fromUtf8(out)) << in;
}

TEST(UploadRules, WebserverUploadIsDueFiveSecondsBeforeItsRate) {
  const DateTime t0 = EncodeDateTime(2024, 3, 5, 14, 0, 0);
  // Seconds become a fraction of a day, since DateTime counts days; 86400 s is 1.0.
  const auto at = [&](int seconds) { return t0 + seconds / 86400.0; };
  struct Case {
    DateTime last;
    int seconds;
    int rate;
    bool due;
  };
  // Rate is in minutes, and the upload falls due 5 s early: rate 5 is due from 295 s and rate 60
  // from 3595 s. A last time of 0 is always due.
  const Case cases[] = {
      {t0, 294, 5, false}, {t0, 295, 5, true}, {t0, 240, 5, false}, {t0, 300, 5, true},
      {t0, 54, 1, false},  {t0, 55, 1, true},  {0, 0, 5, true},  // the first sample after start-up
      {t0, 3594, 60, false}, {t0, 3595, 60, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(WebUploadDue(c.last, at(c.seconds), c.rate), c.due) << c.seconds << " s at rate " << c.rate;
  // With a 60 s period, the fifth sample after an attempt is the next attempt.
  int sample = 0;
  DateTime t = t0;
  while (!WebUploadDue(t0, t, 5)) t = at(60 * ++sample);
  EXPECT_EQ(sample, 5);
}

// The account and folders of a case; each case changes what it is about.
UploadRequest Request() {
  UploadRequest r;
  r.Kind = UploadKind::Webserver;
  r.LocalFolder = QStringLiteral("/data/web");
  r.Account.UploadURL = QStringLiteral("ftp.example.net");
  r.Account.UploadDir = QStringLiteral("dsl");
  r.Account.Username = QStringLiteral("line");
  // In C++ this is Se"cr\et pw; the check below looks for the escaped form.
  r.Account.Password = QStringLiteral("Se\"cr\\et pw");
  r.Files = {QStringLiteral("index.html")};
  r.SampleTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  return r;
}

TEST(UploadRules, UrlsOptionsAndFilesFollowTheChoices) {
  struct Case {
    const char *what;
    std::function<void(UploadRequest &)> change;
    const char *base;
    const char *url;
    QStringList options;
    const char *files;
  };
  // Plain FTP and SFTP add only --silent, while the TLS choices use their own options.
  const QStringList plain{"--silent"};
  const Case cases[] = {
      {"no port: scheme, server, slash", [](UploadRequest &) {}, "ftp://ftp.example.net/",
       "ftp://ftp.example.net/dsl/", plain, "/data/web/{index.html}"},
      {"port 2121", [](UploadRequest &r) { r.Account.FTPPort = "2121"; }, "ftp://ftp.example.net:2121/",
       "ftp://ftp.example.net:2121/dsl/", plain, "/data/web/{index.html}"},
      {"a slash at each end of the server goes",
       [](UploadRequest &r) { r.Account.UploadURL = "/ftp.example.net/"; }, "ftp://ftp.example.net/",
       "ftp://ftp.example.net/dsl/", plain, "/data/web/{index.html}"},
      {"a backslash at each end of the folder goes", [](UploadRequest &r) { r.Account.UploadDir = "\\dsl\\"; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/", plain, "/data/web/{index.html}"},
      {"two slashes at each end of the folder keep one", [](UploadRequest &r) { r.Account.UploadDir = "//dsl//"; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net//dsl//", plain, "/data/web/{index.html}"},
      {"a data store upload adds the sample's date folder",
       [](UploadRequest &r) {
         r.Kind = UploadKind::DataStore;
         r.LocalFolder = "/data/DataStore/2024-03-05/";
         r.Files = {"Stats.log"};
       },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/2024-03-05/", plain,
       "/data/DataStore/2024-03-05/{Stats.log}"},
      {"a data store test adds no date", [](UploadRequest &r) { r.Kind = UploadKind::DataStoreTest; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/", plain, "/data/web/{index.html}"},
      {"FTP with TLS demands TLS 1.2 or later on ftp://",
       [](UploadRequest &r) { r.Account.Security = UploadSecurity::FtpTls; }, "ftp://ftp.example.net/",
       "ftp://ftp.example.net/dsl/", {"--ssl-reqd", "--tlsv1.2"}, "/data/web/{index.html}"},
      {"FTPS demands TLS on ftp://", [](UploadRequest &r) { r.Account.Security = UploadSecurity::Ftps; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/", {"--ssl-reqd"}, "/data/web/{index.html}"},
      {"SFTP: sftp:// and --silent", [](UploadRequest &r) { r.Account.Security = UploadSecurity::Sftp; },
       "sftp://ftp.example.net/", "sftp://ftp.example.net/dsl/", plain, "/data/web/{index.html}"},
      {"empty folder: the login folder", [](UploadRequest &r) { r.Account.UploadDir = ""; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/", plain, "/data/web/{index.html}"},
      {"empty folder over SFTP: the home folder",
       [](UploadRequest &r) {
         r.Account.UploadDir = "/";
         r.Account.Security = UploadSecurity::Sftp;
       },
       "sftp://ftp.example.net/", "sftp://ftp.example.net/~/", plain, "/data/web/{index.html}"},
      {"several files in one list, in the given order",
       [](UploadRequest &r) { r.Files = {"Stats.log", "Bits-14-05.zip", "SNR-14-05.zip"}; },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/", plain,
       "/data/web/{Stats.log,Bits-14-05.zip,SNR-14-05.zip}"},
      {"pattern characters in names and folders are plain",
       [](UploadRequest &r) {
         r.LocalFolder = "/data/web[1]";
         r.Files = {"a,b.png", "c{d}.txt"};
       },
       "ftp://ftp.example.net/", "ftp://ftp.example.net/dsl/", plain, "/data/web\\[1\\]/{a\\,b.png,c\\{d\\}.txt}"},
      {"a folder with pattern or URL characters is percent-encoded",
       [](UploadRequest &r) { r.Account.UploadDir = "my dsl/[1]{x}#?"; }, "ftp://ftp.example.net/",
       "ftp://ftp.example.net/my%20dsl/%5B1%5D%7Bx%7D%23%3F/", plain, "/data/web/{index.html}"},
  };
  // An empty known_hosts in the config folder keeps the SFTP cases from being refused.
  QTemporaryDir home;
  QDir().mkpath(home.filePath(".ssh"));
  QFile(home.filePath(".ssh/known_hosts")).open(QIODevice::WriteOnly);
  UploadOptions options;
  options.ConfigFolder = home.path() + u'/';
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UploadRequest r = Request();
    c.change(r);
    const CurlPlan plan = PlanUpload(r, options, kCurl);
    ASSERT_TRUE(plan.Refusal.isEmpty()) << plan.Refusal.join(" / ").toStdString();
    EXPECT_EQ(plan.BaseUrl, QString::fromUtf8(c.base));
    EXPECT_EQ(plan.UploadUrl, QString::fromUtf8(c.url));
    // "-K -" makes curl read its config, and so the account, from standard input; both runs share
    // these fixed timeouts.
    const QStringList head{"-q", "-K", "-", "--connect-timeout", "5", "--max-time", "60"};
    // The login run takes only the base URL, while the upload run sends the file list to the
    // upload URL.
    EXPECT_EQ(plan.LoginArguments, head + c.options + QStringList{plan.BaseUrl});
    const QStringList upload{plan.UploadUrl, "-T", QString::fromUtf8(c.files), "--ftp-create-dirs"};
    EXPECT_EQ(plan.UploadArguments, head + c.options + upload);
    // The account goes on standard input only.
    for (const QString &a : plan.LoginArguments + plan.UploadArguments) EXPECT_FALSE(a.contains("cr\\et")) << a.toStdString();
    // The user line is "name:password" quoted as CurlQuote does: the quote and backslash are
    // escaped.
    EXPECT_TRUE(plan.Config.contains("user = \"line:Se\\\"cr\\\\et pw\"\n")) << plan.Config.toStdString();
  }
}

TEST(UploadRules, TheCaFileGoesToCurlOnlyForTheTlsChoices) {
  struct Case {
    UploadSecurity security;
    bool cacert;
  };
  const Case cases[] = {{UploadSecurity::PlainFtp, false},
                        {UploadSecurity::FtpTls, true},
                        {UploadSecurity::Ftps, true},
                        {UploadSecurity::Sftp, false}};
  QTemporaryDir config;
  QDir().mkpath(config.filePath(".ssh"));
  QFile(config.filePath(".ssh/known_hosts")).open(QIODevice::WriteOnly);
  UploadOptions options;
  // No trailing slash here, unlike the other test, and the plan is still built.
  options.ConfigFolder = config.path();
  for (const Case &c : cases) {
    UploadRequest r = Request();
    r.Account.Security = c.security;
    // The quotes in the path show the cacert line is quoted like other config values.
    r.Account.CAFile = QStringLiteral("/etc/my \"ca\".pem");
    const CurlPlan plan = PlanUpload(r, options, kCurl);
    // Only FTP with TLS and FTPS carry the CA file; plain FTP and SFTP leave it out.
    EXPECT_EQ(plan.Config.contains("cacert = \"/etc/my \\\"ca\\\".pem\"\n"), c.cacert) << int(c.security);
  }
}

TEST(UploadRules, RefusalsSayWhyBeforeCurlRuns) {
  // config and home get an empty known_hosts, but otherHome has none, which drives the SFTP
  // choices.
  QTemporaryDir config, home, otherHome;
  for (QTemporaryDir *d : {&config, &home}) {
    QDir().mkpath(d->filePath(".ssh"));
    QFile(d->filePath(".ssh/known_hosts")).open(QIODevice::WriteOnly);
  }
  struct Case {
    const char *what;
    std::function<void(UploadRequest &, UploadOptions &, QString &curl)> change;
    QStringList refusal;  // empty: runs
    // The folder whose known_hosts curl is pointed at, given cleaned with no trailing slash; it is
    // empty when not SFTP or refused.
    QString curlHome;
  };
  const QString noKnownHosts = QStringLiteral("No known hosts file for SFTP: add the server's host key to ") +
                               otherHome.path() + QStringLiteral("/.ssh/known_hosts (ssh-keyscan -p <port> <server>)");
  const Case cases[] = {
      {"no files", [](UploadRequest &r, UploadOptions &, QString &) { r.Files.clear(); },
       {"No files were specified for FTP upload"}, {}},
      {"only a name curl cannot send",
       [](UploadRequest &r, UploadOptions &, QString &) { r.Files = {"back\\slash.png"}; },
       {"No files were specified for FTP upload"}, {}},
      {"no curl at the location",
       [&](UploadRequest &r, UploadOptions &, QString &curl) { curl = home.filePath("curl"); },
       {"Curl executable not found. Is it installed, and is the location correct?"}, {}},
      {"the location is a folder", [&](UploadRequest &, UploadOptions &, QString &curl) { curl = home.path(); },
       {"Curl executable not found. Is it installed, and is the location correct?"}, {}},
      {"SFTP checks the configuration folder's known hosts first",
       [&](UploadRequest &r, UploadOptions &o, QString &) {
         r.Account.Security = UploadSecurity::Sftp;
         o.ConfigFolder = config.path() + u'/';
         o.HomeFolder = home.path();
       },
       {}, QDir::cleanPath(config.path())},
      {"then the user's own",
       [&](UploadRequest &r, UploadOptions &o, QString &) {
         r.Account.Security = UploadSecurity::Sftp;
         o.ConfigFolder = otherHome.path() + u'/';
         o.HomeFolder = home.path();
       },
       {}, QDir::cleanPath(home.path())},
      {"SFTP without any known hosts file would trust any server",
       [&](UploadRequest &r, UploadOptions &o, QString &) {
         r.Account.Security = UploadSecurity::Sftp;
         o.ConfigFolder = otherHome.path() + u'/';
         o.HomeFolder = otherHome.path();
       },
       {noKnownHosts, "Unable to login to FTP server. Upload aborted."}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UploadRequest r = Request();
    UploadOptions o;
    QString curl = kCurl;
    c.change(r, o, curl);
    const CurlPlan plan = PlanUpload(r, o, curl);
    EXPECT_EQ(plan.Refusal, c.refusal);
    EXPECT_EQ(plan.CurlHome, c.curlHome);
    // A refusal leaves the upload arguments empty, and a plan that runs always has them.
    EXPECT_EQ(plan.UploadArguments.isEmpty(), !c.refusal.isEmpty());
  }
}

TEST(UploadRules, NamesWithABackslashAreLeftOutAndSaidSo) {
  UploadRequest r = Request();
  // The backslash name sits in the middle, so the check also shows the others keep their order
  // around it.
  r.Files = {"good.png", "bad\\name.png", "also-good.txt"};
  const CurlPlan plan = PlanUpload(r, UploadOptions{}, kCurl);
  EXPECT_TRUE(plan.Refusal.isEmpty());
  // Reads the argument after -T, the brace list of the names that remain.
  EXPECT_EQ(plan.UploadArguments.at(plan.UploadArguments.indexOf("-T") + 1), "/data/web/{good.png,also-good.txt}");
  // The dropped name is reported in a single note, not as a refusal.
  ASSERT_EQ(plan.Notes.size(), 1);
  EXPECT_TRUE(plan.Notes[0].contains("bad\\name.png"));
}

}  // namespace
}  // namespace quellar
