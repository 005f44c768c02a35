// TIFF pictures read through libtiff (tiled ones and those of floating-point
// samples): the bytes as a file. A picture read has a size within the
// reader's limits and every pixel's bytes; a refusal gives no pixels and says
// why.
#include <cstdint>

#include "media/tiff_still.h"

namespace {

// Pictures past this many pixels are a question of memory, not of reading.
constexpr uint64_t kMaxPixels = uint64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0;
  const char* why = nullptr;
  const QVMediaErr err =
      media::ReadTiffStillBytes(data, size, kMaxPixels, &pixels, &width, &height, &rowBytes, &why);
  if (err != QVMediaErr_NoErr) {
    if (pixels != nullptr || why == nullptr || (err != QVMediaErr_InsufficientMemory && *why == '\0'))
      __builtin_trap();
    return 0;
  }
  if (!pixels || width == 0 || height == 0 || width > 32768 || height > 32768 ||
      uint64_t(width) * height > kMaxPixels || rowBytes != width * 4)
    __builtin_trap();
  // Every byte is written: reading them all lets the sanitizers see any that is not.
  uint32_t sum = 0;
  for (size_t i = 0; i < size_t(rowBytes) * height; ++i) sum += pixels[i];
  delete[] pixels;
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
