/*
 * Tests for saving chart points as XML graph files and reading them back, and for restoring such
 * files into live charts. The graph tests write exact bytes into a fresh temporary directory, run
 * ReadGraphXML or WriteGraphXML, and check either the points or the exact output, or that the
 * reply has no points and an error holding a given fragment. Kind looks a graph kind up by name in
 * GraphDataKinds, and the path test covers choosing one from a file path. The restore tests share
 * a fixture that wires a manual clock, an event log, two charts and a message sink into
 * GraphDataFiles, which moves points between files and charts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "common/datetime.h"
#include "common/eventlog.h"
#include "records/graphdata.h"

namespace quellar {
namespace {

// Searches GraphDataKinds linearly by name with qstrcmp. It throws when no kind matches, because a
// returned reference has no empty value to signal "none".
const GraphDataKind &Kind(const char *name) {
  for (const GraphDataKind &k : GraphDataKinds())
    if (qstrcmp(k.name, name) == 0) return k;
  throw std::runtime_error("no such kind");
}

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected non-empty text.
QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE here only returns from this helper, so a failed open is reported but the calling
// test goes on. Opening WriteOnly truncates, which lets each case reuse the same path without
// leftovers of a longer earlier file.
void Write(const QString &path, const QByteArray &content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// Milliseconds since 1899-12-30 (local) as a file writes them: "yyyy-MM-dd hh:mm:ss.zzz".
QByteArray Stamp(int64_t ms) {
  // Splits ms into whole days and milliseconds within the day. For example, 2 days plus 3723004 ms
  // gives 1900-01-01 and 01:02:03.004: 3723004/3600000 = 1 hour, /60000 % 60 = 2 minutes, /1000 %
  // 60 = 3 seconds, % 1000 = 4.
  const int64_t day = ms / 86400000, rest = ms % 86400000;
  return QDate(1899, 12, 30).addDays(day).toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
         QString::asprintf(" %02d:%02d:%02d.%03d", int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60),
                           int(rest % 1000))
             .toLatin1();
}

// Each test gets its own QTemporaryDir, which is removed when the fixture is destroyed, so files
// never leak between tests.
class GraphDataTest : public ::testing::Test {
 protected:
  QString Path(const QString &name) const { return dir.path() + u'/' + name; }
  QTemporaryDir dir;
};

// t0 is 23:59:59.987, so t0 + 13 ms is exactly midnight of the next day. Times are compared as
// milliseconds so that a loss of the .zzz part would show. The 1999 point checks an older date and
// a negative value.
TEST_F(GraphDataTest, SavedPointsReadBackEqualToTheMillisecond) {
  const DateTime t0 = EncodeDateTime(2024, 3, 5, 23, 59, 59, 987);
  const std::vector<TChartPoint> points = {
      {t0, 9.5f, 6.0f, false}, {t0 + FromMs(13), 10.1f, 5.9f, true},  // across midnight
      {EncodeDateTime(1999, 12, 31, 0, 0, 0, 1), 0.0f, -1.5f, false}};
  ASSERT_TRUE(WriteGraphXML(points, Kind("SNRM"), Path("SNRM.xml")));
  const GraphDataRead back = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
  ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
  ASSERT_EQ(back.points.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(ToMs(back.points[i].Time), ToMs(points[i].Time)) << i;
    EXPECT_FLOAT_EQ(back.points[i].Down, points[i].Down) << i;
    EXPECT_FLOAT_EQ(back.points[i].Up, points[i].Up) << i;
    EXPECT_EQ(back.points[i].DrawBlank, points[i].DrawBlank) << i;
  }
}

// 60000 points 2 s apart span about 33 hours. Every 997th point is checked, which is indices 0 to
// 59823, 61 samples. Down cycles 0.0 to 8.9, and every ninth point is blank.
TEST_F(GraphDataTest, ALargeGraphReadsBackWhole) {
  std::vector<TChartPoint> points(60000);
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = {EncodeDateTime(2024, 3, 1, 0, 0, 0) + FromMs(int64_t(i) * 2000), float(i % 90) / 10, float(i % 7), i % 9 == 0};
  ASSERT_TRUE(WriteGraphXML(points, Kind("CRC"), Path("CRC.xml")));
  const GraphDataRead back = ReadGraphXML(Path("CRC.xml"), Kind("CRC"));
  ASSERT_EQ(back.points.size(), points.size()) << back.error.toStdString();
  for (size_t i = 0; i < points.size(); i += 997) {
    EXPECT_EQ(ToMs(back.points[i].Time), ToMs(points[i].Time)) << i;
    EXPECT_FLOAT_EQ(back.points[i].Down, points[i].Down) << i;
    EXPECT_EQ(back.points[i].DrawBlank, points[i].DrawBlank) << i;
  }
}

// The braces give the time, then Up, then Down. So 7999.6 is the downstream, written rounded as
// 8000, and 1000.4 is written as 1000.
TEST_F(GraphDataTest, LayoutOneItemPerLineAndSpeedsWithoutDecimals) {
  const std::vector<TChartPoint> points = {{EncodeDateTime(2024, 3, 5, 14, 7, 9), 1000.4f, 7999.6f, false}};
  ASSERT_TRUE(WriteGraphXML(points, Kind("ConSpeed"), Path("c.xml")));
  // Expects the exact bytes: two-space indent steps, Number counted from 0, milliseconds written
  // even when zero, and a capitalised False.
  EXPECT_EQ(Read(Path("c.xml")).toStdString(),
            std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<ConSpeed>\n"
            "  <Sample Number=\"0\">\n"
            "    <Time>2024-03-05 14:07:09.000</Time>\n"
            "    <Downstream>8000</Downstream>\n"
            "    <Upstream>1000</Upstream>\n"
            "    <DrawBlank>False</DrawBlank>\n"
            "  </Sample>\n"
            "</ConSpeed>\n"));
}

// Files users already keep: read into a graph's compressed blocks (several blocks, so sealed
// ones and the open one) and written out again, they are the same bytes. The file is made
// here line by line, not by the writer, with what such files hold: times to the millisecond
// across midnight, with gaps and one going back, decimals that are no exact float, negative
// numbers, -0.0, whole speeds and blank marks.
TEST_F(GraphDataTest, AKeptFileReadAndSavedAgainIsTheSameFile) {
  // Runs once for a kind with decimals and once for a speed kind whose decimals are 0. The two
  // build their values differently.
  for (const char *name : {"SNRM", "ConSpeed"}) {
    const GraphDataKind &kind = Kind(name);
    QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<") + name + ">\n";
    int64_t ms = ToMs(EncodeDateTime(2023, 10, 29, 23, 40, 0, 7));
    for (int i = 0; i < 2600; ++i) {
      // Each step adds 30 s plus up to 16 ms. At i = 1500 the time goes back 4 s, and at i = 1800
      // it jumps an hour. The start of 23:40:00.007 carries the times across midnight.
      ms += i == 1500 ? -4000 : i == 1800 ? 3600000 : 30000 + i % 17;
      // For the decimal kind, i = 3 gives 111 % 300 / 10 - 2.0 = 9.1, a value no float holds
      // exactly. The values range from -2.0 to 27.9. At i = 900 the text "-0.0" must come back
      // with its sign.
      const QString down = kind.decimals == 0 ? QString::number(60000 + (i * 7919) % 40000)
                                              : i == 900 ? QStringLiteral("-0.0")
                                                         : QString::number((i * 37) % 300 / 10.0 - 2.0, 'f', 1);
      const QString up = kind.decimals == 0 ? QString::number(20000 - i % 3) : QString::number(i % 7 / 10.0 + 10.0, 'f', 1);
      // DrawBlank is True at every 333rd sample, starting with sample 0.
      text += "  <Sample Number=\"" + QByteArray::number(i) + "\">\n    <Time>" +
              Stamp(ms) +
              "</Time>\n    <Downstream>" + down.toLatin1() + "</Downstream>\n    <Upstream>" + up.toLatin1() +
              "</Upstream>\n    <DrawBlank>" + (i % 333 == 0 ? "True" : "False") + "</DrawBlank>\n  </Sample>\n";
    }
    text += QByteArray("</") + name + ">\n";
    Write(Path("kept.xml"), text);
    const GraphDataRead read = ReadGraphXML(Path("kept.xml"), kind);
    ASSERT_EQ(read.points.size(), 2600u) << name << ": " << read.error.toStdString();
    ASSERT_TRUE(WriteGraphXML(read.points, kind, Path("again.xml")));
    // Compares the whole file byte for byte. A single difference in formatting or rounding
    // anywhere fails the test.
    EXPECT_TRUE(Read(Path("again.xml")) == text) << name;
  }
}

TEST_F(GraphDataTest, FilesThatAreNotWholeDataOfThisGraphAreRefused) {
  const QByteArray sample =
      "<Sample Number=\"0\"><Time>2024-03-05 14:07:09.000</Time><Downstream>6.0</Downstream>"
      "<Upstream>9.0</Upstream><DrawBlank>true</DrawBlank></Sample>";
  struct Case {
    const char *what;
    QByteArray content;
    const char *message;  // part of the error
  };
  // All cases use the SNRM kind, and each overwrites the same file. Reading is all or nothing:
  // "cut off" and "second root" hold one whole valid sample and still yield no points. The DOCTYPE
  // with an entity is refused as not a graph file, not expanded.
  const Case cases[] = {
      {"another graph's file", "<CRC>" + sample + "</CRC>", "holds CRC data, not SNRM"},
      {"wrong root element", "<html><body/></html>", "holds html data"},
      {"not XML", "SNRM margins, one per line\n6.0\n", "not a graph data file"},
      {"empty", "", "not a graph data file"},
      {"cut off", "<SNRM>" + sample + "<Sample Number=\"1\"><Time>2024-03-05 14:0", "damaged"},
      {"unclosed root", "<SNRM>" + sample, "damaged"},
      {"bad time", "<SNRM>" + QByteArray(sample).replace("14:07:09", "14:07:9x") + "</SNRM>", "unreadable value"},
      {"bad number", "<SNRM>" + QByteArray(sample).replace("6.0", "six") + "</SNRM>", "unreadable value"},
      {"sample without time", "<SNRM><Sample><Downstream>1</Downstream><Upstream>1</Upstream></Sample></SNRM>",
       "incomplete sample"},
      {"stray element", "<SNRM><Point/></SNRM>", "unexpected element Point"},
      {"no points", "<SNRM>\n</SNRM>\n", "no points"},
      {"second root", "<SNRM>" + sample + "</SNRM><SNRM/>", "damaged"},
      {"entity expansion", "<!DOCTYPE SNRM [<!ENTITY a \"aaaa\">]><SNRM>&a;</SNRM>", "not a graph data file"},
  };
  for (const Case &c : cases) {
    Write(Path("SNRM.xml"), c.content);
    const GraphDataRead r = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
    EXPECT_TRUE(r.points.empty()) << c.what;
    EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << c.what << ": " << r.error.toStdString();
  }
  // A lower-case "true" is not a blank.
  Write(Path("SNRM.xml"), "<SNRM>" + sample + "</SNRM>");
  // The sample's DrawBlank is "true" in lower case, so the one point read must not be blank.
  const GraphDataRead r = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_FALSE(r.points[0].DrawBlank);
}

// Our own layout is read line by line; anything that differs from it goes through the XML
// reader, so an edited file still reads and damage is still refused.
TEST_F(GraphDataTest, EditedOrDamagedFilesOfOurOwnLayout) {
  // The two points are 2 s apart, at 14:07:09 and 14:07:11, so the "a time edited" case changes
  // only the second one. Up is the second brace field, which makes the second point's Up -3.0 and
  // its Down 5.9.
  const DateTime t0 = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  const std::vector<TChartPoint> points = {{t0, 9.5f, 6.0f, false}, {t0 + FromMs(2000), -3.0f, 5.9f, true}};
  ASSERT_TRUE(WriteGraphXML(points, Kind("SNRM"), Path("SNRM.xml")));
  const QByteArray good = Read(Path("SNRM.xml"));
  struct Case {
    const char *what;
    QByteArray content;
    size_t points;        // read when the message is empty
    const char *message;  // part of the error
  };
  // "cut inside a sample" ends just before the second sample's downstream. "a second graph's root"
  // replaces "SNRM>", which matches both the opening and the closing tag.
  const Case cases[] = {
      {"as written", good, 2, ""},
      {"without the last line feed", good.chopped(1), 2, ""},
      {"CR LF line ends", QByteArray(good).replace("\n", "\r\n"), 2, ""},
      {"re-indented", QByteArray(good).replace("    <", "\t<"), 2, ""},
      {"a comment after the root", good + "<!-- kept by hand -->\n", 2, ""},
      {"cut inside a sample", good.left(good.indexOf("<Downstream>5.9")), 0, "damaged"},
      {"cut after a sample", good.left(good.lastIndexOf("</SNRM>")), 0, "damaged"},
      {"a value edited", QByteArray(good).replace("-3.0", "minus 3"), 0, "unreadable value"},
      {"a time edited", QByteArray(good).replace("14:07:11", "14:07:61"), 0, "unreadable value"},
      {"something after the root", good + "<SNRM/>\n", 0, "damaged"},
      {"a second graph's root", QByteArray(good).replace("SNRM>", "CRC>"), 0, "holds CRC data"},
  };
  for (const Case &c : cases) {
    Write(Path("SNRM.xml"), c.content);
    const GraphDataRead r = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
    // An empty message marks a case that must read. For those, only the second point is checked:
    // its time, its Up of -3.0 and its blank mark.
    if (*c.message == 0) {
      ASSERT_EQ(r.points.size(), c.points) << c.what << ": " << r.error.toStdString();
      EXPECT_EQ(ToMs(r.points[1].Time), ToMs(points[1].Time)) << c.what;
      EXPECT_FLOAT_EQ(r.points[1].Up, -3.0f) << c.what;
      EXPECT_TRUE(r.points[1].DrawBlank) << c.what;
    } else {
      EXPECT_TRUE(r.points.empty()) << c.what;
      EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << c.what << ": " << r.error.toStdString();
    }
  }
}

// Bytes this process has read from files so far.
qint64 BytesRead() {
  // rchar in /proc/self/io counts bytes of every read call of this process, not only file reads.
  // Differences between two calls therefore also include small reads such as this one, and -1
  // means the count is unavailable.
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

// A file with one enormous text node (or tag) is refused at the bound, having read no more
// of the file than a few slices past it; a value made long out of many short pieces is
// refused at the value's bound.
TEST_F(GraphDataTest, HugeItemsAreRefusedAtTheirBound) {
  const QByteArray head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SNRM>\n  <Sample Number=\"0\">\n    <Time>";
  const QByteArray rest = "</Time>\n    <Downstream>6.0</Downstream>\n    <Upstream>6.0</Upstream>\n"
                          "    <DrawBlank>False</DrawBlank>\n  </Sample>\n</SNRM>\n";
  // Each text piece is only 11 characters long, but the value assembled from the 20 pieces comes
  // to 220, past the 64-character bound.
  const QByteArray pieces = QByteArray("2024-03-05 <!-- -->").repeated(20);
  const struct {
    const char *what;
    QByteArray content;
    const char *message;
  } cases[] = {
      {"a 16 MB text node", head + QByteArray(16 << 20, '1') + rest, "an item longer than 64 KiB"},
      {"a 16 MB element name", "<SNRM><" + QByteArray(16 << 20, 'S') + "/></SNRM>", "damaged"},
      {"a value of many pieces", head + pieces + rest, "a value longer than 64 characters"},
  };
  // 16 << 20 is 16 MiB. Staying under 8 << 20 bytes read shows the reader stopped after at most
  // half of the file.
  for (const auto &c : cases) {
    Write(Path("SNRM.xml"), c.content);
    const qint64 before = BytesRead();
    const GraphDataRead r = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
    const qint64 read = BytesRead() - before;
    EXPECT_TRUE(r.points.empty()) << c.what;
    EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << c.what << ": " << r.error.toStdString();
    // Our own layout's reader takes the first 4 MiB slice; the XML reader stops within the bound.
    EXPECT_LT(read, 8 << 20) << c.what;
  }
  // Nothing waits on a FIFO or reads a device put in a file's place.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("SNRM-fifo.xml")).constData(), 0600), 0);
  // QFile::link makes a symbolic link. The expected "character device" message means the reader
  // looks at the link's target and refuses it before reading, just as it refuses the FIFO, which
  // would block with no writer.
  ASSERT_TRUE(QFile::link("/dev/zero", Path("SNRM-zero.xml")));
  EXPECT_TRUE(ReadGraphXML(Path("SNRM-fifo.xml"), Kind("SNRM")).error.contains("is a FIFO, not a regular file"));
  EXPECT_TRUE(ReadGraphXML(Path("SNRM-zero.xml"), Kind("SNRM")).error.contains("is a character device"));
}

// Files of another installation or an earlier version, in the line layout we write but with
// the time as a locale writes it and the locale's decimal separator.
TEST_F(GraphDataTest, TimesAndNumbersInTheFormsOfOtherInstallationsAreRead) {
  const struct {
    const char *what;
    const char *locale;  // the system locale the file is read under
    const char *time;
    const char *number;
    QDateTime expected;
    float value;
  } cases[] = {
      {"C form", "C", "5 Mar 2024 14:07:09", "6.0", {{2024, 3, 5}, {14, 7, 9}}, 6.0f},
      {"our form with a comma before the milliseconds", "C", "2024-03-05 14:07:09,250", "6.0",
       {{2024, 3, 5}, {14, 7, 9, 250}}, 6.0f},
      {"English month name and AM/PM", "C", "March 5, 2024 2:07:09 PM", "6.5", {{2024, 3, 5}, {14, 7, 9}}, 6.5f},
      {"en_GB short date and long time", "en_GB", "05/03/2024 14:07:09", "6.0", {{2024, 3, 5}, {14, 7, 9}}, 6.0f},
      {"en_GB with milliseconds", "en_GB", "05/03/2024 14:07:09.250", "6.0", {{2024, 3, 5}, {14, 7, 9, 250}}, 6.0f},
      {"midnight: the date alone", "en_GB", "05/03/2024", "6.0", {{2024, 3, 5}, {0, 0}}, 6.0f},
      {"en_US: month first, two-digit year, AM/PM", "en_US", "3/5/24 2:07:09 PM", "12.3", {{2024, 3, 5}, {14, 7, 9}}, 12.3f},
      {"a US file read under a day-first locale", "en_GB", "3/25/24 12:07:09 AM", "1.0", {{2024, 3, 25}, {0, 7, 9}}, 1.0f},
      {"de_DE with a decimal comma", "de_DE", "05.03.24 14:07:09", "6,5", {{2024, 3, 5}, {14, 7, 9}}, 6.5f},
      {"fr_FR with milliseconds and a decimal comma", "fr_FR", "05/03/2024 14:07:09,250", "-1,5",
       {{2024, 3, 5}, {14, 7, 9, 250}}, -1.5f},
      {"ja_JP, the locale's own time", "ja_JP", "2024/03/05 14時07分09秒", "6.0", {{2024, 3, 5}, {14, 7, 9}}, 6.0f},
  };
  // Keeps the current default locale so that it can be put back after the cases, since setDefault
  // changes it for the whole process.
  const QLocale previous;
  for (const auto &c : cases) {
    // In the US-file case under en_GB, "3/25/24" cannot be day-first, because 25 is no month. It
    // reads as 25 March 2024, and 12:07:09 AM becomes 00:07:09.
    QLocale::setDefault(QLocale(QLatin1String(c.locale)));
    const QByteArray file = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SNRM>\n  <Sample Number=\"0\">\n") +
                            "    <Time>" + c.time + "</Time>\n    <Downstream>" + c.number +
                            "</Downstream>\n    <Upstream>" + c.number +
                            "</Upstream>\n    <DrawBlank>True</DrawBlank>\n  </Sample>\n</SNRM>\n";
    Write(Path("SNRM.xml"), file);
    const GraphDataRead r = ReadGraphXML(Path("SNRM.xml"), Kind("SNRM"));
    ASSERT_EQ(r.points.size(), 1u) << c.what << ": " << r.error.toStdString();
    // The expected QDateTime is local, and ToDateTime turns it into the same millisecond count the
    // reader produces.
    EXPECT_EQ(ToMs(r.points[0].Time), ToMs(ToDateTime(c.expected))) << c.what;
    EXPECT_FLOAT_EQ(r.points[0].Down, c.value) << c.what;
    EXPECT_TRUE(r.points[0].DrawBlank) << c.what;
  }
  QLocale::setDefault(previous);
}

// The kind is the first graph name found scanning the path from its start, so the SNRM folder wins
// over the CRC file name. "crc.xml" in lower case names no kind.
TEST(GraphDataKinds, TheGraphIsChosenByTheFirstNameInThePath) {
  const std::pair<const char *, const char *> cases[] = {
      {"/home/u/Snapshots/SNRM-2024-03-05-14.07.09.xml", "SNRM"},
      {"/home/u/SNRM/CRC-2024-03-05-14.07.09.xml", "SNRM"},  // the folder names SNRM first
      {"/home/u/2024-03-05-14.07.09-Bitswaps.xml", "Bitswaps"},
      {"/home/u/crc.xml", nullptr},
      {"", nullptr},
  };
  // A null kind is compared as an empty name, so the nullptr cases match no kind at all.
  for (auto [path, name] : cases) {
    const GraphDataKind *k = GraphDataKindOfPath(QString::fromLatin1(path));
    EXPECT_EQ(std::string(k ? k->name : ""), std::string(name ? name : "")) << path;
  }
}

}  // namespace
}  // namespace quellar

namespace quellar {
namespace {

// Restoring a file into its graph and returning to the live points.
class GraphRestoreTest : public ::testing::Test {
 protected:
  // Snapshots go to the temporary directory, and messages are collected for checking. The margin
  // chart starts with five live points, one minute apart from 14:00.
  GraphRestoreTest() {
    options.SnapDirEdit = dir.path();
    files.SetChart("Marginchart", &margin);
    files.SetChart("CRCchart", &crc);
    files.Message = [this](const QString &text) { messages << text; };
    for (int i = 0; i < 5; ++i) margin.AddPoint(false, EncodeDateTime(2024, 3, 5, 14, i, 0), 9.0f, 6.0f + i);
  }
  QString Path(const QString &name) const { return dir.path() + u'/' + name; }
  // n points one minute apart from 10:00 on 2024-02-01. These dates are distinct from the live
  // points, so a restore is easy to tell apart.
  std::vector<TChartPoint> Saved(int n) const {
    std::vector<TChartPoint> v;
    for (int i = 0; i < n; ++i) v.push_back({EncodeDateTime(2024, 2, 1, 10, i, 0), 1.0f, 2.0f, false});
    return v;
  }

  // Members are built in declaration order. The clock must come before the log and charts that
  // take it, and options and log must come before files.
  QTemporaryDir dir;
  ManualClock clock;
  EventLog log{clock};
  SnapshotOptions options;
  TLinechart margin{clock}, crc{clock};
  GraphDataFiles files{options, log};
  QStringList messages;
};

// Restoring saves the live points to SNRM-temp.xml, and the restored range ends at the last saved
// time. A second restore must not overwrite that file with restored points. Return to normal
// brings back all five live times and removes the temporary file.
TEST_F(GraphRestoreTest, LivePointsComeBackAfterARestoreAndItsTemporaryFileGoes) {
  const ChartPoints live = margin.Points();
  ASSERT_TRUE(WriteGraphXML(Saved(3), GraphDataKinds()[0], Path("SNRM-old.xml")));
  ASSERT_TRUE(files.Restore(Path("SNRM-old.xml")));
  EXPECT_EQ(margin.PointCount(), 3);
  EXPECT_TRUE(QFile::exists(Path("SNRM-temp.xml")));
  EXPECT_EQ(files.RestoredBounds(GraphDataKinds()[0]).second, Saved(3).back().Time);
  // A second file into the same graph keeps the live points set aside first.
  ASSERT_TRUE(WriteGraphXML(Saved(2), GraphDataKinds()[0], Path("SNRM-older.xml")));
  ASSERT_TRUE(files.Restore(Path("SNRM-older.xml")));
  ASSERT_TRUE(files.ReturnToNormal());
  ASSERT_EQ(margin.PointCount(), int(live.size()));
  for (uint32_t i = 0; i < live.size(); ++i) EXPECT_EQ(ToMs(margin.Point(int(i)).Time), ToMs(live[i].Time));
  EXPECT_FALSE(QFile::exists(Path("SNRM-temp.xml")));
  EXPECT_FALSE(files.AnyRestored());
}

// Damaged XML, another graph's root and a name that matches no graph must each fail. Each failure
// keeps the five points and leaves no temporary file. Only the message from the last case is
// checked.
TEST_F(GraphRestoreTest, AFileThatCannotBeUsedLeavesTheGraphAsItWas) {
  const std::pair<const char *, QByteArray> cases[] = {
      {"SNRM-damaged.xml", "<SNRM><Sample Number=\"0\"><Time>2024"},
      {"SNRM-of-crc.xml", "<CRC><Sample/></CRC>"},
      {"notes.xml", "<SNRM/>"},  // names no graph
  };
  for (auto [name, content] : cases) {
    Write(Path(name), content);
    EXPECT_FALSE(files.Restore(Path(name))) << name;
    EXPECT_EQ(margin.PointCount(), 5) << name;
    EXPECT_FALSE(files.AnyRestored()) << name;
    EXPECT_FALSE(QFile::exists(Path("SNRM-temp.xml"))) << name;
  }
  EXPECT_EQ(messages.last(), "Invalid XML file selected");
}

// A run closed before its first sample has empty graphs: their exit and stop boxes write
// nothing, since a file without points could never be restored.
TEST_F(GraphRestoreTest, CheckedBoxesSaveOnlyGraphsThatHavePoints) {
  // The CRC chart is empty and the margin chart has five points. Across both calls, only one SNRM
  // file may result, and it must be restorable.
  const QSet<QString> checked{QStringLiteral("SNRSaveEBox"), QStringLiteral("CRCSaveEBox"),
                              QStringLiteral("CRCSaveBox")};
  files.SaveChecked(true, checked, clock.Now());
  files.SaveChecked(false, checked, clock.Now());
  const QStringList written = QDir(dir.path()).entryList({"*.xml"}, QDir::Files);
  ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
  EXPECT_TRUE(written[0].startsWith("SNRM")) << written[0].toStdString();
  EXPECT_TRUE(files.Restore(Path(written[0])));
}

// A temporary file from a run that was killed is renamed with the clock's time in its name, and
// the log records the new path. The expected name relies on ManualClock's time being 2024-03-05
// 14:07:09.
TEST_F(GraphRestoreTest, LeftoverLivePointsOfAKilledRunAreKeptUnderANewName) {
  ASSERT_TRUE(WriteGraphXML(Saved(4), GraphDataKinds()[0], Path("SNRM-temp.xml")));
  files.KeepLeftovers(clock.Now());
  EXPECT_FALSE(QFile::exists(Path("SNRM-temp.xml")));
  const QString kept = Path("SNRM-live-2024-03-05-14.07.09.xml");
  EXPECT_EQ(ReadGraphXML(kept, GraphDataKinds()[0]).points.size(), 4u);
  EXPECT_TRUE(log.Text().contains(kept));
}

}  // namespace
}  // namespace quellar
