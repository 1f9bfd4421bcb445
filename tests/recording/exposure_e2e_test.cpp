// Nothing of the configuration folder leaves the machine, whatever the webserver folder
// setting says: the engine records from the modem simulator with its server on loopback and
// its webserver upload going to a real FTP server, and neither the server nor the upload
// hands out the settings, the password key or any other file Quellar keeps; the folder keeps
// its mode. Links and hidden files in the web folder stay home too, and an update download
// never lands on a file of the configuration folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/keptfiles.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "services/updatecheck.h"
#include "services/uploads.h"
#include "support/ftpserver.h"
#include "support/httpsite.h"
#include "web/httpfetch.h"
#include "web/webpages.h"

namespace quellar {
namespace {

using test::FtpServer;
using test::kFtpPassword;

mode_t ModeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A configuration folder "conf" (mode 0700) inside a folder of the test's, with the files an
// installation keeps there that the engine does not make by itself at its first start.
struct ConfigFolder {
  ConfigFolder() {
    config = root.path() + QStringLiteral("/conf/");
    QDir().mkpath(config);
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray hostKey = "127.0.0.1 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    test::WriteFile(config + QStringLiteral("known_hosts"), hostKey);
    test::WriteFile(config + QStringLiteral(".ssh/known_hosts"), hostKey);
    test::WriteFile(config + QStringLiteral("quellar.lock"), "4242\n");
  }
  QTemporaryDir root;
  QString config;
};

// The files Quellar keeps that are in the folder now.
QStringList KeptFilesIn(const QString &folder) {
  QStringList present;
  for (const char *name : KeptFileNames())
    if (QFileInfo::exists(folder + QLatin1String(name))) present << QLatin1String(name);
  return present;
}

class Recording {
 public:
  Recording(const QString &config, int simPort, int ftpPort, int webPort, const QString &remote,
            const std::function<void(Settings &)> &more) {
    WriteConfig(QDir::cleanPath(config), simPort, [&](Settings &s) {
      s.SetWebserverBox(true);
      s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
      s.SetWebserverPortEdit(QString::number(webPort));
      s.SetAllTextWeb(true);
      s.SetDoUploadWS(true);
      s.SetWSUploadURL(QStringLiteral("127.0.0.1"));
      s.SetWSFTPPort(QString::number(ftpPort));
      s.SetWSUploadDir(remote);
      s.SetWSUploadUsername(QStringLiteral("line"));
      s.SetWSUploadPassword(kFtpPassword);
      more(s);
    });
    engine = std::make_unique<Engine>(EngineOptions{config, {}, nullptr});
    QObject::connect(engine.get(), &Engine::UserMessage, [this](const QString &text) { messages << text; });
    QObject::connect(&engine->Cycle(), &SampleCycle::SampleFinished, [this](EventCode) { ++samples; });
    engine->Load();
    engine->SaveSettingsNow();  // the traffic totals and the error averages beside the settings
  }
  ~Recording() {
    engine->Cycle().StopButtonClick();
    WaitFor([this] { return engine->Cycle().State() == RecordingState::NotRecording; });
    engine->Shutdown();
  }
  // One sample and the webserver upload it starts.
  bool Sample() {
    engine->Cycle().StartButtonClick();
    return WaitFor([this] { return samples > 0 && !engine->Cycle().SampleInProgress(); }) &&
           WaitFor([this] { return !engine->Uploader().AnyBusy(); }, 120000);
  }
  QString Log() const { return engine->Log().Text(); }

  std::unique_ptr<Engine> engine;
  QStringList messages;
  int samples = 0;
};

TEST(ConfigFolderNeverPublished, WhateverTheWebserverFolderSays) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0) << ftp.Why().toStdString();
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  ASSERT_GT(sim.Port(), 0);

  struct Case {
    const char *what;
    std::function<QString(const ConfigFolder &)> wsdir;  // the setting as saved
    const char *webFolder;                               // what is used, inside the configuration folder
  };
  const auto same = [](const char *text) { return [text](const ConfigFolder &) { return QString::fromLatin1(text); }; };
  const Case cases[] = {
      {"\".\"", same("."), "Webserver/"},
      {"the folder itself", [](const ConfigFolder &c) { return c.config; }, "Webserver/"},
      {"another spelling of it", [](const ConfigFolder &c) { return c.root.path() + "//conf/./"; }, "Webserver/"},
      {"a way round through its parent", same("../conf"), "Webserver/"},
      {"a link to it",
       [](const ConfigFolder &c) {
         const QString link = c.root.path() + "/published";
         QFile::link(c.config, link);
         return link;
       },
       "Webserver/"},
      {"its parent", same(".."), "Webserver/"},
      {"the root folder", same("/"), "Webserver/"},
      {"a folder that cannot be made", same("/proc/self/nope"), "Webserver/"},
      {"its SSH folder, which holds known_hosts", same(".ssh"), ".ssh/"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ConfigFolder folder;
    const QString config = folder.config;
    const int port = FreePort();
    ASSERT_GT(port, 0);
    const QString remote = QStringLiteral("case%1").arg(++n);
    const QString wsdir = c.wsdir(folder);
    Recording run(config, sim.Port(), ftp.Port(), port, remote, [&](Settings &s) { s.SetWebserverDirEdit(wsdir); });
    Engine &engine = *run.engine;
    const QString web = config + QLatin1String(c.webFolder);
    EXPECT_EQ(engine.Config().WebserverDirEdit(), web);
    EXPECT_EQ(engine.Web().Options.Folder, web);
    ASSERT_TRUE(engine.Web().Running()) << run.Log().toStdString();
    ASSERT_TRUE(run.Sample()) << run.Log().toStdString();

    // The pages are there and served; the upload ran and sent them.
    EXPECT_EQ(test::HttpGet(port, "/files/snrm.html").status, 200);
    const QString sent = ftp.Root() + u'/' + remote + u'/';
    EXPECT_TRUE(QFile::exists(sent + "snrm.html")) << run.Log().toStdString();
    // ... but nothing the configuration folder keeps, by any name.
    const QStringList kept = KeptFilesIn(config) + KeptFilesIn(config + ".ssh/");
    for (const char *name : {"quellar.ini", "quellar.key", "known_hosts", "quellar.lock", "traffic.ini", "errors1.dat"})
      EXPECT_TRUE(kept.contains(QLatin1String(name))) << name;
    for (const QString &name : kept) {
      EXPECT_EQ(test::HttpGet(port, "/files/" + name.toLatin1()).status, 404) << name.toStdString();
      if (name != QLatin1String("traffic.txt"))  // also the name of the traffic page
        EXPECT_FALSE(QFile::exists(sent + name)) << name.toStdString();
    }
    EXPECT_EQ(ModeOf(config), mode_t(0700));
    EXPECT_FALSE(QFile::exists(folder.root.path() + "/snrm.html"));  // nothing written above it either

    // Typed on the option page while the server runs, the same folder is refused.
    if (QLatin1String(c.webFolder) == QLatin1String("Webserver/") && wsdir != QStringLiteral("/proc/self/nope")) {
      engine.Config().SetWebserverDirEdit(wsdir);
      EXPECT_EQ(engine.Config().WebserverDirEdit(), web);
      EXPECT_EQ(engine.Web().Options.Folder, web);
      EXPECT_TRUE(engine.Web().Running());
      EXPECT_EQ(test::HttpGet(port, "/files/quellar.key").status, 404);
      EXPECT_TRUE(run.messages.join(u'\n').contains("cannot be the configuration folder")) << run.messages.join(u'\n').toStdString();
      EXPECT_EQ(ModeOf(config), mode_t(0700));
    }
  }
}

// The webserver upload sends the pages and pictures it wrote, as regular files of their own:
// a link (here to the settings, under the name of a page), a hidden file, a hard link and a
// file of another name in the web folder stay home.
TEST(UploadsSendOnlyOurOwnFiles, LinksAndHiddenFilesInTheWebFolderStayHome) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0) << ftp.Why().toStdString();
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  ASSERT_GT(sim.Port(), 0);
  ConfigFolder folder;
  QTemporaryDir webDir;
  const QString web = webDir.path() + u'/';
  ASSERT_TRUE(QFile::link(folder.config + "quellar.ini", web + "fullstats.txt"));  // not written: "All text" is off
  test::WriteFile(web + ".secret.html", "hidden");
  test::WriteFile(web + "notes.html", "the user's own page");
  test::WriteFile(folder.root.path() + "/outside.txt", "outside");
  ASSERT_EQ(::link(QFile::encodeName(folder.root.path() + "/outside.txt").constData(),
                   QFile::encodeName(web + "pbparams.txt").constData()), 0);
  const int port = FreePort();
  Recording run(folder.config, sim.Port(), ftp.Port(), port, QStringLiteral("up"), [&](Settings &s) {
    s.SetWebserverDirEdit(web);
    s.SetAllTextWeb(false);
  });
  ASSERT_TRUE(run.Sample()) << run.Log().toStdString();
  const QStringList sent = QDir(ftp.Root() + "/up").entryList(QDir::Files | QDir::Hidden, QDir::Name);
  EXPECT_TRUE(sent.contains("snrm.html")) << run.Log().toStdString();
  for (const char *name : {"fullstats.txt", ".secret.html", "notes.html", "pbparams.txt"})
    EXPECT_FALSE(sent.contains(QLatin1String(name))) << name;
  for (const char *line : {"Not uploaded: \"fullstats.txt\" (not a regular file", "Not uploaded: \"pbparams.txt\" (a file with other names"})
    EXPECT_TRUE(run.Log().contains(QLatin1String(line))) << line << '\n' << run.Log().toStdString();
  // Nor does the server hand them out.
  for (const char *name : {"fullstats.txt", ".secret.html", "pbparams.txt"})
    EXPECT_EQ(test::HttpGet(port, "/files/" + QByteArray(name)).status, 404) << name;
  EXPECT_EQ(test::HttpGet(port, "/files/notes.html").status, 200);  // the user's page is served, as ever
}

// The download folder set to the configuration folder: the engine's downloads go to its
// "Downloads" folder, and a site that names one of our files (by a path in either spelling)
// gets nothing fetched or written; the trusted host keys and the key stay as they were.
TEST(UpdateDownloadsStayOutOfTheConfigFolder, ThroughTheEngine) {
  test::HttpSite site;
  ASSERT_FALSE(site.url.isEmpty()) << "the test web site (python3) did not start";
  site.Put("files/CHANGELOG", "99.0: everything\n");
  site.Put("files/quellar-99.0.tar.gz", "package bytes");
  ConfigFolder folder;
  const QString config = folder.config;
  WriteConfig(QDir::cleanPath(config), 1, [&](Settings &s) {
    s.SetDownloadDirEdit(QStringLiteral("."));
    s.SetUpdateSiteEdit(site.url);
    s.SetCheckUpdateBox(false);
  });
  Engine engine(EngineOptions{config, {}, nullptr});
  engine.Load();
  engine.SaveSettingsNow();
  const QByteArray hostKeys = test::ReadFile(config + "known_hosts");
  const QByteArray key = test::ReadFile(config + "quellar.key");
  ASSERT_NE(key, "<missing>");
  UpdateService &updates = engine.Updates();
  const auto download = [&](const QString &name) {
    site.Version("99.0", 7, name);
    updates.CheckUpdateButtonClick();
    if (!WaitFor([&] { return updates.Running() == 0 && engine.Display().Visible("UpgradeTab"); })) return false;
    const int before = CountEnding(engine.Log().Lines(), "\tFile download failed") +
                       engine.Log().Lines().filter("Download succeeded").size();
    updates.DownloadButtonClick();
    return WaitFor([&] {
      return CountEnding(engine.Log().Lines(), "\tFile download failed") + engine.Log().Lines().filter("Download succeeded").size() >
             before;
    });
  };
  for (const char *name : {"known_hosts", "quellar.key", "a\\b\\..\\quellar.key", "../conf/quellar.ini"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(download(QString::fromLatin1(name))) << engine.Log().Text().toStdString();
  }
  for (const auto &[time, path] : site.Requests()) EXPECT_TRUE(path == "/files/VERSION" || path == "/files/CHANGELOG") << path.toStdString();
  EXPECT_EQ(test::ReadFile(config + "known_hosts"), hostKeys);
  EXPECT_EQ(test::ReadFile(config + "quellar.key"), key);
  EXPECT_EQ(ModeOf(config + "quellar.key"), mode_t(0600));
  EXPECT_EQ(ModeOf(config), mode_t(0700));

  ASSERT_TRUE(download(QStringLiteral("quellar-99.0.tar.gz"))) << engine.Log().Text().toStdString();
  EXPECT_EQ(test::ReadFile(config + "Downloads/quellar-99.0.tar.gz"), "package bytes") << engine.Log().Text().toStdString();
  EXPECT_FALSE(QFile::exists(config + "quellar-99.0.tar.gz"));
  engine.Shutdown();
}

}  // namespace
}  // namespace quellar
