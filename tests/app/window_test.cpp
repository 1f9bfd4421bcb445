// The window's layout, what it shows of the engine, and its start and close rules.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QUrl>

#include "app/window/loginpages.h"
#include "charts/tonecharts.h"
#include "common/eventlog.h"
#include "services/alerts.h"
#include "settings/settingsfile.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

TEST_F(WindowTest, LayoutHasTheNamedControls) {
  EXPECT_EQ(window->objectName(), "MainForm");
  // The title is built by literal concatenation with the QUELLAR_VERSION macro, so it always
  // matches the build's version string.
  EXPECT_EQ(window->windowTitle(), "Quellar v" QUELLAR_VERSION);
  EXPECT_EQ(window->minimumSize(), QSize(500, 400));
  EXPECT_EQ(window->maximumSize(), QSize(3000, 2000));

  // Only the presence of each named control is checked here.
  for (const char *name :
       {"Toolbar1", "PageControl1", "Panel2", "Marginchart", "Speedchart1", "CRCchart", "FECchart", "SESchart",
        "StatsText", "StatsList", "Eventlist", "SaveLogButton", "SaveClearButton", "ClipButton2", "ClipButton3",
        "ClipButton11", "SaveStatsButton", "SaveTDStats", "MSnapButton",
        // the login pages
        "RouterBox", "IPedit", "PortEdit", "Nameedit", "Passwordedit", "RevealBox", "Secondstage", "Shellcommand",
        "Commandbox", "CustomPrefixEdit", "ThomBox", "IsHG622Box", "Annexm", "DisableSpecial", "ResetLoginButton",
        "SpecialLogin", "SRouterBox", "SIPEdit", "SPortEdit", "SCommandBox", "SCustomPrefixEdit", "SAnnexM",
        "InsertDelayBox", "DelayTimeEdit", "RevealBoxS", "Prompt1", "Prompt10", "Response1", "Response10"})
    EXPECT_NE(Find(QString::fromLatin1(name)), nullptr) << name;

  // Every page, caption and hint: window_tree_test.cpp.
}

// Several windows side by side: the line's name leads the caption once it is set, and the
// empty field shows what names the line meanwhile (here the configuration folder).
TEST_F(WindowTest, CaptionNamesTheLineOnceItIsSet) {
  auto *field = Find<QLineEdit>(QStringLiteral("LineNameEdit"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->placeholderText(), "config");
  field->setText(QStringLiteral("Büro Süd"));
  EXPECT_EQ(window->windowTitle(), "Büro Süd - Quellar v" QUELLAR_VERSION);
  // A name made only of spaces counts as unset, and the title drops the name prefix.
  settings.SetLineNameEdit(QStringLiteral("   "));
  EXPECT_EQ(window->windowTitle(), "Quellar v" QUELLAR_VERSION);
}

// Display values are keyed by object name, and the window writes each text into the label or text
// view with that name.
TEST_F(WindowTest, DisplayValuesShowInTheirControls) {
  window->show();
  DisplayValues &display = engine.Display();
  display.Set(QStringLiteral("Downspeed"), QStringLiteral("Down speed: 39999 kbps"));
  display.Set(QStringLiteral("StatsText"), QStringLiteral("line 1\nline 2"));
  EXPECT_EQ(LabelText(QStringLiteral("Downspeed")), "Down speed: 39999 kbps");
  EXPECT_EQ(Find<QPlainTextEdit>(QStringLiteral("StatsText"))->toPlainText(), "line 1\nline 2");

  // The window is shown first, since isVisible is false for any child of a hidden window whatever
  // its own flag.
  EXPECT_FALSE(Find(QStringLiteral("FailedLabel"))->isVisible());
  display.SetVisible(QStringLiteral("FailedLabel"), true);
  EXPECT_TRUE(Find(QStringLiteral("FailedLabel"))->isVisible());
}

TEST_F(WindowTest, PerTonePagesShowTheChartsAndRawOutputs) {
  window->show();
  const std::pair<const char *, const char *> pages[] = {
      {"TonesTab", "Bits"}, {"BitloadingTab", "Bitloading"}, {"BitswapTab", "Bitswaps per Tone"},
      {"SNRTab", "SNR per Tone"}, {"QLNTab", "QLN"}, {"HLogTab", "HLog"}, {"TelnetBitTab", "Bitloading"},
      {"TelnetSNRTab", "SNR"}, {"TelnetQLNTab", "QLN"}, {"TelnetHlogTab", "Hlog"}};
  for (auto [name, caption] : pages) {
    QWidget *page = Find(QString::fromLatin1(name));
    ASSERT_NE(page, nullptr) << name;
    auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
    ASSERT_NE(tabs, nullptr) << name;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), QLatin1String(caption)) << name;
  }
  for (const char *chart : {"Bitchart1", "Bitswapchart", "SNRchart", "QLNchart", "HLogchart"})
    EXPECT_NE(Find(QString::fromLatin1(chart)), nullptr) << chart;
  // The chart views paint the engine's charts at their own size.
  QWidget *bits = Find(QStringLiteral("Bitchart1"));
  // Brings the Bits page to the front and lets the events run, so the chart widget has its
  // laid-out size before widths are compared.
  qobject_cast<QTabWidget *>(Find(QStringLiteral("PageControl1")))->setCurrentWidget(Find(QStringLiteral("TonesTab")));
  QCoreApplication::processEvents();
  // The engine's chart takes the width of the widget that paints it.
  EXPECT_EQ(engine.PerToneCharts().Bitchart1.Width(), bits->width());
  EXPECT_FALSE(bits->grab().isNull());
  engine.Display().Set(QStringLiteral("BitsList"), QStringLiteral("Tone number Bit Allocation\n0 0"));
  EXPECT_EQ(Find<QPlainTextEdit>(QStringLiteral("BitsList"))->toPlainText(), "Tone number Bit Allocation\n0 0");
}

TEST_F(WindowTest, EventLogViewFollowsTheLogAndCopies) {
  EventLog &log = engine.Log();
  log.LogMessage(QStringLiteral("first"));
  log.LogMessage(QStringLiteral("second"));
  auto *view = Find<QPlainTextEdit>(QStringLiteral("Eventlist"));
  EXPECT_EQ(view->toPlainText(), log.Text());

  // The copy button puts the log's whole text on the system clipboard.
  Find<QAbstractButton>(QStringLiteral("ClipButton11"))->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), log.Text());

  // Clearing the log also empties the view.
  log.Clear();
  EXPECT_TRUE(view->toPlainText().isEmpty());
}

// A sample that is still out: Start, Pause and Stop follow the cycle, the login pages lock,
// and a close waits for the sample, asking only once.
TEST_F(WindowTest, RecordingStateAndCloseDuringASample) {
  settings.SetIPedit(QStringLiteral("192.168.1.1"));
  settings.SetCommandbox(kToolXdslcmd);
  std::function<void(SessionOutcome)> finish;
  // The starter keeps the done callback without calling it, so the sample stays out until the test
  // calls finish.
  engine.Cycle().SetSessionStarter([&](int, std::function<void(SessionOutcome)> done) { finish = std::move(done); });
  window->show();

  window->StartButtonClick();
  ASSERT_TRUE(finish);
  EXPECT_FALSE(Find(QStringLiteral("StartButton"))->isEnabled());
  EXPECT_TRUE(Find(QStringLiteral("Pausebutton"))->isEnabled());
  EXPECT_TRUE(Find(QStringLiteral("Stopbutton"))->isEnabled());
  // The start time comes from the fixture's fixed clock, which makes the text predictable.
  EXPECT_EQ(LabelText(QStringLiteral("StartDateTime")), "Recording started 05 Mar 2024 14:07:09");
  EXPECT_TRUE(window->Login().Locked());
  EXPECT_FALSE(Find(QStringLiteral("LoginFields"))->isEnabled());
  EXPECT_EQ(LabelText(QStringLiteral("LockNotice")), app::kLockNoticeText);

  // While the sample is out, the close is refused after one question, and the activity light reads
  // "Closing...".
  EXPECT_FALSE(window->close());
  EXPECT_EQ(questions, QStringList{"Close program|Do you want to close the program?"});
  EXPECT_EQ(LabelText(QStringLiteral("Activitylight")), "Closing...");
  EXPECT_EQ(shutdowns, 0);

  // Finishing the sample completes the held close with one shutdown, no second question, and the
  // window hidden.
  finish(SessionOutcome{});
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(questions.size(), 1);
  EXPECT_FALSE(window->isVisible());
}

// One close scenario: the confirm and minimise options, the answer given to the question, whether
// the close came from the tray, the expected shutdown and the number of questions expected.
struct CloseCase {
  const char *what;
  bool confirm;
  bool minimiseOnClose;
  bool answer;
  bool fromTray;  // the tray's "Quit" instead of the window's close
  bool shutDown;
  int questions;
};

TEST_F(WindowTest, CloseFollowsConfirmationAndMinimiseOptions) {
  // Worked case "refused": confirmation is on and the answer is no, giving one question and no
  // shutdown. The tray's Quit never asks and shuts down even when close minimises.
  const CloseCase cases[] = {
      {"confirmed", true, false, true, false, true, 1},
      {"refused", true, false, false, false, false, 1},
      {"no confirmation", false, false, false, false, true, 0},
      {"close minimises", false, true, false, false, false, 0},
      {"tray quit while close minimises", false, true, false, true, true, 0},
      {"tray quit asks nothing", true, false, false, true, true, 0},
  };
  for (const CloseCase &c : cases) {
    // Each case gets a fresh window, so the options, dialog hook and ShutDown connection are set
    // again. Replacing the unique_ptr destroys the previous window.
    window = std::make_unique<app::MainWindow>(engine);
    window->Options.ConfirmCloseBox = c.confirm;
    window->Options.MinimiseoncloseBox = c.minimiseOnClose;
    window->Dialogs.Confirm = [this](const QString &title, const QString &) {
      questions << title;
      return answer;
    };
    QObject::connect(window.get(), &app::MainWindow::ShutDown, [this] { ++shutdowns; });
    questions.clear();
    shutdowns = 0;
    answer = c.answer;
    window->show();

    if (c.fromTray)
      window->ExitbuttonClick(true);
    else
      window->close();
    EXPECT_EQ(shutdowns, c.shutDown ? 1 : 0) << c.what;
    EXPECT_EQ(questions.size(), c.questions) << c.what;
    // The window ends minimised only when close minimises and the close came from the window
    // itself.
    EXPECT_EQ(window->isMinimized(), c.minimiseOnClose && !c.fromTray) << c.what;
  }
}

// Closing the window ends the engine: what changed during the run is in the settings file.
TEST_F(WindowTest, CloseShutsTheEngineDownAndSavesTheSettings) {
  // With confirmation off and nothing out, close returns true at once.
  window->Options.ConfirmCloseBox = false;
  window->show();
  settings.SetSampleRateEdit(37);
  ASSERT_TRUE(window->close());
  EXPECT_EQ(shutdowns, 1);
  // The settings are read back from the file into a fresh Settings object, proving the change
  // reached disk. The scratch log only takes the load's messages.
  EventLog scratch;
  Settings saved(engine.ResolvedConfigDir());
  LoadSettings(saved, engine.SettingsFilePath(), scratch);
  EXPECT_EQ(saved.SampleRateEdit(), 37);
}

// Without a tray a minimised window must stay reachable: "Minimise to system tray" then
// leaves it minimised instead of hiding it.
// A "Before closing down" command holds the close until its session is over (here the modem
// refuses the connection at once), then the window closes and everything is saved.
TEST_F(WindowTest, CloseWaitsForTheBeforeClosingDownSession) {
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  window->Options.ConfirmCloseBox = false;
  window->show();
  settings.SetIPedit(QStringLiteral("127.0.0.1"));
  settings.SetPortEdit(QString::number(port));
  settings.SetCommandbox(6);  // xdslcmd
  settings.SetCommandEdit1(QStringLiteral("atclose"));
  // The fourth box of command 1 is set, and with it the engine reports that a closing run is
  // wanted.
  settings.SetCommandInclude1(QStringLiteral("000100"));
  ASSERT_TRUE(engine.WantsClosingRun());
  EXPECT_FALSE(window->close());
  EXPECT_EQ(engine.Display().Text(QStringLiteral("Activitylight")), "Custom command...");
  EXPECT_FALSE(window->close()) << "a second close while the session is out changes nothing";
  // The refused connection is reported asynchronously, so the test waits for the one shutdown.
  ASSERT_TRUE(WaitUntil([this] { return shutdowns == 1; }));
  EXPECT_FALSE(window->isVisible());
  EventLog scratch;
  Settings saved(engine.ResolvedConfigDir());
  LoadSettings(saved, engine.SettingsFilePath(), scratch);
  EXPECT_EQ(saved.CommandEdit1(), "atclose");
}

// An alert mail still out holds the close until it is done or its time-out has passed;
// what became of it is in the event log.
TEST_F(WindowTest, CloseWaitsForTheAlertMailsStillOut) {
  // The server accepts the connection but never answers. The mail therefore stays out until its
  // time-out or the close.
  QTcpServer silent;  // takes the connection and never says a word
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  window->Options.ConfirmCloseBox = false;
  window->show();
  settings.SetSMTPServerEdit(QStringLiteral("127.0.0.1"));
  settings.SetSMTPPortEdit(QString::number(silent.serverPort()));
  settings.SetEmailAddressEdit(QStringLiteral("me@example.net"));
  settings.SetEmailFromEdit(QStringLiteral("quellar@example.net"));
  // A short time-out keeps the wait brief.
  engine.AlertService().MailTimeoutMs = 1500;
  engine.AlertService().TestButtonClick();
  ASSERT_EQ(engine.AlertService().MailsOut(), 1);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(shutdowns, 0);
  ASSERT_TRUE(WaitUntil([this] { return shutdowns == 1; }));
  EXPECT_FALSE(window->isVisible());
  const QString log = engine.Log().Text();
  // Either message is accepted: which one appears depends on whether the login failure or the
  // close comes first.
  EXPECT_TRUE(log.contains(QStringLiteral("Email alert failed (unable to login to SMTP server)")) ||
              log.contains(QStringLiteral("Email alert not sent (the program closed before the mail server answered): "
                                          "\"Alert: Test alert\"")))
      << log.toStdString();
}

TEST_F(WindowTest, StartupTimersAutostartAndKeepAWindowWithoutTray) {
  settings.SetIPedit(QStringLiteral("192.168.1.1"));
  settings.SetCommandbox(kToolXdslcmd);
  // Every session completes at once, so the autostart reaches Recording immediately.
  engine.Cycle().SetSessionStarter([](int, std::function<void(SessionOutcome)> done) { done(SessionOutcome{}); });
  window->Options.MinimisetotrayBox = true;
  window->Start({app::StartState::Minimised, true});
  // With no tray available, the minimise-to-tray option leaves the window minimised instead of
  // hiding it.
  ASSERT_EQ(window->Tray(), nullptr);
  EXPECT_TRUE(window->isMinimized());

  // The first timer restores the window without starting to record. The second starts recording.
  window->Timer4Timer();
  EXPECT_FALSE(window->isHidden());
  EXPECT_EQ(engine.Cycle().State(), RecordingState::NotRecording);
  window->Timer5Timer();
  EXPECT_EQ(engine.Cycle().State(), RecordingState::Recording);
}

// "Help" opens the update site's home page, or without one the user's guide that ships with
// the program (in this build: the source tree's).
TEST_F(WindowTest, HelpOpensTheSiteOrTheGuideInstalledWithTheProgram) {
  QList<QUrl> opened;
  bool opens = true;
  // The URL opener is replaced. The opens flag sets what it reports back, and every URL it gets is
  // kept for checking.
  window->Dialogs.OpenUrl = [&](const QUrl &url) {
    opened << url;
    return opens;
  };
  auto *help = Find<QAbstractButton>(QStringLiteral("Helpbutton"));
  // With no update site set, Help opens the README file as a local file, and no message appears.
  settings.SetUpdateSiteEdit(QString());
  help->click();
  ASSERT_EQ(opened.size(), 1);
  ASSERT_TRUE(opened[0].isLocalFile());
  EXPECT_TRUE(opened[0].toLocalFile().endsWith(u"/README.md"));
  QFile guide(opened[0].toLocalFile());
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  EXPECT_TRUE(guide.readLine().startsWith("# Quellar"));
  EXPECT_TRUE(messages.isEmpty());

  settings.SetUpdateSiteEdit(QStringLiteral("https://updates.example/"));
  Find<QAbstractButton>(QStringLiteral("WebsiteButton"))->click();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://updates.example/")));
  // When the opener reports failure, the user gets the message about the website.
  opens = false;
  help->click();
  EXPECT_EQ(messages.value(0), "Unable to contact website. Internet connection down?");
}

TEST_F(WindowTest, HomePageIsTheLoginPageInForceUntilItHasAnAddress) {
  const auto current = [this](const char *tabs) {
    return Find<QTabWidget>(QString::fromLatin1(tabs))->currentWidget()->objectName();
  };
  // Before any address is set, the home page is the login page inside the configuration pages.
  window->ShowHomePage();
  EXPECT_EQ(current("PageControl1"), "ConfigurationTab");
  EXPECT_EQ(current("ConfigurationTabPages"), "TabSheet1");
  EXPECT_EQ(current("TabSheet1Pages"), "LoginTab");

  // With special login on, the home page moves to the special login page.
  settings.SetSpecialLogin(true);
  window->ShowHomePage();
  EXPECT_EQ(current("TabSheet1Pages"), "SpecialTab");

  // Once the special login has an address, the home page becomes the SNRM graph.
  settings.SetSIPEdit(QStringLiteral("192.168.1.1"));
  window->ShowHomePage();
  EXPECT_EQ(current("PageControl1"), "SNRTabSheet");
  EXPECT_EQ(current("SNRTabSheetPages"), "SNRMTab");
}

}  // namespace
}  // namespace quellar::test
