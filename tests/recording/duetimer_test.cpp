// The one timer of the engine's moments: what it runs, in which order, when it sleeps, and
// that a moment which does not move is never asked for in a busy loop.

#include "recording/duetimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace quellar {
namespace {

QDateTime At(int h, int m, int s) { return QDateTime(QDate(2024, 3, 5), QTime(h, m, s)); }

TEST(DueTimer, RunsWhatIsDueInOrderAndSleepsWhileNothingIs) {
  ManualClock clock(At(12, 0, 0));
  DueTimer timer(clock);
  std::optional<DateTime> a = ToDateTime(At(12, 0, 30)), b = ToDateTime(At(12, 0, 10));
  QStringList ran;
  timer.Add([&] { return a; }, [&] { ran << "a", a = ToDateTime(clock.Now().addSecs(30)); });
  timer.Add([&] { return b; }, [&] { ran << "b", b.reset(); });
  EXPECT_EQ(FormatDateTime(*timer.NextDue()), "05 Mar 2024 12:00:10");

  timer.RunDue();  // 12:00:00: nothing is due yet
  EXPECT_TRUE(ran.isEmpty());
  clock.Set(At(12, 0, 30));  // both are due: in the order added
  timer.RunDue();
  EXPECT_EQ(ran, (QStringList{"a", "b"}));
  EXPECT_EQ(FormatDateTime(*timer.NextDue()), "05 Mar 2024 12:01:00");

  a.reset();
  timer.RunDue();
  EXPECT_FALSE(timer.NextDue());
  EXPECT_FALSE(timer.Armed());  // no timer at all while nothing waits
  timer.Stop();
}

// The real timer fires at the moment a test clock is moved to, and a source whose moment stays
// "now" after its work is asked again a second later rather than at once.
TEST(DueTimer, FiresWhenTheClockReachesAMomentAndNeverSpins) {
  ManualClock clock(At(12, 0, 0));
  DueTimer timer(clock);
  int runs = 0;
  const DateTime stuck = ToDateTime(At(12, 0, 5));
  timer.Add([&] { return std::optional(stuck); }, [&] { ++runs; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(timer.Armed());
  clock.Set(At(12, 0, 5));  // the clock's move re-arms the timer for now
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_GE(runs, 1);
  EXPECT_LE(runs, 3);  // once at once, then at most once a second
  EXPECT_EQ(timer.Wakeups(), runs);
  timer.Stop();
  EXPECT_FALSE(timer.NextDue());
}

}  // namespace
}  // namespace quellar
