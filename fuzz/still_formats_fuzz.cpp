// Stills read from their bytes outside the image demuxers: the first byte
// picks the reader (MacPaint, QuickTime Image, PDF, arithmetic-coded JPEG),
// the rest is the file.
// A picture read has a size within the limits and every pixel's bytes; a
// refusal gives no pixels and says why.
#include <cstdint>

#include "media/still_formats.h"

namespace {

const media::StillBytesReader kReaders[] = {media::ReadMacPaintStill, media::ReadQuickTimeImage,
                                            media::ReadPdfFirstPage, media::ReadJpegStill};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

// Pictures past this many pixels are a question of memory, not of reading.
constexpr uint64_t kMaxPixels = uint64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  media::StillPixels still;
  const char* why = nullptr;
  const QVMediaErr err = kReaders[data[0] % kReaderCount](data + 1, size - 1, kMaxPixels, &still, &why);
  if (err != QVMediaErr_NoErr) {
    if (still.pixels != nullptr || why == nullptr || *why == '\0') __builtin_trap();
    return 0;
  }
  if (!still.pixels || still.width == 0 || still.height == 0 || still.width > 32768 || still.height > 32768 ||
      uint64_t(still.width) * still.height > kMaxPixels || still.rowBytes != still.width * 4)
    __builtin_trap();
  // Every byte is written: reading them all lets the sanitizers see any that is not.
  uint32_t sum = 0;
  for (size_t i = 0; i < size_t(still.rowBytes) * still.height; ++i) sum += still.pixels[i];
  delete[] still.pixels;
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
