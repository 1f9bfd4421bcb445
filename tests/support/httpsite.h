#pragma once
// tests/support/httpsite.py for one test: a small update site on 127.0.0.1 serving a
// temporary folder, and the requests it was sent.

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "support/testsupport.h"

namespace quellar::test {

inline void WriteSiteFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
}

class Site {
 public:
  Site() {
    process_.start(QStringLiteral("python3"), {SupportPath("httpsite.py"), root.path()});
    if (!process_.waitForStarted(10000)) return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(10000)) line += process_.readAllStandardOutput();
    const auto m = QRegularExpression("Listening on (127\\.0\\.0\\.1:\\d+)").match(QString::fromLatin1(line));
    if (m.hasMatch()) url = QStringLiteral("http://") + m.captured(1);
  }
  ~Site() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  // The version file: the newest version, then lines up to `lines`, the download's name third.
  void Version(const QString &newest, int lines = 7, const QString &file = QStringLiteral("quellar-9.0.tar.gz")) {
    QStringList text{newest, QStringLiteral("released"), file};
    while (text.size() < lines) text << QStringLiteral("-");
    WriteSiteFile(root.path() + "/files/VERSION", text.mid(0, lines).join(u'\n').toUtf8() + '\n');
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
  QStringList Paths() const {
    QStringList paths;
    for (const auto &request : Requests()) paths << request.second;
    return paths;
  }

  QTemporaryDir root;
  QString url;

 private:
  QProcess process_;
};

}  // namespace quellar::test
