#pragma once
// Shows the engine's display values in the window: every label, text view or button whose
// object name is the name of a display value shows that value, and is hidden or shown with it.

class QTabWidget;
class QWidget;

namespace quellar {
class DisplayValues;
}

namespace quellar::app {

// Binds the labels (QLabel), text views (QPlainTextEdit), button captions and tab pages under
// root, now and for every later change; a hidden tab page loses its tab, and a page whose
// sub-pages are all hidden loses its tab too (it comes back, its first shown sub-page in
// front, when one of them does). Widgets created under root afterwards are not bound.
void BindDisplayValues(QWidget *root, DisplayValues &values);

// The tab widget a page is a tab of (page -> stack -> tab widget), or null.
QTabWidget *TabsOf(QWidget *page);

}  // namespace quellar::app
