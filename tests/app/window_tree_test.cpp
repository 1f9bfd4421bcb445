// The whole page tree of the window (every page under its parent, with its caption, in its
// place), the controls' captions and hints, the strips below the graphs and text views, and
// what the copy buttons put on the clipboard.
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>

#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "traffic/trafficaccount.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// One expected page: the object name used to find its widget, the caption its tab must show, and
// the page whose tab set must hold it. The first test reads the rows of kPages in sequence, so the
// order of the rows is itself part of what is checked.
struct PageRow {
  const char *parent;  // the page holding its page set; null: the main page set
  // page is looked up by object name through Find. caption is compared with the text of the tab
  // that holds that page in its QTabWidget.
  const char *page, *caption;
};
// In the order the user sees them, set by set.
constexpr PageRow kPages[] = {
    {nullptr, "SNRTabSheet", "SNR"},
    {"SNRTabSheet", "SNRMTab", "SNR Margin"},
    {"SNRTabSheet", "SNRTab", "SNR per Tone"},
    {nullptr, "SNRMperbandTab", "SNRM per Band"},
    {"SNRMperbandTab", "SNRMupTab", "Upstream"},
    {"SNRMperbandTab", "SNRMdownTab", "Downstream"},
    {nullptr, "SpeedTab", "Conn Speed"},
    {nullptr, "TonesTab", "Bits"},
    {"TonesTab", "BitloadingTab", "Bitloading"},
    {"TonesTab", "BitswapTab", "Bitswaps per Tone"},
    {"TonesTab", "Swapspermintab", "Bitswaps per Min"},
    {nullptr, "ErrorTab", "Errors"},
    {"ErrorTab", "CRCTab", "CRC Errors"},
    {"ErrorTab", "FECTab", "FEC Errors"},
    {"ErrorTab", "SEStab", "SES"},
    {"ErrorTab", "ESTab", "ES per hour"},
    {"ErrorTab", "AveragesTab1", "Averages"},
    {nullptr, "QLNTab", "QLN"},
    {nullptr, "HLogTab", "HLog"},
    {nullptr, "GDotINPTab", "G.INP"},
    {"GDotINPTab", "TabSheet2", "rtx_tx"},
    {"GDotINPTab", "TabSheet4", "rtx_c"},
    {"GDotINPTab", "TabSheet5", "rtx_uc"},
    {"GDotINPTab", "TabSheet8", "LEFTRS"},
    {"GDotINPTab", "TabSheet6", "OHFErr (Bearer 1)"},
    {"GDotINPTab", "TabSheet7", "RSCorr (Bearer 1)"},
    {"GDotINPTab", "TabSheet3", "Data Summary"},
    {nullptr, "TrafficTab", "Traffic"},
    {nullptr, "StatsTab", "Stats"},
    {nullptr, "TelnetDataTab", "Telnet Data"},
    {"TelnetDataTab", "TelnetTab", "Connection Stats"},
    {"TelnetDataTab", "TelnetBitTab", "Bitloading"},
    {"TelnetDataTab", "TelnetParamsTab", "pbParams"},
    {"TelnetDataTab", "TelnetQLNTab", "QLN"},
    {"TelnetDataTab", "TelnetHlogTab", "Hlog"},
    {"TelnetDataTab", "TelnetSNRTab", "SNR"},
    {"TelnetDataTab", "AttenuationTab", "Attenuation Log"},
    {"TelnetDataTab", "TelnetTrafficTab", "Traffic"},
    {"TelnetDataTab", "TelnetGInpTab", "G.INP"},
    {"TelnetDataTab", "TelnetVectoringTab", "Vectoring"},
    {nullptr, "EventlogTab", "Event Log"},
    {nullptr, "ConfigurationTab", "Configuration"},
    {"ConfigurationTab", "TabSheet1", "Login"},
    {"TabSheet1", "LoginTab", "Normal Login"},
    {"TabSheet1", "SpecialTab", "Special Login"},
    {"ConfigurationTab", "GraphsTab", "Graphs"},
    {"ConfigurationTab", "OptionsTab", "Items to Monitor"},
    {"ConfigurationTab", "SnapshotsTab", "Snapshots"},
    {"ConfigurationTab", "MiscTab", "Misc"},
    {"ConfigurationTab", "AlertsTab", "Alerts"},
    {"ConfigurationTab", "TrafficConfigTab", "Traffic Monitoring"},
    {"ConfigurationTab", "WebServerTab", "Webserver"},
    {"ConfigurationTab", "DataStoreTab", "Data Store"},
    {"ConfigurationTab", "FTPUploadTab", "FTP uploads"},
    {"FTPUploadTab", "DSUploadTab", "Data Store"},
    {"FTPUploadTab", "WSUploadTab", "Webserver Files"},
    {"FTPUploadTab", "SSUploadTab", "Snapshots"},
    {"ConfigurationTab", "AdvancedTab", "Advanced"},
    {"AdvancedTab", "SaveXMLTab", "Save/Restore XML"},
    {"AdvancedTab", "AdvancedTweaksTab", "Advanced Tweaks"},
    {"AdvancedTab", "CustomTab", "Custom Commands"},
    {nullptr, "UpgradeTab", "Upgrade"},
};
// Walks kPages once. For each row it finds the page and the QTabWidget holding it, checks that
// this tab widget sits under the named parent (or is PageControl1 for top-level rows), and then
// checks the caption and the position. A missing page or tab stops the test, because the later
// steps dereference both.
TEST_F(WindowTest, EveryPageSitsUnderItsParentWithItsCaptionInItsPlace) {
  // QHash::operator[] inserts 0 for a tab set not seen yet, so the first listed page of every set
  // must be at index 0.
  QHash<QTabWidget *, int> nextIndex;  // per page set: where its next listed page must be
  for (const PageRow &row : kPages) {
    const QString name = QLatin1String(row.page);
    QWidget *page = Find(name);
    ASSERT_NE(page, nullptr) << row.page;
    QTabWidget *tabs = TabsOf(page);
    ASSERT_NE(tabs, nullptr) << row.page << " is not a tab";
    // isAncestorOf accepts any depth, so the parent only has to contain the tab widget somewhere
    // below it. For example, LoginTab's tab set is found inside TabSheet1, which itself sits in
    // ConfigurationTab's set.
    if (row.parent)
      EXPECT_TRUE(Find(QLatin1String(row.parent))->isAncestorOf(tabs)) << row.page << " not under " << row.parent;
    else
      EXPECT_EQ(tabs->objectName(), "PageControl1") << row.page;
    // The caption is read through indexOf(page), so it is the text of the tab that holds this
    // exact widget, not just any tab with that caption.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), QLatin1String(row.caption)) << row.page;
    // The post-increment compares with the count of pages already listed for this set, then bumps
    // it. For example, SNRTabSheet is the first top-level row, so it must be at 0 in PageControl1
    // and SNRMperbandTab at 1. Inside SNRTabSheet, SNRMTab must be at 0 and SNRTab at 1.
    EXPECT_EQ(tabs->indexOf(page), nextIndex[tabs]++) << row.page << " out of order";
  }
}

// A page is hidden while the option that records its data is off.
TEST_F(WindowTest, PagesFollowTheirItemsToMonitor) {
  // Both traffic pages hang on the same option, so one setter serves two cases. ApplyOptions is
  // called after the field is written, so the change reaches the window through the traffic
  // account.
  const auto MonitorTraffic = [this](bool on) {
    engine.Traffic().Options.MonitorTrafficBox = on;
    engine.Traffic().ApplyOptions();
  };
  // Visibility is read from the tab, not the page widget, because a hidden tab is what removes the
  // page from the user's view.
  const auto shown = [this](const char *name) {
    QWidget *page = Find(QLatin1String(name));
    return TabsOf(page)->isTabVisible(TabsOf(page)->indexOf(page));
  };
  // Pairs a page with the setter that turns the option recording its data on or off.
  struct Case {
    const char *page;
    std::function<void(bool)> set;
  };
  // The SNRTab setter sets SNRwithbitloading to true in both directions, so only SNRseparate
  // decides. The comma operator runs both calls in the written order.
  const Case cases[] = {
      {"Swapspermintab", [this](bool on) { settings.SetDoSwapspermin(on); }},
      {"TrafficTab", MonitorTraffic},
      {"TelnetTrafficTab", MonitorTraffic},
      {"SNRMperbandTab", [this](bool on) { settings.SetDoSNRMperband(on); }},
      // the SNR per tone graph only while it is asked for as a graph of its own
      {"SNRTab", [this](bool on) { settings.SetSNRwithbitloading(true), settings.SetSNRseparate(on); }},
  };
  // Each case is turned on first and then off. This catches both a page that never appears and one
  // that stays after its option is cleared. The pages are left hidden afterwards.
  for (const Case &c : cases) {
    c.set(true);
    EXPECT_TRUE(shown(c.page)) << c.page;
    c.set(false);
    EXPECT_FALSE(shown(c.page)) << c.page;
  }
  // G.INP only while the line has it: the engine says so after each sample.
  EXPECT_FALSE(shown("GDotINPTab"));
  engine.Display().SetVisible(QStringLiteral("GDotINPTab"), true);
  EXPECT_TRUE(shown("GDotINPTab"));
}

// Checks the tooltip and caption of each named control, then the two controls that start hidden,
// then the tray's hint and menu.
TEST_F(WindowTest, ControlsCarryTheirCaptionsAndHints) {
  struct Control {
    const char *name, *caption, *hint;  // null: not checked
  };
  // Hints containing \n are compared exactly, so the line breaks in a tooltip are part of what is
  // checked.
  const Control controls[] = {
      {"StartButton", nullptr, "Start or resume recording"},
      {"Pausebutton", nullptr, "Pause recording"},
      {"Stopbutton", nullptr, "Stop recording"},
      {"Helpbutton", nullptr, "Help"},
      {"SnapallButton", nullptr, "Snapshot all\nactive graphs"},
      {"RestoreButton", nullptr, "Restore startup size"},
      {"ExitButton", nullptr, "Exit"},
      {"StartDateTime", "Not recording", nullptr},
      {"FailedLabel", "Failed to login to router", nullptr},
      {"Activitylight", "Sampling", nullptr},
      {"Uptime", "DSL uptime:", "The time since the current\nconnection was established."},
      {"Downspeed", "Down speed:", "Downstream connection\nspeed"},
      {"Upspeed", "Up speed:", "Upstream connection\nspeed"},
      {"SysUptime", "Modem uptime:", "The time since the\nmodem was last booted"},
      {"DownSNRMargin", "Down SNRM:", "Downstream SNR margin"},
      {"UpSNRMargin", "Up SNRM:", "Upstream SNR margin"},
      {"Interleave", "Interleave (Down/Up):", "Interleave status"},
      {"ES", "ES/hour (Down/Up):", "Errored seconds per hour"},
      {"ResetButton", "Reset graph", "Reset all bitswaps to zero\nand reset the start time."},
  };
  for (const Control &c : controls) {
    QWidget *w = Find(QLatin1String(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    // The hint is checked before the caption skip, so rows with a null caption still have their
    // tooltips compared.
    if (c.hint) EXPECT_EQ(w->toolTip(), QLatin1String(c.hint)) << c.name;
    if (!c.caption) continue;
    // Labels and buttons keep their text in different classes, so the caption is read from
    // whichever of the two the widget is.
    if (auto *label = qobject_cast<QLabel *>(w))
      EXPECT_EQ(label->text(), QLatin1String(c.caption)) << c.name;
    else
      EXPECT_EQ(qobject_cast<QAbstractButton *>(w)->text(), QLatin1String(c.caption)) << c.name;
  }
  // Both of these controls carry their captions from the start, yet they start hidden.
  EXPECT_TRUE(Find(QStringLiteral("FailedLabel"))->isHidden());
  EXPECT_TRUE(Find(QStringLiteral("Activitylight"))->isHidden());

  // The tray's hint and menu (made even where the desktop has no tray to show them).
  EXPECT_EQ(window->TrayHint(), "Not recording");
  // Each tray action is written as objectName=text and each separator as "-". One list comparison
  // then checks the names, the captions with their & mnemonics, and the order.
  QStringList items;
  for (QAction *a : window->TrayMenu()->actions())
    items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'=' + a->text());
  EXPECT_EQ(items, QStringList({"MinimiseItem=&Minimise", "RestoreItem=&Restore", "-", "QuitItem=&Quit"}));
  // The tray hint follows the engine's display value named TrayHint, not anything the window sets
  // on its own.
  engine.Display().Set(QStringLiteral("TrayHint"), QStringLiteral("Recording"));
  EXPECT_EQ(window->TrayHint(), "Recording");
}

// Below each graph its camera button ("Take snapshot"), its display options and read-outs;
// below each text view its save ("Save text"), copy ("Copy to clipboard") and "Select font"
// buttons.
TEST_F(WindowTest, EveryGraphAndTextPageHasItsStrip) {
  // One page's strip: the view widget, then the widgets grouped by role. An empty list means the
  // page has no widget in that role: graph pages have no save or copy button, and text pages have
  // no snapshot button.
  struct Strip {
    const char *page, *view;
    std::initializer_list<const char *> snapshot, save, copy, options;
  };
  // AttenuationTab lists two copy buttons, one for each attenuation log. EventlogTab lists no font
  // button.
  const Strip strips[] = {
      {"SNRMTab", "Marginchart", {"MSnapButton"}, {}, {}, {"MHideLegend", "MarginClip", "UpstreamBoxM", "DownstreamBoxM"}},
      {"SNRMupTab", "SNRMpbChartup", {"SpBSnapButtonUp"}, {}, {}, {"SpBHideLegendUp", "U0", "U4"}},
      {"SNRMdownTab", "SNRMpbChartdown", {"SpBSnapButtonDown"}, {}, {}, {"SpBHideLegendDown", "D0", "D4"}},
      {"SpeedTab", "Speedchart1", {"SSnapButton"}, {}, {}, {"SHideLegend", "ConnspeedLogY", "ShowMaxUpBox", "ShowMaxDownBox"}},
      {"BitloadingTab", "Bitchart1", {"BSnapButton"}, {}, {}, {"BHideLegend", "Tonenumber1", "Frequency", "Numberofbits", "SNR"}},
      {"BitswapTab", "Bitswapchart", {"SWSnapButton"}, {}, {}, {"BsHideLegend", "ResetButton"}},
      {"Swapspermintab", "Swapsperminchart", {"PMSnapButton"}, {}, {}, {"PMHideLegend", "PMClip", "UpstreamBoxT", "DownstreamBoxT"}},
      {"SNRTab", "SNRchart", {"SNRSnapButton"}, {}, {}, {"SNRHideLegend", "ToneNumber2", "Frequency2", "SNR2"}},
      {"CRCTab", "CRCchart", {"CSnapButton"}, {}, {},
       {"CHideLegend", "CRCLogY", "CEnableClippingBox", "CRCClip", "PerSampleBoxC", "PerMinuteBoxC", "CperminLabel",
        "UpstreamBoxC", "DownstreamBoxC"}},
      {"FECTab", "FECchart", {"FSnapButton"}, {}, {},
       {"FHideLegend", "FECLogY", "FEnableClippingBox", "FECClip", "PerSampleBoxF", "PerMinuteBoxF", "FperminLabel",
        "UpstreamBoxF", "DownstreamBoxF"}},
      {"SEStab", "SESchart", {"SESSnapButton"}, {}, {},
       {"SESHideLegend", "SESLogY", "SESEnableClippingBox", "SESClip", "PerSampleBoxSES", "PerMinuteBoxSES",
        "SESperminLabel", "UpstreamBoxSES", "DownstreamBoxSES"}},
      {"ESTab", "ESChart", {"ESnapButton"}, {}, {}, {"EHideLegend"}},
      {"AveragesTab1", "AveragesText", {}, {"SaveAveragesButton"}, {"ClipButton15"}, {"FontSelectButton12"}},
      {"QLNTab", "QLNchart", {"QSnapButton"}, {}, {}, {"QLNHideLegend", "ExtendedBox", "BaselineBox"}},
      {"HLogTab", "HLogchart", {"HSnapButton"}, {}, {}, {"HLogHideLegend", "ExtendedBox1", "BaselineBox1"}},
      {"TabSheet2", "rtxtxChart", {"rtxtxSnapButton"}, {}, {},
       {"rtxtxHideLegend", "rtxtxLogY", "rtxtxEnableClippingBox", "rtxtxClip", "PerSampleBoxrtxtx",
        "PerMinuteBoxrtxtx", "rtxtxperminLabel", "UpstreamBoxrtxtx", "DownstreamBoxrtxtx"}},
      {"TabSheet4", "rtxcChart", {"rtxcSnapButton"}, {}, {},
       {"rtxcHideLegend", "rtxcLogY", "rtxcEnableClippingBox", "rtxcClip", "PerSampleBoxrtxc", "PerMinuteBoxrtxc",
        "rtxcperminLabel", "UpstreamBoxrtxc", "DownstreamBoxrtxc"}},
      {"TabSheet5", "rtxucChart", {"rtxucSnapButton"}, {}, {},
       {"rtxucHideLegend", "rtxucLogY", "rtxucEnableClippingBox", "rtxucClip", "PerSampleBoxrtxuc",
        "PerMinuteBoxrtxuc", "rtxucperminLabel", "UpstreamBoxrtxuc", "DownstreamBoxrtxuc"}},
      {"TabSheet8", "LEFTRSChart", {"LEFTRSSnapButton"}, {}, {},
       {"LEFTRSHideLegend", "LEFTRSLogY", "LEFTRSEnableClippingBox", "LEFTRSClip", "PerSampleBoxLEFTRS",
        "PerMinuteBoxLEFTRS", "LEFTRSperminLabel", "UpstreamBoxLEFTRS", "DownstreamBoxLEFTRS"}},
      {"TabSheet6", "OHFErrChart", {"OSnapButton"}, {}, {},
       {"OHideLegend", "OHFErrLogY", "OEnableClippingBox", "OHFErrClip", "PerSampleBoxO", "PerMinuteBoxO",
        "OperminLabel", "UpstreamBoxO", "DownstreamBoxO"}},
      {"TabSheet7", "RSCorrchart", {"RSnapButton"}, {}, {},
       {"RHideLegend", "RSCorrLogY", "REnableClippingBox", "RSCorrClip", "PerSampleBoxR", "PerMinuteBoxR",
        "RperminLabel", "UpstreamBoxR", "DownstreamBoxR"}},
      {"TabSheet3", "GDotInpList", {}, {"SaveGdotInpData"}, {"ClipButton12"}, {"FontSelectButton9"}},
      {"TrafficTab", "TrafficChart", {"USnapButton"}, {}, {}, {"UHideLegend", "TUpBox", "TDownBox"}},
      {"StatsTab", "StatsText", {}, {"SaveStatsButton"}, {"ClipButton2"}, {"FontSelectButton"}},
      {"TelnetTab", "StatsList", {}, {"SaveTDStats"}, {"ClipButton3"}, {"FontSelectButton1"}},
      {"TelnetBitTab", "BitsList", {}, {"SaveTDBits"}, {"ClipButton4"}, {"FontSelectButton2"}},
      {"TelnetParamsTab", "ParamsList", {}, {"SaveTDParams"}, {"ClipButton5"}, {"FontSelectButton3"}},
      {"TelnetQLNTab", "QLNList", {}, {"SaveTDQLN"}, {"ClipButton6"}, {"FontSelectButton4"}},
      {"TelnetHlogTab", "HLogList", {}, {"SaveTDHLog"}, {"ClipButton7"}, {"FontSelectButton5"}},
      {"TelnetSNRTab", "SNRList", {}, {"SaveTDSNR"}, {"ClipButton8"}, {"FontSelectButton6"}},
      {"AttenuationTab", "LAttenuationLog", {}, {"SaveLogButton1"}, {"ClipButton9", "ClipButton13"}, {"FontSelectButton7"}},
      {"TelnetTrafficTab", "TrafficList", {}, {"SaveTDTraffic"}, {"ClipButton10"}, {"FontSelectButton8"}},
      {"TelnetGInpTab", "GInpList", {}, {"SaveGInpButton"}, {"ClipButton14"}, {"FontSelectButton10"}},
      {"TelnetVectoringTab", "VectoringList", {}, {"SaveTDVectoring"}, {"ClipButton16"}, {"FontSelectButton11"}},
      {"EventlogTab", "Eventlist", {}, {"SaveLogButton"}, {"ClipButton11"}, {}},
  };
  for (const Strip &s : strips) {
    QWidget *page = Find(QLatin1String(s.page));
    ASSERT_NE(page, nullptr) << s.page;
    // A fatal gtest assertion inside the lambda returns only from the lambda. A missing widget
    // therefore skips the checks for that name, and the loop goes on with the next one.
    const auto onPage = [&](const char *name, const char *hint) {
      QWidget *w = Find(QLatin1String(name));
      ASSERT_NE(w, nullptr) << name;
      // isAncestorOf accepts any depth, so a strip widget may sit inside nested containers of its
      // page.
      EXPECT_TRUE(page->isAncestorOf(w)) << name << " is not on " << s.page;
      if (hint) EXPECT_EQ(w->toolTip(), QLatin1String(hint)) << name;
    };
    // The view is checked only for placement, as it has no fixed hint.
    onPage(s.view, nullptr);
    for (const char *name : s.snapshot) onPage(name, "Take snapshot");
    for (const char *name : s.save) onPage(name, "Save text");
    for (const char *name : s.copy) onPage(name, "Copy to clipboard");
    // Option widgets each carry their own hint, so only their placement is checked.
    for (const char *name : s.options) onPage(name, nullptr);
  }
}

// "Select font" on any text tab: the dialog starts from the text font, the family chosen goes
// to every text view at once and into the settings, and a window started later uses it.
TEST_F(WindowTest, SelectFontOnAnyTextTabSetsEveryTextView) {
  // SAttenuationLog and AveragesPage have no strip of their own in the strip test, yet they take
  // the chosen font as well.
  const char *views[] = {"StatsText", "StatsList", "BitsList", "ParamsList", "QLNList", "HLogList", "SNRList",
                         "LAttenuationLog", "SAttenuationLog", "TrafficList", "GInpList", "GDotInpList",
                         "VectoringList", "Eventlist", "AveragesPage"};
  const auto family = [this](const char *view) { return Find(QLatin1String(view))->font().family(); };
  // Every view starts with the same Monospace family before any button is clicked.
  for (const char *view : views) EXPECT_EQ(family(view), "Monospace") << view;
  QStringList asked;
  // The dialog is replaced by a lambda that records the font it is opened with and returns a
  // family name. An empty return stands for a cancelled dialog, as used further down.
  window->Dialogs.PickFont = [&](const QFont &current) {
    asked << current.family();
    return QStringLiteral("DejaVu Serif");
  };
  // FontSelectButton5 sits on TelnetHlogTab. One button on one page is expected to change every
  // view in the list.
  Find<QAbstractButton>(QStringLiteral("FontSelectButton5"))->click();
  // A single entry shows that the dialog opened once and started from the current text font.
  EXPECT_EQ(asked, QStringList{"Monospace"});
  EXPECT_EQ(settings.FontSelectButton(), "DejaVu Serif");
  for (const char *view : views) EXPECT_EQ(family(view), "DejaVu Serif") << view;
  // A cancelled dialog changes nothing.
  window->Dialogs.PickFont = [](const QFont &) { return QString(); };
  Find<QAbstractButton>(QStringLiteral("FontSelectButton"))->click();
  EXPECT_EQ(settings.FontSelectButton(), "DejaVu Serif");

  // The old window is destroyed before the new one is built on the same engine. The views of the
  // new window can only take the family from the settings.
  window.reset();
  window = std::make_unique<app::MainWindow>(engine);
  for (const char *view : views) EXPECT_EQ(family(view), "DejaVu Serif") << view;
}

// The graph options of the strips are settings: a change in the strip is a change of the
// setting, and the engine's graph follows.
TEST_F(WindowTest, StripOptionsEditTheSettingsAndTheGraphs) {
  // Most graphs are reached through LineCharts. QLN and HLog come from the engine's per-tone
  // charts.
  LineCharts &charts = engine.Charts();
  // The control's object name also serves as its settings key, as the Get calls show.
  struct Case {
    const char *control;
    std::function<bool()> applied;  // the graph shows the changed value
  };
  // Each case is one click from the starting state. applied tells whether the graph now shows the
  // flipped value; hide-legend boxes, for example, must leave ShowLegend false.
  const Case cases[] = {
      {"MHideLegend", [&] { return !charts.Marginchart.ShowLegend(); }},
      {"rtxcHideLegend", [&] { return !charts.rtxcChart.ShowLegend(); }},
      {"QLNHideLegend", [&] { return !engine.PerToneCharts().QLNchart.ShowLegend(); }},
      {"CRCLogY", [&] { return charts.CRCchart.LogYScale(); }},
      {"ConnspeedLogY", [&] { return charts.Speedchart1.LogYScale(); }},
      {"LEFTRSEnableClippingBox", [&] { return !charts.LEFTRSChart.UseClipping(); }},  // on at first
      {"PerSampleBoxO", [&] { return charts.OHFErrChart.PerSample(); }},
      {"ShowMaxDownBox", [&] { return charts.Speedchart1.ShowMaxDown(); }},
  };
  for (const Case &c : cases) {
    auto *box = Find<QAbstractButton>(QLatin1String(c.control));
    ASSERT_NE(box, nullptr) << c.control;
    const bool before = settings.Get(QString::fromLatin1(c.control)).toBool();
    box->click();
    // Only a change of the stored value is required, not which way it went. The graph side is
    // covered by applied.
    EXPECT_NE(settings.Get(QString::fromLatin1(c.control)).toBool(), before) << c.control;
    EXPECT_TRUE(c.applied()) << c.control;
  }
  // Setting the spin box value is expected to reach both the setting and the graph, whose clip
  // value is a float.
  auto *clip = Find<QSpinBox>(QStringLiteral("RSCorrClip"));
  clip->setValue(250);
  EXPECT_EQ(settings.RSCorrClip(), 250);
  EXPECT_EQ(charts.RSCorrchart.ClipValue(), 250.0f);
  // The reverse direction: a setting changed in code must show up in its spin box.
  settings.SetFECClip(500);
  EXPECT_EQ(Find<QSpinBox>(QStringLiteral("FECClip"))->value(), 500);
  // PerSampleBoxO was clicked in the loop above and the OHFErr graph then plots per sample, so the
  // rate label reads per sample.
  EXPECT_EQ(LabelText(QStringLiteral("OperminLabel")), "OHFErr/sample");

  // A logarithmic scale does not clip: its clipping choices rest meanwhile.
  EXPECT_TRUE(Find(QStringLiteral("CRCClip"))->isEnabled() == !settings.CRCLogY());
  // The loop turned CRCLogY on (its check needs LogYScale true), so the clipping box of that graph
  // is expected to be disabled now.
  EXPECT_FALSE(Find(QStringLiteral("CEnableClippingBox"))->isEnabled());

  // Options the settings do not keep act on the graph alone.
  const std::pair<const char *, std::function<bool()>> unkept[] = {
      {"UpstreamBoxC", [&] { return !charts.CRCchart.PlotUpstream(); }},
      {"DownstreamBoxrtxuc", [&] { return !charts.rtxucChart.PlotDownstream(); }},
      {"RHideLegend", [&] { return !charts.RSCorrchart.ShowLegend(); }},
      {"BaselineBox1", [&] { return engine.PerToneCharts().HLogchart.PlotBaseline(); }},
  };
  // These options have no settings key, so only the graph's state after the click is checked.
  for (const auto &[name, applied] : unkept) {
    Find<QAbstractButton>(QLatin1String(name))->click();
    EXPECT_TRUE(applied()) << name;
  }
}

// Each copy button is paired with the text view whose whole plain text it must put on the
// clipboard.
TEST_F(WindowTest, CopyButtonsPutTheirViewsOnTheClipboard) {
  const std::pair<const char *, const char *> copies[] = {
      {"ClipButton2", "StatsText"},      {"ClipButton3", "StatsList"},    {"ClipButton4", "BitsList"},
      {"ClipButton5", "ParamsList"},     {"ClipButton6", "QLNList"},      {"ClipButton7", "HLogList"},
      {"ClipButton8", "SNRList"},        {"ClipButton9", "LAttenuationLog"}, {"ClipButton10", "TrafficList"},
      {"ClipButton11", "Eventlist"},     {"ClipButton12", "GDotInpList"}, {"ClipButton13", "SAttenuationLog"},
      {"ClipButton14", "GInpList"},      {"ClipButton16", "VectoringList"}};
  // Every view a text of its own, so that a button copying the wrong view is caught.
  for (auto [button, view] : copies)
    Find<QPlainTextEdit>(QLatin1String(view))->setPlainText(QLatin1String(view) + QStringLiteral(" line 1\n\tline 2"));
  // The text of each view starts with the view's own name and contains a newline and a tab. The
  // clipboard must therefore hold that exact text, whitespace included.
  for (auto [button, view] : copies) {
    // The clipboard is cleared first, so a button that copies nothing fails instead of passing on
    // the previous button's text.
    QGuiApplication::clipboard()->clear();
    Find<QAbstractButton>(QLatin1String(button))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QLatin1String(view) + QStringLiteral(" line 1\n\tline 2")) << button;
  }

  // The averages page's copy is composed from what the page shows; "Today" is given as the date.
  const std::pair<const char *, const char *> shown[] = {
      {"CRCAverageDown", "1.50"}, {"CRCAverageUp", "0"},     {"FECAverageDown", "250"}, {"FECAverageUp", "12.5"},
      {"HECAverageDown", "0.02"}, {"HECAverageUp", "0"},     {"ESAverageDown", "3.00"}, {"ESAverageUp", "0.50"},
      {"SESAverageDown", "0"},    {"SESAverageUp", "0.01"},  {"ESTotalDown", "36"},     {"ESTotalUp", "6"}};
  // The averages copy is built from these displayed values, not from the engine's counters.
  for (auto [name, text] : shown) engine.Display().Set(QLatin1String(name), QLatin1String(text));
  // Everything after the date on the copied text. The displayed strings are copied as given, with
  // no reformatting: 1.50 stays 1.50 and 0 stays 0.
  const QString rates = QStringLiteral(
      "\n\n"
      "CRC erors per hour:  1.50 Down,  0 Up\n"
      "FEC erors per hour:  250 Down,  12.5 Up\n"
      "HEC erors per hour:  0.02 Down,  0 Up\n"
      "ES per hour:         3.00 Down,  0.50 Up\n"
      "SES per hour:        0 Down,  0.01 Up\n"
      "Total ES in the day: 36 Down, 6 Up");
  // A label reading "Today" is written into the copy as a date. Any other label is copied as it
  // stands.
  const std::pair<const char *, const char *> days[] = {{"Today", "05 Mar 2024"}, {"02 Mar 2024", "02 Mar 2024"}};
  for (auto [label, day] : days) {
    engine.Display().Set(QStringLiteral("StartingLabel1"), QLatin1String(label));
    // ClipButton15 is the copy button on AveragesTab1. The copy starts with a fixed heading
    // followed by the date.
    Find<QAbstractButton>(QStringLiteral("ClipButton15"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Average error rates for ") + QLatin1String(day) + rates)
        << label;
  }
}

}  // namespace
}  // namespace quellar::test
