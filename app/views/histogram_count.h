// Histogram counting split into runs of rows, for a pass of the task pool
// that does other work beside it. Main thread only, but for the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/views/histogram.h"

// Counts by code value of luma, red, green and blue. Two sets take
// alternate pixels, so runs of one colour do not wait on their own counts.
struct HistogramValueCounts {
  uint32_t value[2][4][256];
};

// The sampled rows of a picture and a set of counts for each part.
struct HistogramCounting {
  const uint8_t* base;
  size_t rowBytes;
  int32_t rows, columns, rowStep, columnStep;
  const uint8_t* luma;
  std::vector<HistogramValueCounts> parts;
};

// Rows a part counts at a time.
inline constexpr int32_t kHistogramCountRun = 16;

// Prepares the counting of the picture, sampled as ComputeHistograms does or
// every pixel, with cleared counts for as many parts as its rows are worth
// (more may be added). False when there is nothing to count.
bool HistogramPrepareCounting(TKImage* picture, bool everyPixel, HistogramCounting* counting);
// Counts sampled rows [first, end) into the counts of part `part`. Parts may
// run on any threads at once, each part on one at a time.
void HistogramCountRows(HistogramCounting& counting, uint32_t part, int32_t first, int32_t end);
// Adds the counts of the first `used` parts into the request's bins.
void HistogramFinishCounting(const HistogramCounting& counting, uint32_t used, HistogramRequest* request);
