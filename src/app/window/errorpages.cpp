/*
 * Adds two pages to the given tab widget and connects them to the engine's error averages. The
 * first page gets an errored-seconds chart, a scale choice, a snapshot button and a days-ago
 * field. The second page gets a day choice, reset buttons and a save button. Controls call the
 * engine, and snapshot and save requests go out as signals carrying the button's name. The day
 * choice is rebuilt from two display values whenever either one changes.
 */
#include "app/window/errorpages.h"

#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/trafficchartwidget.h"
#include "history/erroraverages.h"
#include "recording/engine.h"
#include "ui_averagespage.h"
#include "ui_espage.h"

namespace quellar::app {

namespace {

// Wraps a new Form page in a tab named `name`, with 2-pixel margins, and returns the inner page
// rather than the tab, so callers search the Form's widgets. The Form object can be local because
// setupUi parents its widgets to `page`.
template <class Form>
QWidget *AddPage(QTabWidget *tabs, const char *name, const QString &caption) {
  auto *tab = new QWidget;
  tab->setObjectName(QLatin1String(name));
  auto *layout = new QVBoxLayout(tab);
  layout->setContentsMargins(2, 2, 2, 2);
  auto *page = new QWidget(tab);
  Form form;
  form.setupUi(page);
  layout->addWidget(page);
  tabs->addTab(tab, caption);
  return page;
}

}  // namespace

ErrorPages::ErrorPages(QTabWidget *tabs, Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {
  ErrorAverages &errors = engine_.Errors();

  QWidget *es = AddPage<Ui::EsPage>(tabs, "ESTab", QStringLiteral("ES per hour"));
  QWidget *stand = es->findChild<QWidget *>(QStringLiteral("ESChart"));
  auto *chart = new TrafficChartWidget(errors.ES.Chart(), es);
  chart->setObjectName(stand->objectName());
  chart->setSizePolicy(stand->sizePolicy());
  chart->setMinimumSize(stand->minimumSize());
  // replaceWidget hands back the layout item that held the designer's placeholder, and that item
  // is deleted here. The chart has already copied the placeholder's name, size policy and minimum
  // size, so the placeholder can be deleted too.
  delete stand->parentWidget()->layout()->replaceWidget(stand, chart);
  delete stand;
  // The choices before the binding, which keeps the setting as the index.
  auto *max = es->findChild<QComboBox *>(QStringLiteral("ESMax"));
  for (int v : kESMaxValues) max->addItem(QString::number(v));
  auto *snap = es->findChild<QToolButton *>(QStringLiteral("ESnapButton"));
  snap->setIcon(snap->style()->standardIcon(QStyle::SP_DialogSaveButton));
  connect(snap, &QToolButton::clicked, this, [this] { emit SnapshotRequested(QStringLiteral("ESnapButton")); });
  connect(es->findChild<QSpinBox *>(QStringLiteral("DaysAgoEdit")), &QSpinBox::valueChanged, this,
          [this](int days) { engine_.Errors().DaysAgoEditChange(days); });

  QWidget *averages = AddPage<Ui::AveragesPage>(tabs, "AveragesTab1", QStringLiteral("Averages"));
  days_ = averages->findChild<QComboBox *>(QStringLiteral("AverageDateBox"));
  connect(days_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // ShowDayChoice raises showing_ while it fills the box, so its own item and index changes are
    // not sent back to the engine as user choices.
    if (!showing_) engine_.Errors().AverageDateBoxChange(index);
  });
  const auto button = [averages](const char *name) { return averages->findChild<QPushButton *>(QLatin1String(name)); };
  connect(button("ErrorResetButton1"), &QPushButton::clicked, this, [this] { engine_.Errors().ErrorResetButton1Click(); });
  connect(button("ResetTodayButton"), &QPushButton::clicked, this, [this] { engine_.Errors().ResetTodayButtonClick(); });
  connect(button("SaveAveragesButton"), &QPushButton::clicked, this,
          [this] { emit SaveTextPageRequested(QStringLiteral("SaveAveragesButton")); });
  connect(&engine_.Display(), &DisplayValues::Changed, this, [this](const QString &name) {
    // Only the changed value's name matters here; the list and index are read fresh from the
    // display values.
    if (name == u"AverageDateBox" || name == u"AverageDateBoxIndex") ShowDayChoice();
  });
  ShowDayChoice();
}

void ErrorPages::ShowDayChoice() {
  const DisplayValues &d = engine_.Display();
  // For example, the text "a\nb\nc" with two items in the box overwrites items 0 and 1 and appends
  // "c".
  const QStringList entries = d.Text(QStringLiteral("AverageDateBox")).split(u'\n');
  showing_ = true;
  for (int i = 0; i < entries.size(); ++i) {
    if (i < days_->count())
      days_->setItemText(i, entries[i]);
    else
      days_->addItem(entries[i]);
  }
  // Text that is not a number gives index 0.
  days_->setCurrentIndex(d.Text(QStringLiteral("AverageDateBoxIndex")).toInt());
  showing_ = false;
}

}  // namespace quellar::app
