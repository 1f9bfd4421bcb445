// The per-tone and identity readers on their own: the real captures, and the line cases
// each reader must get right.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "parsing/statsparser.h"
#include "parsing/toneparse.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// Maps each tone to its value, and a repeated tone keeps the last one. Reading through operator[]
// gives 0 for a tone that is not in the table.
std::map<int, float> ByTone(const std::vector<ToneValue> &values) {
  std::map<int, float> m;
  for (const ToneValue &v : values) m[v.Tone] = v.Value;
  return m;
}

// A table as the modem prints it: echo, a state header, the "Tone number" line, the tones
// (tone, two tabs, value) and the prompt.
QString Table(const char *caption, const QStringList &rows) {
  // The header line is "Tone number" with trailing spaces and the caption. The output ends on the
  // "# " prompt with no newline after it, as a live capture does.
  QString s = QStringLiteral("xdslctl info --x\nxdslctl: ADSL driver and PHY status\nStatus: Showtime\n\nTone number      ") +
              QLatin1String(caption) + u'\n';
  for (const QString &row : rows) s += row + u'\n';
  return s + QStringLiteral("# ");
}

TEST(ToneCaptures, BitLoadingOfAVdsl2Line) {
  const BitTable t = ParseBitLoading(
      test::ReadFixture(QStringLiteral("broadcom-pertone/bcm-xdslctl-info-Bits-vdsl2-pastebin-mxQB3k3d.partial.txt")), false,
      false);
  ASSERT_TRUE(t.HeaderFound);
  // The capture holds tones 0 to 138 and nothing more, so the count and the highest tone agree.
  ASSERT_EQ(t.Values.size(), 139u);
  EXPECT_EQ(t.HighestTone(), 138);
  auto bits = ByTone(t.Values);
  // Bit counts are stored as floats and compared with whole numbers here.
  for (int tone = 0; tone < 10; ++tone) EXPECT_EQ(bits[tone], 0) << tone;
  const std::pair<int, float> expected[] = {{10, 1}, {16, 8}, {24, 9}, {30, 8}, {41, 15}, {92, 13}, {123, 12}, {138, 11}};
  for (auto [tone, value] : expected) EXPECT_EQ(bits[tone], value) << tone;
  for (int tone = 31; tone <= 40; ++tone) EXPECT_EQ(bits[tone], 0) << tone;
}

TEST(ToneCaptures, SnrOfAnAdslLine) {
  const ToneTable t = ParseToneValues(
      test::ReadFixture(QStringLiteral("broadcom-pertone/bcm-adslctl-info-SNR-adsl-pastebin-qsLNzCRw.partial.txt")),
      ToneKind::SNR);
  ASSERT_TRUE(t.HeaderFound);
  ASSERT_EQ(t.Values.size(), 90u);
  auto snr = ByTone(t.Values);
  for (int tone = 0; tone < 40; ++tone) EXPECT_EQ(snr[tone], 0.0f) << tone;
  EXPECT_FLOAT_EQ(snr[40], 13.5625f);
  EXPECT_FLOAT_EQ(snr[46], 0.0f);
  EXPECT_FLOAT_EQ(snr[60], 17.875f);
  EXPECT_FLOAT_EQ(snr[89], 19.875f);
  // StoreText joins the values with commas at one decimal place, so the two silent first tones
  // give "0.0,0.0,".
  EXPECT_TRUE(t.StoreText.startsWith(QStringLiteral("0.0,0.0,")));
}

TEST(ToneCaptures, HlogOfAVdsl2Line) {
  const ToneTable t = ParseToneValues(
      test::ReadFixture(QStringLiteral("broadcom-pertone/bcm-xdslctl-info-Hlog-vdsl2-pastebin-RLJ7tri1.partial.txt")),
      ToneKind::HLog);
  ASSERT_EQ(t.Values.size(), 80u);
  auto h = ByTone(t.Values);
  // Tones 0 to 6 read -96.0 while tone 7 reads -96.25, so the two floor values must be kept apart.
  for (int tone = 0; tone <= 6; ++tone) EXPECT_FLOAT_EQ(h[tone], -96.0f);
  const std::pair<int, float> expected[] = {{7, -96.25f}, {8, -10.75f}, {16, -5.6875f}, {32, -6.5f}, {33, -96.25f},
                                            {39, -96.25f}, {40, -6.1875f}, {60, -6.5f}, {79, -7.0625f}};
  for (auto [tone, value] : expected) EXPECT_FLOAT_EQ(h[tone], value) << tone;
  EXPECT_TRUE(t.StoreText.startsWith(QStringLiteral("-96.0,-96.0,")));
}

TEST(ToneCaptures, VectoringStateOfANetgearModem) {
  const VectoringReading r = ParseVectoring(SplitOutputLines(test::ReadFixture(
      QStringLiteral("broadcom-misc/netgear-d7000-xdslctl-info-vectoring-unconfigured-ancistrus16.txt"))));
  // State keeps the number and its bracketed name, while StateText keeps only the number.
  EXPECT_EQ(r.State, QStringLiteral("5 (VECT_UNCONFIGURED)"));
  EXPECT_EQ(r.StateText, QStringLiteral("5"));
  // A state number too large to read gives an empty State rather than a wrapped value.
  EXPECT_TRUE(ParseVectoring({"Vectoring state: 99999999999999999999999"}).State.isEmpty());
}

TEST(BitLines, TheBitsFollowTheToneNumber) {
  struct Case {
    const char *line;
    int tone, bits;  // tone -1: the line ends the table
  } cases[] = {
      {"37\t\t12", 37, 12}, {"37   8", 37, 8},     {"  37\t\t8", 37, 8}, {"10 1", 10, 1},
      {"# ", -1, 0},        {"ab", -1, 0},         {"37 x", -1, 0},      {"37", -1, 0},
      {"BCM96368> ", -1, 0}, {"99999 4", -1, 0},  // beyond tone 8191: passed over
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Each case follows a readable "0\t\t3" row. A good line gives two values; a line that ends or
    // is passed over leaves one.
    const BitTable t = ParseBitLoading(Table("Bit Allocation", {QStringLiteral("0\t\t3"), QLatin1String(c.line)}), false, false);
    ASSERT_TRUE(t.HeaderFound);
    if (c.tone < 0) {
      ASSERT_EQ(t.Values.size(), 1u);
    } else {
      ASSERT_EQ(t.Values.size(), 2u);
      EXPECT_EQ(t.Values[1].Tone, c.tone);
      EXPECT_EQ(t.Values[1].Value, float(c.bits));
    }
  }
}

TEST(BitLines, AnnexMReadsTones57To59AsZero) {
  QStringList rows;
  for (int t = 50; t < 65; ++t) rows << QStringLiteral("%1\t\t7").arg(t);
  // The third argument asks for the Annex M reading.
  const auto bits = ByTone(ParseBitLoading(Table("Bit Allocation", rows), false, true).Values);
  EXPECT_EQ(bits.at(56), 7);
  // Tones 57 to 59 read 0 even though their rows say 7, while 56 and 60 keep their 7.
  EXPECT_EQ(bits.at(57), 0);
  EXPECT_EQ(bits.at(59), 0);
  EXPECT_EQ(bits.at(60), 7);
}

TEST(BitLines, ThomsonRowsHoldOneOrTwoDigitsPerTone) {
  const QString out = QStringLiteral(":xdsl debug bitloadinginfo\nBit loading\n0: 0 12 3\n1: 123\n2: 4\n{admin}=>\n");
  // The second argument selects the "n: digits" row format.
  const BitTable t = ParseBitLoading(out, true, false);
  std::vector<float> values;
  for (const ToneValue &v : t.Values) values.push_back(v.Value);
  // "123" splits into 12 and 3, and the "2: 4" row adds nothing.
  EXPECT_EQ(values, (std::vector<float>{0, 12, 3, 12, 3}));  // lines 2 to count - 3
  // The row without a colon raises MissingColon. Only the first row's two values, 5 and 6, are
  // kept.
  const BitTable broken = ParseBitLoading(QStringLiteral("x\ny\n0: 5 6\nno colon\n1: 7\na\nb\n"), true, false);
  EXPECT_TRUE(broken.MissingColon);
  EXPECT_EQ(broken.Values.size(), 2u);
}

TEST(ToneLines, ValuesAreReadAfterTheToneNumber) {
  struct Case {
    const char *line;
    int tone;  // -1: no tone on the line
    float value;
    bool readable;
    const char *store;
  } cases[] = {
      {"   12      -123.45", 12, -123.45f, true, "-123.4"},
      {"12\t\t-123,45", 12, -123.45f, true, "-123.4"},
      {"0\t\t0.0000", 0, 0.0f, true, "0.0"},
      {"7 15", 7, 15.0f, true, "15"},
      {"7 N/A", -1, 0, false, ""},
      {"# ", -1, 0, false, ""},
      {"8 -", 8, 0.0f, false, "0.0"},
      {"8 1.2.3", 8, 0.0f, false, "0.0"},
      {"9000 -140.0", -1, 0, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const ToneTable t = ParseToneValues(Table("QLN", {QLatin1String(c.line)}), ToneKind::QLN);
    ASSERT_TRUE(t.HeaderFound);
    if (c.tone < 0) {
      EXPECT_TRUE(t.Values.empty());
      continue;
    }
    ASSERT_EQ(t.Values.size(), 1u);
    EXPECT_EQ(t.Values[0].Tone, c.tone);
    EXPECT_FLOAT_EQ(t.Values[0].Value, c.value);
    EXPECT_EQ(t.Values[0].Readable, c.readable);
    // Every StoreText entry, the last one too, ends with a comma.
    EXPECT_EQ(t.StoreText, QLatin1String(c.store) + u',');
  }
}

TEST(ToneLines, TonesOutOfOrderKeepTheirNumbers) {
  // Values are placed by the tone number on each line, not by row order.
  const ToneTable t = ParseToneValues(Table("QLN", {"2 -120.5", "0 -130", "1 -125.25"}), ToneKind::QLN);
  const auto m = ByTone(t.Values);
  EXPECT_FLOAT_EQ(m.at(0), -130.0f);
  EXPECT_FLOAT_EQ(m.at(1), -125.25f);
  EXPECT_FLOAT_EQ(m.at(2), -120.5f);
}

TEST(ToneLines, NoHeaderNoTable) {
  // An error after the command, with no "Tone number" header, leaves HeaderFound false. Empty
  // input does the same.
  EXPECT_FALSE(ParseToneValues(QStringLiteral("xdslctl info --QLN\nxdslctl: invalid option\n# "), ToneKind::QLN).HeaderFound);
  EXPECT_FALSE(ParseBitLoading(QString(), false, false).HeaderFound);
}

// The hex after the colon is shown as two decimal bytes: 0xa48c gives 164.140. A version line
// appends " / v4.15", and the letters before the colon choose the DSLAM kind. Non-hex digits leave
// the text without the bytes.
TEST(Vendor, ChipCodeAndVersion) {
  struct Case {
    QStringList lines;
    const char *text;
    DslamKind kind;
  } cases[] = {
      {{"xdslctl info --vendor", "ChipSet Vendor Id:\tBDCM:0xa48c", "ChipSet Serial:\t0xa48c", "# "},
       "BDCM:0xa48c (164.140)", DslamKind::Huawei},
      {{"x", "ChipSet Vendor Id: BDCM:0xa48c", "ChipSet Version: 4.15", "# "}, "BDCM:0xa48c (164.140) / v4.15",
       DslamKind::Huawei},
      {{"x", "Vendor Id: IFTN:0xb206", "y", "# "}, "IFTN:0xb206 (178.6)", DslamKind::None},
      {{"x", "Vendor Id: GSPN:", "y", "# "}, "GSPN:", DslamKind::ECI},
      {{"x", "Vendor Id: BDCM:0xzz8c", "y", "# "}, "BDCM:0xzz8c", DslamKind::Huawei},
  };
  for (const Case &c : cases) {
    const VendorReading r = ParseVendor(c.lines);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Text, QLatin1String(c.text));
    EXPECT_EQ(r.Dslam, c.kind) << c.text;
  }
  // A Vendor Id line needs its colon, and without any such line nothing is found.
  EXPECT_FALSE(ParseVendor({"x", "Vendor Id without colon", "y", "z"}).Found);
  EXPECT_FALSE(ParseVendor({"x", "nothing", "y", "z"}).Found);
}

TEST(Identity, FirmwareUptimeAndSignalAttenuation) {
  // The firmware is the text after "ADSL PHY: ". Input with no such line comes back whole.
  EXPECT_EQ(ParseFirmware(QStringLiteral("xdslctl --version\nxdslctl version 1.0\nADSL PHY: AnnexB version - A2pv6F039v.d26d\n# ")),
            QStringLiteral("AnnexB version - A2pv6F039v.d26d"));
  EXPECT_EQ(ParseFirmware(QStringLiteral("no phy here")), QStringLiteral("no phy here"));

  std::optional<uint32_t> seconds;
  // 12345.67 rounds up to 12346 seconds: 3×3600 + 25×60 + 46. The text starts with a space.
  EXPECT_EQ(ParseModemUptime(QStringLiteral("cat /proc/uptime\n12345.67 45678.90\n# "), &seconds),
            QStringLiteral(" 3 hours 25 min 46 sec"));
  EXPECT_EQ(seconds, 12346u);
  // Output with no uptime line gives "Not available", and the seconds pointer may be left out.
  EXPECT_EQ(ParseModemUptime(QStringLiteral("cat /proc/uptime\n# ")), QStringLiteral("Not available"));

  QStringList diag;
  for (int i = 0; i < 21; ++i) diag << QStringLiteral("line %1").arg(i);
  // The SATN line carries the down value, then the up value, separated by tabs. Each is shown to
  // one decimal, so 5 becomes "5.0".
  diag[5] = QStringLiteral("SATN:\t12.34\t5");
  const SignalAttenuationReading r = ParseSignalAttenuation(diag);
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(r.Lines[0].Down, QStringLiteral("12.3"));
  EXPECT_EQ(r.Lines[0].Up, QStringLiteral("5.0"));
  // Fifteen lines are too few for a complete reading, though the same SATN line is still among
  // them.
  EXPECT_FALSE(ParseSignalAttenuation(diag.mid(0, 15)).Complete);
}

}  // namespace
}  // namespace quellar
