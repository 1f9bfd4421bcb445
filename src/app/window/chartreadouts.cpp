/*
 * Adds read-outs to chart pages built elsewhere and runs the traffic hover window. It finds strips
 * and chart widgets by object name and appends caption/value label pairs. On a right-click on the
 * bit or SNR chart, it turns the pixel column into a tone and fills those labels. On the traffic
 * chart, each mouse move or leave hides the popup and restarts a one-second timer. Each tick then
 * either stops everything when the cursor is off the plot, or fills the popup for the daily or
 * monthly view and places it by the cursor. The lookups happen at construction, so the pages must
 * already exist.
 */
#include "app/window/chartreadouts.h"

#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "app/widgets/tonechartwidget.h"
#include "app/widgets/trafficchartwidget.h"
#include "charts/tonecharts.h"
#include "common/numbers.h"
#include "recording/engine.h"
#include "settings/settings.h"

namespace quellar::app {

namespace {

// The fixed popup size also drives the placement arithmetic in PopupTimerTimer.
constexpr int kPopupWidth = 274, kPopupHeight = 60;

// A caption and its value label, appended to a strip's row.
void AddReadout(QBoxLayout *row, const QString &caption, const char *name, int valueWidth) {
  row->addWidget(new QLabel(caption));
  auto *value = new QLabel;
  value->setObjectName(QLatin1String(name));
  // This reserves room for valueWidth digit widths, so the row stays put as values change length.
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QLatin1Char('0')) * valueWidth);
  row->addWidget(value);
}

QString DbText(float value) {
  // NaN and infinity show as "N/A". Any other value is shown with one decimal place and " dB".
  return std::isfinite(value) ? FormatFixed(value, 1) + QStringLiteral(" dB") : QStringLiteral("N/A");
}

}  // namespace

QString ToneFrequencyText(int tone) {
  QString text = QString::number(tone * kToneSpacingKHz, 'f', 4);  // 4.3125 needs four places
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return ToLocaleDecimal(text) + QStringLiteral(" kHz");
}

ChartReadouts::ChartReadouts(QWidget *window, Engine &engine)
    : QObject(window), CursorPos([] { return QCursor::pos(); }), window_(window), engine_(engine) {
  BuildToneReadouts();
  BuildPopup();
}

// This returns null when no label has that name, and the callers dereference it directly.
QLabel *ChartReadouts::Label(const char *name) const { return window_->findChild<QLabel *>(QLatin1String(name)); }

// ---- The per-tone read-outs ------------------------------------------------------------

void ChartReadouts::BuildToneReadouts() {
  const auto row = [this](const char *page) -> QBoxLayout * {
    QWidget *strip = window_->findChild<QWidget *>(QLatin1String(page) + QStringLiteral("Strip"));
    // It returns null when the strip is missing or its layout is not a box layout, and the caller
    // then skips that page.
    return strip ? qobject_cast<QBoxLayout *>(strip->layout()) : nullptr;
  };
  if (QBoxLayout *bits = row("BitloadingTab")) {
    AddReadout(bits, QStringLiteral("Tone:"), "Tonenumber1", 4);
    AddReadout(bits, QStringLiteral("Frequency:"), "Frequency", 13);
    AddReadout(bits, QStringLiteral("Bits:"), "Numberofbits", 2);
    AddReadout(bits, QStringLiteral("SNR:"), "SNR", 7);
  }
  if (QBoxLayout *snr = row("SNRTab")) {
    AddReadout(snr, QStringLiteral("Tone:"), "ToneNumber2", 4);
    AddReadout(snr, QStringLiteral("Frequency:"), "Frequency2", 13);
    AddReadout(snr, QStringLiteral("SNR:"), "SNR2", 7);
  }
  if (auto *view = window_->findChild<TonechartWidget *>(QStringLiteral("Bitchart1")))
    connect(view, &TonechartWidget::RightClicked, this, &ChartReadouts::BitchartRightClick);
  if (auto *view = window_->findChild<TonechartWidget *>(QStringLiteral("SNRchart")))
    connect(view, &TonechartWidget::RightClicked, this, &ChartReadouts::SNRchartRightClick);
}

void ChartReadouts::BitchartRightClick(int x) {
  const ToneCharts &charts = engine_.PerToneCharts();
  const int tone = charts.Bitchart1.ToneAt(x);
  // For a column that maps to no tone, the labels keep their previous values.
  if (tone < 0) return;  // left of the value axis or past the tones
  Label("Tonenumber1")->setText(QString::number(tone));
  Label("Frequency")->setText(ToneFrequencyText(tone));
  Label("Numberofbits")->setText(QString::number(charts.Bitchart1.GetToneValue(tone)));
  // The SNR of the tone as collected: drawn over the bits, or on its own graph.
  const Settings &s = engine_.Config();
  QString snr = QStringLiteral("N/A");
  // If SNR is not collected, "N/A" is shown. If it is collected, the value comes from the bit
  // chart's overlay or from the separate SNR chart, depending on SNRwithbitloading.
  if (s.DoSNRpertone())
    snr = DbText(s.SNRwithbitloading() ? charts.Bitchart1.GetToneSNR(tone) : charts.SNRchart.GetToneValue(tone));
  Label("SNR")->setText(snr);
}

void ChartReadouts::SNRchartRightClick(int x) {
  const TLinediagchart &chart = engine_.PerToneCharts().SNRchart;
  const int tone = chart.ToneAt(x);
  if (tone < 0) return;
  Label("ToneNumber2")->setText(QString::number(tone));
  Label("Frequency2")->setText(ToneFrequencyText(tone));
  Label("SNR2")->setText(DbText(chart.GetToneValue(tone)));
}

// ---- The traffic read-out window -------------------------------------------------------

void ChartReadouts::BuildPopup() {
  // A small borderless window of its own, kept out of the task bar and closed to input: the
  // mouse passes through it to the graph below, whose moves hide it.
  popup_ = new QWidget(window_, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  popup_->setObjectName(QStringLiteral("PopupForm"));
  popup_->setFixedSize(kPopupWidth, kPopupHeight);
  memo_ = new QPlainTextEdit(popup_);
  memo_->setObjectName(QStringLiteral("PopupMemo"));
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
  QFont font = memo_->font();
  font.setPixelSize(13);
  memo_->setFont(font);
  (new QVBoxLayout(popup_))->setContentsMargins(0, 0, 0, 0);
  popup_->layout()->addWidget(memo_);

  // The timer repeats every second until it is stopped. It is not single-shot.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("PopupTimer"));
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &ChartReadouts::PopupTimerTimer);

  traffic_ = window_->findChild<TrafficChartWidget *>(QStringLiteral("TrafficChart"));
  if (!traffic_) return;
  connect(traffic_, &TrafficChartWidget::MouseMoved, this, &ChartReadouts::TrafficChartMouseMove);
  // A leave also restarts the timer. The next tick then finds the cursor outside the plot and
  // stops it.
  connect(traffic_, &TrafficChartWidget::MouseLeft, this, &ChartReadouts::TrafficChartMouseMove);
}

void ChartReadouts::TrafficChartMouseMove() {
  popup_->hide();
  // Each move restarts the wait, so the popup appears only after the mouse has rested for a
  // second.
  timer_->start();  // (re)starts the second's wait
}

void ChartReadouts::PopupTimerTimer() {
  if (!traffic_) return;
  const QPoint mouse = traffic_->mapFromGlobal(CursorPos());
  const TTraffic &chart = traffic_->Chart();
  // The plot area covers x from XOffset to width-1 and y from 1 to height-YOffset-1. For width
  // 400, height 200, XOffset 40 and YOffset 20, that is x 40..399 and y 1..179.
  if (!traffic_->isVisible() || mouse.x() < chart.XOffset() || mouse.x() >= traffic_->width() || mouse.y() < 1 ||
      mouse.y() >= traffic_->height() - chart.YOffset()) {
    timer_->stop();
    popup_->hide();
    return;
  }
  // The timer keeps running: the read-out follows the data every second.
  const auto checked = [this](const char *name) {
    auto *b = window_->findChild<QRadioButton *>(QLatin1String(name));
    return b && b->isChecked();
  };
  TTrafficType view;
  // When neither view is checked, the tick returns without stopping the timer, and the popup is
  // left as it is.
  if (checked("DailyButton"))
    view = utDaily;
  else if (checked("MonthlyButton"))
    view = utMonthly;
  else
    return;
  memo_->setPlainText(chart.ReadoutLines(mouse.x(), view, engine_.ClockSource().NowDateTime()).join(u'\n'));
  // With the scroll bars off, this keeps the first lines in view.
  memo_->moveCursor(QTextCursor::Start);
  memo_->ensureCursorVisible();

  // Beside the mouse and below it; to its left where the screen ends.
  const QPoint at = traffic_->mapToGlobal(mouse);
  int left = at.x() + 15;
  const QScreen *screen = traffic_->screen();
  // Take a screen right edge of 1919 and a cursor x of 1700. Left is 1715, which is greater than
  // 1645, so it becomes 1715-274-20 = 1421. The popup then ends 5 px left of the cursor.
  if (screen && left > screen->geometry().right() - kPopupWidth) left = left - kPopupWidth - 20;
  // The popup's top edge sits 40 px below the cursor.
  popup_->move(left, at.y() + kPopupHeight - 20);
  popup_->show();  // a tool tip window: in front of the window
}

}  // namespace quellar::app
