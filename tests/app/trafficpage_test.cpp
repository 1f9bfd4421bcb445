// The "Traffic" page: its controls edit the engine's traffic options within the rules of the
// modem's tool, the labels show the engine's totals, and the reset buttons reach the
// accounting.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <functional>

#include "modem/commandset.h"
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

// A Thomson modem knows "ip iflist" only, and its list needs no interface: the page keeps the
// command and the interface choice as the login page's Thomson switch allows.
TEST_F(TrafficPageTest, AThomsonModemKeepsItsTrafficCommandAndNoInterfaceChoice) {
  auto *command = Find<QComboBox>("CommandGroup");
  auto *thomson = Find<QCheckBox>("ThomBox");
  ASSERT_TRUE(command && thomson);
  struct Step {
    const char *what;
    std::function<void()> act;
    int shown;        // the command the page shows and the traffic options hold
    bool interfaces;  // the interface choice, its "Other" label and field enabled
  };
  const Step steps[] = {
      {"ifconfig chosen", [&] { command->setCurrentIndex(0); }, 0, true},
      {"ip iflist needs no interface", [&] { command->setCurrentIndex(kTrafficIpIflist); }, kTrafficIpIflist, false},
      {"back to ifconfig", [&] { command->setCurrentIndex(0); }, 0, true},
      {"Thomson on: the third command, no interface", [&] { thomson->click(); }, kTrafficCatProcNetDev, false},
      {"ifconfig refused for Thomson", [&] { command->setCurrentIndex(0); }, kTrafficIpIflist, false},
      {"Thomson off: the first command again", [&] { thomson->click(); }, 0, true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(command->currentIndex(), step.shown);
    EXPECT_EQ(engine.Traffic().Options.CommandGroup, step.shown);
    for (const char *name : {"InterfaceGroup", "OtherInterfaceLabel", "OtherInterfaceEdit"})
      EXPECT_EQ(Find(name)->isEnabled(), step.interfaces) << name;
  }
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
