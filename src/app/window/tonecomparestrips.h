#pragma once
// Below the SNR per tone, QLN and HLog graphs, a second strip for comparing the line with
// itself: "Compare with" (the engine's list of choices: fixed moments, pinned readings and
// every stored reading), "Difference" (now minus the reading compared with) and "Pin as
// reference…" (names the latest reading). A right click on one of these graphs shows the
// tone's value now, then and the change in the strip's read-out.
//
// The choices act on the engine's comparisons at once; the lists follow the history after
// every sample and every pin, keeping what is chosen.

#include <QObject>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace quellar {
class Engine;
class TLinediagchart;
}  // namespace quellar

namespace quellar::app {

class ToneCompareStrips : public QObject {
  Q_OBJECT

 public:
  ToneCompareStrips(QWidget *window, Engine &engine);

  // Asks the name of a reference to pin; empty: cancelled. A dialog unless a test sets it.
  std::function<QString()> AskReferenceName;

  // The actions, for the controls and for tests. kind: ttSNR, ttQLN or ttHLog.
  void PinClicked(int kind);
  void ChartRightClick(int kind, int x);
  // Fills every "Compare with" list again from the history, keeping each one's choice.
  void RefreshChoices();

 private:
  struct Strip {
    int kind;
    TLinediagchart *chart;
    QComboBox *choice;
    QCheckBox *difference;
    QLabel *readout;
  };
  void Chosen(const Strip &s);
  Strip *Find(int kind);

  QWidget *window_;
  Engine &engine_;
  std::vector<Strip> strips_;
};

}  // namespace quellar::app
