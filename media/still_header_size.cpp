// The picture size in a PNG's or a JPEG's header (see still_header_size.h).
#include "media/still_header_size.h"

#include <cstring>

namespace media {

namespace {

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// 8-byte signature, then the IHDR chunk: length 13, "IHDR", width, height.
bool PngSize(const uint8_t* b, size_t size, uint32_t* width, uint32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24 || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  *width = Big32(b + 16);
  *height = Big32(b + 20);
  return true;
}

// FF D8, then segments FF xx: the markers without a length (RSTn, TEM,
// fill bytes FF) are stepped over; the others carry a 16-bit length that
// counts itself.
bool JpegSize(const uint8_t* b, size_t size, uint32_t* width, uint32_t* height) {
  if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= size) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image, or a scan before any frame
    const uint32_t length = Big16(b + at + 2);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > size) return false;
      *height = Big16(b + at + 5);
      *width = Big16(b + at + 7);
      return true;
    }
    at += 2 + size_t(length);
  }
  return false;
}

}  // namespace

bool StillHeaderSize(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height) {
  return PngSize(bytes, size, width, height) || JpegSize(bytes, size, width, height);
}

}  // namespace media
