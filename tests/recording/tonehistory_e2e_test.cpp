// The per-tone history in a recording against the simulator: which readings a month keeps,
// and a noise source that appears mid-recording found, named and kept.

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QImage>
#include <set>

#include "charts/tonecharts.h"
#include "engine_rig.h"
#include "history/tonehistory.h"
#include "recording/tonecompare.h"
#include "recording/tonewatch.h"

namespace quellar {
namespace {

// A month in virtual time: a sample a day for 24 days, then one an hour for 8 days. The
// history keeps the first reading, the first of every day and the last 168 hours, no more,
// and says nothing in the event log.
TEST(ToneHistoryEndToEnd, AMonthKeepsWhatTheRetentionSays) {
  EngineRig rig({"--profile", "adsl2plus", "--resync-every", "-1", "--step-seconds", "3600"});
  ASSERT_TRUE(rig.Start());
  std::vector<DateTime> times{rig.E().ClockSource().NowDateTime()};
  for (int i = 1; i < 24 + 8 * 24; ++i) {
    ASSERT_TRUE(rig.Tick(i < 24 ? 86400 : 3600)) << i;
    times.push_back(rig.E().ClockSource().NowDateTime());
  }
  const int samples = int(times.size());
  ASSERT_EQ(rig.LastResult(), ev::None);
  ToneHistory &h = rig.E().ToneHistoryWatch().History();
  h.Flush();

  std::set<DateTime> expected{times.front()};
  std::set<int> days;
  for (DateTime t : times)
    if (days.insert(int(std::floor(t))).second) expected.insert(t);
  for (int i = samples - 168; i < samples; ++i) expected.insert(times[size_t(i)]);
  std::set<DateTime> kept;
  for (const ToneHistory::Entry &e : h.Entries()) kept.insert(e.Time);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(h.Entries().front().Moments, uint32_t(tmRecordingStart | tmDaily));
  EXPECT_EQ(h.Entries().back().Moments, uint32_t(tmHourly));
  const std::optional<ToneReading> last = h.Reading(h.Entries().back().Id);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Tables[ttBits].size(), 512u);

  const qint64 size = QFileInfo(h.Path()).size();
  EXPECT_LT(size, qint64(kept.size()) * 2000 + (2 << 20)) << "dropped readings are not left in the file";
  for (const QString &line : rig.E().Log().Lines())
    EXPECT_FALSE(line.contains(QStringLiteral("Per-tone history"))) << line.toStdString();
}

// A noise source over tones 3000..3199 from the fourth session on: the history keeps the
// readings before and after, the event log names the run once (within a few tones), and
// the history's own comparison finds the same.
TEST(ToneHistoryEndToEnd, ANoiseSourceIsFoundOnceAndKept) {
  EngineRig rig({"--profile", "vdsl2", "--resync-every", "-1", "--noise", "4:3000-3199:8"}, [](Settings &s) {
    s.SetDoSNRpertone(true);
    s.SetSNRseparate(true);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(10));
  ASSERT_TRUE(rig.Tick(10));
  ASSERT_TRUE(rig.Tick(3600));  // the noise, in a new hour
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.Tick(10));

  QStringList found;
  for (const QString &line : rig.E().Log().Lines())
    if (line.contains(QStringLiteral(" per tone "))) found << line.section(u'\t', 1);
  ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
  const QRegularExpression text(QStringLiteral(
      "^SNR per tone fell by (\\d+\\.\\d) dB over tones (\\d+)\u2013(\\d+) \\((\\d+\\.\\d\\d)\u2013(\\d+\\.\\d\\d) MHz\\) "
      "since \\d\\d \\w{3} \\d{4} \\d\\d:\\d\\d$"));
  const QRegularExpressionMatch m = text.match(found[0]);
  ASSERT_TRUE(m.hasMatch()) << found[0].toStdString();
  EXPECT_NEAR(m.captured(1).toDouble(), 8.0, 1.5);
  EXPECT_NEAR(m.captured(2).toInt(), 3000, 4);
  EXPECT_NEAR(m.captured(3).toInt(), 3199, 4);
  EXPECT_EQ(m.captured(4), QStringLiteral("%1").arg(m.captured(2).toInt() * 4.3125 / 1000, 0, 'f', 2));

  ToneHistory &h = rig.E().ToneHistoryWatch().History();
  h.Flush();
  ASSERT_EQ(h.Entries().size(), 2u);
  EXPECT_EQ(h.Entries()[0].Moments, uint32_t(tmRecordingStart | tmHourly | tmDaily));
  EXPECT_EQ(h.Entries()[1].Moments, uint32_t(tmHourly));
  const auto before = h.Reading(h.Entries()[0].Id), after = h.Reading(h.Entries()[1].Id);
  ASSERT_TRUE(before && after && before->Has(ttSNR) && after->Has(ttSNR) && after->Has(ttBits));
  const std::vector<ToneChange> changes = FindToneChanges(*after, *before, ToneChangeOptions{});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].First, m.captured(2).toInt());
  EXPECT_EQ(changes[0].Last, m.captured(3).toInt());

  // From the shell, beside the running recorder: the list, and the same range in the JSON
  // of the difference.
  auto tones = [&](QStringList words) {
    QProcess p;
    p.start(QStringLiteral(QUELLAR_PROGRAM), QStringList{"tones"} + words + QStringList{"--config", rig.Dir()});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
  };
  const QStringList listed = QString::fromUtf8(tones({"--list"})).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(listed.size(), 2);
  EXPECT_TRUE(listed[0].endsWith(QStringLiteral("\tstart+hourly+daily\t"))) << listed[0].toStdString();
  const QJsonObject diff =
      QJsonDocument::fromJson(tones({"--diff", "first", listed[1].section(u'\t', 0, 0), "--format", "json"})).object();
  const QJsonArray ranges = diff[QStringLiteral("changes")].toArray();
  ASSERT_EQ(ranges.size(), 1) << QJsonDocument(diff).toJson().left(400).toStdString();
  EXPECT_EQ(ranges[0][QStringLiteral("kind")].toString(), QStringLiteral("snr"));
  EXPECT_EQ(ranges[0][QStringLiteral("first")].toInt(), m.captured(2).toInt());
  EXPECT_EQ(ranges[0][QStringLiteral("last")].toInt(), m.captured(3).toInt());
  EXPECT_NEAR(ranges[0][QStringLiteral("db")].toDouble(), -m.captured(1).toDouble(), 0.051);
  EXPECT_EQ(size_t(diff[QStringLiteral("difference")].toArray().size()), after->Tables[ttSNR].size());
}


// Comparing in the charts: the SNR chart against the start of the recording shows the noise
// source as a fall over its tones and nothing elsewhere; "1 hour ago" finds the same reading,
// a pinned reading is offered by its name and compares the latest reading with itself.
TEST(ToneHistoryEndToEnd, ChartsCompareWithTheReadingChosen) {
  EngineRig rig({"--profile", "vdsl2", "--resync-every", "-1", "--noise", "3:3000-3199:8"}, [](Settings &s) {
    s.SetDoSNRpertone(true);
    s.SetSNRseparate(true);
  });
  ToneCompare &compare = rig.E().ToneComparisons();
  TLinediagchart &snr = rig.E().PerToneCharts().SNRchart;
  compare.Set(ttSNR, {CompareWith::RecordingStart, 0, true});
  ASSERT_TRUE(rig.Start());
  const DateTime start = rig.E().ClockSource().NowDateTime();
  ASSERT_TRUE(rig.Tick(10));
  ASSERT_TRUE(rig.Tick(3600));  // the noise, in a new hour
  ASSERT_TRUE(snr.HasReference());
  EXPECT_TRUE(snr.Difference());
  EXPECT_NEAR(snr.ReferenceTime(), start, 1.0 / 86400);
  for (int tone = 0; tone < 4096; tone += 7) {
    const float d = snr.GetDifference(tone);
    if (std::isnan(d)) continue;
    if (tone >= 3010 && tone <= 3190) {
      EXPECT_LT(d, -6.0f) << tone;
    } else if (tone < 2990 || tone > 3210) {
      EXPECT_NEAR(d, 0.0f, 2.0f) << tone;  // the line's own jitter
    }
  }
  EXPECT_FALSE(rig.E().PerToneCharts().QLNchart.HasReference()) << "each chart has its own choice";

  const uint32_t startId = compare.ReferenceId(ttSNR);
  compare.Set(ttSNR, {CompareWith::HourAgo, 0, false});
  EXPECT_EQ(compare.ReferenceId(ttSNR), startId);
  EXPECT_FALSE(snr.Difference());

  const uint32_t pinned = compare.PinLatest(QStringLiteral("after the noise"));
  ASSERT_NE(pinned, 0u);
  ToneComparison chosen;
  for (const CompareChoice &c : compare.Choices())
    if (c.Text == QStringLiteral("Pinned: after the noise")) chosen = c.Comparison;
  ASSERT_EQ(chosen.ReadingId, pinned);
  compare.Set(ttSNR, {chosen.With, chosen.ReadingId, true});
  EXPECT_NEAR(snr.GetDifference(3100), 0.0f, 0.01f);

  compare.Set(ttSNR, {CompareWith::BeforeResync});  // no resync in this recording
  EXPECT_FALSE(snr.HasReference());
}


// The published comparison picture: the latest SNR per tone with the start of the recording
// (the SNR graph compares with nothing), written with the other published pictures and only
// when its publish option is on.
TEST(ToneHistoryEndToEnd, TheWebPagesPublishTheComparisonPicture) {
  bool publish = true;
  EngineRig rig({"--profile", "vdsl2", "--resync-every", "-1", "--noise", "3:3000-3199:12"}, [&](Settings &s) {
    s.SetDoSNRpertone(true);
    s.SetSNRseparate(true);
    s.SetWebserverSaveBox(true);
    s.SetCombinedPageBox(true);
    s.SetSNRcompareweb(publish);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Tick(10));
  ASSERT_TRUE(rig.Tick(3600));  // the noise, in a new hour
  ASSERT_TRUE(rig.Tick(10));    // the pictures are written before a sample's per-tone step
  const QString folder = rig.Dir() + QStringLiteral("Webserver/");
  QFile combined(folder + QStringLiteral("combined.html"));
  ASSERT_TRUE(combined.open(QIODevice::ReadOnly));
  EXPECT_TRUE(combined.readAll().contains("src=\"snrcompare.png\""));
  const QImage picture(folder + QStringLiteral("snrcompare.png"));
  ASSERT_FALSE(picture.isNull());
  const TLinediagchart &drawn = rig.E().ToneComparisons().ComparisonChart();
  ASSERT_TRUE(drawn.HasReference());
  EXPECT_FALSE(rig.E().PerToneCharts().SNRchart.HasReference()) << "the graph itself is left as chosen";
  EXPECT_LT(drawn.GetDifference(3100), -9.0f);
  int referencePixels = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) referencePixels += picture.pixel(x, y) == ToQColor(drawn.ReferenceColour()).rgb();
  EXPECT_GT(referencePixels, 20);

  rig.E().Config().SetSNRcompareweb(false);
  QFile::remove(folder + QStringLiteral("snrcompare.png"));
  ASSERT_TRUE(rig.Tick(10));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("snrcompare.png")));
}

}  // namespace
}  // namespace quellar
