#include "app/window/displaybinding.h"

#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

#include "common/displayvalues.h"

namespace quellar::app {

namespace {

void ShowText(QWidget *w, const QString &text) {
  if (auto *label = qobject_cast<QLabel *>(w))
    label->setText(text);
  else if (auto *view = qobject_cast<QPlainTextEdit *>(w))
    view->setPlainText(text);
}

}  // namespace

void BindDisplayValues(QWidget *root, DisplayValues &values) {
  QHash<QString, QPointer<QWidget>> targets;
  const auto add = [&](QWidget *w) {
    if (!w->objectName().isEmpty()) targets.insert(w->objectName(), w);
  };
  for (QLabel *w : root->findChildren<QLabel *>()) add(w);
  for (QPlainTextEdit *w : root->findChildren<QPlainTextEdit *>()) add(w);

  for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
    if (values.Has(it.key())) ShowText(*it, values.Text(it.key()));
    if (!values.Visible(it.key())) (*it)->setVisible(false);
  }
  QObject::connect(&values, &DisplayValues::Changed, root, [targets](const QString &name, const QString &text) {
    if (QWidget *w = targets.value(name)) ShowText(w, text);
  });
  QObject::connect(&values, &DisplayValues::VisibilityChanged, root, [targets](const QString &name, bool visible) {
    if (QWidget *w = targets.value(name)) w->setVisible(visible);
  });
}

}  // namespace quellar::app
