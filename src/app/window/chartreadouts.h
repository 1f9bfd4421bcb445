#pragma once
// What the charts tell about the point under the mouse:
//
// - a right click on the bit loading graph names the tone under it in the labels below the
//   graph ("Tonenumber1", "Frequency", "Numberofbits", "SNR"), and on the SNR per tone graph
//   ("ToneNumber2", "Frequency2", "SNR2"); the frequency is the tone times 4.3125 kHz;
// - resting on the traffic bars shows a small read-out window ("PopupForm" with its text
//   "PopupMemo") with the day's or month's traffic in MB and MiB, refreshed every second by
//   "PopupTimer" while the mouse stays on the plot, hidden as soon as it moves or leaves.
//
// The charts compute the tones and texts; this room only places them.

#include <QObject>
#include <QPoint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace quellar {
class Engine;
class TrafficChartWidget;
}  // namespace quellar

namespace quellar::app {

// kHz between two DSL tones.
inline constexpr double kToneSpacingKHz = 4.3125;

// "530.4375 kHz": a tone's frequency with the locale's separator and no trailing zeros.
QString ToneFrequencyText(int tone);

class ChartReadouts : public QObject {
  Q_OBJECT

 public:
  // window holds the per-tone graphs (with the strips below them) and the traffic graph.
  ChartReadouts(QWidget *window, Engine &engine);

  // Where the mouse is, on the screen; tests put it where they like.
  std::function<QPoint()> CursorPos;

  // The actions, for the mouse and for tests.
  void BitchartRightClick(int x);
  void SNRchartRightClick(int x);
  void TrafficChartMouseMove();  // also when the mouse leaves the graph
  void PopupTimerTimer();

  QWidget *PopupForm() const { return popup_; }
  QTimer *PopupTimer() const { return timer_; }

 private:
  void BuildToneReadouts();
  void BuildPopup();
  QLabel *Label(const char *name) const;

  QWidget *window_;
  Engine &engine_;
  TrafficChartWidget *traffic_ = nullptr;
  QWidget *popup_ = nullptr;
  QPlainTextEdit *memo_ = nullptr;
  QTimer *timer_ = nullptr;
};

}  // namespace quellar::app
