// Planar float R, G, B frames into the encoders' pictures: Y'CbCr of 8 or
// 10 bits, 4:2:2 or 4:2:0, video or full range, with the Rec. 601 or
// Rec. 709 matrix; or packed 8-bit R, G, B. Each code is the nearest to the
// standard conversion of the samples:
//   every sample clamped to 0..1 first, NaN taken as 0
//   Y' = Kr R + Kg G + Kb B
//   Pb = (B - Y') / (2 (1 - Kb))        Pr = (R - Y') / (2 (1 - Kr))
//   Y = black + (white - black) Y'      Cb, Cr = centre + span Pb, Pr
// where, at n bits, video range has black 16 x 2^(n-8), white 235 x 2^(n-8),
// centre 128 x 2^(n-8) and span 224 x 2^(n-8), and full range (JPEG) black
// 0, white and span 2^n - 1 and centre 2^(n-1). A chroma sample is the one
// of the mean of the clamped R, G, B of the pixels it covers: a pair across
// (4:2:2), or that pair and the one below it (4:2:0). Packed R, G, B codes
// are (2^8 - 1) x the clamped sample.
//
// Rounding: each code is worked out in single precision as
//   offset + cR x R + cG x G + cB x B   (offset = black or centre, plus 1/2)
// in that order, R, G and B being the samples (luma, packed) or their sums
// over the pixels a chroma sample covers (the mean's 1/2 or 1/4 folded into
// cR, cG and cB), then truncated (the sum is never below 1/2) and clamped
// to 2^n - 1 (full-range chroma reaches 2^n - 1/2 + 1/2). The sum lies
// within about 1/5,000 of a code of the exact value, so a code differs from
// the nearest only for a value that close to a half. Grey levels k / 255
// give the codes 8-bit pixels of level k give. The lanes of four pixels
// (pixel_vector.h) and plain floats give the same bits, and a pixel's codes
// do not depend on the rows converted with it.
#include "media/yuv_from_planes.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/pixel_vector.h"
#include "media/ffmpeg_frames.h"
#include "media/yuv_levels.h"

namespace media {

namespace {

struct PictureLayout {
  AVPixelFormat format;
  int bits;
  int chromaRows;  // rows a chroma sample covers: 1 (4:2:2) or 2 (4:2:0); 0 for packed R, G, B
  bool fullRange;  // the JPEG formats: full range whatever the picture says
};

const PictureLayout kLayouts[] = {
    {AV_PIX_FMT_YUV420P, 8, 2, false},    {AV_PIX_FMT_YUV422P, 8, 1, false},  {AV_PIX_FMT_YUVJ420P, 8, 2, true},
    {AV_PIX_FMT_YUVJ422P, 8, 1, true},    {AV_PIX_FMT_YUV420P10LE, 10, 2, false},
    {AV_PIX_FMT_YUV422P10LE, 10, 1, false}, {AV_PIX_FMT_RGB24, 8, 0, true},
};

const PictureLayout* LayoutOf(const AVFrame* picture) {
  for (const PictureLayout& l : kLayouts)
    if (l.format == picture->format) return &l;
  return nullptr;
}

// One code's offset and the weights of R, G and B.
struct Weights {
  FBPixelFloatVector offset, r, g, b;
};

struct Coefficients {
  Weights luma, cb, cr;  // chroma weights apply to the sums over the pixels a sample covers
  int32_t top;
};

Weights MakeWeights(double offset, double r, double g, double b) {
  return {vSet(float(offset + 0.5)), vSet(float(r)), vSet(float(g)), vSet(float(b))};
}

Coefficients CoefficientsFor(const PictureLayout& layout, bool fullRange, bool rec709) {
  const YUVLevels l = YUVLevelsFor(layout.bits, fullRange, rec709);
  const double y = l.white - l.black;
  // The chroma weights take the sum of 2 (4:2:2) or 4 (4:2:0) samples.
  const double mean = layout.chromaRows == 2 ? 0.25 : 0.5;
  const double u = l.span * mean / (2.0 * (1.0 - l.kb)), v = l.span * mean / (2.0 * (1.0 - l.kr));
  Coefficients c;
  c.luma = MakeWeights(l.black, y * l.kr, y * l.kg, y * l.kb);
  c.cb = MakeWeights(l.centre, -u * l.kr, -u * l.kg, u * (1.0 - l.kb));
  c.cr = MakeWeights(l.centre, v * (1.0 - l.kr), -v * l.kg, -v * l.kb);
  c.top = (1 << layout.bits) - 1;
  return c;
}

FBPixelFloatVector Clamped(const float* p) { return vMin(vMax(vLoad(p), vSet(0.0f)), vSet(1.0f)); }

// Four codes from four lanes of R, G, B.
void Codes(const Weights& w, FBPixelFloatVector r, FBPixelFloatVector g, FBPixelFloatVector b, int32_t out[4]) {
  vTruncate(w.offset + w.r * r + w.g * g + w.b * b, out);
}

// Eight pixels of one row, clamped.
struct Eight {
  FBPixelFloatVector r[2], g[2], b[2];
};

// The eight pixels from x on; past `count` (the row's end) the last one
// again, so that a last pixel without its pair pairs with itself.
Eight LoadEight(const float* const rgb[3], uint32_t x, uint32_t count) {
  if (count < 8) {
    float pad[3][8];
    const float* padded[3];
    for (int k = 0; k < 3; ++k) {
      for (uint32_t i = 0; i < 8; ++i) pad[k][i] = rgb[k][x + std::min(i, count - 1)];
      padded[k] = pad[k];
    }
    return LoadEight(padded, 0, 8);
  }
  Eight e;
  for (int h = 0; h < 2; ++h) {
    e.r[h] = Clamped(rgb[0] + x + 4 * h);
    e.g[h] = Clamped(rgb[1] + x + 4 * h);
    e.b[h] = Clamped(rgb[2] + x + 4 * h);
  }
  return e;
}

template <class Sample>
void Put(Sample* to, const int32_t* codes, uint32_t count, int32_t top) {
  for (uint32_t i = 0; i < count; ++i) {
    Sample v = Sample(std::min(codes[i], top));
    if constexpr (sizeof(Sample) == 2 && std::endian::native == std::endian::big) v = Sample(v << 8 | v >> 8);
    to[i] = v;
  }
}

const float* PlaneRow(const float* plane, size_t rowBytes, int row) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(plane) + size_t(row) * rowBytes);
}

template <class Sample>
Sample* RowOf(AVFrame* f, int plane, int row) {
  return reinterpret_cast<Sample*>(f->data[plane] + ptrdiff_t(row) * f->linesize[plane]);
}

// Rows [first, end) into Y'CbCr, a chroma row at a time.
template <class Sample>
void YUVRows(const float* const planes[3], size_t rowBytes, int first, int end, const PictureLayout& layout,
             const Coefficients& c, AVFrame* f) {
  const uint32_t width = uint32_t(f->width);
  const int step = layout.chromaRows;
  for (int y = first; y < end; y += step) {
    // A last row without its pair below (an odd height) pairs with itself.
    const int below = std::min(y + step - 1, end - 1);
    const float* rows[2][3];
    for (int k = 0; k < 3; ++k) {
      rows[0][k] = PlaneRow(planes[k], rowBytes, y);
      rows[1][k] = PlaneRow(planes[k], rowBytes, below);
    }
    Sample* luma[2] = {RowOf<Sample>(f, 0, y), RowOf<Sample>(f, 0, below)};
    const int chromaRow = y / step;
    Sample* cb = RowOf<Sample>(f, 1, chromaRow);
    Sample* cr = RowOf<Sample>(f, 2, chromaRow);
    for (uint32_t x = 0; x < width; x += 8) {
      const uint32_t count = std::min(width - x, 8u);
      // One row's luma goes out, and its horizontal pair sums come back.
      const auto rowPairs = [&](int j, FBPixelFloatVector out[3]) {
        const Eight e = LoadEight(rows[j], x, count);
        int32_t codes[8];
        Codes(c.luma, e.r[0], e.g[0], e.b[0], codes);
        Codes(c.luma, e.r[1], e.g[1], e.b[1], codes + 4);
        if (j == 0 || below != y) Put(luma[j] + x, codes, count, c.top);
        out[0] = vPairSums(e.r[0], e.r[1]);
        out[1] = vPairSums(e.g[0], e.g[1]);
        out[2] = vPairSums(e.b[0], e.b[1]);
      };
      FBPixelFloatVector sum[3];
      rowPairs(0, sum);
      if (step == 2) {
        FBPixelFloatVector second[3];
        rowPairs(1, second);
        for (int k = 0; k < 3; ++k) sum[k] = sum[k] + second[k];
      }
      int32_t codes[4];
      const uint32_t pairs = (count + 1) / 2;
      Codes(c.cb, sum[0], sum[1], sum[2], codes);
      Put(cb + x / 2, codes, pairs, c.top);
      Codes(c.cr, sum[0], sum[1], sum[2], codes);
      Put(cr + x / 2, codes, pairs, c.top);
    }
  }
}

// Rows [first, end) into packed 8-bit R, G, B.
void RGBRows(const float* const planes[3], size_t rowBytes, int first, int end, AVFrame* f) {
  const uint32_t width = uint32_t(f->width);
  const Weights w[3] = {MakeWeights(0, 255, 0, 0), MakeWeights(0, 0, 255, 0), MakeWeights(0, 0, 0, 255)};
  for (int y = first; y < end; ++y) {
    const float* row[3];
    for (int k = 0; k < 3; ++k) row[k] = PlaneRow(planes[k], rowBytes, y);
    uint8_t* out = RowOf<uint8_t>(f, 0, y);
    for (uint32_t x = 0; x < width; x += 8) {
      const uint32_t count = std::min(width - x, 8u);
      const Eight e = LoadEight(row, x, count);
      int32_t codes[3][8];
      for (int k = 0; k < 3; ++k)
        for (int h = 0; h < 2; ++h) Codes(w[k], e.r[h], e.g[h], e.b[h], codes[k] + 4 * h);
      for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) out[3 * (x + i) + k] = uint8_t(std::min(codes[k][i], 255));
    }
  }
}

}  // namespace

bool YUVFromPlanesMakes(const AVFrame* picture) { return picture && LayoutOf(picture); }

bool YUVFromPlanesRows(const float* const planes[3], size_t rowBytes, int first, int end, AVFrame* picture) {
  const PictureLayout* layout = picture ? LayoutOf(picture) : nullptr;
  if (!layout || first < 0 || end > picture->height || picture->width <= 0) return false;
  if (layout->chromaRows == 0) {
    RGBRows(planes, rowBytes, first, end, picture);
    return true;
  }
  // A 4:2:0 chroma row is made from its two rows together.
  if (layout->chromaRows == 2 && first % 2 != 0) return false;
  const Coefficients c =
      CoefficientsFor(*layout, layout->fullRange || FrameTaggedFullRange(picture), FrameTaggedRec709(picture));
  if (layout->bits > 8)
    YUVRows<uint16_t>(planes, rowBytes, first, end, *layout, c, picture);
  else
    YUVRows<uint8_t>(planes, rowBytes, first, end, *layout, c, picture);
  return true;
}

}  // namespace media
