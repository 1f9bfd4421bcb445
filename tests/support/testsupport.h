#pragma once
// Shared test helpers: paths of the captures and shipped data, temporary folders,
// and switching the decimal separator for a test.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace quellar::test {

// tests/captures/<relative>: real modem outputs; reading a missing one fails the test.
QString FixturePath(const QString &relative);
QString ReadFixture(const QString &relative);
// data/<relative>
QString DataPath(const QString &relative);
// tests/support/<name>: helper programs the tests start (a small web site, ...).
QString SupportPath(const QString &name);
// The build folder (for finding built tools such as quellar-modemsim).
QString BinaryDir();

// The query expression of every panel target of a Grafana dashboard file, in panel order
// (rows' nested panels included); empty when the file is no dashboard.
QStringList DashboardExpressions(const QString &path);

// Runs the event loop until pred holds or ms pass; says whether it holds.
bool WaitFor(const std::function<bool()> &pred, int ms = 30000);

// Sets the decimal separator for the lifetime of the object.
class ScopedDecimalSeparator {
 public:
  explicit ScopedDecimalSeparator(QChar sep);
  ~ScopedDecimalSeparator();

 private:
  QChar previous_;
};

}  // namespace quellar::test
