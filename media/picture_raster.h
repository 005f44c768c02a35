// The pictures of picture-file stills and PICT files drawn: the records of
// a picture (version 1 or 2) are played in order into a white frame of the
// picture's bounds: the bitmaps and pixel maps (indexed, packed or not, and
// direct 16- and 32-bit pixels, each with its source and destination
// rectangles, under the clip region and the record's own mask region), the
// images of QuickTime's records (compressed by a codec, decoded by FFmpeg's
// decoders, or held uncompressed), through their matrix and under their
// matte, and
// the drawing (lines, rectangles, round rectangles, ovals, arcs, polygons
// and regions framed, painted, erased, inverted or filled with their pen,
// patterns and colours, and text in a font standing in for the one named).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/media_errors.h"
#include "media/picture_budget.h"

namespace media {

struct PictureRaster {
  uint32_t width = 0, height = 0;
  // width x height pixels, rows packed, each the 32-bit value
  // B << 24 | G << 16 | R << 8 | A in the machine's order ('BGRA').
  std::vector<uint32_t> pixels;
};

// Sides of a picture or of one of its pixel maps, and the most pixels a
// picture may have: the picture budget's.
constexpr uint32_t kPictureMaxSide = 16384;
constexpr uint64_t kPictureMaxPixels = kPictureBudgetPixels;

// 0 with the picture drawn; QVMediaErr_UnsupportedMediaType for a picture
// holding an image in a form not read here (of a codec FFmpeg does not
// decode, or of a pixel depth not read); QVMediaErr_FileNotFound for a
// damaged one (cut short, sizes out of bounds, an unknown version or
// record, more work than a picture of its size could need);
// QVMediaErr_InsufficientMemory when the frame cannot be had.
QVMediaErr PictureRasterDraw(const uint8_t* bytes, size_t size, PictureRaster* out);

// The picture of a picture-file still at path, drawn: 0 with new pixels
// (free with delete[]) at rowBytes = width x 4; 1001 when the file cannot
// be read or holds no picture, else as PictureRasterDraw.
QVMediaErr PictureFileRead(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height,
                           uint32_t* rowBytes);
// The same for a PICT file.
QVMediaErr PictFileRead(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* rowBytes);
// Why a picture was not read, in words, for the codes of the two above.
const char* PictureFailureReason(QVMediaErr err);

}  // namespace media
