// The canvas at a device-pixel ratio of 2: what it draws in logical pixels covers exactly the
// device pixels of those logical pixels, so a chart on a HiDPI screen is the same picture,
// only finer.
#include "charts/chartcanvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include "charts/bitchart.h"
#include "common/clock.h"

namespace quellar {
namespace {

void DrawShapes(QImage &image) {
  ChartCanvas canvas(image, QString());
  canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), colours::White);
  canvas.Rectangle(3, 4, 40, 30, colours::Black, colours::LightYellow);
  canvas.Line(5, 10, 35, 10, ChartPen{colours::Red});                     // solid
  canvas.Line(5, 14, 35, 14, ChartPen{colours::Black, 1, true});          // dotted
  canvas.Line(20, 6, 20, 28, ChartPen{colours::Green, 2});                // two pixels wide
  canvas.Line(30, 6, 30, 28, ChartPen{colours::Green, 3});                // three pixels wide
  canvas.Pixel(38, 25, colours::Red);
  canvas.Line(45, 2, 45, 200, ChartPen{colours::Black});                  // clipped at the edge
}

TEST(ChartCanvas, DrawsEachLogicalPixelAsItsDevicePixelsAtRatioTwo) {
  QImage one;
  ASSERT_TRUE(PrepareChartImage(one, 50, 36));
  DrawShapes(one);

  QImage two(1, 1, QImage::Format_RGB32);
  two.setDevicePixelRatio(2.0);
  ASSERT_TRUE(PrepareChartImage(two, 50, 36));
  ASSERT_EQ(two.size(), QSize(100, 72));
  EXPECT_EQ(two.devicePixelRatio(), 2.0);
  DrawShapes(two);

  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 50; ++x)
      for (int d = 0; d < 4; ++d)
        ASSERT_EQ(two.pixel(2 * x + d % 2, 2 * y + d / 2), one.pixel(x, y)) << x << "," << y;
}

TEST(ChartCanvas, AChartDrawnAtRatioTwoHasTheSameShapesAndSharperText) {
  ManualClock clock;
  TBitchart chart(clock);
  chart.SetSize(300, 200);
  chart.SetShowLegend(false);
  const QImage one = chart.Render();  // a saved picture: ratio 1, its own size
  EXPECT_EQ(one.size(), QSize(300, 200));
  QImage two(1, 1, QImage::Format_RGB32);
  two.setDevicePixelRatio(2.0);
  chart.DrawChart(two);
  ASSERT_EQ(two.size(), QSize(600, 400));
  // The plot area's frame and fill sit where they sit at ratio 1.
  for (const QPoint p : {QPoint(50, 100), QPoint(120, 0), QPoint(200, 159)})
    EXPECT_EQ(two.pixel(2 * p.x() + 1, 2 * p.y() + 1), one.pixel(p)) << p.x() << "," << p.y();
  // The text of the value axis is drawn with four times the pixels: more of its pixels differ
  // from the background than at ratio 1.
  const auto inked = [](const QImage &image, int scale) {
    int n = 0;
    for (int y = 0; y < 160 * scale; ++y)
      for (int x = 0; x < 40 * scale; ++x) n += QColor::fromRgb(image.pixel(x, y)).value() < 128;
    return n;
  };
  EXPECT_GT(inked(two, 2), 2 * inked(one, 1));
}

}  // namespace
}  // namespace quellar
