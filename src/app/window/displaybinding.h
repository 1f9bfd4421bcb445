#pragma once
// Shows the engine's display values in the window: every label, text view or button whose
// object name is the name of a display value shows that value, and is hidden or shown with it.

class QWidget;

namespace quellar {
class DisplayValues;
}

namespace quellar::app {

// Binds the labels (QLabel), text views (QPlainTextEdit), button captions and tab pages under
// root, now and for every later change; a hidden tab page loses its tab. Widgets created
// under root afterwards are not bound.
void BindDisplayValues(QWidget *root, DisplayValues &values);

}  // namespace quellar::app
