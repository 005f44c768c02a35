// Float planes into the encoders' pictures. Every code must be the nearest
// to the standard conversion worked out here in double precision, over
// every layout, range and matrix the writer uses, at sizes around the eight
// pixels converted together and with odd widths and heights (a last pixel
// or row without its pair), from samples at the ends of their range, beyond
// it, infinite and NaN. A lane that takes another pixel's sample, a chroma
// sample of the wrong pixels, a wrong weight or a missed clamp shows as a
// code that differs. Rows converted in bands give the whole frame's bytes.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/yuv_from_planes.h"
#include "yuv_test_pictures.h"

namespace {

using FramePtr = AVFramePtr;

// A picture whose every byte is 0xA5 until written.
FramePtr Picture(AVPixelFormat format, int width, int height, AVColorRange range, AVColorSpace matrix) {
  FramePtr f = NewTestPicture(format, width, height, range, matrix);
  for (int p = 0; f && p < 4 && f->buf[p]; ++p) std::fill_n(f->buf[p]->data, f->buf[p]->size, uint8_t(0xA5));
  return f;
}

// R, G, B planes of floats with a stride wider than the row.
struct Planes {
  int width = 0, height = 0, stride = 0;  // stride in floats
  std::vector<float> samples[3];
  float At(int k, int x, int y) const { return samples[k][size_t(y) * size_t(stride) + size_t(x)]; }
  const float* Plane(int k) const { return samples[k].data(); }
};

// One in four samples is awkward: 0, 1, levels k / 255, just outside the
// range, far outside it, infinite or NaN.
Planes RandomPlanes(int width, int height, std::mt19937& random) {
  Planes p;
  p.width = width;
  p.height = height;
  p.stride = width + 3;
  const float awkward[] = {0.0f,  1.0f,        128.0f / 255.0f, 16.0f / 255.0f, 235.0f / 255.0f, -0.001f,
                           1.001f, -5.0f,      7.0f,            INFINITY,       -INFINITY,       std::nanf("")};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 4 * int(std::size(awkward)) - 1);
  for (auto& plane : p.samples) {
    plane.resize(size_t(p.stride) * size_t(height));
    for (float& v : plane) {
      const int k = pick(random);
      v = k < int(std::size(awkward)) ? awkward[k] : unit(random);
    }
  }
  return p;
}

struct Layout {
  AVPixelFormat format;
  int bits, shiftX, shiftY;
  bool fullRange, rgb;
};

const Layout kLayouts[] = {
    {AV_PIX_FMT_YUV420P, 8, 1, 1, false, false},    {AV_PIX_FMT_YUV422P, 8, 1, 0, false, false},
    {AV_PIX_FMT_YUVJ420P, 8, 1, 1, true, false},    {AV_PIX_FMT_YUVJ422P, 8, 1, 0, true, false},
    {AV_PIX_FMT_YUV420P10LE, 10, 1, 1, false, false}, {AV_PIX_FMT_YUV422P10LE, 10, 1, 0, false, false},
    {AV_PIX_FMT_RGB24, 8, 0, 0, true, true},
};

double Clamp(float v) { return v >= 0.0f ? (v <= 1.0f ? double(v) : 1.0) : 0.0; }  // NaN goes to 0

// The code of an exact value, rounded half up and clamped; `near` is set
// when the value lies so close to a half that single precision may round
// it either way.
int Nearest(double v, int top, bool* near) {
  const double fraction = v - std::floor(v);
  *near = std::abs(fraction - 0.5) < 1e-3;
  return std::clamp(int(std::floor(v + 0.5)), 0, top);
}

struct Expected {
  int code;
  bool near;
};

// The standard conversion of the picture's sample (plane, x, y).
Expected Reference(const Planes& p, const Layout& l, bool full, bool rec709, int plane, int x, int y) {
  const int top = (1 << l.bits) - 1;
  bool near = false;
  if (l.rgb) return {Nearest(255.0 * Clamp(p.At(plane, x, y)), 255, &near), near};
  const double scale = double(1 << (l.bits - 8));
  const double black = full ? 0.0 : 16.0 * scale, white = full ? top : 235.0 * scale;
  const double centre = 128.0 * scale, span = full ? top : 224.0 * scale;
  const double kr = rec709 ? 0.2126 : 0.299, kb = rec709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
  if (plane == 0) {
    const double luma = kr * Clamp(p.At(0, x, y)) + kg * Clamp(p.At(1, x, y)) + kb * Clamp(p.At(2, x, y));
    const int code = Nearest(black + (white - black) * luma, top, &near);
    return {code, near};
  }
  // The mean of the pixels the chroma sample covers; a last pixel or row
  // without its pair stands in for it.
  double rgb[3] = {0, 0, 0};
  const int across = 1 << l.shiftX, down = 1 << l.shiftY;
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const int px = std::min((x << l.shiftX) + i, p.width - 1), py = std::min((y << l.shiftY) + j, p.height - 1);
      for (int k = 0; k < 3; ++k) rgb[k] += Clamp(p.At(k, px, py)) / (across * down);
    }
  const double luma = kr * rgb[0] + kg * rgb[1] + kb * rgb[2];
  const double chroma = plane == 1 ? (rgb[2] - luma) / (2.0 * (1.0 - kb)) : (rgb[0] - luma) / (2.0 * (1.0 - kr));
  return {Nearest(centre + span * chroma, top, &near), near};
}

int CodeAt(const AVFrame* f, const Layout& l, int plane, int x, int y) {
  if (l.rgb) return f->data[0][ptrdiff_t(y) * f->linesize[0] + 3 * x + plane];
  const uint8_t* row = f->data[plane] + ptrdiff_t(y) * f->linesize[plane];
  return l.bits > 8 ? int(row[2 * x] | row[2 * x + 1] << 8) : int(row[x]);
}

bool Convert(const Planes& p, int first, int end, AVFrame* f) {
  const float* planes[3] = {p.Plane(0), p.Plane(1), p.Plane(2)};
  return media::YUVFromPlanesRows(planes, size_t(p.stride) * sizeof(float), first, end, f);
}

// Every sample of the picture's planes (and only them: not the padding).
std::vector<int> Codes(const AVFrame* f, const Layout& l) {
  std::vector<int> codes;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane && !l.rgb ? AV_CEIL_RSHIFT(f->width, l.shiftX) : f->width;
    const int h = plane && !l.rgb ? AV_CEIL_RSHIFT(f->height, l.shiftY) : f->height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) codes.push_back(CodeAt(f, l, plane, x, y));
  }
  return codes;
}

TEST(YUVFromPlanes, EveryCodeIsTheNearestToTheStandardConversion) {
  const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {7, 2}, {8, 4}, {9, 5}, {15, 2}, {16, 6}, {17, 7}, {66, 4}};
  std::mt19937 random(28);
  int near = 0, samples = 0;
  for (const Layout& l : kLayouts)
    for (AVColorRange range : {AVCOL_RANGE_MPEG, AVCOL_RANGE_JPEG})
      for (AVColorSpace matrix : {AVCOL_SPC_BT709, AVCOL_SPC_BT470BG})
        for (const auto& size : sizes) {
          const int width = size[0], height = size[1];
          const std::string what = std::string(av_get_pix_fmt_name(l.format)) + " " + av_color_range_name(range) +
                                   " " + av_color_space_name(matrix) + " " + std::to_string(width) + "x" +
                                   std::to_string(height);
          const Planes p = RandomPlanes(width, height, random);
          FramePtr f = Picture(l.format, width, height, range, matrix);
          ASSERT_TRUE(f) << what;
          ASSERT_TRUE(media::YUVFromPlanesMakes(f.get())) << what;
          ASSERT_TRUE(Convert(p, 0, height, f.get())) << what;
          const bool full = l.fullRange || range == AVCOL_RANGE_JPEG;
          for (int plane = 0; plane < 3; ++plane) {
            const int w = plane && !l.rgb ? AV_CEIL_RSHIFT(width, l.shiftX) : width;
            const int h = plane && !l.rgb ? AV_CEIL_RSHIFT(height, l.shiftY) : height;
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) {
                const Expected want = Reference(p, l, full, matrix == AVCOL_SPC_BT709, plane, x, y);
                const int got = CodeAt(f.get(), l, plane, x, y);
                ++samples;
                if (want.near) {
                  ++near;
                  EXPECT_LE(std::abs(got - want.code), 1) << what << " plane " << plane << " at " << x << "," << y;
                } else {
                  EXPECT_EQ(got, want.code) << what << " plane " << plane << " at " << x << "," << y;
                }
              }
          }
        }
  EXPECT_LE(near * 20, samples) << "values this close to a half are rare";
}

TEST(YUVFromPlanes, GreyLevelsCodeAsEightBitLevelsWithCentredChroma) {
  // A flat frame of level k / 255 gives luma black + (white - black) k /
  // 255 rounded, and chroma exactly at the centre, for every k.
  for (const Layout& l : kLayouts) {
    const int top = (1 << l.bits) - 1, scale = 1 << (l.bits - 8);
    const double black = l.fullRange ? 0 : 16.0 * scale, white = l.fullRange ? top : 235.0 * scale;
    for (int k = 0; k < 256; ++k) {
      Planes p;
      p.width = 10;
      p.height = 4;
      p.stride = 10;
      for (auto& plane : p.samples) plane.assign(40, float(k) / 255.0f);
      FramePtr f = Picture(l.format, 10, 4, l.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
      ASSERT_TRUE(Convert(p, 0, 4, f.get()));
      const int want = l.rgb ? k : int(std::lround(black + (white - black) * k / 255.0));
      EXPECT_EQ(CodeAt(f.get(), l, 0, 9, 3), want) << av_get_pix_fmt_name(l.format) << " level " << k;
      if (!l.rgb) {
        const std::string what = std::string(av_get_pix_fmt_name(l.format)) + " level " + std::to_string(k);
        EXPECT_EQ(CodeAt(f.get(), l, 1, 4, 1 >> l.shiftY), 128 * scale) << what;
        EXPECT_EQ(CodeAt(f.get(), l, 2, 0, 0), 128 * scale) << what;
      }
    }
  }
}

TEST(YUVFromPlanes, RowsInBandsGiveTheWholeFramesBytes) {
  std::mt19937 random(7);
  const int width = 37, height = 22;
  const Planes p = RandomPlanes(width, height, random);
  for (const Layout& l : kLayouts) {
    FramePtr whole = Picture(l.format, width, height, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
    FramePtr banded = Picture(l.format, width, height, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
    ASSERT_TRUE(Convert(p, 0, height, whole.get()));
    // Bands of 2, 6, 8 and 6 rows, last first.
    const int cuts[] = {0, 2, 8, 16, 22};
    for (int b = int(std::size(cuts)) - 2; b >= 0; --b) ASSERT_TRUE(Convert(p, cuts[b], cuts[b + 1], banded.get()));
    EXPECT_EQ(Codes(whole.get(), l), Codes(banded.get(), l)) << av_get_pix_fmt_name(l.format);
  }
}

TEST(YUVFromPlanes, RefusesOtherLayoutsAndRowsItCannotMake) {
  std::mt19937 random(3);
  const Planes p = RandomPlanes(8, 8, random);
  FramePtr other = Picture(AV_PIX_FMT_YUV444P, 8, 8, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
  EXPECT_FALSE(media::YUVFromPlanesMakes(other.get()));
  EXPECT_FALSE(Convert(p, 0, 8, other.get()));
  FramePtr f = Picture(AV_PIX_FMT_YUV420P, 8, 8, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
  const std::vector<int> before = Codes(f.get(), kLayouts[0]);
  EXPECT_FALSE(Convert(p, 1, 8, f.get())) << "a 4:2:0 chroma row needs both its rows";
  EXPECT_FALSE(Convert(p, 0, 9, f.get())) << "rows past the picture";
  EXPECT_FALSE(Convert(p, -2, 4, f.get())) << "rows before the picture";
  EXPECT_EQ(Codes(f.get(), kLayouts[0]), before) << "nothing is written when the rows are refused";
}

}  // namespace
