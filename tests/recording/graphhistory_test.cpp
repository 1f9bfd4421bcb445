// How much the time graphs keep: past their share and a day they give up their oldest blocks,
// the graphs with data files save them first, and a save that fails keeps them for a while.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "common/clock.h"
#include "common/eventlog.h"
#include "recording/graphhistory.h"
#include "records/graphdata.h"

namespace quellar {
namespace {

constexpr int kBlock = int(SampleBlocks::kBlock);
const DateTime kT0 = EncodeDateTime(2028, 2, 28, 22, 0, 0);

class GraphHistoryTest : public ::testing::Test {
 protected:
  GraphHistoryTest() {
    options.SnapDirEdit = dir.path();
    files.SetChart("Marginchart", &lines.Marginchart);
    history.Options = {2, 30};  // two days at 30 s: a share of 5760 samples, trimmed past 8640
  }
  // Samples 30 s apart, margins and error counts, band readings.
  void Fill(int from, int to) {
    for (int i = from; i < to; ++i) {
      const DateTime t = kT0 + i * 30.0 / 86400.0;
      lines.Marginchart.AddPoint(i % 1000 == 0, t, 9.0f + float(i % 7) / 10, 6.0f);
      lines.SESchart.AddPoint(false, t, 0.0f, float(i % 2));
      TBandPoint p;
      p.Time = t;
      p.Values[0] = 5.5f;
      bands.SNRMpbChartup.AddSample(p);
    }
  }
  // A trim, and the history files it writes on the worker, done.
  void TrimAndWait() {
    history.Trim(clock.Now());
    QElapsedTimer t;
    t.start();
    while (history.Writing() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
  }
  QStringList HistoryFiles() const { return QDir(dir.path()).entryList({QStringLiteral("SNRM-history*.xml")}); }

  QTemporaryDir dir;
  ManualClock clock;
  EventLog log{clock};
  SnapshotOptions options;
  LineCharts lines{clock};
  BandCharts bands{clock};
  GraphDataFiles files{options, log};
  GraphHistory history{lines, bands, files, log};
};

TEST_F(GraphHistoryTest, PastItsShareAndADayAGraphSavesAndDropsItsOldestBlocks) {
  EXPECT_EQ(history.Share(), 5760);
  Fill(0, 8639);
  history.Trim(clock.Now());
  EXPECT_EQ(lines.Marginchart.PointCount(), 8639) << "a day's slack before anything goes";
  EXPECT_TRUE(HistoryFiles().isEmpty());

  Fill(8639, 8640);
  TrimAndWait();
  const int dropped = (8640 - 5760) / kBlock * kBlock;
  for (int count : {lines.Marginchart.PointCount(), lines.SESchart.PointCount(), bands.SNRMpbChartup.SampleCount()})
    EXPECT_EQ(count, 8640 - dropped);
  EXPECT_EQ(lines.Marginchart.Point(0).Time, kT0 + dropped * 30.0 / 86400.0);
  EXPECT_EQ(lines.CRCchart.PointCount(), 0);

  // The margin points that went are in a file of their own, restorable as any graph file.
  ASSERT_EQ(HistoryFiles().size(), 1);
  const GraphDataRead saved = ReadGraphXML(dir.filePath(HistoryFiles().front()), GraphDataKinds()[0]);
  ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
  ASSERT_EQ(saved.points.size(), uint32_t(dropped));
  EXPECT_EQ(ToMs(saved.points.front().Time), ToMs(kT0));
  EXPECT_TRUE(saved.points[1000].DrawBlank);
  EXPECT_TRUE(log.Lines().last().contains(QStringLiteral("The graphs keep 2 days: their points before ")))
      << log.Lines().last().toStdString();
  EXPECT_TRUE(log.Lines().last().contains(HistoryFiles().front()));
}

TEST_F(GraphHistoryTest, AGraphWhoseFileCannotBeWrittenKeepsItsPointsUntilTwiceItsShare) {
  QFile blocker(dir.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  options.SnapDirEdit = blocker.fileName() + QStringLiteral("/Snapshots");  // cannot be made
  Fill(0, 8640);
  history.Trim(clock.Now());
  EXPECT_EQ(lines.Marginchart.PointCount(), 8640) << "kept while its file cannot be written";
  EXPECT_LT(lines.SESchart.PointCount(), 8640) << "the graphs without files go on";

  Fill(8640, 2 * 5760 - 1);
  history.Trim(clock.Now());
  EXPECT_EQ(lines.Marginchart.PointCount(), 2 * 5760 - 1);
  Fill(2 * 5760 - 1, 2 * 5760);
  history.Trim(clock.Now());
  EXPECT_EQ(lines.Marginchart.PointCount(), 2 * 5760 - (5760 / kBlock * kBlock)) << "twice its share: dropped unsaved";
  EXPECT_TRUE(log.Lines().last().contains(QStringLiteral("those of SNRM could not be saved and are lost")))
      << log.Lines().last().toStdString();
}

TEST_F(GraphHistoryTest, TheHistoryFileIsWrittenOffTheMainThreadAndThePointsGoOnlyOnceItIsWhole) {
  Fill(0, 8640);
  history.Trim(clock.Now());
  // The trim has handed the file to the worker: until it is back every point stays, and a
  // further trim meanwhile changes nothing.
  const int logged = int(log.Lines().size());
  ASSERT_TRUE(history.Writing()) << "the file is the worker's until its result is back on this thread";
  EXPECT_EQ(lines.Marginchart.PointCount(), 8640);
  EXPECT_EQ(lines.SESchart.PointCount(), 8640) << "the whole trim waits for the file";
  Fill(8640, 8641);
  history.Trim(clock.Now());
  EXPECT_EQ(lines.Marginchart.PointCount(), 8641);
  TrimAndWait();
  const int dropped = (8640 - 5760) / kBlock * kBlock;
  EXPECT_EQ(lines.Marginchart.PointCount(), 8641 - dropped);
  EXPECT_EQ(lines.SESchart.PointCount(), 8641 - dropped);
  ASSERT_EQ(HistoryFiles().size(), 1);
  EXPECT_EQ(ReadGraphXML(dir.filePath(HistoryFiles().front()), GraphDataKinds()[0]).points.size(), uint32_t(dropped));
  EXPECT_EQ(int(log.Lines().size()), logged + 1) << "one line for the trim, once its file is written";

  // Going away with a file out waits for it: it is left whole.
  {
    QTemporaryDir other;
    SnapshotOptions o;
    o.SnapDirEdit = other.path();
    GraphDataFiles f{o, log};
    f.SetChart("Marginchart", &lines.Marginchart);
    auto h = std::make_unique<GraphHistory>(lines, bands, f, log);
    h->Options = {1, 30};
    h->Trim(clock.Now());
    h.reset();
    const QStringList left = QDir(other.path()).entryList({QStringLiteral("SNRM-history*.xml")});
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(ReadGraphXML(QDir(other.path()).filePath(left.front()), GraphDataKinds()[0]).error.isEmpty());
  }
}

}  // namespace
}  // namespace quellar
