/*
 * Converts pictures between RGBA images of 8 or 16 bits per sample and host frames in eight pixel
 * layouts, each described by one table row giving its name, pixel-format word, pixel size, world
 * flags, bit depth and which hosts render in it. SHMakeFrame sizes and zero-fills a frame's own
 * storage and points its world at it. SHImageToFrame and SHFrameToImage then walk rows through
 * that world's row stride and convert each pixel by layout. The 16-bit layout takes a separate
 * table-driven path, and SHMakeTestImage draws a synthetic source picture to feed them.
 */
#include "tools/standin_host/driver/sh_layouts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Indexed by SHLayout, so the rows must stay in the enum's order: SHFindLayout returns a row's
// index as the layout and SHGetLayoutInfo reads the row back. Only argb16 takes 8 bytes per pixel;
// the float layouts take 16 and the 8-bit ones 4.
const SHLayoutInfo kLayouts[kSHLayoutCount] = {
    {"argb8", kHIPixelFormatARGB8, 4, 0, 8, true, true},
    {"argb16", kHIPixelFormatARGB16, 8, kHIWorldFlagDeep, 16, false, true},
    {"argbf", kHIPixelFormatARGBFloat, 16, kHIWorldFlagFloat, 32, false, true},
    {"bgra8", kHIPixelFormatBGRA8, 4, 0, 8, true, false},
    {"bgraf", kHIPixelFormatBGRAFloat, 16, kHIWorldFlagFloat, 32, true, false},
    {"vuya8", kHIPixelFormatVUYA8, 4, 0, 8, true, false},
    {"vuyaf", kHIPixelFormatVUYAFloat, 16, kHIWorldFlagFloat, 32, true, false},
    {"pargbf", kHIPixelFormatPProARGBFloat, 16, kHIWorldFlagFloat, 32, true, false},
};

// Component order in memory for the RGB layouts: indices into R, G, B, A.
struct Order {
  int r, g, b, a;
};
// kARGB puts A at element 0 and R, G, B at 1 to 3; kBGRA puts B at 0, G at 1, R at 2 and A at 3,
// matching the layouts' names.
constexpr Order kARGB{1, 2, 3, 0};
constexpr Order kBGRA{2, 1, 0, 3};

// Clamps to [0,1] before scaling so out-of-range floats saturate instead of wrapping in the byte
// cast; 0.5 gives lround(127.5) = 128.
uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Rec. 601 video range, as the plug-in's transfers write and read it.
void rgbToYCbCr(float r, float g, float b, float* y, float* cb, float* cr) {
  *y = 0.25678906f * r + 0.50412893f * g + 0.09790625f * b;
  *cb = -0.14822266f * r - 0.2909922f * g + 0.43921483f * b;
  *cr = 0.43921483f * r - 0.36778906f * g - 0.07142578f * b;
}

// Y is scaled once into yy and shared by all three channels; callers pass values without the 16
// and 128 byte offsets, which SHFrameToImage strips for the 8-bit layout.
void yCbCrToRgb(float y, float cb, float cr, float* r, float* g, float* b) {
  float yy = y * 1.1643828f;
  *r = yy + 1.5960274f * cr;
  *g = yy - 0.39176172f * cb - 0.81296875f * cr;
  *b = yy + 2.0172305f * cb;
}

// Row y starts y x row_bytes bytes into the world's data, which skips any row padding; with
// row_bytes 88, row 2 begins at byte 176.
uint8_t* rowOf(const SHFrame& f, int32_t y) {
  return reinterpret_cast<uint8_t*>(f.world.data) + size_t(y) * size_t(f.world.row_bytes);
}

// The 16-bit layout's conversions as tables over every sample value: a
// sample costs a lookup instead of a division or a rounding of floats. In,
// a 16-bit sample v becomes round(v x 32768 / 65535); out, a layout value p
// becomes round(min(p / 32768, 1) x full).
struct Deep16Tables {
  uint16_t in[65536];     // a 16-bit image sample to the layout's
  uint16_t out16[65536];  // the layout's sample to a 16-bit image's
  uint16_t out8[65536];   // the layout's sample to an 8-bit image's
};

// Built once on first use (C++ runs a function-local static's initialiser once, even with
// concurrent callers) and never freed, so every caller shares the same 384 KiB of tables.
const Deep16Tables& deep16() {
  static const Deep16Tables* const tables = [] {
    auto* t = new Deep16Tables;
    for (uint32_t v = 0; v < 65536; ++v) {
      // Adding 32767, about half the divisor, before the integer division rounds to nearest: 65535
      // maps to 32768 and 32767 to 16384.
      t->in[v] = uint16_t((v * 32768 + 32767) / 65535);
      // Layout values above 32768 clamp to full scale; 16384 gives lround(0.5 x 65535) = 32768
      // here and lround(127.5) = 128 in out8.
      t->out16[v] = uint16_t(std::lround(std::clamp(float(v) / 32768.0f, 0.0f, 1.0f) * 65535.0f));
      t->out8[v] = uint16_t(std::lround(std::clamp(float(v) / 32768.0f, 0.0f, 1.0f) * 255.0f));
    }
    return t;
  }();
  return *tables;
}

// An image's R, G, B, A samples into the 16-bit layout's A, R, G, B.
void imageToDeep16(const SHImage& image, SHFrame* frame, int32_t w, int32_t h) {
  const uint16_t* in = deep16().in;
  // Multiplying an 8-bit sample by 257 spreads 0..255 over 0..65535 (255 x 257 = 65535), so one
  // input table serves both depths; 128 becomes 32896 and then 16448.
  const uint32_t widen = image.bits == 8 ? 257 : 1;
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* p = reinterpret_cast<uint16_t*>(rowOf(*frame, y));
    // The source stride is the image's full width while only w pixels are written, so a wider
    // image is cropped to the frame.
    const uint16_t* s = image.samples.data() + size_t(y) * size_t(image.width) * 4;
    for (int32_t x = 0; x < w; ++x, p += 4, s += 4) {
      // Image order R, G, B, A goes out as A, R, G, B: s[3] lands in p[0].
      p[0] = in[s[3] * widen], p[1] = in[s[0] * widen], p[2] = in[s[1] * widen], p[3] = in[s[2] * widen];
    }
  }
}

// The 16-bit layout's A, R, G, B into an image's R, G, B, A samples.
void deep16ToImage(const SHFrame& frame, SHImage* image) {
  // Both tables hold 16-bit results; out8 entries never exceed 255, so they fit an 8-bit image's
  // samples.
  const uint16_t* out = image->bits == 16 ? deep16().out16 : deep16().out8;
  // Walks the frame's size, not the image's; SHFrameToImage has already set the image to the
  // frame's width and height.
  for (int32_t y = 0; y < frame.world.height; ++y) {
    const uint16_t* p = reinterpret_cast<const uint16_t*>(rowOf(frame, y));
    uint16_t* d = image->samples.data() + size_t(y) * size_t(image->width) * 4;
    for (int32_t x = 0; x < frame.world.width; ++x, p += 4, d += 4) {
      d[0] = out[p[1]], d[1] = out[p[2]], d[2] = out[p[3]], d[3] = out[p[0]];
    }
  }
}

}  // namespace

const SHLayoutInfo& SHGetLayoutInfo(SHLayout layout) {
  // Out-of-range values, kSHLayoutCount included, fall back to row 0 (argb8) instead of reading
  // past the table.
  return kLayouts[layout >= 0 && layout < kSHLayoutCount ? layout : 0];
}

// Exact, case-sensitive linear search; name must not be null for strcmp, and *layout is left
// untouched when nothing matches.
bool SHFindLayout(const char* name, SHLayout* layout) {
  for (int32_t i = 0; i < kSHLayoutCount; ++i) {
    if (std::strcmp(kLayouts[i].name, name) == 0) {
      *layout = SHLayout(i);
      return true;
    }
  }
  return false;
}

void SHMakeFrame(SHLayout layout, int32_t width, int32_t height, int32_t extra_row_bytes, SHFrame* frame) {
  const SHLayoutInfo& info = SHGetLayoutInfo(layout);
  // Pixel bytes plus any positive padding, rounded up to a multiple of 8 so each row starts on a
  // uint64_t boundary; argbf at width 10 with 3 extra gives 163, then 168.
  int32_t rowBytes = width * info.bytes_per_pixel + std::max(extra_row_bytes, 0);
  rowBytes = (rowBytes + 7) & ~7;
  frame->layout = layout;
  // Counted in uint64_t words: the byte total rounded up to whole words, plus one word, so even
  // zero width or height leaves one word and a non-null data pointer.
  frame->storage.assign((size_t(rowBytes) * size_t(height) + 7) / 8 + 1, 0);
  HIWorld& w = frame->world;
  // Resets every world field so nothing from an earlier frame survives; only the fields set below
  // carry values.
  w = HIWorld{};
  w.flags = info.world_flags;
  w.width = width;
  w.height = height;
  w.row_bytes = rowBytes;
  // Points into storage, so the world stays valid only while the frame's vector is not reassigned,
  // resized or destroyed.
  w.data = frame->storage.data();
  w.extent_hint = HIRect{0, 0, width, height};
  w.pix_aspect_num = 1;
  w.pix_aspect_den = 1;
  w.pixel_format = info.format;
}

void SHImageToFrame(const SHImage& image, SHFrame* frame) {
  // Float-path scale: 255 at 8 bits and 65535 at 16 bits both map to 1.0.
  const float scale = image.bits == 16 ? 1.0f / 65535.0f : 1.0f / 255.0f;
  // Only the overlap of image and frame is copied; frame pixels outside it keep their contents,
  // zero for a fresh frame.
  const int32_t w = std::min(image.width, frame->world.width);
  const int32_t h = std::min(image.height, frame->world.height);
  // The 16-bit layout bypasses the per-pixel switch and goes through the lookup tables.
  if (frame->layout == kSHLayoutARGB16) return imageToDeep16(image, frame, w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = rowOf(*frame, y);
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t* s = image.samples.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
      float rgba[4] = {s[0] * scale, s[1] * scale, s[2] * scale, s[3] * scale};
      switch (frame->layout) {
        case kSHLayoutARGB8:
        case kSHLayoutBGRA8: {
          Order o = frame->layout == kSHLayoutARGB8 ? kARGB : kBGRA;
          uint8_t* p = row + size_t(x) * 4;
          uint8_t v[4];
          // 8-bit samples copy unchanged; 16-bit ones round to nearest by (v x 255 + 32767) /
          // 65535, so 32768 becomes 128 and 65535 becomes 255.
          for (int c = 0; c < 4; ++c)
            v[c] = image.bits == 8 ? uint8_t(s[c]) : uint8_t((uint32_t(s[c]) * 255 + 32767) / 65535);
          p[o.r] = v[0], p[o.g] = v[1], p[o.b] = v[2], p[o.a] = v[3];
          break;
        }
        case kSHLayoutARGBFloat:
        case kSHLayoutPProARGBFloat:
        case kSHLayoutBGRAFloat: {
          // Plain ARGB float and Premiere's ARGB float share one memory order here; only BGRA
          // float swaps.
          Order o = frame->layout == kSHLayoutBGRAFloat ? kBGRA : kARGB;
          float* p = reinterpret_cast<float*>(row) + size_t(x) * 4;
          p[o.r] = rgba[0], p[o.g] = rgba[1], p[o.b] = rgba[2], p[o.a] = rgba[3];
          break;
        }
        case kSHLayoutVUYA8: {
          float yy, cb, cr;
          rgbToYCbCr(rgba[0], rgba[1], rgba[2], &yy, &cb, &cr);
          uint8_t* p = row + size_t(x) * 4;
          // Chroma is centred on 128 and luma raised by 16, then clamped to a byte; mid grey 0.5
          // gives Y = lround(0.4294 x 255 + 16) = 126, with Cb and Cr at 128.
          p[0] = uint8_t(std::clamp(std::lround(cr * 255.0f + 128.0f), 0L, 255L));
          p[1] = uint8_t(std::clamp(std::lround(cb * 255.0f + 128.0f), 0L, 255L));
          p[2] = uint8_t(std::clamp(std::lround(yy * 255.0f + 16.0f), 0L, 255L));
          p[3] = to8(rgba[3]);
          break;
        }
        case kSHLayoutVUYAFloat: {
          float* p = reinterpret_cast<float*>(row) + size_t(x) * 4;
          // Writes straight into the pixel, Cr to p[0], Cb to p[1] and Y to p[2], with no 16 or
          // 128 offsets: grey 0.5 stores Y of about 0.429 and chroma of about 0.
          rgbToYCbCr(rgba[0], rgba[1], rgba[2], &p[2], &p[1], &p[0]);
          p[3] = rgba[3];
          break;
        }
        default:
          break;
      }
    }
  }
}

void SHFrameToImage(const SHFrame& frame, int32_t bits, SHImage* image) {
  image->width = frame.world.width;
  image->height = frame.world.height;
  // Any depth other than 16 is treated as 8.
  image->bits = bits == 16 ? 16 : 8;
  const float full = image->bits == 16 ? 65535.0f : 255.0f;
  if (frame.layout == kSHLayoutARGB16) {
    // Every sample is written: memory the image already holds is reused as it is.
    image->samples.resize(size_t(image->width) * size_t(image->height) * 4);
    return deep16ToImage(frame, image);
  }
  // Zero-filled, so a layout the switch does not handle reads back as all-zero samples.
  image->samples.assign(size_t(image->width) * size_t(image->height) * 4, 0);
  // Clamps each value to [0,1] and rounds to the target depth, so Y'CbCr results that overshoot
  // saturate; 0.5 gives 128 at 8 bits and 32768 at 16.
  auto store = [&](uint16_t* d, float r, float g, float b, float a) {
    float v[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c) d[c] = uint16_t(std::lround(std::clamp(v[c], 0.0f, 1.0f) * full));
  };
  for (int32_t y = 0; y < frame.world.height; ++y) {
    const uint8_t* row = rowOf(frame, y);
    for (int32_t x = 0; x < frame.world.width; ++x) {
      uint16_t* d = image->samples.data() + (size_t(y) * size_t(image->width) + size_t(x)) * 4;
      switch (frame.layout) {
        case kSHLayoutARGB8:
        case kSHLayoutBGRA8: {
          Order o = frame.layout == kSHLayoutARGB8 ? kARGB : kBGRA;
          const uint8_t* p = row + size_t(x) * 4;
          int c[4] = {o.r, o.g, o.b, o.a};
          // For 16-bit images bytes widen by 257, so 255 becomes 65535 and 128 becomes 32896; the
          // Order entries pick each channel's byte.
          for (int k = 0; k < 4; ++k) d[k] = image->bits == 8 ? p[c[k]] : uint16_t(p[c[k]] * 257);
          break;
        }
        case kSHLayoutARGBFloat:
        case kSHLayoutPProARGBFloat:
        case kSHLayoutBGRAFloat: {
          Order o = frame.layout == kSHLayoutBGRAFloat ? kBGRA : kARGB;
          const float* p = reinterpret_cast<const float*>(row) + size_t(x) * 4;
          store(d, p[o.r], p[o.g], p[o.b], p[o.a]);
          break;
        }
        case kSHLayoutVUYA8: {
          const uint8_t* p = row + size_t(x) * 4;
          float r, g, b;
          // Strips the byte offsets first: Y at 16 with chroma at 128 gives zero luma and chroma,
          // which is black.
          yCbCrToRgb((p[2] - 16) / 255.0f, (p[1] - 128) / 255.0f, (p[0] - 128) / 255.0f, &r, &g, &b);
          store(d, r, g, b, p[3] / 255.0f);
          break;
        }
        case kSHLayoutVUYAFloat: {
          const float* p = reinterpret_cast<const float*>(row) + size_t(x) * 4;
          float r, g, b;
          // Float Y'CbCr holds offset-free values already, so they pass straight to the
          // conversion.
          yCbCrToRgb(p[2], p[1], p[0], &r, &g, &b);
          store(d, r, g, b, p[3]);
          break;
        }
        default:
          break;
      }
    }
  }
}

void SHMakeTestImage(int32_t width, int32_t height, int32_t bits, int32_t frame_index, SHImage* image) {
  image->width = width;
  image->height = height;
  image->bits = bits == 16 ? 16 : 8;
  const float full = image->bits == 16 ? 65535.0f : 255.0f;
  image->samples.assign(size_t(width) * size_t(height) * 4, 0);
  // The disc's centre moves 5% of the width per frame and repeats every 10 frames, from a quarter
  // of the width at frame 0 to 0.7 at frame 9; negative indices leave negative remainders and move
  // it further left.
  const float cx = width * (0.25f + 0.05f * float(frame_index % 10));
  const float cy = height * 0.5f;
  const float radius = height * 0.22f;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // u and v run from 0 to 1 across the picture; a one-pixel dimension pins them to 0 instead
      // of dividing by zero.
      float u = width > 1 ? float(x) / float(width - 1) : 0.0f;
      float v = height > 1 ? float(y) / float(height - 1) : 0.0f;
      float r = u, g = 0.5f * (1.0f - v) + 0.25f * u, b = v;
      // floor(u x 8) reaches 8 only at u = 1, so min keeps the last step at 7/7, white, giving
      // eight steps in the bottom fifth.
      if (v > 0.8f) r = g = b = std::min(std::floor(u * 8.0f), 7.0f) / 7.0f;  // grey wedge
      float dx = float(x) - cx, dy = float(y) - cy;
      if (dx * dx + dy * dy < radius * radius) r = 0.9f, g = 0.55f, b = 0.35f;  // skin-like disc
      float edge = std::min({u, 1.0f - u, v, 1.0f - v});
      // Alpha is 0 on the border and reaches 1 at 5% in from the nearest edge, where edge x 20 =
      // 1.
      float a = std::clamp(edge * 20.0f, 0.0f, 1.0f);
      uint16_t* d = image->samples.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      // r, g, b and a all stay within [0,1], so no clamp is needed before scaling.
      d[0] = uint16_t(std::lround(r * full));
      d[1] = uint16_t(std::lround(g * full));
      d[2] = uint16_t(std::lround(b * full));
      d[3] = uint16_t(std::lround(a * full));
    }
  }
}
