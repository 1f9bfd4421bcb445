// The band parameters through a whole engine recording from the modem simulator: the tidied
// "pbParams" view, the band plan on the per-tone charts, the band margin graphs and their
// snapshot, the margin extremes, and the per-band values in the data store.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "charts/bandchart.h"
#include "charts/tonecharts.h"
#include "history/maxmin.h"
#include "parsing/bandparams.h"
#include "parsing/tonedata.h"
#include "records/snapshots.h"
#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "services/attenuationlog.h"
#include "services/datastore.h"

namespace quellar {
namespace {

TEST(EngineBands, Vdsl2RecordingFeedsBandGraphsExtremesAndStore) {
  Simulator sim({"--login", "password", "--user", "admin", "--password", "s3cret-pw", "--resync-every", "-1"});
  ASSERT_GT(sim.Port(), 0);
  QTemporaryDir dir;
  WriteConfig(dir.path(), sim.Port(), [&](Settings &s) {
    s.SetDoSaveData(true);
    s.SetDataFolderEdit(dir.path() + "/store");
    s.SetSnapDirEdit(dir.path() + "/snaps");
  });
  QDir().mkpath(dir.path() + "/snaps");
  Engine engine(EngineOptions{dir.path(), {}, nullptr});
  engine.Load();
  EXPECT_FALSE(engine.Display().Visible("TelnetParamsTab"));
  int samples = 0;
  QObject::connect(&engine.Cycle(), &SampleCycle::SampleFinished, [&](EventCode r) { samples += (r == ev::None); });
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return samples >= 3; })) << engine.Log().Text().toStdString();
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));

  // The view shows the tidied block; the page is shown for a VDSL2 line.
  const QString params = engine.Display().Text("ParamsList");
  EXPECT_TRUE(params.contains("  VDSL Band Status\tU0\tU1\tU2\tU3\tD1\tD2\tD3")) << params.toStdString();
  EXPECT_TRUE(params.contains("         TX Power(dBm):\t-5.7\t-6.9\t2.3\tN/A\t10.4\t9.4\t2.1")) << params.toStdString();
  EXPECT_TRUE(engine.Display().Visible("TelnetParamsTab"));

  // The plan reached the per-tone charts (the overlapping first bands moved apart).
  const TonePlan &plan = engine.PerToneCharts().Bitchart1.Bands();
  EXPECT_EQ(plan.Up[1], 31);
  EXPECT_EQ(plan.Down[0], 96);
  EXPECT_EQ(plan.Down[5], 4083);
  EXPECT_EQ(engine.Tones().HighestTone, 4083);

  // One band sample per reading; U3 has no value; the extremes follow the readings.
  BandCharts &charts = engine.BandChart();
  EXPECT_GE(charts.SNRMpbChartup.SampleCount(), 3);
  EXPECT_EQ(charts.SNRMpbChartup.SampleCount(), charts.SNRMpbChartdown.SampleCount());
  const TBandPoint &last = charts.SNRMpbChartup.Sample(charts.SNRMpbChartup.SampleCount() - 1);
  EXPECT_GT(last.Values[0], 0.0f);
  EXPECT_EQ(last.Values[3], kNoBandValue);
  EXPECT_EQ(engine.Bands().BandMarginsUp, last.Values);
  EXPECT_GT(engine.Extremes().BandUp[0].MaxTime, 0.0);
  EXPECT_EQ(engine.Extremes().BandUp[3].MaxTime, 0.0);
  EXPECT_EQ(engine.Extremes().Rows().size(), 6u);  // U0-U2, D1-D3
  EXPECT_TRUE(engine.Display().Text("Maxdown").endsWith(" dB"));
  EXPECT_GT(engine.Extremes().Down.MaxTime, 0.0);

  // The attenuation logs start with the per-band header.
  EXPECT_TRUE(engine.AttenuationLog().LAttenuationLog().value(0).startsWith("Line attenuation (dB)    \tU0\tU1\tU2\tU3\tD1"));

  // The data store lines carry the per-band margins (slots 65-71) and TX power (72-78).
  QStringList lines;
  for (QDirIterator it(dir.path() + "/store", {"Stats.log"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    lines += QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  ASSERT_FALSE(lines.isEmpty());
  QStringList u0Margins;  // as the graph received them
  for (int i = 0; i < charts.SNRMpbChartup.SampleCount(); ++i)
    u0Margins << QString::number(double(charts.SNRMpbChartup.Sample(i).Values[0]), 'f', 1);
  for (const QString &line : lines) {
    const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(fields.size(), DataStoreRecord::kSlots) << line.toStdString();
    EXPECT_TRUE(u0Margins.contains(fields[65 - 1])) << line.toStdString();  // U0 margin
    EXPECT_EQ(fields[68 - 1], "0");     // U3 has none
    EXPECT_EQ(fields[72 - 1], "-5.7");  // U0 TX power
    EXPECT_EQ(fields[76 - 1], "9.4");   // the sixth column: D2
  }

  // The camera buttons photograph the two graphs.
  engine.Snaps().DoSnapshots("SpBSnapButtonUp", false, QDateTime::currentDateTime());
  engine.Snaps().DoSnapshots("SpBSnapButtonDown", false, QDateTime::currentDateTime());
  QStringList pictures;
  for (QDirIterator it(dir.path() + "/snaps", {"*.png"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    pictures << it.next();
  ASSERT_EQ(pictures.size(), 2) << engine.Log().Text().toStdString();
  for (const QString &p : pictures) EXPECT_EQ(QImage(p).size(), QSize(600, 400)) << p.toStdString();

  // A new recording clears the graphs and reads the plan again.
  const int before = charts.SNRMpbChartup.SampleCount();
  const DateTime restart = engine.ClockSource().NowDateTime();
  engine.Cycle().StartButtonClick();
  ASSERT_TRUE(WaitFor([&] { return !engine.Cycle().SampleInProgress() && charts.SNRMpbChartup.SampleCount() >= 1; }));
  engine.Cycle().StopButtonClick();
  ASSERT_TRUE(WaitFor([&] { return engine.Cycle().State() == RecordingState::NotRecording; }));
  EXPECT_LT(charts.SNRMpbChartup.SampleCount(), before);
  EXPECT_GE(charts.SNRMpbChartup.Sample(0).Time, restart);
  EXPECT_TRUE(engine.Bands().PlanRead);
  engine.Shutdown();
}

}  // namespace
}  // namespace quellar
