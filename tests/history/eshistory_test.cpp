// The errored-seconds history: what one sample stores for its hour, how days and months move
// the history, and the history file.

#include "history/eshistory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "charts/trafficchart.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "history/erroraverages.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// Local time follows the given zone for the life of the object.
class ScopedTimeZone {
 public:
  // Saves any current TZ so the destructor can put it back, then calls tzset so that local-time
  // conversions read the new zone. Without tzset the C library can keep using the zone it read
  // before.
  explicit ScopedTimeZone(const char *zone) {
    if (const char *tz = std::getenv("TZ")) previous_ = tz, hadPrevious_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Restores the saved zone, or removes TZ if there was none, and calls tzset again so later tests
  // see local time as it was.
  ~ScopedTimeZone() {
    if (hadPrevious_)
      setenv("TZ", previous_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string previous_;
  // Tells the destructor whether to restore previous_ or to unset TZ.
  bool hadPrevious_ = false;
};

struct Moment {
  int y, mo, d, h, mi;
};

// Seconds are always 0, so a case's moment is fully given by its date, hour and minute.
DateTime At(Moment m) { return EncodeDateTime(m.y, m.mo, m.d, m.h, m.mi, 0); }

// It is put in slot 7 because a day's hour slots are hour + 1: the sample's hour h is read and
// written at slot h + 1 throughout these tests.
constexpr uint16_t kMarker = 777;  // an earlier day's value at hour 6, to see where days move

struct SampleCase {
  const char *what;
  Moment last;         // the last stored date and hour (day 0 = none)
  uint16_t stored;     // what today's slot of the sample's hour already holds (same day only)
  // The counter at the last sample and the new reading. The growth is newUp - oldUp, so 100 then
  // 130 is 30.
  int64_t oldUp, newUp;
  Moment sample;
  uint16_t expectUp;
  int markerDay;       // where the marker put at day 0 hour 6 is after the sample; -1: cleared
  const char *message;  // a message the sample logs, or ""
};

// Worked rows: same hour, 10 stored plus growth 30 gives 40. A restart to 5 in the same hour adds
// 5 to give 15, and a restart at 0 leaves 10. In the next hour 90 < 100 stores 0 and logs.
// Skipping an hour (14 to 16) stores 0 but keeps the days. Over midnight the marker moves to day
// 1. A 91-day gap across months shifts the marker by 91 days. Above 100 days, or the same month a
// year later, clears the history.
const SampleCase kSampleCases[] = {
    {"same hour adds the growth", {2024, 3, 5, 14, 0}, 10, 100, 130, {2024, 3, 5, 14, 40}, 40, 0, ""},
    {"same hour, counter restarted", {2024, 3, 5, 14, 0}, 10, 100, 5, {2024, 3, 5, 14, 40}, 15, 0, ""},
    {"same hour, counter restarted at 0", {2024, 3, 5, 14, 0}, 10, 100, 0, {2024, 3, 5, 14, 40}, 10, 0, ""},
    {"next hour stores the growth", {2024, 3, 5, 14, 0}, 0, 100, 130, {2024, 3, 5, 15, 0}, 30, 0, ""},
    {"next hour, counter went down", {2024, 3, 5, 14, 0}, 0, 100, 90, {2024, 3, 5, 15, 0}, 0, 0,
     "Impossible upstream ES value reported. Value set to zero."},
    {"an hour with no samples between", {2024, 3, 5, 14, 0}, 0, 100, 130, {2024, 3, 5, 16, 5}, 0, 0, ""},
    {"over midnight", {2024, 3, 5, 23, 0}, 0, 100, 130, {2024, 3, 6, 0, 1}, 30, 1, ""},
    {"over midnight, counter restarted", {2024, 3, 5, 23, 0}, 0, 100, 5, {2024, 3, 6, 0, 1}, 5, 1, ""},
    {"the day after the last run", {2024, 3, 5, 18, 0}, 0, 100, 130, {2024, 3, 6, 9, 0}, 0, 1, ""},
    {"a 30-day gap within the month", {2024, 3, 1, 10, 0}, 0, 100, 130, {2024, 3, 31, 10, 0}, 0, 30, ""},
    {"month change, next hour", {2024, 3, 31, 23, 0}, 0, 100, 130, {2024, 4, 1, 0, 0}, 30, 1, ""},
    {"month change with a gap below 100 days", {2024, 1, 20, 8, 0}, 0, 100, 130, {2024, 4, 20, 8, 0}, 0, 91, ""},
    {"month change with a gap above 100 days", {2023, 10, 1, 8, 0}, 0, 100, 130, {2024, 3, 1, 8, 0}, 0, -1, ""},
    {"year change, same month number", {2023, 3, 5, 8, 0}, 0, 100, 130, {2024, 3, 5, 8, 0}, 0, -1, ""},
};

class ESHistoryTest : public ::testing::Test {
 protected:
  ManualClock clock;
  EventLog log;
  ESHistory es{clock, log};
  QTemporaryDir dir;
  // File names are appended straight to Folder, so it needs the trailing separator.
  void SetUp() override { es.Folder = dir.path() + u'/'; }
};

TEST_F(ESHistoryTest, OneSampleStoresItsHourByTheRules) {
  for (const SampleCase &c : kSampleCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty chart, an empty log, no month-end file and a fresh state, so
    // nothing carries over from the case before.
    es.Chart().ClearES();
    log.Clear();
    QFile::remove(es.Folder + QLatin1String(kESEndOfMonthFile));
    es.State = ESState{};
    es.State.LastYear = c.last.y, es.State.LastMonth = c.last.mo, es.State.LastDay = c.last.d;
    es.State.LastHour = c.last.h;
    es.State.OldUp = c.oldUp, es.State.NewUp = c.newUp;
    es.State.OldDown = 50, es.State.NewDown = 60;
    es.Chart().SetHourES(0, 7, kMarker, kMarker);
    // Only same-day cases have a value already in the sample's hour slot.
    if (c.stored) es.Chart().SetHourES(0, c.sample.h + 1, c.stored, c.stored);
    const ESSample s = es.RecordErroredSeconds(At(c.sample));

    const int markerDay = c.markerDay;
    uint16_t up = 0, down = 0;
    if (markerDay >= 0) {
      es.Chart().GetHourES(markerDay, 7, up, down);
      EXPECT_EQ(up, kMarker) << "the earlier day's values did not move to day " << markerDay;
    } else {
      // A cleared history must lack the marker on every day from 0 to 100.
      for (int d = 0; d <= 100; ++d) {
        es.Chart().GetHourES(d, 7, up, down);
        EXPECT_NE(up, kMarker) << "the history was not cleared";
      }
    }
    es.Chart().GetHourES(0, c.sample.h + 1, up, down);
    EXPECT_EQ(up, c.expectUp);
    // When the history was cleared the sample is not stored and reports Up 0. When it was kept,
    // Stored is true even if 0 went into the slot.
    EXPECT_EQ(s.Up, markerDay >= 0 ? c.expectUp : 0);
    EXPECT_EQ(s.Stored, markerDay >= 0);
    if (*c.message) {
      EXPECT_TRUE(log.Text().contains(QLatin1String(c.message))) << log.Text().toStdString();
    } else {
      // Only the one case that expects the message may log it.
      EXPECT_FALSE(log.Text().contains(QStringLiteral("Impossible"))) << log.Text().toStdString();
    }
    // The sample becomes the base of the next.
    EXPECT_EQ(es.State.OldUp, c.newUp);
    EXPECT_EQ(es.State.OldDown, 60);
    EXPECT_EQ(es.State.LastDay, c.sample.d);
    EXPECT_EQ(es.State.LastHour, c.sample.h);
    // A month change leaves the finished month's history in the data folder.
    const bool monthChanged = c.last.mo != c.sample.mo || c.last.y != c.sample.y;
    EXPECT_EQ(QFile::exists(es.Folder + QLatin1String(kESEndOfMonthFile)), monthChanged);
  }
}

// A default state has no last date, so the first reading only becomes the base. The next one
// stores 5012 - 5000 = 12 up and 7003 - 7000 = 3 down.
TEST_F(ESHistoryTest, FirstSampleOnlySetsTheBase) {
  es.State.NewUp = 5000, es.State.NewDown = 7000;
  const ESSample s = es.RecordErroredSeconds(At({2024, 3, 5, 14, 10}));
  EXPECT_FALSE(s.Stored);
  EXPECT_EQ(es.State.OldUp, 5000);
  EXPECT_EQ(es.State.LastYear, 2024);
  es.State.NewUp = 5012, es.State.NewDown = 7003;
  const ESSample next = es.RecordErroredSeconds(At({2024, 3, 5, 14, 20}));
  EXPECT_TRUE(next.Stored);
  EXPECT_EQ(next.Up, 12);
  EXPECT_EQ(next.Down, 3);
  EXPECT_EQ(next.IncUp, 12);
}

TEST_F(ESHistoryTest, EndOfMonthCopyHoldsTheFinishedMonth) {
  es.State.LastYear = 2024, es.State.LastMonth = 3, es.State.LastDay = 31, es.State.LastHour = 22;
  es.Chart().SetHourES(0, 23, 321, 123);
  // The copy must be written before the days move: it still has 31 March at day 0, with 321/123 in
  // slot 23.
  es.RecordErroredSeconds(At({2024, 4, 1, 0, 0}));
  QFile copy(es.Folder + QLatin1String(kESEndOfMonthFile));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  TTraffic check(clock);
  ASSERT_TRUE(check.RestoreESText(copy.readAll()));
  uint16_t up = 0, down = 0;
  check.GetHourES(0, 23, up, down);
  EXPECT_EQ(up, 321);
  EXPECT_EQ(down, 123);
}

// Days of 23 and 25 hours: the clocks going forward skip an hour, going back repeat one.
TEST_F(ESHistoryTest, DaylightSavingDays) {
  // The zone must stay set for the whole loop. ReloadTimeZoneRules is called after TZ changes.
  const ScopedTimeZone london("Europe/London");
  ReloadTimeZoneRules();
  // 31 Mar 2024: 01:00 GMT becomes 02:00 BST.
  ASSERT_EQ(ToQDateTime(At({2024, 3, 31, 0, 59})).secsTo(ToQDateTime(At({2024, 3, 31, 2, 0}))), 60)
      << "the zone rules of Europe/London are missing (tzdata)";
  const struct {
    const char *what;
    Moment last, sample;
    uint16_t stored;
    uint16_t expectUp;
  } cases[] = {
      {"23-hour day: 00:xx then 02:xx is the next hour", {2024, 3, 31, 0, 0}, {2024, 3, 31, 2, 0}, 0, 30},
      {"23-hour day: 02:xx then 03:xx", {2024, 3, 31, 2, 0}, {2024, 3, 31, 3, 0}, 0, 30},
      {"23-hour day: 00:xx then 03:xx is later", {2024, 3, 31, 0, 0}, {2024, 3, 31, 3, 0}, 0, 0},
      {"25-hour day: 00:xx then 01:xx", {2024, 10, 27, 0, 0}, {2024, 10, 27, 1, 10}, 0, 30},
      {"25-hour day: the repeated 01:xx adds to the hour", {2024, 10, 27, 1, 0}, {2024, 10, 27, 1, 10}, 10, 40},
      {"25-hour day: 01:xx then 02:xx", {2024, 10, 27, 1, 0}, {2024, 10, 27, 2, 0}, 0, 30},
  };
  // On 31 March 01:xx does not exist, so 00:xx then 02:xx is consecutive and stores 30, while 00
  // to 03 skips a real hour and stores 0. On 27 October 01:xx occurs twice, so the second one
  // adds: 10 + 30 = 40.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    es.Chart().ClearES();
    es.State = ESState{};
    es.State.LastYear = c.last.y, es.State.LastMonth = c.last.mo, es.State.LastDay = c.last.d;
    es.State.LastHour = c.last.h;
    es.State.OldUp = 100, es.State.NewUp = 130;
    if (c.stored) es.Chart().SetHourES(0, c.sample.h + 1, c.stored, 0);
    es.RecordErroredSeconds(At(c.sample));
    uint16_t up = 0, down = 0;
    es.Chart().GetHourES(0, c.sample.h + 1, up, down);
    EXPECT_EQ(up, c.expectUp);
  }
}

// A clock set back behind the last stored hour (across an hour, a day, the start of a month
// or of a year) moves and clears nothing: the samples count into that hour, the step is said
// once, and when the clock has caught up the history goes on as before.
TEST_F(ESHistoryTest, AClockSetBackNeverMovesOrClearsTheHistory) {
  const struct {
    const char *what;
    Moment last, back;
  } cases[] = {
      {"an hour back", {2024, 3, 5, 14, 0}, {2024, 3, 5, 13, 50}},
      {"a day back", {2024, 3, 5, 0, 0}, {2024, 3, 4, 23, 59}},
      {"back across the start of a month", {2024, 3, 1, 0, 0}, {2024, 2, 28, 23, 59}},
      {"back across the start of a year", {2025, 1, 1, 0, 0}, {2024, 12, 31, 23, 59}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    es.Chart().ClearES();
    log.Clear();
    es.State = ESState{};
    es.State.LastYear = c.last.y, es.State.LastMonth = c.last.mo, es.State.LastDay = c.last.d;
    es.State.LastHour = c.last.h;
    // Equal counters mean there is no growth until the loop sets new readings.
    es.State.OldUp = es.State.NewUp = 100;
    es.Chart().SetHourES(0, c.last.h + 1, 10, 10);  // the last stored hour
    es.Chart().SetHourES(1, 7, kMarker, kMarker);    // a day before it

    // Two samples at the same earlier moment: 105 - 100 = 5 and 112 - 105 = 7 both go into the
    // last stored slot, 10 + 5 + 7 = 22, yet the message is logged only once.
    for (int64_t counter : {105, 112}) {
      es.State.NewUp = counter;
      es.RecordErroredSeconds(At(c.back));
    }
    uint16_t up = 0, down = 0;
    es.Chart().GetHourES(0, c.last.h + 1, up, down);
    EXPECT_EQ(up, 22) << "the growth goes into the last stored hour";
    es.Chart().GetHourES(1, 7, up, down);
    EXPECT_EQ(up, kMarker) << "an earlier day moved or was cleared";
    EXPECT_EQ(es.State.LastDay, c.last.d);
    EXPECT_EQ(es.State.LastHour, c.last.h);
    EXPECT_FALSE(QFile::exists(es.Folder + QLatin1String(kESEndOfMonthFile)));
    EXPECT_EQ(log.Text().count(QStringLiteral("The clock is behind the last errored seconds stored")), 1)
        << log.Text().toStdString();

    // The clock catches up: the next hour after the last stored one is stored as usual.
    es.State.NewUp = 130;
    // At minute 5 of the next hour the reading 130 - 112 = 18 goes to slot last.h + 2, and the
    // earlier day stays in place.
    es.RecordErroredSeconds(At({c.last.y, c.last.mo, c.last.d, c.last.h + 1, 5}));
    es.Chart().GetHourES(0, c.last.h + 2, up, down);
    EXPECT_EQ(up, 18);
    es.Chart().GetHourES(1, 7, up, down);
    EXPECT_EQ(up, kMarker);
  }
}

// ---- the history file ----

TEST_F(ESHistoryTest, SavedHistoryLoadsBackAndRetiresTheOldName) {
  // The first and last day/hour slots, day 0 hour 1 and day 100 hour 24, cover both ends of the
  // saved text.
  es.Chart().SetHourES(0, 1, 5, 6);
  es.Chart().SetHourES(100, 24, 3600, 1);
  // An empty file under the old name must be removed by Save.
  QFile old(es.Folder + QLatin1String(kOldESHistoryFile));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  ASSERT_TRUE(es.Save());
  EXPECT_FALSE(old.exists());
  ESHistory again(clock, log);
  again.Folder = es.Folder;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Chart().ESText(0), es.Chart().ESText(0));
}

TEST_F(ESHistoryTest, OldNameIsReadWhenTheNewOneIsMissing) {
  TTraffic source(clock);
  source.SetHourES(2, 13, 44, 55);
  QFile old(es.Folder + QLatin1String(kOldESHistoryFile));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Only the old name exists, so Load must fall back to it.
  old.write(source.ESText(45000));
  old.close();
  ASSERT_TRUE(es.Load());
  uint16_t up = 0, down = 0;
  es.Chart().GetHourES(2, 13, up, down);
  EXPECT_EQ(up, 44);
  EXPECT_EQ(down, 55);
}

// A history file that cannot be read at all is not called corrupted: the message says what
// is wrong, and the file is set aside whole all the same.
TEST_F(ESHistoryTest, AHistoryThatCannotBeReadSaysWhy) {
  TTraffic source(clock);
  source.SetHourES(0, 5, 9, 9);
  const QString path = es.Folder + QLatin1String(kESHistoryFile);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(source.ESText(45000));
  f.close();
  {
    // The permissions are restored at the end of this scope, before the set-aside copy is read.
    const test::ScopedUnreadable unreadable(path);
    EXPECT_FALSE(es.Load());
  }
  EXPECT_TRUE(log.Text().contains(QStringLiteral("File \"") + path + QStringLiteral("\" cannot be read: Permission denied")))
      << log.Text().toStdString();
  EXPECT_FALSE(log.Text().contains(QStringLiteral("may be corrupted")));
  // The file set aside must hold the bytes exactly as written.
  QFile aside(path + QStringLiteral(".bad"));
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), source.ESText(45000));
}

TEST_F(ESHistoryTest, UnreadableHistoryIsReportedSetAsideAndLeavesTheHistoryEmpty) {
  TTraffic source(clock);
  source.SetHourES(0, 5, 9, 9);
  const QByteArray good = source.ESText(45000);
  const struct {
    const char *what;
    QByteArray text;
  } cases[] = {
      {"empty", {}},
      {"truncated", good.left(good.size() / 2)},
      {"no date line", good.mid(good.indexOf('\n') + 1)},
      {"binary", QByteArray(3000, '\xff')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Wiping the folder removes the previous case's .bad file and history file.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    log.Clear();
    es.Chart().SetHourES(0, 5, 1, 1);
    const QString path = es.Folder + QLatin1String(kESHistoryFile);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.text);
    f.close();
    EXPECT_FALSE(es.Load());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("File \"") + path + QStringLiteral("\" may be corrupted. Unable to read.")))
        << log.Text().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(path + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), c.text);  // nothing lost
    uint16_t up = 0, down = 0;
    es.Chart().GetHourES(0, 5, up, down);
    EXPECT_EQ(up, 0);
  }
}

}  // namespace
}  // namespace quellar
