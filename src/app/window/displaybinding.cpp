#include "app/window/displaybinding.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVariant>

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

// A page's own visibility as the display values last set it (shown until they say).
constexpr char kOwnVisible[] = "quellarShownByItsItem";

// The page (a tab of an outer tab widget) that holds a tab widget of sub-pages, or null.
QWidget *PageHolding(QTabWidget *subPages) {
  for (QWidget *w = subPages->parentWidget(); w; w = w->parentWidget())
    if (TabsOf(w)) return w;
  return nullptr;
}

// The tab widget of a page's own sub-pages, or null.
QTabWidget *SubPagesOf(QWidget *page) {
  for (QTabWidget *tabs : page->findChildren<QTabWidget *>())
    if (PageHolding(tabs) == page) return tabs;
  return nullptr;
}

// Shows a page's tab while its own value allows and, when it has sub-pages, one of them is
// shown; then its parent follows. A page coming back shows its first shown sub-page.
void ApplyPageVisibility(QWidget *page) {
  for (QTabWidget *tabs = TabsOf(page); page && tabs; page = PageHolding(tabs), tabs = TabsOf(page)) {
    const QVariant own = page->property(kOwnVisible);
    bool visible = !own.isValid() || own.toBool();
    int first = -1;
    if (QTabWidget *sub = SubPagesOf(page)) {
      for (int i = sub->count() - 1; i >= 0; --i)
        if (sub->isTabVisible(i)) first = i;
      visible = visible && first >= 0;
      if (visible && !tabs->isTabVisible(tabs->indexOf(page))) sub->setCurrentIndex(first);
    }
    tabs->setTabVisible(tabs->indexOf(page), visible);
  }
}

// A tab page is shown or hidden through its tab; any other widget directly.
void ShowWidget(QWidget *w, bool visible) {
  if (!w) return;
  if (TabsOf(w)) {
    w->setProperty(kOwnVisible, visible);
    ApplyPageVisibility(w);
  } else {
    w->setVisible(visible);
  }
}

}  // namespace

QTabWidget *TabsOf(QWidget *page) {
  QWidget *stack = page ? page->parentWidget() : nullptr;
  auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
  return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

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
  // Pages with sub-pages that no value names follow their sub-pages from the start.
  for (QTabWidget *tabs : root->findChildren<QTabWidget *>())
    for (int i = 0; i < tabs->count(); ++i)
      if (SubPagesOf(tabs->widget(i))) ApplyPageVisibility(tabs->widget(i));
  QObject::connect(&values, &DisplayValues::Changed, root, [targets](const QString &name, const QString &text) {
    if (QWidget *w = targets.value(name)) ShowText(w, text);
  });
  QObject::connect(&values, &DisplayValues::VisibilityChanged, root, [targets](const QString &name, bool visible) {
    ShowWidget(targets.value(name), visible);
  });
}

}  // namespace quellar::app
