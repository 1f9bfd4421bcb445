#pragma once
// The update tests' web site: tests/support/httpsite.py on 127.0.0.1 for one test, serving a
// temporary folder and logging every request.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "support/testsupport.h"

namespace quellar::test {

class HttpSite {
 public:
  HttpSite() {
    process_.start(QStringLiteral("python3"), {SupportPath("httpsite.py"), root.path()});
    if (!process_.waitForStarted(10000)) return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(10000)) line += process_.readAllStandardOutput();
    const auto m = QRegularExpression("Listening on (127\\.0\\.0\\.1:\\d+)").match(QString::fromLatin1(line));
    if (m.hasMatch()) url = QStringLiteral("http://") + m.captured(1);
  }
  ~HttpSite() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  HttpSite(const HttpSite &) = delete;
  HttpSite &operator=(const HttpSite &) = delete;

  // Writes a file of the site (path below its folder, e.g. "files/VERSION").
  void Put(const QString &path, const QByteArray &data) const {
    const QString target = root.path() + u'/' + path;
    QDir().mkpath(QFileInfo(target).path());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
  }
  // The version file: the newest version, a date line, the download's file name, then
  // filler up to lines.
  void Version(const QString &newest, int lines = 7, const QString &file = QStringLiteral("quellar-9.0.tar.gz")) const {
    QStringList text{newest, QStringLiteral("released"), file};
    while (text.size() < lines) text << QStringLiteral("-");
    Put(QStringLiteral("files/VERSION"), text.mid(0, lines).join(u'\n').toUtf8() + '\n');
  }
  // The requests made, as {seconds, path}.
  QList<std::pair<double, QString>> Requests() const {
    QList<std::pair<double, QString>> out;
    QFile f(root.path() + "/requests.log");
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (!line.isEmpty()) out.append({line.split(' ')[0].toDouble(), QString::fromUtf8(line.split(' ')[1])});
    return out;
  }
  // The paths requested, in order.
  QStringList Paths() const {
    QStringList paths;
    for (const auto &request : Requests()) paths << request.second;
    return paths;
  }

  QTemporaryDir root;
  QString url;  // "http://127.0.0.1:PORT"; empty when the site did not start

 private:
  QProcess process_;
};

}  // namespace quellar::test
