#pragma once
// Shows the engine's display values in the window: every label or text view whose object
// name is the name of a display value shows that value, and is hidden or shown with it.

class QWidget;

namespace quellar {
class DisplayValues;
}

namespace quellar::app {

// Binds the labels (QLabel) and text views (QPlainTextEdit) under root, now and for every
// later change. Widgets created under root afterwards are not bound.
void BindDisplayValues(QWidget *root, DisplayValues &values);

}  // namespace quellar::app
