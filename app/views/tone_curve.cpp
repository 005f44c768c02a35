#include "app/views/tone_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/views/scope_backdrop.h"
#include "app/views/scope_colors.h"
#include "app/views/scope_inputs.h"
#include "app/views/views_context.h"
#include "core/frame_buffer.h"
#include "core/process_image.h"
#include "core/task_pool.h"

namespace {

const int32_t kPlaneAccents[4] = {kScopeAccentRed, kScopeAccentGreen, kScopeAccentBlue, kScopeAccentLuma};

// The grey ramp from 0 to 1 across a plot of one width and the frame the
// processing writes from it, kept between draws of that width.
ToneCurveRamp& Ramp() { return ViewsCtx().scopes.toneCurveRamp; }

float* Plane(FBFrameStruct* frame, uint32_t plane) {
  return reinterpret_cast<float*>(frame->baseAddr + size_t(plane) * frame->planeBytes);
}

// Makes the kept ramp `width` wide; false when there is no memory for it.
bool PrepareRamp(int32_t width) {
  ToneCurveRamp& r = Ramp();
  if (r.width == width && r.ramp && r.output) return true;
  FBDisposeFrameBuffer(r.ramp);
  FBDisposeFrameBuffer(r.output);
  r.ramp = r.output = nullptr;
  r.width = 0;
  if (FBCreateRGBFrameBuffer(uint32_t(width), 1, &r.ramp, kFBPixFormatPlanarFloat) != kQVNoErr ||
      FBCreateRGBFrameBuffer(uint32_t(width), 1, &r.output, kFBPixFormatPlanarFloat) != kQVNoErr)
    return false;
  for (uint32_t plane = 0; plane < 4; ++plane)
    for (int32_t i = 0; i < width; ++i) Plane(r.ramp, plane)[i] = float(i) / float(width - 1);
  r.width = width;
  return true;
}

void DrawScale(TKContext* ctx, const TKRect& plot) {
  const int32_t height = TKRectHeight(plot);
  TKSetStrokeColor(ctx, ScopeAccentColor(kScopeAccentFrame));
  TKFrameRect(ctx, plot);
  TKSetStrokeColor(ctx, ScopeAccentColor(kScopeAccentGrid));
  for (int k = 1; k <= 9; ++k) {
    double y = plot.top + std::floor(height * k / 10.0) + 0.5;
    TKDrawLine(ctx, plot.left + 1, y, plot.right - 2, y);
  }
  TKFont font{"Helvetica", 16, true, false};
  if (height < 321) font.size = (height - 1) / 20;
  if (font.size < 1) return;
  const double ascent = TKMeasureText(font, "0.0").ascent;
  TKSetFillColor(ctx, ScopeAccentColor(kScopeAccentFrame));
  for (int i = 0; i <= 10; i += 2) {
    char text[8];
    std::snprintf(text, sizeof text, "%1.1f", (10 - i) / 10.0);
    double y = plot.top + std::floor(height * i / 10.0);
    TKDrawText(ctx, font, text, plot.left - 2, y + ascent / 2, kTKAlignRight);
  }
}

// The area's black with the plot's frame, grid and scale, kept between
// draws; each draw stores only the pixels of it the target holds otherwise.
ScopeBackdrop& Scale() { return ViewsCtx().scopes.toneCurveScale; }

// Makes sure the kept backdrop shows the scale of an area this size; false
// when there is no memory for it.
bool PrepareBackdrop(const TKRect& area, const TKRect& plot) {
  ScopeBackdrop& scale = Scale();
  const int32_t w = TKRectWidth(area), h = TKRectHeight(area);
  if (ScopeBackdropPrepare(&scale, w, h, {ScopeAccentKey(kScopeAccentFrame), ScopeAccentKey(kScopeAccentGrid)}) &&
      scale.image) {
    ScopeFillRect(scale.image, TKMakeRect(0, 0, w, h), kScopeBlackPixel);
    TKContext* ctx = TKBeginDrawing(scale.image);
    if (ctx) {
      DrawScale(ctx, TKRectOffset(plot, -area.left, -area.top));
      TKEndDrawing(ctx);
    }
    ScopeBackdropNoteRuns(&scale, kScopeBlackPixel);
  }
  return scale.image != nullptr;
}

// The curves' pixels: column i of the plot (target column left + i) is
// covered by plane p from row first[p][i] to row last[p][i], both within
// the area and the target (none where first > last); lowest[i] and
// highest[i] bound the rows of all four planes there.
struct CurvePixels {
  int32_t left = 0;
  std::vector<int32_t> first[4], last[4];
  std::vector<int32_t> lowest, highest;
  uint32_t ink[4] = {};
};

// What the processing does to a grey ramp across the plot, as the rows
// each column of each curve covers: the column's own row and half way
// (rounded toward it) to each neighbour's, so that a steep curve is drawn
// unbroken. False when no curve is drawn (no picture, updates suspended, a
// plot too narrow, or no memory for the ramp).
bool TraceCurves(TKImage* target, const TKRect& area, const TKRect& plot, TKImage* picture, bool pictureIsResult,
                 CurvePixels* curves) {
  const int32_t width = TKRectWidth(plot), height = TKRectHeight(plot);
  if (!picture || ScopeUpdatesSuspended() || width < 2 || !PrepareRamp(width)) return false;
  const ToneCurveRamp& ramp = Ramp();
  FBFrameStruct* values = ramp.ramp;
  if (pictureIsResult && ProcessImage(ramp.ramp, ramp.output, 0, 0) == kQVNoErr) values = ramp.output;
  // Within the area and the target.
  const int32_t top = std::max(area.top, 0), bottom = std::min(area.bottom, TKImageHeight(target));
  const int32_t left = std::max(area.left, 0), right = std::min(area.right, TKImageWidth(target));
  curves->left = plot.left;
  curves->lowest.assign(size_t(width), bottom);
  curves->highest.assign(size_t(width), top - 1);
  std::vector<int32_t> rows(static_cast<size_t>(width));
  for (uint32_t plane = 0; plane < 4; ++plane) {
    // One row a column; 0 on the bottom row, 1 on the top row.
    const float* v = Plane(values, plane);
    for (int32_t i = 0; i < width; ++i) {
      const float value = std::isnan(v[i]) ? 0.0f : std::clamp(v[i], 0.0f, 1.0f);
      // Rounded half away from zero, as lround rounds: the product is at
      // least 0, and adding a half to it in double is exact.
      rows[size_t(i)] = plot.bottom - 1 - int32_t(double(value * float(height - 1)) + 0.5);
    }
    std::vector<int32_t>& first = curves->first[plane];
    std::vector<int32_t>& last = curves->last[plane];
    first.assign(size_t(width), 0);
    last.assign(size_t(width), -1);
    // The columns within the area and the target.
    const int32_t begin = std::clamp(left - plot.left, 0, width), end = std::clamp(right - plot.left, begin, width);
    for (int32_t i = begin; i < end; ++i) {
      const int32_t own = rows[size_t(i)];
      const int32_t before = i > 0 ? rows[size_t(i) - 1] : own, after = i + 1 < width ? rows[size_t(i) + 1] : own;
      const int32_t reachBefore = own + (before - own) / 2, reachAfter = own + (after - own) / 2;
      const int32_t from = std::max(std::min({own, reachBefore, reachAfter}), top);
      const int32_t to = std::min(std::max({own, reachBefore, reachAfter}), bottom - 1);
      first[size_t(i)] = from;
      last[size_t(i)] = to;
      curves->lowest[size_t(i)] = std::min(curves->lowest[size_t(i)], from);
      curves->highest[size_t(i)] = std::max(curves->highest[size_t(i)], to);
    }
    curves->ink[plane] = ScopeAccentPixel(kPlaneAccents[plane]);
  }
  return true;
}

// The curves' pixels in target rows [top, bottom), red, green, blue, then
// luma over them.
void DrawCurveRows(const CurvePixels& curves, TKImage* target, int32_t top, int32_t bottom) {
  uint8_t* const pixels = TKImagePixels(target);
  const size_t rowBytes = size_t(TKImageRowBytes(target));
  for (size_t i = 0; i < curves.lowest.size(); ++i) {
    if (curves.highest[i] < top || curves.lowest[i] >= bottom) continue;
    const int32_t x = curves.left + int32_t(i);
    for (uint32_t plane = 0; plane < 4; ++plane) {
      const int32_t from = std::max(curves.first[plane][i], top), to = std::min(curves.last[plane][i], bottom - 1);
      for (int32_t y = from; y <= to; ++y)
        reinterpret_cast<uint32_t*>(pixels + size_t(y) * rowBytes)[x] = curves.ink[plane];
    }
  }
}

}  // namespace

TKRect ToneCurvePlotRect(const TKRect& rect) {
  const int32_t m = int32_t(TKRectHeight(rect) * 0.03);
  TKRect plot = TKRectInset(rect, m, m);
  const int32_t side = std::max(0, TKRectHeight(plot));
  const int32_t left = rect.left + (TKRectWidth(rect) - side) / 2;
  return TKMakeRect(left, plot.top, side, side);
}

void DrawToneCurvePane(TKImage* target, const TKRect* rect, TKImage* picture, bool pictureIsResult) {
  if (!target) return;
  const TKRect area = rect ? *rect : TKMakeRect(0, 0, TKImageWidth(target), TKImageHeight(target));
  if (TKRectWidth(area) <= 0 || TKRectHeight(area) <= 0) return;
  const TKRect plot = ToneCurvePlotRect(area);
  CurvePixels curves;
  const bool traced = TraceCurves(target, area, plot, picture, pictureIsResult, &curves);
  if (PrepareBackdrop(area, plot)) {
    // Each run of rows gets the backdrop and then the curves' pixels there,
    // in one pass of the task pool.
    ScopeBackdropCopyJob copy;
    if (ScopeBackdropPrepareCopy(&Scale(), target, area.left, area.top, &copy)) {
      copy.onlyChanges = true;
      const int32_t firstRow = std::max(area.top, 0);
      VLMPShareRuns(uint32_t(copy.rows), kScopeBackdropRowRun, ScopeBackdropCopyParts(copy), &gVLMPMaster,
                    [&](uint32_t, uint32_t first, uint32_t end) {
                      ScopeBackdropCopyRows(copy, first, end);
                      if (traced) DrawCurveRows(curves, target, firstRow + int32_t(first), firstRow + int32_t(end));
                    });
    }
  } else {
    // No memory for the kept backdrop: drawn in place.
    ScopeFillRect(target, area, kScopeBlackPixel);
    if (TKContext* ctx = TKBeginDrawing(target)) {
      TKClipRect(ctx, area);
      DrawScale(ctx, plot);
      TKEndDrawing(ctx);
    }
    if (traced) DrawCurveRows(curves, target, std::max(area.top, 0), std::min(area.bottom, TKImageHeight(target)));
  }
  TKImageMarkDirty(target);
}
