// The raster records of a picture-file still's picture: the drawing
// commands of a picture (version 1 or 2) are walked, and the bitmaps and
// pixel maps among them (indexed, packed or not, and direct 16- and 32-bit
// pixels, each with its source and destination rectangles, under the clip
// region and the record's own mask region) are drawn into a white frame of
// the picture's bounds. Lines, shapes, text and patterns are stepped over;
// a picture with no raster record at all is not drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/media_errors.h"

namespace media {

struct PictureRaster {
  uint32_t width = 0, height = 0;
  // width x height pixels, rows packed, each the 32-bit value
  // B << 24 | G << 16 | R << 8 | A in the machine's order ('BGRA').
  std::vector<uint32_t> pixels;
};

// Sides of a picture or of one of its pixel maps, and the most pixels a
// picture may have.
constexpr uint32_t kPictureMaxSide = 16384;
constexpr uint64_t kPictureMaxPixels = uint64_t(1) << 26;

// 0 with the picture drawn; QVMediaErr_UnsupportedMediaType for a picture
// with nothing but vector drawing (or raster data in a form not read here,
// such as compressed images); QVMediaErr_FileNotFound for a damaged one
// (cut short, sizes out of bounds, an unknown version);
// QVMediaErr_InsufficientMemory when the frame cannot be had.
QVMediaErr PictureRasterDraw(const uint8_t* bytes, size_t size, PictureRaster* out);

// The picture of a picture-file still at path, drawn: 0 with new pixels
// (free with delete[]) at rowBytes = width x 4; 1001 when the file cannot
// be read or holds no picture, else as PictureRasterDraw.
QVMediaErr PictureFileRead(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height,
                           uint32_t* rowBytes);

}  // namespace media
