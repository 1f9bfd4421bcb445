// The band parameters in the window: the "pbParams" view, the "SNRM per band" page with its
// band choices, and the two extremes windows with their jumps and their fresh start with each
// recording.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTcpServer>

#include "app/widgets/linechartwidget.h"
#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "history/maxmin.h"
#include "parsing/bandparams.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

TEST_F(WindowTest, BandPagesShowTheEngineValues) {
  // The raw view is shown and hidden with the band data; it shows the tidied block.
  QWidget *page = Find(QStringLiteral("TelnetParamsTab"));
  ASSERT_TRUE(page);
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  ASSERT_TRUE(tabs);
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(page)));
  engine.Display().SetVisible(QStringLiteral("TelnetParamsTab"), true);
  EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(page)));
  engine.Display().Set(QStringLiteral("ParamsList"), QStringLiteral("  VDSL Band Status\tU0"));
  EXPECT_EQ(Find<QPlainTextEdit>(QStringLiteral("ParamsList"))->toPlainText(), "  VDSL Band Status\tU0");

  // The graph page holds both graphs; a band choice hides its band on its own graph only.
  ASSERT_TRUE(Find(QStringLiteral("SNRMperbandTab")));
  ASSERT_TRUE(Find(QStringLiteral("SNRMpbChartup")));
  ASSERT_TRUE(Find(QStringLiteral("SNRMpbChartdown")));
  auto *u2 = Find<QCheckBox>(QStringLiteral("U2"));
  ASSERT_TRUE(u2);
  u2->setEnabled(true);
  u2->click();
  EXPECT_FALSE(engine.BandChart().SNRMpbChartup.BandVisible(2));
  EXPECT_TRUE(engine.BandChart().SNRMpbChartdown.BandVisible(2));
}

TEST_F(WindowTest, ExtremesWindowsJumpTheGraphsToTheMoment) {
  TLinechart &margin = engine.Charts().Marginchart;
  BandCharts &bands = engine.BandChart();
  MaxMin &extremes = engine.Extremes();
  for (int i = 0; i <= 48; ++i) {  // eight hours, every ten minutes
    const DateTime t = EncodeDateTime(2024, 3, 5, 8 + i / 6, (i % 6) * 10, 0);
    const float down = i == 6 ? 2.0f : 6.0f;
    margin.AddPoint(false, t, 5.0f, down);
    extremes.UpdateMarginExtremes(down, 5.0, t);
    TBandPoint p;
    p.Time = t;
    p.Values = {4.0f, i == 12 ? 1.0f : 4.0f, kNoBandValue, kNoBandValue, kNoBandValue};
    bands.SNRMpbChartup.AddSample(p);
    bands.SNRMpbChartdown.AddSample(p);
    extremes.UpdateBandExtremes(0, true, p.Values[0], t);
    extremes.UpdateBandExtremes(1, true, p.Values[1], t);
  }
  extremes.ShowBandExtremes({4, 4, kNoBandValue, kNoBandValue, kNoBandValue},
                            {kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue, kNoBandValue});

  // The right button on the margin graph opens the whole-line window.
  auto *marginView = Find<LinechartWidget>(QStringLiteral("Marginchart"));
  ASSERT_TRUE(marginView);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(marginView, &press);
  auto *form = Find<QDialog>(QStringLiteral("TMaxminform"));
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(LabelText(QStringLiteral("Mindown")), "2.0 dB");
  EXPECT_EQ(LabelText(QStringLiteral("Mindowntime")), "05 Mar 2024 09:00:00");
  Find<QAbstractButton>(QStringLiteral("MinDownbutton"))->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_NEAR(margin.PageStart(), EncodeDateTime(2024, 3, 5, 8, 0, 0), 1e-9);  // 09:00 less an hour, not before 08:00

  // The per-band window: two filled rows; the lowest of U1 jumps both band graphs.
  auto *pb = Find<QDialog>(QStringLiteral("TpbMaxMinForm"));
  ASSERT_TRUE(pb);
  pb->show();
  EXPECT_TRUE(Find(QStringLiteral("pbMaxMinRow2"))->isVisible());
  EXPECT_FALSE(Find(QStringLiteral("pbMaxMinRow3"))->isVisible());
  EXPECT_EQ(LabelText(QStringLiteral("pbBand2")), "U1");
  EXPECT_EQ(LabelText(QStringLiteral("pbLowest2")), "1.0");
  Find<QAbstractButton>(QStringLiteral("pbLowestButton2"))->click();
  EXPECT_FALSE(pb->isVisible());
  const DateTime start = EncodeDateTime(2024, 3, 5, 9, 0, 0);  // 10:00 less an hour
  EXPECT_NEAR(bands.SNRMpbChartup.PageStart(), start, 1e-9);
  EXPECT_NEAR(bands.SNRMpbChartdown.PageStart(), start, 1e-9);
}

// A new recording starts the whole-line extremes afresh: an open window shows them empty at
// once, and its jumps are off until the recording's first margin reading.
TEST_F(WindowTest, ExtremesWindowStartsEmptyWithEachRecording) {
  QTcpServer closed;  // a port nobody listens on: the samples fail, the recording goes on
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  settings.SetIPedit(QStringLiteral("127.0.0.1"));
  settings.SetPortEdit(QString::number(port));
  settings.SetCommandbox(6);
  auto *form = Find<QDialog>(QStringLiteral("TMaxminform"));
  ASSERT_TRUE(form);
  form->show();
  const QStringList values{"Maxup", "Minup", "Maxdown", "Mindown", "Maxuptime", "Minuptime", "Maxdowntime", "Mindowntime"};
  const QStringList jumps{"MaxUpbutton", "MinUpbutton", "MaxDownbutton", "MinDownbutton"};
  const auto expectShown = [&](bool shown) {
    for (const QString &v : values) EXPECT_EQ(LabelText(v).isEmpty(), !shown) << v.toStdString();
    for (const QString &j : jumps) EXPECT_EQ(Find<QAbstractButton>(j)->isEnabled(), shown) << j.toStdString();
  };
  const auto record = [&] {
    engine.Cycle().StartButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return !engine.Cycle().SampleInProgress(); }));
  };
  const auto stop = [&] {
    engine.Cycle().StopButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  };

  expectShown(false);
  record();
  engine.Extremes().UpdateMarginExtremes(6.1, 5.0, clock.NowDateTime());
  expectShown(true);
  EXPECT_EQ(LabelText(QStringLiteral("Maxdown")), "6.1 dB");
  stop();
  expectShown(true);  // a stopped recording keeps its extremes on show
  engine.Cycle().StartButtonClick();
  expectShown(false);
  ASSERT_TRUE(WaitUntil([&] { return !engine.Cycle().SampleInProgress(); }));
  stop();
}

}  // namespace
}  // namespace quellar::test
