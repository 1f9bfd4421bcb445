// The "ES per hour" and "Averages" pages: they show the engine's error averages, the day
// choice picks the day shown, the buttons reach the engine, and the scale choice is a setting
// the chart follows.

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "charts/trafficchart.h"
#include "history/erroraverages.h"
#include "history/sampleseries.h"
#include "support/testsupport.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

using ErrorPagesTest = WindowTest;

TEST_F(ErrorPagesTest, AveragesPageShowsTheChosenDay) {
  // The averages are formatted with a dot as the decimal separator, so texts like "60.0" compare
  // the same whatever the locale.
  const ScopedDecimalSeparator dot('.');
  auto *tabs = Find<QTabWidget>("ErrorTabPages");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(tabs->indexOf(Find("ESTab"))), "ES per hour");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(Find("AveragesTab1"))), "Averages");

  ErrorAverages &e = engine.Errors();
  // Day 0 has 30 CRC errors in 1800 seconds: 30 / 1800 × 3600 = 60.0 per hour. Day 2 has 3 FEC
  // errors in 36000 seconds (10 hours): 0.30 per hour.
  e.Days.Days[0].SecondsRecorded = 1800;
  e.Days.Days[0].CrcDown = 30;
  e.Days.Days[2].Day = e.Days.Today - 2;
  e.Days.Days[2].SecondsRecorded = 36000;
  e.Days.Days[2].FecUp = 3;
  e.Days.SeedTotals();
  e.Days.ResetErrorDay(5);  // the entries are written again
  e.ShowErrorAverages();

  auto *choice = Find<QComboBox>("AverageDateBox");
  ASSERT_EQ(choice->count(), kErrorDayChoices);
  EXPECT_EQ(choice->itemText(0), "Today");
  EXPECT_EQ(choice->itemText(2), FormatDate(e.Days.Today - 2));
  // Day 1 has no recorded seconds, so its choice is marked "(No data)".
  EXPECT_TRUE(choice->itemText(1).endsWith(" (No data)"));
  EXPECT_EQ(LabelText("CRCAverageDown"), "60.0");
  choice->setCurrentIndex(2);
  EXPECT_EQ(LabelText("StartingLabel1"), FormatDate(e.Days.Today - 2));
  EXPECT_EQ(LabelText("FECAverageUp"), "0.30");
  // Day 2 has no CRC errors, and zero is shown as "0" without decimals.
  EXPECT_EQ(LabelText("CRCAverageDown"), "0");
  EXPECT_TRUE(Find<QPlainTextEdit>("AveragesText")->toPlainText().startsWith("Average error rates by day"));

  // Resetting today clears day 0 only and leaves the chosen day alone. The full reset clears every
  // day, logs the reset and returns the choice to "Today".
  Find<QPushButton>("ResetTodayButton")->click();
  EXPECT_EQ(engine.Errors().Days.Days[0].CrcDown, 0);
  EXPECT_EQ(choice->currentIndex(), 2);
  Find<QPushButton>("ErrorResetButton1")->click();
  EXPECT_EQ(engine.Errors().Days.Days[2].FecUp, 0);
  EXPECT_TRUE(engine.Log().Text().endsWith("Average error data reset"));
  EXPECT_EQ(choice->currentIndex(), 0);
}

TEST_F(ErrorPagesTest, SaveButtonWritesTheAveragesPage) {
  settings.SetDoAverages(true);
  Find<QPushButton>("SaveAveragesButton")->click();
  QStringList pages;
  // Exactly one page file is expected somewhere under the snapshot folder, in any subfolder.
  for (QDirIterator it(settings.SnapDirEdit(), {"AverageErrors*.txt"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    pages << it.next();
  ASSERT_EQ(pages.size(), 1) << engine.Log().Text().toStdString();
  QFile page(pages[0]);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.readAll().startsWith("Average error rates by day\n\n"));
}

TEST_F(ErrorPagesTest, ScaleChoiceAndDaysAgoReachTheChart) {
  TTraffic &chart = engine.Errors().ES.Chart();
  auto *max = Find<QComboBox>("ESMax");
  ASSERT_EQ(max->count(), int(std::size(kESMaxValues)));
  // Choice 4 with a fixed maximum stores 4 in the settings and gives the chart an hourly maximum
  // of 200. Choosing autoscale turns autoscaling back on.
  max->setCurrentIndex(4);
  Find<QRadioButton>("ESSetMax")->setChecked(true);
  EXPECT_TRUE(settings.ESSetMax());
  EXPECT_EQ(settings.ESMax(), 4);
  EXPECT_FALSE(chart.Autoscale());
  EXPECT_EQ(chart.HourlyMaxY(), 200);
  Find<QRadioButton>("ESAutoscale")->setChecked(true);
  EXPECT_TRUE(chart.Autoscale());
  Find<QSpinBox>("DaysAgoEdit")->setValue(3);
  EXPECT_EQ(chart.DaysAgo(), 3);
  // The chart's date is today's whole day number, taken from the clock's fractional date, minus
  // the 3 days entered.
  EXPECT_EQ(chart.ESDate(), std::floor(clock.NowDateTime()) - 3);
}

}  // namespace
}  // namespace quellar::test
