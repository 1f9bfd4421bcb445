#include "app/window/displaybinding.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include "common/displayvalues.h"

namespace quellar::app {

namespace {

void ShowText(QWidget *w, const QString &text) {
  if (auto *label = qobject_cast<QLabel *>(w))
    label->setText(text);
  else if (auto *view = qobject_cast<QPlainTextEdit *>(w))
    view->setPlainText(text);
  else if (auto *button = qobject_cast<QAbstractButton *>(w))
    button->setText(text);
}

// A tab page is shown or hidden through its tab; any other widget directly.
void ShowWidget(QWidget *w, bool visible) {
  if (!w) return;
  // A page sits in the tab widget's stack: page -> stack -> tab widget.
  QWidget *stack = w->parentWidget();
  auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
  if (tabs && tabs->indexOf(w) >= 0)
    tabs->setTabVisible(tabs->indexOf(w), visible);
  else
    w->setVisible(visible);
}

}  // namespace

void BindDisplayValues(QWidget *root, DisplayValues &values) {
  QHash<QString, QPointer<QWidget>> targets;
  const auto add = [&](QWidget *w) {
    if (!w->objectName().isEmpty()) targets.insert(w->objectName(), w);
  };
  for (QLabel *w : root->findChildren<QLabel *>()) add(w);
  for (QPlainTextEdit *w : root->findChildren<QPlainTextEdit *>()) add(w);
  for (QAbstractButton *w : root->findChildren<QAbstractButton *>()) add(w);
  // The pages of every tab widget, so that a page can be hidden.
  for (QTabWidget *tabs : root->findChildren<QTabWidget *>())
    for (int i = 0; i < tabs->count(); ++i) add(tabs->widget(i));

  for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
    if (values.Has(it.key())) ShowText(*it, values.Text(it.key()));
    if (!values.Visible(it.key())) ShowWidget(*it, false);
  }
  QObject::connect(&values, &DisplayValues::Changed, root, [targets](const QString &name, const QString &text) {
    if (QWidget *w = targets.value(name)) ShowText(w, text);
  });
  QObject::connect(&values, &DisplayValues::VisibilityChanged, root, [targets](const QString &name, bool visible) {
    ShowWidget(targets.value(name), visible);
  });
}

}  // namespace quellar::app
