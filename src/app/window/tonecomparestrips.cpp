/*
 * Adds a comparison strip under each of the SNR, QLN and HLog tab pages and wires it to the
 * engine's tone comparisons. Picking a list item or toggling Difference writes the comparison
 * through Chosen. Pinning asks for a name and adds the latest reading, and a right click on the
 * chart writes that tone's values into the strip's label. RefreshChoices rebuilds every list from
 * the engine after each finished sample and each pin, with the controls' signals blocked so the
 * rebuild writes nothing back.
 */
#include "app/window/tonecomparestrips.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "app/widgets/tonechartwidget.h"
#include "app/window/chartreadouts.h"
#include "charts/tonecharts.h"
#include "common/numbers.h"
#include "history/tonehistory.h"
#include "recording/engine.h"
#include "recording/samplecycle.h"
#include "recording/tonecompare.h"

namespace quellar::app {

namespace {
// A comparison as a list item's data: what it compares with and the reading's id.
QVariant ItemData(const ToneComparison &c) { return QVariantList{int(c.With), uint(c.ReadingId)}; }
// Data that does not hold exactly two entries gives a default comparison. Difference is always
// false here and is set by the caller from its check box.
ToneComparison FromItem(const QVariant &v) {
  const QVariantList l = v.toList();
  if (l.size() != 2) return {};
  return {CompareWith(l[0].toInt()), l[1].toUInt(), false};
}
// A NaN or infinite value reads "N/A"; any other value goes through FormatFixed with one decimal.
QString Value(float v) { return std::isfinite(v) ? FormatFixed(v, 1) : QStringLiteral("N/A"); }
}  // namespace

ToneCompareStrips::ToneCompareStrips(QWidget *window, Engine &engine) : QObject(window), window_(window), engine_(engine) {
  ToneCharts &charts = engine_.PerToneCharts();
  const struct {
    int kind;
    const char *page, *chart, *prefix;
    TLinediagchart *diag;
  } pages[] = {{ttSNR, "SNRTab", "SNRchart", "SNR", &charts.SNRchart},
               {ttQLN, "QLNTab", "QLNchart", "QLN", &charts.QLNchart},
               {ttHLog, "HLogTab", "HLogchart", "HLog", &charts.HLogchart}};
  for (const auto &p : pages) {
    QWidget *page = window_->findChild<QWidget *>(QLatin1String(p.page));
    // A page that is missing or has no layout gets no strip, so strips_ can hold fewer than three
    // entries.
    if (!page || !page->layout()) continue;
    const QString prefix = QLatin1String(p.prefix);
    auto *strip = new QWidget;
    strip->setObjectName(prefix + QStringLiteral("CompareStrip"));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(new QLabel(QStringLiteral("Compare with:")));
    auto *choice = new QComboBox;
    choice->setObjectName(prefix + QStringLiteral("CompareBox"));
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice->setToolTip(QStringLiteral("An earlier reading drawn with the latest one"));
    row->addWidget(choice);
    auto *difference = new QCheckBox(QStringLiteral("Difference"));
    difference->setObjectName(prefix + QStringLiteral("DifferenceBox"));
    difference->setToolTip(QStringLiteral("Show the latest reading minus the one compared with"));
    row->addWidget(difference);
    auto *pin = new QPushButton(QStringLiteral("Pin as reference\u2026"));
    pin->setObjectName(prefix + QStringLiteral("PinButton"));
    pin->setToolTip(QStringLiteral("Keep the latest reading under a name, to compare with later"));
    row->addWidget(pin);
    auto *readout = new QLabel;
    readout->setObjectName(prefix + QStringLiteral("CompareReadout"));
    row->addWidget(readout);
    row->addStretch();
    page->layout()->addWidget(strip);

    // The page owns the strip's widgets through its layout, and strips_ keeps plain pointers to
    // them. The handlers look the strip up by kind rather than capturing an element of the vector,
    // which a later push_back may move.
    strips_.push_back({p.kind, p.diag, choice, difference, readout});
    const int kind = p.kind;
    // activated fires only on a user's pick, not on setCurrentIndex, so RefreshChoices' own
    // selection never reaches Chosen.
    connect(choice, &QComboBox::activated, this, [this, kind] { Chosen(*Find(kind)); });
    connect(difference, &QCheckBox::toggled, this, [this, kind] { Chosen(*Find(kind)); });
    connect(pin, &QPushButton::clicked, this, [this, kind] { PinClicked(kind); });
    if (auto *view = window_->findChild<TonechartWidget *>(QLatin1String(p.chart)))
      connect(view, &TonechartWidget::RightClicked, this, [this, kind](int x) { ChartRightClick(kind, x); });
  }
  // The default question. A cancelled dialog and an empty entry both yield an empty name, which
  // PinClicked ignores once trimmed.
  AskReferenceName = [this] {
    bool ok = false;
    const QString name = QInputDialog::getText(window_, QStringLiteral("Pin as reference"),
                                               QStringLiteral("Name of this reading:"), QLineEdit::Normal, {}, &ok);
    return ok ? name : QString();
  };
  RefreshChoices();
  connect(&engine_.Cycle(), &SampleCycle::SampleFinished, this, [this] { RefreshChoices(); });
}

ToneCompareStrips::Strip *ToneCompareStrips::Find(int kind) {
  for (Strip &s : strips_)
    if (s.kind == kind) return &s;
  return nullptr;
}

void ToneCompareStrips::Chosen(const Strip &s) {
  // The chosen item's comparison, with Difference taken from the check box. The readout is cleared
  // because any values it shows came from the previous comparison.
  ToneComparison c = FromItem(s.choice->currentData());
  c.Difference = s.difference->isChecked();
  engine_.ToneComparisons().Set(s.kind, c);
  s.readout->clear();
}

void ToneCompareStrips::RefreshChoices() {
  const std::vector<CompareChoice> choices = engine_.ToneComparisons().Choices();
  for (Strip &s : strips_) {
    ToneComparison now = engine_.ToneComparisons().Get(s.kind);
    {
      // The box is set with its signals blocked so toggled does not call Chosen and write the same
      // comparison back.
      const QSignalBlocker quietBox(s.difference);
      s.difference->setChecked(now.Difference);
    }
    // Cleared so that matching against the list ignores the Difference setting. The items' data
    // carries only what is compared with and the reading id.
    now.Difference = false;
    const QSignalBlocker quiet(s.choice);
    s.choice->clear();
    int current = -1;  // a pinned reading is listed twice: by its name first
    for (const CompareChoice &c : choices) {
      // The first match wins. A pinned reading listed at index 2 by its name and again at index 7
      // keeps index 2.
      if (c.Comparison == now && current < 0) current = s.choice->count();
      s.choice->addItem(c.Text, ItemData(c.Comparison));
    }
    // With no match the first item is shown, but the engine's comparison is not changed until the
    // user picks an item.
    s.choice->setCurrentIndex(std::max(current, 0));
  }
}

void ToneCompareStrips::PinClicked(int kind) {
  Strip *s = Find(kind);
  if (!s || !AskReferenceName) return;
  const QString name = AskReferenceName().trimmed();
  if (name.isEmpty()) return;
  const uint32_t id = engine_.ToneComparisons().PinLatest(name);
  // An id of 0 means nothing was pinned. The message stays until a choice clears it or a right
  // click replaces it.
  if (id == 0) {
    s->readout->setText(QStringLiteral("No reading to pin yet"));
    return;
  }
  RefreshChoices();
}

void ToneCompareStrips::ChartRightClick(int kind, int x) {
  Strip *s = Find(kind);
  if (!s) return;
  // A negative tone means x lies outside the chart's tones, and the readout is then left
  // unchanged.
  const int tone = s->chart->ToneAt(x);
  if (tone < 0) return;
  // QLN values are in dBm/Hz, SNR and HLog values in dB; the change is always labelled dB.
  const QString unit = kind == ttQLN ? QStringLiteral(" dBm/Hz") : QStringLiteral(" dB");
  QString text = QStringLiteral("Tone %1 (%2): %3").arg(tone).arg(ToneFrequencyText(tone), Value(s->chart->GetToneValue(tone)) + unit);
  // The earlier value and the change are added only while the chart holds a reference.
  if (s->chart->HasReference()) {
    text += QStringLiteral(", then %1, change %2")
                .arg(Value(s->chart->GetReferenceValue(tone)) + unit, Value(s->chart->GetDifference(tone)) + QStringLiteral(" dB"));
  }
  s->readout->setText(text);
}

}  // namespace quellar::app
