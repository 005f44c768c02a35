// What the readers of a picture's records share: the big-endian byte
// reader, rectangles and regions, the drawing state the records set, and
// the frame they draw into with its clip and its budget of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/picture_raster.h"

namespace media::picture {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0x000000FFu;
// Pixels drawn, unpacked and masked, all records together: a picture that
// asks for more work than this is taken as damaged.
constexpr uint64_t kWorkBudget = 4 * kPictureMaxPixels;

inline constexpr uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(b) << 24 | uint32_t(g) << 16 | uint32_t(r) << 8 | 0xFFu;
}
// The highlight colour until a picture sets its own: the light blue the
// system shipped as its highlight setting.
constexpr uint32_t kDefaultHilite = Pixel(0xCC, 0xCC, 0xFF);

struct Rect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

Rect Intersect(const Rect& a, const Rect& b);

class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? size_ - pos_ : 0; }
  bool fail() { return ok_ = false; }
  const uint8_t* take(size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = bytes_ + pos_;
    pos_ += n;
    return p;
  }
  void skip(size_t n) { take(n); }
  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  int8_t i8() { return int8_t(u8()); }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? uint16_t(p[0] << 8 | p[1]) : 0;
  }
  int16_t i16() { return int16_t(u16()); }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
  }
  Rect rect() {
    Rect r;
    r.top = i16();
    r.left = i16();
    r.bottom = i16();
    r.right = i16();
    return r;
  }
  void alignEven() {
    if (pos_ % 2) skip(1);
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A region: its box and, for a shape that is not its box, its rows of
// inversion points (within the picture's bytes, which outlive it).
struct Region {
  Rect box;
  const uint8_t* points = nullptr;
  size_t pointBytes = 0;
};
bool ReadRegion(Reader& r, Region* out);

// An eight by eight pattern of one bit a pixel (1 the fore colour, 0 the
// back colour), aligned to the drawing's origin; a colour pattern carries
// its own pixels as well, which the copying modes draw.
struct Pattern {
  uint8_t rows[8] = {};
  std::vector<uint32_t> colours;  // width x height, or empty
  int32_t width = 0, height = 0;
  bool bit(int32_t x, int32_t y) const { return (rows[y & 7] >> (7 - (x & 7))) & 1; }
  uint32_t colour(int32_t x, int32_t y) const {
    const int32_t px = ((x % width) + width) % width, py = ((y % height) + height) % height;
    return colours[size_t(py) * size_t(width) + size_t(px)];
  }
};

// All ones: the fore colour everywhere.
inline const Pattern kSolidPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}, 0, 0};

// The state the picture's records set, as drawing starts: black on white,
// a one-pixel black pen copying, black fill, white background.
struct DrawState {
  uint32_t fore = kBlack, back = kWhite;
  Pattern penPattern = kSolidPattern;
  Pattern fillPattern = kSolidPattern;
  Pattern backPattern;
  uint16_t penMode = 8;  // pattern copy
  // The arithmetic modes' operand (blend's weight, addPin's ceiling and
  // subPin's floor, each component alone) and the highlight colour.
  uint32_t opColour = kBlack;
  uint32_t hilite = kDefaultHilite;
  int32_t penX = 0, penY = 0, penWidth = 1, penHeight = 1;
  int32_t ovalWidth = 0, ovalHeight = 0;  // corners of round rectangles
  // What the "same shape" records draw again.
  Rect lastRect;
  const uint8_t* lastPoly = nullptr;  // the points of the last polygon, (v, h) each
  size_t lastPolyPoints = 0;
  Region lastRegion;
  // Text.
  uint16_t font = 0, textSize = 0, textMode = 1;  // source or
  uint8_t face = 0;
  int32_t textX = 0, textY = 0;
  std::vector<std::pair<uint16_t, std::string>> fontNames;  // font number to the name the picture gives
};

// The frame drawn into, the clip and the work done so far.
struct Canvas {
  Rect frame;
  std::vector<uint32_t>* pixels = nullptr;
  Region clip;
  bool clipped = false;  // no clip region yet: the whole frame
  // The clip's shape as one byte a pixel (1 inside) over clipArea, made
  // once for each clip region that is not a box (ClipShape).
  std::vector<uint8_t> clipMask;
  Rect clipArea;
  bool clipMaskMade = false;
  uint64_t work = 0;
  // A raster record straight after an image of QuickTime's records (8200,
  // 8201) is that image's stand-in for readers without QuickTime: read,
  // not drawn.
  bool compressedDrawn = false;  // the record just read was such an image
  bool standIn = false;          // the record being read follows one
  DrawState state;

  bool spend(uint64_t n) {
    work += n;
    return work <= kWorkBudget;
  }
};

// The region as one byte a frame pixel (1 inside) over `area` (a part of
// the frame). False when its rows are damaged or too costly.
bool RegionMask(Canvas& c, const Region& region, const Rect& area, std::vector<uint8_t>* mask);

// The clip's shape over the frame, made when first needed: null when the
// clip is a box (or there is none); false when its rows are damaged.
bool ClipShape(Canvas& c, const uint8_t** mask);
// Whether the pixel is inside a clip shape from ClipShape (within clipArea).
inline bool InClip(const Canvas& c, const uint8_t* mask, int32_t x, int32_t y) {
  return !mask || mask[size_t(y - c.clipArea.top) * size_t(c.clipArea.width()) + size_t(x - c.clipArea.left)];
}

// A bitmap or pixel map's description.
struct PixMap {
  uint16_t rowBytes = 0;
  bool isPixMap = false;
  Rect bounds;
  uint16_t packType = 0, pixelType = 0, pixelSize = 1, cmpCount = 1, cmpSize = 1;
  uint32_t table[256] = {};  // indexed colours by pixel value
};

// A raster record's operands and its pixels (bounds width x height).
enum RasterKind { kBits, kPackBits, kDirectBits };
struct RasterImage {
  PixMap pm;
  Rect src, dst;
  uint16_t mode = 0;  // without the dither flag
  bool withMask = false;
  Region mask;
  std::vector<uint32_t> pixels;
};
// A raster record of that kind (90, 91, 98, 99, 9A, 9B), after its opcode,
// read into *out; false when it is damaged or (*unsupported) of a depth or
// packing not read here.
bool ReadRasterRecord(Reader& r, Canvas& c, RasterKind kind, bool withMask, RasterImage* out, bool* unsupported);
// Copies src of the image (in the pixel map's bounds) onto dst of the
// picture, scaled to it, within the frame, the clip and the mask; an
// arithmetic mode works each image pixel into the picture's. False when
// the work is past the budget or a region is damaged.
bool DrawImage(Canvas& c, const PixMap& pm, const std::vector<uint32_t>& image, const Rect& src, const Rect& dst,
               const Region* mask, uint16_t mode);

// QuickTime's records, after their opcode (picture_quicktime.cpp): an
// image compressed by a codec (8200) and one held uncompressed (8201).
bool CompressedImageRecord(Reader& r, Canvas& c, bool* unsupported);
bool UncompressedImageRecord(Reader& r, Canvas& c, bool* unsupported);

// A pixel pattern record (after its opcode) into *out.
bool ReadPixPattern(Reader& r, Canvas& c, Pattern* out);

// The transfer modes that work on the colours themselves: blend, addPin,
// addOver, subPin, transparent, addMax, subOver, adMin, and highlight.
enum ArithmeticMode : uint16_t {
  kBlend = 32,
  kAddPin = 33,
  kAddOver = 34,
  kSubPin = 35,
  kTransparent = 36,
  kAddMax = 37,
  kSubOver = 38,
  kAdMin = 39,
  kHilite = 50,
};
inline bool IsArithmetic(uint16_t mode) { return (mode >= kBlend && mode <= kAdMin) || mode == kHilite; }
// The pixel that an arithmetic mode makes of the source pixel over the
// destination pixel, under the picture's op, back and highlight colours.
uint32_t ArithmeticPixel(uint16_t mode, uint32_t source, uint32_t dest, const DrawState& s);

// How coverage becomes colour: through the pattern (bits: fore colour and
// back colour) by the transfer mode.
struct Ink {
  const Pattern* pattern;
  uint32_t fore, back;
  uint16_t mode;
};
// Colours the frame where `coverage` (area.width() x area.height() bytes a
// row of rowBytes, 0 to 255) covers it, within the frame and the clip.
// False when the work is past the budget or the clip is damaged.
bool Composite(Canvas& c, const Rect& area, const uint8_t* coverage, size_t rowBytes, const Ink& ink);

// The drawing records: state, lines, shapes, polygons, regions (in
// picture_drawing.cpp) and text (in picture_text.cpp), after their opcode.
// *known is false for an opcode that is none of theirs (nothing is read).
bool DrawingRecord(Reader& r, Canvas& c, uint32_t op, bool* known);
bool TextRecord(Reader& r, Canvas& c, uint32_t op, bool* known);

}  // namespace media::picture
