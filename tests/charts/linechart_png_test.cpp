// Writing the chart as a PNG file, from a realistic day of margins.
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include "charts/linecharts.h"
#include "common/clock.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

// A day of 30-second margin samples: a slow daily swing with noise, a 40-minute gap in
// sampling (the first point after it is blank-marked) and one spike far above the clip value.
void FillMarginDay(TLinechart &chart, DateTime start) {
  const int samples = 24 * 120;
  for (int i = 0; i < samples; ++i) {
    if (i >= 1400 && i < 1480) continue;
    const double hour = i / 120.0;
    const float down = float(6.0 + 1.5 * std::sin(hour / 24.0 * 2 * M_PI) + 0.2 * std::sin(i * 0.37));
    const float up = float(9.0 + 0.5 * std::cos(hour / 12.0 * 2 * M_PI) + 0.1 * std::sin(i * 1.1));
    chart.AddPoint(i == 1480, start + i * 30.0 / kSecondsPerDay, i == 2000 ? 45.0f : up, down);
  }
}

TEST(LinechartPng, WritesTheChartAndScalesSnapshots) {
  ManualClock clock;
  LineCharts charts(clock);
  TLinechart &chart = charts.Marginchart;
  chart.SetSize(800, 400);
  chart.SetHoursperpage(24);
  chart.SetVersionString(QStringLiteral("Quellar 0.1.0"));
  FillMarginDay(chart, EncodeDateTime(2024, 3, 5, 0, 0, 0));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("margins.png"));
  ASSERT_TRUE(chart.SaveToPNG(file));
  QImage written(file);
  EXPECT_EQ(written.size(), QSize(800, 400));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), chart.Render());
  // Kept in the build folder for a look at the picture.
  written.save(test::BinaryDir() + QStringLiteral("/linechart-margins.png"));

  chart.SetScaleSnap(true);
  ASSERT_TRUE(chart.SaveToPNG(file));
  EXPECT_EQ(QImage(file).size(), QSize(600, 400));

  EXPECT_FALSE(chart.SaveToPNG(dir.filePath(QStringLiteral("no/such/folder/x.png"))));
  chart.SetSnapWidth(0);
  EXPECT_FALSE(chart.SaveToPNG(file));
}

}  // namespace
}  // namespace quellar
