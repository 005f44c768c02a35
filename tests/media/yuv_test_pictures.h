// Pictures in FFmpeg's frames for the Y'CbCr converters' tests.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

struct AVFrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;

// A picture of the layout, size and colour tags with its buffers made
// (their bytes as they come); null when they cannot be made.
inline AVFramePtr NewTestPicture(AVPixelFormat format, int width, int height, AVColorRange range,
                                 AVColorSpace matrix) {
  AVFramePtr f(av_frame_alloc());
  if (!f) return nullptr;
  f->format = format;
  f->width = width;
  f->height = height;
  f->color_range = range;
  f->colorspace = matrix;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  return f;
}
