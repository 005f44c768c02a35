// The arithmetic transfer modes of a picture's drawing and raster records,
// pixel by pixel. Each works on red, green and blue alone (8 bits each
// here), with the source (the pattern's or the text's colour, or the
// image's pixel) over the destination:
//
//   32 blend        s x w + d x (1 - w), the weight w the op colour's
//                   component over 255
//   33 addPin       s + d, no more than the op colour's component
//   34 addOver      s + d, wrapping past 255
//   35 subPin       d - s, no less than the op colour's component
//   36 transparent  s, except where s is the back colour: d
//   37 addMax       the larger of s and d
//   38 subOver      d - s, wrapping below 0
//   39 adMin        the smaller of s and d
//   50 highlight    d of the back colour becomes the highlight colour and
//                   d of the highlight colour the back colour; others stay
//
// The op colour is set by record 1F and the highlight colour by 1D (1E
// puts back the default), each as u16 red, green, blue.
#include <algorithm>

#include "media/picture_parts.h"

namespace media::picture {

namespace {

uint32_t Component(uint32_t pixel, int shift) { return pixel >> shift & 0xFF; }

uint32_t Combine(uint16_t mode, uint32_t s, uint32_t d, uint32_t op) {
  switch (mode) {
    case kBlend: return (s * op + d * (255 - op) + 127) / 255;
    case kAddPin: return std::min(s + d, op);
    case kAddOver: return (s + d) & 0xFF;
    case kSubPin: return uint32_t(std::max(int32_t(d) - int32_t(s), int32_t(op)));
    case kAddMax: return std::max(s, d);
    case kSubOver: return (d - s) & 0xFF;
    default: return std::min(s, d);  // adMin
  }
}

}  // namespace

uint32_t ArithmeticPixel(uint16_t mode, uint32_t source, uint32_t dest, const DrawState& s) {
  if (mode == kTransparent) return source == s.back ? dest : source;
  if (mode == kHilite) return dest == s.back ? s.hilite : dest == s.hilite ? s.back : dest;
  uint32_t out = 0xFFu;
  for (int shift = 8; shift < 32; shift += 8)
    out |= Combine(mode, Component(source, shift), Component(dest, shift), Component(s.opColour, shift)) << shift;
  return out;
}

}  // namespace media::picture
