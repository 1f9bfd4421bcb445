/*
 * Binds option controls to settings in both directions. Bind walks a widget tree and files each
 * control that FindComponent resolves under its setting id. It shows the setting's value in that
 * control and connects the control's change signal to Store. Store writes the control's value into
 * the settings, and Settings::Changed returns through SettingChanged to Show every control filed
 * under that id. The showing_ flag is set while Show writes a control, so the control's own change
 * signal does not write the same value straight back.
 */
#include "app/window/optionbinder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <utility>

#include "settings/settings.h"

namespace quellar::app {

namespace {

// Only these six control kinds are bound; any other widget is skipped by Bind even when its name
// matches a setting.
bool IsOptionControl(QWidget *w) {
  return qobject_cast<QLineEdit *>(w) || qobject_cast<QSpinBox *>(w) || qobject_cast<QCheckBox *>(w) ||
         qobject_cast<QRadioButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QSlider *>(w);
}

// Reads the value in the type the setting holds: a combo box gives its item text when the stored
// value is a string, else its index. A control of any other kind gives an invalid value, which
// Store ignores.
QVariant ControlValue(QWidget *w, const QVariant &current) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *s = qobject_cast<QSpinBox *>(w)) return s->value();
  if (auto *s = qobject_cast<QSlider *>(w)) return s->value();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->isChecked();
  if (auto *c = qobject_cast<QComboBox *>(w)) {
    if (current.typeId() == QMetaType::QString) return c->currentText();
    return c->currentIndex();
  }
  return {};
}

}  // namespace

OptionBinder::OptionBinder(Settings &settings, QObject *parent) : QObject(parent), settings_(settings) {
  connect(&settings_, &Settings::Changed, this, &OptionBinder::SettingChanged);
}

int OptionBinder::Bind(QWidget *root) {
  int bound = 0;
  // findChildren searches recursively, so controls on nested pages and tabs are found too.
  for (QWidget *w : root->findChildren<QWidget *>()) {
    if (!IsOptionControl(w) || w->objectName().isEmpty()) continue;
    const std::optional<ComponentRef> ref = FindComponent(w->objectName());
    if (!ref) continue;
    // A multi-hash, so several controls can share one setting id, and SettingChanged refreshes
    // them all.
    controls_.insert(static_cast<int>(ref->id), w);
    Show(w);
    // The connection is dropped when either the control or the binder is destroyed, so the
    // captured w is never gone when store runs.
    const auto store = [this, w] { Store(w); };
    if (auto *e = qobject_cast<QLineEdit *>(w))
      connect(e, &QLineEdit::textChanged, this, store);
    else if (auto *s = qobject_cast<QSpinBox *>(w))
      connect(s, &QSpinBox::valueChanged, this, store);
    else if (auto *s = qobject_cast<QSlider *>(w))
      connect(s, &QSlider::valueChanged, this, store);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
      connect(b, &QAbstractButton::toggled, this, store);
    else if (auto *c = qobject_cast<QComboBox *>(w))
      connect(c, &QComboBox::currentIndexChanged, this, store);
    ++bound;
  }
  return bound;
}

void OptionBinder::Show(QWidget *w) {
  const QVariant v = settings_.Get(w->objectName());
  if (!v.isValid()) return;
  // The previous flag is saved and restored rather than cleared, so a Show reached inside another
  // leaves the flag set for the outer one.
  const bool wasShowing = std::exchange(showing_, true);
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    // Only a different text is written, so a line edit whose text already matches is left
    // untouched.
    if (e->text() != v.toString()) e->setText(v.toString());
  } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
    s->setValue(v.toInt());
  } else if (auto *s = qobject_cast<QSlider *>(w)) {
    s->setValue(v.toInt());
  } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    b->setChecked(v.toBool());
  } else if (auto *c = qobject_cast<QComboBox *>(w)) {
    if (v.typeId() == QMetaType::QString) {
      // A text the list does not hold (none chosen yet) shows as no item.
      c->setCurrentIndex(c->findText(v.toString()));
    } else if (v.toInt() < c->count()) {
      c->setCurrentIndex(v.toInt());
    }
  }
  showing_ = wasShowing;
}

void OptionBinder::Store(QWidget *w) {
  // Changes made by Show itself are not written back.
  if (showing_) return;
  const QString name = w->objectName();
  const QVariant value = ControlValue(w, settings_.Get(name));
  if (!value.isValid()) return;
  // An unchecked radio button says nothing: its partner's check carries the choice.
  if (qobject_cast<QRadioButton *>(w) && !value.toBool()) return;
  // A refused value is undone by showing the stored value again; for example, a spin box moved to
  // a value the setting rejects returns to the old one.
  if (!settings_.Set(name, value)) Show(w);
}

void OptionBinder::SettingChanged(SettingId id) {
  // Entries become null when their control is destroyed; those are skipped, not removed.
  for (const QPointer<QWidget> &w : controls_.values(static_cast<int>(id)))
    if (w) Show(w);
}

}  // namespace quellar::app
