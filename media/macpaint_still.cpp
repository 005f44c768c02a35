// MacPaint pictures, read by our own code.
//
// The file is a 512-byte header and then the picture, 720 rows of 576
// pixels, one bit a pixel, the first pixel in the high bit, 1 black and 0
// white: 72 bytes a row, 51,840 bytes in all, packed with PackBits. The
// header is a big-endian version word (0, 2 or 3), the 38 fill patterns of
// 8 bytes each and 204 bytes of padding; none of it changes the picture.
//
// PackBits: a count byte n, then
//   0..127      n + 1 bytes as they stand;
//   129..255    the next byte 257 - n times;
//   128         nothing (a filler).
// Writers pack row by row, but a run that goes on into the next row is read
// as the rows' bytes in order. Packed bytes past the picture's last row are
// left unread; a picture whose packed bytes end before its last row is
// damaged.
//
// A file copied from another system may come in a 128-byte MacBinary
// wrapper: byte 0 zero, byte 1 the name's length (1 to 63), the file type
// "PNTG" at 65, bytes 74 and 82 zero, the data fork's length big-endian at
// 83. The data fork then starts at byte 128.
#include "media/still_formats.h"

#include <cstring>
#include <memory>
#include <new>

namespace media {

namespace {

constexpr size_t kHeaderBytes = 512;
constexpr size_t kWrapperBytes = 128;
constexpr uint32_t kWidth = 576, kHeight = 720;
constexpr size_t kRowBytes = kWidth / 8;
constexpr size_t kPictureBytes = kRowBytes * kHeight;

uint32_t BigU32(const uint8_t* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

}  // namespace

bool MacPaintIsWrapped(const uint8_t* bytes, size_t size) {
  return size >= kWrapperBytes && bytes[0] == 0 && bytes[1] >= 1 && bytes[1] <= 63 &&
         std::memcmp(bytes + 65, "PNTG", 4) == 0 && bytes[74] == 0 && bytes[82] == 0;
}

bool MacPaintVersionKnown(const uint8_t* bytes, size_t size) {
  const size_t start = MacPaintIsWrapped(bytes, size) ? kWrapperBytes : 0;
  if (size < start + 4) return false;
  const uint32_t version = BigU32(bytes + start);
  return version == 0 || version == 2 || version == 3;
}

QVMediaErr ReadMacPaintStill(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                             const char** why) {
  *out = StillPixels{};
  *why = "";
  size_t at = 0, end = size;
  if (MacPaintIsWrapped(bytes, size)) {
    const uint32_t fork = BigU32(bytes + 83);
    if (fork > size - kWrapperBytes) {
      *why = "the MacPaint file's wrapper gives a length past the file's end";
      return QVMediaErr_FileNotFound;
    }
    at = kWrapperBytes;
    end = kWrapperBytes + fork;
  }
  if (end - at < kHeaderBytes) {
    *why = "the MacPaint file is cut short of its header";
    return QVMediaErr_FileNotFound;
  }
  if (uint64_t(kWidth) * kHeight > maxPixels) {
    *why = "the MacPaint picture has more pixels than this reader takes";
    return QVMediaErr_InsufficientMemory;
  }
  at += kHeaderBytes;
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[kPictureBytes]);
  if (!bits) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  size_t filled = 0;
  while (filled < kPictureBytes) {
    if (at >= end) {
      *why = "the MacPaint picture is cut short";
      return QVMediaErr_FileNotFound;
    }
    const uint8_t n = bytes[at++];
    if (n == 128) continue;
    if (n < 128) {
      const size_t count = size_t(n) + 1;
      if (count > end - at) {
        *why = "the MacPaint picture is cut short";
        return QVMediaErr_FileNotFound;
      }
      const size_t take = count < kPictureBytes - filled ? count : kPictureBytes - filled;
      std::memcpy(bits.get() + filled, bytes + at, take);
      filled += take;
      at += count;
    } else {
      if (at >= end) {
        *why = "the MacPaint picture is cut short";
        return QVMediaErr_FileNotFound;
      }
      const size_t count = 257 - size_t(n);
      const size_t take = count < kPictureBytes - filled ? count : kPictureBytes - filled;
      std::memset(bits.get() + filled, bytes[at++], take);
      filled += take;
    }
  }
  uint8_t* pixels = new (std::nothrow) uint8_t[size_t(kWidth) * 4 * kHeight];
  if (!pixels) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  // Black and white are the same bytes in every order of B, G, R; only
  // alpha, the low byte of the 'BGRA' value, differs.
  const uint32_t black = 0x000000FFu, white = 0xFFFFFFFFu;
  for (size_t i = 0; i < kPictureBytes; ++i)
    for (int b = 0; b < 8; ++b) {
      const uint32_t value = (bits[i] >> (7 - b)) & 1 ? black : white;
      std::memcpy(pixels + (i * 8 + size_t(b)) * 4, &value, 4);
    }
  out->pixels = pixels;
  out->width = kWidth;
  out->height = kHeight;
  out->rowBytes = kWidth * 4;
  return QVMediaErr_NoErr;
}

}  // namespace media
