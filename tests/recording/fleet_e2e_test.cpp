// Several lines, one Quellar each: headless programs with folders of their own recording side
// by side (and a second start on a folder in use refused), then three of them scraped by a
// real Prometheus with the shipped rules, whose alerts a real Alertmanager sends to a webhook
// receiver here: only the line going bad raises one, under its own name, and every query of
// the shipped dashboard answers for every line. Loopback only; every process started here
// is stopped here, also when a check fails (QProcess ends its process when destroyed).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "recording/engine_rig.h"
#include "support/testsupport.h"
#include "web/httpfetch.h"

namespace quellar {
namespace {

QString Tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

bool WriteText(const QString &path, const QString &text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

QString ReadText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One headless Quellar on a configuration folder; its output goes to files of its own in
// that folder, for the message of a failed check.
class Quellar {
 public:
  Quellar(const QString &configDir, const QStringList &more = {})
      : dir_(configDir), out_(QStringLiteral("%1/run%2").arg(configDir).arg(++runs_)) {
    process_.setStandardOutputFile(out_ + QStringLiteral(".out"));
    process_.setStandardErrorFile(out_ + QStringLiteral(".err"));
    process_.start(QStringLiteral(QUELLAR_PROGRAM), QStringList{"--headless", "--config", dir_} + more);
    process_.waitForStarted(10000);
  }
  ~Quellar() { Stop(); }
  // SIGTERM, as the service manager stops it; its exit code.
  int Stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(30000)) process_.kill(), process_.waitForFinished(5000);
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  bool Running() const { return process_.state() == QProcess::Running; }
  QString Out() const { return ReadText(out_ + QStringLiteral(".out")); }
  QString Err() const { return ReadText(out_ + QStringLiteral(".err")); }
  std::string Said() const { return (dir_ + QStringLiteral(":\n") + Out() + Err()).right(4000).toStdString(); }

 private:
  static inline int runs_ = 0;
  QString dir_, out_;
  QProcess process_;
};

// A configuration that records from the simulator every second, with no login.
void WriteLine(const QString &dir, int simPort, const std::function<void(Settings &)> &more = {}) {
  QDir().mkpath(dir);
  WriteConfig(dir, simPort, [&](Settings &s) {
    s.SetNameedit(QString());
    s.SetPasswordedit(QString());
    if (more) more(s);
  });
}

// Two lines on one machine: each Quellar records from its own modem, and a third start on a
// folder already in use is refused while the first two go on.
TEST(Fleet, InstancesWithFoldersOfTheirOwnRecordSideBySideAndAFolderInUseIsRefused) {
  Simulator simA({"--login", "none"}), simB({"--login", "none"});
  ASSERT_GT(simA.Port(), 0);
  ASSERT_GT(simB.Port(), 0);
  QTemporaryDir root;
  const QString a = root.path() + QStringLiteral("/quellar/home"), b = root.path() + QStringLiteral("/quellar/backup");
  WriteLine(a, simA.Port());
  WriteLine(b, simB.Port());
  Quellar first(a, {"--print-summary"}), second(b, {"--print-summary"});
  const auto summaries = [](const Quellar &q) { return int(q.Out().count(QStringLiteral("SNR margin (dB):"))); };
  ASSERT_TRUE(WaitFor([&] { return summaries(first) >= 2 && summaries(second) >= 2; }, 60000))
      << first.Said() << second.Said();

  Quellar third(a);
  ASSERT_TRUE(WaitFor([&] { return !third.Running(); }, 30000));
  EXPECT_EQ(third.Stop(), 1);
  EXPECT_TRUE(third.Err().contains(QStringLiteral("Quellar is already running. Closing down..."))) << third.Said();
  EXPECT_FALSE(third.Out().contains(QStringLiteral("Recording started"))) << third.Said();

  const int before[] = {summaries(first), summaries(second)};
  EXPECT_TRUE(WaitFor([&] { return summaries(first) > before[0] && summaries(second) > before[1]; }, 60000))
      << first.Said() << second.Said();
  EXPECT_EQ(first.Stop(), 0) << first.Said();
  EXPECT_EQ(second.Stop(), 0) << second.Said();
  EXPECT_EQ(first.Out().count(QStringLiteral("\tRecording started")), 1);
}

// Alertmanager's webhook on a loopback port: every alert it is sent, as Alertmanager wrote it.
class AlertReceiver {
 public:
  AlertReceiver() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  int Port() const { return server_.serverPort(); }
  const QList<QJsonObject> &Alerts() const { return alerts_; }

 private:
  void Read(QTcpSocket *socket) {
    QByteArray &data = pending_[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return;
    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length:\\s*(\\d+)"));
    const auto m = length.match(QString::fromLatin1(data.left(end)));
    const qsizetype size = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    if (data.size() < end + 4 + size) return;
    for (const QJsonValue &alert : QJsonDocument::fromJson(data.mid(end + 4, size)).object().value("alerts").toArray())
      alerts_ << alert.toObject();
    pending_.remove(socket);
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket *, QByteArray> pending_;
  QList<QJsonObject> alerts_;
};

// A server the test runs (Prometheus, Alertmanager), its output kept for a failed check.
class Server {
 public:
  Server(const QString &program, const QStringList &args) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, args);
    process_.waitForStarted(10000);
  }
  ~Server() {
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill(), process_.waitForFinished(5000);
  }
  std::string Said() { return QString::fromUtf8(output_ += process_.readAll()).right(3000).toStdString(); }

 private:
  QProcess process_;
  QByteArray output_;
};

// A PromQL query at Prometheus's API: the result's series, or none.
QJsonArray Query(int port, const QString &expr) {
  const test::HttpReply r =
      test::HttpGet(port, "/api/v1/query?query=" + QUrl::toPercentEncoding(expr), 5000);
  return QJsonDocument::fromJson(r.body).object().value("data").toObject().value("result").toArray();
}

// A line's name as the dashboard's variable puts it into a query: a regular expression that
// matches only that name, inside a PromQL string.
QString AsVariable(const QString &name) {
  QString regex;
  for (QChar c : name) {
    if (QStringLiteral("\\.+*?()|[]{}^$").contains(c)) regex += u'\\';
    regex += c;
  }
  return regex.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
}

TEST(Fleet, PrometheusAndAlertmanagerWatchThreeLinesAndOnlyTheFadingOneAlerts) {
  for (const char *tool : {"prometheus", "prometheus-alertmanager"})
    ASSERT_FALSE(Tool(tool).isEmpty()) << tool << " is missing (Debian packages prometheus and prometheus-alertmanager, scripts/deps.sh)";
  // Three lines: one named in its settings, one named after its folder, and one with a name
  // that needs escaping whose margin fades until it retrains.
  const QString fading = QStringLiteral("Büro \"Süd\" \\ 3");
  const QStringList names{QStringLiteral("home"), QStringLiteral("backup"), fading};
  Simulator home({"--login", "none", "--resync-every", "-1"}), backup({"--login", "none", "--resync-every", "-1"}),
      bad({"--login", "none", "--resync-every", "-1", "--fault", "fading"});
  const int simPorts[] = {home.Port(), backup.Port(), bad.Port()};
  for (int port : simPorts) ASSERT_GT(port, 0);

  QTemporaryDir root;
  QList<int> webPorts;
  std::vector<std::unique_ptr<Quellar>> lines;
  for (int i = 0; i < 3; ++i) {
    int port = 0;
    while (port == 0 || webPorts.contains(port)) port = FreePort();
    webPorts << port;
    const QString dir = root.path() + (i == 1 ? QStringLiteral("/backup") : QStringLiteral("/line%1").arg(i));
    WriteLine(dir, simPorts[i], [&](Settings &s) {
      s.SetWebserverBox(true);
      s.SetWebserverPortEdit(QString::number(port));
      s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
      if (i != 1) s.SetLineNameEdit(names[i]);
    });
    lines.push_back(std::make_unique<Quellar>(dir));
  }

  // The shipped rules with every "for" cut to two seconds, so that the test runs in a minute.
  const QString rules = ReadText(test::DataPath(QStringLiteral("prometheus/quellar-rules.yml")));
  ASSERT_TRUE(rules.contains(QStringLiteral("for: 10m")));
  ASSERT_TRUE(WriteText(root.filePath("rules.yml"),
                        QString(rules).replace(QRegularExpression(QStringLiteral("\\bfor: \\S+")), QStringLiteral("for: 2s"))));
  AlertReceiver receiver;
  ASSERT_GT(receiver.Port(), 0);
  const int amPort = FreePort(20000, 40000), promPort = FreePort(20000, 40000);
  ASSERT_TRUE(amPort > 0 && promPort > 0 && amPort != promPort);
  ASSERT_TRUE(WriteText(root.filePath("alertmanager.yml"),
                        QStringLiteral("route:\n  receiver: test\n  group_by: [alertname, line]\n"
                                       "  group_wait: 1s\n  group_interval: 1s\n  repeat_interval: 1h\n"
                                       "receivers:\n  - name: test\n    webhook_configs:\n"
                                       "      - url: 'http://127.0.0.1:%1/alerts'\n        send_resolved: false\n")
                            .arg(receiver.Port())));
  QStringList targets;
  for (int port : webPorts) targets << QStringLiteral("'127.0.0.1:%1'").arg(port);
  ASSERT_TRUE(WriteText(root.filePath("prometheus.yml"),
                        QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
                                       "rule_files: ['%1']\n"
                                       "alerting:\n  alertmanagers:\n    - static_configs:\n        - targets: ['127.0.0.1:%2']\n"
                                       "scrape_configs:\n  - job_name: quellar\n    static_configs:\n      - targets: [%3]\n")
                            .arg(root.filePath("rules.yml"))
                            .arg(amPort)
                            .arg(targets.join(QStringLiteral(", ")))));
  // No cluster port: an Alertmanager of its own, on loopback only.
  Server alertmanager(Tool("prometheus-alertmanager"),
                      {"--config.file=" + root.filePath("alertmanager.yml"), "--storage.path=" + root.filePath("am"),
                       "--web.listen-address=127.0.0.1:" + QString::number(amPort), "--cluster.listen-address="});
  Server prometheus(Tool("prometheus"),
                    {"--config.file=" + root.filePath("prometheus.yml"), "--storage.tsdb.path=" + root.filePath("tsdb"),
                     "--web.listen-address=127.0.0.1:" + QString::number(promPort)});

  // The fading line's margin goes below the level: its alert reaches the receiver, labelled
  // with the line's name.
  const auto marginAlert = [&] {
    for (const QJsonObject &a : receiver.Alerts())
      if (a["labels"]["alertname"] == QStringLiteral("QuellarSnrMarginLow")) return a;
    return QJsonObject();
  };
  const bool alerted = WaitFor([&] { return !marginAlert().isEmpty(); }, 120000);
  std::string said;
  for (const auto &q : lines) said += q->Said();
  ASSERT_TRUE(alerted) << "Prometheus:\n" << prometheus.Said() << "\nAlertmanager:\n" << alertmanager.Said() << said;
  const QJsonObject alert = marginAlert();
  EXPECT_EQ(alert["status"], QStringLiteral("firing"));
  EXPECT_EQ(alert["labels"]["line"], fading);
  EXPECT_EQ(alert["labels"]["direction"], QStringLiteral("down"));
  EXPECT_EQ(alert["labels"]["job"], QStringLiteral("quellar"));
  EXPECT_TRUE(alert["annotations"]["summary"].toString().startsWith(fading + QStringLiteral(": downstream SNR margin ")))
      << alert["annotations"]["summary"].toString().toStdString();

  // Every query of the dashboard answers for each line, as its row asks.
  const QStringList exprs = test::DashboardExpressions(test::DataPath(QStringLiteral("grafana/quellar-dashboard.json")));
  ASSERT_FALSE(exprs.isEmpty());
  for (const QString &name : names) {
    for (const QString &expr : exprs) {
      const QString query = QString(expr).replace(QStringLiteral("$line"), AsVariable(name));
      ASSERT_FALSE(query.contains(u'$')) << query.toStdString();
      QJsonArray result;
      // A rate needs two scrapes of its line: give the slowest a moment.
      EXPECT_TRUE(WaitFor([&] { return !(result = Query(promPort, query)).isEmpty(); }, 20000))
          << query.toStdString() << " returns no series for " << name.toStdString();
      for (const QJsonValue &series : result)
        EXPECT_EQ(series["metric"]["line"].toString(), name) << query.toStdString();
    }
  }

  // Nothing ever fired or waited to fire for the healthy lines, and the receiver heard of no
  // other line.
  QSet<QString> alertedLines;
  for (const QJsonValue &series : Query(promPort, QStringLiteral("max_over_time(ALERTS[10m])")))
    alertedLines << series["metric"]["line"].toString();
  EXPECT_EQ(alertedLines, QSet<QString>{fading});
  for (const QJsonObject &a : receiver.Alerts())
    EXPECT_EQ(a["labels"]["line"], fading) << a["labels"]["alertname"].toString().toStdString();

  for (const auto &q : lines) EXPECT_EQ(q->Stop(), 0) << q->Said();
}

}  // namespace
}  // namespace quellar
