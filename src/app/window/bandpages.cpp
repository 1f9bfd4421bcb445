/*
 * Builds the "SNRM per Band" page and the two extremes dialogs in the constructor, all tied to the
 * Engine. Each direction tab holds a BandchartWidget over the engine's own chart, a snapshot
 * button and five band checkboxes that call Bands().U0Change. After each finished sample,
 * EnableBandChoices reapplies which checkboxes can be used. The dialogs hold named value labels
 * and jump buttons that call the engine's Extremes and then close. Widgets are found again by
 * object name, here and elsewhere, so these names must stay in step with their users.
 */
#include "app/window/bandpages.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "app/widgets/bandchartwidget.h"
#include "charts/bandchart.h"
#include "common/displayvalues.h"
#include "history/maxmin.h"
#include "parsing/bandparams.h"
#include "recording/engine.h"

namespace quellar::app {

namespace {
// A label with an empty name stays unnamed, so it is a fixed caption. Named labels are the slots
// that get looked up by name.
QLabel *Label(const QString &name, const QString &text = {}) {
  auto *l = new QLabel(text);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}
}  // namespace

BandPages::BandPages(QTabWidget *graphTabs, Engine &engine, QWidget *window) : QObject(window), engine_(engine) {
  BuildPage(graphTabs);
  BuildMaxMinForm(window);
  BuildPbMaxMinForm(window);
  // The checkboxes start disabled and change only after a sample finishes. This connection needs
  // page_, so it comes after BuildPage.
  connect(&engine_.Cycle(), &SampleCycle::SampleFinished, this, [this](EventCode) { EnableBandChoices(); });
}

void BandPages::BuildPage(QTabWidget *graphTabs) {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("SNRMperbandTab"));
  auto *layout = new QVBoxLayout(page_);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *directions = new QTabWidget;
  directions->setObjectName(QStringLiteral("SNRMperbandTabPages"));
  layout->addWidget(directions);
  BandCharts &charts = engine_.BandChart();
  struct Direction {
    const char *tab, *caption, *chart, *snap;
    TSNRMperband *view;
    bool up;
  };
  const Direction pages[] = {
      {"SNRMupTab", "Upstream", "SNRMpbChartup", "SpBSnapButtonUp", &charts.SNRMpbChartup, true},
      {"SNRMdownTab", "Downstream", "SNRMpbChartdown", "SpBSnapButtonDown", &charts.SNRMpbChartdown, false}};
  for (const Direction &d : pages) {
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(d.tab));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(2, 2, 2, 2);
    // d.view points into the engine's BandCharts, so each widget draws and scrolls the engine's
    // chart object itself.
    TSNRMperband *chart = d.view;
    auto *view = new BandchartWidget(*chart);
    view->setObjectName(QLatin1String(d.chart));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Scrolling reaches back to the first sample and forward to now.
    view->WheelBounds = view->DragBounds = [this, chart] {
      const DateTime now = engine_.ClockSource().NowDateTime();
      return std::pair{chart->SampleCount() > 0 ? chart->Sample(0).Time : now, now};
    };
    connect(view, &BandchartWidget::RightClicked, this, &BandPages::ShowPbMaxMinForm);
    column->addWidget(view, 1);
    auto *strip = new QWidget;
    strip->setObjectName(QLatin1String(d.tab) + QStringLiteral("Strip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 0, 2, 0);
    auto *snap = new QToolButton;
    snap->setObjectName(QLatin1String(d.snap));
    snap->setIcon(snap->style()->standardIcon(QStyle::SP_DialogSaveButton));
    snap->setToolTip(QStringLiteral("Take snapshot"));
    // The name is captured at creation, for example "SpBSnapButtonUp", and it tells the receiver
    // which direction's graph to save.
    connect(snap, &QToolButton::clicked, this, [this, name = snap->objectName()] {
      if (SnapshotRequested) SnapshotRequested(name);
    });
    row->addWidget(snap);
    for (int k = 0; k < 5; ++k) {
      // This gives U0..U4 for upstream and D0..D4 for downstream. EnableBandChoices looks the
      // boxes up by these exact names.
      const QString name = (d.up ? QStringLiteral("U") : QStringLiteral("D")) + QString::number(k);
      auto *box = new QCheckBox(name);
      box->setObjectName(name);
      // The box is checked before the toggled connection exists, so building the page never calls
      // U0Change.
      box->setChecked(true);
      box->setEnabled(false);  // until the band has a margin
      connect(box, &QCheckBox::toggled, this, [this, up = d.up, k](bool on) { engine_.Bands().U0Change(up, k, on); });
      row->addWidget(box);
    }
    row->addStretch();
    column->addWidget(strip);
    directions->addTab(tab, QLatin1String(d.caption));
  }
  graphTabs->addTab(page_, QStringLiteral("SNRM per Band"));
}

void BandPages::EnableBandChoices() {
  const BandParameters &b = engine_.Bands();
  for (int k = 0; k < 5; ++k) {
    // findChild searches all of page_, both direction tabs included. This works because the U and
    // D names never clash.
    if (auto *box = page_->findChild<QCheckBox *>(QStringLiteral("U") + QString::number(k)))
      box->setEnabled(b.UpChoiceEnabled[size_t(k)]);
    if (auto *box = page_->findChild<QCheckBox *>(QStringLiteral("D") + QString::number(k)))
      box->setEnabled(b.DownChoiceEnabled[size_t(k)]);
  }
}

void BandPages::BuildMaxMinForm(QWidget *window) {
  maxMin_ = new QDialog(window);
  maxMin_->setObjectName(QStringLiteral("TMaxminform"));
  maxMin_->setWindowTitle(QStringLiteral("Max and Min SNRM values"));
  auto *grid = new QGridLayout(maxMin_);
  // The row order fixes the index r given to MaxUpbuttonClick and HasMoment: 0 is max up, 1 is min
  // up, 2 is max down and 3 is min down.
  const struct {
    const char *caption, *value, *time, *button;
  } rows[] = {{"Max Upstream SNRM:", "Maxup", "Maxuptime", "MaxUpbutton"},
              {"Min Upstream SNRM:", "Minup", "Minuptime", "MinUpbutton"},
              {"Max Downstream SNRM:", "Maxdown", "Maxdowntime", "MaxDownbutton"},
              {"Min Downstream SNRM:", "Mindown", "Mindowntime", "MinDownbutton"}};
  std::array<QToolButton *, 4> jumps{};
  for (int r = 0; r < 4; ++r) {
    grid->addWidget(Label({}, QLatin1String(rows[r].caption)), r, 0);
    grid->addWidget(Label(QLatin1String(rows[r].value)), r, 1);
    grid->addWidget(Label({}, QStringLiteral("Time:")), r, 2);
    grid->addWidget(Label(QLatin1String(rows[r].time)), r, 3);
    auto *go = new QToolButton;
    go->setObjectName(QLatin1String(rows[r].button));
    go->setArrowType(Qt::RightArrow);
    go->setToolTip(QStringLiteral("Show this moment on the margin graph"));
    jumps[size_t(r)] = go;
    // Every row's button calls MaxUpbuttonClick, and only r tells the rows apart. The dialog
    // closes so the graph can be seen.
    connect(go, &QToolButton::clicked, this, [this, r] {
      engine_.Extremes().MaxUpbuttonClick(r);
      maxMin_->close();
    });
    grid->addWidget(go, r, 4);
  }
  auto *close = new QPushButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("CloseButton"));
  connect(close, &QPushButton::clicked, maxMin_, &QDialog::close);
  grid->addWidget(close, 4, 4);
  // A jump is offered only while there is a moment to jump to: none before the recording's
  // first margin reading. The times change with every new extreme and empty with a new
  // recording.
  const auto enableJumps = [this, jumps] {
    for (int r = 0; r < 4; ++r) jumps[size_t(r)]->setEnabled(engine_.Extremes().HasMoment(r));
  };
  enableJumps();
  // With maxMin_ as the context, the connection ends when the dialog is destroyed.
  connect(&engine_.Display(), &DisplayValues::Changed, maxMin_, [enableJumps](const QString &name) {
    // "Maxuptime" and "Mindowntime" pass this test. "Maxup" fails it, and so does "pbHighestTime",
    // which starts with "pb".
    if (name.endsWith(u"time") && (name.startsWith(u"Max") || name.startsWith(u"Min"))) enableJumps();
  });
}

void BandPages::BuildPbMaxMinForm(QWidget *window) {
  pbMaxMin_ = new QDialog(window);
  pbMaxMin_->setObjectName(QStringLiteral("TpbMaxMinForm"));
  pbMaxMin_->setWindowTitle(QStringLiteral("Highest and lowest SNRM per band values"));
  auto *grid = new QGridLayout(pbMaxMin_);
  // The headings span grid columns 1-3 and 4-6. The second heading row puts its five captions in
  // columns 1 to 5.
  grid->addWidget(Label({}, QStringLiteral("Highest")), 0, 1, 1, 3, Qt::AlignHCenter);
  grid->addWidget(Label({}, QStringLiteral("Lowest")), 0, 4, 1, 3, Qt::AlignHCenter);
  const char *headings[] = {"Value (dB)", "Time", "", "Value (dB)", "Time"};
  for (int c = 0; c < 5; ++c) grid->addWidget(Label({}, QLatin1String(headings[c])), 1, c + 1);
  // The rows are numbered from 1, and band row r sits at grid row r+1 below the two heading rows.
  // Close goes one row below the last band row.
  for (int r = 1; r <= MaxMin::kRows; ++r) {
    // One row widget per band row, so that the engine can show or hide the row whole.
    auto *row = new QWidget;
    row->setObjectName(MaxMin::RowName("pbMaxMinRow", r));
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->addWidget(Label(MaxMin::RowName("pbBand", r)));
    cells->addWidget(Label(MaxMin::RowName("pbHighest", r)));
    cells->addWidget(Label(MaxMin::RowName("pbHighestTime", r)));
    // The order within a row is: band, highest, highest time, highest button, then lowest, lowest
    // time, lowest button.
    for (bool highest : {true, false}) {
      if (!highest) {
        cells->addWidget(Label(MaxMin::RowName("pbLowest", r)));
        cells->addWidget(Label(MaxMin::RowName("pbLowestTime", r)));
      }
      auto *go = new QToolButton;
      go->setObjectName(MaxMin::RowName(highest ? "pbHighestButton" : "pbLowestButton", r));
      go->setArrowType(Qt::RightArrow);
      connect(go, &QToolButton::clicked, this, [this, r, highest] {
        // r here is 1-based, unlike the 0-based row index of the other dialog.
        engine_.Extremes().GoButtonClick(r, highest);
        pbMaxMin_->close();
      });
      cells->addWidget(go);
    }
    // The initial state comes from the display, in case the engine has already filled rows before
    // the dialog was built.
    row->setVisible(engine_.Display().Visible(row->objectName()));
    grid->addWidget(row, r + 1, 0, 1, 7);
  }
  // The rows are shown or hidden as the engine fills them.
  connect(&engine_.Display(), &DisplayValues::VisibilityChanged, pbMaxMin_, [this](const QString &name, bool visible) {
    // Only names starting with the row prefix are handled. findChild needs the exact name made by
    // RowName.
    if (!name.startsWith(u"pbMaxMinRow")) return;
    if (auto *row = pbMaxMin_->findChild<QWidget *>(name)) row->setVisible(visible);
  });
  auto *close = new QPushButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("pbCloseButton"));
  connect(close, &QPushButton::clicked, pbMaxMin_, &QDialog::close);
  grid->addWidget(close, MaxMin::kRows + 2, 6);
}

void BandPages::ShowMaxMinForm() {
  // The dialog is not modal. If it is already open, raise brings it to the front.
  maxMin_->show();
  maxMin_->raise();
}

void BandPages::ShowPbMaxMinForm() {
  pbMaxMin_->show();
  pbMaxMin_->raise();
}

}  // namespace quellar::app
