/*
 * Keeps each control's text and hidden state, and emits a signal only when a value really changes.
 */
#include "common/displayvalues.h"

namespace quellar {

void DisplayValues::Set(const QString &name, const QString &text) {
  auto it = values_.find(name);
  if (it != values_.end() && *it == text) return;
  values_.insert(name, text);
  emit Changed(name, text);
}

void DisplayValues::SetVisible(const QString &name, bool visible) {
  // Visible means absent from hidden_, so an unchanged state returns without emitting.
  if (visible == !hidden_.contains(name)) return;
  if (visible)
    hidden_.remove(name);
  else
    hidden_.insert(name);
  emit VisibilityChanged(name, visible);
}

}  // namespace quellar
