#pragma once
// The statistics summary: 20 rows of caption, downstream and upstream text, and the text
// view built from them.

#include <QString>
#include <array>

#include "common/datetime.h"
#include "parsing/linestats.h"

namespace quellar {

struct SummaryTable {
  static constexpr int kRows = 20;
  std::array<QString, kRows> Caption, Down, Up;
};

// The rows as they stand now (resyncText: the resync count of row 5).
SummaryTable MakeSummaryTable(const LineStats &stats, const QString &resyncText);

// The summary text ("Stats recorded <time>", rows 0-5, the two-column block, the error
// percentages). With ThomBox the values of rows 17 to 19 are left out.
QString WriteSummary(SummaryTable table, DateTime sampleTime, bool thomBox);

}  // namespace quellar
