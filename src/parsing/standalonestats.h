#pragma once
// The statistics parser together with everything a sample feeds (event log, time graphs,
// counter history, data store record), for runs without the window: the command line,
// fuzzing and benchmarks.

#include <QString>
#include <QStringList>

#include "charts/linecharts.h"
#include "common/eventlog.h"
#include "history/sampleseries.h"
#include "parsing/statsparser.h"

namespace quellar {

struct StandaloneStats {
  explicit StandaloneStats(const Clock &clock)
      : Log(clock), Charts(clock), Series(Charts, Log), Parser(Series, Record, Log) {
    Parser.DataSaving = true;
  }

  // One sample taken at `time`: a fresh data store record, then the parse.
  EventCode Sample(const QString &output, DateTime time, StatsFormat format = sfBroadcom,
                   const QStringList &ginpLines = {}) {
    Series.SampleTime = time;
    Series.DrawBlank = false;
    Record.Reset();
    return Parser.ParseLineStats(QStringView(output), format, ginpLines);
  }

  EventLog Log;
  LineCharts Charts;
  SampleSeries Series;
  DataStoreRecord Record;
  StatsParser Parser;
};

}  // namespace quellar
