#include "app/views/tone_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/views/scope_backdrop.h"
#include "app/views/scope_colors.h"
#include "app/views/scope_inputs.h"
#include "core/frame_buffer.h"
#include "core/process_image.h"

namespace {

const int32_t kPlaneAccents[4] = {kScopeAccentRed, kScopeAccentGreen, kScopeAccentBlue, kScopeAccentLuma};

// Owns a frame for the length of a draw.
struct FrameHolder {
  FBFrameStruct* frame = nullptr;
  ~FrameHolder() { FBDisposeFrameBuffer(frame); }
};

float* Plane(FBFrameStruct* frame, uint32_t plane) {
  return reinterpret_cast<float*>(frame->baseAddr + size_t(plane) * frame->planeBytes);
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
ScopeBackdrop gScale;

void DrawBackdrop(TKImage* target, const TKRect& area, const TKRect& plot) {
  const int32_t w = TKRectWidth(area), h = TKRectHeight(area);
  if (w <= 0 || h <= 0) return;
  if (ScopeBackdropPrepare(&gScale, w, h, {ScopeAccentKey(kScopeAccentFrame), ScopeAccentKey(kScopeAccentGrid)}) &&
      gScale.image) {
    ScopeFillRect(gScale.image, TKMakeRect(0, 0, w, h), kScopeBlackPixel);
    TKContext* ctx = TKBeginDrawing(gScale.image);
    if (ctx) {
      DrawScale(ctx, TKRectOffset(plot, -area.left, -area.top));
      TKEndDrawing(ctx);
    }
    ScopeBackdropNoteRuns(&gScale, kScopeBlackPixel);
  }
  if (gScale.image) {
    ScopeBackdropCopy(&gScale, target, area.left, area.top, true);
    return;
  }
  // No memory for the kept backdrop: drawn in place.
  ScopeFillRect(target, area, kScopeBlackPixel);
  TKContext* ctx = TKBeginDrawing(target);
  if (!ctx) return;
  TKClipRect(ctx, area);
  DrawScale(ctx, plot);
  TKEndDrawing(ctx);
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
  const TKRect plot = ToneCurvePlotRect(area);
  DrawBackdrop(target, area, plot);

  const int32_t width = TKRectWidth(plot), height = TKRectHeight(plot);
  FrameHolder ramp, output;
  if (picture && !ScopeUpdatesSuspended() && width >= 2 &&
      FBCreateRGBFrameBuffer(uint32_t(width), 1, &ramp.frame, kFBPixFormatPlanarFloat) == kQVNoErr &&
      FBCreateRGBFrameBuffer(uint32_t(width), 1, &output.frame, kFBPixFormatPlanarFloat) == kQVNoErr) {
    for (uint32_t plane = 0; plane < 4; ++plane)
      for (int32_t i = 0; i < width; ++i) Plane(ramp.frame, plane)[i] = float(i) / float(width - 1);
    FBFrameStruct* curves = ramp.frame;
    if (pictureIsResult && ProcessImage(ramp.frame, output.frame, 0, 0) == kQVNoErr) curves = output.frame;
    // Within the area and the target.
    const int32_t top = std::max(area.top, 0), bottom = std::min(area.bottom, TKImageHeight(target));
    const int32_t left = std::max(area.left, 0), right = std::min(area.right, TKImageWidth(target));
    std::vector<int32_t> rows(static_cast<size_t>(width));
    uint8_t* const pixels = TKImagePixels(target);
    const size_t rowBytes = size_t(TKImageRowBytes(target));
    for (uint32_t plane = 0; plane < 4; ++plane) {
      // One row a column; 0 on the bottom row, 1 on the top row.
      const float* v = Plane(curves, plane);
      for (int32_t i = 0; i < width; ++i) {
        const float value = std::isnan(v[i]) ? 0.0f : std::clamp(v[i], 0.0f, 1.0f);
        rows[size_t(i)] = plot.bottom - 1 - int32_t(std::lround(value * float(height - 1)));
      }
      const uint32_t pixel = ScopeAccentPixel(kPlaneAccents[plane]);
      for (int32_t i = 0; i < width; ++i) {
        const int32_t x = plot.left + i;
        if (x < left || x >= right) continue;
        // The column's own row, and half way (rounded toward it) to each
        // neighbour's, so that a steep curve is drawn unbroken.
        const int32_t own = rows[size_t(i)];
        int32_t first = own, last = own;
        for (const int32_t n : {i - 1, i + 1}) {
          if (n < 0 || n >= width) continue;
          const int32_t reach = own + (rows[size_t(n)] - own) / 2;
          first = std::min(first, reach);
          last = std::max(last, reach);
        }
        first = std::max(first, top);
        last = std::min(last, bottom - 1);
        for (int32_t y = first; y <= last; ++y) reinterpret_cast<uint32_t*>(pixels + size_t(y) * rowBytes)[x] = pixel;
      }
    }
  }
  TKImageMarkDirty(target);
}
