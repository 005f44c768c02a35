// Operations straight on host pixel buffers: the 768-byte table transform and
// the alpha copy, each inline or in row bands over the task pool.
#include "core/frame_buffer.h"
#include "core/task_pool.h"

#include <cstring>

namespace {

// Where a format's alpha lies in each pixel: pixelBytes is the step from one pixel to the next,
// offset the alpha's first byte within the pixel, and bytes its width (1, 2 or 4).
struct AlphaPlace {
  FBPixFormat format;
  uint32_t pixelBytes;
  uint32_t offset;
  uint32_t bytes;
};

// Both the alpha copy and FBReadPixAlpha look formats up here, and the first match is used; a
// format absent from this table gets no alpha copy and reads as false.
const AlphaPlace kAlphaPlaces[] = {
    {kFBPixFormat32ARGB, 4, 3, 1},      {kFBPixFormatYCbCr8, 4, 3, 1},       {kFBPixFormatBGRA, 4, 0, 1},
    {kFBPixFormat16ARGB, 8, 0, 2},      {kFBPixFormatFloatARGB, 16, 0, 4},   {kFBPixFormatYCbCrFloat, 16, 12, 4},
    {kFBPixFormatFloatBGRA, 16, 12, 4},
};

}  // namespace

void FBTransformWithLUTPixWork(void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                               const uint8_t* table, FBPixFormat format) {
  // A null buffer or table leaves the pixels untouched.
  if (!pixels || !table) return;
  int rShift, gShift, bShift;
  // The shifts place each colour's byte within the 32-bit pixel value; any other format returns
  // with nothing changed.
  if (format == kFBPixFormat32ARGB) {
    rShift = 16, gShift = 8, bShift = 0;
  } else if (format == kFBPixFormatBGRA) {
    rShift = 8, gShift = 16, bShift = 24;
  } else {
    return;
  }
  const uint8_t* red = table;
  const uint8_t* green = table + 256;
  const uint8_t* blue = table + 512;
  // Masks the one byte no colour covers, the alpha: shifts 16, 8 and 0 give 0xFF000000, and shifts
  // 8, 16 and 24 give 0x000000FF.
  const uint32_t keep = ~((0xFFu << rShift) | (0xFFu << gShift) | (0xFFu << bShift));
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(pixels) + size_t(y) * rowBytes;
    // Stops at the row's width: the bytes past it may belong to someone else.
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v;
      // memcpy reads the pixel whatever the alignment of the row's address.
      std::memcpy(&v, row + size_t(x) * 4, 4);
      // Example in 32ARGB: 0x80102030 becomes 0x80 | red[0x10] | green[0x20] | blue[0x30], each in
      // its own byte; the alpha 0x80 is kept.
      v = (v & keep) | uint32_t(red[(v >> rShift) & 0xFF]) << rShift |
          uint32_t(green[(v >> gShift) & 0xFF]) << gShift | uint32_t(blue[(v >> bShift) & 0xFF]) << bShift;
      std::memcpy(row + size_t(x) * 4, &v, 4);
    }
  }
}

void FBTransformWithLUTPix(void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                           const uint8_t* table, FBPixFormat format, uint32_t processorCount,
                           VLMPMaster* master) {
  // A count of 0 or 1 runs the whole frame inline on the calling thread; higher counts go to the
  // pool's banded version with master.
  if (processorCount <= 1) return FBTransformWithLUTPixWork(pixels, width, height, rowBytes, table, format);
  VLMPFBTransformWithLUTPix(pixels, width, height, rowBytes, table, format, processorCount, master);
}

void FBTransferPixAlphaToPixAlphaWork(const void* source, uint32_t sourceRowBytes, void* destination,
                                      uint32_t destinationRowBytes, uint32_t width, uint32_t height,
                                      FBPixFormat format) {
  if (!source || !destination) return;
  for (const AlphaPlace& place : kAlphaPlaces) {
    if (place.format != format) continue;
    for (uint32_t y = 0; y < height; ++y) {
      // The same offset is added to both row starts, so each memcpy moves only the alpha bytes and
      // leaves the colour bytes of the destination as they are.
      const uint8_t* s = static_cast<const uint8_t*>(source) + size_t(y) * sourceRowBytes + place.offset;
      uint8_t* d = static_cast<uint8_t*>(destination) + size_t(y) * destinationRowBytes + place.offset;
      for (uint32_t x = 0; x < width; ++x)
        std::memcpy(d + size_t(x) * place.pixelBytes, s + size_t(x) * place.pixelBytes, place.bytes);
    }
    // Stops after the first match, so a format's rows are copied once.
    return;
  }
}

void FBTransferPixAlphaToPixAlpha(const void* source, uint32_t sourceRowBytes, void* destination,
                                  uint32_t destinationRowBytes, uint32_t width, uint32_t height,
                                  FBPixFormat format, uint32_t processorCount, VLMPMaster* master) {
  if (processorCount <= 1)
    return FBTransferPixAlphaToPixAlphaWork(source, sourceRowBytes, destination, destinationRowBytes, width, height,
                                            format);
  VLMPFBTransferPixAlphaToPixAlpha(source, sourceRowBytes, destination, destinationRowBytes, width, height, format,
                                   processorCount, master);
}

bool FBReadPixAlpha(const void* pixels, uint32_t rowBytes, uint32_t width, uint32_t height, FBPixFormat format,
                    float* alpha) {
  if (!pixels || !alpha) return false;
  for (const AlphaPlace& place : kAlphaPlaces) {
    if (place.format != format) continue;
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* s = static_cast<const uint8_t*>(pixels) + size_t(y) * rowBytes + place.offset;
      // The output is packed at width floats a row, whatever rowBytes is, so alpha must hold width
      // × height floats.
      float* out = alpha + size_t(y) * width;
      for (uint32_t x = 0; x < width; ++x, s += place.pixelBytes) {
        float a;
        if (place.bytes == 1) {
          a = float(*s) / 255.0f;
        } else if (place.bytes == 2) {
          uint16_t v;
          std::memcpy(&v, s, 2);
          // Values above 32768 give more than 1 and are clamped below.
          a = float(v) / 32768.0f;  // the 16-bit layout's full scale
        } else {
          // Float alpha is taken as stored; the clamp below brings it into 0 to 1.
          std::memcpy(&a, s, 4);
        }
        // NaN goes to 0 with the clamp's order of tests.
        out[x] = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
      }
    }
    return true;
  }
  return false;
}

FBPixFormat FBPixFormatFromCVPixelFormatType(uint32_t cvType) {
  // Type 32 and the BGRA code have their own formats; any other type, known or not, falls back to
  // 32ARGB.
  if (cvType == 32) return kFBPixFormatCV32ARGB;
  if (cvType == kFBPixFormatBGRA) return kFBPixFormatBGRA;
  return kFBPixFormat32ARGB;
}
