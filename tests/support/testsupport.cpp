#include "support/testsupport.h"

#include <QFile>

#include "common/numbers.h"

namespace quellar::test {

QString FixturePath(const QString &relative) {
  return QStringLiteral(QUELLAR_FIXTURES_DIR "/") + relative;
}

QString ReadFixture(const QString &relative) {
  QFile f(FixturePath(relative));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readAll());
}

QString DataPath(const QString &relative) { return QStringLiteral(QUELLAR_DATA_DIR "/") + relative; }

QString BinaryDir() { return QStringLiteral(QUELLAR_BINARY_DIR); }

ScopedDecimalSeparator::ScopedDecimalSeparator(QChar sep) : previous_(DecimalSeparator()) {
  SetDecimalSeparator(sep);
}
ScopedDecimalSeparator::~ScopedDecimalSeparator() { SetDecimalSeparator(previous_); }

}  // namespace quellar::test
