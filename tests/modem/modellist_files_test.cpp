// The model list files: their record layouts, loading with missing and broken files, and
// the shipped lists with the generator that makes them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/eventlog.h"
#include "modelsource.h"
#include "modem/modellists.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// A normal-model record with a fixed address and login, the shell flag set and "sh" as the shell
// command, in the field order that RouterLayout spells out.
RouterRecord Router(const QString &maker, const QString &model, const QString &tool = "xdslcmd") {
  return {maker, model, "192.168.1.1", "admin", "pw", true, "sh", tool};
}

// Fills only the first and the last script rows (index 9), so the layout test can find both ends
// of the prompt and response blocks and an empty row between them.
SpecialRouterRecord Special(const QString &maker, const QString &model) {
  SpecialRouterRecord r{maker, model, "10.0.0.1", {}, {}, "xdslctl"};
  r.Prompt[0] = "login:";
  r.Response[0] = "root";
  r.Prompt[9] = "#";
  r.Response[9] = "exit";
  return r;
}

// Every record given must encode, because value() is taken without a check. The encoded records
// are simply concatenated, as the files hold them.
QByteArray Records(const auto &records, auto encode) {
  QByteArray out;
  for (const auto &r : records) out += encode(r).value();
  return out;
}

// Each test gets its own temporary folder to write list files into by name. The event log runs on
// a manual clock, so its lines can be checked exactly.
class ModelListFolder : public ::testing::Test {
 protected:
  // A failing ASSERT_TRUE here returns only from Write, not from the test.
  void Write(const char *name, const QByteArray &bytes) {
    QFile f(QDir(dir_.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  ModelLists Load() { return LoadModelLists(dir_.path(), log_); }

  QTemporaryDir dir_;
  ManualClock clock_;
  EventLog log_{clock_};
};

// Each text field is a length byte followed by a fixed slot. The maker's length byte sits at 0 and
// the model's at 17, then the address at 34, login at 51 and password at 68. A 16-character
// password fills bytes 69..84, so the shell flag lands at 85, the shell's length at 86 and the
// tool's at 95.
TEST(ModelListRecords, RouterLayout) {
  RouterRecord r{"Maker", "Model",    "192.168.100.100", "L", "0123456789abcdef",
                 true,    "12345678", "xdslctl0"};
  const QByteArray bytes = EncodeRouterRecord(r).value();
  ASSERT_EQ(bytes.size(), kRouterRecordSize);
  // Where each field's length byte sits, and the flag.
  const std::pair<int, int> lengths[] = {{0, 5},   {17, 5}, {34, 15}, {51, 1},
                                         {68, 16}, {86, 8}, {95, 8}};
  for (const auto &[offset, length] : lengths) EXPECT_EQ(bytes[offset], length) << offset;
  EXPECT_EQ(bytes[85], 1);
  EXPECT_EQ(bytes.mid(69, 16), "0123456789abcdef");
  EXPECT_EQ(DecodeRouterRecord(bytes), r);
}

// The maker and model have 24-byte slots (length bytes at 0 and 25) and the address has a length
// byte at 50. Ten prompt slots of 25 bytes start at 67 and ten response slots start at 317 (67 +
// 250). The tool follows at 567 (317 + 250). An empty row reads as length 0.
TEST(ModelListRecords, SpecialRouterLayout) {
  SpecialRouterRecord r = Special("Maker", "A model name of 24 chars");
  r.Tool = "eighteen-char-tool";
  const QByteArray bytes = EncodeSpecialRouterRecord(r).value();
  ASSERT_EQ(bytes.size(), kSpecialRouterRecordSize);
  const std::pair<int, int> lengths[] = {{0, 5},           {25, 24}, {50, 8},           {67, 6},
                                         {67 + 9 * 25, 1}, {317, 4}, {317 + 9 * 25, 4}, {567, 18},
                                         {67 + 25, 0}};
  for (const auto &[offset, length] : lengths) EXPECT_EQ(bytes[offset], length) << offset;
  EXPECT_EQ(DecodeSpecialRouterRecord(bytes), r);
}

// Encoding refuses a text one character longer than its slot: 16 maker characters fit but 17 do
// not, and 10 tool characters fit but 11 do not. Decoding refuses a record cut to 105 bytes and
// any length byte beyond its slot.
TEST(ModelListRecords, TextsThatDoNotFitAndBrokenRecords) {
  EXPECT_FALSE(EncodeRouterRecord(Router("Seventeen chars!!", "m")));
  EXPECT_FALSE(EncodeRouterRecord(Router("m", "m", "elevenchars")));
  EXPECT_TRUE(EncodeRouterRecord(Router("Sixteen chars!!!", "m", "tenchars!!")));
  SpecialRouterRecord s = Special("m", "m");
  s.Response[4] = QString(25, u'x');
  EXPECT_FALSE(EncodeSpecialRouterRecord(s));

  QByteArray bytes = EncodeRouterRecord(Router("m", "m")).value();
  EXPECT_FALSE(DecodeRouterRecord(QByteArrayView(bytes).first(105)));
  bytes[95] = 11;  // tool length beyond its 10 bytes
  EXPECT_FALSE(DecodeRouterRecord(bytes));
  bytes[95] = char(200);
  EXPECT_FALSE(DecodeRouterRecord(bytes));
}

// A traffic line needs at least five comma-separated fields, and fields after the fifth are
// ignored. The name is cut to 20 characters, the interface to 12 and the reverse flag to one
// ("Yes" gives "Y"), while the command and the interface choice are kept whole. Four fields or no
// commas give no record.
TEST(ModelListRecords, TrafficLines) {
  struct Case {
    const char *line;
    std::optional<TrafficRouterRecord> record;
  };
  const Case cases[] = {
      {"Home,ifconfig,br0,,N", TrafficRouterRecord{"Home", "ifconfig", "br0", "", "N"}},
      {"A name longer than twenty,cat /proc/net/dev,Other...,interface-xyz,Yes,more",
       TrafficRouterRecord{"A name longer than t", "cat /proc/net/dev", "Other...", "interface-xy",
                           "Y"}},
      {",,,,", TrafficRouterRecord{}},
      {"Home,ifconfig,br0,N", std::nullopt},
      {"no commas at all", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ParseTrafficRouterLine(QString(c.line)), c.record) << c.line;
}

// RouterBox holds a heading and then "maker model" for each router. SRouterBox holds the heading,
// the special models, a separator and then the normal models again. The traffic file's first line
// is skipped as a header, CRLF endings and a trailing blank line are accepted, and no "Custom"
// entry is added when the file has entries.
TEST_F(ModelListFolder, ListsAllThreeFiles) {
  Write(kRoutersFile, Records(std::vector{Router("Generic", "One"), Router("Generic", "Two"),
                                          Router("Technicolor", "Three")},
                              EncodeRouterRecord));
  Write(kSpecialRoutersFile,
        Records(std::vector{Special("Generic", "Script")}, EncodeSpecialRouterRecord));
  Write(kRouterTrafficFile, "header\nHome,ifconfig,br0,,N\r\nOffice,ip iflist,Other...,eth4,Y\n\n");

  const ModelLists lists = Load();
  EXPECT_EQ(lists.RouterBox, QStringList({"Select modem/router model", "Generic One", "Generic Two",
                                          "Technicolor Three"}));
  EXPECT_EQ(lists.SRouterBox,
            QStringList({"Select modem/router model", "Generic Script", "-----------------",
                         "Generic One", "Generic Two", "Technicolor Three"}));
  EXPECT_EQ(lists.RouterTrafficBox, QStringList({"Home", "Office"}));
  ASSERT_EQ(lists.Routers.size(), 3u);
  EXPECT_EQ(lists.Routers[2], Router("Technicolor", "Three"));
  EXPECT_EQ(lists.SpecialRouters.at(0), Special("Generic", "Script"));
  EXPECT_EQ(lists.TrafficRouters.at(1),
            (TrafficRouterRecord{"Office", "ip iflist", "Other...", "eth4", "Y"}));
  EXPECT_TRUE(log_.Lines().isEmpty());
}

// With no files at all, RouterBox stays empty (not even the heading), while SRouterBox still gets
// its heading and separator and the traffic list falls back to a lone "Custom" record.
TEST_F(ModelListFolder, MissingFilesAreNoError) {
  const ModelLists lists = Load();
  EXPECT_TRUE(lists.RouterBox.isEmpty());
  EXPECT_EQ(lists.SRouterBox, QStringList({"Select modem/router model", "-----------------"}));
  EXPECT_EQ(lists.RouterTrafficBox, QStringList{"Custom"});
  EXPECT_EQ(lists.TrafficRouters.at(0), (TrafficRouterRecord{"Custom", "", "", "", ""}));
  EXPECT_TRUE(log_.Lines().isEmpty());
}

// One bad record costs its whole file. A routers file one byte short loses even its intact first
// record, one garbled special record empties the special list, and one broken traffic line leaves
// only "Custom". Each failure is logged with the file's name.
TEST_F(ModelListFolder, UnreadableFilesAreLoggedAndLoseOnlyTheirModels) {
  QByteArray routers =
      Records(std::vector{Router("Generic", "One"), Router("Generic", "Two")}, EncodeRouterRecord);
  routers.chop(1);  // a truncated last record
  Write(kRoutersFile, routers);
  QByteArray specials = Records(std::vector{Special("Generic", "A"), Special("Generic", "B")},
                                EncodeSpecialRouterRecord);
  // Offset 25 within the second record is its model's length byte, and 30 exceeds that model's
  // 24-byte slot.
  specials[kSpecialRouterRecordSize + 25] = 30;  // garbled length byte in the second record
  Write(kSpecialRoutersFile, specials);
  Write(kRouterTrafficFile, "header\nHome,ifconfig,br0,,N\nbroken line\n");

  const ModelLists lists = Load();
  EXPECT_TRUE(lists.Routers.empty());
  EXPECT_TRUE(lists.SpecialRouters.empty());
  EXPECT_EQ(lists.RouterBox, QStringList{"Select modem/router model"});
  EXPECT_EQ(lists.SRouterBox, QStringList({"Select modem/router model", "-----------------"}));
  EXPECT_EQ(lists.RouterTrafficBox, QStringList{"Custom"});
  const QString log = log_.Text();
  EXPECT_TRUE(log.contains("\tUnable to read data from file \"specialrouters.dat\""))
      << log.toStdString();
  EXPECT_TRUE(log.contains("\tUnable to read data from file \"routers.dat\"")) << log.toStdString();
  EXPECT_TRUE(log.contains("\tFile \"routertraffic.csv\" may be corrupted")) << log.toStdString();
}

// An empty routers file gives only the heading, unlike a missing one, and a header-only traffic
// file gives "Custom". Neither case is logged.
TEST_F(ModelListFolder, EmptyFilesHoldNoModels) {
  Write(kRoutersFile, "");
  Write(kRouterTrafficFile, "header only\n");
  const ModelLists lists = Load();
  EXPECT_EQ(lists.RouterBox, QStringList{"Select modem/router model"});
  EXPECT_EQ(lists.RouterTrafficBox, QStringList{"Custom"});
  EXPECT_TRUE(log_.Lines().isEmpty());
}

// The shipped files must match what the generator makes from data/models.txt byte for byte.
// Loading the shipped folder must then log nothing, and every router's tool must name a known tool
// item.
TEST(ShippedModelLists, GeneratorReproducesThemByteForByte) {
  QFile source(test::DataPath("models.txt"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QString error;
  const auto files = tools::BuildModelListFiles(QString::fromUtf8(source.readAll()), error);
  ASSERT_TRUE(files) << error.toStdString();
  const std::pair<const char *, const QByteArray *> expected[] = {
      {kRoutersFile, &files->Routers},
      {kSpecialRoutersFile, &files->SpecialRouters},
      {kRouterTrafficFile, &files->RouterTraffic}};
  for (const auto &[name, bytes] : expected) {
    QFile shipped(test::DataPath(name));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(shipped.readAll(), *bytes) << name << " differs from data/models.txt: regenerate it";
  }

  ManualClock clock;
  EventLog log(clock);
  const ModelLists lists = LoadModelLists(test::DataPath(""), log);
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_GE(lists.Routers.size(), 3u);
  EXPECT_GE(lists.SpecialRouters.size(), 1u);
  for (const RouterRecord &r : lists.Routers)
    EXPECT_GE(FindToolIndex(r.Tool), 0) << r.Tool.toStdString();
}

TEST(ShippedModelLists, GeneratorRejectsWhatTheFilesCannotHold) {
  const std::pair<const char *, const char *> cases[] = {
      {"[router]\nmaker = Seventeen chars!!\n", "line 1:"},
      {"[special]\nprompt11 = x\n", "line 2: unknown key \"prompt11\""},
      {"# note\n\n[traffic]\nname = a,b\n", "line 3:"},
      {"[traffic]\nother = thirteen char\n", "line 1:"},
      {"[router]\nneeds shell = maybe\n", "line 2:"},
      {"[modem]\n", "line 1: unknown block"},
      {"maker = x\n", "line 1: unknown key"},
      {"[router]\nmaker x\n", "line 2: expected"},
  };
  for (const auto &[source, message] : cases) {
    QString error;
    EXPECT_FALSE(tools::BuildModelListFiles(source, error)) << source;
    EXPECT_TRUE(error.startsWith(message)) << source << " gave " << error.toStdString();
  }
}

}  // namespace
}  // namespace quellar
