/*
 * Wires the option controls that need more than a plain value: colour buttons with a swatch and a
 * colour picker, the two font buttons, the snapshot folder chooser and the tone range preset list.
 * Each handler only writes to the engine's settings. Settings::Changed then reaches
 * SettingChanged, which redraws the affected buttons, fonts or preset list and reruns
 * ApplyDependencies to enable, disable and clamp the dependent controls. BuildMiscPage separately
 * lays out the misc and updates forms side by side in a scroll area.
 */
#include "app/window/optionpages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <array>

#include "recording/engine.h"
#include "settings/settings.h"
#include "ui_miscpage.h"
#include "ui_updatespage.h"

namespace quellar::app {

namespace {

// The tone range presets of "Tone range of graphs", in the list's order; the last item,
// "Custom", is any other slider position.
constexpr std::array<int, 3> kToneRangePresets = {1, -1, -7};  // ADSL(2), ADSL2+, VDSL2
// The index of "Custom", one past the last preset, so ShowToneRange picks it when no preset
// matches.
constexpr int kCustomPreset = 3;

constexpr char kSystemDefaultFont[] = "System default";

// The views that show text pages and logs, in the text font; the averages page as a whole.
constexpr const char *kTextViews[] = {"StatsText", "StatsList", "BitsList", "ParamsList", "QLNList",
                                      "HLogList", "SNRList", "LAttenuationLog", "SAttenuationLog",
                                      "TrafficList", "GInpList", "GDotInpList", "VectoringList",
                                      "Eventlist", "CommandOutput", "AveragesPage"};

}  // namespace

// Colours are stored with red in the low byte, then green, then blue; for example, 0x0000FF is
// pure red, and SettingOfColour of pure blue gives 0xFF0000. Alpha is not kept.
QColor ColourOfSetting(int bgr) { return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

int SettingOfColour(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The scroll area is parented to tab and takes page on setWidget. The Ui form objects are not
// kept, so their widgets are reached later only by object name. Misc keeps its natural width and
// updates takes the spare width.
QWidget *BuildMiscPage(QWidget *tab) {
  auto *scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *page = new QWidget;
  auto *row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  auto *misc = new QWidget(page);
  Ui::MiscPage miscForm;
  miscForm.setupUi(misc);
  auto *updates = new QWidget(page);
  Ui::UpdatesPage updatesForm;
  updatesForm.setupUi(updates);
  row->addWidget(misc, 0, Qt::AlignTop);
  row->addWidget(updates, 1, Qt::AlignTop);
  scroll->setWidget(page);
  return scroll;
}

// Each name is both a button's object name and a setting's name; the constructor and
// SettingChanged match on it.
const QStringList &OptionPages::ColourButtons() {
  static const QStringList names = {
      QStringLiteral("Graphcolour"), QStringLiteral("Upcolour"),         QStringLiteral("Downcolour"),
      QStringLiteral("UpPlusDowncolour"), QStringLiteral("Othercolour"), QStringLiteral("SNRColour"),
      QStringLiteral("Limitcolour"), QStringLiteral("Colour0"),          QStringLiteral("Colour1"),
      QStringLiteral("Colour2"),     QStringLiteral("Colour3"),          QStringLiteral("Colour4")};
  return names;
}

template <class W>
W *OptionPages::Find(const char *name) const {
  // Searches the window's whole widget tree by object name and gives null when there is no match.
  return window_->findChild<W *>(QLatin1String(name));
}

OptionPages::OptionPages(QWidget *window, Engine &engine, OptionDialogs &dialogs, QObject *parent)
    : QObject(parent), window_(window), engine_(engine), dialogs_(dialogs) {
  Settings &s = engine_.Config();
  for (const QString &name : ColourButtons()) {
    auto *button = window_->findChild<QPushButton *>(name);
    if (!button) continue;
    ShowColour(name);
    // The picker starts from the stored colour. An invalid result leaves the setting unchanged,
    // and the swatch is redrawn only through Settings::Changed.
    connect(button, &QPushButton::clicked, this, [this, name] {
      Settings &settings = engine_.Config();
      if (!dialogs_.PickColour) return;
      const QColor chosen = dialogs_.PickColour(ColourOfSetting(settings.Get(name).toInt()));
      if (chosen.isValid()) settings.Set(name, SettingOfColour(chosen));
    });
  }
  if (auto *font = Find<QPushButton>("FontButton")) {
    ShowFont();
    connect(font, &QPushButton::clicked, this, [this] {
      Settings &settings = engine_.Config();
      if (!dialogs_.PickFont) return;
      QFont current;
      // A stored "default" means no family was chosen, so the picker starts from a default QFont.
      if (settings.FontButton() != u"default") current.setFamily(settings.FontButton());
      const QString family = dialogs_.PickFont(current);
      if (!family.isEmpty()) settings.SetFontButton(family);
    });
  }
  // "Select font" on every text tab: one font for all text views, kept by name.
  for (QPushButton *button : window_->findChildren<QPushButton *>()) {
    // Matched by name prefix, so each tab's button, whatever follows the prefix, opens the same
    // picker and sets the same setting.
    if (!button->objectName().startsWith(u"FontSelectButton")) continue;
    connect(button, &QPushButton::clicked, this, [this] {
      if (!dialogs_.PickFont) return;
      const QString family = dialogs_.PickFont(TextFont());
      if (!family.isEmpty()) engine_.Config().SetFontSelectButton(family);
    });
  }
  // Applied once here because the setting may already hold a family before any change arrives.
  ShowTextFont();
  if (auto *choose = Find<QToolButton>("SnapDirButton"))
    connect(choose, &QToolButton::clicked, this, [this] {
      const QString folder =
          QFileDialog::getExistingDirectory(window_, QStringLiteral("Snapshot folder"), engine_.Config().SnapDirEdit());
      // The stored folder always ends in a slash; an empty result keeps the old folder.
      if (!folder.isEmpty()) engine_.Config().SetSnapDirEdit(folder + u'/');
    });
  if (auto *presets = Find<QComboBox>("ToneRangePreset")) {
    ShowToneRange();
    // activated fires only on the user's choice, not when ShowToneRange sets the index, so showing
    // the setting never writes it back.
    connect(presets, &QComboBox::activated, this, &OptionPages::PresetChosen);
  }
  connect(&s, &Settings::Changed, this, &OptionPages::SettingChanged);
  ApplyDependencies();
}

void OptionPages::ShowColour(const QString &name) {
  auto *button = window_->findChild<QPushButton *>(name);
  if (!button) return;
  const QColor colour = ColourOfSetting(engine_.Config().Get(name).toInt());
  // A 32 by 14 swatch sits beside the colour's #rrggbb name.
  QPixmap swatch(32, 14);
  swatch.fill(colour);
  button->setIcon(QIcon(swatch));
  button->setIconSize(swatch.size());
  button->setText(colour.name());
}

void OptionPages::ShowFont() {
  const QString family = engine_.Config().FontButton();
  Find<QPushButton>("FontButton")
      ->setText(family.isEmpty() || family == u"default" ? QString::fromLatin1(kSystemDefaultFont) : family);
}

QFont OptionPages::TextFont() const {
  // The size is the system's fixed font's; the family is the one chosen.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QString family = engine_.Config().FontSelectButton().trimmed();
  // The chosen family comes first, with the fixed font's family as fallback for glyphs it lacks.
  if (!family.isEmpty()) font.setFamilies({family, font.family()});
  return font;
}

void OptionPages::ShowTextFont() {
  const QFont font = TextFont();
  for (const char *name : kTextViews)
    if (QWidget *view = Find(name)) view->setFont(font);
}

// The preset list names the slider position when a preset has it, else "Custom".
void OptionPages::ShowToneRange() {
  auto *presets = Find<QComboBox>("ToneRangePreset");
  const int value = engine_.Config().TonesperpxEdit();
  int index = kCustomPreset;
  // For example, a value of -1 selects index 1, and 4 matches no preset, so it selects Custom at
  // index 3.
  for (int i = 0; i < static_cast<int>(kToneRangePresets.size()); ++i)
    if (kToneRangePresets[i] == value) index = i;
  presets->setCurrentIndex(index);
}

void OptionPages::PresetChosen(int index) {
  if (index < 0 || index >= static_cast<int>(kToneRangePresets.size())) return;  // "Custom" keeps the slider
  engine_.Config().SetTonesperpxEdit(kToneRangePresets[index]);
}

void OptionPages::SettingChanged(SettingId id) {
  // The setting's name is compared with the colour button names.
  const QString name = QLatin1String(Def(id).name);
  if (ColourButtons().contains(name)) ShowColour(name);
  if (id == SettingId::FontButton) ShowFont();
  // A Changed signal with SettingId::Count also redraws the text views.
  if (id == SettingId::FontSelectButton || id == SettingId::Count) ShowTextFont();
  if (id == SettingId::TonesperpxEdit) ShowToneRange();
  // Dependencies are rerun on every change, since any setting may be one they read.
  ApplyDependencies();
}

void OptionPages::ApplyDependencies() {
  const Settings &s = engine_.Config();
  const auto enable = [this](std::initializer_list<const char *> names, bool on) {
    for (const char *name : names)
      if (QWidget *w = Find(name)) w->setEnabled(on);
  };
  // The margin graph's fixed range counts while autoscale is off.
  enable({"MaxYEdit", "MinYEdit", "MaxYLabel", "MinYLabel"}, !s.AutoscaleBox());
  // The two ends of the fixed range never meet or cross.
  if (auto *max = Find<QSpinBox>("MaxYEdit")) max->setMinimum(std::max(0, s.MinYEdit() + 1));
  if (auto *min = Find<QSpinBox>("MinYEdit")) min->setMaximum(std::min(50, s.MaxYEdit() - 1));
  // A page spans at least an hour.
  if (auto *hours = Find<QSpinBox>("TimeperpageEdit")) hours->setMinimum(s.DaysPerPageEdit() == 0 ? 1 : 0);
  enable({"TimepersnapshotEdit", "TimepersnapshotLabel"}, !s.SameAsBox());
  // The time of the first snapshot counts only when the timing is FirstAtTime.
  enable({"SnapshotHours", "SnapshotMinutes", "SnapshotColonLabel"}, s.SnapshotTiming() == SnapTiming::FirstAtTime);
  enable({"WidthEdit", "HeightEdit", "WidthLabel", "HeightLabel"}, s.ScaleBox());
  enable({"PerMinute", "PerDay", "PerMonth"}, s.TrafficSnap());
  enable({"OlderDays"}, s.DeleteOlderBox());
  enable({"RestartEdit"}, s.RestartBox());
  enable({"SNRwithbitloading", "SNRseparate"}, s.DoSNRpertone());
}

}  // namespace quellar::app
