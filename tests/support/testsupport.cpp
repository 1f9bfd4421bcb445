/*
 * Helpers that tests share. They wait in the event loop, read and write whole files, and build
 * paths from folders fixed at build time. One walks a dashboard's JSON for its query expressions.
 * Two scoped guards each restore on destruction what they changed: the decimal separator, and a
 * file's mode along with root's file-override capabilities.
 */
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/numbers.h"

namespace quellar::test {

// Runs a fresh event loop for 10 ms slices, so timers, signals and socket events are delivered
// while waiting. The last check gives the answer after the deadline, so with ms 0 pred is checked
// once.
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

void WriteFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // A failed ASSERT inside a helper returns from the helper only; the calling test goes on, so a
  // caller that depends on the file should check HasFatalFailure.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(data), data.size()) << path.toStdString();
}

QByteArray ReadFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Example: day 5 gives "5,50,500,5000,51,52", and day 13, past the twelve months, gives
// "13,130,1300,13000,0,0"; 31 lines in all.
QByteArray NumberedTrafficText() {
  QByteArray text;
  for (int d = 1; d <= 31; ++d) {
    const QByteArray n = QByteArray::number(d);
    text += n + ',' + n + "0," + n + "00," + n + "000," + (d <= 12 ? n + "1," + n + "2" : QByteArray("0,0")) + '\n';
  }
  return text;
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
  // Latin-1 maps each byte to one character, so no byte of a capture is lost or merged.
  return QString::fromLatin1(f.readAll());
}

QString DataPath(const QString &relative) { return QStringLiteral(QUELLAR_DATA_DIR "/") + relative; }

QString SupportPath(const QString &name) { return QStringLiteral(QUELLAR_TEST_SUPPORT_DIR "/") + name; }

// The lambda is held in a std::function so it can call itself for rows' nested panels. A panel
// without "targets" or "panels" gives an empty array there, which ends that branch. A file that is
// not a JSON object gives an empty list.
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

// The separator in force is taken before it is changed, so nested guards restore in reverse order.
ScopedDecimalSeparator::ScopedDecimalSeparator(QChar sep) : previous_(DecimalSeparator()) {
  SetDecimalSeparator(sep);
}
ScopedDecimalSeparator::~ScopedDecimalSeparator() { SetDecimalSeparator(previous_); }

namespace {

// Root's permission to read and write any file: CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in
// the calling thread's effective set.
bool SetFileOverride(bool on) {
  // Version 3 of the capability interface uses two data words; both capabilities are below 32, so
  // only data[0] changes.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  // Turning on adds only bits that are in the permitted set, so it cannot raise the thread beyond
  // what it may hold.
  data[0].effective = on ? data[0].effective | (data[0].permitted & bits) : data[0].effective & ~bits;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ScopedUnreadable::ScopedUnreadable(const QString &path) : path_(path) {
  struct stat st {};
  // The low 12 bits keep permissions and the setuid, setgid and sticky bits. If stat fails, mode_
  // stays 0 and the destructor leaves the file at mode 0.
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) mode_ = st.st_mode & 07777;
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  if (geteuid() == 0) {
    capsDropped_ = SetFileOverride(false);
    EXPECT_TRUE(capsDropped_) << "cannot make a file unreadable for root";
  }
}

ScopedUnreadable::~ScopedUnreadable() {
  // Undone in reverse order of the constructor: capabilities first, then the mode.
  if (capsDropped_) SetFileOverride(true);
  ::chmod(QFile::encodeName(path_).constData(), mode_);
}

}  // namespace quellar::test
