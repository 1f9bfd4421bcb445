#pragma once
// The upload tests' servers and certificate: tests/support/ftpserver.py (pyftpdlib) on
// 127.0.0.1 for one test, plain, with TLS, or one that accepts and never answers; and a
// self-signed certificate for 127.0.0.1 made with openssl.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/testsupport.h"

namespace quellar::test {

// The FTP account's password: every character curl's config syntax has to escape, and a few
// it does not.
inline const QString kFtpPassword = QStringLiteral("p\"a\\ss w,{x}:");

inline QByteArray ReadFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A self-signed certificate for 127.0.0.1, made for the test.
struct Certificate {
  Certificate() {
    cert = dir.filePath("cert.pem");
    key = dir.filePath("key.pem");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
    ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QTemporaryDir dir;
  QString cert, key;
  bool ok = false;
};

// tests/support/ftpserver.py for one test: plain, with TLS, or one that never answers.
class FtpServer {
 public:
  enum Mode { Plain, Tls, Stall };
  explicit FtpServer(Mode mode, const Certificate *certificate = nullptr, const QString &password = kFtpPassword) {
    QDir().mkpath(Root());
    QStringList args{SupportPath("ftpserver.py")};
    if (mode == Stall)
      args << "--stall";
    else
      args << "--root" << Root() << "--user" << "line" << "--password" << password << "--log" << dir_.filePath("commands.log");
    if (mode == Tls) args << "--cert" << certificate->cert << "--key" << certificate->key;
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(args);
    process_.setStandardErrorFile(dir_.filePath("stderr.log"));
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(30000)) line += process_.readAllStandardOutput();
    const auto m = QRegularExpression("Listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(line));
    if (m.hasMatch()) port_ = m.captured(1).toInt();
  }
  ~FtpServer() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  int Port() const { return port_; }
  QString Root() const { return dir_.filePath("root"); }
  // The commands the server received, by name only.
  QStringList Commands() const { return QString::fromLatin1(ReadFile(dir_.filePath("commands.log"))).split(u'\n'); }
  QString Why() const { return QString::fromLocal8Bit(ReadFile(dir_.filePath("stderr.log"))); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace quellar::test
