// Planar float R, G, B rows into an encoder's picture (see yuv_from_planes.cpp
// for the conversion and its rounding).
#pragma once

#include <cstddef>

struct AVFrame;

namespace media {

// Whether pictures of this one's format are made here: 8-bit Y'CbCr 4:2:0
// and 4:2:2 (video or full range), 10-bit Y'CbCr 4:2:0 and 4:2:2, and packed
// 8-bit R, G, B. The matrix is Rec. 709 for a picture tagged so, else Rec. 601;
// the range full for the JPEG formats or a picture tagged full range.
bool YUVFromPlanesMakes(const AVFrame* picture);
// Rows [first, end) of the R, G, B planes (rows rowBytes apart, each at
// least the picture's width of floats) into the same rows of the picture. A
// 4:2:0 chroma row comes from two rows together, so there first must be
// even. False, with nothing written, for a picture it does not make or rows
// outside it.
bool YUVFromPlanesRows(const float* const planes[3], size_t rowBytes, int first, int end, AVFrame* picture);

}  // namespace media
