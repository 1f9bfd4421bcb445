// Start-up words and options, and the one-copy-per-user lock.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/window/startup.h"
#include "common/singleinstance.h"

namespace quellar::test {
namespace {

using app::PlanStartup;
using app::StartState;

// A case's options give the state and recording only when no words are passed. Any word, even an
// unknown one such as "something", drops them: {true, false, true} alone gives Minimised with
// recording, but Normal without it once that word is added. Words match in any case and in both
// spellings, and with both MAXIMISED and minimised the plan is Maximised.
TEST(StartupPlan, WordsOverrideTheOptions) {
  struct Case {
    QStringList words;
    app::StartupOptions options;
    StartState state;
    bool startRecording;
  };
  const Case cases[] = {
      {{}, {}, StartState::Normal, false},
      {{}, {true, false, true}, StartState::Minimised, true},
      {{}, {false, true, false}, StartState::Maximised, false},
      {{"Minimized"}, {false, true, true}, StartState::Minimised, false},
      {{"MAXIMISED", "minimised"}, {}, StartState::Maximised, false},
      {{"startrecording"}, {true, false, false}, StartState::Normal, true},
      {{"StartRecording", "minimized"}, {}, StartState::Minimised, true},
      {{"something"}, {true, false, true}, StartState::Normal, false},
  };
  for (const Case &c : cases) {
    const app::StartupPlan plan = PlanStartup(c.words, c.options);
    EXPECT_EQ(plan.State, c.state) << c.words.join(u' ').toStdString();
    EXPECT_EQ(plan.StartRecording, c.startRecording) << c.words.join(u' ').toStdString();
  }
}

TEST(StartupPlan, RestoreBoundsTakeAStoredSizeOnlyAbove100) {
  // A stored 100 x 100 is not above 100, so the default size 862 x 628 is used at the stored
  // position; 1024 x 101 is kept.
  EXPECT_EQ(app::RestoreBounds(200, 210, 100, 100), QRect(200, 210, 862, 628));
  EXPECT_EQ(app::RestoreBounds(10, 20, 1024, 101), QRect(10, 20, 1024, 101));
}

TEST(SingleInstance, ASecondHolderIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  const QString path = SingleInstance::LockPath(dir.path() + QStringLiteral("/config/"));
  {
    // first lives only in this block, so its lock is released before later tries again.
    SingleInstance first(path);
    ASSERT_TRUE(first.Acquire());
    SingleInstance second(path);
    EXPECT_FALSE(second.Acquire());
    // A refusal because another copy holds the lock is not an error, so Error() stays empty.
    EXPECT_TRUE(second.Error().isEmpty());
  }
  SingleInstance later(path);
  EXPECT_TRUE(later.Acquire());
}

// A copy that crashed leaves its lock behind; the next start takes it over.
TEST(SingleInstance, TheLockOfADeadCopyIsTakenOver) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("quellar.lock"));
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("2147483646\nquellar\n\n");
  stale.close();
  SingleInstance instance(path);
  EXPECT_TRUE(instance.Acquire());
}

TEST(SingleInstance, AFolderThatCannotBeMadeIsAnErrorNotAnotherCopy) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("plain-file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The config folder would have to sit inside a plain file, so it cannot be made; Acquire() fails
  // and, unlike a refusal, Error() is set.
  SingleInstance instance(SingleInstance::LockPath(file.fileName() + QStringLiteral("/config/")));
  EXPECT_FALSE(instance.Acquire());
  EXPECT_FALSE(instance.Error().isEmpty());
}

}  // namespace
}  // namespace quellar::test
