// Comparing the per-tone graphs in the window: the "Compare with" list offers the stored
// readings, choosing one draws it on the graph, "Difference" switches the view, a right click
// reads out now, then and the change, and "Pin as reference…" asks a name.
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "app/widgets/tonechartwidget.h"
#include "app/window/tonecomparestrips.h"
#include "charts/tonecharts.h"
#include "history/tonehistory.h"
#include "recording/tonecompare.h"
#include "recording/tonewatch.h"
#include "windowfixture.h"

namespace quellar::test {
namespace {

class ToneCompareWindow : public WindowTest {
 protected:
  ToneCompareWindow() {
    window->setGeometry(app::kStartupBounds);
    window->show();
    strips = window->findChild<app::ToneCompareStrips *>();
  }
  // A pinned reading in the history: SNR 40 dB on every tone, QLN -140 dBm/Hz.
  uint32_t StoreReading(const QString &name) {
    ToneReading r;
    r.Time = clock.NowDateTime() - 1;
    r.Moments = tmPinned;
    r.Name = name;
    r.Tables[ttSNR].assign(512, 40.0f);
    r.Tables[ttQLN].assign(512, -140.0f);
    return engine.ToneHistoryWatch().History().Add(r);
  }
  ToneCharts &tones = engine.PerToneCharts();
  app::ToneCompareStrips *strips = nullptr;
};

TEST_F(ToneCompareWindow, ChoosingAReadingDrawsItAndTheReadoutShowsTheChange) {
  ASSERT_TRUE(strips);
  const uint32_t id = StoreReading(QStringLiteral("after the visit"));
  ASSERT_NE(id, 0u);
  for (int t = 0; t < 512; ++t) tones.SNRchart.SetToneValue(t, t == 100 ? 31.5f : 40.0f);
  tones.SNRchart.DataUpdated(511);
  strips->RefreshChoices();

  for (const char *prefix : {"SNR", "QLN", "HLog"}) {
    auto *box = Find<QComboBox>(QLatin1String(prefix) + QStringLiteral("CompareBox"));
    ASSERT_TRUE(box) << prefix;
    EXPECT_EQ(box->itemText(0), QStringLiteral("None"));
    EXPECT_GE(box->findText(QStringLiteral("Pinned: after the visit")), 7) << prefix;
    EXPECT_TRUE(Find<QPushButton>(QLatin1String(prefix) + QStringLiteral("PinButton"))) << prefix;
  }

  window->ShowPage(QStringLiteral("SNRTab"));
  QCoreApplication::processEvents();
  auto *box = Find<QComboBox>(QStringLiteral("SNRCompareBox"));
  const int pinned = box->findText(QStringLiteral("Pinned: after the visit"));
  box->setCurrentIndex(pinned);
  emit box->activated(pinned);
  ASSERT_TRUE(tones.SNRchart.HasReference());
  EXPECT_EQ(engine.ToneComparisons().ReferenceId(ttSNR), id);
  EXPECT_FALSE(tones.QLNchart.HasReference()) << "each graph has its own choice";

  Find<QCheckBox>(QStringLiteral("SNRDifferenceBox"))->setChecked(true);
  EXPECT_TRUE(tones.SNRchart.Difference());
  EXPECT_FLOAT_EQ(tones.SNRchart.GetDifference(100), -8.5f);

  // Tone 100 lies at x = 50 + round(100 x 50 / 42) = 169.
  auto *view = Find(QStringLiteral("SNRchart"));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(169, 100), QPointF(view->mapToGlobal(QPoint(169, 100))),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  EXPECT_EQ(LabelText(QStringLiteral("SNRCompareReadout")),
            QStringLiteral("Tone 100 (431.25 kHz): 31.5 dB, then 40.0 dB, change -8.5 dB"));

  // The list follows the history and keeps the choice.
  StoreReading(QStringLiteral("later"));
  strips->RefreshChoices();
  EXPECT_EQ(box->currentText(), QStringLiteral("Pinned: after the visit"));
  box->setCurrentIndex(0);
  emit box->activated(0);
  EXPECT_FALSE(tones.SNRchart.HasReference());
}

TEST_F(ToneCompareWindow, PinningAsksANameAndSaysWhenThereIsNothingToPin) {
  ASSERT_TRUE(strips);
  int asked = 0;
  QString answer;
  strips->AskReferenceName = [&] {
    ++asked;
    return answer;
  };
  auto *readout = Find<QLabel>(QStringLiteral("QLNCompareReadout"));
  Find<QPushButton>(QStringLiteral("QLNPinButton"))->click();  // cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(readout->text().isEmpty());
  answer = QStringLiteral("before the new filter");
  Find<QPushButton>(QStringLiteral("QLNPinButton"))->click();
  EXPECT_EQ(readout->text(), QStringLiteral("No reading to pin yet"));
  EXPECT_TRUE(engine.ToneHistoryWatch().History().Entries().empty());
}

}  // namespace
}  // namespace quellar::test
