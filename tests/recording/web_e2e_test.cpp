// The web pages and the server end to end against the modem simulator: the engine's pages
// and pictures served over loopback, its /metrics accepted by promtool and scraped by a real
// Prometheus, and a real headless Chromium that opens the combined page of a headless run
// and finds every picture loaded (its screenshots are kept in the build folder).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "support/testsupport.h"
#include "web/httpfetch.h"
#include "web/webpages.h"

namespace quellar {
namespace {

QString Tool(const char *name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Publishes every graph the combined page can show that this build draws, and the texts.
void PublishEverything(Settings &s, int port) {
  s.SetWebserverBox(true);
  s.SetWebserverPortEdit(QString::number(port));
  s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
  s.SetCombinedPageBox(true);
  s.SetAllTextWeb(true);
  s.SetSNRMweb(true);
  s.SetConnspeedweb(true);
  s.SetBitloadingweb(true);
  s.SetCRCweb(true);
  s.SetSESweb(true);
  s.SetFECweb(true);
  s.SetStatsweb(true);
  s.SetConnectionStatsweb(true);
  s.SetDoMargin(true);
  s.SetDoSpeed(true);
  s.SetDoBitloading(true);
  s.SetDoCRC(true);
  s.SetDoSES(true);
  s.SetDoFEC(true);
}

QStringList ImagesOf(const QByteArray &page) {
  QStringList images;
  static const QRegularExpression src(QStringLiteral("<img [^>]*src=\"([^\"]+)\""));
  for (auto it = src.globalMatch(QString::fromUtf8(page)); it.hasNext();) images << it.next().captured(1);
  return images;
}

QByteArray Promtool(const QByteArray &metrics, int *exitCode) {
  QProcess p;
  p.start(Tool("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
  p.waitForStarted(10000);
  p.write(metrics);
  p.closeWriteChannel();
  p.waitForFinished(30000);
  *exitCode = p.exitCode();
  return p.readAllStandardOutput() + p.readAllStandardError();
}

TEST(WebEndToEnd, TheEngineServesItsPagesAndAPrometheusScrapesItsMetrics) {
  ASSERT_FALSE(Tool("promtool").isEmpty()) << "promtool is missing (Debian package prometheus, scripts/deps.sh)";
  ASSERT_FALSE(Tool("prometheus").isEmpty()) << "prometheus is missing (Debian package prometheus, scripts/deps.sh)";
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) { PublishEverything(s, port); });

  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  ASSERT_TRUE(engine.Web().Running()) << engine.Log().Text().toStdString();
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 2; })) << engine.Log().Text().toStdString();

  // The combined page, every picture on it, and the pages made from templates.
  const test::HttpReply page = test::HttpGet(port, "/files/combined.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.headers.value("content-type"), "text/html");
  const QStringList images = ImagesOf(page.body);
  EXPECT_EQ(images, (QStringList{"snrm.png", "connspeed.png", "bitloading.png", "crc.png", "ses.png", "fec.png"}));
  for (const QString &image : images) {
    const test::HttpReply r = test::HttpGet(port, "/files/" + image.toLatin1());
    EXPECT_EQ(r.status, 200) << image.toStdString();
    EXPECT_EQ(r.headers.value("content-type"), "image/png") << image.toStdString();
    EXPECT_FALSE(QImage::fromData(r.body, "PNG").isNull()) << image.toStdString();
  }
  EXPECT_TRUE(test::HttpGet(port, "/files/stats.html").body.contains("SNR margin"));
  EXPECT_EQ(test::HttpGet(port, "/files/stats.txt").headers.value("content-type"), "text/plain");
  EXPECT_EQ(test::HttpGet(port, "/files/quellar.ini").status, 404);  // the configuration is not served

  // The metrics of the latest sample, as promtool wants them, named after the configuration
  // folder while no line name is set.
  const test::HttpReply metrics = test::HttpGet(port, "/metrics");
  ASSERT_EQ(metrics.status, 200);
  const QByteArray line = "{line=\"" + QFileInfo(dir.path()).fileName().toUtf8() + '"';
  for (const char *sample : {"dsl_signal_to_noise_margin_db,direction=\"down\"} ", "dsl_signal_to_noise_margin_db,direction=\"up\"} ",
                             "dsl_datarate,direction=\"down\"} ", "dsl_up} 1\n", "quellar_samples_total,result=\"ok\"} ",
                             "dsl_snr_margin_band_db,band=\"U1\"} ", "dsl_snr_margin_band_db,band=\"D1\"} "}) {
    QByteArray expected(sample);
    expected.insert(expected.indexOf(expected.contains(',') ? ',' : '}'), line);
    EXPECT_TRUE(metrics.body.contains(expected)) << expected.constData() << "\n" << metrics.body.constData();
  }
  // Every figure as read: no float noise such as 9.89999961853027 (the band margins are floats).
  EXPECT_FALSE(QString::fromUtf8(metrics.body).contains(QRegularExpression("\\.\\d{7,}\\n"))) << metrics.body.constData();
  int exitCode = -1;
  const QByteArray findings = Promtool(metrics.body, &exitCode);
  EXPECT_EQ(exitCode, 0) << findings.constData();
  EXPECT_TRUE(findings.trimmed().isEmpty()) << findings.constData();

  // A real Prometheus on loopback scrapes it; its query API has both directions.
  QTemporaryDir prom;
  const int promPort = FreePort(20000, 40000);
  QFile config(prom.path() + "/prometheus.yml");
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                              "scrape_configs:\n  - job_name: quellar\n    static_configs:\n"
                              "      - targets: ['127.0.0.1:%1']\n")
                   .arg(port)
                   .toUtf8());
  config.close();
  QProcess prometheus;
  prometheus.setProcessChannelMode(QProcess::MergedChannels);
  prometheus.start(Tool("prometheus"),
                   {"--config.file=" + config.fileName(), "--storage.tsdb.path=" + prom.path() + "/data",
                    "--web.listen-address=127.0.0.1:" + QString::number(promPort)});
  ASSERT_TRUE(prometheus.waitForStarted(10000));
  QJsonArray result;
  const bool scraped = WaitFor([&] {
    const test::HttpReply r = test::HttpGet(promPort, "/api/v1/query?query=dsl_signal_to_noise_margin_db", 2000);
    result = QJsonDocument::fromJson(r.body).object().value("data").toObject().value("result").toArray();
    return result.size() == 2;
  });
  prometheus.terminate();
  prometheus.waitForFinished(10000);
  ASSERT_TRUE(scraped) << prometheus.readAll().right(3000).constData();
  QStringList directions;
  for (const QJsonValue &series : result) {
    const QJsonObject metric = series.toObject().value("metric").toObject();
    directions << metric.value("direction").toString();
    EXPECT_EQ(metric.value("job").toString(), "quellar");
    EXPECT_GT(series.toObject().value("value").toArray().at(1).toString().toDouble(), 0.0);
  }
  directions.sort();
  EXPECT_EQ(directions, (QStringList{"down", "up"}));

  engine.Cycle().StopButtonClick();
  WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; });
  engine.Shutdown();
  EXPECT_EQ(test::HttpGet(port, "/files/combined.html", 2000).status, 0);  // stopped with the program
}

bool Logged(Engine &engine, const QString &text) {
  for (const QString &line : engine.Log().Lines())
    if (line.endsWith(text)) return true;
  return false;
}

TEST(WebThroughTheEngine, TheSwitchesAndFoldersFollowTheSettings) {
  QTemporaryDir dir;
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  QStringList messages;
  QObject::connect(&engine, &Engine::UserMessage, [&](const QString &text) { messages << text; });
  Settings &s = engine.Config();

  s.SetWebserverPortEdit(QStringLiteral("49151"));
  s.SetWebserverBox(true);
  EXPECT_TRUE(messages.contains(QStringLiteral("Webserver port number must be in range 49152 - 65535")));
  EXPECT_FALSE(s.WebserverBox());
  EXPECT_FALSE(engine.Web().Running());

  const int port = FreePort();
  s.SetWebserverPortEdit(QString::number(port));
  s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
  s.SetWebserverBox(true);
  ASSERT_TRUE(engine.Web().Running()) << engine.Log().Text().toStdString();
  EXPECT_TRUE(s.WebserverSaveBox());
  EXPECT_EQ(test::HttpGet(port, "/files/snrm.html").status, 200);

  // "Same as graph sample period": the pages refresh with the samples (never below 10 s).
  s.SetSampleRateEdit(45);
  EXPECT_EQ(s.RefreshPeriodEdit(), 45);
  EXPECT_TRUE(test::HttpGet(port, "/files/snrm.html").body.contains("content=\"45\""));
  s.SetCustomRefreshBox(true);
  s.SetRefreshPeriodEdit(120);
  EXPECT_TRUE(test::HttpGet(port, "/files/snrm.html").body.contains("content=\"120\""));
  EXPECT_TRUE(Logged(engine, QStringLiteral("Webpage refresh period changed")));

  // A line name reaches the metrics and the pages' titles at once, not only with a sample.
  EXPECT_TRUE(test::HttpGet(port, "/metrics").body.contains("quellar_samples_total{line=\"" +
                                                            QFileInfo(dir.path()).fileName().toUtf8() + "\",result=\"ok\"} 0\n"));
  s.SetLineNameEdit(QStringLiteral("Büro \"Süd\""));
  EXPECT_TRUE(test::HttpGet(port, "/metrics").body.contains("quellar_samples_total{line=\"Büro \\\"Süd\\\"\",result=\"ok\"} 0\n"))
      << test::HttpGet(port, "/metrics").body.constData();
  EXPECT_TRUE(test::HttpGet(port, "/files/snrm.html").body.contains("<title>Büro \"Süd\" - Quellar: SNR margin</title>"));
  s.SetLineNameEdit(QString());
  s.SetIPedit(QStringLiteral("192.168.1.1"));  // a folder of its own still names the line
  EXPECT_TRUE(test::HttpGet(port, "/metrics").body.contains("{line=\"" + QFileInfo(dir.path()).fileName().toUtf8() + '"'));

  // A new folder while the server runs: served from there, the old one gone.
  const QString old = dir.path() + QStringLiteral("/Webserver/");
  const QString next = dir.path() + QStringLiteral("/pages/web/");
  s.SetWebserverDirEdit(next);
  EXPECT_TRUE(engine.Web().Running());
  EXPECT_TRUE(s.WebserverBox());
  EXPECT_FALSE(QFileInfo::exists(old));
  EXPECT_TRUE(QFile::exists(next + QStringLiteral("snrm.html")));
  EXPECT_EQ(test::HttpGet(port, "/files/snrm.html").status, 200);
  EXPECT_TRUE(Logged(engine, QStringLiteral("Webserver folder is now ") + next));

  // Off, with "Delete on disable": stopped, the folder gone, saving off.
  s.SetDeleteOnDisableBox(true);
  s.SetWebserverBox(false);
  EXPECT_FALSE(engine.Web().Running());
  EXPECT_FALSE(s.WebserverSaveBox());
  EXPECT_FALSE(QFileInfo::exists(next));
  EXPECT_EQ(test::HttpGet(port, "/files/snrm.html", 2000).status, 0);

  // The snapshot folder: made when it can be, kept when it cannot.
  s.SetSnapDirEdit(dir.path() + QStringLiteral("/shots"));
  EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/shots")).isDir());
  EXPECT_TRUE(Logged(engine, QStringLiteral("Snapshots folder is ") + dir.path() + QStringLiteral("/shots/")));
  QFile blocker(dir.path() + QStringLiteral("/blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  s.SetSnapDirEdit(dir.path() + QStringLiteral("/blocker/shots"));
  EXPECT_EQ(s.SnapDirEdit(), dir.path() + QStringLiteral("/shots/"));
  EXPECT_TRUE(Logged(engine, QStringLiteral("Unable to create new directory \"") + dir.path() +
                                 QStringLiteral("/blocker/shots/. Previous location retained.")));
  engine.Shutdown();
}

// "Webpage refresh period changed" belongs to a change: a start with a period other than the
// default logs nothing; a new period logs it once.
TEST(WebThroughTheEngine, TheRefreshPeriodIsLoggedOnlyWhenItChanges) {
  struct Case {
    const char *what;
    std::function<void(Settings &)> saved;
    std::function<void(Settings &)> change;
  };
  const Case cases[] = {
      {"a period of its own",
       [](Settings &s) {
         s.SetCustomRefreshBox(true);
         s.SetRefreshPeriodEdit(120);
       },
       [](Settings &s) { s.SetRefreshPeriodEdit(90); }},
      {"the sample period", [](Settings &s) { s.SetSampleRateEdit(45); }, [](Settings &s) { s.SetSampleRateEdit(50); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    WriteConfig(dir.path(), 1, [&](Settings &s) {
      s.SetWebserverSaveBox(true);
      c.saved(s);
    });
    for (int start = 0; start < 2; ++start) {  // the period is saved again at the end of each run
      Engine engine(EngineOptions{dir.path(), {}, nullptr});
      engine.Load();
      EXPECT_EQ(CountEnding(engine.Log().Lines(), QStringLiteral("Webpage refresh period changed")), 0) << start;
      if (start == 1) {
        c.change(engine.Config());
        EXPECT_EQ(CountEnding(engine.Log().Lines(), QStringLiteral("Webpage refresh period changed")), 1);
      }
      engine.Shutdown();
    }
  }
}

// The page a browser is given to look at the combined page: it loads it in a frame and
// writes how many pictures there are and which did not load.
const char kImageCheck[] = R"(<!DOCTYPE html>
<title>image check</title>
<div id="result">pending</div>
<iframe id="page" src="combined.html" width="1200" height="2000"></iframe>
<script>
document.getElementById('page').addEventListener('load', () => {
  const doc = document.getElementById('page').contentDocument;
  const images = [...doc.images];
  const broken = images.filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.getAttribute('src'));
  document.getElementById('result').textContent = 'images=' + images.length + ' broken=[' + broken.join(',') + ']';
});
</script>
)";

QByteArray Chromium(const QString &profile, const QStringList &args) {
  QProcess chromium;
  chromium.start(Tool("chromium"), QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                                "--hide-scrollbars", "--user-data-dir=" + profile} +
                                       args);
  if (!chromium.waitForStarted(20000)) return {};
  chromium.waitForFinished(120000);
  return chromium.readAllStandardOutput();
}

TEST(WebEndToEnd, ChromiumOpensTheCombinedPageOfAHeadlessRunWithEveryPicture) {
  ASSERT_FALSE(Tool("chromium").isEmpty()) << "chromium is missing (Debian package chromium, scripts/deps.sh)";
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) { PublishEverything(s, port); });
  QProcess quellar;
  quellar.setProcessChannelMode(QProcess::MergedChannels);
  quellar.start(QStringLiteral(QUELLAR_PROGRAM), {"--headless", "--config", dir.path()});
  ASSERT_TRUE(quellar.waitForStarted(10000));
  const QString web = dir.path() + "/Webserver/";
  const bool ready = WaitFor([&] {
    quellar.readAll();
    for (const char *f : {"combined.html", "snrm.png", "connspeed.png", "bitloading.png", "crc.png", "ses.png", "fec.png"})
      if (!QFile::exists(web + f)) return false;
    return true;
  });
  ASSERT_TRUE(ready) << quellar.readAll().constData();
  QFile check(web + "imagecheck.html");
  ASSERT_TRUE(check.open(QIODevice::WriteOnly));
  check.write(kImageCheck);
  check.close();

  QTemporaryDir profile;
  const QString base = QStringLiteral("http://127.0.0.1:%1/files/").arg(port);
  const QByteArray dom =
      Chromium(profile.path(), {"--virtual-time-budget=5000", "--dump-dom", base + "imagecheck.html"});
  EXPECT_TRUE(dom.contains("images=6 broken=[]")) << dom.constData();

  // Screenshots at desktop and phone width, kept for a person to look at.
  const QString shots = test::BinaryDir() + "/web-screenshots/";
  QDir().mkpath(shots);
  const std::pair<const char *, int> widths[] = {{"combined-desktop.png", 1280}, {"combined-phone.png", 412}};
  for (auto [name, width] : widths) {
    QFile::remove(shots + name);
    Chromium(profile.path(), {"--virtual-time-budget=5000", "--screenshot=" + shots + name,
                              QStringLiteral("--window-size=%1,2400").arg(width), base + "combined.html"});
    const QImage shot(shots + name);
    EXPECT_EQ(shot.width(), width) << name;
  }
  quellar.terminate();
  EXPECT_TRUE(quellar.waitForFinished(30000));
  EXPECT_EQ(quellar.exitCode(), 0) << quellar.readAll().constData();
}

}  // namespace
}  // namespace quellar
