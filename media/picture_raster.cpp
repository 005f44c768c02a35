// The walk of a picture's records and its raster records (the drawing
// records are read in picture_drawing.cpp, text in picture_text.cpp).
// Big-endian throughout:
//
//   u16 length (its low 16 bits only; not used)   rect frame: i16 top, left, bottom, right
//   version 1: bytes 11 01, then one-byte opcodes, their data unpadded
//   version 2: 0011 02FF, then two-byte opcodes, each opcode's data padded
//              to an even length; the header opcode 0C00 (24 bytes) comes
//              first: i16 version (-1, or -2 for a picture whose drawing is
//              at its own resolution: then i16 reserved, fixed hRes, vRes,
//              rect srcRect, which replaces the frame, u32 reserved)
//   ... opcodes ...   00FF (or FF) ends the picture
//
// The raster opcodes (the Rgn forms add a mask region after the mode):
//   90 BitsRect  91 BitsRgn        rows not packed
//   98 PackBitsRect  99 PackBitsRgn
//   9A DirectBitsRect  9B DirectBitsRgn (u32 base address first)
// each: u16 rowBytes (bit 15 set: a pixel map; bits 14-0 the row bytes)
//       rect bounds
//       pixel map only: u16 version, u16 packType, u32 packSize, u32 hRes,
//         u32 vRes, u16 pixelType (0 indexed, 16 direct), u16 pixelSize,
//         u16 cmpCount, u16 cmpSize, u32 planeBytes, u32 table, u32 reserved
//       indexed pixel map (not 9A, 9B): colour table: u32 seed, u16 flags
//         (8000: entry n is index n), u16 entries - 1, then per entry u16
//         index, u16 red, green, blue
//       rect srcRect (in bounds), rect dstRect (in the picture), u16 mode
//       [region mask]
//       one row for each row of bounds: rowBytes bytes as they are when
//       rowBytes is below 8 (or packType is 1, or 2: three bytes R, G, B a
//       pixel); otherwise a byte count (u8; u16 above 250 row bytes, though
//       some writers go by the bytes the row unpacks to, so the other size
//       is taken when only it unpacks every row exactly) and
//       that many bytes of PackBits: a flag n, then n + 1 literal units
//       (n < 128) or one unit repeated 257 - n times (n > 128); a unit is
//       a byte, or a 16-bit pixel for packType 3; packType 4 rows unpack
//       to the components one after the other (A, R, G, B or R, G, B),
//       width bytes each.
//   A region: u16 size (with these 10 bytes), rect box, then, for a shape
//   that is not its box, rows: i16 y, x inversion points (i16, in pairs),
//   7FFF; a final 7FFF. Each row's points flip the spans [x1, x2) of the
//   row above from y down.
//   8200, 8201: QuickTime's images, compressed by a codec or held
//   uncompressed (see picture_quicktime.cpp).
//
// A sample, 2 x 1 direct pixels red and blue at (0, 0) in a 2 x 1 frame:
//   0000 0000 0000 0001 0002  0011 02FF  0C00 FFFE 0000 00480000 00480000
//   0000 0000 0001 0002 00000000  009A 000000FF 8008 0000 0000 0001 0002
//   0000 0001 00000000 00480000 00480000 0010 0020 0003 0008 00000000
//   00000000 00000000  0000 0000 0001 0002  0000 0000 0001 0002  0000
//   00FF0000 000000FF  00FF
#include "media/picture_raster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "media/media_internal.h"
#include "media/picture_parts.h"

namespace media::picture {

Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

bool ReadRegion(Reader& r, Region* out) {
  const uint16_t size = r.u16();
  if (size < 10) return r.fail();
  out->box = r.rect();
  out->pointBytes = size - 10u;
  out->points = out->pointBytes ? r.take(out->pointBytes) : nullptr;
  return r.ok();
}

// The region as one byte a frame pixel (1 inside) over `area` (a part of
// the frame). False when its rows are damaged or too costly.
bool RegionMask(Canvas& c, const Region& region, const Rect& area, std::vector<uint8_t>* mask) {
  const int32_t w = area.width(), h = area.height();
  mask->assign(size_t(w) * size_t(h), 0);
  // Its rows are walked whole however little of them the area takes.
  if (!c.spend(uint64_t(w) * uint64_t(h) + region.pointBytes / 2)) return false;
  if (!region.points) {
    const Rect in = Intersect(region.box, area);
    for (int32_t y = in.top; y < in.bottom; ++y)
      std::fill_n(mask->begin() + std::ptrdiff_t(size_t(y - area.top) * size_t(w) + size_t(in.left - area.left)),
                  in.width(), uint8_t(1));
    return true;
  }
  // Flips are kept as edges (a flip at x toggles everything right of it)
  // and made into a row only where rows of the area take it.
  std::vector<uint8_t> edges(size_t(w) + 1, 0), row(size_t(w), 0);
  Reader r(region.points, region.pointBytes);
  int32_t fromY = INT32_MIN;
  for (;;) {
    const int16_t y = r.i16();
    if (!r.ok()) return false;
    const int32_t untilY = y == 0x7FFF ? INT32_MAX : y;
    if (untilY <= fromY) return false;  // rows go down the region
    const int32_t a = std::max(fromY, area.top), b = std::min(untilY, area.bottom);
    if (a < b) {
      uint8_t on = 0;
      for (int32_t x = 0; x < w; ++x) row[size_t(x)] = on ^= edges[size_t(x)];
      for (int32_t yy = a; yy < b; ++yy)
        std::memcpy(mask->data() + size_t(yy - area.top) * size_t(w), row.data(), size_t(w));
    }
    if (y == 0x7FFF) return true;
    fromY = y;
    for (;;) {
      const int16_t x = r.i16();
      if (!r.ok()) return false;
      if (x == 0x7FFF) break;
      edges[size_t(std::clamp(int32_t(x) - area.left, 0, w))] ^= 1;
    }
  }
}

bool ClipShape(Canvas& c, const uint8_t** mask) {
  *mask = nullptr;
  if (!c.clipped || !c.clip.points) return true;
  if (!c.clipMaskMade) {
    c.clipArea = Intersect(c.frame, c.clip.box);
    if (c.clipArea.empty()) {
      c.clipMask.clear();
    } else if (!RegionMask(c, c.clip, c.clipArea, &c.clipMask)) {
      return false;
    }
    c.clipMaskMade = true;
  }
  // An empty area draws nothing: callers cut their areas to the clip's box.
  *mask = c.clipMask.empty() ? nullptr : c.clipMask.data();
  return true;
}

namespace {

bool ReadPixMapHeader(Reader& r, PixMap* pm) {
  const uint16_t word = r.u16();
  pm->isPixMap = (word & 0x8000) != 0;
  pm->rowBytes = word & 0x3FFF;
  pm->bounds = r.rect();
  if (pm->isPixMap) {
    r.skip(2);  // version
    pm->packType = r.u16();
    r.skip(12);  // pack size, resolutions
    pm->pixelType = r.u16();
    pm->pixelSize = r.u16();
    pm->cmpCount = r.u16();
    pm->cmpSize = r.u16();
    r.skip(12);  // plane bytes, table, reserved
  }
  if (!r.ok()) return false;
  const int32_t w = pm->bounds.width(), h = pm->bounds.height();
  if (w < 0 || h < 0 || uint32_t(w) > kPictureMaxSide || uint32_t(h) > kPictureMaxSide ||
      uint64_t(w) * uint64_t(h) > kPictureMaxPixels)
    return r.fail();
  return true;
}

bool ReadColorTable(Reader& r, PixMap* pm) {
  std::fill(std::begin(pm->table), std::end(pm->table), kBlack);
  r.skip(4);  // seed
  const uint16_t flags = r.u16();
  const uint32_t count = uint32_t(r.u16()) + 1;
  if (!r.ok() || count > 256) return r.fail();
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t value = r.u16();
    const uint8_t red = uint8_t(r.u16() >> 8), green = uint8_t(r.u16() >> 8), blue = uint8_t(r.u16() >> 8);
    const uint32_t index = (flags & 0x8000) ? i : value;
    if (index < 256) pm->table[index] = Pixel(red, green, blue);
  }
  return r.ok();
}

// PackBits in units of `unit` bytes into exactly out.size() bytes (a run
// that overflows is cut, a row left short ends in zeros). True when the n
// bytes unpack to exactly out.size() bytes, each operation whole.
bool UnpackBits(const uint8_t* in, size_t n, size_t unit, std::vector<uint8_t>& out) {
  size_t o = 0, i = 0;
  const size_t end = out.size();
  bool exact = true;
  while (i < n && o < end) {
    const uint8_t flag = in[i++];
    if (flag < 128) {
      const size_t want = (size_t(flag) + 1) * unit;
      const size_t bytes = std::min(want, n - i);
      const size_t put = std::min(bytes, end - o);
      if (bytes != want || put != bytes) exact = false;
      std::memcpy(out.data() + o, in + i, put);
      o += put;
      i += bytes;
    } else if (flag > 128) {
      if (n - i < unit) {
        exact = false;
        break;
      }
      const size_t times = 257 - size_t(flag);
      if (times * unit > end - o) exact = false;
      for (size_t k = 0; k < times && o + unit <= end; ++k, o += unit) std::memcpy(out.data() + o, in + i, unit);
      i += unit;
    }
  }
  std::fill(out.begin() + std::ptrdiff_t(o), out.end(), uint8_t(0));
  return exact && i == n && o == end;
}

// The pixel x of an unpacked row.
uint32_t RowPixel(const PixMap& pm, int32_t packType, const std::vector<uint8_t>& row, int32_t x, int32_t width) {
  const uint8_t* d = row.data();
  if (!pm.isPixMap) return (d[x / 8] >> (7 - x % 8)) & 1 ? kBlack : kWhite;
  if (pm.pixelType == 0) {
    const int32_t bits = pm.pixelSize, perByte = 8 / bits;
    const uint32_t v = (d[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1u << bits) - 1);
    return pm.table[v];
  }
  if (pm.pixelSize == 16) {
    const uint32_t v = uint32_t(d[2 * x] << 8 | d[2 * x + 1]);
    auto five = [](uint32_t c) { return uint8_t(c << 3 | c >> 2); };
    return Pixel(five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31));
  }
  if (packType == 2) return Pixel(d[3 * x], d[3 * x + 1], d[3 * x + 2]);
  if (packType == 4) {
    const int32_t skipAlpha = pm.cmpCount == 4 ? width : 0;
    return Pixel(d[skipAlpha + x], d[skipAlpha + width + x], d[skipAlpha + 2 * width + x]);
  }
  return Pixel(d[4 * x + 1], d[4 * x + 2], d[4 * x + 3]);
}

// Reads the rows of the pixel map into image (bounds width x height); false
// when they are damaged or not in a form read here (`unsupported` then says which).
bool ReadRows(Reader& r, Canvas& c, const PixMap& pm, bool packed, std::vector<uint32_t>* image, bool* unsupported) {
  const int32_t w = pm.bounds.width(), h = pm.bounds.height();
  const bool indexed = !pm.isPixMap || pm.pixelType == 0;
  const uint32_t bits = pm.isPixMap ? pm.pixelSize : 1;
  const bool depthRead = indexed ? (bits == 1 || bits == 2 || bits == 4 || bits == 8) && (pm.isPixMap || bits == 1)
                                 : pm.pixelType == 16 && (bits == 16 || bits == 32);
  if (!depthRead) {
    *unsupported = true;
    return false;
  }
  int32_t packType = pm.isPixMap && !indexed ? pm.packType : 0;
  if (!indexed && packType == 0) packType = bits == 32 ? 4 : 3;
  if (pm.rowBytes < 8 || !packed) packType = 1;
  if (!indexed && bits == 16 && packType != 1 && packType != 3) {
    *unsupported = true;
    return false;
  }
  if (!indexed && bits == 32 && packType == 3) {
    *unsupported = true;
    return false;
  }
  const bool unitPacked = packType != 1 && packType != 2;  // rows carry a byte count
  // The bytes a row unpacks to, and what the pixels need of them.
  size_t rowSize = pm.rowBytes;
  if (packType == 2) rowSize = size_t(w) * 3;
  if (packType == 4) rowSize = size_t(w) * std::max<uint16_t>(pm.cmpCount, 3);
  const size_t needed = packType == 4 ? rowSize : packType == 2 ? size_t(w) * 3 : (size_t(w) * bits + 7) / 8;
  // A row of no bytes holds no pixels: the record is damaged.
  if (rowSize == 0 || needed > rowSize) return r.fail();
  if (!c.spend(uint64_t(w) * uint64_t(h))) return r.fail();
  image->assign(size_t(w) * size_t(h), kWhite);
  std::vector<uint8_t> row(rowSize);
  const size_t unit = packType == 3 ? 2 : 1;
  // Every row into `to`, with byte counts of two bytes or one; false when
  // the bytes run out, else whether every row unpacked exactly.
  auto readRows = [&](Reader& from, bool wideCounts, std::vector<uint32_t>* to, bool* exact) {
    *exact = true;
    for (int32_t y = 0; y < h; ++y) {
      if (unitPacked) {
        const size_t count = wideCounts ? from.u16() : from.u8();
        const uint8_t* data = from.take(count);
        if (!data) return false;
        if (!UnpackBits(data, count, unit, row)) *exact = false;
      } else {
        const uint8_t* data = from.take(rowSize);
        if (!data) return false;
        std::memcpy(row.data(), data, rowSize);
      }
      uint32_t* out = to->data() + size_t(y) * size_t(w);
      for (int32_t x = 0; x < w; ++x) out[x] = RowPixel(pm, packType, row, x, w);
    }
    return true;
  };
  // Counts are two bytes for rows past 250 bytes, but some writers
  // (ImageMagick among them) judge by the bytes a direct row unpacks to, not
  // by rowBytes: where the rows do not unpack exactly with the size chosen,
  // the other is taken if every row unpacks exactly with it.
  const bool wide = pm.rowBytes > 250;
  const Reader start = r;
  bool exact = true;
  const bool read = readRows(r, wide, image, &exact);
  if ((read && exact) || !unitPacked) return read;
  Reader other = start;
  std::vector<uint32_t> otherImage(image->size(), kWhite);
  bool otherExact = false;
  if (!readRows(other, !wide, &otherImage, &otherExact) || !otherExact) return read;
  r = other;
  image->swap(otherImage);
  return true;
}

}  // namespace

bool DrawImage(Canvas& c, const PixMap& pm, const std::vector<uint32_t>& image, const Rect& src, const Rect& dst,
               const Region* mask, uint16_t mode) {
  if (src.empty() || dst.empty()) return true;
  Rect area = Intersect(dst, c.frame);
  if (c.clipped) area = Intersect(area, c.clip.box);
  if (mask) area = Intersect(area, mask->box);
  if (area.empty()) return true;
  std::vector<uint8_t> maskMask;
  const uint8_t* clipMask = nullptr;
  if (!ClipShape(c, &clipMask)) return false;
  if (mask && mask->points && !RegionMask(c, *mask, area, &maskMask)) return false;
  if (!c.spend(uint64_t(area.width()) * uint64_t(area.height()))) return false;
  const int64_t sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  const int32_t bw = pm.bounds.width();
  const int32_t frameW = c.frame.width();
  const bool arithmetic = IsArithmetic(mode);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int64_t sy = src.top + (int64_t(y - dst.top) * sh) / dh;
    if (sy < pm.bounds.top || sy >= pm.bounds.bottom) continue;
    const size_t maskRow = size_t(y - area.top) * size_t(area.width());
    uint32_t* out = c.pixels->data() + size_t(y - c.frame.top) * size_t(frameW);
    const uint32_t* in = image.data() + size_t(sy - pm.bounds.top) * size_t(bw);
    for (int32_t x = area.left; x < area.right; ++x) {
      const size_t m = maskRow + size_t(x - area.left);
      if (!InClip(c, clipMask, x, y) || (!maskMask.empty() && !maskMask[m])) continue;
      const int64_t sx = src.left + (int64_t(x - dst.left) * sw) / dw;
      if (sx < pm.bounds.left || sx >= pm.bounds.right) continue;
      uint32_t& pixel = out[x - c.frame.left];
      pixel = arithmetic ? ArithmeticPixel(mode, in[sx - pm.bounds.left], pixel, c.state) : in[sx - pm.bounds.left];
    }
  }
  return true;
}

bool ReadRasterRecord(Reader& r, Canvas& c, RasterKind kind, bool withMask, RasterImage* out, bool* unsupported) {
  if (kind == kDirectBits) r.skip(4);  // base address
  PixMap& pm = out->pm;
  if (!ReadPixMapHeader(r, &pm)) return false;
  if (kind == kDirectBits && (!pm.isPixMap || pm.pixelType != 16)) return r.fail();
  if (pm.isPixMap && pm.pixelType == 0 && kind != kDirectBits && !ReadColorTable(r, &pm)) return false;
  out->src = r.rect();
  out->dst = r.rect();
  // The transfer mode: the arithmetic modes (with or without the dither
  // flag: the frame holds every pixel's 8-bit components as they are) work
  // on the pixels; every other mode copies.
  out->mode = r.u16() & ~uint16_t(64);
  out->withMask = withMask;
  if (withMask && !ReadRegion(r, &out->mask)) return false;
  if (!r.ok()) return false;
  return ReadRows(r, c, pm, kind != kBits, &out->pixels, unsupported);
}

namespace {

// One raster record, after its opcode: read and drawn.
bool RasterRecord(Reader& r, Canvas& c, RasterKind kind, bool withMask, bool* unsupported) {
  RasterImage image;
  if (!ReadRasterRecord(r, c, kind, withMask, &image, unsupported)) return false;
  if (c.standIn) return true;
  if (!DrawImage(c, image.pm, image.pixels, image.src, image.dst, withMask ? &image.mask : nullptr, image.mode))
    return r.fail();
  return true;
}

void SkipText(Reader& r, size_t before) {
  r.skip(before);
  r.skip(r.u8());
}

// Steps over the data of an opcode that draws nothing here; false for an
// opcode that is not known (the rest cannot be found).
bool SkipOpcode(Reader& r, Canvas& c, uint32_t op, bool v2) {
  if (!v2 && op > 0xA1) return r.fail();  // the first version has no more
  static const uint8_t kFixed[0x24] = {0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,
                                       8, 1, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,
                                       8, 4, 6, 2};
  if (op < 0x24 && (op < 0x12 || op > 0x14)) {
    r.skip(op == 0x11 && v2 ? 2 : kFixed[op]);
    return r.ok();
  }
  if (op >= 0x12 && op <= 0x14) {
    Pattern stepped;
    return ReadPixPattern(r, c, &stepped);
  }
  if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
      (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) {
    r.skip(r.u16());
    return r.ok();
  }
  if (op == 0x28) SkipText(r, 4);
  else if (op == 0x29 || op == 0x2A) SkipText(r, 1);
  else if (op == 0x2B) SkipText(r, 2);
  else if (op >= 0x30 && op < 0x70) {
    static const uint8_t kShapes[8] = {8, 0, 8, 0, 8, 0, 12, 4};  // rect, rrect, oval, arc: own, then "same"
    r.skip(kShapes[(op - 0x30) / 8]);
  } else if ((op >= 0x70 && op <= 0x77) || (op >= 0x80 && op <= 0x87)) {
    const uint16_t size = r.u16();  // polygons and regions count their size word
    if (size < 2) return r.fail();
    r.skip(size - 2u);
  } else if ((op >= 0x78 && op <= 0x7F) || (op >= 0x88 && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF) ||
             (op >= 0x8000 && op <= 0x80FF)) {
    // no data
  } else if (op == 0xA0) {
    r.skip(2);
  } else if (op == 0xA1) {
    r.skip(2);
    r.skip(r.u16());
  } else if ((op >= 0xD0 && op <= 0xFE) || op >= 0x8100) {
    r.skip(r.u32());
  } else if (v2 && op >= 0x0100 && op <= 0x7FFF) {
    r.skip(op >= 0x7F00 ? 254 : op == 0x0C00 ? 24 : op <= 0x01FF ? 2 : (op >> 8) * 2);
  } else {
    return r.fail();
  }
  return r.ok();
}

}  // namespace

// A pixel pattern: u16 type, the one-bit pattern (8 bytes), then for type 1
// a pixel map (as the raster records', rowBytes word first) with its colour
// table and rows, for type 2 an RGB colour (u16 each).
bool ReadPixPattern(Reader& r, Canvas& c, Pattern* out) {
  const uint16_t type = r.u16();
  const uint8_t* rows = r.take(8);
  if (!rows) return false;
  std::memcpy(out->rows, rows, 8);
  out->colours.clear();
  out->width = out->height = 0;
  if (type == 2) {
    const uint8_t red = uint8_t(r.u16() >> 8), green = uint8_t(r.u16() >> 8), blue = uint8_t(r.u16() >> 8);
    out->colours.assign(1, Pixel(red, green, blue));
    out->width = out->height = 1;
    return r.ok();
  }
  if (type != 1) return r.ok();
  PixMap pm;
  if (!ReadPixMapHeader(r, &pm) || !ReadColorTable(r, &pm)) return false;
  bool unsupported = false;
  std::vector<uint32_t> image;
  if (!ReadRows(r, c, pm, true, &image, &unsupported)) return false;
  if (pm.bounds.empty()) return true;
  out->colours = std::move(image);
  out->width = pm.bounds.width();
  out->height = pm.bounds.height();
  return true;
}

}  // namespace media::picture

namespace media {

using namespace picture;

QVMediaErr PictureRasterDraw(const uint8_t* bytes, size_t size, PictureRaster* out) {
  if (!bytes || !out) return QVMediaErr_ParameterError;
  Reader r(bytes, size);
  r.skip(2);  // the length's low 16 bits
  Rect frame = r.rect();
  bool v2 = false;
  const uint8_t* version = r.take(2);
  if (!version) return QVMediaErr_FileNotFound;
  if (version[0] == 0x11 && version[1] == 0x01) {
    v2 = false;
  } else if (version[0] == 0x00 && version[1] == 0x11 && r.u16() == 0x02FF) {
    v2 = true;
  } else {
    return QVMediaErr_FileNotFound;
  }
  // An extended header gives the drawing's own bounds.
  if (v2 && r.left() >= 26 && bytes[r.pos()] == 0x0C && bytes[r.pos() + 1] == 0x00) {
    r.skip(2);
    const int16_t headerVersion = r.i16();
    if (headerVersion == -2) {
      r.skip(10);
      frame = r.rect();
      r.skip(4);
    } else {
      r.skip(22);
    }
  }
  if (!r.ok() || frame.empty() || uint32_t(frame.width()) > kPictureMaxSide ||
      uint32_t(frame.height()) > kPictureMaxSide ||
      uint64_t(frame.width()) * uint64_t(frame.height()) > kPictureMaxPixels)
    return QVMediaErr_FileNotFound;

  std::vector<uint32_t> pixels;
  try {
    pixels.assign(size_t(frame.width()) * size_t(frame.height()), kWhite);
  } catch (const std::bad_alloc&) {
    return QVMediaErr_InsufficientMemory;
  }
  Canvas c;
  c.frame = frame;
  c.pixels = &pixels;
  bool unsupported = false;
  try {
    for (;;) {
      if (v2) r.alignEven();
      const uint32_t op = v2 ? r.u16() : r.u8();
      if (!r.ok()) return QVMediaErr_FileNotFound;
      if (op == 0xFF) break;
      c.standIn = c.compressedDrawn;
      c.compressedDrawn = false;
      bool done = true;
      switch (op) {
        case 0x01:
          done = ReadRegion(r, &c.clip);
          c.clipped = true;
          c.clipMaskMade = false;
          break;
        case 0x90: done = RasterRecord(r, c, kBits, false, &unsupported); break;
        case 0x91: done = RasterRecord(r, c, kBits, true, &unsupported); break;
        case 0x98: done = RasterRecord(r, c, kPackBits, false, &unsupported); break;
        case 0x99: done = RasterRecord(r, c, kPackBits, true, &unsupported); break;
        case 0x9A: done = v2 && RasterRecord(r, c, kDirectBits, false, &unsupported); break;
        case 0x9B: done = v2 && RasterRecord(r, c, kDirectBits, true, &unsupported); break;
        case 0x8200: done = CompressedImageRecord(r, c, &unsupported); break;
        case 0x8201: done = UncompressedImageRecord(r, c, &unsupported); break;
        default: {
          bool known = false;
          done = DrawingRecord(r, c, op, &known);
          if (!known) done = TextRecord(r, c, op, &known);
          if (!known) done = SkipOpcode(r, c, op, v2);
          break;
        }
      }
      if (unsupported) return QVMediaErr_UnsupportedMediaType;
      if (!done) return QVMediaErr_FileNotFound;
    }
  } catch (const std::bad_alloc&) {
    return QVMediaErr_InsufficientMemory;
  }
  out->width = uint32_t(frame.width());
  out->height = uint32_t(frame.height());
  out->pixels = std::move(pixels);
  return QVMediaErr_NoErr;
}

namespace {

using Locator = bool (*)(int fd, uint64_t fileSize, uint64_t* start, uint64_t* length);

// The picture that `locate` finds in the file at path, drawn.
QVMediaErr ReadPicture(const char* path, Locator locate, uint8_t** pixels, uint32_t* width, uint32_t* height,
                       uint32_t* rowBytes) {
  *pixels = nullptr;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return QVMediaErr_FileNotFound;
  struct stat st;
  uint64_t start = 0, length = 0;
  std::vector<uint8_t> picture;
  bool read = ::fstat(fd, &st) == 0 && locate(fd, uint64_t(st.st_size), &start, &length);
  if (read) {
    try {
      picture.resize(size_t(length));
    } catch (const std::bad_alloc&) {
      ::close(fd);
      return QVMediaErr_InsufficientMemory;
    }
    read = ::pread(fd, picture.data(), picture.size(), off_t(start)) == ssize_t(picture.size());
  }
  ::close(fd);
  if (!read) return QVMediaErr_FileNotFound;
  PictureRaster raster;
  if (QVMediaErr err = PictureRasterDraw(picture.data(), picture.size(), &raster)) return err;
  auto* buffer = new (std::nothrow) uint8_t[raster.pixels.size() * 4];
  if (!buffer) return QVMediaErr_InsufficientMemory;
  std::memcpy(buffer, raster.pixels.data(), raster.pixels.size() * 4);
  *pixels = buffer;
  *width = raster.width;
  *height = raster.height;
  *rowBytes = raster.width * 4;
  return QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr PictureFileRead(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height,
                           uint32_t* rowBytes) {
  return ReadPicture(path, PictureFileLocate, pixels, width, height, rowBytes);
}

QVMediaErr PictFileRead(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* rowBytes) {
  return ReadPicture(path, PictFileLocate, pixels, width, height, rowBytes);
}

const char* PictureFailureReason(QVMediaErr err) {
  switch (err) {
    case QVMediaErr_FileNotFound: return "its picture is damaged or cut short";
    case QVMediaErr_UnsupportedMediaType: return "its picture holds an image in a form not read here";
    default: return "";
  }
}

}  // namespace media
