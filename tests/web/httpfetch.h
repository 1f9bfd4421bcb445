#pragma once
// A plain HTTP/1.1 GET over loopback that sends the request target exactly as given (no
// encoding, no clean-up), so tests can send the paths a hostile client would.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTcpSocket>

namespace quellar::test {

struct HttpReply {
  int status = 0;  // 0: no answer
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
};

inline HttpReply HttpGet(int port, const QByteArray &target, int timeoutMs = 10000) {
  HttpReply reply;
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
  if (!socket.waitForConnected(timeoutMs)) return reply;
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  socket.waitForBytesWritten(timeoutMs);
  QByteArray data;
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(timeoutMs)) data += socket.readAll();
  data += socket.readAll();
  const qsizetype end = data.indexOf("\r\n\r\n");
  if (end < 0) return reply;
  const QList<QByteArray> lines = data.left(end).split('\n');
  const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
  reply.status = statusLine.value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) reply.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  reply.body = data.mid(end + 4);
  // A long answer of a Go server (Prometheus, Alertmanager) comes in chunks.
  if (reply.headers.value("transfer-encoding").toLower() == "chunked") {
    QByteArray whole;
    for (qsizetype at = 0;;) {
      const qsizetype eol = reply.body.indexOf("\r\n", at);
      bool ok = false;
      const qsizetype size = eol < 0 ? 0 : reply.body.mid(at, eol - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
      if (!ok || size <= 0) break;
      whole += reply.body.mid(eol + 2, size);
      at = eol + 2 + size + 2;
    }
    reply.body = whole;
  }
  return reply;
}

}  // namespace quellar::test
