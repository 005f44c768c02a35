// TIFF pictures, every one of them, read through libtiff into 'BGRA'
// stills: FFmpeg's decoder reads some wrong and gives a black picture for
// compressions it does not undo.
#pragma once

#include <cstdint>

#include "media/media_errors.h"

namespace media {

// The size of the file's first picture, from its tags; false when the file
// is not a TIFF file libtiff opens or gives none.
bool TiffPictureSize(const char* path, uint32_t* width, uint32_t* height);

// The file's first picture as a new 'BGRA' buffer (free with delete[]),
// rows width * 4 bytes apart. Grey (1 sample, 2 with alpha) and RGB (3
// samples, 4 with alpha), in strips or tiles, contiguous or one plane per
// sample, of 8-, 16- or 32-bit unsigned, 8-, 16- or 32-bit signed or 16-,
// 32- or 64-bit floating-point samples; 16-bit CMYK inks (with or without
// alpha), contiguous or one plane per ink;
// pictures of other colour kinds and sample sizes (a palette, Y'CbCr, 8-bit
// CMYK, bilevel, ...) as libtiff's RGBA reader gives them, 8 bits a sample.
// 1001 for a damaged file, 1004 for a kind not read here, each with *why (a
// static text) saying which; 1005 when memory runs out or the picture is
// past the picture budget (picture_budget.h), refused before its memory is
// taken.
QVMediaErr ReadTiffStill(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height,
                         uint32_t* rowBytes, const char** why);

// The same from bytes in memory (for the fuzz target), refusing a picture
// of more than maxPixels pixels too (1005, with *why).
QVMediaErr ReadTiffStillBytes(const uint8_t* bytes, size_t size, uint64_t maxPixels, uint8_t** pixels,
                              uint32_t* width, uint32_t* height, uint32_t* rowBytes, const char** why);

}  // namespace media
