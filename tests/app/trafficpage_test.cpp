// The "Traffic" page: its controls edit the engine's traffic options, the labels show the
// engine's totals, and the reset buttons reach the accounting.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>

#include "traffic/trafficaccount.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

using TrafficPageTest = WindowTest;

TEST_F(TrafficPageTest, ControlsEditTheTrafficOptionsAndTheChartFollows) {
  TrafficAccount &t = engine.Traffic();
  ASSERT_NE(Find("TrafficTab"), nullptr);
  Find<QCheckBox>("MonitorTrafficBox")->setChecked(true);
  Find<QComboBox>("CommandGroup")->setCurrentIndex(2);
  Find<QCheckBox>("LimitWarningBox")->setChecked(true);
  Find<QLineEdit>("LimitEdit")->setText("75");
  Find<QRadioButton>("UpPlusDownButton")->setChecked(true);
  Find<QSpinBox>("DayEdit")->setValue(15);
  Find<QRadioButton>("MonthlyButton")->setChecked(true);
  EXPECT_TRUE(t.Options.MonitorTrafficBox);
  EXPECT_EQ(t.Options.CommandGroup, 2);
  EXPECT_EQ(t.Chart().MonthlyLimit(), 75);
  EXPECT_FALSE(t.Chart().MonthlyLimitDownOnly());
  EXPECT_EQ(t.Chart().BillingDay(), 15);
  EXPECT_EQ(t.Chart().GraphType(), utMonthly);
  EXPECT_TRUE(engine.Traffic().IniText().contains("Traffic command=cat /proc/net/dev\n"));
  // The limit field takes digits only.
  QString typed = QStringLiteral("4x2");
  int at = 0;
  EXPECT_EQ(Find<QLineEdit>("LimitEdit")->validator()->validate(typed, at), QValidator::Invalid);
  typed = QStringLiteral("42");
  EXPECT_EQ(Find<QLineEdit>("LimitEdit")->validator()->validate(typed, at), QValidator::Acceptable);
}

TEST_F(TrafficPageTest, LabelsShowTheTotalsAndResetMonthClearsThem) {
  TrafficAccount &t = engine.Traffic();
  t.CurUp = t.CurDown = 1;
  t.UpdateTraffic(clock.NowDateTime(), 30);
  t.CurUp = 1500000001;
  t.CurDown = 999000001;
  t.UpdateTraffic(clock.NowDateTime(), 30);
  EXPECT_EQ(LabelText("UpDay"), "1.50 GB (1.40 GiB)");
  EXPECT_EQ(LabelText("DownMonth"), "999.00 MB (952.72 MiB)");
  Find<QPushButton>("ResetMonthButton")->click();
  EXPECT_EQ(LabelText("UpMonth"), "");
  EXPECT_EQ(t.MonthlyUp, 0);
  EXPECT_TRUE(engine.Log().Text().endsWith("Reset the current month's traffic"));
}

}  // namespace
}  // namespace quellar::test
