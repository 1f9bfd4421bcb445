#include "app/window/trafficpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "app/widgets/linechartwidget.h"
#include "app/widgets/trafficchartwidget.h"
#include "charts/linecharts.h"
#include "recording/engine.h"
#include "traffic/trafficaccount.h"

namespace quellar::app {

namespace {

template <class W>
W *Find(QWidget *root, const char *name) {
  return root->findChild<W *>(QLatin1String(name));
}

// The stand-in of the form gives way to the view of the engine's chart.
void ReplaceStandIn(QWidget *root, const char *name, QWidget *view) {
  QWidget *stand = Find<QWidget>(root, name);
  view->setObjectName(stand->objectName());
  view->setSizePolicy(stand->sizePolicy());
  view->setMinimumSize(stand->minimumSize());
  delete stand->parentWidget()->layout()->replaceWidget(stand, view);
  delete stand;
}

}  // namespace

TrafficPage::TrafficPage(QWidget *page, Engine &engine, QObject *parent)
    : QObject(parent), page_(page), engine_(engine) {
  ReplaceStandIn(page_, "TrafficChart", new TrafficChartWidget(engine_.Traffic().Chart(), page_));
  ReplaceStandIn(page_, "TrafficperminChart", new LinechartWidget(engine_.Charts().TrafficperminChart, page_));
  auto *commands = Find<QComboBox>(page_, "CommandGroup");
  for (const char *c : kTrafficCommands) commands->addItem(QString::fromLatin1(c));
  auto *interfaces = Find<QComboBox>(page_, "InterfaceGroup");
  for (const char *i : kInterfaces) interfaces->addItem(QString::fromLatin1(i));
  // Whole GB only.
  Find<QLineEdit>(page_, "LimitEdit")->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), page_));
  Refresh();
  Connect();
}

void TrafficPage::Refresh() {
  refreshing_ = true;
  const TrafficOptions &o = engine_.Traffic().Options;
  Find<QCheckBox>(page_, "MonitorTrafficBox")->setChecked(o.MonitorTrafficBox);
  Find<QComboBox>(page_, "CommandGroup")->setCurrentIndex(o.CommandGroup);
  Find<QComboBox>(page_, "InterfaceGroup")->setCurrentIndex(o.InterfaceGroup);
  Find<QLineEdit>(page_, "OtherInterfaceEdit")->setText(o.OtherInterfaceEdit);
  Find<QCheckBox>(page_, "ReverseBox")->setChecked(o.ReverseBox);
  Find<QCheckBox>(page_, "LimitWarningBox")->setChecked(o.LimitWarningBox);
  Find<QRadioButton>(page_, "DownonlyButton")->setChecked(o.DownonlyButton);
  Find<QRadioButton>(page_, "UpPlusDownButton")->setChecked(!o.DownonlyButton);
  Find<QLineEdit>(page_, "LimitEdit")->setText(o.LimitEdit);
  Find<QSpinBox>(page_, "DayEdit")->setValue(o.DayEdit);
  Find<QCheckBox>(page_, "ShowBillingBox")->setChecked(o.ShowBillingBox);
  Find<QRadioButton>(page_, "Trafficpermin")->setChecked(o.View == TrafficView::PerMinute);
  Find<QRadioButton>(page_, "DailyButton")->setChecked(o.View == TrafficView::PerDay);
  Find<QRadioButton>(page_, "MonthlyButton")->setChecked(o.View == TrafficView::PerMonth);
  Find<QCheckBox>(page_, "TUpBox")->setChecked(o.TUpBox);
  Find<QCheckBox>(page_, "TDownBox")->setChecked(o.TDownBox);
  refreshing_ = false;
  ShowView();
}

void TrafficPage::Connect() {
  for (QAbstractButton *b : page_->findChildren<QAbstractButton *>())
    if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, &TrafficPage::ControlsChanged);
  for (QComboBox *c : page_->findChildren<QComboBox *>())
    connect(c, &QComboBox::currentIndexChanged, this, &TrafficPage::ControlsChanged);
  for (QLineEdit *e : page_->findChildren<QLineEdit *>())
    connect(e, &QLineEdit::textChanged, this, &TrafficPage::ControlsChanged);
  connect(Find<QSpinBox>(page_, "DayEdit"), &QSpinBox::valueChanged, this, &TrafficPage::ControlsChanged);
  connect(Find<QPushButton>(page_, "ResetDayButton"), &QPushButton::clicked, this,
          [this] { engine_.Traffic().ResetDayButtonClick(); });
  connect(Find<QPushButton>(page_, "ResetMonthButton"), &QPushButton::clicked, this,
          [this] { engine_.Traffic().ResetMonthButtonClick(); });
}

void TrafficPage::ControlsChanged() {
  if (refreshing_) return;
  TrafficOptions &o = engine_.Traffic().Options;
  o.MonitorTrafficBox = Find<QCheckBox>(page_, "MonitorTrafficBox")->isChecked();
  o.CommandGroup = std::max(Find<QComboBox>(page_, "CommandGroup")->currentIndex(), 0);
  o.InterfaceGroup = std::max(Find<QComboBox>(page_, "InterfaceGroup")->currentIndex(), 0);
  o.OtherInterfaceEdit = Find<QLineEdit>(page_, "OtherInterfaceEdit")->text();
  o.ReverseBox = Find<QCheckBox>(page_, "ReverseBox")->isChecked();
  o.LimitWarningBox = Find<QCheckBox>(page_, "LimitWarningBox")->isChecked();
  o.DownonlyButton = Find<QRadioButton>(page_, "DownonlyButton")->isChecked();
  o.LimitEdit = Find<QLineEdit>(page_, "LimitEdit")->text();
  o.DayEdit = Find<QSpinBox>(page_, "DayEdit")->value();
  o.ShowBillingBox = Find<QCheckBox>(page_, "ShowBillingBox")->isChecked();
  o.View = Find<QRadioButton>(page_, "Trafficpermin")->isChecked() ? TrafficView::PerMinute
           : Find<QRadioButton>(page_, "MonthlyButton")->isChecked() ? TrafficView::PerMonth
                                                                      : TrafficView::PerDay;
  o.TUpBox = Find<QCheckBox>(page_, "TUpBox")->isChecked();
  o.TDownBox = Find<QCheckBox>(page_, "TDownBox")->isChecked();
  engine_.Traffic().ApplyOptions();
  ShowView();
}

void TrafficPage::ShowView() {
  const TrafficOptions &o = engine_.Traffic().Options;
  const bool perMinute = o.View == TrafficView::PerMinute;
  Find<QWidget>(page_, "TrafficChart")->setVisible(!perMinute);
  Find<QWidget>(page_, "TrafficperminChart")->setVisible(perMinute);
  Find<QWidget>(page_, "TUpBox")->setVisible(perMinute);
  Find<QWidget>(page_, "TDownBox")->setVisible(perMinute);
  Find<QWidget>(page_, "ShowBillingBox")->setEnabled(!perMinute);
  // The interface choice means nothing to "ip iflist".
  const bool iflist = o.CommandGroup == kTrafficIpIflist;
  for (const char *name : {"InterfaceGroup", "OtherInterfaceLabel", "OtherInterfaceEdit"})
    Find<QWidget>(page_, name)->setEnabled(!iflist);
  const bool other = o.InterfaceGroup == kInterfaceOther;
  Find<QWidget>(page_, "OtherInterfaceLabel")->setVisible(other);
  Find<QWidget>(page_, "OtherInterfaceEdit")->setVisible(other);
  for (const char *name : {"DownonlyButton", "UpPlusDownButton", "LimitLabel", "LimitEdit", "GBLabel"})
    Find<QWidget>(page_, name)->setEnabled(o.LimitWarningBox);
}

}  // namespace quellar::app
