#pragma once
// The graph and text pages the window adds around its designer layout: the "G.INP" page
// (the six counter graphs and the "Data Summary" table), "Bitswaps per Min", the raw
// "Traffic" and "G.INP" outputs under "Telnet Data", and below every graph the strip of its
// display options and camera button, below every text view its save, copy and "Select font"
// buttons.
//
// A strip option named after a setting is bound like any option page (the window hands
// OptionStrips() to its option binder); the few options the settings do not keep (which
// directions a graph plots, the legends of the OHFErr and RSCorr graphs, the extended tone
// range and baseline of QLN and HLog) act on the engine's chart at once. Views are engine
// display values; the buttons only forward to the window's actions.
//
// OrderPages puts every page set in its fixed order once all pages are built, whoever added
// them and in whatever order.

#include <QList>
#include <QObject>
#include <functional>

class QTabWidget;
class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class GraphPages : public QObject {
  Q_OBJECT

 public:
  // Builds into the window's page sets; run after the designer pages, the band, traffic and
  // error pages exist and before the display values are bound.
  GraphPages(QWidget *window, Engine &engine);

  std::function<void(const QString &button)> SnapshotRequested;  // a camera button made here
  std::function<void(const QString &button)> SaveTextRequested;  // a save button made here
  std::function<void(const QString &text)> CopyRequested;        // a copy button made here

  // The strips holding setting-bound options, for the option binder.
  QList<QWidget *> OptionStrips() const { return optionStrips_; }

 private:
  void BuildPages();
  void BuildStrips();
  void BuildTextStrips();
  void BuildFontButtons();

  QWidget *window_;
  Engine &engine_;
  QList<QWidget *> optionStrips_;
};

// Every page set of the window in its fixed order; pages not named stay behind them.
void OrderPages(QWidget *window);

}  // namespace quellar::app
