// quellar-graphmemory [--days N] [--period SECONDS] [--png FILE]
//
// What the time graphs cost over a long recording: a real engine (not recording) on a
// throw-away configuration folder, whose thirteen time graphs and two band graphs receive N
// days of samples at the period, the way the sample steps feed them: margins with one decimal,
// whole speeds and attainable rates, per-sample error counts with bursts, bit swaps and
// traffic per minute, band margins, a resync now and then (a blank mark and new speeds) and a
// day with the modem off (a point a minute, blank). It prints the process's resident memory
// before and after, the bytes each graph holds, and the time to draw a page spanning it all
// (with --png, that page is also saved, to look at).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "common/clock.h"
#include "common/residentmemory.h"
#include "recording/engine.h"

namespace {

using namespace quellar;

// One line over time: slow margin drift with a daily swing, resyncs every ten days or so,
// error bursts, traffic by the hour of the day.
class LineModel {
 public:
  explicit LineModel(int period) : period_(period), rng_(2024) {}

  struct Sample {
    bool blank;
    float marginUp, marginDown;
    float speedUp, speedDown, maxUp, maxDown;
    float swaps;
    float crcUp, crcDown, fecUp, fecDown, sesUp, sesDown;
    float rtxTx, rtxC, rtxUc, leftrs, ohf, rsCorr;
    float trafficUp, trafficDown;
    TBandPoint up, down;
  };

  Sample Next(int64_t second) {
    Sample s{};
    const double day = double(second) / 86400.0;
    const double swing = std::sin(day * 2 * M_PI);
    if (unit_(rng_) < double(period_) / (10 * 86400.0)) {  // a resync
      speedDown_ = 60000 + int(rng_() % 20000);
      speedUp_ = 12000 + int(rng_() % 8000);
      s.blank = true;
    }
    marginDrift_ = std::clamp(marginDrift_ + int(rng_() % 3) - 1, -15, 15);
    s.marginDown = Tenths(60 + marginDrift_ + int(std::lround(8 * swing)) + int(rng_() % 3));
    s.marginUp = Tenths(90 + marginDrift_ / 2 + int(rng_() % 3));
    s.speedDown = float(speedDown_), s.speedUp = float(speedUp_);
    s.maxDown = float(speedDown_ + 5000 + int(std::lround(800 * swing)) + int(rng_() % 64));
    s.maxUp = float(speedUp_ + 2000 + int(rng_() % 32));
    const bool burst = unit_(rng_) < 0.002;
    s.crcDown = burst ? float(rng_() % 40) : unit_(rng_) < 0.01 ? 1.0f : 0.0f;
    s.crcUp = unit_(rng_) < 0.002 ? 1.0f : 0.0f;
    s.fecDown = burst ? float(rng_() % 4000) : float(rng_() % 3 == 0 ? rng_() % 20 : 0);
    s.fecUp = float(rng_() % 10 == 0 ? rng_() % 5 : 0);
    s.sesDown = burst && rng_() % 4 == 0 ? 1.0f : 0.0f;
    s.rtxTx = float(rng_() % 5 == 0 ? rng_() % 30 : 0);
    s.rtxC = float(rng_() % 6 == 0 ? rng_() % 25 : 0);
    s.rtxUc = burst ? float(rng_() % 3) : 0.0f;
    s.leftrs = burst ? 1.0f : 0.0f;
    s.ohf = s.crcDown;
    s.rsCorr = float(rng_() % 200000);
    s.swaps = float((rng_() % 8 == 0 ? rng_() % 4 : 0) * 60 / period_);
    // Bytes of the sample, then kB per minute as the traffic accounting plots them.
    const double hour = std::fmod(day, 1.0) * 24;
    const int64_t bytes = int64_t((hour > 18 ? 4e5 : 3e4) * period_ * unit_(rng_));
    s.trafficDown = float(double(bytes) * (60.0 / period_ / 1000.0));
    s.trafficUp = float(double(bytes / 9) * (60.0 / period_ / 1000.0));
    for (int b = 0; b < 5; ++b) {
      s.up.Values[size_t(b)] = b < 4 ? Tenths(70 + 5 * b + marginDrift_ + int(rng_() % 3)) : kNoBandValue;
      s.down.Values[size_t(b)] = b < 4 ? Tenths(55 + 6 * b + int(std::lround(6 * swing)) + int(rng_() % 3)) : kNoBandValue;
    }
    return s;
  }

 private:
  static float Tenths(int v) { return float(v / 10.0); }

  int period_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  int marginDrift_ = 0;
  int speedDown_ = 69999, speedUp_ = 15000;
};

int Usage() {
  std::fprintf(stderr, "usage: quellar-graphmemory [--days N] [--period SECONDS] [--png FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int days = 365, period = 30;
  QString png;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc)
      days = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--period") == 0 && i + 1 < argc)
      period = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
      png = QString::fromLocal8Bit(argv[++i]);
    else
      return Usage();
  }
  if (days < 1 || period < 1) return Usage();

  QTemporaryDir config;
  ManualClock clock;
  Engine engine({config.path(), QStringLiteral(QUELLAR_DATA_DIR), &clock});
  engine.Load();
  LineCharts &c = engine.Charts();
  BandCharts &bands = engine.BandChart();
  const double rssBefore = ResidentMB();

  QElapsedTimer timer;
  timer.start();
  LineModel line(period);
  const DateTime start = EncodeDate(2028, 1, 1);
  const int64_t seconds = int64_t(days) * 86400;
  const int64_t offFrom = seconds / 2, offTo = offFrom + 86400;  // a day with the modem off
  int64_t samples = 0;
  for (int64_t s = 0; s < seconds; s += period) {
    // Clock readings: whole milliseconds, a few late now and then.
    const DateTime t = start + double(s) / 86400.0 + double(samples % 7 == 0 ? samples % 23 : 0) / 86400000.0;
    if (s >= offFrom && s < offTo) {
      if (s % 60 < period)  // the gap filler: a blank point a minute repeating the last values
        for (TLinechart *chart : c.All()) {
          const TChartPoint last = chart->LatestPoint();
          if (chart == &c.Speedchart1) chart->AddSecondPoint(true, t, last.Up, last.Down);
          chart->AddPoint(true, t, last.Up, last.Down);
        }
      continue;
    }
    const LineModel::Sample m = line.Next(s);
    c.Speedchart1.AddSecondPoint(m.blank, t, m.maxUp, m.maxDown);
    const std::pair<TLinechart *, std::pair<float, float>> points[] = {
        {&c.Marginchart, {m.marginUp, m.marginDown}}, {&c.Speedchart1, {m.speedUp, m.speedDown}},
        {&c.Swapsperminchart, {m.swaps, m.swaps}},    {&c.CRCchart, {m.crcUp, m.crcDown}},
        {&c.FECchart, {m.fecUp, m.fecDown}},          {&c.SESchart, {m.sesUp, m.sesDown}},
        {&c.rtxtxChart, {std::floor(m.rtxTx / 3), m.rtxTx}}, {&c.rtxcChart, {std::floor(m.rtxC / 2), m.rtxC}},
        {&c.rtxucChart, {0, m.rtxUc}},                {&c.LEFTRSChart, {0, m.leftrs}},
        {&c.OHFErrChart, {0, m.ohf}},                 {&c.RSCorrchart, {std::floor(m.rsCorr / 7), m.rsCorr}},
        {&c.TrafficperminChart, {m.trafficUp, m.trafficDown}}};
    for (const auto &[chart, v] : points) chart->AddPoint(m.blank, t, v.first, v.second);
    TBandPoint up = m.up, down = m.down;
    up.Time = down.Time = t;
    bands.SNRMpbChartup.AddSample(up);
    bands.SNRMpbChartdown.AddSample(down);
    ++samples;
  }
  const double fillSeconds = timer.elapsed() / 1000.0;
  const double rssAfter = ResidentMB();

  std::printf("%d days at %d s: %lld samples in %.1f s\n", days, period, static_cast<long long>(samples), fillSeconds);
  size_t lineBytes = 0, linePoints = 0;
  for (TLinechart *chart : c.All()) {
    lineBytes += chart->MemoryBytes();
    linePoints += size_t(chart->PointCount());
  }
  size_t bandBytes = 0, bandSamples = 0;
  for (TSNRMperband *chart : bands.All()) {
    bandBytes += chart->MemoryBytes();
    bandSamples += size_t(chart->SampleCount());
  }
  std::printf("time graphs: %zu points, %.1f MB, %.2f bytes per point\n", linePoints, lineBytes / 1048576.0,
              double(lineBytes) / double(std::max<size_t>(linePoints, 1)));
  const char *names[] = {"Marginchart", "Speedchart1", "Swapsperminchart", "CRCchart",    "FECchart",
                         "SESchart",    "rtxtxChart",  "rtxcChart",        "rtxucChart",  "LEFTRSChart",
                         "OHFErrChart", "RSCorrchart", "TrafficperminChart"};
  for (size_t k = 0; k < c.All().size(); ++k) {
    const TLinechart &chart = *c.All()[k];
    std::printf("  %-20s %6.2f bytes per point\n", names[k], double(chart.MemoryBytes()) / std::max(chart.PointCount(), 1));
  }
  std::printf("band graphs: %zu samples of five bands, %.1f MB, %.2f bytes per sample\n", bandSamples,
              bandBytes / 1048576.0, double(bandBytes) / double(std::max<size_t>(bandSamples, 1)));
  std::printf("RSS: %.1f MB before, %.1f MB after (graphs %.1f MB)\n", rssBefore, rssAfter,
              (lineBytes + bandBytes) / 1048576.0);

  // A page spanning everything, as a wheel or a snapshot would draw it.
  c.Marginchart.SetHoursperpage(uint16_t(std::min(days * 24, 65535)));
  c.Marginchart.SetPageStart(start);
  QImage image;
  c.Marginchart.DrawChart(image);  // warm
  timer.restart();
  const std::clock_t cpu = std::clock();
  const int draws = 20;
  for (int k = 0; k < draws; ++k) c.Marginchart.DrawChart(image);
  std::printf("margin graph, one page of %d days: %.2f ms a drawing (%.2f ms of processor time)\n", days,
              timer.nsecsElapsed() / 1e6 / draws, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / draws);
  if (!png.isEmpty() && !image.save(png, "PNG")) std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
  engine.Shutdown();
  return 0;
}
