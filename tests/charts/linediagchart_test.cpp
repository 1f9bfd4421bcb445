// The line diagram chart's picture at computed pixel positions. A 600 x 400 QLN chart
// (-170..-60) has 11 value steps of (352 div 11) = 32 pixels, so the plot is 352 pixels high
// and its top row is 359 - 352 = 7: a value v lies at row 7 + round(352 x (-60 - v) / 110).
#include <QImage>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>

#include "charts/chartcanvas.h"
#include "charts/tonecharts.h"
#include "common/clock.h"

namespace quellar {
namespace {

constexpr TColor kUp = RgbToColour(0, 200, 0);
constexpr TColor kDown = RgbToColour(200, 0, 0);
constexpr TColor kOther = RgbToColour(0, 0, 200);

int X(int tone, int first = 0) { return 50 + int(PixelRound(double(tone - first) * 50.0 / 42)); }
int QlnY(double v) { return 7 + int(PixelRound(352.0 * (-60.0 - v) / 110.0)); }

class LinediagDraw : public ::testing::Test {
 protected:
  LinediagDraw() {
    chart.SetSize(600, 400);
    chart.SetShowLegend(false);
    chart.SetUpColour(kUp);
    chart.SetDownColour(kDown);
    chart.SetOtherColour(kOther);
    chart.SetGraphType(TLinediagchart::gtQLN);
    for (int t = 0; t < 512; ++t) chart.SetToneValue(t, -140.0f);
  }
  int CountInRow(const QImage &image, int y, int x0, int x1, TColor c) const {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += image.pixel(x, y) == ToQColor(c).rgb();
    return n;
  }
  static bool Is(const QImage &image, int x, int y, TColor c) { return image.pixel(x, y) == ToQColor(c).rgb(); }

  ManualClock clock;
  TLinediagchart chart{clock};
};

TEST_F(LinediagDraw, NothingIsPlottedBeforeTheFirstDataSet) {
  const QImage image = chart.Render();
  EXPECT_EQ(CountInRow(image, QlnY(-140), 50, 599, kDown), 0);
  EXPECT_EQ(CountInRow(image, QlnY(-140), 50, 599, kUp), 0);
  chart.DataUpdated(511);
  EXPECT_GT(CountInRow(chart.Render(), QlnY(-140), 50, 599, kDown), 300);
}

TEST_F(LinediagDraw, AxisHasElevenStepsOfTenDbFromTheBottom) {
  chart.DataUpdated(511);
  const QImage image = chart.Render();
  for (int k = 0; k <= 11; ++k) EXPECT_TRUE(Is(image, 46, 359 - 32 * k, colours::Black)) << k;
  EXPECT_EQ(chart.YIncrement(), 10);
}

TEST_F(LinediagDraw, AdslLinesColourTheFirst32TonesUpAndTheRestDown) {
  chart.SetUpBand(0, 0), chart.SetUpBand(1, 100);  // ignored while LastTone is 511 or less
  chart.DataUpdated(511);
  const QImage image = chart.Render();
  EXPECT_TRUE(Is(image, X(20), QlnY(-140), kUp));
  EXPECT_TRUE(Is(image, X(40), QlnY(-140), kDown));
  EXPECT_TRUE(Is(image, X(90), QlnY(-140), kDown));
}

TEST_F(LinediagDraw, VdslBandsColourByThePlanAndOtherOutsideTheDownBands) {
  chart.SetUpBand(0, 880), chart.SetUpBand(1, 1195);
  chart.SetDownBand(0, 32), chart.SetDownBand(1, 859);
  for (int t = 0; t < 2000; ++t) chart.SetToneValue(t, -140.0f);
  chart.SetTonesperpixel(7);  // 350 tones per label step
  chart.DataUpdated(4095);
  const QImage image = chart.Render();
  auto x = [](int tone) { return 50 + int(PixelRound(tone * 50.0 / 350)); };
  EXPECT_TRUE(Is(image, x(500), QlnY(-140), kDown));
  EXPECT_TRUE(Is(image, x(1000), QlnY(-140), kUp));
  EXPECT_TRUE(Is(image, x(1500), QlnY(-140), kOther));
}

TEST_F(LinediagDraw, BaselineRunsAreHiddenOrDotted) {
  for (int t = 300; t <= 320; ++t) chart.SetToneValue(t, -160.0f);
  chart.DataUpdated(511);
  const int y = QlnY(-160);
  EXPECT_EQ(CountInRow(chart.Render(), y, X(301), X(319), kDown), 0);
  EXPECT_EQ(CountInRow(chart.Render(), y, X(301), X(319), kOther), 0);
  chart.SetPlotBaseline(true);  // also shows every tone up to 8191
  EXPECT_EQ(chart.LastTone(), 8191);
  const QImage dotted = chart.Render();
  const int drawn = CountInRow(dotted, y, X(301), X(319), kOther);
  EXPECT_GT(drawn, 5);
  EXPECT_LT(drawn, X(319) - X(301));  // every other pixel
  // A value just above the floor is a measurement: drawn solid.
  chart.SetPlotBaseline(false);
  for (int t = 300; t <= 320; ++t) chart.SetToneValue(t, -158.0f);
  EXPECT_EQ(CountInRow(chart.Render(), QlnY(-158), X(301), X(319), kDown), X(319) - X(301) + 1);
}

TEST_F(LinediagDraw, HlogFloorIsMinus95) {
  chart.SetGraphType(TLinediagchart::gtHLog);
  chart.SetYMin(-140);
  for (int t = 0; t < 512; ++t) chart.SetToneValue(t, t >= 200 && t <= 220 ? -96.0f : -40.0f);
  chart.DataUpdated(511);
  // -120..0 with YMin -140 now: 14 steps of 352 div 14 = 25 pixels, a plot of 350 rows.
  const int top = 359 - 350;
  auto y = [&](double v) { return top + int(PixelRound(350.0 * (0.0 - v) / 140.0)); };
  const QImage image = chart.Render();
  EXPECT_TRUE(Is(image, X(100), y(-40), kDown));
  EXPECT_EQ(CountInRow(image, y(-96), X(201), X(219), kDown), 0);
}

TEST_F(LinediagDraw, ATonewithoutValueBreaksTheCurve) {
  chart.SetToneValue(150, std::nanf(""));
  chart.DataUpdated(511);
  const QImage image = chart.Render();
  EXPECT_TRUE(Is(image, X(140), QlnY(-140), kDown));
  // The segments into and out of tone 150 are missing.
  EXPECT_EQ(CountInRow(image, QlnY(-140), X(149) + 1, X(151) - 1, kDown), 0);
}

TEST_F(LinediagDraw, ExtendedRangeOffAfterScrollingGoesBackToTheStart) {
  chart.DataUpdated(511);
  chart.SetExtendedToneRange(true);
  EXPECT_EQ(chart.LastTone(), 8191);
  chart.SetFirstTone(300);
  chart.SetExtendedToneRange(false);
  EXPECT_EQ(chart.FirstTone(), 0);
  EXPECT_EQ(chart.LastTone(), 511);
}

TEST(Linediagchart, GraphTypeSetsItsRange) {
  ManualClock clock;
  TLinediagchart chart(clock);
  struct Case {
    TLinediagchart::TGraphType type;
    int min, max;
  } cases[] = {{TLinediagchart::gtHLog, -120, 0}, {TLinediagchart::gtSNR, -20, 70},
               {TLinediagchart::gtBitswap, 0, 10}, {TLinediagchart::gtQLN, -170, -60}};
  for (const Case &c : cases) {
    chart.SetGraphType(c.type);
    EXPECT_EQ(chart.YMin(), c.min);
    EXPECT_EQ(chart.YMax(), c.max);
  }
  chart.SetYMin(-60);  // not below YMax: refused
  EXPECT_EQ(chart.YMin(), -170);
  chart.SetFirstTone(-5);
  EXPECT_EQ(chart.FirstTone(), 0);
}


// Comparing with an earlier reading: the SNR per tone 40 dB everywhere then, 8 dB lower over
// tones 200..260 now (a new noise source). The difference view spans -10..10 in ten steps of
// 35 pixels from row 359, so zero lies on row 9 + 175 = 184 and -8 dB on row 324.
class LinediagCompare : public LinediagDraw {
 protected:
  LinediagCompare() {
    chart.SetGraphType(TLinediagchart::gtSNR);
    for (int t = 0; t < 512; ++t) chart.SetToneValue(t, t >= 200 && t <= 260 ? 32.0f : 40.0f);
    chart.DataUpdated(511);
    chart.SetReference(std::vector<float>(512, 40.0f), 1000);
  }
  // The rows of a pixel column in a colour.
  static std::vector<int> Rows(const QImage &image, int x, TColor c) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (Is(image, x, y, c)) rows.push_back(y);
    return rows;
  }
};

TEST_F(LinediagCompare, DifferenceLiesBelowTheZeroLineOverTheNoiseAndOnItElsewhere) {
  chart.SetDifference(true);
  const QImage image = chart.Render();
  const int zero = 184;
  EXPECT_TRUE(Is(image, X(100) + 1, zero, kDown) || Is(image, X(100) + 1, zero, colours::Black));
  EXPECT_TRUE(Is(image, 51, zero, colours::Black) || Is(image, 51, zero, kUp));  // the zero line itself
  for (int tone = 40; tone <= 450; tone += 3) {
    const std::vector<int> rows = Rows(image, X(tone), kDown);
    ASSERT_FALSE(rows.empty()) << tone;
    if (tone > 202 && tone < 258) {
      for (int y : rows) EXPECT_EQ(y, 324) << tone;
    } else if (tone < 195 || tone > 265) {
      EXPECT_EQ(rows, std::vector<int>{zero}) << tone;
    }
  }
  EXPECT_EQ(chart.YIncrement(), 2);
}

TEST_F(LinediagCompare, DifferenceOnlyWhereBothReadingsMeasuredTheTone) {
  chart.SetGraphType(TLinediagchart::gtQLN);
  chart.SetToneValue(10, -150.0f);
  chart.SetToneValue(11, -165.0f);  // below the floor: not measured
  chart.SetToneValue(12, NAN);
  std::vector<float> then(512, -140.0f);
  then[13] = -170.0f;
  then[10] = -155.0f;
  chart.SetReference(then, 1000);
  const struct { int tone; float want; } cases[] = {{10, 5.0f}, {11, NAN}, {12, NAN}, {13, NAN}, {600, NAN}};
  for (const auto &c : cases) {
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(chart.GetDifference(c.tone))) << c.tone;
    else
      EXPECT_FLOAT_EQ(chart.GetDifference(c.tone), c.want) << c.tone;
  }
  chart.ClearReference();
  EXPECT_TRUE(std::isnan(chart.GetDifference(10)));
}

TEST_F(LinediagCompare, ReferenceIsADashedCurveOfItsOwnColourNamedInTheLegend) {
  // 11 steps of 32 pixels for -20..70 minus one: -20..70 is 9 steps of (352 div 9) = 39 pixels.
  const auto snrY = [](double v) { return 359 - 351 + int(PixelRound(351.0 * (70.0 - v) / 90.0)); };
  QImage image = chart.Render();
  int drawn = 0, gaps = 0;  // where the curves part: elsewhere now is drawn over the reference
  for (int x = X(205); x < X(205) + 20; ++x) {
    const bool on = Is(image, x, snrY(40), chart.ReferenceColour());
    EXPECT_FALSE(Is(image, x, snrY(32), chart.ReferenceColour()));
    (on ? drawn : gaps)++;
  }
  EXPECT_GT(drawn, 8);
  EXPECT_GT(gaps, 4);
  // Over the noise the two curves part: now at 32 dB, the reference still at 40.
  EXPECT_TRUE(Is(image, X(230), snrY(32), kDown));
  EXPECT_FALSE(Is(image, X(230), snrY(40), kDown));
  EXPECT_EQ(Rows(image, X(230), chart.ReferenceColour()).size(), X(230) % 10 < 6 ? 1u : 0u);

  chart.SetShowLegend(true);
  image = chart.Render();
  int legendRef = 0;
  for (int y = 5; y < 80; ++y)
    for (int x = 380; x < 600; ++x) legendRef += Is(image, x, y, chart.ReferenceColour());
  EXPECT_GT(legendRef, 10);
  chart.SetDifference(true);
  image = chart.Render();
  legendRef = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) legendRef += Is(image, x, y, chart.ReferenceColour());
  EXPECT_EQ(legendRef, 0);  // the difference view draws no reference curve
}

}  // namespace
}  // namespace quellar
