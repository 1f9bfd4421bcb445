// The engine's moments in virtual time: the clock jumps from one moment the engine waits for
// to the next, and each thing happens exactly at its own moment (a sample, a scheduled
// snapshot, the new day of the error averages, a tweak's progress and the resume after it);
// between them nothing is due, so the running program sleeps.

#include <gtest/gtest.h>

#include <QDirIterator>

#include "history/erroraverages.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "recording/linetweaks.h"

namespace quellar {
namespace {

QStringList Stamps(const QList<QDateTime> &moments) {
  QStringList out;
  for (const QDateTime &m : moments) out << m.toString(QStringLiteral("dd HH:mm:ss"));
  return out;
}

bool SnapshotTaken(const QString &dir, const QString &name) {
  QDirIterator it(dir, {name + QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext();
}

TEST(EngineSchedule, SnapshotAndNewDayComeAtTheirMomentsAndNothingElseWakes) {
  EngineRig rig({}, [](Settings &s) {
    s.SetSampleRateEdit(600);
    s.SetSnapshotTiming(SnapTiming::FirstAtTime);
    s.SetSnapshotHours(23);
    s.SetSnapshotMinutes(30);
    s.SetTimepersnapshotEdit(24);
    s.SetSNRsnap(true);
  });
  rig.SetClock(QDateTime(QDate(2024, 3, 5), QTime(23, 0, 7)));
  ASSERT_TRUE(rig.Start());

  QList<QDateTime> moments;
  bool snapshotAtItsMoment = false, newDayAtMidnight = false;
  while (rig.Now() < QDateTime(QDate(2024, 3, 6), QTime(0, 10, 7))) {
    const bool before = SnapshotTaken(rig.Dir(), QStringLiteral("SNRMargin-2024-03-05-23.30.00"));
    const DateTime today = rig.E().Errors().Days.Today;
    moments << rig.RunToNextDue();
    ASSERT_TRUE(moments.last().isValid());
    if (!before && SnapshotTaken(rig.Dir(), QStringLiteral("SNRMargin-2024-03-05-23.30.00")))
      snapshotAtItsMoment = moments.last().time() == QTime(23, 30, 0);
    if (rig.E().Errors().Days.Today != today)
      newDayAtMidnight = moments.last() == QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0));
  }
  EXPECT_EQ(Stamps(moments), (QStringList{"05 23:10:07", "05 23:20:07", "05 23:30:00", "05 23:30:07", "05 23:40:07",
                                          "05 23:50:07", "06 00:00:00", "06 00:00:07", "06 00:10:07"}));
  EXPECT_TRUE(snapshotAtItsMoment);
  EXPECT_TRUE(newDayAtMidnight);
  EXPECT_EQ(rig.E().Cycle().ProcessedSamples(), 8);
}

TEST(EngineSchedule, ATweakShowsItsProgressEachSecondAndResumesRecordingAMinuteOn) {
  EngineRig rig({}, [](Settings &s) { s.SetSampleRateEdit(600); });
  ASSERT_TRUE(rig.Start());
  TweakChoices custom;
  custom.CustomBox = true;
  custom.CustomEdit = QStringLiteral("xdslcmd configure --bitswap on");
  rig.E().Tweaks().SetChoices(custom);
  const QDateTime applied = rig.Now();
  rig.E().Tweaks().ApplyButtonClick();
  ASSERT_TRUE(WaitFor([&] { return rig.E().Tweaks().State() == TweakState::Settling; }));
  EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Paused);

  int progressSteps = 0;
  while (rig.E().Tweaks().State() != TweakState::Idle) {
    const QDateTime at = rig.RunToNextDue();
    ASSERT_TRUE(at.isValid());
    ++progressSteps;
    EXPECT_EQ(rig.E().Display().Text(QStringLiteral("ProgressBar2")).toInt(), applied.secsTo(at));
  }
  EXPECT_EQ(rig.Now(), applied.addSecs(LineTweaks::kSettleSeconds));
  EXPECT_EQ(progressSteps, LineTweaks::kSettleSeconds);
  EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Recording);
}

}  // namespace
}  // namespace quellar
