// The budget of pixels and bytes one picture read from a file may take.
#include "media/picture_budget.h"

#include <cinttypes>
#include <cstdio>

namespace media {

namespace {

thread_local char gRefusal[192];

}  // namespace

const char* PictureBudgetRefusal(uint64_t width, uint64_t height, uint32_t bytesPerPixel, const char* what) {
  // Sides are bounded first, so that the products below cannot wrap.
  const bool sidesFit = width <= kPictureBudgetPixels && height <= kPictureBudgetPixels;
  const uint64_t pixels = sidesFit ? width * height : UINT64_MAX;
  if (sidesFit && pixels <= kPictureBudgetPixels && pixels * bytesPerPixel <= kPictureBudgetBytes) return nullptr;
  if (pixels <= kPictureBudgetPixels)
    std::snprintf(gRefusal, sizeof gRefusal,
                  "%s is %" PRIu64 " x %" PRIu64 " pixels of %u bytes, past the limit of %" PRIu64
                  " MiB for one picture",
                  what, width, height, bytesPerPixel, kPictureBudgetBytes >> 20);
  else
    std::snprintf(gRefusal, sizeof gRefusal,
                  "%s is %" PRIu64 " x %" PRIu64 " pixels, past the limit of %" PRIu64 " pixels (%u x %u)",
                  what, width, height, kPictureBudgetPixels, kPictureBudgetSide, kPictureBudgetSide);
  return gRefusal;
}

const char* PictureBudgetDamagedOrPast() {
  std::snprintf(gRefusal, sizeof gRefusal, "the picture is damaged or past the limit of %" PRIu64 " pixels (%u x %u)",
                kPictureBudgetPixels, kPictureBudgetSide, kPictureBudgetSide);
  return gRefusal;
}

}  // namespace media
