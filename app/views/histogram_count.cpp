// Histogram counting and statistics.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/views/histogram.h"
#include "app/views/histogram_count.h"
#include "app/views/scope_tables.h"
#include "app/views/views_context.h"
#include "core/task_pool.h"

namespace {

// Bytes of red, green and blue within a 4-byte pixel of each format.
struct Layout {
  // Byte offsets, 0 to 3, of each colour within one 4-byte pixel: in BGRA red is byte 2, and in
  // ARGB byte 0 is skipped.
  int red, green, blue;
};
constexpr Layout kBGRA{2, 1, 0};
constexpr Layout kARGB{1, 2, 3};

// 128 is the only count that is not a multiple of 256, so CountValue can give each code value
// bins/256 whole bins.
bool ValidBins(int32_t bins) { return bins == 128 || bins == 256 || bins == 512 || bins == 768 || bins == 1024; }

// Adds n hits of code value v to its bins.
inline void CountValue(uint32_t* counts, int32_t bins, uint32_t v, uint32_t n = 1) {
  if (!counts) return;
  if (bins == 128) {
    counts[v >> 1] += n;
    return;
  }
  const uint32_t per = uint32_t(bins) / 256;
  uint32_t* at = counts + v * per;
  for (uint32_t k = 0; k < per; ++k) at[k] += n;
}

// The 8-bit luma of a colour from the scope's luma tables.
inline uint32_t LumaOf(const uint8_t* luma, uint32_t red, uint32_t green, uint32_t blue) {
  // The rounded table entries can add up past 255 for some colours.
  const uint32_t y = uint32_t(luma[red]) + luma[256 + green] + luma[512 + blue];
  // Clamping keeps the result a valid code value and index for the 256-entry counts.
  return y > 255 ? 255 : y;
}

// Counts one pixel straight into the request's bins; a channel whose counts pointer is null is
// skipped by CountValue.
inline void CountPixel(const uint8_t* px, const Layout& l, const uint8_t* luma, const HistogramRequest& r) {
  const uint32_t red = px[l.red], green = px[l.green], blue = px[l.blue];
  const uint32_t y = LumaOf(luma, red, green, blue);
  CountValue(r.counts[kHistogramLuma], r.binCount, y);
  CountValue(r.counts[kHistogramRed], r.binCount, red);
  CountValue(r.counts[kHistogramGreen], r.binCount, green);
  CountValue(r.counts[kHistogramBlue], r.binCount, blue);
}

// Counts the picture, sampled or whole.
void CountPicture(TKImage* picture, HistogramRequest* request, bool everyPixel) {
  // An unsupported bin count leaves the request's counts untouched.
  if (!picture || !request || !ValidBins(request->binCount)) return;
  HistogramCounting counting;
  if (!HistogramPrepareCounting(picture, everyPixel, &counting)) return;
  // Rows are counted in parts on the task pool, each part by code value;
  // the parts' counts then go into the bins (a part that did not run counted
  // nothing).
  const uint32_t used = VLMPShareRuns(uint32_t(counting.rows), kHistogramCountRun, uint32_t(counting.parts.size()),
                                      &gVLMPMaster, [&](uint32_t part, uint32_t first, uint32_t end) {
                                        HistogramCountRows(counting, part, int32_t(first), int32_t(end));
                                      });
  // The totals are added to what the request's arrays already hold, so callers start them at zero.
  HistogramFinishCounting(counting, used, request);
}

}  // namespace

void ComputeHistograms(TKImage* picture, HistogramRequest* request) { CountPicture(picture, request, false); }

void ComputeHistogramsOfEveryPixel(TKImage* picture, HistogramRequest* request) {
  CountPicture(picture, request, true);
}

// Pixels of any format other than BGRA or ARGB are not counted.
void HistogramPixelCallback(void* pixel, uint32_t pixelFormat, void* refCon) {
  auto* request = static_cast<HistogramRequest*>(refCon);
  if (!pixel || !request || !ValidBins(request->binCount)) return;
  const Layout* layout = pixelFormat == kTKPixelFormatBGRA ? &kBGRA : pixelFormat == kTKPixelFormatARGB ? &kARGB : nullptr;
  if (!layout) return;
  CountPixel(static_cast<const uint8_t*>(pixel), *layout, ScopeLumaTables(kScopeMatrix709), *request);
}

bool HistogramPrepareCounting(TKImage* picture, bool everyPixel, HistogramCounting* counting) {
  if (!picture) return false;
  const int32_t width = TKImageWidth(picture), height = TKImageHeight(picture);
  // Wide or tall pictures are sampled at every other column or row: 1920x1080 gives 960 columns
  // and 540 rows, and an odd 1921 width drops its last column.
  counting->columnStep = !everyPixel && width > 720 ? 2 : 1;
  counting->rowStep = !everyPixel && height > 576 ? 2 : 1;
  counting->columns = width / counting->columnStep;
  counting->rows = height / counting->rowStep;
  counting->luma = ScopeLumaTables(kScopeMatrix709);
  counting->base = TKImagePixels(picture);
  counting->rowBytes = size_t(TKImageRowBytes(picture));
  // One part per 64 sampled rows, at least one and at most gNumProcessors: 540 rows give 8 parts
  // where there are that many processors.
  counting->parts.assign(uint32_t(std::clamp(counting->rows / 64, 1, int32_t(gNumProcessors))),
                         HistogramValueCounts{});
  return counting->rows > 0 && counting->columns > 0;
}

void HistogramCountRows(HistogramCounting& counting, uint32_t part, int32_t first, int32_t end) {
  const uint8_t* luma = counting.luma;
  // Each part is counted by one thread at a time, so its counts need no locking.
  HistogramValueCounts& c = counting.parts[part];
  // Even columns count into the first set and odd ones into the second, so
  // neighbouring pixels of one colour do not wait on each other's store.
  const auto count = [luma](const uint8_t* px, uint32_t (&set)[4][256]) {
    const uint32_t red = px[kBGRA.red], green = px[kBGRA.green], blue = px[kBGRA.blue];
    ++set[kHistogramLuma][LumaOf(luma, red, green, blue)];
    ++set[kHistogramRed][red];
    ++set[kHistogramGreen][green];
    ++set[kHistogramBlue][blue];
  };
  // Bytes between sampled columns; every pixel here is read with the BGRA byte positions, whatever
  // the picture's format.
  const size_t step = 4 * size_t(counting.columnStep);
  const int32_t pairs = counting.columns / 2;
  for (int32_t y = first; y < end; ++y) {
    // Sampled row y is picture row y times rowStep.
    const uint8_t* px = counting.base + size_t(y) * size_t(counting.rowStep) * counting.rowBytes;
    for (int32_t i = 0; i < pairs; ++i, px += 2 * step) {
      count(px, c.value[0]);
      count(px + step, c.value[1]);
    }
    // An odd column count leaves one pixel after the pairs: 5 columns give 2 pairs, and the fifth
    // pixel goes into the first set.
    if (counting.columns & 1) count(px, c.value[0]);
  }
}

void HistogramFinishCounting(const HistogramCounting& counting, uint32_t used, HistogramRequest* request) {
  if (!request || !ValidBins(request->binCount)) return;
  // A larger count from the pool is cut to the parts there are.
  used = std::min<uint32_t>(used, uint32_t(counting.parts.size()));
  for (int channel = 0; channel < 4; ++channel) {
    uint32_t* counts = request->counts[channel];
    if (!counts) continue;
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t n = 0;
      for (uint32_t part = 0; part < used; ++part)
        n += counting.parts[part].value[0][channel][v] + counting.parts[part].value[1][channel][v];
      // Each code value's sum over both sets of every used part is spread into its bins in one
      // call.
      if (n) CountValue(counts, request->binCount, v, n);
    }
  }
}

// Minimum and maximum are the first and last non-empty bins, peak is the earliest bin with the
// largest count, mean is the floored count-weighted bin: counts {0,2,0,6} give 1, 3, 3 and mean
// 20/8 = 2. All-empty counts leave every field zero.
HistogramStatistics HistogramStatisticsOf(const uint32_t* counts, int32_t binCount) {
  HistogramStatistics s{};
  if (!counts) return s;
  uint64_t weighted = 0;
  uint32_t largest = 0;
  bool any = false;
  for (int32_t bin = 0; bin < binCount; ++bin) {
    const uint32_t n = counts[bin];
    if (!n) continue;
    if (!any) s.minimum = bin;
    any = true;
    s.maximum = bin;
    if (n > largest) {
      largest = n;
      s.peak = bin;
    }
    s.total += n;
    // The weighted sum is kept in 64 bits, as count times bin can pass 32 bits.
    weighted += uint64_t(n) * uint64_t(bin);
  }
  if (s.total) s.mean = int32_t(weighted / s.total);
  return s;
}

void SetLevelsHistogramRefresher(LevelsHistogramRefresher refresher) {
  ViewsCtx().scopes.levelsRefresher = refresher;
}

void RefreshLevelsHistograms(int32_t channel, bool inputHistogram, bool redraw) {
  const LevelsHistogramRefresher refresher = ViewsCtx().scopes.levelsRefresher;
  // Only channels 1 to 4 reach the refresher, and nothing happens until one has been set.
  if (channel < 1 || channel > 4 || !refresher) return;
  refresher(channel, inputHistogram, redraw);
}
