// The option pages against the settings table: every setting either has its control in the
// window, which round-trips through the settings and quellar.ini, or is named below as
// having none. Then the fields that other options enable or limit, the tone range presets,
// and a refused change told to the user.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTcpServer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "app/window/optionpages.h"
#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "traffic/trafficaccount.h"
#include "settings/settingsfile.h"
#include "windowfixture.h"

// Failure messages show the values.
inline void PrintTo(const QVariant &v, std::ostream *os) {
  *os << v.typeName() << "(" << v.toString().toStdString() << ")";
}

namespace quellar::test {
namespace {

// Settings the program keeps for itself: no option edits them.
const QSet<QString> kNoControl = {
    "HG635MessageDone",  // the once-only notice about one model family has been shown
    "Encrypted",         // how the passwords of the login pages are stored in the file
    "LogNumber",         // the number of the next saved event log file
    "ErrorNumber",       // the number of the next average-errors text file
    // The errored-seconds bookkeeping kept across runs.
    "EsNewUp", "EsNewDown", "EsOldUp", "EsOldDown", "EsLastYear", "EsLastMonth", "EsLastDay", "EsLastHour",
    "LastUpdateCheck",  // the time of the last update check
    // The window's restore bounds, taken from the window itself at exit.
    "WindowLeft", "WindowTop", "WindowWidth", "WindowHeight",
};

// Settings whose controls live on pages that are still to come. When a page lands, its rows
// leave this list (the test says which).
const QSet<QString> kPagesToCome = {};

// Texts that must be of a form the setting or its page accepts.
QString TextValueFor(const QString &name) {
  static const QHash<QString, QString> values = {
      {"IPedit", "192.168.1.254"},       {"SIPEdit", "10.0.0.138"},        {"PortEdit", "2323"},
      {"SPortEdit", "2424"},             {"Shellcommand", "shell"},        {"SMTPPortEdit", "587"},
      {"SNRMTriggerEdit", "3"},          {"SNRMReturnEdit", "6"},          {"CRCTriggerEdit", "50"},
      {"FECTriggerEdit", "500"},         {"ESTriggerEdit", "20"},          {"EmailAddressEdit", "me@example.org"},
      {"EmailFromEdit", "line@example.org"}, {"UpdateSiteEdit", "https://updates.example"},
      {"WebserverAddressEdit", "127.0.0.1"}, {"FontButton", "DejaVu Serif"}, {"SSFTPPort", "2121"},
      {"WSFTPPort", "2122"},                 {"DSFTPPort", "2123"},
  };
  return values.value(name, QStringLiteral("Quellar ") + name);
}

// A free port in the web server's range on the loopback address.
QString FreeWebPort(int n) {
  for (int port = 49152 + (QCoreApplication::applicationPid() * 2 + n) % 10000; port < 65535; port += 2) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port))) return QString::number(port);
  }
  return {};
}

class OptionPagesTest : public WindowTest {
 protected:
  OptionPagesTest() {
    // The web pages' templates, which the web server copies into its folder when switched on.
    const QDir shipped(QStringLiteral(QUELLAR_DATA_DIR));
    for (const QString &f : shipped.entryList({"*.html", "*.template", "mime.types"}, QDir::Files))
      QFile::copy(shipped.filePath(f), dir.filePath(QStringLiteral("data/") + f));
    // Answers for the colour and font buttons: the test's chosen colour or font.
    window->Dialogs.PickColour = [this](const QColor &) { return nextColour; };
    window->Dialogs.PickFont = [this](const QFont &) { return nextFont; };
    // The web server, when its box is walked, listens on the loopback address only.
    settings.SetWebserverAddressEdit(QStringLiteral("127.0.0.1"));
    settings.SetWebserverPortEdit(otherWebPort);
    // The refresh period follows the sample period unless it is a custom one.
    settings.SetCustomRefreshBox(true);
  }

  template <class W = QWidget>
  W *Control(const QString &name) const {
    return root->findChild<W *>(name);
  }

  // The controls of a row: the row's own, the partner of a radio pair, or a choice's buttons.
  QStringList Components(const SettingDef &def) const {
    if (!def.options.empty() && def.kind != SettingKind::ChoiceText) {
      QStringList names;
      for (const ChoiceOption &o : def.options) names << QString::fromLatin1(o.component);
      return names;
    }
    QStringList names = {QString::fromLatin1(def.name)};
    if (def.kind == SettingKind::Bool && def.extra) names << QString::fromLatin1(def.extra);
    return names;
  }

  // A value other than the current one that the row's control can hold.
  QVariant OtherValue(const SettingDef &def) {
    const QString name = QString::fromLatin1(def.name);
    const QVariant current = config->Get(def.id);
    if (!def.options.empty() && def.kind != SettingKind::ChoiceText)
      return (current.toInt() + 1) % static_cast<int>(def.options.size());
    if (auto *combo = Control<QComboBox>(name)) {
      for (int i = 0; i < combo->count(); ++i) {
        const QVariant v = current.typeId() == QMetaType::QString ? QVariant(combo->itemText(i)) : QVariant(i);
        if (v != current) return v;
      }
      return {};
    }
    switch (def.kind) {
      case SettingKind::Bool: return !current.toBool();
      case SettingKind::Folder: return dir.filePath(QStringLiteral("folders/") + name) + u'/';
      case SettingKind::Text:
      case SettingKind::Password:
      case SettingKind::LoginPassword: return name == u"WebserverPortEdit" ? webPort : TextValueFor(name);
      default: break;
    }
    if (def.group == SettingGroup::Colours) return (current.toInt() ^ 0x00305070) & 0xffffff;
    int v = current.toInt() + 1;
    if (auto *spin = Control<QSpinBox>(name); spin && v > spin->maximum()) v = current.toInt() - 1;
    if (auto *slider = Control<QSlider>(name); slider && v > slider->maximum()) v = current.toInt() - 1;
    return v;
  }

  // Enters value in the row's control as the user would.
  void Enter(const SettingDef &def, const QVariant &value) {
    const QString name = QString::fromLatin1(def.name);
    if (name == u"LoggingButton") {  // "Stop logging" / "Start logging" switches the setting
      if (config->Get(def.id) != value) Control<QPushButton>(name)->click();
    } else if (!def.options.empty() && def.kind != SettingKind::ChoiceText) {
      Control<QAbstractButton>(QString::fromLatin1(def.options[value.toInt()].component))->setChecked(true);
    } else if (def.kind == SettingKind::Bool && def.extra) {
      Control<QAbstractButton>(value.toBool() ? name : QString::fromLatin1(def.extra))->setChecked(true);
    } else if (auto *c = Control<QComboBox>(name)) {
      c->setCurrentIndex(value.typeId() == QMetaType::QString ? c->findText(value.toString()) : value.toInt());
    } else if (auto *b = Control<QCheckBox>(name)) {
      b->setChecked(value.toBool());
    } else if (auto *e = Control<QLineEdit>(name)) {
      e->setText(value.toString());
    } else if (auto *s = Control<QSpinBox>(name)) {
      s->setValue(value.toInt());
    } else if (auto *s = Control<QSlider>(name)) {
      s->setValue(value.toInt());
    } else if (auto *p = Control<QPushButton>(name)) {  // a colour or font button
      nextColour = app::ColourOfSetting(value.toInt());
      nextFont = value.toString();
      p->click();
    } else {
      ADD_FAILURE() << def.name << ": no control the test knows how to use";
    }
  }

  // What the row's control shows, in the setting's terms; invalid when it shows something
  // no value of the setting gives.
  QVariant Shown(const SettingDef &def) {
    const QString name = QString::fromLatin1(def.name);
    if (name == u"LoggingButton") return Control<QPushButton>(name)->text() == u"Stop logging";
    // "Select font" shows its choice in the text views.
    if (name == u"FontSelectButton") return Control<QWidget>(QStringLiteral("StatsText"))->font().family();
    if (!def.options.empty() && def.kind != SettingKind::ChoiceText) {
      QVariant chosen;
      for (int i = 0; i < static_cast<int>(def.options.size()); ++i)
        if (Control<QAbstractButton>(QString::fromLatin1(def.options[i].component))->isChecked()) {
          if (chosen.isValid()) return {};  // two buttons of one choice
          chosen = i;
        }
      return chosen;
    }
    if (def.kind == SettingKind::Bool && def.extra) {
      const bool on = Control<QAbstractButton>(name)->isChecked();
      if (on == Control<QAbstractButton>(QString::fromLatin1(def.extra))->isChecked()) return {};
      return on;
    }
    if (auto *c = Control<QComboBox>(name))
      return config->Get(def.id).typeId() == QMetaType::QString ? QVariant(c->currentText()) : QVariant(c->currentIndex());
    if (auto *b = Control<QCheckBox>(name)) return b->isChecked();
    if (auto *e = Control<QLineEdit>(name)) return e->text();
    if (auto *s = Control<QSpinBox>(name)) return s->value();
    if (auto *s = Control<QSlider>(name)) return s->value();
    if (auto *p = Control<QPushButton>(name)) {
      if (def.group == SettingGroup::Colours) {
        const QColor swatch = p->icon().pixmap(32, 14).toImage().pixelColor(16, 7);
        if (p->text() != swatch.name()) return {};  // the caption names another colour
        return app::SettingOfColour(swatch);
      }
      return p->text() == u"System default" ? QStringLiteral("default") : p->text();
    }
    return {};
  }

  QString webPort = FreeWebPort(0), otherWebPort = FreeWebPort(1);
  // The window and settings the helpers work on.
  QWidget *root = window.get();
  Settings *config = &settings;
  QColor nextColour;
  QString nextFont;
};

TEST_F(OptionPagesTest, EverySettingHasAControlThatRoundTripsThroughTheFile) {
  ASSERT_FALSE(webPort.isEmpty() || otherWebPort.isEmpty());
  // The data store's per-tone tables keep their graphs on; they are walked off first so that
  // the graphs' own boxes can be walked.
  settings.SetDSbits(false);
  settings.SetDSsnr(false);
  std::vector<const SettingDef *> walked;
  for (const SettingDef &def : AllSettingDefs()) {
    const QString name = QString::fromLatin1(def.name);
    QStringList missing, present;
    for (const QString &c : Components(def)) (Find(c) ? present : missing) << c;
    if (kNoControl.contains(name)) {
      EXPECT_TRUE(present.isEmpty()) << def.name << " is listed as having no control, but the window has "
                                     << present.join(u',').toStdString();
      continue;
    }
    if (kPagesToCome.contains(name)) {
      EXPECT_TRUE(present.isEmpty()) << def.name << " now has its control: take it off the pages still to come";
      continue;
    }
    if (!missing.isEmpty()) {
      ADD_FAILURE() << def.name << " ([" << SectionOf(def.group) << "] " << (def.key ? def.key : "")
                    << "): no control named " << missing.join(u',').toStdString() << " in the window";
      continue;
    }
    walked.push_back(&def);
    const QVariant initial = settings.Get(def.id);
    // The control shows the setting ...
    EXPECT_EQ(Shown(def), initial) << def.name << ": the control does not show the setting";
    // ... a value entered in it is the setting's ...
    const QVariant other = OtherValue(def);
    ASSERT_TRUE(other.isValid()) << def.name << ": no second value to enter";
    Enter(def, other);
    EXPECT_EQ(settings.Get(def.id), other) << def.name << ": the value entered is not the setting's (told: "
                                           << messages.join(u'|').toStdString() << "; log ends "
                                           << engine.Log().Text().right(300).toStdString() << ")";
    // ... and the setting changed elsewhere shows in it.
    settings.Set(def.id, initial);
    EXPECT_EQ(Shown(def), initial) << def.name << ": a change of the setting does not show";
  }
  EXPECT_GT(walked.size(), 200u);

  // Every control at another value and saved; the next start of the program reads the file
  // and its controls show what was saved.
  for (const SettingDef *def : walked)
    if (def->id != SettingId::WebserverSaveBox) Enter(*def, OtherValue(*def));  // on while the server runs
  engine.SaveSettingsNow();
  const SettingValues saved = settings.Values();
  settings.SetWebserverBox(false);  // the port is the next start's
  Engine next(EngineOptions{dir.filePath("config"), dir.filePath("data"), &clock});
  next.Load();
  app::MainWindow nextWindow(next);
  root = &nextWindow;
  config = &next.Config();
  for (const SettingDef *def : walked) {
    const QVariant expected = ValueOf(saved, def->id);
    EXPECT_EQ(config->Get(def->id), expected) << def->name << ": not read back from quellar.ini as saved";
    EXPECT_EQ(Shown(*def), expected) << def->name << ": the control does not show the value read back";
  }
  root = window.get();
  config = &settings;
}

// Fields that another option enables, and the limits one field puts on another.
TEST_F(OptionPagesTest, DependentFieldsFollowTheirOptions) {
  struct Case {
    const char *what;
    std::function<void(Settings &)> change;
    const char *field;
    bool enabled;
  };
  const Case cases[] = {
      {"autoscale off", [](Settings &s) { s.SetAutoscaleBox(false); }, "MaxYEdit", true},
      {"autoscale on", [](Settings &s) { s.SetAutoscaleBox(true); }, "MinYEdit", false},
      {"same timing as the page", [](Settings &s) { s.SetSameAsBox(true); }, "TimepersnapshotEdit", false},
      {"own snapshot timing", [](Settings &s) { s.SetSameAsBox(false); }, "TimepersnapshotEdit", true},
      {"linked to start", [](Settings &s) { s.SetSnapshotTiming(SnapTiming::StartofRecording); }, "SnapshotHours", false},
      {"first at a time", [](Settings &s) { s.SetSnapshotTiming(SnapTiming::FirstAtTime); }, "SnapshotMinutes", true},
      {"snapshots not scaled", [](Settings &s) { s.SetScaleBox(false); }, "WidthEdit", false},
      {"snapshots scaled", [](Settings &s) { s.SetScaleBox(true); }, "HeightEdit", true},
      {"no traffic autosave", [](Settings &s) { s.SetTrafficSnap(false); }, "PerDay", false},
      {"no deletion", [](Settings &s) { s.SetDeleteOlderBox(false); }, "OlderDays", false},
      {"no restart", [](Settings &s) { s.SetRestartBox(false); }, "RestartEdit", false},
      {"restart", [](Settings &s) { s.SetRestartBox(true); }, "RestartEdit", true},
      {"no SNR per tone", [](Settings &s) {
         s.SetDSsnr(false);
         s.SetDoSNRpertone(false);
       }, "SNRseparate", false},
      {"SNR per tone", [](Settings &s) { s.SetDoSNRpertone(true); }, "SNRwithbitloading", true},
  };
  for (const Case &c : cases) {
    c.change(settings);
    EXPECT_EQ(Find(QString::fromLatin1(c.field))->isEnabled(), c.enabled) << c.what << ": " << c.field;
  }

  // The fixed range of the margin graph: the two ends never meet; a page spans an hour at least.
  settings.SetMaxYEdit(12);
  settings.SetMinYEdit(4);
  EXPECT_EQ(Find<QSpinBox>("MaxYEdit")->minimum(), 5);
  EXPECT_EQ(Find<QSpinBox>("MinYEdit")->maximum(), 11);
  Find<QSpinBox>("MaxYEdit")->setValue(2);
  EXPECT_EQ(settings.MaxYEdit(), 5);
  settings.SetDaysPerPageEdit(0);
  EXPECT_EQ(Find<QSpinBox>("TimeperpageEdit")->minimum(), 1);
  settings.SetDaysPerPageEdit(2);
  EXPECT_EQ(Find<QSpinBox>("TimeperpageEdit")->minimum(), 0);
}

// What the "Graphs" page's colour buttons and fields set, the engine's graphs draw with.
TEST_F(OptionPagesTest, GraphOptionsReachTheGraphs) {
  LineCharts &lines = engine.Charts();
  BandCharts &bands = engine.BandChart();
  struct Case {
    const char *button;
    QColor chosen;
    std::function<TColor()> drawn;
  };
  const Case cases[] = {
      {"Graphcolour", QColor(10, 20, 30), [&] { return lines.Marginchart.GraphColour(); }},
      {"Upcolour", QColor(200, 0, 40), [&] { return lines.CRCchart.UpColour(); }},
      {"Downcolour", QColor(0, 90, 250), [&] { return lines.Speedchart1.DownColour(); }},
      {"Graphcolour", QColor(1, 2, 3), [&] { return bands.SNRMpbChartdown.GraphColour(); }},
      {"Colour3", QColor(90, 60, 30), [&] { return bands.SNRMpbChartup.BandColour(3); }},
      {"SNRColour", QColor(128, 255, 0), [&] { return engine.PerToneCharts().Bitchart1.SNRColour(); }},
  };
  for (const Case &c : cases) {
    nextColour = c.chosen;
    Find<QPushButton>(c.button)->click();
    EXPECT_EQ(c.drawn(), TColor(app::SettingOfColour(c.chosen))) << c.button;
    EXPECT_EQ(Find<QPushButton>(c.button)->text(), c.chosen.name()) << c.button;
  }
  // A cancelled colour dialog changes nothing.
  nextColour = QColor();
  Find<QPushButton>("Upcolour")->click();
  EXPECT_EQ(settings.Upcolour(), app::SettingOfColour(QColor(200, 0, 40)));

  Find<QSpinBox>("ThicknessEdit")->setValue(3);
  EXPECT_EQ(lines.FECchart.GraphThickness(), 3);
  Find<QRadioButton>("LegendLeft")->setChecked(true);
  EXPECT_EQ(lines.SESchart.LegendPosition(), TLinechart::lplLeft);
  Find<QSpinBox>("DaysPerPageEdit")->setValue(1);
  Find<QSpinBox>("TimeperpageEdit")->setValue(6);
  EXPECT_EQ(lines.Marginchart.Hoursperpage(), 30);
}

// Picking a model of the shipped traffic list fills the command, interface and direction.
TEST_F(OptionPagesTest, TrafficModelFillsTheTrafficCommandOptions) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUELLAR_DATA_DIR "/routertraffic.csv"), dir.filePath("data/routertraffic.csv")));
  Engine withList(EngineOptions{dir.filePath("config"), dir.filePath("data"), &clock});
  withList.Load();
  app::MainWindow shown(withList);
  auto *models = shown.findChild<QComboBox *>("RouterTrafficBox");
  struct Case {
    const char *model, *command, *interface, *other;
    bool reverse;
  };
  for (const Case &c : {Case{"Technicolor", "ip iflist", "Other...", "Internet", true},
                        Case{"Generic PPPoE", "ifconfig", "ppp***", "Internet", false}}) {
    models->setCurrentIndex(models->findText(c.model));
    ASSERT_GE(models->currentIndex(), 0) << c.model;
    emit models->activated(models->currentIndex());
    const TrafficOptions &o = withList.Traffic().Options;
    EXPECT_EQ(shown.findChild<QComboBox *>("CommandGroup")->currentText(), c.command) << c.model;
    EXPECT_EQ(shown.findChild<QComboBox *>("InterfaceGroup")->currentText(), c.interface) << c.model;
    EXPECT_EQ(o.OtherInterfaceEdit, c.other) << c.model;
    EXPECT_EQ(o.ReverseBox, c.reverse) << c.model;
    EXPECT_EQ(shown.findChild<QCheckBox *>("ReverseBox")->isChecked(), c.reverse) << c.model;
    EXPECT_TRUE(withList.Traffic().IniText().contains(QByteArray("Traffic command=") + c.command + "\n")) << c.model;
  }
}

TEST_F(OptionPagesTest, ToneRangePresetsMoveTheSlider) {
  auto *presets = Find<QComboBox>("ToneRangePreset");
  auto *slider = Find<QSlider>("TonesperpxEdit");
  EXPECT_EQ(presets->currentText(), "ADSL2+");  // the default slider position
  struct Case {
    const char *preset;
    int slider;
  };
  for (const Case &c : {Case{"VDSL2", -7}, Case{"ADSL(2)", 1}, Case{"ADSL2+", -1}}) {
    presets->setCurrentIndex(presets->findText(c.preset));
    emit presets->activated(presets->currentIndex());
    EXPECT_EQ(slider->value(), c.slider) << c.preset;
    EXPECT_EQ(settings.TonesperpxEdit(), c.slider) << c.preset;
    EXPECT_EQ(engine.PerToneCharts().Bitchart1.Tonesperpixel(), -c.slider) << c.preset;
  }
  slider->setValue(-4);
  EXPECT_EQ(presets->currentText(), "Custom");
  presets->setCurrentIndex(presets->findText("Custom"));
  emit presets->activated(presets->currentIndex());
  EXPECT_EQ(slider->value(), -4);
}

// A graph that is autosaved keeps its page: the box is checked again and the user told why.
TEST_F(OptionPagesTest, HidingAnAutosavedGraphIsRefusedAndSaid) {
  Find<QCheckBox>("Speedsnap")->setChecked(true);
  Find<QCheckBox>("DoSpeed")->setChecked(false);
  EXPECT_TRUE(settings.DoSpeed());
  EXPECT_TRUE(Find<QCheckBox>("DoSpeed")->isChecked());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0],
            "The Connection speed graph is set to autosave. The corresponding tab must remain visible while this "
            "option is in place.");
}

}  // namespace
}  // namespace quellar::test
