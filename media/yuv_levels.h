// The levels and matrix weights of a Y'CbCr picture: where black, white and
// the chroma centre lie in its codes, and the luma weights of R and B. Both
// directions of conversion, to and from Y'CbCr, start from these.
#pragma once

namespace media {

struct YUVLevels {
  double black, white;  // luma codes of 0 and 1
  double centre, span;  // the chroma code of 0, and the codes from -1/2 to 1/2
  double kr, kb, kg;    // the luma weights of R, B and G
};

// Video range puts black at 16, white at 235 and the chroma span at 224 (of
// 8 bits, scaled to the depth); full range uses every code. The matrix is
// BT.709's, else BT.601's.
inline YUVLevels YUVLevelsFor(int bits, bool fullRange, bool rec709) {
  const double scale = double(1 << (bits - 8));
  const double top = double((1 << bits) - 1);
  YUVLevels l;
  l.black = fullRange ? 0.0 : 16.0 * scale;
  l.white = fullRange ? top : 235.0 * scale;
  l.centre = 128.0 * scale;
  l.span = fullRange ? top : 224.0 * scale;
  l.kr = rec709 ? 0.2126 : 0.299;
  l.kb = rec709 ? 0.0722 : 0.114;
  l.kg = 1.0 - l.kr - l.kb;
  return l;
}

}  // namespace media
