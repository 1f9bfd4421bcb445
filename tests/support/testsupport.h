#pragma once
// Shared test helpers: paths of the captures and shipped data, temporary folders,
// and switching the decimal separator for a test.

#include <QByteArray>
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
// A whole file: written with its folders (the test fails when it cannot be), read ("<missing>" when it cannot
// be, so a missing file never passes for an empty one).
void WriteFile(const QString &path, const QByteArray &data);
QByteArray ReadFile(const QString &path);

// traffic.txt in its layout with a number of its own in every field: day d holds d, d0, d00
// and d000 (this month's and last month's days, up and down), and month d (up to 12) d1, d2.
QByteArray NumberedTrafficText();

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

// Makes a file unreadable for this thread: mode 000, and, when the tests run as root (who
// reads any file), without the capabilities that let root ignore file permissions, until
// the object goes. The file keeps its content and gets its mode back.
class ScopedUnreadable {
 public:
  explicit ScopedUnreadable(const QString &path);
  ~ScopedUnreadable();

 private:
  QString path_;
  unsigned mode_ = 0;
  bool capsDropped_ = false;
};

}  // namespace quellar::test
