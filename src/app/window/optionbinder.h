#pragma once
// Ties the option controls to the settings: a control whose object name names a setting
// (or a button of a choice) shows the setting's value, and a change of the control, by the
// user or by a page reaction, is written back. A change of the setting from elsewhere (a
// load, another page) shows in the control. Line edits, spin boxes, sliders, check boxes, radio
// buttons and combo boxes are bound; a combo box keeps a text setting as its item text and
// a numeric one as its index.

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace quellar {
class Settings;
enum class SettingId : int;
}  // namespace quellar

namespace quellar::app {

class OptionBinder : public QObject {
  Q_OBJECT

 public:
  explicit OptionBinder(Settings &settings, QObject *parent = nullptr);

  // Binds every control under root that names a setting; returns how many were bound.
  int Bind(QWidget *root);

 private:
  void Show(QWidget *w);   // control := setting
  void Store(QWidget *w);  // setting := control (shown again when the setting refuses it)
  void SettingChanged(SettingId id);

  Settings &settings_;
  QMultiHash<int, QPointer<QWidget>> controls_;  // by setting id
  bool showing_ = false;
};

}  // namespace quellar::app
