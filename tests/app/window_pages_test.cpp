// Pages the engine's options switch, the "Attenuation Log" page and the graphs' scrolling.
#include <QAbstractButton>
#include <QTabWidget>

#include "app/widgets/linechartwidget.h"
#include "charts/linecharts.h"
#include "services/attenuationlog.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// Whether the tab of a page is shown in its tab widget.
bool TabShown(QWidget *page) {
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  return tabs && tabs->isTabVisible(tabs->indexOf(page));
}

TEST_F(WindowTest, ShowOptionsShowAndHideTheirTabs) {
  EXPECT_TRUE(TabShown(Find(QStringLiteral("EventlogTab"))));
  EXPECT_TRUE(TabShown(Find(QStringLiteral("SNRMTab"))));
  EXPECT_FALSE(TabShown(Find(QStringLiteral("CRCTab"))));  // "ShowCRC" is off at first
  settings.SetEventlogBox(false);
  settings.SetDoCRC(true);
  EXPECT_FALSE(TabShown(Find(QStringLiteral("EventlogTab"))));
  EXPECT_TRUE(TabShown(Find(QStringLiteral("CRCTab"))));
}

TEST_F(WindowTest, AttenuationLogPageShowsTheLogsAndDrivesThem) {
  QWidget *page = Find(QStringLiteral("AttenuationTab"));
  ASSERT_TRUE(page);
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->objectName(), "TelnetDataTabPages");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Attenuation Log");

  auto *line = Find<QPlainTextEdit>(QStringLiteral("LAttenuationLog"));
  auto *signal = Find<QPlainTextEdit>(QStringLiteral("SAttenuationLog"));
  ASSERT_TRUE(line && signal);
  EXPECT_EQ(line->toPlainText(), "\t\t\tDown\tUp\n");
  EXPECT_EQ(signal->toPlainText(), "\t\t\tDown\tUp\n");

  auto *logging = Find<QAbstractButton>(QStringLiteral("LoggingButton"));
  auto *clear = Find<QAbstractButton>(QStringLiteral("ClearLogButton"));
  ASSERT_TRUE(logging && clear);
  EXPECT_EQ(clear->text(), "Clear logs");
  EXPECT_EQ(logging->text(), "Stop logging");
  logging->click();
  EXPECT_EQ(logging->text(), "Start logging");
  EXPECT_FALSE(settings.LoggingButton());
  logging->click();
  EXPECT_EQ(logging->text(), "Stop logging");

  engine.AttenuationLog().AddLineAttenuation(20.5, 10.25, 1);
  EXPECT_EQ(line->toPlainText().count(u'\n'), 2);
  clear->click();
  EXPECT_EQ(line->toPlainText(), "\t\t\tDown\tUp\n");
}

TEST_F(WindowTest, GraphsScrollBetweenTheRecordingStartAndNow) {
  auto *view = Find<LinechartWidget>(QStringLiteral("Marginchart"));
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->WheelBounds);
  ASSERT_TRUE(view->DragBounds);
  TLinechart &chart = engine.Charts().Marginchart;
  chart.AddPoint(false, clock.NowDateTime(), 6, 9);
  clock.AdvanceMs(3600 * 1000);
  const auto expected = engine.ScrollBounds(chart);
  EXPECT_EQ(SecondsBetween(expected.second, clock.NowDateTime()), 0);
  EXPECT_EQ(view->WheelBounds(), expected);
  EXPECT_EQ(view->DragBounds(), expected);
}

}  // namespace
}  // namespace quellar::test
