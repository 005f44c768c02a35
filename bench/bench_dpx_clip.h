// A 10-bit DPX clip written once for the benchmarks that play or read one:
// frames NAME.0001.dpx and on in a folder, each a ramp whose third channel
// moves with the frame when asked, so that no two frames are alike.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_status.h"
#include "core/frame_buffer.h"
#include "media/dpx_header.h"

// The first frame's path.
inline std::string BenchWriteDPXClip(const std::string& folder, const char* name, int frames, uint32_t width,
                                     uint32_t height, bool moving) {
  FBFrameStruct* f = nullptr;
  BenchRequire(FBCreateRGBFrameBuffer(width, height, &f, kFBPixFormatFloatRGBA), "FBCreateRGBFrameBuffer");
  DPXHeaderInfo info{};
  info.width = width;
  info.height = height;
  info.elementCount = 1;
  info.frameRate = 24;
  DPXWriteParams params{10, 50, 0, 1.0f, false, 1023, 0};
  for (int i = 1; i <= frames; ++i) {
    if (i == 1 || moving)
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t step = moving ? 17 * uint32_t(i) : 0;
          float v[4] = {float(x) / float(width), float(y) / float(height), float((x + y + step) % 256) / 255.0f, 1.0f};
          std::memcpy(f->baseAddr + size_t(y) * f->rowBytes + size_t(x) * 16, v, 16);
        }
    char file[256];
    std::snprintf(file, sizeof file, "%s.%04d.dpx", name, i);
    BenchRequire(DPXCreateFile(folder.c_str(), file, &info, f, &params), "DPXCreateFile");
  }
  FBDisposeFrameBuffer(f);
  return folder + "/" + name + ".0001.dpx";
}
