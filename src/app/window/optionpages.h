#pragma once
// The "Graphs", "Items to Monitor", "Snapshots" and "Misc" option pages. Their plain options
// are bound to the settings by object name (OptionBinder); this room adds what a binder cannot
// do: the colour and font buttons (the charts' font, and the text views' font that "Select
// font" on every text tab chooses), the snapshot folder choice, the tone range presets, and
// the fields that another option enables or limits. The rules between the options' values
// (exclusive pairs, autosaved graphs keeping their pages) are the engine's (OptionRules).

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QObject>
#include <QScrollArea>
#include <QString>
#include <functional>

class QFont;

namespace quellar {
class Engine;
enum class SettingId : int;
}  // namespace quellar

namespace quellar::app {

// A colour setting holds 0x00BBGGRR (blue in the high byte).
QColor ColourOfSetting(int bgr);
int SettingOfColour(const QColor &c);

// An option page's form in a scroll area: tall pages stay usable in a small window.
template <class Form>
QWidget *ScrolledForm(QWidget *tab) {
  auto *scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *page = new QWidget;
  Form form;
  form.setupUi(page);
  scroll->setWidget(page);
  return scroll;
}
// The "Misc" page: the window, start-up and event log options beside the update options.
QWidget *BuildMiscPage(QWidget *tab);

// The questions the colour and font buttons ask; dialogs unless replaced (tests answer them).
struct OptionDialogs {
  std::function<QColor(const QColor &current)> PickColour;  // an invalid colour: cancelled
  std::function<QString(const QFont &current)> PickFont;    // the family; empty: cancelled
};

class OptionPages : public QObject {
  Q_OBJECT

 public:
  // window: holds the option pages; dialogs stays owned by the caller.
  OptionPages(QWidget *window, Engine &engine, OptionDialogs &dialogs, QObject *parent = nullptr);

  // The names of the colour buttons, each editing the colour setting of that name.
  static const QStringList &ColourButtons();

 private:
  void ShowColour(const QString &button);
  void ShowFont();
  // The text views' font: the system's fixed font in the family "TextFontname" names.
  QFont TextFont() const;
  void ShowTextFont();
  void ShowToneRange();
  void PresetChosen(int index);
  // Enables and limits the fields that depend on other options.
  void ApplyDependencies();
  void SettingChanged(SettingId id);
  template <class W = QWidget>
  W *Find(const char *name) const;

  QWidget *window_;
  Engine &engine_;
  OptionDialogs &dialogs_;
};

}  // namespace quellar::app
