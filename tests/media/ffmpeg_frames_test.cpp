// Decoded frames into 'BGRA' pixels: those converted through libswscale (the
// layouts our own tables do not take, and frames scaled) land in the
// caller's pixels and nowhere past them, and tags no list names read as none.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "media/ffmpeg_frames.h"

namespace {

// An RGB frame of the size, every pixel (x * 8, y * 8, 200).
AVFrame* MakeRGBFrame(int width, int height, AVPixelFormat format) {
  AVFrame* f = av_frame_alloc();
  f->format = format;
  f->width = width;
  f->height = height;
  if (av_frame_get_buffer(f, 0) < 0) {
    av_frame_free(&f);
    return nullptr;
  }
  const bool bgr = format == AV_PIX_FMT_BGR24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = f->data[0] + y * f->linesize[0] + x * 3;
      p[bgr ? 2 : 0] = uint8_t(x * 8);
      p[1] = uint8_t(y * 8);
      p[bgr ? 0 : 2] = 200;
    }
  return f;
}

}  // namespace

// Small pictures as stills and movies bring them (RGB and BGR at 8 x 8 and
// 16 x 16, as PNG and BMP decode, and one scaled): the converter's writes
// stay within the rows given, the guard bytes after them untouched.
TEST(FFmpegFrames, ScaledAndConvertedFramesStayInTheirPixels) {
  struct Case {
    int width, height;
    AVPixelFormat format;
    uint32_t toWidth, toHeight;
  };
  const Case cases[] = {{8, 8, AV_PIX_FMT_BGR24, 8, 8},
                        {16, 16, AV_PIX_FMT_RGB24, 16, 16},
                        {13, 7, AV_PIX_FMT_RGB24, 13, 7},
                        {32, 16, AV_PIX_FMT_RGB24, 9, 5}};
  constexpr size_t kGuard = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight);
    AVFrame* frame = MakeRGBFrame(c.width, c.height, c.format);
    ASSERT_NE(frame, nullptr);
    const uint32_t rowBytes = c.toWidth * 4;
    std::vector<uint8_t> pixels(size_t(rowBytes) * c.toHeight + kGuard, 0xA5);
    SwsContext* context = nullptr;
    ASSERT_TRUE(media::ConvertFrameToBGRA(&context, frame, pixels.data(), rowBytes, c.toWidth, c.toHeight));
    for (size_t i = size_t(rowBytes) * c.toHeight; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xA5) << "byte " << i;
    if (c.toWidth == uint32_t(c.width)) {
      // Unscaled: each pixel as it was, opaque (the value B << 24 | G << 16 |
      // R << 8 | A lies as A, R, G, B on a little-endian machine).
      const uint8_t* last = pixels.data() + size_t(c.toHeight - 1) * rowBytes + size_t(c.toWidth - 1) * 4;
      EXPECT_EQ(last[0], 255);
      EXPECT_NEAR(last[1], (c.width - 1) * 8, 1);
      EXPECT_NEAR(last[2], (c.height - 1) * 8, 1);
      EXPECT_NEAR(last[3], 200, 1);
    }
    sws_freeContext(context);
    av_frame_free(&frame);
  }
}

// A file may tag its pictures with a matrix or range number no list of
// FFmpeg's names; it passes the number on. Such a frame converts as an
// untagged one, by our own tables and through libswscale (a scaled one).
TEST(FFmpegFrames, TagsNoListNamesReadAsUntagged) {
  struct Case {
    const char* what;
    int matrix, range;
  };
  const Case cases[] = {{"matrix 59", 59, AVCOL_RANGE_UNSPECIFIED},
                        {"range 7", AVCOL_SPC_UNSPECIFIED, 7},
                        {"both past every list", 0x7FFFFFFF, -5}};
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 10;
  frame->height = 6;
  ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < (plane ? 3 : 6); ++y)
      for (int x = 0; x < (plane ? 5 : 10); ++x)
        frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(40 + 17 * x + 29 * y + 60 * plane);
  auto convert = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * 4 * height);
    SwsContext* context = nullptr;
    EXPECT_TRUE(media::ConvertFrameToBGRA(&context, frame, pixels.data(), width * 4, width, height));
    sws_freeContext(context);
    return pixels;
  };
  frame->colorspace = AVCOL_SPC_UNSPECIFIED;
  frame->color_range = AVCOL_RANGE_UNSPECIFIED;
  const std::vector<uint8_t> untagged = convert(10, 6), untaggedScaled = convert(5, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(&frame->colorspace, &c.matrix, sizeof c.matrix);
    std::memcpy(&frame->color_range, &c.range, sizeof c.range);
    EXPECT_FALSE(media::FrameTaggedRec709(frame));
    EXPECT_FALSE(media::FrameTaggedFullRange(frame));
    EXPECT_EQ(convert(10, 6), untagged);
    EXPECT_EQ(convert(5, 3), untaggedScaled);
  }
  av_frame_free(&frame);
}
