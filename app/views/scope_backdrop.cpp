#include "app/views/scope_backdrop.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_vector.h"
#include "core/task_pool.h"

ScopeBackdrop::~ScopeBackdrop() { TKImageDispose(image); }

bool ScopeBackdropPrepare(ScopeBackdrop* backdrop, int32_t width, int32_t height, std::vector<int64_t> key) {
  key.push_back(width);
  key.push_back(height);
  if (backdrop->image && backdrop->key == key) return false;
  if (!backdrop->image || TKImageWidth(backdrop->image) != width || TKImageHeight(backdrop->image) != height) {
    TKImageDispose(backdrop->image);
    backdrop->image = TKImageCreate(width, height);
  }
  backdrop->key = backdrop->image ? std::move(key) : std::vector<int64_t>{};
  backdrop->sparse = false;
  return true;
}

void ScopeBackdropNoteRuns(ScopeBackdrop* backdrop, uint32_t background) {
  backdrop->sparse = false;
  backdrop->rowRuns.clear();
  backdrop->runs.clear();
  TKImage* image = backdrop->image;
  if (!image) return;
  // Runs closer than this are joined: a short streaming fill between two
  // copies saves nothing, and copying background pixels changes nothing.
  constexpr int32_t kLeastGap = 16;
  const int32_t width = TKImageWidth(image), height = TKImageHeight(image);
  const uint8_t* base = TKImagePixels(image);
  const size_t rowBytes = size_t(TKImageRowBytes(image));
  backdrop->rowRuns.reserve(size_t(height) + 1);
  for (int32_t y = 0; y < height; ++y) {
    backdrop->rowRuns.push_back(uint32_t(backdrop->runs.size() / 2));
    const uint32_t* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * rowBytes);
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] == background) continue;
      int32_t end = x + 1;
      while (end < width && row[end] != background) ++end;
      std::vector<int32_t>& runs = backdrop->runs;
      if (runs.size() / 2 > backdrop->rowRuns.back() && x - runs.back() < kLeastGap)
        runs.back() = end;
      else
        runs.insert(runs.end(), {x, end});
      x = end;
    }
  }
  backdrop->rowRuns.push_back(uint32_t(backdrop->runs.size() / 2));
  backdrop->background = background;
  backdrop->sparse = true;
}

namespace {

// Fills a row with streaming stores, which write whole lines to memory
// without reading them into the cache first: a fill of a whole picture is
// bound by memory traffic, and this halves it. Pixels before the first
// 16-byte boundary and after the last are stored one by one.
void StreamFill(uint32_t* pixels, size_t count, uint32_t value) {
  size_t i = 0;
#if VELMORA_SSE_VECTORS
  for (; i < count && (reinterpret_cast<uintptr_t>(pixels + i) & 15) != 0; ++i) pixels[i] = value;
  const __m128i four = _mm_set1_epi32(int32_t(value));
  for (; i + 4 <= count; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(pixels + i), four);
#endif
  for (; i < count; ++i) pixels[i] = value;
}

// Pixels are compared and stored in blocks of this many.
constexpr size_t kBlock = 16;

// Sets count pixels to value, storing only the blocks that hold another.
void StoreChangedFill(uint32_t* dst, size_t count, uint32_t value) {
  size_t i = 0;
#if VELMORA_SSE_VECTORS
  const __m128i v = _mm_set1_epi32(int32_t(value));
  for (; i + kBlock <= count; i += kBlock) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), v), _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), v)),
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), v), _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), v)));
    if (_mm_movemask_epi8(same) == 0xFFFF) continue;
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(p + k, v);
  }
#endif
  for (; i < count; ++i)
    if (dst[i] != value) dst[i] = value;
}

// Copies count pixels, storing only the blocks that differ.
void StoreChangedCopy(uint32_t* dst, const uint32_t* src, size_t count) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock)
    if (std::memcmp(dst + i, src + i, kBlock * 4) != 0) std::memcpy(dst + i, src + i, kBlock * 4);
  for (; i < count; ++i)
    if (dst[i] != src[i]) dst[i] = src[i];
}

void FillSpan(uint32_t* dst, size_t count, uint32_t value, bool onlyChanges) {
  if (onlyChanges)
    StoreChangedFill(dst, count, value);
  else
    std::fill(dst, dst + count, value);
}

void CopySpan(uint32_t* dst, const uint32_t* src, size_t count, bool onlyChanges) {
  if (onlyChanges)
    StoreChangedCopy(dst, src, count);
  else
    std::memcpy(dst, src, count * 4);
}

// A rectangle of a picture filled with one pixel value.
struct FillJob {
  uint8_t* dst;
  size_t dstRowBytes, bytes;
  int32_t rows;
  uint32_t fill;
};

void FillRows(const FillJob& job, uint32_t first, uint32_t end) {
  for (uint32_t y = first; y < end; ++y)
    StreamFill(reinterpret_cast<uint32_t*>(job.dst + size_t(y) * job.dstRowBytes), job.bytes / 4, job.fill);
#if VELMORA_SSE_VECTORS
  // Streaming stores are ordered by nothing else: they must have reached
  // memory before the part reports its end and others read the pixels.
  _mm_sfence();
#endif
}

// Parts for a job of this many bytes: large jobs are shared out over the
// task pool by runs of rows (the caller and the tasks take them from one
// counter), small ones run here.
uint32_t PartsFor(int64_t bytes) {
  return uint32_t(std::clamp(bytes / (256 * 1024), int64_t(1), int64_t(gNumProcessors)));
}

}  // namespace

bool ScopeBackdropPrepareCopy(const ScopeBackdrop* backdrop, TKImage* target, int32_t left, int32_t top,
                              ScopeBackdropCopyJob* job) {
  TKImage* src = backdrop->image;
  if (!src || !target) return false;
  int32_t width = TKImageWidth(src), height = TKImageHeight(src);
  int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  int32_t x1 = std::min(left + width, TKImageWidth(target)), y1 = std::min(top + height, TKImageHeight(target));
  if (x0 >= x1 || y0 >= y1) return false;
  job->backdrop = backdrop;
  job->srcRowBytes = size_t(TKImageRowBytes(src));
  job->dstRowBytes = size_t(TKImageRowBytes(target));
  job->firstRow = y0 - top;
  job->firstColumn = x0 - left;
  job->src = TKImagePixels(src) + size_t(job->firstRow) * job->srcRowBytes + size_t(job->firstColumn) * 4;
  job->dst = TKImagePixels(target) + size_t(y0) * job->dstRowBytes + size_t(x0) * 4;
  job->columns = x1 - x0;
  job->rows = y1 - y0;
  job->onlyChanges = false;
  return true;
}

void ScopeBackdropCopyRows(const ScopeBackdropCopyJob& job, uint32_t first, uint32_t end) {
  const ScopeBackdrop& b = *job.backdrop;
  if (!b.sparse) {
    for (uint32_t y = first; y < end; ++y)
      CopySpan(reinterpret_cast<uint32_t*>(job.dst + size_t(y) * job.dstRowBytes),
               reinterpret_cast<const uint32_t*>(job.src + size_t(y) * job.srcRowBytes), size_t(job.columns),
               job.onlyChanges);
    return;
  }
  // Background between the runs is written with plain stores: the runs
  // split rows into pieces too short for streaming stores, and a scope
  // picture redrawn often stays in the cache between draws.
  const int32_t x0 = job.firstColumn,
                x1 = job.firstColumn + job.columns;  // backdrop columns
  for (uint32_t y = first; y < end; ++y) {
    // Pixel c of the backdrop's row is at index c - x0 of these.
    const uint32_t* src = reinterpret_cast<const uint32_t*>(job.src + size_t(y) * job.srcRowBytes);
    uint32_t* dst = reinterpret_cast<uint32_t*>(job.dst + size_t(y) * job.dstRowBytes);
    const uint32_t row = uint32_t(job.firstRow) + y;
    int32_t x = x0;
    for (uint32_t k = b.rowRuns[row]; k < b.rowRuns[row + 1] && x < x1; ++k) {
      const int32_t begin = std::max(b.runs[2 * k], x), stop = std::min(b.runs[2 * k + 1], x1);
      if (begin >= stop) continue;
      FillSpan(dst + (x - x0), size_t(begin - x), b.background, job.onlyChanges);
      CopySpan(dst + (begin - x0), src + (begin - x0), size_t(stop - begin), job.onlyChanges);
      x = stop;
    }
    if (x < x1) FillSpan(dst + (x - x0), size_t(x1 - x), b.background, job.onlyChanges);
  }
}

uint32_t ScopeBackdropCopyParts(const ScopeBackdropCopyJob& job) { return PartsFor(int64_t(job.columns) * 4 * job.rows); }

void ScopeBackdropCopy(const ScopeBackdrop* backdrop, TKImage* target, int32_t left, int32_t top, bool onlyChanges) {
  ScopeBackdropCopyJob job;
  if (!ScopeBackdropPrepareCopy(backdrop, target, left, top, &job)) return;
  job.onlyChanges = onlyChanges;
  VLMPShareRuns(uint32_t(job.rows), kScopeBackdropRowRun, ScopeBackdropCopyParts(job), &gVLMPMaster,
                [&](uint32_t, uint32_t first, uint32_t end) { ScopeBackdropCopyRows(job, first, end); });
}

void ScopeFillRect(TKImage* target, const TKRect& rect, uint32_t pixel) {
  if (!target) return;
  const int32_t x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
  const int32_t x1 = std::min(rect.right, TKImageWidth(target)), y1 = std::min(rect.bottom, TKImageHeight(target));
  if (x0 >= x1 || y0 >= y1) return;
  FillJob job;
  job.dstRowBytes = size_t(TKImageRowBytes(target));
  job.dst = TKImagePixels(target) + size_t(y0) * job.dstRowBytes + size_t(x0) * 4;
  job.bytes = size_t(x1 - x0) * 4;
  job.rows = y1 - y0;
  job.fill = pixel;
  VLMPShareRuns(uint32_t(job.rows), kScopeBackdropRowRun, PartsFor(int64_t(job.bytes) * job.rows), &gVLMPMaster,
                [&](uint32_t, uint32_t first, uint32_t end) { FillRows(job, first, end); });
  TKImageMarkDirty(target);
}
