// Pictures of picture-file stills and PICT files: whatever the bytes, the
// reader either refuses them or draws a frame of the size it reports,
// within its bounds, playing raster and drawing records (shapes, lines,
// polygons, regions, patterns, text) alike.
#include "fuzz/fuzz_support.h"
#include "media/picture_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  media::PictureRaster raster;
  if (media::PictureRasterDraw(data, size, &raster) != QVMediaErr_NoErr) return 0;
  if (raster.width == 0 || raster.height == 0 || raster.width > media::kPictureMaxSide ||
      raster.height > media::kPictureMaxSide || raster.pixels.size() != size_t(raster.width) * raster.height)
    __builtin_trap();
  return 0;
}
