// The per-tone history file: what a reading keeps, what survives an append cut short, a
// damaged file, the retention and its rewrite, and the size of a 35b line's full history.

#include "history/tonehistory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

#include "common/eventlog.h"

namespace quellar {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A line-like reading of `tones` tones: SNR and bits falling with the tone, QLN around
// -140 dBm/Hz, HLog falling; tones 0..5 unmeasured. `salt` moves the jitter.
ToneReading LineReading(int tones, int salt, uint32_t moments = tmHourly) {
  ToneReading r;
  r.Time = 46000 + salt / 24.0;
  r.Moments = moments;
  for (auto &t : r.Tables) t.resize(size_t(tones));
  for (int i = 0; i < tones; ++i) {
    const float jitter = float(((i * 7919 + salt * 104729) % 1000) / 1000.0 - 0.5);
    const float hlog = -1.5f - 0.35f * std::sqrt(float(i)) + 0.3f * jitter;
    const float qln = -140.0f + 3.0f * std::sin(float(i) / 37.0f) + jitter;
    const float snr = std::max(0.0f, -58.0f + hlog - qln + 0.6f * jitter);
    const bool measured = i > 5;
    r.Tables[ttBits][size_t(i)] = measured ? float(std::clamp(int((snr - 15.75f) / 3.01f), 0, 15)) : 0.0f;
    r.Tables[ttSNR][size_t(i)] = measured ? std::round(snr * 10) / 10 : kNaN;
    r.Tables[ttQLN][size_t(i)] = measured ? std::round(qln * 10000) / 10000 : -160.0f;
    r.Tables[ttHLog][size_t(i)] = measured ? std::round(hlog * 10000) / 10000 : -96.3f;
  }
  return r;
}

QByteArray FileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

TEST(ToneHistory, ReadingsComeBackAsReadAfterARestart) {
  QTemporaryDir dir;
  EventLog log;
  ToneReading first = LineReading(8192, 1, tmRecordingStart | tmHourly | tmDaily);
  first.Tables[ttSNR][100] = 54.3f;
  first.Tables[ttQLN][200] = -150.1234f;  // kept to a hundredth
  first.Tables[ttHLog][300] = -400.0f;    // beyond the fixed point's range: kept at its end
  ToneReading partial = LineReading(512, 2);
  partial.Tables[ttQLN].clear();
  partial.Tables[ttHLog].clear();
  uint32_t ids[2];
  {
    ToneHistory h(dir.path(), log);
    h.Load();
    ids[0] = h.Add(first);
    ids[1] = h.Add(partial);
    EXPECT_EQ(h.Add(LineReading(512, 3, 0)), 0u);  // no moment: not kept
    EXPECT_TRUE(h.Pin(ids[1], QStringLiteral("after the engineer")));
    h.Flush();
    EXPECT_EQ(h.FileBytes(), QFileInfo(h.Path()).size());
  }
  ToneHistory h(dir.path(), log);
  h.Load();
  ASSERT_EQ(h.Entries().size(), 2u);
  EXPECT_EQ(h.Entries()[1].Moments, uint32_t(tmHourly | tmPinned));
  EXPECT_EQ(h.Entries()[1].Name, QStringLiteral("after the engineer"));
  const std::optional<ToneReading> a = h.Reading(ids[0]), b = h.Reading(ids[1]);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Time, first.Time);
  for (int k = 0; k < ttTableCount; ++k) {
    ASSERT_EQ(a->Tables[size_t(k)].size(), 8192u) << k;
    for (size_t t = 0; t < 8192; ++t) {
      const float want = first.Tables[size_t(k)][t], got = a->Tables[size_t(k)][t];
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << k << " " << t;
      } else if (want > -327) {
        ASSERT_NEAR(got, want, 0.0051) << k << " " << t;
      }
    }
  }
  EXPECT_FLOAT_EQ(a->Tables[ttHLog][300], -327.67f);
  EXPECT_FLOAT_EQ(a->Tables[ttQLN][200], -150.12f);
  EXPECT_TRUE(b->Has(ttBits) && b->Has(ttSNR));
  EXPECT_FALSE(b->Has(ttQLN) || b->Has(ttHLog));
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Text().toStdString();
}

// An append cut short at any byte (kill -9, a full disk): the next start reads every whole
// record, cuts the torn one with a line in the event log, and appends behind them again.
TEST(ToneHistory, ATornLastRecordIsCutAtEveryByte) {
  QTemporaryDir dir;
  EventLog scratch;
  QString path;
  {
    ToneHistory h(dir.path(), scratch);
    h.Load();
    h.Add(LineReading(48, 1));
    h.Add(LineReading(48, 2));
    h.Flush();
    path = h.Path();
  }
  const QByteArray whole = FileBytes(path);
  const QByteArray last = ToneHistory::EncodeReading([] {
    ToneReading r = LineReading(48, 3);
    r.Id = 3;
    return r;
  }());
  for (qsizetype cut = 1; cut < last.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteBytes(path, whole + last.left(cut));
    EventLog log;
    ToneHistory h(dir.path(), log);
    h.Load();
    ASSERT_EQ(h.Entries().size(), 2u);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral("was incomplete (%1 bytes) and was cut").arg(cut)));
    ASSERT_EQ(QFileInfo(path).size(), whole.size());
    if (cut % 97 == 1) {  // and the file goes on from there
      h.Add(LineReading(48, 4));
      h.Flush();
      ToneHistory again(dir.path(), log);
      again.Load();
      EXPECT_EQ(again.Entries().size(), 3u);
    }
  }
}

// A record damaged inside the file: the file is set aside for the user, the readings before
// the damage are kept in a new one.
TEST(ToneHistory, ADamagedFileIsSetAsideAndWhatCouldBeReadKept) {
  const struct {
    const char *what;
    std::function<QByteArray(QByteArray)> spoil;
    size_t kept;
  } cases[] = {
      {"a flipped byte in the second of three records", [](QByteArray b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x40); return b; }, 1},
      {"not our file", [](QByteArray) { return QByteArray("hello, world\n"); }, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    EventLog log;
    QString path;
    {
      ToneHistory h(dir.path(), log);
      h.Load();
      for (int i = 1; i <= 3; ++i) h.Add(LineReading(256, i));
      h.Flush();
      path = h.Path();
    }
    const QByteArray spoilt = c.spoil(FileBytes(path));
    WriteBytes(path, spoilt);
    ToneHistory h(dir.path(), log);
    h.Load();
    h.Flush();
    EXPECT_EQ(h.Entries().size(), c.kept);
    EXPECT_EQ(FileBytes(path + QStringLiteral(".bad")), spoilt);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral("set aside as"))) << log.Text().toStdString();
    ToneHistory again(dir.path(), log);
    again.Load();
    EXPECT_EQ(again.Entries().size(), c.kept);
  }
}

// Each kind keeps its count of the newest readings, pins stay until unpinned; the file is
// written again whole once the dropped records outweigh the kept ones, and reads back to the
// same readings.
TEST(ToneHistory, RetentionKeepsTheNewestOfEachKindAndPins) {
  QTemporaryDir dir;
  EventLog log;
  ToneHistory h(dir.path(), log);
  h.Limits = {4, 2, 1};
  h.Load();
  uint32_t pinned = 0;
  qint64 largest = 0;
  for (int i = 0; i < 200; ++i) {
    uint32_t moments = tmHourly;
    if (i % 24 == 0) moments |= tmDaily;
    if (i == 0 || i == 150) moments |= tmResync;
    const uint32_t id = h.Add(LineReading(4096, i, moments));
    if (i == 10) {
      ASSERT_TRUE(h.Pin(pinned = id, QStringLiteral("before")));
    }
    largest = std::max(largest, h.FileBytes());
  }
  h.Flush();
  std::vector<uint32_t> ids;
  for (const auto &e : h.Entries()) ids.push_back(e.Id);
  // Pinned 11; daily 169 and 193; resync 151; hourly 197..200.
  EXPECT_EQ(ids, (std::vector<uint32_t>{11, 151, 169, 193, 197, 198, 199, 200}));
  EXPECT_EQ(h.Find(pinned)->Moments, uint32_t(tmPinned));
  EXPECT_LT(largest, h.FileBytes() + (3 << 19)) << "the dropped records are not left in the file";
  EXPECT_EQ(h.FileBytes(), QFileInfo(h.Path()).size());
  {
    ToneHistory again(dir.path(), log);
    again.Limits = h.Limits;
    again.Load();
    ASSERT_EQ(again.Entries().size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(again.Entries()[i].Moments, h.Entries()[i].Moments) << i;
  }
  ASSERT_TRUE(h.Pin(pinned, QString()));
  EXPECT_EQ(h.Find(pinned), nullptr);
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Text().toStdString();
}

// The full retention of a 35b line (8192 tones, four tables): 168 hourly, 101 daily and 101
// first readings, each a reading of its own, stays well inside 60 MB.
TEST(ToneHistory, AFullHistoryOfA35bLineStaysWithinItsBound) {
  QTemporaryDir dir;
  EventLog log;
  ToneHistory h(dir.path(), log);
  h.Load();
  for (int i = 0; i < 101; ++i) h.Add(LineReading(8192, 1000 + i, tmRecordingStart));
  for (int i = 0; i < 101; ++i) h.Add(LineReading(8192, 2000 + i, tmDaily));
  for (int i = 0; i < 168; ++i) h.Add(LineReading(8192, 3000 + i, tmHourly));
  h.Flush();
  EXPECT_EQ(h.Entries().size(), 370u);
  const qint64 bytes = QFileInfo(h.Path()).size();
  EXPECT_LT(bytes, 60ll << 20);
  std::printf("35b full retention: %lld bytes in %zu readings (%lld a reading)\n", (long long)bytes,
              h.Entries().size(), (long long)(bytes / qint64(h.Entries().size())));
}

}  // namespace
}  // namespace quellar
