// Reading interface byte counters from the traffic command's output: the real captures and
// the layouts' rules.

#include <gtest/gtest.h>

#include "support/testsupport.h"
#include "traffic/trafficcounters.h"
#include "traffic/trafficparse.h"

namespace quellar {
namespace {

// Strips carriage returns so a capture saved with CRLF endings splits into the same lines as one
// with LF endings; a trailing newline leaves one empty string at the end, which the readers must
// tolerate.
QStringList Lines(QString text) {
  text.remove(u'\r');
  return text.split(u'\n');
}

// One real capture row: the fixture path, the layout GuessTrafficLayout must detect in it, the
// interface asked for, and the received and sent byte counts expected for it.
struct CaptureCase {
  const char *file;
  TrafficLayout layout;
  const char *iface;
  int64_t rx, tx;
};

// Gives gtest a readable description (file and interface) in failure messages instead of a byte
// dump of the struct.
void PrintTo(const CaptureCase &c, std::ostream *os) { *os << c.file << " " << c.iface; }

class TrafficCaptures : public testing::TestWithParam<CaptureCase> {};

TEST_P(TrafficCaptures, ReadTheCountersTheIndexGives) {
  const CaptureCase &c = GetParam();
  const QStringList lines = Lines(test::ReadFixture(QString::fromLatin1(c.file)));
  // Layout detection is checked apart from reading, so a failure here with correct counters points
  // at the guess, not at the parser.
  EXPECT_EQ(GuessTrafficLayout(lines), c.layout);
  // The options are layout, interface and the reverse flag; false keeps received and sent as the
  // output labels them.
  const auto counters = ReadTrafficCounters(lines, {c.layout, QString::fromLatin1(c.iface), false});
  // ASSERT stops the test here, so the dereferences below never touch an empty optional.
  ASSERT_TRUE(counters) << c.iface;
  EXPECT_EQ(counters->Received, c.rx);
  EXPECT_EQ(counters->Sent, c.tx);
}

constexpr char kZyxel[] = "traffic/zyxel-vmg1312-b10d-ifconfig-zyxelprometheus.txt";
constexpr char kIflist[] = "thomson/technicolor-tg788vn-ip-iflist-munin-comment-TRIMMED.txt";

// The "ppp***" row expects the same counters as "ppp2.3", so in this capture the pattern picks
// that interface; in the ThomsonList rows an empty name must give the same figures as asking for
// "Internet".
INSTANTIATE_TEST_SUITE_P(
    Index, TrafficCaptures,
    testing::Values(CaptureCase{kZyxel, TrafficLayout::Ifconfig, "ppp2.3", 1152021749, 2564999965},
                    CaptureCase{kZyxel, TrafficLayout::Ifconfig, "ppp***", 1152021749, 2564999965},
                    CaptureCase{kZyxel, TrafficLayout::Ifconfig, "ptm0", 1456958071, 2762154613},
                    CaptureCase{kZyxel, TrafficLayout::Ifconfig, "ptm0.3", 1244051286, 2756363550},
                    CaptureCase{kZyxel, TrafficLayout::Ifconfig, "br0", 2713281739, 1342943018},
                    // The external interface: found by its name "Internet" (or group "wan").
                    CaptureCase{kIflist, TrafficLayout::ThomsonList, "", 555000000, 606000000},
                    CaptureCase{kIflist, TrafficLayout::ThomsonList, "Internet", 555000000, 606000000},
                    CaptureCase{kIflist, TrafficLayout::ThomsonList, "LocalNetwork", 647000000, 561000000},
                    CaptureCase{kIflist, TrafficLayout::ThomsonList, "loop", 8711000, 5220000}));

// One synthetic case: the name, which also becomes the gtest test name, the options passed to
// ReadTrafficCounters and the inline text; expected holds received then sent, or nullopt when
// nothing may be read.
struct RuleCase {
  const char *name;
  TrafficLayout layout;
  const char *iface;
  bool reverse;
  const char *text;
  std::optional<std::pair<int64_t, int64_t>> expected;  // received, sent
};

void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

class TrafficRules : public testing::TestWithParam<RuleCase> {};

TEST_P(TrafficRules, ReadAsTheLayoutSays) {
  const RuleCase &c = GetParam();
  const auto counters =
      ReadTrafficCounters(Lines(QString::fromLatin1(c.text)), {c.layout, QString::fromLatin1(c.iface), c.reverse});
  // Whether anything was read must match first; when both sides are empty the case passes without
  // comparing numbers.
  ASSERT_EQ(counters.has_value(), c.expected.has_value());
  if (!counters) return;
  EXPECT_EQ(counters->Received, c.expected->first);
  EXPECT_EQ(counters->Sent, c.expected->second);
}

// ifconfig style: the interface name starts a block at column 0 and its byte counts sit on an
// indented line below; for ppp0 an unrelated UP line comes first, so the reader must search the
// whole block, not only its next line.
constexpr char kIfconfig[] =
    "ifconfig\n"
    "br0       Link encap:Ethernet\n"
    "          RX bytes:5 (5.0 B)  TX bytes:6 (6.0 B)\n"
    "\n"
    "ppp0      Link encap:Point-to-Point Protocol\n"
    "          UP POINTOPOINT RUNNING  MTU:1492  Metric:1\n"
    "          RX bytes:1000 (1000.0 B)  TX bytes:2000 (2.0 KiB)\n";
// /proc/net/dev style: after two header lines each row is "name:" followed by sixteen numbers,
// received bytes first and sent bytes ninth; br0 has no blank after its colon, and eth0 counts 1
// to 16 so the chosen positions show as 1 and 9.
constexpr char kNetDev[] =
    "cat /proc/net/dev\n"
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo:    7332     104    0    0    0     0          0         0     7332     104    0    0    0     0       0          0\n"
    "  ppp0:     500      10    0    0    0     0          0         0      700      12    0    0    0     0       0          0\n"
    "   br0:111111 22 0 0 0 0 0 0 333333 44 0 0 0 0 0 0\n"
    "  eth0:1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
// RX is named before TX in the header; values carry units and thousands separators, so "1,234 KB"
// is expected as 1234000 and "56 MB" as 56000000, which means KB and MB count in thousands, not in
// 1024s.
constexpr char kThomsonRxFirst[] =
    ":ip iflist\n"
    "Interface                            Group  MTU   RX         TX         Admin  Oper\n"
    "1   loop. . . . . . . . . . . . . .  local  4096  8711 KB    5220 KB    UP     [UP]\n"
    "2   Internet. . . . . . . . . . . .  wan    1492  1,234 KB   56 MB      UP     UP\n";
// The header names TX first and the column order follows it, so the Internet row's first figure
// "1.234 GB" becomes sent, expected as 1234000000000, with the dot read as a separator just like
// the comma.
constexpr char kThomsonTxFirst[] =
    ":ip iflist\n"
    "Interface                            Group  MTU   TX         RX         Admin  Oper\n"
    "1   loop. . . . . . . . . . . . . .  local  4096  8711 KB    5220 KB    UP     [UP]\n"
    "2   Internet. . . . . . . . . . . .  wan    1492  1.234 GB   56 MB      UP     UP\n";
// No interface is named "Internet"; ppp_0_35 sits in group "wan" and must be chosen instead, and
// its bare "777" counts as plain bytes.
constexpr char kThomsonWanOnly[] =
    ":ip iflist\n"
    "Interface                            Group  MTU   RX         TX         Admin  Oper\n"
    "1   loop. . . . . . . . . . . . . .  local  4096  8711 KB    5220 KB    UP     [UP]\n"
    "3   ppp_0_35. . . . . . . . . . . .  wan    1492  777        88 KB      UP     UP\n";

// The final lambda turns each case's name into its gtest name, so names must stay unique and made
// of letters, digits and underscores. Reverse swaps the ifconfig pair but not the NetDev one (eth0
// gives 1 and 9 either way); the short NetDev text still holds nine numbers, so its missing header
// lines alone make it read nothing; the last case has neither "Internet" nor a "wan" group.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TrafficRules,
    testing::Values(
        RuleCase{"IfconfigReadsTheInterfacesBlock", TrafficLayout::Ifconfig, "ppp***", false, kIfconfig,
                 std::pair<int64_t, int64_t>{1000, 2000}},
        RuleCase{"IfconfigReversed", TrafficLayout::Ifconfig, "ppp***", true, kIfconfig,
                 std::pair<int64_t, int64_t>{2000, 1000}},
        RuleCase{"IfconfigOtherInterface", TrafficLayout::Ifconfig, "br0", false, kIfconfig,
                 std::pair<int64_t, int64_t>{5, 6}},
        RuleCase{"IfconfigMissingInterface", TrafficLayout::Ifconfig, "atm***", false, kIfconfig, std::nullopt},
        RuleCase{"NetDevFirstAndNinthNumber", TrafficLayout::NetDev, "ppp***", false, kNetDev,
                 std::pair<int64_t, int64_t>{500, 700}},
        RuleCase{"NetDevWithoutBlanks", TrafficLayout::NetDev, "br0", false, kNetDev,
                 std::pair<int64_t, int64_t>{111111, 333333}},
        RuleCase{"NetDevReverseIsIgnored", TrafficLayout::NetDev, "eth0", true, kNetDev,
                 std::pair<int64_t, int64_t>{1, 9}},
        RuleCase{"TooFewLinesReadNothing", TrafficLayout::NetDev, "lo", false, "cat\n lo: 1 2 3 4 5 6 7 8 9\n",
                 std::nullopt},
        RuleCase{"ThomsonUnitsAndSeparators", TrafficLayout::ThomsonList, "", false, kThomsonRxFirst,
                 std::pair<int64_t, int64_t>{1234000, 56000000}},
        RuleCase{"ThomsonHeaderWithTxFirst", TrafficLayout::ThomsonList, "", false, kThomsonTxFirst,
                 std::pair<int64_t, int64_t>{56000000, 1234000000000}},  // separators are not decimals
        RuleCase{"ThomsonWanGroupAndBareBytes", TrafficLayout::ThomsonList, "", false, kThomsonWanOnly,
                 std::pair<int64_t, int64_t>{777, 88000}},
        RuleCase{"ThomsonWithoutExternalInterface", TrafficLayout::ThomsonList, "", false,
                 ":ip iflist\nInterface  RX TX\n1   loop. . local 4096 1 KB 2 KB\n4   LAN. . lan 1500 1 KB 2 KB\n",
                 std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// RunTrafficParse returns exit code, output and errors; success must print exactly one JSON line
// naming the interface as asked, with both counts in bytes.
TEST(TrafficParseCommand, PrintsOneJsonLineOrFailsWithExit2) {
  const QString file = test::FixturePath(QString::fromLatin1(kZyxel));
  ParseCommandResult ok = RunTrafficParse({"--traffic", "ppp2.3", file});
  EXPECT_EQ(ok.ExitCode, 0) << ok.Errors.toStdString();
  EXPECT_EQ(ok.Output, "{\"kind\": \"traffic\", \"interface\": \"ppp2.3\", \"rxBytes\": 1152021749, "
                       "\"txBytes\": 2564999965}\n");

  ParseCommandResult thomson = RunTrafficParse({"--traffic", "Internet", test::FixturePath(QString::fromLatin1(kIflist))});
  EXPECT_EQ(thomson.Output,
            "{\"kind\": \"traffic\", \"interface\": \"Internet\", \"rxBytes\": 555000000, \"txBytes\": 606000000}\n");

  // An interface absent from the capture exits with 2, prints nothing and names the interface in
  // the errors.
  ParseCommandResult missing = RunTrafficParse({"--traffic", "wlan7", file});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_TRUE(missing.Output.isEmpty());
  EXPECT_TRUE(missing.Errors.contains("wlan7")) << missing.Errors.toStdString();

  // Exit 2 also when no file is given, when the path does not exist, and when the path names a
  // folder.
  EXPECT_EQ(RunTrafficParse({"--traffic", "ppp0"}).ExitCode, 2);
  EXPECT_EQ(RunTrafficParse({"--traffic", "ppp0", "/nonexistent/quellar-test"}).ExitCode, 2);
  EXPECT_EQ(RunTrafficParse({"--traffic", "ppp0", test::FixturePath("traffic")}).ExitCode, 2);  // a folder
}

}  // namespace
}  // namespace quellar
