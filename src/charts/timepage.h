#pragma once
// The paged time axis that the time graphs share: where a page starts and ends on the bitmap,
// the frame and plot area behind it, the hh:mm labels and the texts along the bottom.

#include <QString>
#include <cstdint>

#include "charts/chartcanvas.h"
#include "charts/chartcolour.h"
#include "common/datetime.h"

namespace quellar {

struct TimePage {
  int xOffset = 0;      // the value axis
  int axisY = 0;        // the time axis: the bottom edge of the plot area
  int step = 1;         // pixels between two time labels
  int lastX = 0;        // x of the last time label
  int labelMinutes = 0; // minutes between two time labels
  DateTime start = 0.0;
  DateTime end = 0.0;

  // x of a time: page start at xOffset + 5, page end at lastX; later times further right.
  int64_t X(DateTime t) const;
};

// The page start after `notches` wheel notches, each a tenth of the page: backwards (< 0) not
// before recordingStart, forwards (> 0) only while the page does not reach now yet.
DateTime WheelPageStart(DateTime start, DateTime pageLength, int notches, DateTime recordingStart, DateTime now);

// The page start after one drag step of the mouse, a fiftieth of the page: moving right shows
// earlier times while the page starts after `lower`, moving left later ones while it ends
// before `upper`.
DateTime DragPageStart(DateTime start, DateTime pageLength, bool movedRight, DateTime lower, DateTime upper);

// hoursPerPage must be at least 1.
TimePage LayoutTimePage(int width, int height, int xOffset, int yOffset, int hoursPerPage,
                        DateTime pageStart);

// The colour of the bitmap's bottom line, and the default background around the plot area.
TColor DesktopColour();
TColor SystemWindowColour();

// Frame, background and the plot area (filled with graphColour).
void DrawChartBackground(ChartCanvas &canvas, const TimePage &page, TColor chartColour,
                         TColor graphColour);
// Ticks, dotted verticals and the rotated "hh:mm" labels of the page.
void DrawTimeAxis(ChartCanvas &canvas, const TimePage &page, int smallText);
// "Time", "|<-- " + the page's date, and the version at the bottom right.
void DrawBottomTexts(ChartCanvas &canvas, const TimePage &page, const QString &version,
                     int largeText);

}  // namespace quellar
