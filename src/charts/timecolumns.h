#pragma once
// The pixel columns of a stretch of time-ordered points: the time graphs draw a page from the
// few points of each column that decide its pixels, so finding where each column begins must
// not visit every point either. Shared by the line chart and the band margin chart.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "charts/timepage.h"

namespace quellar {

// The first point of every pixel column of [first, end), followed by end. Columns are runs
// of consecutive points with the same x. While the times are in order x never decreases, so
// each column's end is searched for, outwards from where the previous column's width puts it:
// a few probes per column instead of a visit to every point.
// time(i) gives the time of point i.
template <typename TimeOf>
std::vector<uint32_t> ColumnStarts(TimeOf time, const TimePage &page, uint32_t first, uint32_t end,
                                   bool timesInOrder) {
  auto x = [&](uint32_t i) { return page.X(time(i)); };
  std::vector<uint32_t> starts;
  uint32_t width = 1;
  for (uint32_t i = first; i < end;) {
    starts.push_back(i);
    const int64_t col = x(i);
    uint32_t lo = i + 1, hi = end;  // the column ends in [lo, hi]
    if (!timesInOrder) {
      while (lo < end && x(lo) == col) ++lo;
      hi = lo;
    } else if (const uint32_t guess = uint32_t(std::min<uint64_t>(uint64_t(i) + width, end));
               guess < end && x(guess) == col) {
      lo = guess + 1;  // wider than the previous column: gallop on
      for (uint64_t step = 1;; step *= 2) {
        const uint64_t probe = uint64_t(lo) - 1 + step;
        if (probe >= hi) break;
        if (x(uint32_t(probe)) != col) {
          hi = uint32_t(probe);
          break;
        }
        lo = uint32_t(probe) + 1;
      }
    } else {
      hi = guess;  // narrower: gallop back
      for (uint64_t step = 1; lo < hi; step *= 2) {
        const auto probe = uint32_t(hi - std::min<uint64_t>(step, hi - lo));
        if (x(probe) == col) {
          lo = probe + 1;
          break;
        }
        hi = probe;
      }
    }
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (x(mid) == col)
        lo = mid + 1;
      else
        hi = mid;
    }
    width = std::max<uint32_t>(lo - i, 1);
    i = lo;
  }
  starts.push_back(end);
  return starts;
}

}  // namespace quellar
