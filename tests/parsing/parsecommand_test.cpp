// `quellar parse` over the real captures: the values written down for each capture must
// come out of the JSON.
#include "parsing/parsecommand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "common/clock.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

using ::testing::HasSubstr;

// The table below refers to these captures by address, so each must be used through its pointer,
// never a copy.
const QString kGinp = QStringLiteral("broadcom-stats/hg612-xdslcmd-vdsl2-17a-ginp-pyhg612.txt");
const QString kOldFw = QStringLiteral("broadcom-stats/hg612-xdslcmd-vdsl2-17a-path0-old-fw-rjpearce.txt");
const QString kAnnexA = QStringLiteral("broadcom-stats/adsl-info-vdsl2-12a-annexA-kyleandersen.txt");
const QString kGdmt = QStringLiteral("broadcom-stats/netgear-fw-adsl-info-show-gdmt-fast-comment-TRUNCATED.txt");

// Several JSON objects printed one after the other.
QList<QJsonObject> Objects(const QByteArray &output) {
  // Splits the command's output into one object per printed JSON document, each expected to close
  // with a brace alone on its own line. Text after the last such brace is ignored, and a document
  // that fails to parse is reported and still appended, as an empty object.
  QList<QJsonObject> objects;
  qsizetype start = 0;
  while (start < output.size()) {
    QJsonParseError error;
    // Each object ends with "}\n" at the start of a line.
    const qsizetype end = output.indexOf("\n}\n", start);
    if (end < 0) break;
    // end + 3 takes in the "\n}\n" itself, so the slice ends just after the brace's newline and
    // the next search starts there.
    objects << QJsonDocument::fromJson(output.mid(start, end + 3 - start), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    start = end + 3;
  }
  return objects;
}

// Follows a slash-separated path one key at a time. A missing key gives an undefined value and
// every later step stays undefined, so a wrong path fails the comparison instead of crashing.
QJsonValue At(const QJsonObject &o, const QString &path) {
  QJsonValue v = o;
  for (const QString &key : path.split(u'/')) v = v.toObject().value(key);
  return v;
}

// Each call gets its own ManualClock, so nothing carries over between calls; only files named in
// the same call share state, which the increases test relies on.
ParseCommandResult ParseFiles(const QStringList &args) {
  ManualClock clock;
  return RunParseCommand(args, clock);
}

// The file is held by pointer so the table can name each capture once and the parsed objects can
// be looked up by that same address.
struct Expected {
  const QString *file;
  const char *path;
  QJsonValue value;
};

TEST(ParseCommandTest, CapturesGiveTheirKnownValues) {
  const Expected table[] = {
      {&kGinp, "SpeedDown", 69441}, {&kGinp, "SpeedUp", 20000},
      {&kGinp, "SpeedDownText", "69441"},
      {&kGinp, "MaxRateDown", 68180}, {&kGinp, "MaxRateUp", 26419},
      {&kGinp, "SnrMarginDown", 5.1}, {&kGinp, "SnrMarginUp", 9.8},
      {&kGinp, "SnrMarginDownText", "5.1"}, {&kGinp, "SnrMarginUpText", "9.8"},
      {&kGinp, "AttenuationDown", "13.6"}, {&kGinp, "AttenuationUp", "0.0"},
      {&kGinp, "PowerDown", "12.9"}, {&kGinp, "PowerUp", "3.4"},
      {&kGinp, "InterleaveDepthDown", "8"}, {&kGinp, "InterleaveDepthUp", "1"},
      {&kGinp, "counters/D1/down", 3}, {&kGinp, "counters/D1/up", 0},
      {&kGinp, "InpDown", "52.00"}, {&kGinp, "InpUp", "0"},
      {&kGinp, "counters/Delay/down", 0},
      {&kGinp, "UptimeSeconds", 279967},
      {&kGinp, "UptimeText", "3 days 5 hours 46 min 7 sec"},
      {&kGinp, "counters/FEC/down", 1045793}, {&kGinp, "counters/FEC/up", 0},
      {&kGinp, "counters/CRC/down", 492}, {&kGinp, "counters/CRC/up", 1238},
      {&kGinp, "counters/ES/down", 123}, {&kGinp, "counters/ES/up", 546},
      {&kGinp, "counters/SES/down", 1}, {&kGinp, "counters/SES/up", 0},
      {&kGinp, "counters/UAS/down", 27}, {&kGinp, "counters/UAS/up", 27},
      {&kGinp, "counters/LOS/down", 0}, {&kGinp, "counters/LOF/up", 0}, {&kGinp, "counters/LOM/down", 0},
      {&kGinp, "counters/rtx_tx/down", 277891628}, {&kGinp, "counters/rtx_tx/up", 0},
      {&kGinp, "counters/rtx_c/down", 73220}, {&kGinp, "counters/rtx_uc/down", 15319},
      {&kGinp, "counters/LEFTRS/down", 163}, {&kGinp, "counters/minEFTR/down", 69414},
      {&kGinp, "DslMode", "VDSL2 Profile 17a"}, {&kGinp, "ModeClass", 2},
      {&kGinp, "Vdsl2Profile", "17a"}, {&kGinp, "TpsTc", "PTM"},
      {&kGinp, "TrellisUp", "ON"}, {&kGinp, "TrellisDown", "ON"},
      {&kGinp, "LineStatus", "No"}, {&kGinp, "Status", "Showtime"}, {&kGinp, "RetrainReason", "0"},
      {&kGinp, "LinkPower", "L0"},
      {&kGinp, "GInpDown", "Enabled"}, {&kGinp, "GInpUp", "Not enabled"},
      {&kGinp, "RsCountDown", 1379798384.0},
      {&kGinp, "RsCorrPercentDown", "0.0758"}, {&kGinp, "RsUncorrPercentDown", "0.0000"},

      {&kOldFw, "SpeedDown", 40000}, {&kOldFw, "SpeedUp", 8308},
      {&kOldFw, "MaxRateDown", 46488}, {&kOldFw, "MaxRateUp", 8567},
      {&kOldFw, "SnrMarginDownText", "5.7"}, {&kOldFw, "SnrMarginUpText", "6.0"},
      {&kOldFw, "AttenuationDown", "0.0"}, {&kOldFw, "AttenuationUp", "0.0"},
      {&kOldFw, "PowerDown", "10.8"}, {&kOldFw, "PowerUp", "5.5"},
      {&kOldFw, "InterleaveDepthDown", "740"}, {&kOldFw, "InterleaveDepthUp", "1"},
      {&kOldFw, "InpDown", "3.00"}, {&kOldFw, "InpUp", "0"},
      {&kOldFw, "counters/Delay/down", 8}, {&kOldFw, "counters/Delay/up", 0},
      {&kOldFw, "UptimeSeconds", 534404},
      {&kOldFw, "counters/FEC/down", 1265727805}, {&kOldFw, "counters/FEC/up", 4933},
      {&kOldFw, "counters/CRC/down", 14779}, {&kOldFw, "counters/CRC/up", 580},
      {&kOldFw, "counters/ES/down", 1871}, {&kOldFw, "counters/ES/up", 504},
      {&kOldFw, "counters/SES/down", 10}, {&kOldFw, "counters/SES/up", 3},
      {&kOldFw, "counters/UAS/down", 21}, {&kOldFw, "counters/UAS/up", 21},
      {&kOldFw, "counters/HEC/down", 181562}, {&kOldFw, "counters/HEC/up", 0},
      {&kOldFw, "counters/Bitswap/down", 214476}, {&kOldFw, "counters/Bitswap/up", 1810},
      {&kOldFw, "TpsTc", "PTM"}, {&kOldFw, "GInpDown", "Not enabled"},

      {&kAnnexA, "SpeedDown", 53951}, {&kAnnexA, "SpeedUp", 11321},
      {&kAnnexA, "MaxRateDown", 800}, {&kAnnexA, "MaxRateUp", 6000},  // as printed, however odd
      {&kAnnexA, "SnrMarginDownText", "9.9"}, {&kAnnexA, "SnrMarginUpText", "6.7"},
      {&kAnnexA, "AttenuationDown", "8.9"}, {&kAnnexA, "AttenuationUp", "0.0"},
      {&kAnnexA, "PowerDown", "14.2"}, {&kAnnexA, "PowerUp", "-14.5"},
      {&kAnnexA, "InterleaveDepthDown", "1"}, {&kAnnexA, "InterleaveDepthUp", "1"},
      {&kAnnexA, "InpDown", "0"}, {&kAnnexA, "counters/Delay/down", 0},
      {&kAnnexA, "UptimeSeconds", 2097245},
      {&kAnnexA, "counters/OHFErr/down", 314}, {&kAnnexA, "counters/OHFErr/up", 1},
      {&kAnnexA, "counters/RSCorr/down", 0}, {&kAnnexA, "counters/RSCorr/up", 11921},
      {&kAnnexA, "counters/FEC/up", 11921},  // RS corrections stand in for FEC
      {&kAnnexA, "counters/RSUnCorr/down", 0}, {&kAnnexA, "counters/HEC/down", 30},
      {&kAnnexA, "counters/ES/down", 227}, {&kAnnexA, "counters/ES/up", 2},
      {&kAnnexA, "counters/SES/down", 0}, {&kAnnexA, "counters/SES/up", 1},
      {&kAnnexA, "counters/UAS/down", 86}, {&kAnnexA, "counters/UAS/up", 86},
      {&kAnnexA, "RetrainReason", "8000"}, {&kAnnexA, "DslMode", "VDSL2 Profile 12a"},
      {&kAnnexA, "RsCorrPercentDown", "N/A"},  // RS count 0 downstream
      {&kAnnexA, "RsUncorrPercentDown", "N/A"},

      {&kGdmt, "SpeedDown", 8128}, {&kGdmt, "SpeedUp", 864},
      {&kGdmt, "MaxRateDown", 11264}, {&kGdmt, "MaxRateUp", 1136},
      {&kGdmt, "SnrMarginDownText", "22.2"}, {&kGdmt, "SnrMarginUpText", "12.0"},
      {&kGdmt, "AttenuationDown", "0.0"}, {&kGdmt, "AttenuationUp", "1.5"},
      {&kGdmt, "PowerDown", "7.7"}, {&kGdmt, "PowerUp", "11.9"},
      {&kGdmt, "InterleaveDepthDown", "1"}, {&kGdmt, "InterleaveDepthUp", "1"},
      {&kGdmt, "counters/OHFErr/down", 0}, {&kGdmt, "counters/RSCorr/down", 0},
      {&kGdmt, "counters/ES/down", 0}, {&kGdmt, "counters/SES/up", 0},
      {&kGdmt, "counters/UAS/down", 14}, {&kGdmt, "counters/UAS/up", 0},
      {&kGdmt, "DslMode", "G.DMT"}, {&kGdmt, "ModeClass", 0}, {&kGdmt, "Status", "Showtime"},
      {&kGdmt, "Vdsl2Profile", "N/A"},
  };
  // Each capture is parsed on its own and must exit with 0 and print exactly one object; the map
  // is keyed by the constants' addresses, as the table uses them.
  QMap<const QString *, QJsonObject> parsed;
  for (const QString *file : {&kGinp, &kOldFw, &kAnnexA, &kGdmt}) {
    const ParseCommandResult r = ParseFiles({test::FixturePath(*file)});
    ASSERT_EQ(r.ExitCode, 0) << file->toStdString() << ": " << r.Errors.toStdString();
    const QList<QJsonObject> objects = Objects(r.Output);
    ASSERT_EQ(objects.size(), 1);
    parsed[file] = objects.first();
  }
  // Values are compared as QJsonValue, so a number and its text differ: SpeedDown must be the
  // number 69441 and SpeedDownText the string "69441".
  for (const Expected &e : table) {
    SCOPED_TRACE(e.file->toStdString() + " " + e.path);
    EXPECT_EQ(At(parsed[e.file], QLatin1String(e.path)), e.value);
  }
  // The summary is a text block of tab-separated rows; only the speed row is checked.
  EXPECT_THAT(At(parsed[&kGinp], "summary").toString().toStdString(),
              HasSubstr("Connection speed (kbps):\t69441\t\t20000"));
}

TEST(ParseCommandTest, ConsecutiveFilesShowTheIncreases) {
  QTemporaryDir dir;
  QString text = test::ReadFixture(kGinp);
  // The second file is the same capture with CRC down raised from 492 to 500, CRC up from 1238 to
  // 1240 and rtx_tx from 277891628 to 277891700. The second sample must therefore show increases
  // of 8, 2 and 72, and FEC, left unchanged, 0.
  text.replace("CRC:\t\t492\t\t1238", "CRC:\t\t500\t\t1240");
  text.replace("rtx_tx:\t\t277891628", "rtx_tx:\t\t277891700");
  const QString later = dir.filePath("later.txt");
  QFile f(later);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toLatin1());
  f.close();

  // Both files go to one call, so the second sample is measured against the first.
  const ParseCommandResult r = ParseFiles({test::FixturePath(kGinp), later});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  const QList<QJsonObject> samples = Objects(r.Output);
  ASSERT_EQ(samples.size(), 2);
  EXPECT_EQ(At(samples[0], "increases/CRC/down"), 0);  // the first sample only sets the base
  EXPECT_EQ(At(samples[1], "increases/CRC/down"), 8);
  EXPECT_EQ(At(samples[1], "increases/CRC/up"), 2);
  EXPECT_EQ(At(samples[1], "increases/rtx_tx/down"), 72);
  EXPECT_EQ(At(samples[1], "increases/FEC/down"), 0);
  // The raised counters are not taken as a resync.
  EXPECT_EQ(At(samples[1], "ResyncDetected"), false);
}

TEST(ParseCommandTest, UnusableInputIsReportedWithExitCode2) {
  // Hostile inputs: a FIFO nobody writes to, an endless device, a file far beyond any
  // modem output (sparse, so it costs no disk), a folder.
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  // No one opens the FIFO for writing, so opening it for reading would wait; this case only
  // finishes if the command rejects it by its type before reading.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir.filePath("huge.txt");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Resizing the new file sets its length to 200 MiB, the 209715200 bytes the message prints,
    // without writing data; the block closes the file before the command sees it.
    ASSERT_TRUE(f.resize(qint64(200) << 20));
  }
  const struct {
    QStringList args;
    const char *message;
  } cases[] = {
      {{test::FixturePath("broadcom-misc/zyxel-vmg1312-b10d-xdslctl-info-state-only-zyxelprometheus.txt")},
       "fewer than 20"},
      {{test::FixturePath("traffic/zyxel-vmg1312-b10d-ifconfig-zyxelprometheus.txt")}, "no connection speed"},
      {{"/nonexistent/stats.txt"}, "/nonexistent/stats.txt"},
      // The short "xdsl info" is not the statistics output a recording reads.
      {{test::FixturePath("thomson/tg-adsl2plus-xdsl-info-m01-tg_lib.txt")}, "fewer than 20"},
      {{"--format", "zyxel", "x"}, "unknown format"},
      {{}, "usage:"},
      {{fifo}, "is a FIFO, not a regular file; only regular files up to 1 MiB are read"},
      {{"/dev/zero"}, "is a character device, not a regular file; only regular files up to 1 MiB are read"},
      {{huge}, "is larger than 1 MiB (209715200 bytes); only regular files up to 1 MiB are read"},
      {{dir.path()}, "is a folder, not a regular file"},
  };
  // Every unusable input ends with exit code 2 and an error text holding the case's message; a
  // missing file is named by its path.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ParseCommandResult r = ParseFiles(c.args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_THAT(r.Errors.toStdString(), HasSubstr(c.message));
  }
  // A good file beside a bad one still gives its JSON.
  const ParseCommandResult mixed = ParseFiles({"/nonexistent", test::FixturePath(kOldFw)});
  EXPECT_EQ(mixed.ExitCode, 2);
  EXPECT_EQ(Objects(mixed.Output).size(), 1);
}

// Thomson captures are recognised by their content (or named with --format) and give the
// values of their clean lines; the MAC-masked lines of the capture are not checked.
TEST(ParseCommandTest, ThomsonCaptureGivesItsCleanValues) {
  const QString file = test::FixturePath("thomson/technicolor-tg788vn-v2-xdsl-info-counter-period-current-CORRUPTED.txt");
  const std::pair<const char *, QJsonValue> expected[] = {
      {"format", "thomson"},
      {"SnrMarginDownText", "31.4"}, {"SnrMarginDown", 31.4},
      {"PowerDown", "11.9"},
      {"AttenuationDown", "5.5"},
      {"InterleaveDepthDown", "265"},
      {"InpDown", "1.00"},
      {"counters/Delay/down", 10},
      {"counters/FEC/down", 9810},
      {"counters/CRC/down", 0}, {"counters/CRC/up", 0},
      {"counters/ES/down", 0},
      {"UptimeSeconds", 20121}, {"UptimeText", "0 days, 5:35:21"},
      {"DslMode", "G.993.2 (VDSL2)"}, {"ModeClass", 2}, {"Status", "Showtime"},
      {"DslamType", "BDCM"},
      {"Firmware", "Not reported"},
      {"RsCorrPercentDown", "N/A"},
  };
  // The same expectations hold whether the format is found from the content or named with
  // --format.
  for (const QStringList &args : {QStringList{file}, QStringList{"--format", "thomson", file}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const ParseCommandResult r = ParseFiles(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
    const QList<QJsonObject> objects = Objects(r.Output);
    ASSERT_EQ(objects.size(), 1);
    // UptimeText keeps the form "0 days, 5:35:21", unlike the day, hour, min, sec text of the
    // statistics captures; fields the output lacks read "Not reported" or "N/A".
    for (const auto &[path, value] : expected) EXPECT_EQ(At(objects[0], QLatin1String(path)), value) << path;
    // Thomson modems print no RS counts: the summary leaves those rows empty.
    EXPECT_THAT(At(objects[0], "summary").toString().toStdString(), HasSubstr("RSCorr/RS (%):          \t\t\t\n"));
  }
  // Read as the xdslcmd family's layout the same file brings no speed.
  const ParseCommandResult broadcom = ParseFiles({"--format", "broadcom", file});
  EXPECT_EQ(broadcom.ExitCode, 2);
  EXPECT_THAT(broadcom.Errors.toStdString(), HasSubstr("no connection speed"));
}

TEST(ParseCommandTest, PhxOutputIsRecognisedByItsTool) {
  QTemporaryDir dir;
  QByteArray text = "adslphxcmd info --stats\nMode:\tVDSL2\nChannel:\tFast, Upstream rate = 800 Kbps, Downstream rate = 8000 Kbps\n"
                    "SNR (dB):\t 6.1\t\t 5.0\nMax(Kbps):\t9000\t\t900\n";
  // Sixteen blank lines take the text past 20 lines, so it is not turned away with the "fewer than
  // 20" error seen above.
  for (int i = 0; i < 16; ++i) text += "\n";
  QFile f(dir.filePath("phx.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  for (const QStringList &args : {QStringList{f.fileName()}, QStringList{"--format", "phx", f.fileName()}}) {
    const ParseCommandResult r = ParseFiles(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
    // QList::value gives an empty object if nothing was printed, so the checks below fail instead
    // of reading past the list.
    const QJsonObject o = Objects(r.Output).value(0);
    EXPECT_EQ(o.value("format"), "phx");
    EXPECT_EQ(o.value("SpeedDown"), 8000);
    EXPECT_EQ(o.value("SpeedUp"), 800);
    EXPECT_EQ(o.value("MaxRateDown"), 9000);
    // The mode comes out in lower case, and with no uptime line UptimeText reads "Not reported".
    EXPECT_EQ(o.value("DslMode"), "vdsl2");
    EXPECT_EQ(o.value("UptimeText"), "Not reported");
  }
}

// Per-tone and identity outputs: the kind comes from the content (or --kind), per-tone kinds
// print every tone the output reports as [tone, value] pairs in tone order.
TEST(ParseCommandTest, PerToneCapturesPrintTheirValues) {
  const struct {
    const char *file, *kind;
    int tones;
    std::vector<std::pair<int, double>> values;
  } cases[] = {
      {"broadcom-pertone/bcm-xdslctl-info-Bits-vdsl2-pastebin-mxQB3k3d.partial.txt", "bits", 139,
       {{0, 0}, {10, 1}, {16, 8}, {41, 15}, {138, 11}}},
      {"broadcom-pertone/bcm-adslctl-info-SNR-adsl-pastebin-qsLNzCRw.partial.txt", "snr", 90,
       {{40, 13.5625}, {46, 0}, {60, 17.875}, {89, 19.875}}},
      {"broadcom-pertone/bcm-xdslctl-info-Hlog-vdsl2-pastebin-RLJ7tri1.partial.txt", "hlog", 80,
       {{0, -96}, {7, -96.25}, {8, -10.75}, {16, -5.6875}, {79, -7.0625}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const ParseCommandResult r = ParseFiles({test::FixturePath(QLatin1String(c.file))});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
    const QList<QJsonObject> objects = Objects(r.Output);
    ASSERT_EQ(objects.size(), 1);
    const QJsonObject &o = objects[0];
    EXPECT_EQ(o.value("kind").toString(), QLatin1String(c.kind));
    EXPECT_EQ(o.value("tones").toInt(), c.tones);
    const QJsonArray values = o.value("values").toArray();
    ASSERT_EQ(values.size(), c.tones);
    // Each element is a [tone, value] pair whose index equals its tone, so values[tone] below
    // picks that tone directly.
    for (int i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].toArray()[0].toInt(), i);  // tone order
    // The spot checks include tones with value 0 and fractional values such as 13.5625, which must
    // come through exactly.
    for (auto [tone, value] : c.values) EXPECT_EQ(values[tone].toArray()[1].toDouble(), value) << tone;
  }
}

// The band parameters capture: the band plan the program uses (the first bands overlap as
// printed and are moved apart, as the per-tone graphs and the data store get them), the final
// plan as printed beside it, and every band's values as the index gives them; a band without a
// value is left out of its row.
TEST(ParseCommandTest, BandParametersCapturePrintsItsPlanAndValues) {
  const ParseCommandResult r =
      ParseFiles({test::FixturePath("broadcom-pbparams/hg612-xdslcmd-pbparams-vdsl2-17a-rjpearce.txt")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  const QList<QJsonObject> objects = Objects(r.Output);
  ASSERT_EQ(objects.size(), 1);
  const QJsonObject &o = objects[0];
  EXPECT_EQ(o.value("kind").toString(), "pbparams");
  using Edges = std::vector<std::tuple<const char *, int, int>>;
  const std::pair<const char *, Edges> plans[] = {
      {"bandPlan",
       {{"U0", 0, 31}, {"U1", 880, 1195}, {"U2", 1984, 2771}, {"D1", 96, 859}, {"D2", 1216, 1959}, {"D3", 2792, 4083}}},
      {"finalPlanAsPrinted", {{"U0", 0, 95}, {"U1", 880, 1195}, {"U2", 1984, 2771}, {"D1", 32, 859}, {"D2", 1216, 1959}}}};
  // Each plan object has one key per band, holding an array of its first and last tone. The size
  // check rules out any other band, so the final plan as printed has no D3 and its U0 still
  // overlaps D1.
  for (const auto &[key, edges] : plans) {
    const QJsonObject plan = o.value(key).toObject();
    EXPECT_EQ(plan.size(), qsizetype(edges.size())) << key;
    for (const auto &[band, first, last] : edges)
      EXPECT_EQ(plan.value(band).toArray(), (QJsonArray{first, last})) << key << ' ' << band;
  }
  // The keys line up with the positions in each band's value list, so D3's single value is checked
  // as LineAttenuation only.
  const char *keys[] = {"LineAttenuation", "SignalAttenuation", "SnrMargin", "TxPower"};
  const std::vector<std::pair<const char *, std::vector<double>>> bands = {
      {"U0", {3.4, 3.4, 6.3, -3.6}},   {"U1", {37.5, 37.4, 6.0, -4.8}}, {"U2", {57.4, 55.7, 6.0, 4.4}},
      {"U3", {}},                      {"D1", {18.4, 18.4, 5.7, 8.3}},  {"D2", {47.6, 47.6, 5.8, 7.3}},
      {"D3", {69.7}}};
  const QJsonObject values = o.value("bands").toObject();
  // All seven bands of the status row appear, U3 among them as an empty object because none of its
  // cells has a value.
  EXPECT_EQ(values.size(), qsizetype(bands.size()));
  for (const auto &[band, expected] : bands) {
    const QJsonObject row = values.value(band).toObject();
    // The row size check means any key beyond the listed values must be absent, so a band without
    // a value is left out of its row.
    EXPECT_EQ(row.size(), qsizetype(expected.size())) << band;
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(row.value(keys[k]).toDouble(), expected[k]) << band << keys[k];
  }
}

TEST(ParseCommandTest, IdentityOutputsPrintTheFieldsTheyFill) {
  QTemporaryDir dir;
  // The QFile closes when the lambda returns, before any parse reads the file; the lambda yields
  // the file's path.
  auto write = [&](const char *name, const char *text) {
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  };
  QByteArray diag = "xdslctl info --linediag\n";
  // One of the 22 filler lines is the SATN row; its value 28.04 comes out as SignalAttenuationDown
  // with one decimal, "28.0".
  for (int i = 0; i < 22; ++i) diag += i == 4 ? "SATN:\t\t28.04\t\t17.8\n" : "x\n";
  const struct {
    QString file;
    QStringList extra;
    const char *kind, *field, *value;
  } cases[] = {
      {write("vendor.txt", "xdslctl info --vendor\n\nChipSet Vendor Id:\tBDCM:0xa48c\nChipSet VersionNumber:\t4.15\n# "),
       {}, "vendor", "DslamType", "BDCM:0xa48c (164.140) / v4.15"},
      {write("version.txt", "xdslctl --version\nxdslctl version 1.0\nADSL PHY: AnnexB version - A2pv6F039v.d26d\n# "),
       {}, "version", "Firmware", "AnnexB version - A2pv6F039v.d26d"},
      {write("diag.txt", diag.constData()), {}, "linediag", "SignalAttenuationDown", "28.0"},
      {write("uptime.txt", "cat /proc/uptime\n12345.67 45678.90\n# "), {}, "uptime", "SysUptime",
       "Modem uptime:  3 hours 25 min 46 sec"},
      {test::FixturePath("broadcom-misc/netgear-d7000-xdslctl-info-vectoring-unconfigured-ancistrus16.txt"), {},
       "vectoring", "VectoringDown", "5 (VECT_UNCONFIGURED)"},
      {write("forced.txt", "anything\n12345 1\n"), {"--kind", "uptime"}, "uptime", "SysUptime",
       "Modem uptime:  3 hours 25 min 45 sec"},
  };
  // The uptime cases show rounding: 12345.67 seconds is 3 hours (10800), 25 min (1500) and 45.67
  // sec, printed as 46, while the forced case with 12345 prints 45. --kind names the kind for text
  // whose first line is no known command.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    const ParseCommandResult r = ParseFiles(c.extra + QStringList{c.file});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
    const QList<QJsonObject> objects = Objects(r.Output);
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].value("kind").toString(), QLatin1String(c.kind));
    EXPECT_EQ(objects[0].value(QLatin1String(c.field)).toString(), QLatin1String(c.value));
  }
  // A statistics capture says so; a table asked of a file without one is an error.
  EXPECT_EQ(Objects(ParseFiles({test::FixturePath(kGinp)}).Output)[0].value("kind").toString(), QStringLiteral("stats"));
  // Asking a stats capture for the qln table fails with exit code 2, and so does an unknown kind.
  const ParseCommandResult wrong = ParseFiles({"--kind", "qln", test::FixturePath(kGinp)});
  EXPECT_EQ(wrong.ExitCode, 2);
  EXPECT_THAT(wrong.Errors.toStdString(), HasSubstr("no per-tone table"));
  EXPECT_EQ(ParseFiles({"--kind", "bogus", "x"}).ExitCode, 2);
}

}  // namespace
}  // namespace quellar
