/*
 * Keeps each time graph to its configured number of days. Once a line chart is at least one day's
 * worth of points past its share, its oldest whole blocks are cut; a chart that has graph data
 * files first has those points written to a file, on a worker thread when any file is due. Finish
 * then drops the points, trims the band charts without files, and logs one message. A failed or
 * unavailable save is retried after an hour; in the meantime the points stay unless the chart has
 * reached twice its share.
 */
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
  // Rounds down to whole blocks: 2.5 blocks over the share gives 2 blocks, and less than one block
  // gives 0.
  return int(over / SampleBlocks::kBlock * SampleBlocks::kBlock);
}

}  // namespace

GraphHistory::GraphHistory(LineCharts &lines, BandCharts &bands, GraphDataFiles &files, EventLog &log)
    : lines_(lines), bands_(bands), files_(files), log_(log) {}

int64_t GraphHistory::Share() const {
  // Worked example: 2 days at a 10 s rate gives 2 × 86400 / 10 = 17280 points.
  const int64_t period = std::clamp(Options.SampleRateEdit, 1, 60);
  return int64_t(std::max(Options.GraphHistoryEdit, 1)) * kSecondsPerDayInt / period;
}

int64_t GraphHistory::Slack() const {
  // One day's points, or at least one block, so that a trim only starts once that many points have
  // piled up past the share.
  const int64_t perDay = Share() / std::max(Options.GraphHistoryEdit, 1);
  return std::max<int64_t>(perDay, SampleBlocks::kBlock);
}

GraphHistory::~GraphHistory() {
  // A worker still writing files must not outlive the object whose charts it refers to.
  if (worker_.joinable()) worker_.join();
}

void GraphHistory::Trim(const QDateTime &now) {
  // While the worker is busy, the next trim waits for a later call.
  if (worker_.joinable()) return;  // the files of the last trim are still being written
  const int64_t share = Share(), limit = share + Slack();
  std::vector<Cut> cuts;
  bool writes = false;
  for (TLinechart *chart : lines_.All()) {
    if (chart->PointCount() < limit) continue;
    const GraphDataKind *kind = files_.KindOf(*chart);
    if (kind && files_.IsRestored(*kind)) continue;  // the chart shows a file, its live points wait
    Cut cut{chart, Excess(chart->PointCount(), share), chart->Point(0).Time, std::nullopt, false, false};
    if (kind) {
      // At twice the share the points go even if no file can take them.
      cut.full = chart->PointCount() >= 2 * share;
      const auto retry = retryAt_.find(chart);
      // An hour has not yet passed since a failed save, so this chart waits unless it is full.
      if (retry != retryAt_.end() && now < retry->second && !cut.full) continue;
      cut.save = files_.TakeOldest(*kind, cut.count, now);
      if (!cut.save) {
        retryAt_[chart] = now.addSecs(3600);
        if (!cut.full) continue;
      }
      writes = writes || cut.save.has_value();
    }
    cuts.push_back(std::move(cut));
  }
  // With no file to write, the trim finishes at once on the calling thread.
  if (!writes) return Finish(std::move(cuts), now);
  // The files go out on the worker; the graphs keep every point until they are back.
  worker_ = std::thread([this, cuts = std::move(cuts), now]() mutable {
    for (Cut &cut : cuts)
      if (cut.save) cut.written = cut.save->Write();
    // Finish runs on the thread of context_; joining there clears worker_ so that the next Trim
    // can start.
    QMetaObject::invokeMethod(
        &context_,
        [this, cuts = std::move(cuts), now]() mutable {
          worker_.join();
          Finish(std::move(cuts), now);
        },
        Qt::QueuedConnection);
  });
}

void GraphHistory::Finish(std::vector<Cut> cuts, const QDateTime &now) {
  const int64_t share = Share(), limit = share + Slack();
  QStringList saved, unsaved;
  DateTime keptFrom = 0.0;
  bool dropped = false;
  auto note = [&](DateTime first) {
    keptFrom = dropped ? std::min(keptFrom, first) : first;
    dropped = true;
  };

  for (Cut &cut : cuts) {
    TLinechart *chart = cut.chart;
    const GraphDataKind *kind = files_.KindOf(*chart);
    // Meanwhile the graph may have been cleared or be showing a file: its points are not
    // the ones the trim meant, and stay.
    const bool same = chart->PointCount() >= cut.count && ToMs(chart->Point(0).Time) == ToMs(cut.first) &&
                      !(kind && files_.IsRestored(*kind));
    // A file that could not be written keeps its points for the retry unless the chart is full;
    // when full, they are dropped and listed as lost.
    if (cut.save) {
      if (cut.written) {
        retryAt_.erase(chart);
        saved << cut.save->file;
      } else {
        log_.LogEvent(ev::UnableToSaveXmlFile);
        retryAt_[chart] = now.addSecs(3600);
        if (!cut.full) continue;
      }
    }
    if (!same) continue;
    if (kind && !(cut.save && cut.written)) unsaved << QLatin1String(kind->name);
    chart->DropOldest(cut.count);
    // The logged time is the earliest new first point among all trimmed charts.
    note(chart->Point(0).Time);
  }
  // The band charts have no data files, so their excess is dropped directly with no retry.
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
