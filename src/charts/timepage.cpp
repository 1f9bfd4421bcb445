/*
 * Lays out a time page on the bitmap, maps times on it to x, moves its start for the mouse wheel
 * and for drags, and draws the frame, hh:mm axis and bottom texts the time graphs share.
 * LayoutTimePage fills the TimePage whose fields X and the drawing functions read. DateTime counts
 * days here, as the page end of hours / 24 shows.
 */
#include "charts/timepage.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTime>
#include <algorithm>

namespace quellar {

int64_t TimePage::X(DateTime t) const {
  // The page start maps to 0 without a division; other times give their fraction of the page,
  // below 0 or above 1 outside it. Example: xOffset 40, lastX 645, half way through the page: 45 +
  // 600 x 0.5 = 345.
  const float f = t == start ? 0.0f : float((t - start) / (end - start));
  return xOffset + 5 + PixelRound(double(lastX - xOffset - 5) * double(f));
}

DateTime WheelPageStart(DateTime start, DateTime pageLength, int notches, DateTime recordingStart, DateTime now) {
  const DateTime step = pageLength / 10.0;
  // The earliest page is the recording's first: it begins with the minute of its first sample.
  recordingStart = StartOfMinute(recordingStart);
  // Each notch goes a step back. A step that would pass the recording's first minute stops exactly
  // there, and notches after that change nothing.
  for (; notches < 0; ++notches) {  // earlier, but not before the recording began
    if (start - step >= recordingStart)
      start -= step;
    else if (start > recordingStart)
      start = recordingStart;
  }
  // A step is only taken while the page still ends before now, so the last one can carry the page
  // end up to a step past now.
  for (; notches > 0; --notches)  // later, unless the page already reaches now
    if (now > start + pageLength) start += step;
  return start;
}

DateTime DragPageStart(DateTime start, DateTime pageLength, bool movedRight, DateTime lower, DateTime upper) {
  const DateTime step = pageLength / 50.0;
  // One fiftieth per call, however far the mouse moved; a step taken just after lower can end a
  // little before it.
  if (movedRight) return lower < start ? start - step : start;
  return start < upper - pageLength ? start + step : start;
}

TimePage LayoutTimePage(int width, int height, int xOffset, int yOffset, int hoursPerPage,
                        DateTime pageStart) {
  TimePage p;
  p.xOffset = xOffset;
  p.axisY = height - yOffset;
  p.start = pageStart;
  p.end = pageStart + hoursPerPage / 24.0;
  // Twelve labels per page: 60 x hours / 12 = 5 x hours minutes, so labels stand 10 minutes apart
  // on a two-hour page.
  p.labelMinutes = hoursPerPage * 5;
  // Twelve label steps fill the width; a bitmap too small for that still gets steps of 1.
  p.step = std::max((width - xOffset - 15) / 12, 1);
  const int room = width - xOffset - 5;
  // lastX is the first label plus whole steps, so the page end falls on a label. Example: width
  // 700, xOffset 40: step 645 / 12 = 53, room 655, 655 / 53 = 12 steps, lastX 45 + 636 = 681.
  p.lastX = xOffset + 5 + (room > 0 ? room / p.step : 0) * p.step;
  return p;
}

TColor DesktopColour() { return RgbToColour(160, 160, 160); }

TColor SystemWindowColour() {
  // The palette is only read when a GUI application object exists; otherwise a fixed light grey is
  // used.
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return FromQColor(QGuiApplication::palette().color(QPalette::Window));
  return RgbToColour(239, 239, 239);
}

void DrawChartBackground(ChartCanvas &canvas, const TimePage &page, TColor chartColour,
                         TColor graphColour) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.Rectangle(0, 0, w, h - 1, colours::Black, chartColour);
  canvas.Line(0, h - 1, w, h - 1, ChartPen{DesktopColour()});
  canvas.Rectangle(page.xOffset, 0, w, page.axisY, colours::Black, graphColour);
}

void DrawTimeAxis(ChartCanvas &canvas, const TimePage &page, int smallText) {
  const ChartPen solid{colours::Black}, dotted{colours::Black, 1, true};
  const int y = page.axisY;
  // The first label is the page start to the nearest minute.
  const QTime first = ToQDateTime(page.start).time();
  int64_t minutes = first.hour() * 60 + first.minute() + (first.second() >= 30 ? 1 : 0);
  for (int x = page.xOffset + 5;; x += page.step) {
    const int minor = x + page.step / 2;
    canvas.Line(minor, y + 2, minor, y - 2, solid);
    canvas.Line(x, y + 4, x, y - 4, solid);
    canvas.Line(x, y - 4, x, 0, dotted);
    minutes %= 24 * 60;
    const QString label = QStringLiteral("%1:%2")
                              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    canvas.Text(x - 5, y + canvas.TextWidth(label, smallText) + 6, label, smallText, true);
    minutes += page.labelMinutes;
    // The test comes after drawing, so at least one label is always drawn, and labels do not stop
    // at lastX.
    if (x > canvas.Width() - page.step) break;  // the next label would lie beyond the bitmap
  }
}

void DrawBottomTexts(ChartCanvas &canvas, const TimePage &page, const QString &version,
                     int largeText) {
  const int w = canvas.Width(), top = canvas.Height() - 20;
  const QString time = QStringLiteral("Time");
  canvas.Text(w / 2 - canvas.TextWidth(time, largeText) / 2, top, time, largeText);
  canvas.Text(page.xOffset, top, QStringLiteral("|<-- ") + FormatDate(page.start), largeText);
  canvas.Text(w - 10 - canvas.TextWidth(version, largeText), top, version, largeText);
}

}  // namespace quellar
