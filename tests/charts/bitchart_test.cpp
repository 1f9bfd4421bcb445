// The bit chart's picture at computed pixel positions. A 600 x 400 bit-loading chart has its
// tone axis at y 360 (YOffset 40); YMax 20 and YIncrement 2 give label steps of
// 2 x 352 div 20 = 35 pixels, so a value v stands round(v x 17.5) pixels above row 359.
// With Tonesperpixel 1 a label step is round(50 x 0.85) = 42 tones and tone n lies at
// x = 50 + round(n x 50 / 42).
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "charts/chartcanvas.h"
#include "charts/tonecharts.h"
#include "common/clock.h"
#include "support/testsupport.h"

namespace quellar {
namespace {

constexpr TColor kUp = RgbToColour(0, 200, 0);
constexpr TColor kDown = RgbToColour(200, 0, 0);
constexpr TColor kOther = RgbToColour(0, 0, 200);
constexpr TColor kSnr = RgbToColour(128, 0, 128);
constexpr TColor kGraph = colours::LightYellow;
constexpr int kAxisY = 360;

int X(int tone, int first = 0, int increment = 42) { return 50 + int(PixelRound(double(tone - first) * 50.0 / increment)); }
int Top(int value) { return kAxisY - int(PixelRound(value * 17.5)) - 1; }

class BitchartDraw : public ::testing::Test {
 protected:
  BitchartDraw() {
    chart.SetSize(600, 400);
    chart.SetShowLegend(false);
    chart.SetUpColour(kUp);
    chart.SetDownColour(kDown);
    chart.SetOtherColour(kOther);
    chart.SetSNRColour(kSnr);
    chart.SetGraphColour(kGraph);
    chart.SetTonesperpixel(1);
    // Up 0..31, down 32..299 and 400..511; 300..399 belongs to no band.
    chart.SetUpBand(0, 0), chart.SetUpBand(1, 31);
    chart.SetDownBand(0, 32), chart.SetDownBand(1, 299), chart.SetDownBand(2, 400), chart.SetDownBand(3, 511);
  }
  QImage Draw() { return chart.Render(); }
  static bool Is(const QImage &image, int x, int y, TColor c) { return image.pixel(x, y) == ToQColor(c).rgb(); }

  ManualClock clock;
  TBitchart chart{clock};
};

TEST_F(BitchartDraw, BarsStandOnTheAxisInTheirBandColour) {
  chart.SetToneValue(10, 10);
  chart.SetToneValue(100, 6);
  chart.SetToneValue(350, 15);
  chart.DataUpdated(511);
  const QImage image = Draw();
  struct Case {
    int tone, value;
    TColor colour;
  } cases[] = {{10, 10, kUp}, {100, 6, kDown}, {350, 15, kOther}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tone);
    EXPECT_TRUE(Is(image, X(c.tone), kAxisY - 1, c.colour));
    EXPECT_TRUE(Is(image, X(c.tone), Top(c.value), c.colour));
    EXPECT_TRUE(Is(image, X(c.tone), Top(c.value) - 1, kGraph));
  }
  // Labels every 50 pixels read 0, 42, 84, ...: the last, at x 600, is tone 11 x 42.
  EXPECT_EQ(chart.ToneIncrement(), 42);
  EXPECT_EQ(chart.MaxTone(), 462);
  // A tone of 0 bits leaves a dot on the bottom row only.
  EXPECT_TRUE(Is(image, X(200), kAxisY - 1, kDown));
  EXPECT_TRUE(Is(image, X(200), kAxisY - 3, kGraph));
}

TEST_F(BitchartDraw, TonesAboveMaxreportedAreDottedAndBeyondHighestToneNotDrawn) {
  chart.SetToneValue(100, 10);
  chart.SetToneValue(120, 10);
  chart.SetToneValue(150, 10);
  chart.SetMaxreported(110);
  chart.DataUpdated(130);
  const QImage image = Draw();
  EXPECT_TRUE(Is(image, X(100), 300, kDown));
  EXPECT_TRUE(Is(image, X(100), 301, kDown));
  EXPECT_TRUE(Is(image, X(120), 300, kDown));   // even rows of a dotted bar are drawn
  EXPECT_TRUE(Is(image, X(120), 301, kGraph));  // odd rows are not
  EXPECT_TRUE(Is(image, X(150), 300, kGraph));
  EXPECT_TRUE(Is(image, X(150), kAxisY - 1, colours::Black));  // the plot area's frame
}

TEST_F(BitchartDraw, NoBarsWhenHighestToneIsZero) {
  chart.SetToneValue(0, 10);
  chart.SetToneValue(10, 10);
  chart.DataUpdated(0);
  const QImage image = Draw();
  EXPECT_TRUE(Is(image, X(10), 300, kGraph));
  EXPECT_TRUE(Is(image, X(10), kAxisY - 1, colours::Black));  // the plot area's frame
}

TEST_F(BitchartDraw, SnrOverlayUsesTheRightAxisOfThreeDbPerBit) {
  chart.SetDoSNRpertone(true);
  for (int t = 40; t <= 60; ++t) chart.SetToneSNR(t, 30.0f);
  chart.DataUpdated(511);
  const QImage image = Draw();
  // 35 pixels per 6 dB: 30 dB stands round(30 x 35 / 6) = 175 pixels above row 359.
  const int y = kAxisY - 175 - 1;
  for (int t = 41; t <= 60; ++t) EXPECT_TRUE(Is(image, X(t), y, kSnr)) << t;
  // The SNR axis at x = 600 - 50 + 1 = 551: its top tick (60 dB) at row 360 - 350 - 1 = 9.
  EXPECT_TRUE(Is(image, 551 - 4, 9, colours::Black));
  EXPECT_TRUE(Is(image, 551 - 4, 9 + 35, colours::Black));
  // No bars right of the SNR axis: tone 430 would stand at x 562.
  chart.SetToneValue(430, 10);
  chart.SetToneValue(420, 10);
  const QImage again = Draw();
  EXPECT_TRUE(Is(again, X(420), Top(10), kDown));
  EXPECT_FALSE(Is(again, X(430), Top(10), kDown));
}

TEST_F(BitchartDraw, SnrAxisLabelsAndTitleTakeTheColourOfTheSnrCurve) {
  chart.SetDoSNRpertone(true);
  chart.SetBitchartColour(colours::White);
  chart.DataUpdated(511);
  const QImage image = Draw();
  // Right of the SNR axis's ticks (x 551 + 4) and inside the frame: only the labels and the
  // title, in the SNR colour, anti-aliased against white; no black or dark grey text.
  int snrPixels = 0, greyPixels = 0;
  for (int y = 1; y < kAxisY - 1; ++y)
    for (int x = 551 + 5; x < 599; ++x) {
      const QColor c = QColor::fromRgb(image.pixel(x, y));
      if (c == Qt::white) continue;
      const bool purple = c.green() < c.red() - 40 && c.green() < c.blue() - 40;
      const bool grey = c.value() < 128 && std::abs(c.red() - c.green()) < 20 && std::abs(c.blue() - c.green()) < 20;
      snrPixels += purple;
      greyPixels += grey;
    }
  EXPECT_GT(snrPixels, 100);  // eleven labels and the title
  EXPECT_EQ(greyPixels, 0);
  // The left axis keeps black labels.
  int leftDark = 0;
  for (int y = 1; y < kAxisY - 1; ++y)
    for (int x = 20; x < 45; ++x) leftDark += QColor::fromRgb(image.pixel(x, y)).value() < 80;
  EXPECT_GT(leftDark, 20);
}

TEST_F(BitchartDraw, ToneUnderTheMouseIsTheToneDrawnThere) {
  chart.SetDoSNRpertone(true);  // the plot ends at the SNR axis, x 551
  for (int zoom : {-3, 1, 7}) {
    SCOPED_TRACE(zoom);
    chart.SetTonesperpixel(zoom);
    chart.SetFirstTone(100);
    const int increment = ToneIncrementFor(zoom);
    for (int tone : {100, 101, 157, 400}) {
      const int x = X(tone, 100, increment);
      if (x >= 551) continue;
      // Several tones share a column when compressed: any of them is the one drawn there.
      EXPECT_EQ(X(chart.ToneAt(x), 100, increment), x) << tone;
    }
    EXPECT_EQ(chart.ToneAt(50), 100);
    EXPECT_EQ(chart.ToneAt(49), -1);   // on the value axis's labels
    EXPECT_EQ(chart.ToneAt(551), -1);  // on the SNR axis's labels
  }
  chart.SetDoSNRpertone(false);
  chart.SetTonesperpixel(10);
  chart.SetFirstTone(kToneSlots - 100);
  EXPECT_EQ(chart.ToneAt(590), -1);  // past the last tone a chart holds
}

TEST_F(BitchartDraw, ZoomAndFirstToneMoveTheTones) {
  chart.SetToneValue(1500, 10);
  chart.SetDownBand(4, 512), chart.SetDownBand(5, 4095);
  chart.DataUpdated(4095);
  chart.SetTonesperpixel(7);  // 7 tones per pixel: 350 tones per label step
  EXPECT_TRUE(Is(Draw(), X(1500, 0, 350), Top(10), kDown));
  chart.SetFirstTone(1400);
  EXPECT_TRUE(Is(Draw(), X(1500, 1400, 350), Top(10), kDown));
  EXPECT_EQ(chart.ToneIncrement(), 350);
  EXPECT_EQ(chart.MaxTone(), 1400 + 11 * 350);  // labels at x = 50, 100, ... 600
}

TEST_F(BitchartDraw, ManyTonesInOnePixelColumnShowTheLaterBarInFront) {
  // Ten tones per pixel: tones 0..5 share column 50. Tone 0 (up) is tall, tone 3 (down) short.
  chart.SetTonesperpixel(10);
  chart.SetUpBand(1, 2);
  chart.SetDownBand(0, 3);
  chart.SetToneValue(0, 10);
  chart.SetToneValue(3, 4);
  chart.DataUpdated(511);
  const QImage image = Draw();
  EXPECT_TRUE(Is(image, 50, Top(4), kDown));
  EXPECT_TRUE(Is(image, 50, kAxisY - 1, kDown));
  EXPECT_TRUE(Is(image, 50, Top(4) - 1, kUp));
  EXPECT_TRUE(Is(image, 50, Top(10), kUp));
}

TEST_F(BitchartDraw, BitSwapChartLeavesRoomForTheResetLine) {
  chart.SetBitchartType(TBitchart::btBitswap);
  chart.SetToneValue(100, 10);
  chart.DataUpdated(511);
  const QImage image = Draw();
  EXPECT_EQ(chart.YOffset(), 65);
  // Tone axis at 335: the label tick of tone 0 runs from 339 up to 333.
  EXPECT_TRUE(Is(image, 50, 339, colours::Black));
  const int pxInc = 2 * (335 - 8) / 20;
  EXPECT_TRUE(Is(image, X(100), 335 - int(PixelRound(10.0 * pxInc / 2)) - 1, kDown));
}

TEST(Bitchart, ValuesAboveTheTopRaiseTheAxisToTheNextRoundStep) {
  struct Case {
    int value, yMax, yIncrement;
  } cases[] = {{20, 20, 2}, {21, 40, 4}, {250, 300, 30}, {2001, 3000, 300}, {25000, 30000, 3000},
               {2147483647, 2147483647, 214748364}};
  for (const Case &c : cases) {
    ManualClock clock;
    TBitchart chart(clock);
    chart.SetToneValue(5, c.value);
    EXPECT_EQ(chart.YMax(), c.yMax) << c.value;
    EXPECT_EQ(chart.YIncrement(), c.yIncrement) << c.value;
    EXPECT_EQ(chart.GetToneValue(5), c.value);
  }
}

TEST(Bitchart, TonesOutsideTheChartAreIgnoredAndReadAsZero) {
  ManualClock clock;
  TBitchart chart(clock);
  for (int tone : {-1, 8192, 100000}) {
    chart.SetToneValue(tone, 7);
    chart.SetToneSNR(tone, 7);
    EXPECT_EQ(chart.GetToneValue(tone), 0);
    EXPECT_EQ(chart.GetToneSNR(tone), 0.0f);
  }
  chart.SetToneValue(8191, 7);  // a 35b line reaches tone 8191
  EXPECT_EQ(chart.GetToneValue(8191), 7);
}

TEST(Bitchart, PngFromTheDesignerChartsOfThe17aSimulatorLine) {
  ManualClock clock;
  ToneCharts charts(clock);
  TBitchart &chart = charts.Bitchart1;
  chart.SetSize(600, 400);
  chart.SetDoSNRpertone(true);
  chart.SetTonesperpixel(7);
  charts.SetBands(TonePlan{{0, 95, 880, 1195, 1984, 2771, 0, 0}, {32, 859, 1216, 1959, 2792, 4083, 0, 0}});
  for (int t = 0; t < 4096; ++t) {
    const bool used = (t >= 32 && t <= 4083);
    chart.SetToneValue(t, used ? 2 + (t * 7) % 12 : 0);
    chart.SetToneSNR(t, used ? 10.0f + float(t % 40) : 0.0f);
  }
  chart.DataUpdated(4095);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bits.png"));
  ASSERT_TRUE(chart.SaveToPNG(file));
  EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_RGB32), chart.Render());
  chart.SetScaleSnap(true);
  chart.SetSnapWidth(300), chart.SetSnapHeight(200);
  ASSERT_TRUE(chart.SaveToPNG(file));
  EXPECT_EQ(QImage(file).size(), QSize(300, 200));
  EXPECT_FALSE(chart.SaveToPNG(dir.filePath(QStringLiteral("no/such/folder/x.png"))));
}

}  // namespace
}  // namespace quellar
