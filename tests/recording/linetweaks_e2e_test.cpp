// Line tweaks through the whole Engine against the modem simulator, which writes down every
// line it receives: the exact command the modem gets for the page's choices, recording paused
// around the tweak and resumed a minute later (on the engine's clock), and a custom command
// with a line break never reaching the modem.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/displayvalues.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "recording/linetweaks.h"

namespace quellar {
namespace {

// A rig whose simulator keeps a log of the commands it received.
class TweakRig {
 public:
  explicit TweakRig(const std::function<void(Settings &)> &more = {})
      : log_(logDir_.path() + QStringLiteral("/commands.log")),
        rig_({"--command-log", log_}, [&](Settings &s) {
          s.SetSampleRateEdit(30);
          if (more) more(s);
        }) {}

  EngineRig &Rig() { return rig_; }
  Engine &E() { return rig_.E(); }
  LineTweaks &T() { return rig_.E().Tweaks(); }
  QString Shown(const char *name) { return E().Display().Text(QString::fromLatin1(name)); }
  bool Visible(const char *name) { return E().Display().Visible(QString::fromLatin1(name)); }

  // The lines the modem received since the last call, without the session's "exit".
  QStringList NewCommands() {
    QFile f(log_);
    QStringList lines;
    if (f.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QStringList fresh = lines.mid(seen_);
    seen_ = int(lines.size());
    fresh.removeIf([](const QString &l) { return l == u"exit" || l == u"logout" || l == u"quit"; });
    return fresh;
  }
  // The statistics session of a Start leaves its commands in the log: forget them.
  void ForgetCommands() { NewCommands(); }

  // Apply, then wait until the session has come back (the tweak settles or has ended).
  bool ApplyAndAwaitSession() {
    T().ApplyButtonClick();
    return WaitFor([this] { return T().State() != TweakState::Session && T().State() != TweakState::WaitingForSample; });
  }
  // The settling minute passes on the engine's clock; the next tick of the progress timer ends it.
  bool Settle() {
    rig_.Advance(LineTweaks::kSettleSeconds);
    return WaitFor([this] { return T().State() == TweakState::Idle; });
  }

 private:
  QTemporaryDir logDir_;
  QString log_;
  EngineRig rig_;
  int seen_ = 0;
};

TweakChoices Choices(int position, bool snrm, std::array<int, 6> toggle, std::array<bool, 6> include) {
  TweakChoices c;
  c.SNRMbar = position;
  c.DoSNRM = snrm;
  c.Toggle = toggle;
  c.Include = include;
  return c;
}

TEST(LineTweaksEndToEnd, TheModemReceivesExactlyTheCommandOfThePagesChoices) {
  TweakRig r;
  TweakChoices custom;
  custom.CustomBox = true;
  custom.CustomEdit = QStringLiteral("xdslcmd configure --snr 90 --bitswap on");
  struct Case {
    const char *what;
    std::function<void(Settings &)> login;
    TweakChoices choices;
    const char *received;
  } cases[] = {
      {"Annex M, offset at 0 dB, bit swap off", [](Settings &s) { s.SetAnnexm(true); },
       Choices(0, true, {1, 0, 0, 0, 0, 0}, {true}), "xdslcmd configure --mod m --snr 100 --bitswap off"},
      {"+6 dB with sra on and trellis off", [](Settings &s) { s.SetAnnexm(false); },
       Choices(60, true, {0, 0, 0, 0, 0, 1}, {false, false, false, false, true, true}),
       "xdslcmd configure --snr 200 --sra on --trellis off"},
      {"-15 dB and every option", {}, Choices(-150, true, {1, 0, 1, 0, 1, 0}, {true, true, true, true, true, true}),
       "xdslcmd configure --snr 65386 --bitswap off --CoMinMgn on --i24k off --sesdrop on --sra off --trellis on"},
      {"another tool", [](Settings &s) { s.SetCommandbox(7); }, Choices(-60, true, {}, {}),
       "xdslctl configure --snr 1"},
      {"a custom prefix", [](Settings &s) {
         s.SetCommandbox(kToolCustom);
         s.SetCustomPrefixEdit(QStringLiteral("/usr/sbin/xdslcmd"));
       },
       Choices(0, false, {0, 0, 1, 0, 0, 0}, {false, false, true}), "/usr/sbin/xdslcmd configure --i24k off"},
      {"the custom CLI command as typed", {}, custom, "xdslcmd configure --snr 90 --bitswap on"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.login) c.login(r.E().Config());
    r.T().SetChoices(c.choices);
    ASSERT_TRUE(r.ApplyAndAwaitSession()) << r.E().Log().Text().toStdString();
    EXPECT_EQ(r.T().State(), TweakState::Settling) << r.Shown("FailLabel").toStdString();
    EXPECT_EQ(r.NewCommands(), QStringList{QString::fromLatin1(c.received)});
    ASSERT_TRUE(r.Settle());
    EXPECT_TRUE(r.Visible("SuccessLabel"));
  }
  // Each Apply was logged, and each successful tweak counted as a resync.
  EXPECT_EQ(CountEnding(r.E().Log().Lines(), QStringLiteral("Advanced tweak command sent")), int(std::size(cases)));
  EXPECT_EQ(r.E().Cycle().ResyncCount(), int(std::size(cases)));
}

TEST(LineTweaksEndToEnd, RecordingPausesForTheTweakAndResumesAMinuteAfterIt) {
  TweakRig r;
  ASSERT_TRUE(r.Rig().Start());
  r.ForgetCommands();
  r.T().SetChoices(Choices(30, true, {}, {}));
  ASSERT_TRUE(r.ApplyAndAwaitSession());
  ASSERT_EQ(r.T().State(), TweakState::Settling);
  EXPECT_EQ(r.NewCommands(), QStringList{"xdslcmd configure --snr 150"});  // no statistics behind it

  // The line retrains: recording waits, and no button may start it meanwhile.
  EXPECT_EQ(r.E().Cycle().State(), RecordingState::Paused);
  EXPECT_FALSE(r.E().Cycle().Display().StartEnabled);
  EXPECT_FALSE(r.E().Cycle().Display().PauseEnabled);
  EXPECT_TRUE(r.Visible("WaitLabel1"));
  EXPECT_TRUE(r.Visible("ProgressBar2"));
  r.E().Cycle().StartButtonClick();
  EXPECT_EQ(r.E().Cycle().State(), RecordingState::Paused);

  r.Rig().Advance(30);
  ASSERT_TRUE(WaitFor([&] { return r.Shown("ProgressBar2") == u"30"; }));
  EXPECT_EQ(r.E().Cycle().State(), RecordingState::Paused);  // half a minute is not enough

  r.Rig().Advance(30);
  ASSERT_TRUE(WaitFor([&] { return r.E().Cycle().State() == RecordingState::Recording; }));
  EXPECT_EQ(r.T().State(), TweakState::Idle);
  EXPECT_TRUE(r.Visible("SuccessLabel"));
  EXPECT_FALSE(r.Visible("WaitLabel1"));
  EXPECT_FALSE(r.Visible("ProgressBar2"));
  EXPECT_EQ(r.E().Cycle().ResyncCount(), 1);

  // In the event log: sent, paused, then resumed, in that order.
  const QStringList log = r.E().Log().Lines();
  const auto at = [&](const char *text) {
    for (int i = 0; i < log.size(); ++i)
      if (log[i].endsWith(QLatin1String(text))) return i;
    return -1;
  };
  EXPECT_LT(at("Advanced tweak command sent"), at("Recording paused"));
  EXPECT_LT(at("Recording paused"), at("Recording resumed"));
  EXPECT_GE(at("Advanced tweak command sent"), 0);
  // The resumed recording samples again.
  ASSERT_TRUE(r.Rig().Tick(30));
  EXPECT_EQ(r.Rig().LastResult(), ev::None);
}

// Apply during a sample waits for it: the tweak follows when the sample ends, or gives up
// when it has not ended 30 seconds after Apply.
TEST(LineTweaksEndToEnd, ApplyDuringASampleWaitsForItAtMostThirtySeconds) {
  struct Case {
    const char *what;
    int advance;  // seconds moved on the engine's clock while the sample is out
    bool tweakRuns;
  } cases[] = {{"the sample ends", 0, true}, {"the sample outlasts the wait", 30, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("commands.log"));
    // A slow modem: each sample takes seconds.
    EngineRig rig({"--fault", "slow", "--chunk-delay-ms", "20", "--command-log", log}, [](Settings &s) {
      s.SetSampleRateEdit(30);
      s.SetDoBitloading(false);
    });
    rig.E().Tweaks().SetChoices(Choices(0, false, {1}, {true}));
    rig.E().Cycle().StartButtonClick();
    ASSERT_TRUE(rig.E().Cycle().SampleInProgress());
    rig.E().Tweaks().ApplyButtonClick();
    ASSERT_EQ(rig.E().Tweaks().State(), TweakState::WaitingForSample);
    EXPECT_FALSE(rig.E().Cycle().Display().PauseEnabled);
    rig.Advance(c.advance);
    ASSERT_TRUE(WaitFor([&] {
      return rig.E().Tweaks().State() != TweakState::WaitingForSample;
    })) << rig.E().Log().Text().toStdString();
    if (c.tweakRuns) {
      EXPECT_FALSE(rig.E().Log().Text().contains("Modem/router failed to respond"));
      ASSERT_TRUE(WaitFor([&] { return rig.E().Tweaks().State() == TweakState::Settling; }));
      QFile f(log);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.readAll().contains("xdslcmd configure --bitswap off\n"));
      EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Paused);
    } else {
      EXPECT_EQ(rig.E().Tweaks().State(), TweakState::Idle);
      EXPECT_TRUE(rig.E().Log().Text().contains("Modem/router failed to respond"));
      EXPECT_EQ(rig.E().Display().Text(QStringLiteral("FailLabel")), "Modem/router failed to respond within 30 seconds");
      // Recording was never paused: its buttons come back as it is.
      EXPECT_EQ(rig.E().Cycle().State(), RecordingState::Recording);
      EXPECT_TRUE(rig.E().Cycle().Display().StopEnabled);
      EXPECT_FALSE(rig.E().Cycle().Display().StartEnabled);
    }
  }
}

TEST(LineTweaksEndToEnd, AStopDuringTheMinuteKeepsRecordingStopped) {
  TweakRig r;
  ASSERT_TRUE(r.Rig().Start());
  r.T().SetChoices(Choices(0, false, {}, {true}));
  ASSERT_TRUE(r.ApplyAndAwaitSession());
  ASSERT_EQ(r.T().State(), TweakState::Settling);
  r.E().Cycle().StopButtonClick();  // the program's end, say (the buttons are off meanwhile)
  EXPECT_EQ(r.E().Cycle().State(), RecordingState::NotRecording);
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.E().Cycle().State(), RecordingState::NotRecording);
  EXPECT_TRUE(r.E().Cycle().Display().StartEnabled);
  EXPECT_EQ(CountEnding(r.E().Log().Lines(), QStringLiteral("Recording resumed")), 0);
}

TEST(LineTweaksEndToEnd, RefusalsSendNothing) {
  TweakRig r;
  const auto customCommand = [](const QString &text) {
    TweakChoices c;
    c.CustomBox = true;
    c.CustomEdit = text;
    return c;
  };
  struct Case {
    const char *what;
    TweakChoices choices;
    const char *failLabel;
  } cases[] = {
      {"a line break in the custom command", customCommand(QStringLiteral("xdslcmd configure --snr 90\nreboot")),
       "The custom CLI command must be a single line: line breaks are not allowed"},
      {"a carriage return in the custom command", customCommand(QStringLiteral("xdslcmd configure\rreboot")),
       "The custom CLI command must be a single line: line breaks are not allowed"},
      {"an empty custom command", customCommand(QString()), "No custom CLI command has been entered"},
      {"nothing built yet", TweakChoices{}, "No options have been set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    r.T().SetChoices(c.choices);
    r.T().ApplyButtonClick();
    EXPECT_EQ(r.T().State(), TweakState::Idle);
    EXPECT_TRUE(r.Visible("FailLabel"));
    EXPECT_EQ(r.Shown("FailLabel"), QString::fromLatin1(c.failLabel));
  }
  // Choices built, none included.
  r.T().SetChoices(Choices(0, false, {1}, {}));
  r.T().ApplyButtonClick();
  EXPECT_EQ(r.Shown("FailLabel"), "No options have been included");
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.NewCommands().isEmpty());
  EXPECT_EQ(CountEnding(r.E().Log().Lines(), QStringLiteral("Advanced tweak command sent")), 0);
}

}  // namespace
}  // namespace quellar
