/*
 * Builds the main window and links its controls to the engine. The constructor sets up the
 * designer form, then BuildPages fills it: it builds the option page sets and forms, replaces the
 * graph placeholders with views of the engine's charts, and adds the per-tone, band, traffic,
 * error and graph pages. Only after that are the option binder, the display values, the tray and
 * the recording buttons attached. That order is needed because each later step looks its widgets
 * up by object name. Snapshot and save requests from every page funnel through the
 * SnapshotRequested signal and SaveTextPageOf to the engine's snapshot service. Closing passes
 * through FormCloseQuery and FormClose, which may minimise, wait for the current sample, or let
 * the engine finish its close-down work before Shutdown.
 */
#include "app/window/mainwindow.h"


#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/widgets/linechartwidget.h"
#include "app/widgets/tonechartwidget.h"
#include "app/window/alertspage.h"
#include "app/window/bandpages.h"
#include "app/window/chartreadouts.h"
#include "app/window/tonecomparestrips.h"
#include "app/window/displaybinding.h"
#include "app/window/errorpages.h"
#include "app/window/graphpages.h"
#include "app/window/loginpages.h"
#include "app/window/optionbinder.h"
#include "app/window/optionpages.h"
#include "app/window/trafficpage.h"
#include "app/window/trayicon.h"
#include "app/window/tweakpages.h"
#include "app/window/uploadpages.h"
#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "common/displayvalues.h"
#include "common/snapshotpath.h"
#include "modem/sshaccess.h"
#include "recording/datadir.h"
#include "recording/engine.h"
#include "records/graphdata.h"
#include "records/snapshots.h"
#include "services/alerts.h"
#include "services/attenuationlog.h"
#include "services/updatecheck.h"
#include "settings/settings.h"
#include "ui_advancedtweakspage.h"
#include "ui_alertspage.h"
#include "ui_customcommandspage.h"
#include "ui_datastorepage.h"
#include "ui_dsuploadpage.h"
#include "ui_graphspage.h"
#include "ui_mainwindow.h"
#include "ui_monitorpage.h"
#include "ui_normalloginpage.h"
#include "ui_savexmlpage.h"
#include "ui_snapshotspage.h"
#include "ui_specialloginpage.h"
#include "ui_ssuploadpage.h"
#include "ui_trafficconfigpage.h"
#include "ui_trafficpage.h"
#include "ui_upgradepage.h"
#include "ui_webserverpage.h"
#include "ui_wsuploadpage.h"

namespace quellar::app {

namespace {

// ---- The pages -------------------------------------------------------------------------

// An option page: its form (a .ui of its own) goes into the tab of that name.
template <class Form>
QWidget *BuildForm(QWidget *tab) {
  // The Ui struct is a local and is dropped after setupUi; its widgets stay, owned by page, and
  // later code reaches them by object name.
  auto *page = new QWidget(tab);
  Form form;
  form.setupUi(page);
  return page;
}
// Describes one option form, the tab it fills, and where to create that tab when the designer
// layout lacks it.
struct OptionPage {
  const char *tab;
  QWidget *(*build)(QWidget *tab);
  // When the window's layout has no such tab yet: the caption of the tab made for it, and the
  // page set it joins.
  const char *caption = nullptr;
  // Pages with no set of their own join the configuration page set.
  const char *pages = "ConfigurationTabPages";
};
// A page set of its own: a tab of the parent set holding a tab widget for its pages.
struct PageSet {
  // tab is the tab made in the parent set, pages the tab widget inside it that other pages can
  // name as their set.
  const char *tab, *caption, *pages, *parent;
};
// These sets are built before any option page, so the kOptionPages entries that name them find
// their tab widget.
constexpr PageSet kPageSets[] = {
    {"AdvancedTab", "Advanced", "AdvancedTabPages", "ConfigurationTabPages"},
    {"FTPUploadTab", "FTP uploads", "FTPUploadTabPages", "ConfigurationTabPages"},
};
// Every option page scrolls, so that a small window shows each control at its full size (the
// tweak page scrolls inside itself, to keep its result beside the Apply button in view).
constexpr OptionPage kOptionPages[] = {
    {"LoginTab", &ScrolledForm<Ui::NormalLoginPage>},
    {"SpecialTab", &ScrolledForm<Ui::SpecialLoginPage>},
    {"GraphsTab", &ScrolledForm<Ui::GraphsPage>, "Graphs"},
    {"OptionsTab", &ScrolledForm<Ui::MonitorPage>, "Items to Monitor"},
    {"SnapshotsTab", &ScrolledForm<Ui::SnapshotsPage>, "Snapshots"},
    {"MiscTab", &BuildMiscPage, "Misc"},
    {"AlertsTab", &ScrolledForm<Ui::AlertsPage>, "Alerts"},
    {"TrafficConfigTab", &ScrolledForm<Ui::TrafficConfigPage>, "Traffic Monitoring"},
    {"DataStoreTab", &ScrolledForm<Ui::DataStorePage>, "Data Store"},
    {"WebServerTab", &ScrolledForm<Ui::WebServerPage>, "Webserver"},
    {"UpgradeTab", &BuildForm<Ui::UpgradePage>, "Upgrade", "PageControl1"},
    {"SaveXMLTab", &ScrolledForm<Ui::SaveXmlPage>, "Save/Restore XML", "AdvancedTabPages"},
    {"DSUploadTab", &ScrolledForm<Ui::DSUploadPage>, "Data Store", "FTPUploadTabPages"},
    {"WSUploadTab", &ScrolledForm<Ui::WSUploadPage>, "Webserver Files", "FTPUploadTabPages"},
    {"SSUploadTab", &ScrolledForm<Ui::SSUploadPage>, "Snapshots", "FTPUploadTabPages"},
    {"AdvancedTweaksTab", &BuildForm<Ui::AdvancedTweaksPage>, "Advanced Tweaks", "AdvancedTabPages"},
    {"CustomTab", &ScrolledForm<Ui::CustomCommandsPage>, "Custom Commands", "AdvancedTabPages"},
};

// A graph page: the stand-in of the .ui gives way to the view of the engine's chart.
struct GraphPage {
  // The placeholder's object name; the view takes over this name, so later lookups such as
  // "Marginchart" find the view.
  const char *chart;
  TLinechart LineCharts::*member;
  const char *snapButton;
};
// Each entry pairs a placeholder, the engine chart it will show, and the camera button whose name
// is the snapshot request.
constexpr GraphPage kGraphPages[] = {
    {"Marginchart", &LineCharts::Marginchart, "MSnapButton"},
    {"Speedchart1", &LineCharts::Speedchart1, "SSnapButton"},
    {"CRCchart", &LineCharts::CRCchart, "CSnapButton"},
    {"FECchart", &LineCharts::FECchart, "FSnapButton"},
    {"SESchart", &LineCharts::SESchart, "SESSnapButton"},
};

// A text page: its view, its copy button, and the text page its save button writes.
struct TextView {
  const char *view;
  const char *clipButton;
  // For a non-null entry, this button's name is what SaveTextPageOf receives.
  const char *saveButton;  // null: the view saves by rules of its own
  TextPage page;
};
const TextView kTextViews[] = {
    {"StatsText", "ClipButton2", "SaveStatsButton", {"Stats", "Stats", "Stats-"}},
    {"StatsList", "ClipButton3", "SaveTDStats", {"ConnectionStats", "StatsText", "ConnectionStats-"}},
    {"Eventlist", "ClipButton11", nullptr, {}},
    {"LAttenuationLog", "ClipButton9", nullptr, {}},
    {"SAttenuationLog", "ClipButton13", nullptr, {}},
};

// The per-tone pages: a tab (by object name and caption) added to a tab widget of the .ui,
// holding a chart view or a raw-output view of that name.
struct TonePage {
  const char *tabs;  // the tab widget it joins
  const char *tab, *caption;
  const char *view;  // the chart or raw-output view's name
};
// SNRchart, QLNchart and HLogchart become tone-chart views; every other name becomes a read-only
// fixed-font text view.
constexpr TonePage kTonePages[] = {
    {"SNRTabSheetPages", "SNRTab", "SNR per Tone", "SNRchart"},
    {"PageControl1", "QLNTab", "QLN", "QLNchart"},
    {"PageControl1", "HLogTab", "HLog", "HLogchart"},
    {"TelnetDataTabPages", "TelnetBitTab", "Bitloading", "BitsList"},
    {"TelnetDataTabPages", "TelnetQLNTab", "QLN", "QLNList"},
    {"TelnetDataTabPages", "TelnetHlogTab", "Hlog", "HLogList"},
    {"TelnetDataTabPages", "TelnetSNRTab", "SNR", "SNRList"},
    {"TelnetDataTabPages", "TelnetVectoringTab", "Vectoring", "VectoringList"},
    {"TelnetDataTabPages", "TelnetParamsTab", "pbParams", "ParamsList"},
};

constexpr char kCopyFailed[] = "Copy to clipboard failed";

// A missing button is skipped; the icon comes from the window's current style.
void SetIcon(QWidget *root, const char *button, QStyle::StandardPixmap pixmap) {
  if (auto *b = root->findChild<QToolButton *>(QLatin1String(button)))
    b->setIcon(root->style()->standardIcon(pixmap));
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------

MainWindow::MainWindow(Engine &engine, QWidget *parent)
    : QMainWindow(parent), engine_(engine), ui_(std::make_unique<Ui::MainForm>()) {
  // setupUi must run first, because everything after it finds the designer's widgets by name.
  ui_->setupUi(this);
  setWindowTitle(engine_.WindowCaption());
  Dialogs.Confirm = [this](const QString &title, const QString &text) {
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  Dialogs.Inform = [this](const QString &title, const QString &text) { QMessageBox::information(this, title, text); };
  Dialogs.OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
  Dialogs.PickColour = [this](const QColor &current) { return QColorDialog::getColor(current, this); };
  // A cancelled font dialog gives an empty family name rather than the current one.
  Dialogs.PickFont = [this](const QFont &current) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, this);
    return ok ? font.family() : QString();
  };

  // BuildPages must come before LoginPages, because the login forms are built into LoginTab and
  // SpecialTab by it.
  BuildPages();
  login_ = new LoginPages(ui_->LoginTab->findChild<QWidget *>(QStringLiteral("NormalLoginPage")),
                          ui_->SpecialTab->findChild<QWidget *>(QStringLiteral("SpecialLoginPage")), engine_.Log(),
                          engine_.Models(), engine_.Config(), this);
  auto *alerts = new AlertsPage(findChild<QWidget *>(QStringLiteral("AlertsPage")), this);
  alerts->TestRequested = [this] { engine_.AlertService().TestButtonClick(); };
  binder_ = new OptionBinder(engine_.Config(), this);
  // Binding the configuration tab covers every option form built into it, the nested page sets
  // included.
  binder_->Bind(ui_->ConfigurationTab);
  binder_->Bind(findChild<QWidget *>(QStringLiteral("ESTab")));  // the chart's scale choice
  new OptionPages(this, engine_, Dialogs, this);
  // graphs_ was created inside BuildPages, so its strips exist here and are bound like the option
  // pages.
  for (QWidget *strip : graphs_->OptionStrips()) binder_->Bind(strip);
  connect(&engine_.Config(), &Settings::Changed, this, &MainWindow::SyncOptions);
  // SettingId::Count is passed once to fill Options and the enabled states before any setting has
  // changed.
  SyncOptions(SettingId::Count);
  // Comes after every page is built, so each named display view already exists.
  BindDisplayValues(this, engine_.Display());
  BuildTray();
  ConnectControls();
  ApplyRecordingDisplay();
  // Runs after all tabs are added, whatever order they were added in.
  OrderPages(this);
  ShowPage(QStringLiteral("SNRMTab"));
  // Installed on the application so that tool-tip events of every widget pass through eventFilter.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildPages() {
  for (const PageSet &set : kPageSets) {
    // A page set already in the designer layout is kept as it is.
    if (findChild<QTabWidget *>(QLatin1String(set.pages))) continue;
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(set.tab));
    auto *pages = new QTabWidget(tab);
    pages->setObjectName(QLatin1String(set.pages));
    (new QVBoxLayout(tab))->addWidget(pages);
    // The parent set must already exist.
    findChild<QTabWidget *>(QLatin1String(set.parent))->addTab(tab, QString::fromLatin1(set.caption));
  }
  for (const OptionPage &p : kOptionPages) {
    auto *tab = findChild<QWidget *>(QLatin1String(p.tab));
    // A tab missing from the designer layout is made here with a plain layout and added to its set
    // under the table's caption.
    if (!tab) {
      tab = new QWidget;
      tab->setObjectName(QLatin1String(p.tab));
      new QVBoxLayout(tab);
      findChild<QTabWidget *>(QLatin1String(p.pages))->addTab(tab, QString::fromLatin1(p.caption));
    }
    // A tab that comes from the designer layout needs a layout of its own, because the form is
    // appended to it.
    tab->layout()->addWidget(p.build(tab));
  }
  // The data store folder is chosen, never typed: each keystroke would be a new folder.
  if (auto *choose = findChild<QToolButton *>(QStringLiteral("DataFolderButton")))
    connect(choose, &QToolButton::clicked, this, [this] {
      const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Data store folder"),
                                                               engine_.Config().DataFolderEdit());
      // A cancelled dialog returns an empty string and leaves the setting unchanged; a chosen
      // folder is stored with a trailing '/'.
      if (!folder.isEmpty()) engine_.Config().SetDataFolderEdit(folder + u'/');
    });
  if (auto *choose = findChild<QToolButton *>(QStringLiteral("WebserverDirButton")))
    connect(choose, &QToolButton::clicked, this, [this] {
      const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Webserver folder"),
                                                               engine_.Config().WebserverDirEdit());
      if (!folder.isEmpty()) engine_.Config().SetWebserverDirEdit(folder + u'/');
    });
  ConnectUpdatePages();
  ConnectSaveXmlPage();
  new UploadPages(findChild<QWidget *>(QStringLiteral("FTPUploadTab")), engine_, this);
  new TweakPages(this, engine_, this);
  for (const GraphPage &g : kGraphPages) {
    auto *stand = findChild<QWidget *>(QLatin1String(g.chart));
    TLinechart &chart = engine_.Charts().*g.member;
    // The view is parented where the placeholder was and keeps its name and size policy, so the
    // layout and name lookups treat it as the same widget.
    auto *view = new LinechartWidget(chart, stand->parentWidget());
    view->setObjectName(stand->objectName());
    // Scrolling reaches back to the start of the recording and forward to now.
    view->WheelBounds = view->DragBounds = [this, &chart] { return engine_.ScrollBounds(chart); };
    view->setSizePolicy(stand->sizePolicy());
    // replaceWidget returns the old layout item, which the caller owns, so it is deleted; the
    // placeholder widget itself is deleted next.
    delete stand->parentWidget()->layout()->replaceWidget(stand, view);
    delete stand;
    auto *snap = findChild<QToolButton *>(QLatin1String(g.snapButton));
    snap->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The button's object name is captured by value and becomes the snapshot request's name.
    connect(snap, &QToolButton::clicked, this, [this, name = snap->objectName()] { emit SnapshotRequested(name); });
  }
  BuildTonePages();
  bands_ = new BandPages(ui_->PageControl1, engine_, this);
  bands_->SnapshotRequested = [this](const QString &button) { emit SnapshotRequested(button); };
  // The right button on the margin graph opens the extremes window.
  if (auto *margin = findChild<LinechartWidget *>(QStringLiteral("Marginchart")))
    connect(margin, &LinechartWidget::RightClicked, bands_, &BandPages::ShowMaxMinForm);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The copy button takes the view's text at the moment of the click, not at build time.
  for (const TextView &t : kTextViews) {
    auto *view = findChild<QPlainTextEdit *>(QLatin1String(t.view));
    view->setFont(fixed);
    connect(findChild<QAbstractButton *>(QLatin1String(t.clipButton)), &QAbstractButton::clicked, this,
            [this, view] { CopyToClipboard(view->toPlainText()); });
    if (t.saveButton)
      connect(findChild<QAbstractButton *>(QLatin1String(t.saveButton)), &QAbstractButton::clicked, this,
              [this, name = QString::fromLatin1(t.saveButton)] { SaveTextPageOf(name); });
  }
  ConnectEventLog(ui_->Eventlist);
  BuildTrafficPage();
  // "ES per hour" and "Averages" follow the error graphs.
  auto *errors = new ErrorPages(ui_->ErrorTabPages, engine_, this);
  connect(errors, &ErrorPages::SnapshotRequested, this, &MainWindow::SnapshotRequested);
  connect(errors, &ErrorPages::SaveTextPageRequested, this, &MainWindow::SaveTextPageOf);
  connect(ui_->ClearLogButton, &QAbstractButton::clicked, this, [this] { engine_.ClearAttenuationLogs(); });
  connect(ui_->LoggingButton, &QAbstractButton::clicked, this, [this] { engine_.ToggleAttenuationLogging(); });
  connect(ui_->SaveLogButton1, &QAbstractButton::clicked, this, [this] {
    EventLog &log = engine_.Log();
    // The attenuation logs are saved with the event log's options and stamped with the engine
    // clock's current time.
    SaveAttenuationLogs(engine_.AttenuationLog(), log.Options(), log, engine_.ClockSource().Now());
  });
  // Created last among the graph pages, because GraphPages expects the band, traffic and error
  // pages to exist already.
  graphs_ = new GraphPages(this, engine_);
  graphs_->SnapshotRequested = [this](const QString &button) { emit SnapshotRequested(button); };
  graphs_->SaveTextRequested = [this](const QString &button) { SaveTextPageOf(button); };
  graphs_->CopyRequested = [this](const QString &text) { CopyToClipboard(text); };
  // These strips attach below strips that GraphPages has just made, so they must come after it.
  new ChartReadouts(this, engine_);  // below the graphs' strips, over the traffic graph
  new ToneCompareStrips(this, engine_);  // below the per-tone line graphs' strips
  ShowPage(QStringLiteral("SNRMTab"));
}

void MainWindow::ConnectUpdatePages() {
  UpdateService &updates = engine_.Updates();
  const auto button = [this](const char *name) { return findChild<QAbstractButton *>(QLatin1String(name)); };
  connect(button("CheckUpdateButton"), &QAbstractButton::clicked, &updates, &UpdateService::CheckUpdateButtonClick);
  connect(button("GetIPButton"), &QAbstractButton::clicked, &updates, &UpdateService::GetIPButtonClick);
  connect(button("DownloadButton"), &QAbstractButton::clicked, &updates, &UpdateService::DownloadButtonClick);
  connect(button("DonothingButton"), &QAbstractButton::clicked, &updates, &UpdateService::DonothingButtonClick);
  // Uses toggled, so the setting follows the check state whether it was changed by a click or by
  // code.
  connect(button("DontAskButton"), &QAbstractButton::toggled, &updates, &UpdateService::DontAskButtonChange);
  connect(button("WebsiteButton"), &QAbstractButton::clicked, this, &MainWindow::HelpbuttonClick);
  connect(ui_->Helpbutton, &QAbstractButton::clicked, this, &MainWindow::HelpbuttonClick);
  connect(button("DownloadDirButton"), &QAbstractButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Download directory"),
                                                             engine_.Config().DownloadDirEdit());
    if (!folder.isEmpty()) engine_.Config().SetDownloadDirEdit(folder + u'/');
  });
  connect(&updates, &UpdateService::UpgradeOffered, this, [this] {
    ShowPage(QStringLiteral("UpgradeTab"));
    if (isMinimized()) showNormal();
  });
  connect(&updates, &UpdateService::HomePageWanted, this, &MainWindow::ShowHomePage);
  // The "Upgrade" page is a tab of the main page set, shown only while a new version is offered.
  auto showUpgrade = [this](bool visible) {
    QWidget *page = findChild<QWidget *>(QStringLiteral("UpgradeTab"));
    ui_->PageControl1->setTabVisible(ui_->PageControl1->indexOf(page), visible);
  };
  showUpgrade(engine_.Display().Visible(QStringLiteral("UpgradeTab")));
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, this, [showUpgrade](const QString &name, bool visible) {
    if (name == QStringLiteral("UpgradeTab")) showUpgrade(visible);
  });
}

void MainWindow::ConnectSaveXmlPage() {
  const auto button = [this](const char *name) { return findChild<QAbstractButton *>(QLatin1String(name)); };
  // Each graph-data kind's save button sends its own object name as a snapshot request.
  for (const GraphDataKind &k : GraphDataKinds())
    connect(button(k.saveButton), &QAbstractButton::clicked, this,
            [this, name = QString::fromLatin1(k.saveButton)] { emit SnapshotRequested(name); });
  auto *file = findChild<QLineEdit *>(QStringLiteral("XMLFileEdit"));
  connect(button("SelectXMLButton"), &QAbstractButton::clicked, this, [this, file] {
    // The file dialog opens in the graph-data folder.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), engine_.GraphData().Folder());
    if (!chosen.isEmpty()) file->setText(chosen);
  });
  connect(button("RestoreGraphButton"), &QAbstractButton::clicked, this,
          [this, file] { engine_.RestoreGraphButtonClick(file->text()); });
  connect(button("NormalButton"), &QAbstractButton::clicked, this, [this] { engine_.NormalButtonClick(); });
  // A restore or a return to normal ends with one of the two labels: the buttons follow.
  const auto follow = [this](const QString &name) {
    // Any change to either label, or to its visibility, re-runs the button states, so Start and
    // "Return to normal" follow the restored state.
    if (name == u"RestoredLabel" || name == u"NormalLabel") ApplyRecordingDisplay();
  };
  connect(&engine_.Display(), &DisplayValues::Changed, this, follow);
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, this, follow);
}

void MainWindow::HelpbuttonClick() {
  // A site holding only spaces counts as empty and falls back to the local guide.
  const QString site = engine_.Config().UpdateSiteEdit().trimmed();
  if (site.isEmpty()) {
    // Looks for the readme next to the executable and in the built-in data folder; an empty result
    // means none was found.
    const QString guide = FindReadme(QCoreApplication::applicationDirPath(), BuiltInDataDir());
    if (guide.isEmpty()) {
      Dialogs.Inform(windowTitle(), QString::fromLatin1(UpdateService::kNoSite));
    } else if (!Dialogs.OpenUrl(QUrl::fromLocalFile(guide))) {
      Dialogs.Inform(windowTitle(), QStringLiteral("Unable to open the user's guide ") + guide);
    }
    return;
  }
  if (!Dialogs.OpenUrl(QUrl(site)))
    Dialogs.Inform(windowTitle(), QStringLiteral("Unable to contact website. Internet connection down?"));
}

void MainWindow::BuildTonePages() {
  ToneCharts &charts = engine_.PerToneCharts();
  // "Bits": the bit loading and the bit swaps per tone, after the SNR page.
  auto page = [](const char *name, QWidget *view) {
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    (new QVBoxLayout(w))->addWidget(view);
    return w;
  };
  // A nested tab widget holds the bit-loading and bit-swap charts under one "Bits" tab.
  auto *tones = new QTabWidget;
  tones->setObjectName(QStringLiteral("TonesTabPages"));
  auto *bits = new TonechartWidget(charts.Bitchart1);
  bits->setObjectName(QStringLiteral("Bitchart1"));
  tones->addTab(page("BitloadingTab", bits), QStringLiteral("Bitloading"));
  auto *swaps = new TonechartWidget(charts.Bitswapchart);
  swaps->setObjectName(QStringLiteral("Bitswapchart"));
  tones->addTab(page("BitswapTab", swaps), QStringLiteral("Bitswaps per Tone"));
  // Inserted at index 1, so it follows the first page of the main set.
  ui_->PageControl1->insertTab(1, page("TonesTab", tones), QStringLiteral("Bits"));

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (const TonePage &p : kTonePages) {
    auto *tabs = findChild<QTabWidget *>(QLatin1String(p.tabs));
    QWidget *view;
    const QString name = QLatin1String(p.view);
    // The view is chosen by the table's name string, so a new chart page needs a branch here as
    // well as a table row.
    if (name == u"SNRchart") view = new TonechartWidget(charts.SNRchart);
    else if (name == u"QLNchart") view = new TonechartWidget(charts.QLNchart);
    else if (name == u"HLogchart") view = new TonechartWidget(charts.HLogchart);
    else {
      auto *text = new QPlainTextEdit;
      text->setReadOnly(true);
      text->setFont(fixed);
      view = text;
    }
    view->setObjectName(name);
    tabs->addTab(page(p.tab, view), QLatin1String(p.caption));
  }
}

// The "Traffic" page goes before the configuration pages.
void MainWindow::BuildTrafficPage() {
  // Inserted at the configuration tab's index, which puts it just before that tab.
  auto *tab = new QWidget(ui_->PageControl1);
  tab->setObjectName(QStringLiteral("TrafficTab"));
  auto *layout = new QVBoxLayout(tab);
  auto *page = BuildForm<Ui::TrafficPage>(tab);
  layout->addWidget(page);
  ui_->PageControl1->insertTab(ui_->PageControl1->indexOf(ui_->ConfigurationTab), tab, QStringLiteral("Traffic"));
  // Needs the traffic configuration form, which the option-page loop built earlier in BuildPages.
  new TrafficPage(page, findChild<QWidget *>(QStringLiteral("TrafficConfigPage")), engine_, this);
}

void MainWindow::ConnectEventLog(QPlainTextEdit *view) {
  EventLog &log = engine_.Log();
  // The existing text is loaded before the signals are connected; after that, only appended lines
  // and clears reach the view.
  view->setPlainText(log.Text());
  connect(&log, &EventLog::LineAppended, view, &QPlainTextEdit::appendPlainText);
  connect(&log, &EventLog::Cleared, view, &QPlainTextEdit::clear);
  connect(ui_->SaveLogButton, &QAbstractButton::clicked, this, [&log] { log.Save(); });
  connect(ui_->SaveClearButton, &QAbstractButton::clicked, this, [&log] { log.SaveAndClear(); });
}

void MainWindow::BuildTray() {
  const DisplayValues &display = engine_.Display();
  const auto iconName = [&display] {
    // Falls back to the BLUE icon and "Not recording" while the display has no value of its own
    // yet.
    return display.Has(QStringLiteral("TrayIcon")) ? display.Text(QStringLiteral("TrayIcon")) : QStringLiteral("BLUE");
  };
  setWindowIcon(TrayImage(iconName()));
  trayHint_ = display.Has(QStringLiteral("TrayHint")) ? display.Text(QStringLiteral("TrayHint"))
                                                      : QStringLiteral("Not recording");
  // The menu is made whether or not the desktop has a tray to show it in.
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
  const auto item = [this](const char *name, const QString &text) {
    QAction *a = trayMenu_->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  connect(item("MinimiseItem", QStringLiteral("&Minimise")), &QAction::triggered, this,
          &MainWindow::MinimiseItemClick);
  connect(item("RestoreItem", QStringLiteral("&Restore")), &QAction::triggered, this, &MainWindow::TrayIcon1Click);
  trayMenu_->addSeparator();
  connect(item("QuitItem", QStringLiteral("&Quit")), &QAction::triggered, this, [this] { ExitbuttonClick(true); });
  // Without a system tray, tray_ stays null, and HideToTray and the icon updates skip it.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(TrayImage(iconName()), this);
    tray_->setObjectName(QStringLiteral("TrayIcon1"));
    tray_->setToolTip(trayHint_);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // A single or double click restores the window; the context menu is opened by Qt through
      // setContextMenu.
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) TrayIcon1Click();
    });
    tray_->show();
  }
  connect(&engine_.Display(), &DisplayValues::Changed, this, [this](const QString &name, const QString &text) {
    if (name == u"TrayIcon") {
      setWindowIcon(TrayImage(text));
      if (tray_) tray_->setIcon(TrayImage(text));
    } else if (name == u"TrayHint") {
      trayHint_ = text;
      if (tray_) tray_->setToolTip(text);
    }
  });
}

void MainWindow::ConnectControls() {
  connect(ui_->StartButton, &QAbstractButton::clicked, this, &MainWindow::StartButtonClick);
  // Pause and Stop share one handler, told apart by the flag.
  connect(ui_->Pausebutton, &QAbstractButton::clicked, this, [this] { StopbuttonClick(true); });
  connect(ui_->Stopbutton, &QAbstractButton::clicked, this, [this] { StopbuttonClick(false); });
  connect(ui_->SnapallButton, &QAbstractButton::clicked, this, &MainWindow::SnapallRequested);
  // Every page's snapshot request, by button name, ends here and is stamped with the engine
  // clock's current time.
  connect(this, &MainWindow::SnapshotRequested, this,
          [this](const QString &button) { engine_.Snaps().DoSnapshots(button, false, engine_.ClockSource().Now()); });
  connect(this, &MainWindow::SnapallRequested, this, [this] {
    engine_.Snaps().DoSnapshots(QLatin1String(kSnapallBox), false, engine_.ClockSource().Now());
  });
  connect(ui_->RestoreButton, &QAbstractButton::clicked, this, &MainWindow::RestoreButtonClick);
  connect(ui_->ExitButton, &QAbstractButton::clicked, this, [this] { ExitbuttonClick(false); });
  SetIcon(this, "StartButton", QStyle::SP_MediaPlay);
  SetIcon(this, "Pausebutton", QStyle::SP_MediaPause);
  SetIcon(this, "Stopbutton", QStyle::SP_MediaStop);
  SetIcon(this, "Helpbutton", QStyle::SP_DialogHelpButton);
  SetIcon(this, "SnapallButton", QStyle::SP_DialogSaveButton);
  SetIcon(this, "RestoreButton", QStyle::SP_TitleBarNormalButton);
  SetIcon(this, "ExitButton", QStyle::SP_DialogCloseButton);

  connect(&engine_.Cycle(), &SampleCycle::DisplayChanged, this, &MainWindow::ApplyRecordingDisplay);
  connect(&engine_, &Engine::UserMessage, this,
          [this](const QString &text) { Dialogs.Inform(QStringLiteral("Quellar"), text); });
  // A modem's SSH host key not seen before is trusted only once the user has seen it and said
  // so; the sample that met it has ended, the next one after a yes connects.
  engine_.Ssh().SetInteractive(true);
  connect(&engine_.Ssh(), &SshAccess::UnknownHostKey, this, [this](const SshHostKey &key) {
    QTimer::singleShot(0, this, [this, key] {
      const QString text =
          QStringLiteral("Quellar has not connected to the modem/router %1 over SSH before. It offers this host key:\n\n"
                         "%2 %3\n\nCompare the fingerprint with the one the modem/router shows. Trust this key "
                         "and connect?")
              .arg(KnownHostName(key.Host, key.Port), key.Type, key.Fingerprint);
      if (Dialogs.Confirm(QStringLiteral("SSH host key"), text))
        engine_.Ssh().AcceptHostKey(key);
      else
        engine_.Ssh().DeclineHostKey(key);
    });
  });
  // A close asked for during a sample goes on once the sample has ended.
  connect(&engine_, &Engine::CloseRequested, this, &QWidget::close);
}

void MainWindow::ApplyRecordingDisplay() {
  const RecordingDisplay &d = engine_.Cycle().Display();
  // While a graph shows a restored file, recording waits for "Return to normal operation".
  const bool restored = engine_.GraphData().AnyRestored();
  ui_->StartButton->setEnabled(d.StartEnabled && !restored);
  findChild<QWidget *>(QStringLiteral("NormalButton"))->setEnabled(restored);
  ui_->Pausebutton->setEnabled(d.PauseEnabled);
  ui_->Stopbutton->setEnabled(d.StopEnabled);
  // The login forms lock whenever the recording cycle says so.
  login_->SetLocked(d.LoginPagesLocked);
}

void MainWindow::SyncOptions(SettingId) {
  // Which setting changed is ignored; every derived value is recomputed on each call.
  Settings &s = engine_.Config();
  // Thomson modems report no bit swaps: their graph has no data file.
  for (const char *name : {"BitswapsperminLabel", "BitswapSaveBox", "BitswapSaveEBox", "BitswapSaveButton", "Save5"})
    findChild<QWidget *>(QLatin1String(name))->setEnabled(!s.ThomBox());
  Options.ConfirmCloseBox = s.ConfirmCloseBox();
  Options.MinimiseoncloseBox = s.MinimiseoncloseBox();
  Options.MinimisetotrayBox = s.MinimisetotrayBox();
  Options.ShowHintsBox = s.ShowHintsBox();
  // The stored window position and size become the rectangle that Start and the Restore button
  // apply.
  Options.RestoreBounds = RestoreBounds(s.WindowLeft(), s.WindowTop(), s.WindowWidth(), s.WindowHeight());
  // The line's name leads the caption once it is set; the empty field shows what names the
  // line meanwhile (the configuration folder or the modem's address).
  setWindowTitle(engine_.WindowCaption());
  if (auto *name = findChild<QLineEdit *>(QStringLiteral("LineNameEdit"))) name->setPlaceholderText(engine_.DefaultLineName());
}

// ---- Pages -----------------------------------------------------------------------------

void MainWindow::ShowPage(const QString &name) {
  // If no widget has this name, page is null and nothing changes.
  auto *page = findChild<QWidget *>(name);
  // A tab's page sits in the tab widget's stack: page -> stack -> tab widget.
  for (QWidget *w = page; w && w->parentWidget(); w = w->parentWidget())
    if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0)
      tabs->setCurrentWidget(w);
}

void MainWindow::ShowHomePage() {
  const ModemProfile p = login_->Profile();
  // The address checked is the one on whichever login page is in use; without it, that login page
  // is shown instead of the SNR margin page.
  const QString address = p.SpecialLogin ? p.SIPEdit : p.IPedit;
  if (!address.isEmpty())
    ShowPage(QStringLiteral("SNRMTab"));
  else
    ShowPage(p.SpecialLogin ? QStringLiteral("SpecialTab") : QStringLiteral("LoginTab"));
}

void MainWindow::CopyToClipboard(const QString &text) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  // The clipboard is read back, and a missing clipboard or a mismatch is logged as a failed copy.
  if (clipboard) clipboard->setText(text);
  if (!clipboard || clipboard->text() != text) engine_.Log().LogMessage(QString::fromLatin1(kCopyFailed));
}

void MainWindow::SaveTextPageOf(const QString &button) {
  engine_.Snaps().SaveTextPageOf(button, engine_.ClockSource().Now());
}

// ---- Start-up, tray and window actions -------------------------------------------------

void MainWindow::Start(const StartupPlan &plan) {
  // The plan is kept because Timer5Timer reads it after the start-up delay.
  plan_ = plan;
  setGeometry(Options.RestoreBounds);
  switch (plan.State) {
    case StartState::Minimised:
      // An update offered at start-up keeps the window open on its page.
      if (ui_->PageControl1->currentWidget() == findChild<QWidget *>(QStringLiteral("UpgradeTab")))
        show();
      else
        showMinimized();
      break;
    case StartState::Maximised: showMaximized(); break;
    case StartState::Normal: show(); break;
  }
  // One second after start, a window still minimised goes to the tray if that option is set; after
  // three seconds, recording starts if the plan asks for it.
  QTimer::singleShot(1000, this, &MainWindow::Timer4Timer);
  QTimer::singleShot(3000, this, &MainWindow::Timer5Timer);
  // What went wrong while loading, once the window is there to say it.
  for (const QString &text : engine_.TakeStartupMessages()) Dialogs.Inform(QStringLiteral("Quellar"), text);
}

void MainWindow::Timer4Timer() {
  if (isMinimized() && Options.MinimisetotrayBox) HideToTray();
}

void MainWindow::Timer5Timer() {
  if (plan_.StartRecording) StartButtonClick();
}

void MainWindow::StartButtonClick() { engine_.Cycle().StartButtonClick(); }

void MainWindow::StopbuttonClick(bool pause) {
  if (pause)
    engine_.Cycle().PauseButtonClick();
  else
    engine_.Cycle().StopButtonClick();
}

// Hides the window when a tray icon can bring it back; without one it stays minimised.
void MainWindow::HideToTray() {
  // Without a tray icon, hiding would leave no way back, so the window stays minimised.
  if (tray_) hide();
}

void MainWindow::MinimiseItemClick() {
  showMinimized();
  HideToTray();
}

void MainWindow::TrayIcon1Click() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::RestoreButtonClick() {
  showNormal();
  // The stored rectangle is applied after showNormal, so it is not overridden by the restore from
  // maximised.
  setGeometry(Options.RestoreBounds);
}

void MainWindow::ExitbuttonClick(bool fromTray) {
  if (fromTray) {
    // Quitting from the tray sets quitRequested_, which skips both the confirmation and
    // minimise-on-close.
    quitRequested_ = true;
    close();
  } else if (!Options.MinimiseoncloseBox) {
    close();
  } else {
    // With minimise-on-close set, the Exit button minimises without trying to close.
    MinimiseItemClick();
  }
}

// ---- Closing ---------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event) {
  // Once Shutdown has run, close is accepted without asking again; this is how the CloseDown
  // callback's close() gets through.
  if (shutDown_ || (FormCloseQuery() && FormClose()))
    event->accept();
  else
    event->ignore();
}

bool MainWindow::FormCloseQuery() {
  if (quitRequested_ || !Options.ConfirmCloseBox) return true;
  if (!Dialogs.Confirm(QString::fromLatin1(kCloseTitle), QString::fromLatin1(kCloseQuestion))) return false;
  // Recorded so that the repeat close after a sample or a close-down neither asks again nor
  // minimises.
  quitRequested_ = true;
  return true;
}

bool MainWindow::FormClose() {
  // Minimise-on-close turns a plain close into minimising, unless a quit was asked for.
  if (Options.MinimiseoncloseBox && !quitRequested_) {
    showMinimized();
    return false;
  }
  // During a sample the cycle shows "Closing..." and asks again when the sample has ended.
  if (!engine_.Cycle().RequestClose()) return false;
  if (engine_.CloseDownWaits()) {
    // The uploads, the "Before closing down" commands and the alert mails still out go
    // first; the window closes when they are done.
    if (!closingRun_) {
      closingRun_ = true;
      StoreGeometry();
      engine_.CloseDown([this] {
        Shutdown();
        close();
      });
    }
    return false;
  }
  Shutdown();
  return true;
}

void MainWindow::StoreGeometry() {
  // normalGeometry keeps the restored rectangle even while the window is maximised or minimised;
  // an invalid rectangle leaves the stored values as they were.
  if (const QRect r = normalGeometry(); r.isValid()) {
    Settings &s = engine_.Config();
    s.SetWindowLeft(r.x());
    s.SetWindowTop(r.y());
    s.SetWindowWidth(r.width());
    s.SetWindowHeight(r.height());
  }
}

void MainWindow::Shutdown() {
  // Set first, so the close() that follows is accepted in closeEvent.
  shutDown_ = true;
  StoreGeometry();
  engine_.Shutdown();
  if (tray_) tray_->hide();
  emit ShutDown();
}

// "Show popup hints" off: the window's tool tips are not shown.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  // Tool tips are swallowed only for widgets in this window, so dialogs, which are windows of
  // their own, keep theirs.
  if (event->type() == QEvent::ToolTip && !Options.ShowHintsBox) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w->window() == this) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace quellar::app
