// TIFF pictures that FFmpeg's decoder reads wrong or not at all (tiled
// ones, those of 16-bit or floating-point samples, and those of a palette,
// of Y'CbCr, of CMYK inks and other colour kinds), read through libtiff into
// 'BGRA' stills.
#pragma once

#include <cstdint>

#include "media/media_errors.h"

namespace media {

// Whether the file is a TIFF picture the still reader takes through
// libtiff: tiled, of 16-bit unsigned or floating-point samples, or of a
// colour kind other than grey and RGB.
bool TiffNeedsOwnReader(const char* path);

// The size of the file's first picture, from its tags; false when the file
// is not a TIFF file libtiff opens or gives none.
bool TiffPictureSize(const char* path, uint32_t* width, uint32_t* height);

// The file's first picture as a new 'BGRA' buffer (free with delete[]),
// rows width * 4 bytes apart. Grey (1 sample, 2 with alpha) and RGB (3
// samples, 4 with alpha), in strips or tiles, contiguous or one plane per
// sample, of 8- or 16-bit unsigned or 16-, 32- or 64-bit floating-point
// samples; pictures of other colour kinds (a palette, Y'CbCr, CMYK, ...)
// as libtiff's RGBA reader gives them, 8 bits a sample. 1001 for a damaged
// file, 1004 for a kind not read here, each with *why (a static text)
// saying which; 1005 when memory runs out or the picture is past the
// picture budget (picture_budget.h), refused before its memory is taken.
QVMediaErr ReadTiffStill(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height,
                         uint32_t* rowBytes, const char** why);

// The same from bytes in memory (for the fuzz target), refusing a picture
// of more than maxPixels pixels too (1005, with *why).
QVMediaErr ReadTiffStillBytes(const uint8_t* bytes, size_t size, uint64_t maxPixels, uint8_t** pixels,
                              uint32_t* width, uint32_t* height, uint32_t* rowBytes, const char** why);

}  // namespace media
