/*
 * Connects the Traffic page and the Traffic Monitoring option page to the options held by the
 * engine's traffic accounting. The constructor puts views of the engine's two charts in place of
 * the form's chart widgets and fills the combo boxes. Refresh then copies the options into the
 * controls before Connect hooks their signals, so the first fill writes nothing back. Each later
 * user edit goes through ControlsChanged, which reads every control back into the options, applies
 * them and updates what is shown. The refreshing_ flag keeps Refresh's own control updates from
 * taking that path.
 */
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
#include "modem/modellists.h"
#include "recording/engine.h"
#include "recording/settingsbridge.h"
#include "traffic/trafficaccount.h"

namespace quellar::app {

namespace {

// Looks up a named child and returns null when it is absent. The callers here dereference the
// result, so every name they pass must exist in the forms.
template <class W>
W *Find(QWidget *root, const char *name) {
  return root->findChild<W *>(QLatin1String(name));
}
// Searches the page form first, then the option form. The first match wins, so a name present in
// both resolves to the page's control.
template <class W>
W *Find(const QList<QWidget *> &roots, const char *name) {
  for (QWidget *root : roots)
    if (W *w = Find<W>(root, name)) return w;
  return nullptr;
}

// The stand-in of the form gives way to the view of the engine's chart.
void ReplaceStandIn(QWidget *root, const char *name, QWidget *view) {
  // The new view takes the old widget's object name, size policy and minimum size, so later
  // lookups by name and the layout treat it the same.
  QWidget *stand = Find<QWidget>(root, name);
  view->setObjectName(stand->objectName());
  view->setSizePolicy(stand->sizePolicy());
  view->setMinimumSize(stand->minimumSize());
  // replaceWidget returns the layout item that held the old widget, and that item is deleted; the
  // old widget itself is deleted next. The old widget must sit directly in its parent's layout.
  delete stand->parentWidget()->layout()->replaceWidget(stand, view);
  delete stand;
}

}  // namespace

TrafficPage::TrafficPage(QWidget *page, QWidget *config, Engine &engine, QObject *parent)
    : QObject(parent), page_(page), roots_{page, config}, engine_(engine) {
  ReplaceStandIn(page_, "TrafficChart", new TrafficChartWidget(engine_.Traffic().Chart(), page_));
  ReplaceStandIn(page_, "TrafficperminChart", new LinechartWidget(engine_.Charts().TrafficperminChart, page_));
  auto *commands = Find<QComboBox>(roots_, "CommandGroup");
  // The list order must match the option's numbering, because Refresh and ControlsChanged use the
  // combo index as CommandGroup and InterfaceGroup directly.
  for (const char *c : kTrafficCommands) commands->addItem(QString::fromLatin1(c));
  auto *interfaces = Find<QComboBox>(roots_, "InterfaceGroup");
  for (const char *i : kInterfaces) interfaces->addItem(QString::fromLatin1(i));
  auto *models = Find<QComboBox>(roots_, "RouterTrafficBox");
  models->addItems(engine_.Models().RouterTrafficBox);
  // Connected through activated so only a user's pick applies a model's settings; Connect leaves
  // this box out of ControlsChanged.
  connect(models, &QComboBox::activated, this, &TrafficPage::RouterTrafficBoxChange);
  // Whole GB only.
  Find<QLineEdit>(roots_, "LimitEdit")->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), page_));
  // Refresh runs before Connect, so filling the controls here triggers no handler.
  Refresh();
  Connect();
}

void TrafficPage::Refresh() {
  // While this is set, ControlsChanged ignores the signals each setter below raises. Without it,
  // the first setter would write the half-updated controls back into the options.
  refreshing_ = true;
  const TrafficOptions &o = engine_.Traffic().Options;
  Find<QCheckBox>(roots_, "MonitorTrafficBox")->setChecked(o.MonitorTrafficBox);
  Find<QComboBox>(roots_, "CommandGroup")->setCurrentIndex(o.CommandGroup);
  Find<QComboBox>(roots_, "InterfaceGroup")->setCurrentIndex(o.InterfaceGroup);
  Find<QLineEdit>(roots_, "OtherInterfaceEdit")->setText(o.OtherInterfaceEdit);
  Find<QCheckBox>(roots_, "ReverseBox")->setChecked(o.ReverseBox);
  Find<QCheckBox>(roots_, "LimitWarningBox")->setChecked(o.LimitWarningBox);
  Find<QRadioButton>(roots_, "DownonlyButton")->setChecked(o.DownonlyButton);
  // Both radio buttons are set explicitly so the pair always matches the option.
  Find<QRadioButton>(roots_, "UpPlusDownButton")->setChecked(!o.DownonlyButton);
  Find<QLineEdit>(roots_, "LimitEdit")->setText(o.LimitEdit);
  Find<QSpinBox>(roots_, "DayEdit")->setValue(o.DayEdit);
  Find<QCheckBox>(roots_, "ShowBillingBox")->setChecked(o.ShowBillingBox);
  Find<QRadioButton>(roots_, "Trafficpermin")->setChecked(o.View == TrafficView::PerMinute);
  Find<QRadioButton>(roots_, "DailyButton")->setChecked(o.View == TrafficView::PerDay);
  Find<QRadioButton>(roots_, "MonthlyButton")->setChecked(o.View == TrafficView::PerMonth);
  Find<QCheckBox>(roots_, "TUpBox")->setChecked(o.TUpBox);
  Find<QCheckBox>(roots_, "TDownBox")->setChecked(o.TDownBox);
  refreshing_ = false;
  // ShowView runs after the flag is cleared. It only shows, hides and enables controls and writes
  // no option.
  ShowView();
}

void TrafficPage::Connect() {
  for (QWidget *root : roots_) {
    // Every checkable button of both forms feeds ControlsChanged, radio buttons included. A radio
    // switch toggles two buttons and so calls it twice, and each call rereads all the controls.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
      if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, &TrafficPage::ControlsChanged);
    // RouterTrafficBox has its own handler, which rewrites several options at once.
    for (QComboBox *c : root->findChildren<QComboBox *>())
      if (c->objectName() != u"RouterTrafficBox")
        connect(c, &QComboBox::currentIndexChanged, this, &TrafficPage::ControlsChanged);
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
      connect(e, &QLineEdit::textChanged, this, &TrafficPage::ControlsChanged);
  }
  // The day spin box is connected on its own, because the loops cover only buttons, combo boxes
  // and line edits.
  connect(Find<QSpinBox>(roots_, "DayEdit"), &QSpinBox::valueChanged, this, &TrafficPage::ControlsChanged);
  connect(Find<QPushButton>(roots_, "ResetDayButton"), &QPushButton::clicked, this,
          [this] { engine_.Traffic().ResetDayButtonClick(); });
  connect(Find<QPushButton>(roots_, "ResetMonthButton"), &QPushButton::clicked, this,
          [this] { engine_.Traffic().ResetMonthButtonClick(); });
  // The Thomson switch of the login page sets the traffic command its own way (the page's
  // other options it switches are the login page's business).
  connect(&engine_.Config(), &Settings::Changed, this, [this](SettingId id) {
    // Only a ThomBox change made outside settings loading is handled.
    if (id != SettingId::ThomBox || engine_.Config().Loading()) return;
    TrafficCommandOptions t = engine_.Traffic().CommandOptions();
    LinkedOptions others;
    // ThomBoxChange may rewrite the command choice. Only its CommandGroup is kept here, and the
    // linked options it fills in are dropped.
    ThomBoxChange(ProfileFromSettings(engine_.Config().Values()), t, others);
    engine_.Traffic().Options.CommandGroup = t.CommandGroup;
    engine_.Traffic().ApplyOptions();
    // Refresh shows the new command in the combo box without re-entering ControlsChanged.
    Refresh();
  });
}

void TrafficPage::ControlsChanged() {
  if (refreshing_) return;
  TrafficOptions &o = engine_.Traffic().Options;
  o.MonitorTrafficBox = Find<QCheckBox>(roots_, "MonitorTrafficBox")->isChecked();
  // No selection (-1) counts as the first command.
  const int command = std::max(Find<QComboBox>(roots_, "CommandGroup")->currentIndex(), 0);
  if (command != o.CommandGroup) {
    // A Thomson modem knows one traffic command only: the choice goes back to it.
    TrafficCommandOptions t = engine_.Traffic().CommandOptions();
    t.CommandGroup = command;
    // The rule may refuse the pick and return another command, and the option takes whatever it
    // returns.
    CommandGroupSelectionChanged(ProfileFromSettings(engine_.Config().Values()), t);
    o.CommandGroup = t.CommandGroup;
    if (t.CommandGroup != command) {
      // Putting the box back is guarded by refreshing_ so the reset does not re-enter this method
      // halfway through.
      refreshing_ = true;
      Find<QComboBox>(roots_, "CommandGroup")->setCurrentIndex(t.CommandGroup);
      refreshing_ = false;
    }
  }
  o.InterfaceGroup = std::max(Find<QComboBox>(roots_, "InterfaceGroup")->currentIndex(), 0);
  o.OtherInterfaceEdit = Find<QLineEdit>(roots_, "OtherInterfaceEdit")->text();
  o.ReverseBox = Find<QCheckBox>(roots_, "ReverseBox")->isChecked();
  o.LimitWarningBox = Find<QCheckBox>(roots_, "LimitWarningBox")->isChecked();
  o.DownonlyButton = Find<QRadioButton>(roots_, "DownonlyButton")->isChecked();
  o.LimitEdit = Find<QLineEdit>(roots_, "LimitEdit")->text();
  o.DayEdit = Find<QSpinBox>(roots_, "DayEdit")->value();
  o.ShowBillingBox = Find<QCheckBox>(roots_, "ShowBillingBox")->isChecked();
  // When neither per-minute nor monthly is checked, the view is per day, so it is never left
  // unset.
  o.View = Find<QRadioButton>(roots_, "Trafficpermin")->isChecked() ? TrafficView::PerMinute
           : Find<QRadioButton>(roots_, "MonthlyButton")->isChecked() ? TrafficView::PerMonth
                                                                      : TrafficView::PerDay;
  o.TUpBox = Find<QCheckBox>(roots_, "TUpBox")->isChecked();
  o.TDownBox = Find<QCheckBox>(roots_, "TDownBox")->isChecked();
  // All options are applied together after each single control change.
  engine_.Traffic().ApplyOptions();
  ShowView();
}

void TrafficPage::RouterTrafficBoxChange(int index) {
  // The model's settings go onto a copy of the command options. Only the command, interface, other
  // interface and direction are copied back, and Refresh then shows them.
  TrafficCommandOptions t = engine_.Traffic().CommandOptions();
  quellar::RouterTrafficBoxChange(engine_.Models(), index, t);
  TrafficOptions &o = engine_.Traffic().Options;
  o.CommandGroup = t.CommandGroup;
  o.InterfaceGroup = t.InterfaceGroup;
  o.OtherInterfaceEdit = t.OtherInterfaceEdit;
  o.ReverseBox = t.ReverseBox;
  engine_.Traffic().ApplyOptions();
  Refresh();
}

void TrafficPage::ShowView() {
  const TrafficOptions &o = engine_.Traffic().Options;
  const bool perMinute = o.View == TrafficView::PerMinute;
  // The per-minute view swaps the bar chart for the line graph and shows the up and down boxes.
  // The billing box is usable only with the bar chart.
  Find<QWidget>(page_, "TrafficChart")->setVisible(!perMinute);
  Find<QWidget>(page_, "TrafficperminChart")->setVisible(perMinute);
  Find<QWidget>(roots_, "TUpBox")->setVisible(perMinute);
  Find<QWidget>(roots_, "TDownBox")->setVisible(perMinute);
  Find<QWidget>(roots_, "ShowBillingBox")->setEnabled(!perMinute);
  // The interface choice means nothing to "ip iflist", nor to a Thomson modem.
  const bool interfaces = engine_.LoginView().InterfaceGroupEnabled;
  for (const char *name : {"InterfaceGroup", "OtherInterfaceLabel", "OtherInterfaceEdit"})
    Find<QWidget>(roots_, name)->setEnabled(interfaces);
  // The other-interface label and field show only for the "other" interface choice.
  const bool other = o.InterfaceGroup == kInterfaceOther;
  Find<QWidget>(roots_, "OtherInterfaceLabel")->setVisible(other);
  Find<QWidget>(roots_, "OtherInterfaceEdit")->setVisible(other);
  // The limit controls are usable only while the limit warning is on.
  for (const char *name : {"DownonlyButton", "UpPlusDownButton", "LimitLabel", "LimitEdit", "GBLabel"})
    Find<QWidget>(roots_, name)->setEnabled(o.LimitWarningBox);
}

}  // namespace quellar::app
