// What the mouse finds on the graphs: a right click on the bit loading and SNR per tone
// graphs names the tone under it, the traffic bars show their MB and MiB in a read-out window
// while the mouse rests on them, and a drag scrolls the band margin graphs.
#include <QCheckBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

#include "app/widgets/bandchartwidget.h"
#include "app/widgets/tonechartwidget.h"
#include "app/widgets/trafficchartwidget.h"
#include "app/window/chartreadouts.h"
#include "charts/bandchart.h"
#include "charts/tonecharts.h"
#include "traffic/trafficaccount.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

class ReadoutTest : public WindowTest {
 protected:
  ReadoutTest() {
    window->setGeometry(app::kStartupBounds);
    window->show();
  }
  void Show(const char *page) {
    window->ShowPage(QLatin1String(page));
    QCoreApplication::processEvents();
  }
  std::string Text(const char *label) const { return LabelText(QLatin1String(label)).toStdString(); }
  ToneCharts &tones = engine.PerToneCharts();
};

// The ADSL2+ tone range (Tonesperpixel 1): 42 tones per 50 pixels, so tone 100 lies at
// x = 50 + round(100 x 50 / 42) = 169 and tone 101 at 170.
TEST_F(ReadoutTest, RightClickOnTheBitLoadingNamesTheToneUnderIt) {
  ASSERT_EQ(settings.TonesperpxEdit(), -1);
  tones.Bitchart1.SetToneValue(100, 11);
  tones.Bitchart1.SetToneSNR(100, 35.5f);
  tones.SNRchart.SetToneValue(100, 41.3f);
  tones.Bitchart1.DataUpdated(511);
  Show("BitloadingTab");
  auto *bits = Find(QStringLiteral("Bitchart1"));
  ASSERT_TRUE(bits->isVisible());
  const auto click = [&](int x) { Mouse(bits, QEvent::MouseButtonPress, QPoint(x, 100), Qt::RightButton); };

  settings.SetDoSNRpertone(false);
  click(169);
  EXPECT_EQ(Text("Tonenumber1"), "100");
  EXPECT_EQ(Text("Frequency"), "431.25 kHz");
  EXPECT_EQ(Text("Numberofbits"), "11");
  EXPECT_EQ(Text("SNR"), "N/A");  // not collected
  // The SNR as collected: drawn with the bits, or on its own graph.
  settings.SetDoSNRpertone(true);
  settings.SetSNRwithbitloading(true);
  click(169);
  EXPECT_EQ(Text("SNR"), "35.5 dB");
  settings.SetSNRwithbitloading(false);
  settings.SetSNRseparate(true);
  click(169);
  EXPECT_EQ(Text("SNR"), "41.3 dB");
  // The next pixel column: the next tone.
  click(170);
  EXPECT_EQ(Text("Tonenumber1"), "101");
  EXPECT_EQ(Text("Frequency"), "435.5625 kHz");
  // Left of the value axis nothing is read out; a left click reads nothing either.
  click(20);
  Mouse(bits, QEvent::MouseButtonPress, QPoint(169, 100), Qt::LeftButton);
  Mouse(bits, QEvent::MouseButtonRelease, QPoint(169, 100), Qt::LeftButton);
  EXPECT_EQ(Text("Tonenumber1"), "101");
}

TEST_F(ReadoutTest, RightClickOnTheSnrGraphNamesTheToneAndItsSnr) {
  settings.SetDoSNRpertone(true);
  settings.SetSNRseparate(true);
  tones.SNRchart.SetToneValue(0, 12.0f);
  tones.SNRchart.DataUpdated(511);
  Show("SNRTab");
  auto *snr = Find(QStringLiteral("SNRchart"));
  ASSERT_TRUE(snr->isVisible());
  Mouse(snr, QEvent::MouseButtonPress, QPoint(50, 80), Qt::RightButton);
  EXPECT_EQ(Text("ToneNumber2"), "0");
  EXPECT_EQ(Text("Frequency2"), "0 kHz");
  EXPECT_EQ(Text("SNR2"), "12.0 dB");
  Mouse(snr, QEvent::MouseButtonPress, QPoint(169, 80), Qt::RightButton);
  EXPECT_EQ(Text("ToneNumber2"), "100");
  EXPECT_EQ(Text("Frequency2"), "431.25 kHz");
  tones.SNRchart.SetToneValue(100, std::nanf(""));  // no value reported for that tone
  Mouse(snr, QEvent::MouseButtonPress, QPoint(169, 80), Qt::RightButton);
  EXPECT_EQ(Text("SNR2"), "N/A");
}

TEST_F(ReadoutTest, RestingOnATrafficBarShowsItsTrafficUntilTheMouseMovesOrLeaves) {
  Find<QCheckBox>(QStringLiteral("MonitorTrafficBox"))->setChecked(true);
  TTraffic &chart = engine.Traffic().Chart();
  chart.SetDayTraffic(0, 3, 1500, 24000);
  Show("TrafficTab");
  Find<QRadioButton>(QStringLiteral("DailyButton"))->setChecked(true);
  QCoreApplication::processEvents();
  auto *view = Find<TrafficChartWidget>(QStringLiteral("TrafficChart"));
  ASSERT_TRUE(view && view->isVisible());
  view->repaint();  // the bars' slots as drawn
  auto *readouts = window->findChild<app::ChartReadouts *>();
  ASSERT_TRUE(readouts);
  QWidget *popup = readouts->PopupForm();
  EXPECT_EQ(popup->objectName(), "PopupForm");
  EXPECT_EQ(popup->size(), QSize(274, 60));
  EXPECT_EQ(readouts->PopupTimer()->interval(), 1000);
  EXPECT_FALSE(readouts->PopupTimer()->isActive());

  QPoint mouse(chart.SlotPosition(3) + 2, view->height() / 2);
  readouts->CursorPos = [&] { return view->mapToGlobal(mouse); };
  Mouse(view, QEvent::MouseMove, mouse, Qt::NoButton);
  EXPECT_TRUE(readouts->PopupTimer()->isActive());
  EXPECT_FALSE(popup->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));  // a second later
  EXPECT_EQ(Find<QPlainTextEdit>(QStringLiteral("PopupMemo"))->toPlainText(),
            "3 Mar 2024\nUpstream: 1500 MB (1431 MiB)\nDownstream: 24000 MB (22888 MiB)");
  EXPECT_TRUE(readouts->PopupTimer()->isActive());  // it follows the data every second

  // A move hides it; resting below the bars it does not come back and the timer stops.
  Mouse(view, QEvent::MouseMove, mouse, Qt::NoButton);
  EXPECT_FALSE(popup->isVisible());
  mouse.setY(view->height() - chart.YOffset() + 5);
  readouts->PopupTimerTimer();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(readouts->PopupTimer()->isActive());

  // The monthly view reads the month slots; leaving the graph hides the read-out.
  Find<QRadioButton>(QStringLiteral("MonthlyButton"))->setChecked(true);
  QCoreApplication::processEvents();
  view->repaint();
  mouse = QPoint(view->width() - 3, 40);
  readouts->PopupTimerTimer();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(Find<QPlainTextEdit>(QStringLiteral("PopupMemo"))->toPlainText().startsWith(
      QString::fromLatin1("%1 %2\nUpstream: 0 MB (0 MiB)").arg(QLocale::c().monthName(chart.MonthOfSlot(12).second, QLocale::ShortFormat)).arg(chart.MonthOfSlot(12).first)));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view, &leave);
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(ReadoutTest, DragScrollsTheBandMarginGraph) {
  TSNRMperband &chart = engine.BandChart().SNRMpbChartup;
  const DateTime start = clock.NowDateTime();
  for (int k = 0; k <= 5 * 120; ++k) {  // five hours of samples, 30 s apart
    TBandPoint p;
    p.Time = start + k * 30.0 / 86400.0;
    p.Values = {5, 6, 7, 8, 9};
    chart.AddSample(p);
  }
  clock.AdvanceMs(5 * 3600 * 1000);
  Show("SNRMupTab");
  auto *view = Find<BandchartWidget>(QStringLiteral("SNRMpbChartup"));
  ASSERT_TRUE(view && view->isVisible());
  const DateTime before = chart.PageStart(), step = chart.Hoursperpage() / 24.0 / 50.0;
  Mouse(view, QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton);
  Mouse(view, QEvent::MouseMove, QPoint(210, 100), Qt::LeftButton);  // right: earlier
  Mouse(view, QEvent::MouseMove, QPoint(220, 100), Qt::LeftButton);
  EXPECT_NEAR(chart.PageStart(), before - 2 * step, 1e-9);
  Mouse(view, QEvent::MouseButtonRelease, QPoint(220, 100), Qt::LeftButton);
  Mouse(view, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton);  // no button held
  EXPECT_NEAR(chart.PageStart(), before - 2 * step, 1e-9);
}

}  // namespace
}  // namespace quellar::test
