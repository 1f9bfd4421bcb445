// The engine's folders form a house where every room only looks down: a room includes the
// headers of the rooms its library depends on, and no chain of dependencies leads back to
// where it began. An include that runs back up builds as long as the libraries happen to
// be linked together, so only a reading of the sources catches it.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "support/testsupport.h"

namespace quellar {
namespace {

QString SourceRoot() { return QDir::cleanPath(test::SupportPath(QStringLiteral("../../src"))); }

// folder -> the folders its library names after DEPENDS in its CMakeLists.txt.
QMap<QString, QSet<QString>> DeclaredDependencies() {
  QMap<QString, QSet<QString>> rooms;
  const QRegularExpression module(QStringLiteral(R"(quellar_module\((\w+)([^)]*)\))"));
  for (const QString &room : QDir(SourceRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(SourceRoot() + u'/' + room + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QRegularExpressionMatch m = module.match(QString::fromUtf8(file.readAll()));
    if (!m.hasMatch()) continue;  // the window, which is no engine room
    QSet<QString> &deps = rooms[m.captured(1)];
    QString args = m.captured(2).section(QStringLiteral("LIBS"), 0, 0);
    for (const QString &word : args.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      if (word.startsWith(QStringLiteral("quellar_"))) deps.insert(word.mid(8));
  }
  return rooms;
}

TEST(Rooms, EachIncludesOnlyTheRoomsItStandsOn) {
  const QMap<QString, QSet<QString>> rooms = DeclaredDependencies();
  ASSERT_GE(rooms.size(), 10) << SourceRoot().toStdString();
  ASSERT_TRUE(rooms.contains(QStringLiteral("common")));
  EXPECT_TRUE(rooms[QStringLiteral("common")].isEmpty()) << "the ground floor depends on nothing";

  const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"(\w+)/)"),
                                   QRegularExpression::MultilineOption);
  for (auto it = rooms.cbegin(); it != rooms.cend(); ++it) {
    QDirIterator files(SourceRoot() + u'/' + it.key(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
      while (matches.hasNext()) {
        const QString room = matches.next().captured(1);
        if (room == it.key() || !rooms.contains(room)) continue;
        EXPECT_TRUE(it.value().contains(room))
            << path.toStdString() << " includes " << room.toStdString() << "/, which " << it.key().toStdString()
            << " does not stand on";
      }
    }
  }

  // No chain of dependencies returns to the room it began in.
  QSet<QString> done, onPath;
  std::function<void(const QString &)> visit = [&](const QString &room) {
    if (done.contains(room)) return;
    ASSERT_FALSE(onPath.contains(room)) << room.toStdString() << " depends on itself through the rooms above it";
    onPath.insert(room);
    for (const QString &below : rooms.value(room)) visit(below);
    onPath.remove(room);
    done.insert(room);
  };
  for (const QString &room : rooms.keys()) visit(room);
}

}  // namespace
}  // namespace quellar
