#include "recording/graphhistory.h"

#include <QStringList>
#include <algorithm>

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "charts/sampleblocks.h"
#include "common/eventlog.h"
#include "records/graphdata.h"

namespace quellar {

namespace {

constexpr int64_t kSecondsPerDayInt = 86400;

// The whole blocks above `share` of a graph holding `count` points.
int Excess(int64_t count, int64_t share) {
  const int64_t over = std::max<int64_t>(count - share, 0);
  return int(over / SampleBlocks::kBlock * SampleBlocks::kBlock);
}

}  // namespace

GraphHistory::GraphHistory(LineCharts &lines, BandCharts &bands, GraphDataFiles &files, EventLog &log)
    : lines_(lines), bands_(bands), files_(files), log_(log) {}

int64_t GraphHistory::Share() const {
  const int64_t period = std::clamp(Options.SampleRateEdit, 1, 60);
  return int64_t(std::max(Options.GraphHistoryEdit, 1)) * kSecondsPerDayInt / period;
}

int64_t GraphHistory::Slack() const {
  const int64_t perDay = Share() / std::max(Options.GraphHistoryEdit, 1);
  return std::max<int64_t>(perDay, SampleBlocks::kBlock);
}

void GraphHistory::Trim(const QDateTime &now) {
  const int64_t share = Share(), limit = share + Slack();
  QStringList saved, unsaved;
  DateTime keptFrom = 0.0;
  bool dropped = false;
  auto note = [&](DateTime first) {
    keptFrom = dropped ? std::min(keptFrom, first) : first;
    dropped = true;
  };

  for (TLinechart *chart : lines_.All()) {
    if (chart->PointCount() < limit) continue;
    const GraphDataKind *kind = files_.KindOf(*chart);
    if (kind && files_.IsRestored(*kind)) continue;  // the chart shows a file, its live points wait
    const int count = Excess(chart->PointCount(), share);
    if (kind) {
      const bool full = chart->PointCount() >= 2 * share;
      const auto retry = retryAt_.find(chart);
      if (retry != retryAt_.end() && now < retry->second && !full) continue;
      const QString file = files_.SaveOldest(*kind, count, now);
      if (file.isEmpty()) {
        retryAt_[chart] = now.addSecs(3600);
        if (!full) continue;
        unsaved << QLatin1String(kind->name);
      } else {
        retryAt_.erase(chart);
        saved << file;
      }
    }
    chart->DropOldest(count);
    note(chart->Point(0).Time);
  }
  for (TSNRMperband *chart : bands_.All()) {
    if (chart->SampleCount() < limit) continue;
    chart->DropOldest(Excess(chart->SampleCount(), share));
    note(chart->Sample(0).Time);
  }
  if (!dropped) return;

  const int days = Options.GraphHistoryEdit;
  QString text = QStringLiteral("The graphs keep ") + QString::number(days) +
                 (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")) + QStringLiteral(": their points before ") +
                 FormatDateTime(keptFrom) + QStringLiteral(" were dropped");
  if (!saved.isEmpty()) text += QStringLiteral("; saved in ") + saved.join(QStringLiteral(", "));
  if (!unsaved.isEmpty())
    text += QStringLiteral("; those of ") + unsaved.join(QStringLiteral(", ")) +
            QStringLiteral(" could not be saved and are lost");
  log_.LogMessage(text);
}

}  // namespace quellar
