#pragma once
// The upload tests' servers and certificate: tests/support/ftpserver.py (pyftpdlib) on
// 127.0.0.1 for one test, plain, with TLS, or one that accepts and never answers; a
// self-signed certificate for 127.0.0.1 made with openssl; and a curl that waits at a gate
// before the real one runs, to hold uploads in flight.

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

// A curl that waits while its gate is closed and then runs the real /usr/bin/curl with the
// same arguments and standard input: an upload stays out for as long as a test needs. Each
// run's arguments are logged as it starts (never its standard input, where the account is).
class GatedCurl {
 public:
  GatedCurl() {
    QFile script(Program());
    if (!script.open(QIODevice::WriteOnly)) return;
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1/runs.log'\n"
                                "while [ -e '%1/closed' ]; do sleep 0.05; done\nexec /usr/bin/curl \"$@\"\n")
                     .arg(dir_.path())
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString Program() const { return dir_.filePath("curl"); }
  void Close() {
    QFile gate(dir_.filePath("closed"));
    gate.open(QIODevice::WriteOnly);
  }
  void Open() { QFile::remove(dir_.filePath("closed")); }
  // The arguments of every run so far, in the order they started.
  QStringList Runs() const {
    QFile log(dir_.filePath("runs.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  // The files each upload run sent, as curl's list: "{Stats.log,Bits-14-05.zip}".
  QStringList Sent() const {
    QStringList sent;
    for (const QString &run : Runs()) {
      const QStringList words = run.split(u' ');
      const qsizetype t = words.indexOf(QStringLiteral("-T"));
      if (t >= 0 && t + 1 < words.size()) sent << words[t + 1].mid(words[t + 1].lastIndexOf(u'{'));
    }
    return sent;
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace quellar::test
