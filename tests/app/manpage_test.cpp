// The manual pages list the options the programs take, no more and no fewer.
#include <gmock/gmock.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "runprogram.h"

namespace quellar {
namespace {

// The options a text names ("--word", "-h"); a manual page writes "\-" for each hyphen and
// switches fonts with "\fB", "\fI", "\fR".
std::set<std::string> Options(QString text) {
  static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
  text.remove(font).replace(QLatin1String("\\-"), QLatin1String("-"));
  static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z0-9-]*|-[a-z])(?![\\w-])"));
  std::set<std::string> found;
  for (const QRegularExpressionMatch &m : option.globalMatch(text)) found.insert(m.captured(1).toStdString());
  return found;
}

QString Page(const char *name) {
  QFile f(QStringLiteral(QUELLAR_DATA_DIR "/man/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Help(const QString &program) {
  QProcess p;
  p.start(program, {QStringLiteral("--help")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ManualPage, ListsTheOptionsEachProgramTakes) {
  const struct {
    const char *page;
    QString program;
  } programs[] = {{"quellar.1", QStringLiteral(QUELLAR_PROGRAM)},
                  {"quellar-modemsim.1", QStringLiteral(QUELLAR_MODEMSIM)}};
  for (const auto &p : programs) {
    SCOPED_TRACE(p.page);
    const QString page = Page(p.page);
    ASSERT_FALSE(page.isEmpty());
    const std::set<std::string> help = Options(Help(p.program));
    ASSERT_GT(help.size(), 5u);
    EXPECT_EQ(Options(page), help);
  }
}

// What the manual page and the help name, the program's own reading of its command line
// takes: an option it did not know would be the error, not the one placed after it.
TEST(ManualPage, ItsOptionsAreAcceptedByTheCommandLine) {
  QString parseLines;
  for (const QString &line : Help(QStringLiteral(QUELLAR_PROGRAM)).split(u'\n'))
    if (line.trimmed().startsWith(QLatin1String("quellar parse")) ||
        line.trimmed().startsWith(QLatin1String("quellar tones")))
      parseLines += line;
  const std::set<std::string> parseOptions = Options(parseLines);
  for (const std::string &option : Options(Page("quellar.1"))) {
    if (parseOptions.count(option)) continue;  // the parse and tones commands read their own
    SCOPED_TRACE(option);
    // Twice: an option that takes a value takes the first.
    const Outcome o = Quellar({QString::fromStdString(option), QStringLiteral("--no-such-option"),
                               QStringLiteral("--no-such-option")});
    EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 2) << o.err;
    EXPECT_THAT(o.err, ::testing::Not(::testing::HasSubstr("unknown option \"" + option + "\"")));
  }
}

}  // namespace
}  // namespace quellar
