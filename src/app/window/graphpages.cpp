#include "app/window/graphpages.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "app/widgets/linechartwidget.h"
#include "app/widgets/tonechartwidget.h"
#include "app/window/displaybinding.h"
#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "history/erroraverages.h"
#include "parsing/bandparams.h"
#include "recording/engine.h"
#include "settings/settings.h"

namespace quellar::app {

namespace {

// ---- The pages -------------------------------------------------------------------------

// A graph or text page this file adds: its tab (in the page set `pages`) and its view.
struct NewPage {
  const char *pages, *tab, *caption, *view;
  TLinechart LineCharts::*chart;  // null: a text view
};
constexpr NewPage kNewPages[] = {
    {"GDotINPTabPages", "TabSheet2", "rtx_tx", "rtxtxChart", &LineCharts::rtxtxChart},
    {"GDotINPTabPages", "TabSheet4", "rtx_c", "rtxcChart", &LineCharts::rtxcChart},
    {"GDotINPTabPages", "TabSheet5", "rtx_uc", "rtxucChart", &LineCharts::rtxucChart},
    {"GDotINPTabPages", "TabSheet8", "LEFTRS", "LEFTRSChart", &LineCharts::LEFTRSChart},
    {"GDotINPTabPages", "TabSheet6", "OHFErr (Bearer 1)", "OHFErrChart", &LineCharts::OHFErrChart},
    {"GDotINPTabPages", "TabSheet7", "RSCorr (Bearer 1)", "RSCorrchart", &LineCharts::RSCorrchart},
    {"GDotINPTabPages", "TabSheet3", "Data Summary", "GDotInpList", nullptr},
    {"TonesTabPages", "Swapspermintab", "Bitswaps per Min", "Swapsperminchart", &LineCharts::Swapsperminchart},
    {"TelnetDataTabPages", "TelnetTrafficTab", "Traffic", "TrafficList", nullptr},
    {"TelnetDataTabPages", "TelnetGInpTab", "G.INP", "GInpList", nullptr},
};

// ---- The strips below the graphs -------------------------------------------------------

// One graph's strip. Names are those of the settings they edit unless said otherwise; a null
// name means the graph has no such option.
struct GraphStrip {
  const char *page;  // the tab page holding the graph
  const char *snap;  // its camera button
  const char *hideLegend;
  const char *logY = nullptr;
  const char *clipBox = nullptr;  // clipping on or off
  const char *clip = nullptr;     // the clip value
  const char *perSample = nullptr, *perMinute = nullptr;
  const char *unitLabel = nullptr;  // "CRC/min" or "CRC/sample", a display value
  const char *up = nullptr, *down = nullptr;  // the directions plotted (not kept)
  TLinechart LineCharts::*chart = nullptr;    // the graph of the direction boxes
  bool legendKept = true;  // false: the legend box is not a setting and acts on `chart`
};
// clang-format off
const GraphStrip kStrips[] = {
  {"SNRMTab", "MSnapButton", "MHideLegend", nullptr, nullptr, "MarginClip", nullptr, nullptr, nullptr,
   "UpstreamBoxM", "DownstreamBoxM", &LineCharts::Marginchart},
  {"SpeedTab", "SSnapButton", "SHideLegend", "ConnspeedLogY"},
  {"Swapspermintab", "PMSnapButton", "PMHideLegend", nullptr, nullptr, "PMClip", nullptr, nullptr, nullptr,
   "UpstreamBoxT", "DownstreamBoxT", &LineCharts::Swapsperminchart},
  {"CRCTab", "CSnapButton", "CHideLegend", "CRCLogY", "CEnableClippingBox", "CRCClip", "PerSampleBoxC",
   "PerMinuteBoxC", "CperminLabel", "UpstreamBoxC", "DownstreamBoxC", &LineCharts::CRCchart},
  {"FECTab", "FSnapButton", "FHideLegend", "FECLogY", "FEnableClippingBox", "FECClip", "PerSampleBoxF",
   "PerMinuteBoxF", "FperminLabel", "UpstreamBoxF", "DownstreamBoxF", &LineCharts::FECchart},
  {"SEStab", "SESSnapButton", "SESHideLegend", "SESLogY", "SESEnableClippingBox", "SESClip", "PerSampleBoxSES",
   "PerMinuteBoxSES", "SESperminLabel", "UpstreamBoxSES", "DownstreamBoxSES", &LineCharts::SESchart},
  {"TabSheet2", "rtxtxSnapButton", "rtxtxHideLegend", "rtxtxLogY", "rtxtxEnableClippingBox", "rtxtxClip",
   "PerSampleBoxrtxtx", "PerMinuteBoxrtxtx", "rtxtxperminLabel", "UpstreamBoxrtxtx", "DownstreamBoxrtxtx",
   &LineCharts::rtxtxChart},
  {"TabSheet4", "rtxcSnapButton", "rtxcHideLegend", "rtxcLogY", "rtxcEnableClippingBox", "rtxcClip",
   "PerSampleBoxrtxc", "PerMinuteBoxrtxc", "rtxcperminLabel", "UpstreamBoxrtxc", "DownstreamBoxrtxc",
   &LineCharts::rtxcChart},
  {"TabSheet5", "rtxucSnapButton", "rtxucHideLegend", "rtxucLogY", "rtxucEnableClippingBox", "rtxucClip",
   "PerSampleBoxrtxuc", "PerMinuteBoxrtxuc", "rtxucperminLabel", "UpstreamBoxrtxuc", "DownstreamBoxrtxuc",
   &LineCharts::rtxucChart},
  {"TabSheet8", "LEFTRSSnapButton", "LEFTRSHideLegend", "LEFTRSLogY", "LEFTRSEnableClippingBox", "LEFTRSClip",
   "PerSampleBoxLEFTRS", "PerMinuteBoxLEFTRS", "LEFTRSperminLabel", "UpstreamBoxLEFTRS", "DownstreamBoxLEFTRS",
   &LineCharts::LEFTRSChart},
  {"TabSheet6", "OSnapButton", "OHideLegend", "OHFErrLogY", "OEnableClippingBox", "OHFErrClip", "PerSampleBoxO",
   "PerMinuteBoxO", "OperminLabel", "UpstreamBoxO", "DownstreamBoxO", &LineCharts::OHFErrChart, false},
  {"TabSheet7", "RSnapButton", "RHideLegend", "RSCorrLogY", "REnableClippingBox", "RSCorrClip", "PerSampleBoxR",
   "PerMinuteBoxR", "RperminLabel", "UpstreamBoxR", "DownstreamBoxR", &LineCharts::RSCorrchart, false},
  {"BitloadingTab", "BSnapButton", "BHideLegend"},
  {"BitswapTab", "SWSnapButton", "BsHideLegend"},
  {"SNRTab", "SNRSnapButton", "SNRHideLegend"},
  {"QLNTab", "QSnapButton", "QLNHideLegend"},
  {"HLogTab", "HSnapButton", "HLogHideLegend"},
  {"TrafficTab", "USnapButton", "UHideLegend"},
  {"ESTab", "ESnapButton", "EHideLegend"},
  {"SNRMupTab", "SpBSnapButtonUp", "SpBHideLegendUp"},
  {"SNRMdownTab", "SpBSnapButtonDown", "SpBHideLegendDown"},
};
// clang-format on

// A text page's save and copy buttons.
struct TextStrip {
  const char *page, *view, *save, *copy;
};
constexpr TextStrip kTextStrips[] = {
    {"TelnetBitTab", "BitsList", "SaveTDBits", "ClipButton4"},
    {"TelnetParamsTab", "ParamsList", "SaveTDParams", "ClipButton5"},
    {"TelnetQLNTab", "QLNList", "SaveTDQLN", "ClipButton6"},
    {"TelnetHlogTab", "HLogList", "SaveTDHLog", "ClipButton7"},
    {"TelnetSNRTab", "SNRList", "SaveTDSNR", "ClipButton8"},
    {"TelnetTrafficTab", "TrafficList", "SaveTDTraffic", "ClipButton10"},
    {"TabSheet3", "GDotInpList", "SaveGdotInpData", "ClipButton12"},
    {"TelnetGInpTab", "GInpList", "SaveGInpButton", "ClipButton14"},
    {"TelnetVectoringTab", "VectoringList", "SaveTDVectoring", "ClipButton16"},
};

// Every text tab's "Select font" button, beside the copy button of its page.
struct FontButton {
  const char *button, *copy;
};
constexpr FontButton kFontButtons[] = {
    {"FontSelectButton", "ClipButton2"},    {"FontSelectButton1", "ClipButton3"},
    {"FontSelectButton2", "ClipButton4"},   {"FontSelectButton3", "ClipButton5"},
    {"FontSelectButton4", "ClipButton6"},   {"FontSelectButton5", "ClipButton7"},
    {"FontSelectButton6", "ClipButton8"},   {"FontSelectButton7", "ClipButton13"},
    {"FontSelectButton8", "ClipButton10"},  {"FontSelectButton9", "ClipButton12"},
    {"FontSelectButton10", "ClipButton14"}, {"FontSelectButton11", "ClipButton16"},
    {"FontSelectButton12", "ClipButton15"},
};

// ---- The order of the page sets --------------------------------------------------------

// Each set by its pages, in their order; the set is the tab widget holding the first page found.
const std::initializer_list<const char *> kPageOrder[] = {
    {"SNRTabSheet", "SNRMperbandTab", "SpeedTab", "TonesTab", "ErrorTab", "QLNTab", "HLogTab", "GDotINPTab",
     "TrafficTab", "StatsTab", "TelnetDataTab", "EventlogTab", "ConfigurationTab", "UpgradeTab"},
    {"SNRMTab", "SNRTab"},
    {"SNRMupTab", "SNRMdownTab"},
    {"BitloadingTab", "BitswapTab", "Swapspermintab"},
    {"CRCTab", "FECTab", "SEStab", "ESTab", "AveragesTab1"},
    {"TabSheet2", "TabSheet4", "TabSheet5", "TabSheet8", "TabSheet6", "TabSheet7", "TabSheet3"},
    {"TelnetTab", "TelnetBitTab", "TelnetParamsTab", "TelnetQLNTab", "TelnetHlogTab", "TelnetSNRTab",
     "AttenuationTab", "TelnetTrafficTab", "TelnetGInpTab", "TelnetVectoringTab"},
    {"TabSheet1", "GraphsTab", "OptionsTab", "SnapshotsTab", "MiscTab", "AlertsTab", "TrafficConfigTab",
     "WebServerTab", "DataStoreTab", "FTPUploadTab", "AdvancedTab"},
    {"LoginTab", "SpecialTab"},
    {"DSUploadTab", "WSUploadTab", "SSUploadTab"},
    {"SaveXMLTab", "AdvancedTweaksTab", "CustomTab"},
};

// Adds w to a strip's row, before the stretch that closes it.
void AddToRow(QBoxLayout *row, QWidget *w) {
  int at = row->count();
  if (at > 0 && row->itemAt(at - 1)->spacerItem()) --at;
  row->insertWidget(at, w);
}

QWidget *Named(QWidget *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// A number option's field, with the range the settings accept (and its default, where the
// default lies outside it, so that showing the field never changes the setting).
QSpinBox *NumberField(const char *name) {
  auto *field = new QSpinBox;
  field->setObjectName(QLatin1String(name));
  if (const auto ref = FindComponent(QString::fromLatin1(name))) {
    const SettingDef &def = Def(ref->id);
    field->setRange(std::min(def.min, def.intDefault), std::max(def.max, def.intDefault));
  }
  // Narrow beside the other options, but never narrower than its numbers need.
  field->setMaximumWidth(std::max(80, field->minimumSizeHint().width()));
  return field;
}

QPlainTextEdit *TextView(const char *name) {
  auto *view = new QPlainTextEdit;
  view->setObjectName(QLatin1String(name));
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return view;
}

// Tabs with half the usual space around their captions, so that every page set's tabs fit
// across the window's start width without scroll arrows.
class CompactTabStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
    const int v = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TabBarTabHSpace ? v / 2 : v;
  }
};

}  // namespace

GraphPages::GraphPages(QWidget *window, Engine &engine) : QObject(window), window_(window), engine_(engine) {
  BuildPages();
  BuildStrips();
  BuildTextStrips();
  BuildFontButtons();
  auto *compact = new CompactTabStyle;
  compact->setParent(this);
  for (QTabWidget *tabs : window_->findChildren<QTabWidget *>()) {
    QTabBar *bar = tabs->tabBar();
    bar->setStyle(compact);
    // In a window narrower still, captions are shortened rather than hidden behind arrows.
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideRight);
  }
}

void GraphPages::BuildPages() {
  // "G.INP" follows the per-tone pages; OrderPages puts it in its place.
  auto *ginp = new QWidget;
  ginp->setObjectName(QStringLiteral("GDotINPTab"));
  auto *ginpPages = new QTabWidget;
  ginpPages->setObjectName(QStringLiteral("GDotINPTabPages"));
  (new QVBoxLayout(ginp))->addWidget(ginpPages);
  window_->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->addTab(ginp, QStringLiteral("G.INP"));

  for (const NewPage &p : kNewPages) {
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(p.tab));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    QWidget *view;
    if (p.chart) {
      TLinechart &chart = engine_.Charts().*p.chart;
      auto *graph = new LinechartWidget(chart);
      // Scrolling reaches back to the start of the recording and forward to now.
      graph->WheelBounds = graph->DragBounds = [this, &chart] { return engine_.ScrollBounds(chart); };
      graph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      view = graph;
    } else {
      view = TextView(p.view);
    }
    view->setObjectName(QLatin1String(p.view));
    layout->addWidget(view, 1);
    window_->findChild<QTabWidget *>(QLatin1String(p.pages))->addTab(tab, QLatin1String(p.caption));
  }
}

void GraphPages::BuildStrips() {
  const auto find = [this](const char *name) { return window_->findChild<QWidget *>(QLatin1String(name)); };
  LineCharts &charts = engine_.Charts();
  for (const GraphStrip &s : kStrips) {
    QWidget *page = find(s.page);
    if (!page) continue;
    // The strip: the designer's "<page>Strip" or one made here, below the graph.
    QWidget *strip = page->findChild<QWidget *>(page->objectName() + QStringLiteral("Strip"));
    bool bindStrip = true;
    if (!strip) {
      strip = new QWidget;
      strip->setObjectName(page->objectName() + QStringLiteral("Strip"));
      strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the graph takes the height
      auto *row = new QHBoxLayout(strip);
      row->setContentsMargins(2, 0, 2, 0);
      row->addStretch();
      if (auto *traffic = page->findChild<QBoxLayout *>(QStringLiteral("TrafficPageLayout"))) {
        // Right below the two traffic graphs, above the totals and the options.
        traffic->insertWidget(traffic->indexOf(find("TrafficperminChart")) + 1, strip);
      } else if (auto *es = page->findChild<QBoxLayout *>(QStringLiteral("ESStripLayout"))) {
        es->insertWidget(1, strip);  // beside its camera button
        bindStrip = false;  // the window binds the "ES per hour" page whole
      } else {
        page->layout()->addWidget(strip);
      }
    }
    auto *row = qobject_cast<QBoxLayout *>(strip->layout());
    QWidget *snapButton = find(s.snap);
    if (!snapButton) {
      auto *snap = new QToolButton;
      snap->setObjectName(QLatin1String(s.snap));
      snap->setToolTip(QStringLiteral("Take snapshot"));
      snap->setAutoRaise(true);
      snap->setIcon(snap->style()->standardIcon(QStyle::SP_DialogSaveButton));
      connect(snap, &QToolButton::clicked, this, [this, name = snap->objectName()] {
        if (SnapshotRequested) SnapshotRequested(name);
      });
      row->insertWidget(0, snap);
    }

    auto *legend = new QCheckBox(QStringLiteral("Hide legend"));
    legend->setObjectName(QLatin1String(s.hideLegend));
    AddToRow(row, legend);
    if (!s.legendKept) {
      TLinechart &chart = charts.*s.chart;
      connect(legend, &QCheckBox::toggled, this, [&chart](bool hide) { chart.SetShowLegend(!hide); });
    }
    QCheckBox *log = nullptr;
    if (s.logY) {
      log = new QCheckBox(QStringLiteral("Log scale"));
      log->setObjectName(QLatin1String(s.logY));
      AddToRow(row, log);
    }
    QWidget *clipBox = nullptr;
    if (s.clipBox) {
      clipBox = Named(new QCheckBox(QStringLiteral("Clip at")), s.clipBox);
    } else if (s.clip) {
      clipBox = new QLabel(QStringLiteral("Clip at"));
    }
    if (clipBox) AddToRow(row, clipBox);
    QSpinBox *clip = s.clip ? NumberField(s.clip) : nullptr;
    if (clip) AddToRow(row, clip);
    if (log && clip) {
      // A logarithmic scale does not clip: its clipping choices rest meanwhile.
      const auto rest = [clipBox, clip](bool logScale) {
        clipBox->setEnabled(!logScale);
        clip->setEnabled(!logScale);
      };
      connect(log, &QCheckBox::toggled, this, rest);
      rest(engine_.Config().Get(QString::fromLatin1(s.logY)).toBool());
    }
    if (s.perSample) {
      AddToRow(row, Named(new QRadioButton(QStringLiteral("Per sample")), s.perSample));
      AddToRow(row, Named(new QRadioButton(QStringLiteral("Per min")), s.perMinute));
      auto *unit = new QLabel;
      unit->setObjectName(QLatin1String(s.unitLabel));
      unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("rtx_uc/sample")));
      AddToRow(row, unit);
    }
    if (s.up) {
      TLinechart &chart = charts.*s.chart;
      auto *up = new QCheckBox(QStringLiteral("Up"));
      auto *down = new QCheckBox(QStringLiteral("Down"));
      up->setObjectName(QLatin1String(s.up));
      down->setObjectName(QLatin1String(s.down));
      up->setChecked(chart.PlotUpstream());
      down->setChecked(chart.PlotDownstream());
      connect(up, &QCheckBox::toggled, this, [&chart](bool on) { chart.SetPlotUpstream(on); });
      connect(down, &QCheckBox::toggled, this, [&chart](bool on) { chart.SetPlotDownstream(on); });
      AddToRow(row, up);
      AddToRow(row, down);
    }
    if (bindStrip) optionStrips_ << strip;
  }

  // The margin graph clips only while it follows the data.
  if (auto *clip = find("MarginClip")) {
    Settings &settings = engine_.Config();
    const auto follow = [clip, &settings] { clip->setEnabled(settings.AutoscaleBox()); };
    connect(&settings, &Settings::Changed, clip, [follow](SettingId id) {
      if (id == SettingId::AutoscaleBox || id == SettingId::Count) follow();
    });
    follow();
  }

  // Options of one graph only.
  const auto row = [find](const char *page) {
    return qobject_cast<QBoxLayout *>(find(page)->findChild<QWidget *>(QLatin1String(page) + QStringLiteral("Strip"))->layout());
  };
  QBoxLayout *speed = row("SpeedTab");
  AddToRow(speed, Named(new QCheckBox(QStringLiteral("Max attainable up")), "ShowMaxUpBox"));
  AddToRow(speed, Named(new QCheckBox(QStringLiteral("Max attainable down")), "ShowMaxDownBox"));

  auto *reset = new QPushButton(QStringLiteral("Reset graph"));
  reset->setObjectName(QStringLiteral("ResetButton"));
  reset->setToolTip(QStringLiteral("Reset all bitswaps to zero\nand reset the start time."));
  connect(reset, &QPushButton::clicked, this, [this] { engine_.ResetBitswapsClick(); });
  AddToRow(row("BitswapTab"), reset);

  // QLN and HLog: the extended tone range (VDSL2 lines only) and the baseline values.
  ToneCharts &tones = engine_.PerToneCharts();
  const struct {
    const char *page, *extended, *baseline;
    TLinediagchart *chart;
  } diags[] = {{"QLNTab", "ExtendedBox", "BaselineBox", &tones.QLNchart},
               {"HLogTab", "ExtendedBox1", "BaselineBox1", &tones.HLogchart}};
  QList<QCheckBox *> extendedBoxes;
  for (const auto &d : diags) {
    auto *extended = new QCheckBox(QStringLiteral("Show extended tone range"));
    auto *baseline = new QCheckBox(QStringLiteral("Plot baseline values"));
    extended->setObjectName(QLatin1String(d.extended));
    baseline->setObjectName(QLatin1String(d.baseline));
    TLinediagchart *chart = d.chart;
    connect(extended, &QCheckBox::toggled, this, [chart](bool on) { chart->SetExtendedToneRange(on); });
    connect(baseline, &QCheckBox::toggled, this, [chart](bool on) { chart->SetPlotBaseline(on); });
    AddToRow(row(d.page), extended);
    AddToRow(row(d.page), baseline);
    extendedBoxes << extended;
  }
  // An ADSL line has no extended tone range: the boxes are cleared and rest after each sample
  // that says so.
  connect(&engine_.Cycle(), &SampleCycle::SampleFinished, this, [this, extendedBoxes](EventCode) {
    const bool possible = engine_.Bands().ExtendedEnabled;
    for (QCheckBox *box : extendedBoxes) {
      if (!possible) box->setChecked(false);
      box->setEnabled(possible);
    }
  });
}

void GraphPages::BuildTextStrips() {
  const auto find = [this](const char *name) { return window_->findChild<QWidget *>(QLatin1String(name)); };
  const auto button = [](const char *name, const QString &caption, const QString &hint) {
    auto *b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
  };
  for (const TextStrip &t : kTextStrips) {
    QWidget *page = find(t.page);
    auto *view = page ? page->findChild<QPlainTextEdit *>(QLatin1String(t.view)) : nullptr;
    if (!view) continue;
    auto *strip = new QWidget;
    strip->setObjectName(page->objectName() + QStringLiteral("Strip"));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the view takes the height
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 0, 2, 0);
    QPushButton *save = button(t.save, QStringLiteral("Save"), QStringLiteral("Save text"));
    connect(save, &QPushButton::clicked, this, [this, name = save->objectName()] {
      if (SaveTextRequested) SaveTextRequested(name);
    });
    QPushButton *copy = button(t.copy, QStringLiteral("Copy"), QStringLiteral("Copy to clipboard"));
    connect(copy, &QPushButton::clicked, this, [this, view] {
      if (CopyRequested) CopyRequested(view->toPlainText());
    });
    row->addWidget(save);
    row->addWidget(copy);
    row->addStretch();
    page->layout()->addWidget(strip);
  }

  // "Averages": its copy is a text of its own, the chosen day's rates as shown.
  if (auto *averages = window_->findChild<QBoxLayout *>(QStringLiteral("AveragesButtons"))) {
    QPushButton *copy = button("ClipButton15", QStringLiteral("Copy"), QStringLiteral("Copy to clipboard"));
    connect(copy, &QPushButton::clicked, this, [this] {
      if (CopyRequested) CopyRequested(engine_.Errors().ClipboardText());
    });
    AddToRow(averages, copy);
  }
}

void GraphPages::BuildFontButtons() {
  for (const FontButton &f : kFontButtons) {
    QWidget *copy = window_->findChild<QWidget *>(QLatin1String(f.copy));
    if (!copy) continue;
    // The row that holds the copy button, wherever the page's layout keeps it.
    for (QBoxLayout *row : copy->parentWidget()->findChildren<QBoxLayout *>()) {
      const int at = row->indexOf(copy);
      if (at < 0) continue;
      auto *button = new QPushButton(QStringLiteral("Select font"));
      button->setObjectName(QLatin1String(f.button));
      button->setToolTip(QStringLiteral("Font of the text pages"));
      row->insertWidget(at + 1, button);
      break;
    }
  }
}

void OrderPages(QWidget *window) {

  for (const auto &order : kPageOrder) {
    QTabWidget *tabs = nullptr;
    int at = 0;
    for (const char *name : order) {
      QWidget *page = window->findChild<QWidget *>(QLatin1String(name));
      QTabWidget *owner = TabsOf(page);
      if (!owner) continue;
      if (!tabs) tabs = owner;
      if (owner != tabs) continue;
      tabs->tabBar()->moveTab(tabs->indexOf(page), at++);
    }
    if (tabs) tabs->setCurrentIndex(0);
  }
}

}  // namespace quellar::app
