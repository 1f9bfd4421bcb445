// Pages the engine's options switch, the "Attenuation Log" page and the graphs' scrolling.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

#include "app/widgets/linechartwidget.h"
#include "charts/linecharts.h"
#include "records/graphdata.h"
#include "services/attenuationlog.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

// Whether the tab of a page is shown in its tab widget.
bool TabShown(QWidget *page) {
  // A QTabWidget's pages sit inside its internal stack, so the tab widget is the page's
  // grandparent. Any other grandparent yields null and false.
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  return tabs && tabs->isTabVisible(tabs->indexOf(page));
}

TEST_F(WindowTest, ShowOptionsShowAndHideTheirTabs) {
  EXPECT_TRUE(TabShown(Find(QStringLiteral("EventlogTab"))));
  EXPECT_TRUE(TabShown(Find(QStringLiteral("SNRMTab"))));
  // Tab visibility follows the settings at once, with no extra refresh call between setting and
  // check.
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
  // The log page lives among the telnet data pages, not under Advanced.
  EXPECT_EQ(tabs->objectName(), "TelnetDataTabPages");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Attenuation Log");

  auto *line = Find<QPlainTextEdit>(QStringLiteral("LAttenuationLog"));
  auto *signal = Find<QPlainTextEdit>(QStringLiteral("SAttenuationLog"));
  ASSERT_TRUE(line && signal);
  // Both logs start with only a header line of tab-separated column titles, and clearing returns
  // to that header rather than to empty text.
  EXPECT_EQ(line->toPlainText(), "\t\t\tDown\tUp\n");
  EXPECT_EQ(signal->toPlainText(), "\t\t\tDown\tUp\n");

  auto *logging = Find<QAbstractButton>(QStringLiteral("LoggingButton"));
  auto *clear = Find<QAbstractButton>(QStringLiteral("ClearLogButton"));
  ASSERT_TRUE(logging && clear);
  EXPECT_EQ(clear->text(), "Clear logs");
  EXPECT_EQ(logging->text(), "Stop logging");
  // Each click flips the button's caption between "Stop logging" and "Start logging" and writes
  // the logging state into the LoggingButton setting.
  logging->click();
  EXPECT_EQ(logging->text(), "Start logging");
  EXPECT_FALSE(settings.LoggingButton());
  logging->click();
  EXPECT_EQ(logging->text(), "Stop logging");

  engine.AttenuationLog().AddLineAttenuation(20.5, 10.25, 1);
  // One attenuation entry adds one line, so the text then holds two line breaks: the header's and
  // the entry's.
  EXPECT_EQ(line->toPlainText().count(u'\n'), 2);
  clear->click();
  EXPECT_EQ(line->toPlainText(), "\t\t\tDown\tUp\n");
}

TEST_F(WindowTest, GraphsScrollBetweenTheRecordingStartAndNow) {
  auto *view = Find<LinechartWidget>(QStringLiteral("Marginchart"));
  ASSERT_TRUE(view);
  // The chart view's bounds are callbacks, checked for being set before they are called.
  ASSERT_TRUE(view->WheelBounds);
  ASSERT_TRUE(view->DragBounds);
  TLinechart &chart = engine.Charts().Marginchart;
  chart.AddPoint(false, clock.NowDateTime(), 6, 9);
  // One point and then an hour of clock time. The engine's scroll bounds end at the current time,
  // not at the last point, and both the wheel and the drag callbacks return the same pair.
  clock.AdvanceMs(3600 * 1000);
  const auto expected = engine.ScrollBounds(chart);
  EXPECT_EQ(SecondsBetween(expected.second, clock.NowDateTime()), 0);
  EXPECT_EQ(view->WheelBounds(), expected);
  EXPECT_EQ(view->DragBounds(), expected);
}

TEST_F(WindowTest, SaveRestoreXmlPageSavesRestoresAndReturnsToNormal) {
  QWidget *page = Find(QStringLiteral("SaveXMLTab"));
  ASSERT_TRUE(page);
  auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), "Save/Restore XML");
  // The tab widget holding this page must itself lie under the Advanced page.
  EXPECT_TRUE(tabs->isAncestorOf(page) && Find(QStringLiteral("AdvancedTab"))->isAncestorOf(tabs));
  const auto button = [this](const char *name) { return Find<QAbstractButton>(QLatin1String(name)); };
  const auto label = [this](const char *name) { return Find<QLabel>(QLatin1String(name)); };
  EXPECT_TRUE(label("Save1")->isHidden() && label("RestoredLabel")->isHidden());
  EXPECT_FALSE(button("NormalButton")->isEnabled());

  TLinechart &chart = engine.Charts().Marginchart;
  const DateTime first = clock.NowDateTime();
  // Three points one minute apart. The last saved time is the third point's time.
  for (int i = 0; i < 3; ++i) {
    chart.AddPoint(false, clock.NowDateTime(), 6 + i, 9);
    clock.AdvanceMs(60 * 1000);
  }
  const DateTime last = chart.Point(2).Time;
  button("SNRSaveButton")->click();
  EXPECT_FALSE(label("Save1")->isHidden());
  EXPECT_TRUE(label("Save1")->text().startsWith("Saved "));
  const QDir folder(engine.GraphData().Folder());
  // Saving writes exactly one file whose name holds SNRM into the graph data folder.
  const QStringList saved = folder.entryList({QStringLiteral("*SNRM*.xml")}, QDir::Files);
  ASSERT_EQ(saved.size(), 1) << folder.path().toStdString();

  // Live points grow on; the saved file is shown instead, and dragging keeps to its times.
  chart.AddPoint(false, clock.NowDateTime(), 7, 9);
  Find<QLineEdit>(QStringLiteral("XMLFileEdit"))->setText(folder.filePath(saved.front()));
  button("RestoreGraphButton")->click();
  EXPECT_EQ(label("RestoredLabel")->text(), "Graph restored");
  EXPECT_EQ(chart.PointCount(), 3);
  EXPECT_TRUE(button("NormalButton")->isEnabled());
  EXPECT_FALSE(button("StartButton")->isEnabled());
  const auto bounds = Find<LinechartWidget>(QStringLiteral("Marginchart"))->DragBounds();
  // Drag bounds run from the first to the last saved time, compared in milliseconds.
  EXPECT_EQ(ToMs(bounds.first), ToMs(first));
  EXPECT_EQ(ToMs(bounds.second), ToMs(last));

  button("NormalButton")->click();
  EXPECT_EQ(label("NormalLabel")->text(), "Normal operation restored");
  // Normal operation brings back the live chart with all four points and enables Start again.
  EXPECT_EQ(chart.PointCount(), 4);
  EXPECT_FALSE(button("NormalButton")->isEnabled());
  EXPECT_TRUE(button("StartButton")->isEnabled());

  // A Thomson modem has no bit-swap graph to save.
  settings.SetBitswapSaveBox(true);
  // Switching to a Thomson modem clears the bit-swap save option and disables its button. The SNR
  // save button stays enabled.
  Find<QAbstractButton>(QStringLiteral("ThomBox"))->click();
  EXPECT_TRUE(settings.ThomBox());
  EXPECT_FALSE(settings.BitswapSaveBox());
  EXPECT_FALSE(button("BitswapSaveButton")->isEnabled());
  EXPECT_TRUE(button("SNRSaveButton")->isEnabled());
}

}  // namespace
}  // namespace quellar::test
