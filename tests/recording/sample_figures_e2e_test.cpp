// One recorded sample's figures where a user reads them: every slot of its data-store line, and
// its /metrics with their directions and units, checked against tables written by hand from the
// modem outputs the simulator played back (tests/recording/outputs: the layout of the G.INP
// capture at two moments, so that every counter grows by its own amount, a band parameters
// block of eight bands, and the vectoring capture). Every figure differs from every other, so
// a shifted column, an overwritten slot or a swapped direction shows. Also /metrics after a
// failed sample.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "common/datastorerecord.h"
#include "recording/engine_rig.h"
#include "services/datastore.h"
#include "support/testsupport.h"
#include "web/httpfetch.h"

namespace quellar {
namespace {

const QString kOutputs = QStringLiteral(QUELLAR_RECORDING_OUTPUTS "/");

// The simulator plays the first statistics output at the first sample and the later one from
// the second sample on; the band parameters and the vectoring state stay the same.
QStringList PlayedOutputs() {
  return {"--replay", "info --stats=" + kOutputs + "ginp-stats-first.txt," + kOutputs + "ginp-stats-later.txt",
          "--replay", "info --pbParams=" + kOutputs + "pbparams-eight-bands.txt",
          "--replay", "info --vectoring=" +
              test::FixturePath("broadcom-misc/netgear-d7000-xdslctl-info-vectoring-unconfigured-ancistrus16.txt")};
}

// The line of the second sample (5 March 2024 14:07:39), slot by slot, from ginp-stats-later.txt
// (and, for the increases, ginp-stats-first.txt), pbparams-eight-bands.txt and the vectoring
// capture.
const char *const kSecondSampleSlots[DataStoreRecord::kSlots] = {
    "05/03/2024", "14:07",        // 1, 2: the sample's date and time
    "67311", "19993",             // 3, 4: speed d/u ("Bearer: 0", up first on the line)
    "6.2", "9.7",                 // 5, 6: SNR margin
    "12.8", "3.3",                // 7, 8: power
    "68237", "26501",             // 9, 10: attainable rate ("Max:", up first)
    "PTM",                        // 11: TPS-TC
    "1.50", "0.50",               // 12, 13: INPRein bearer 0
    "3.25", "0.75",               // 14, 15: INPRein bearer 1
    "8", "36",                    // 16, 17: delay bearer 1
    "279997",                     // 18: uptime ("AS:")
    "1",                          // 19: G.INP enabled
    "65",                         // 20: CRC increase d (Total time: 557 - 492)
    "437",                        // 21: FEC increase d (Total time: 1046230 - 1045793)
    "40",                         // 22: HEC increase d (42 - 2)
    "77.777",                     // 23: uptime in hours (279997 / 3600)
    "75", "28",                   // 24, 25: RxQueue
    "326",                        // 26: RSCorr increase d (1046119 - 1045793)
    "15", "26",                   // 27, 28: TxQueue
    "0",                          // 29: never filled
    "18", "27",                   // 30, 31: G.INP Framing
    "39",                         // 32: OHFErr increase d (531 - 492)
    "25", "22",                   // 33, 34: G.INP lookback
    "0",                          // 35: never filled
    "71", "73",                   // 36, 37: RSUnCorr as read
    "0",                          // 38: never filled
    "16", "5",                    // 39, 40: interleave depth bearer 0
    "176", "569",                 // 41, 42: ES as read
    "30", "9",                    // 43, 44: SES as read
    "53", "23",                   // 45, 46: ES increases (176 - 123, 569 - 546)
    "38",                         // 47: RSCorr increase u
    "29", "7",                    // 48, 49: SES increases (30 - 1, 9 - 2)
    "0",                          // 50: never filled
    "3.6", "27.1", "41.8", "52.3",  // 51-54: line attenuation U0-U3 (U4, column 5, is not kept)
    "11.5", "30.9", "47.4",         // 55-57: line attenuation D1-D3
    "3.5", "26.8", "40.6", "51.7",  // 58-61: signal attenuation U0-U3
    "11.1", "30.2", "46.8",         // 62-64: signal attenuation D1-D3
    "6.4", "6.6", "6.8", "7.1",     // 65-68: band margins U0-U3
    "5.9", "6.1", "6.3",            // 69-71: band margins D1-D3
    "-3.7", "-4.9", "4.3", "-21.5", // 72-75: TX power U0-U3
    "8.4", "7.2", "1.9",            // 76-78: TX power D1-D3
    "Showtime",                   // 79: status
    "8000",                       // 80: retrain reason
    "-1",                         // 81: the fixed marker
    "L0",                         // 82: link power state
    "17a",                        // 83: VDSL2 profile
    "ON", "OFF",                  // 84, 85: trellis up, down
    "No",                         // 86: line status
    "Showtime",                   // 87: status
    "13.7", "2.4",                // 88, 89: line attenuation
    "241", "237", "2", "6", "12", "64", "10", "14",  // 90-97: framing B, M, T, R d/u
    "0.1121", "0.3817", "18143", "5021",             // 98-101: framing S, L d/u
    "383", "17",                  // 102, 103: rtx_tx increases
    "44", "19",                   // 104, 105: rtx_c increases
    "21", "47",                   // 106, 107: rtx_uc increases
    "24", "43",                   // 108, 109: LEFTRS increases
    "69387", "19871",             // 110, 111: minEFTR
    "V5",                         // 112: vectoring state
    "33", "35",                   // 113, 114: UAS as read
    "51.00", "2.00",              // 115, 116: INP bearer 0
    "4.75", "0.25",               // 117, 118: INP bearer 1
    "20", "32",                   // 119, 120: delay bearer 0
    "3", "48",                    // 121, 122: interleave depth bearer 1
    "94371", "641",               // 123, 124: bit swap counters
    "VDSL2",                      // 125: mode
    "153", "41",                  // 126, 127: bit swaps in this sample
    "61",                         // 128: OHFErr increase u
    "66",                         // 129: HEC increase u (67 - 1)
    "13.7", "2.4",                // 130, 131: line attenuation
    "0", "0",                     // 132, 133: signal attenuation (none on a VDSL2 line)
    "68237", "26501",             // 134, 135: attainable rate
    "77", "81", "86", "92", "102", "105",  // 136-141: LOS, LOF, LOM increases d/u ("Since Link")
};

TEST(SampleFigures, TheSlotTableGivesEveryFigureOneSlotOnly) {
  // Slots that repeat another by design, and the ones nothing fills.
  const QSet<QPair<int, int>> repeats = {{79, 87}, {9, 134}, {10, 135}, {88, 130}, {89, 131}};
  const QSet<int> zeros = {29, 35, 38, 50, 132, 133};
  QHash<QString, int> first;
  for (int slot = 1; slot <= DataStoreRecord::kSlots; ++slot) {
    const QString value = QLatin1String(kSecondSampleSlots[slot - 1]);
    if (value == u"0") {
      EXPECT_TRUE(zeros.contains(slot)) << slot;
      continue;
    }
    const auto it = first.constFind(value);
    if (it == first.cend())
      first.insert(value, slot);
    else
      EXPECT_TRUE(repeats.contains({*it, slot})) << "slots " << *it << " and " << slot << " both read " << value.toStdString();
  }
}

// Slot 81's marker is written by the store itself, over a record that starts every sample
// with it: only a table of every slot tells a marker in the right slot from one next to it.
TEST(SampleFigures, EverySlotOfTheDataStoreLineHoldsItsOwnFigure) {
  EngineRig rig(PlayedOutputs(), [](Settings &s) {
    s.SetSampleRateEdit(30);
    s.SetDoSaveData(true);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(30));
  ASSERT_EQ(rig.LastResult(), ev::None) << rig.E().Log().Text().toStdString();

  QFile file(rig.E().Store().DayFolder() + "Stats.log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  ASSERT_EQ(lines.size(), 3);  // two records, then the empty rest after the last line break
  ASSERT_TRUE(lines[1].endsWith(u' '));
  const QStringList fields = lines[1].chopped(1).split(u' ');
  ASSERT_EQ(fields.size(), DataStoreRecord::kSlots) << lines[1].toStdString();
  QStringList wrong;
  for (int slot = 1; slot <= DataStoreRecord::kSlots; ++slot)
    if (fields[slot - 1] != QLatin1String(kSecondSampleSlots[slot - 1]))
      wrong << QStringLiteral("slot %1: \"%2\", not \"%3\"").arg(slot).arg(fields[slot - 1], kSecondSampleSlots[slot - 1]);
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// The samples of one metric in the text /metrics served: the value of each whose labels
// include `labels` (other labels may be there too).
QList<double> MetricValues(const QByteArray &text, const QByteArray &name, const QMap<QByteArray, QByteArray> &labels) {
  QList<double> values;
  for (const QByteArray &line : text.split('\n')) {
    if (line.startsWith('#') || !line.startsWith(name)) continue;
    QByteArray rest = line.mid(name.size());
    QMap<QByteArray, QByteArray> has;
    if (rest.startsWith('{')) {
      const qsizetype close = rest.lastIndexOf('}');
      for (const QByteArray &pair : rest.mid(1, close - 1).split(',')) {
        const qsizetype eq = pair.indexOf('=');
        has.insert(pair.left(eq), pair.mid(eq + 2).chopped(1));
      }
      rest = rest.mid(close + 1);
    }
    if (!rest.startsWith(' ')) continue;  // another metric whose name starts with this one
    bool matches = true;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) matches = matches && has.value(it.key()) == it.value();
    if (matches) values << rest.trimmed().toDouble();
  }
  return values;
}

struct MetricRow {
  const char *name;
  QMap<QByteArray, QByteArray> labels;
  double value;
};

void ExpectMetrics(const QByteArray &text, const std::vector<MetricRow> &rows) {
  for (const MetricRow &row : rows) {
    QByteArray labels;
    for (auto it = row.labels.cbegin(); it != row.labels.cend(); ++it)
      labels += (labels.isEmpty() ? "" : ",") + it.key() + '=' + it.value();
    SCOPED_TRACE(std::string(row.name) + '{' + labels.toStdString() + '}');
    const QList<double> values = MetricValues(text, row.name, row.labels);
    ASSERT_EQ(values.size(), 1) << text.constData();
    // The figure as read, printed as read or as the float that holds it (six significant
    // digits), and never more than half a unit off: a count or a time must be exact.
    EXPECT_NEAR(values[0], row.value, std::min(std::abs(row.value) * 1e-6, 0.5) + 1e-9);
  }
}

int64_t EpochSeconds(int hour, int minute, int second) {
  return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second)).toSecsSinceEpoch();
}

void ServeMetrics(Settings &s, int port) {
  s.SetWebserverBox(true);
  s.SetWebserverPortEdit(QString::number(port));
  s.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
  s.SetMetricsBox(true);
}

// One row per figure and direction, with the units /metrics promises: bits per second for
// the rates (the modem reports kbit/s), dB, whole counts, seconds since the epoch.
TEST(SampleFigures, MetricsGiveEachFigureOfTheSampleInItsDirectionAndUnit) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  EngineRig rig(PlayedOutputs(), [&](Settings &s) {
    s.SetSampleRateEdit(30);
    ServeMetrics(s, port);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(30));
  ASSERT_EQ(rig.LastResult(), ev::None) << rig.E().Log().Text().toStdString();
  const test::HttpReply reply = test::HttpGet(port, "/metrics");
  ASSERT_EQ(reply.status, 200);

  const QMap<QByteArray, QByteArray> down{{"direction", "down"}}, up{{"direction", "up"}};
  const auto err = [](const char *kind, const char *loc) { return QMap<QByteArray, QByteArray>{{"err", kind}, {"loc", loc}}; };
  const auto band = [](const char *name) { return QMap<QByteArray, QByteArray>{{"band", name}}; };
  ExpectMetrics(reply.body, {
      {"dsl_up", {}, 1},
      {"dsl_uptime_seconds", {}, 279997},
      {"dsl_datarate", down, 67311000},
      {"dsl_datarate", up, 19993000},
      {"dsl_max_datarate", down, 68237000},
      {"dsl_max_datarate", up, 26501000},
      {"dsl_signal_to_noise_margin_db", down, 6.2},
      {"dsl_signal_to_noise_margin_db", up, 9.7},
      {"dsl_line_attenuation_db", down, 13.7},
      {"dsl_line_attenuation_db", up, 2.4},
      {"dsl_aggregated_transmit_power_db", down, 12.8},
      {"dsl_aggregated_transmit_power_db", up, 3.3},
      {"dsl_interleave_depth", down, 16},
      {"dsl_interleave_depth", up, 5},
      {"dsl_error_seconds_total", err("errored", "near"), 176},
      {"dsl_error_seconds_total", err("errored", "far"), 569},
      {"dsl_error_seconds_total", err("severely errored", "near"), 30},
      {"dsl_error_seconds_total", err("severely errored", "far"), 9},
      {"dsl_error_seconds_total", err("unavailable", "near"), 33},
      {"dsl_error_seconds_total", err("unavailable", "far"), 35},
      {"dsl_errors_total", err("non pre-emptive crc error", "near"), 557},
      {"dsl_errors_total", err("non pre-emptive crc error", "far"), 1301},
      {"dsl_errors_total", err("header error code error", "near"), 42},
      {"dsl_errors_total", err("header error code error", "far"), 67},
      {"quellar_fec_corrections_total", down, 1046230},
      {"quellar_fec_corrections_total", up, 29},
      {"dsl_snr_margin_band_db", band("U0"), 6.4},
      {"dsl_snr_margin_band_db", band("U1"), 6.6},
      {"dsl_snr_margin_band_db", band("U2"), 6.8},
      {"dsl_snr_margin_band_db", band("U3"), 7.1},
      {"dsl_snr_margin_band_db", band("U4"), 7.3},
      {"dsl_snr_margin_band_db", band("D1"), 5.9},
      {"dsl_snr_margin_band_db", band("D2"), 6.1},
      {"dsl_snr_margin_band_db", band("D3"), 6.3},
      {"quellar_resyncs_total", {}, 0},
      {"quellar_samples_total", {{"result", "ok"}}, 2},
      {"quellar_samples_total", {{"result", "failed"}}, 0},
      {"quellar_last_sample_timestamp_seconds", {}, double(EpochSeconds(14, 7, 39))},
  });
  // A VDSL2 line reports no signal attenuation: the metric is left out rather than made up.
  EXPECT_TRUE(MetricValues(reply.body, "dsl_signal_attenuation_db", {}).isEmpty()) << reply.body.constData();
}

// After a sample that reached no modem, /metrics says the line is not read and counts the
// failure; the time is that of the failed sample.
TEST(SampleFigures, MetricsOfAFailedSampleSayTheLineIsNotRead) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  EngineRig rig({}, [&](Settings &s) { ServeMetrics(s, port); });
  ASSERT_TRUE(rig.Start());
  ASSERT_EQ(rig.LastResult(), ev::None);
  ExpectMetrics(test::HttpGet(port, "/metrics").body, {{"dsl_up", {}, 1}});
  rig.StopSimulator();
  ASSERT_TRUE(rig.Tick(60));
  ASSERT_NE(rig.LastResult(), ev::None);
  const test::HttpReply reply = test::HttpGet(port, "/metrics");
  ASSERT_EQ(reply.status, 200);
  ExpectMetrics(reply.body, {
      {"dsl_up", {}, 0},
      {"quellar_samples_total", {{"result", "ok"}}, 1},
      {"quellar_samples_total", {{"result", "failed"}}, 1},
      {"quellar_last_sample_timestamp_seconds", {}, double(EpochSeconds(14, 8, 9))},
  });
}

}  // namespace
}  // namespace quellar
