#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/numbers.h"

namespace quellar::test {

bool WaitFor(const std::function<bool()> &pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return pred();
}

QString FixturePath(const QString &relative) {
  const QString path = QStringLiteral(QUELLAR_FIXTURES_DIR "/") + relative;
  // A missing capture is a broken checkout, never a quiet pass on empty input.
  if (!QFile::exists(path)) ADD_FAILURE() << "Test capture missing: " << path.toStdString();
  return path;
}

QString ReadFixture(const QString &relative) {
  QFile f(FixturePath(relative));
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "Test capture missing: " << f.fileName().toStdString();
    return {};
  }
  return QString::fromLatin1(f.readAll());
}

QString DataPath(const QString &relative) { return QStringLiteral(QUELLAR_DATA_DIR "/") + relative; }

QString SupportPath(const QString &name) { return QStringLiteral(QUELLAR_TEST_SUPPORT_DIR "/") + name; }

QStringList DashboardExpressions(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &panels) {
    for (const QJsonValue &panel : panels) {
      for (const QJsonValue &target : panel[QStringLiteral("targets")].toArray())
        out << target[QStringLiteral("expr")].toString();
      walk(panel[QStringLiteral("panels")].toArray());
    }
  };
  walk(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("panels")).toArray());
  return out;
}

QString BinaryDir() { return QStringLiteral(QUELLAR_BINARY_DIR); }

ScopedDecimalSeparator::ScopedDecimalSeparator(QChar sep) : previous_(DecimalSeparator()) {
  SetDecimalSeparator(sep);
}
ScopedDecimalSeparator::~ScopedDecimalSeparator() { SetDecimalSeparator(previous_); }

}  // namespace quellar::test
