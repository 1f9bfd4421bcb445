#pragma once
// A mail server for the alert tests: tests/support/smtpserver.py (aiosmtpd), started for one
// test and stopped with it, and the messages it took, as they arrived.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/listening.h"
#include "support/testsupport.h"

namespace quellar::test {

struct ReceivedMail {
  QString from, to;
  QByteArray data;  // the message as the client sent it
};

class MailServer {
 public:
  // args: the script's options (TLS, login, refusals, --silent, --host/--port).
  explicit MailServer(const QStringList &args = {}) {
    out_ = dir_.filePath("received.txt");
    process_.setStandardErrorFile(QProcess::nullDevice());
    port_ = StartListening(process_, QStringLiteral("/usr/bin/python3"),
                           QStringList{SupportPath(QStringLiteral("smtpserver.py")), "--out", out_} + args);
  }
  ~MailServer() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  int Port() const { return port_; }
  QList<ReceivedMail> Messages() const {
    QFile f(out_);
    QList<ReceivedMail> all;
    if (!f.open(QIODevice::ReadOnly)) return all;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 0; i + 2 < lines.size(); i += 4) {
      if (lines[i].isEmpty()) break;
      all.append({QString::fromUtf8(QByteArray::fromHex(lines[i])), QString::fromUtf8(QByteArray::fromHex(lines[i + 1])),
                  QByteArray::fromHex(lines[i + 2])});
    }
    return all;
  }

 private:
  QTemporaryDir dir_;
  QString out_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace quellar::test
