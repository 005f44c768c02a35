// The levels control's input and output histograms: counting a frame (with
// the highlight recovery the engine applies on input or output) and drawing
// the bins of the control's channel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/levels_control.h"
#include "app/controls/levels_control_internal.h"
#include "app/state/interface_colors.h"
#include "app/state/view_state.h"
#include "app/views/histogram.h"
#include "app/views/image_pane.h"
#include "core/histogram.h"
#include "core/task_pool.h"
#include "platform/ui/toolkit.h"
#include "support/colors.h"

namespace {

constexpr uint32_t kLevelsSections = offsetof(VL_SettingsStruct, levels);
constexpr uint32_t kLevelsSectionBytes = sizeof(VL_LevelControls);
// Rows a part of the task pool counts at a time.
constexpr uint32_t kLevelsCountRun = 32;

// What a histogram is counted into: the drawn channel's hits by level
// (0-255), spread over the bins once counted.
struct Counting {
  int32_t counted;  // 0 luma, 1 red, 2 green, 3 blue
  float recovery;  // 0: none
  const uint8_t* lumaTables;  // 8-bit frames: red, green and blue tables of 256
  uint32_t levels[256];
};

inline void Count(Counting* c, float value) {
  // A NaN has no level; it would otherwise index far outside the bins.
  if (std::isnan(value)) return;
  ++c->levels[int32_t(std::clamp(value * 255.0f, 0.0f, 255.0f))];
}

// The levels' hits in binCount bins: a level fills two bins of 512, one of
// 256, or half of one of 128.
std::vector<uint32_t> SpreadLevels(const uint32_t (&levels)[256], int32_t binCount) {
  std::vector<uint32_t> bins(size_t(binCount), 0);
  for (size_t level = 0; level < 256; ++level) {
    if (binCount == 512) {
      bins[2 * level] += levels[level];
      bins[2 * level + 1] += levels[level];
    } else if (binCount == 128) {
      bins[level / 2] += levels[level];
    } else {
      bins[level] += levels[level];
    }
  }
  return bins;
}

void CountPixel(Counting* c, float luma, float red, float green, float blue) {
  // An infinite luma has no finite knee factor; it is counted as it is.
  if (c->recovery != 0.0f && std::isfinite(luma)) {
    // Above the knee, luma and the three components are pulled down together.
    const float knee = 1.0f - 0.4f * c->recovery;
    if (luma > knee) {
      const float factor = ((luma - knee) * 0.5f + knee) / luma;
      luma *= factor;
      red *= factor;
      green *= factor;
      blue *= factor;
    }
  }
  const float values[4] = {luma, red, green, blue};
  Count(c, values[c->counted]);
}

// The 8-bit frames' visitor (planar float frames are counted in one pass).
void PixelProc(void* pixel, FBFrameStruct* frame, void* refCon) {
  auto* c = static_cast<Counting*>(refCon);
  switch (frame->pixelFormat) {
    case kFBPixFormat32ARGB:
    case kFBPixFormatBGRA: {
      uint32_t v;
      std::memcpy(&v, pixel, 4);
      const bool argb = frame->pixelFormat == kFBPixFormat32ARGB;
      const uint32_t r = argb ? (v >> 16) & 255 : (v >> 8) & 255;
      const uint32_t g = argb ? (v >> 8) & 255 : (v >> 16) & 255;
      const uint32_t b = argb ? v & 255 : v >> 24;
      const uint32_t y = std::min(255u, uint32_t(c->lumaTables[r]) + c->lumaTables[256 + g] + c->lumaTables[512 + b]);
      CountPixel(c, float(y) / 255.0f, float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f);
      return;
    }
    default:
      return;
  }
}

// Rows [first, end) of a processed frame: one tight pass over the planes,
// the same counts as the visitor gives, at a fraction of its cost. Without
// recovery a component is read from its plane alone, and luma is counted
// straight from the three.
void CountPlanarRows(Counting* c, const FBFrameStruct* frame, uint32_t first, uint32_t end) {
  const size_t plane = frame->planeBytes;
  for (uint32_t y = first; y < end; ++y) {
    const uint8_t* row = frame->baseAddr + size_t(y) * frame->rowBytes;
    if (c->recovery == 0.0f && c->counted > 0) {
      const uint8_t* component = row + size_t(c->counted - 1) * plane;
      for (uint32_t x = 0; x < frame->width; ++x) {
        float v;
        std::memcpy(&v, component + size_t(x) * 4, 4);
        Count(c, v);
      }
    } else if (c->recovery == 0.0f) {
      const uint8_t *red = row, *green = row + plane, *blue = row + 2 * plane;
      for (uint32_t x = 0; x < frame->width; ++x) {
        float r, g, b;
        std::memcpy(&r, red + size_t(x) * 4, 4);
        std::memcpy(&g, green + size_t(x) * 4, 4);
        std::memcpy(&b, blue + size_t(x) * 4, 4);
        Count(c, 0.299f * r + 0.587f * g + 0.114f * b);
      }
    } else {
      for (uint32_t x = 0; x < frame->width; ++x) {
        float f[3];
        for (int k = 0; k < 3; ++k) std::memcpy(&f[k], row + size_t(x) * 4 + size_t(k) * plane, 4);
        CountPixel(c, 0.299f * f[0] + 0.587f * f[1] + 0.114f * f[2], f[0], f[1], f[2]);
      }
    }
  }
}

// A processed frame is counted in runs of rows on the task pool, each part
// into levels of its own, which are then added together: a drag that counts
// the histogram at every step waits for it no longer than for the picture.
void CountPlanarFrame(Counting* c, const FBFrameStruct* frame) {
  std::vector<Counting> parts(std::clamp(frame->height / kLevelsCountRun, 1u, std::max(gNumProcessors, 1u)), *c);
  const uint32_t used = VLMPShareRuns(frame->height, kLevelsCountRun, uint32_t(parts.size()), &gVLMPMaster,
                                      [&](uint32_t part, uint32_t first, uint32_t end) {
                                        CountPlanarRows(&parts[part], frame, first, end);
                                      });
  for (uint32_t part = 0; part < std::min<uint32_t>(used, uint32_t(parts.size())); ++part)
    for (size_t level = 0; level < 256; ++level) c->levels[level] += parts[part].levels[level];
}

uint32_t AccentPixel(int32_t channel) {
  const int32_t accent = channel == 1 ? 5 : std::clamp(channel, 2, 4);
  return QVPackPixelARGB(gInterfaceAccentColors[accent]);
}

}  // namespace

int64_t LevelsHistogramsCounted() { return ControlsCtx().levels.histogramsCounted; }

void BuildLevelsHistogram(TKImage* image, FBFrameStruct* frame, int32_t channel, bool inputRecovery,
                          bool outputRecovery) {
  if (!image) return;
  const int32_t width = TKImageWidth(image), height = TKImageHeight(image);
  uint8_t* pixels = TKImagePixels(image);
  const int32_t rowBytes = TKImageRowBytes(image);
  if (!pixels || width <= 0 || height <= 0) return;
  const uint32_t black = 0xFF000000u;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) std::memcpy(pixels + size_t(y) * size_t(rowBytes) + size_t(x) * 4, &black, 4);

  if (frame && frame->width > 0 && frame->height > 0 && channel >= 1 && channel <= 4) {
    const int32_t binCount = width >= 512 ? 512 : width >= 256 ? 256 : 128;
    Counting c{};
    c.counted = channel - 1;
    c.recovery = inputRecovery    ? gUISettings.input.inputControls_highlight_recovery
                 : outputRecovery ? gUISettings.input.outputControls_highlight_recovery
                                  : 0.0f;
    c.lumaTables = GetRGBtoY(kVLLumaRec709);
    if (frame->pixelFormat == kFBPixFormatPlanarFloat && frame->baseAddr) {
      CountPlanarFrame(&c, frame);
    } else {
      FBIterateFrame(frame, PixelProc, &c);
    }
    ++ControlsCtx().levels.histogramsCounted;

    // 2 % of the pixels reach the top; narrow pictures need twice as many.
    const uint64_t pixelCount = uint64_t(frame->width) * frame->height;
    double full = double(std::max<uint64_t>(pixelCount / 50, 50));
    if (width < 256) full *= 2;
    const uint32_t ink = AccentPixel(channel);
    const std::vector<uint32_t> bins = SpreadLevels(c.levels, binCount);
    for (int32_t bin = 0; bin < std::min(width, binCount); ++bin) {
      if (!bins[size_t(bin)]) continue;
      const int32_t bar = int32_t(std::min(double(height), double(bins[size_t(bin)]) * height / full));
      for (int32_t y = std::max(0, height - 1 - bar); y < height; ++y)
        std::memcpy(pixels + size_t(y) * size_t(rowBytes) + size_t(bin) * 4, &ink, 4);
    }
  }
  TKImageMarkDirty(image);
}

void UpdateLevelsHistograms(TKControl* levels, int32_t channel, bool input, bool redraw) {
  LevelsControl* r = LevelsRecordOf(levels);
  if (!r) return;
  if (input) BuildLevelsHistogram(r->inputHistogram, gSourceFrame, channel, true, false);
  BuildLevelsHistogram(r->outputHistogram, gResultFrame, channel, false, true);
  if (!redraw) return;
  if (input) DrawOrInvalidateImagePane(r->inputPane, true);
  DrawOrInvalidateImagePane(r->outputPane, true);
}

void LevelsRefreshChannelHistograms(int32_t channel, bool input, bool redraw) {
  if (channel < 1 || channel > 4) return;
  TKControl* levels = VFControlAtOffset(kLevelsSections + kLevelsSectionBytes * uint32_t(channel - 1));
  UpdateLevelsHistograms(levels, channel, input && !LevelsDragInProgress(), redraw);
}
