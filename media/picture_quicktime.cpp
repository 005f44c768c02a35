// QuickTime's records in a picture: an image compressed by a codec (8200)
// and one held uncompressed (8201). Big-endian, after the opcode:
//
//   8200  u32 length of the rest, then within it:
//         u16 version
//         matrix: nine i32 a, b, u, c, d, v, h, vOff, w (a, b, c, d, h, vOff
//           16.16; u, v, w 2.30) taking a point (x, y) of the image to
//           (a x + c y + h, b x + d y + vOff) / (u x + v y + w) in the
//           picture
//         u32 matte size, rect matte (the part of the matte used)
//         u16 transfer mode (64: the dither flag), rect source (in the image)
//         u32 accuracy, u32 mask size
//         the matte (matte size bytes: an image description and its data)
//         the mask region (mask size bytes, in the picture)
//         the image description (as a QuickTime Image's, at least 86 bytes,
//           its u32 size first) and the codec's bytes (as many as its data
//           size at offset 44 says, or the rest)
//   8201  u32 length of the rest, then within it:
//         u16 version, the matrix, u32 matte size, rect matte, the matte, a
//         pad byte to an even offset, then one raster record: its opcode
//         (90, 91, 98, 99, 9A or 9B) and operands as they stand alone.
//
// A sample 8201 of one red pixel turned a quarter to the right about its
// top-left corner and moved back right by one pixel (a = 0, b = 1, c = -1,
// d = 0, h = 1), so drawn at (0, 0); no matte:
//   8201 0000 007C  0000  00000000 00010000 00000000 FFFF0000 00000000
//   00000000 00010000 00000000 40000000  00000000 0000 0000 0000 0000
//   009A 000000FF 8004 0000 0000 0001 0001 0000 0001 00000000 00480000
//   00480000 0010 0020 0003 0008 00000000 00000000 00000000
//   0000 0000 0001 0001  0000 0000 0001 0001  0000  00FF0000
//
// An image placed by scaling and moving alone (no turn, slant, flip or
// perspective), without a matte, is drawn as a raster record from its
// source rect onto the matrix's rect of it. Any other is drawn through the
// matrix: each pixel of the frame whose centre the inverse matrix takes
// into the source rect gets the image pixel it lands on. One that the
// matrix takes through the horizon (W 0 or below at a corner) or folds
// onto a line draws nothing. The matte weighs the image against what is
// beneath, component by component: its red, green and blue (255 the image,
// 0 the picture as it was; a grey matte weighs all three alike), the matte
// rect stretched over the source rect. The mask region, the clip and the
// transfer mode apply as for a raster record. A raster record right after
// either record is its stand-in for readers without QuickTime (ImageMagick
// writes one of no pixels), and is not drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "media/picture_parts.h"
#include "media/still_formats.h"

namespace media::picture {

namespace {

constexpr int32_t kOne16 = 0x10000;     // 1.0 in 16.16
constexpr int32_t kOne30 = 0x40000000;  // 1.0 in 2.30

// The matrix as the record stores it.
struct RecordMatrix {
  int32_t m[9] = {};
  int32_t a() const { return m[0]; }
  int32_t b() const { return m[1]; }
  int32_t c() const { return m[3]; }
  int32_t d() const { return m[4]; }
  int32_t h() const { return m[6]; }
  int32_t v() const { return m[7]; }
  // A w of 0 is taken as 1, as writers that leave it empty mean.
  int32_t w() const { return m[8] ? m[8] : kOne30; }
  // Scaled by positive factors and moved, nothing else: the raster path's placing.
  bool scalesAndMoves() const { return !b() && !c() && !m[2] && !m[5] && a() > 0 && d() > 0 && w() == kOne30; }
  bool identity() const { return scalesAndMoves() && a() == kOne16 && d() == kOne16 && !h() && !v(); }
};

void ReadMatrix(Reader& r, RecordMatrix* out) {
  for (int32_t& m : out->m) m = int32_t(r.u32());
}

// The matrix in numbers: a point (x, y, 1) times it gives (X, Y, W), the
// picture's point (X / W, Y / W). Rows: (a, b, u), (c, d, v), (h, vOff, w).
struct Projective {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Projective ToProjective(const RecordMatrix& r) {
  auto f = [](int32_t x) { return x / 65536.0; };
  auto g = [](int32_t x) { return x / double(kOne30); };
  Projective p;
  p.m[0][0] = f(r.a()), p.m[0][1] = f(r.b()), p.m[0][2] = g(r.m[2]);
  p.m[1][0] = f(r.c()), p.m[1][1] = f(r.d()), p.m[1][2] = g(r.m[5]);
  p.m[2][0] = f(r.h()), p.m[2][1] = f(r.v()), p.m[2][2] = g(r.w());
  return p;
}

// The inverse; false for a matrix that folds the plane (or is not a number).
bool Invert(const Projective& p, Projective* out) {
  const auto& m = p.m;
  auto& n = out->m;
  n[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  n[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  n[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  n[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  n[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  n[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  n[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  n[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  n[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double det = m[0][0] * n[0][0] + m[0][1] * n[1][0] + m[0][2] * n[2][0];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  for (auto& row : n)
    for (double& v : row) v /= det;
  return true;
}

// An image decoded from its description and data, opaque, rows packed.
struct Decoded {
  Rect bounds;
  std::vector<uint32_t> pixels;
};

// The image description and the codec's bytes filling `bytes`, decoded.
// False when they are damaged, or (*unsupported) of a codec or kind not
// read here.
bool DecodeDescribed(const uint8_t* bytes, size_t size, Canvas& c, Decoded* out, bool* unsupported) {
  Reader b(bytes, size);
  const uint32_t descriptionSize = b.u32();
  if (!b.ok() || descriptionSize < 86 || descriptionSize - 4 > b.left()) return false;
  b.skip(descriptionSize - 4);
  const uint8_t* sized = bytes + 44;
  const uint32_t said = uint32_t(sized[0]) << 24 | uint32_t(sized[1]) << 16 | uint32_t(sized[2]) << 8 | sized[3];
  const size_t dataSize = said && said <= b.left() ? said : b.left();
  const uint8_t* data = b.take(dataSize);
  if (!data || !c.spend(dataSize)) return false;
  StillPixels still;
  const char* why = "";  // the picture's own reason is given for it
  const QVMediaErr err = DecodeQuickTimeImage(bytes, descriptionSize, data, dataSize, kPictureMaxPixels, &still, &why);
  if (err == QVMediaErr_UnsupportedMediaType) {
    *unsupported = true;
    return false;
  }
  if (err == QVMediaErr_InsufficientMemory && !still.pixels) throw std::bad_alloc();
  if (err) return false;
  std::unique_ptr<uint8_t[]> owned(still.pixels);
  if (!c.spend(uint64_t(still.width) * still.height)) return false;
  out->bounds = Rect{0, 0, int32_t(still.height), int32_t(still.width)};
  out->pixels.resize(size_t(still.width) * still.height);
  for (uint32_t y = 0; y < still.height; ++y)
    std::memcpy(out->pixels.data() + size_t(y) * still.width, still.pixels + size_t(y) * still.rowBytes,
                size_t(still.width) * 4);
  // The picture's pixels are opaque.
  for (uint32_t& px : out->pixels) px |= 0xFFu;
  return true;
}

// The matte of a record: its image and the rect of it that covers the
// image's source rect.
struct Matte {
  Decoded image;
  Rect rect;
};

bool ReadMatte(const uint8_t* bytes, size_t size, const Rect& rect, Canvas& c, Matte* out, bool* unsupported) {
  if (!DecodeDescribed(bytes, size, c, &out->image, unsupported)) return false;
  // An empty matte rect: the whole matte.
  out->rect = rect.empty() ? out->image.bounds : rect;
  return true;
}

// The image pixel over the picture's, each component weighed by the
// matching component of `weights` (255 the image, 0 the picture's).
uint32_t Weigh(uint32_t image, uint32_t under, uint32_t weights) {
  uint32_t out = 0xFFu;
  for (int shift = 8; shift <= 24; shift += 8) {
    const uint32_t w = weights >> shift & 0xFF, i = image >> shift & 0xFF, u = under >> shift & 0xFF;
    out |= ((i * w + u * (255 - w) + 127) / 255) << shift;
  }
  return out;
}

// Draws srcRect of the image (its pixels over `bounds`) through the
// matrix into the frame, within the clip and the mask, by the mode, under
// the matte when there is one.
bool DrawThroughMatrix(Canvas& c, const Rect& bounds, const std::vector<uint32_t>& image, const Rect& srcRect,
                       const Projective& p, const Matte* matte, const Region* mask, uint16_t mode) {
  const Rect src = Intersect(srcRect, bounds);
  if (src.empty()) return true;
  Projective inverse;
  // A matrix that folds the image onto a line draws nothing.
  if (!Invert(p, &inverse)) return true;
  const auto& m = p.m;
  const auto& n = inverse.m;
  // The frame pixels the source rect's corners span; an image that a
  // perspective takes through the horizon draws nothing.
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (const int32_t x : {src.left, src.right})
    for (const int32_t y : {src.top, src.bottom}) {
      const double w = m[0][2] * x + m[1][2] * y + m[2][2];
      if (!(w > 1e-9)) return true;
      const double px = (m[0][0] * x + m[1][0] * y + m[2][0]) / w, py = (m[0][1] * x + m[1][1] * y + m[2][1]) / w;
      minX = std::min(minX, px);
      maxX = std::max(maxX, px);
      minY = std::min(minY, py);
      maxY = std::max(maxY, py);
    }
  auto edge = [](double at) { return int32_t(std::clamp(at, -double(1 << 24), double(1 << 24))); };
  Rect area = Intersect(Rect{edge(std::floor(minY)), edge(std::floor(minX)), edge(std::ceil(maxY)),
                             edge(std::ceil(maxX))},
                        c.frame);
  if (c.clipped) area = Intersect(area, c.clip.box);
  if (mask) area = Intersect(area, mask->box);
  if (area.empty()) return true;
  const uint8_t* clipMask = nullptr;
  if (!ClipShape(c, &clipMask)) return false;
  std::vector<uint8_t> maskMask;
  if (mask && mask->points && !RegionMask(c, *mask, area, &maskMask)) return false;
  if (!c.spend(uint64_t(area.width()) * uint64_t(area.height()))) return false;
  const bool arithmetic = IsArithmetic(mode);
  const int32_t bw = bounds.width(), frameW = c.frame.width();
  const int64_t sw = srcRect.width(), sh = srcRect.height();
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* out = c.pixels->data() + size_t(y - c.frame.top) * size_t(frameW);
    const size_t maskRow = size_t(y - area.top) * size_t(area.width());
    const double cy = y + 0.5;
    for (int32_t x = area.left; x < area.right; ++x) {
      if (!InClip(c, clipMask, x, y) || (!maskMask.empty() && !maskMask[maskRow + size_t(x - area.left)])) continue;
      // The image point under this pixel's centre.
      const double cx = x + 0.5;
      const double w = cx * n[0][2] + cy * n[1][2] + n[2][2];
      const double ix = (cx * n[0][0] + cy * n[1][0] + n[2][0]) / w, iy = (cx * n[0][1] + cy * n[1][1] + n[2][1]) / w;
      if (!(ix >= src.left && ix < src.right && iy >= src.top && iy < src.bottom)) continue;
      const int32_t sx = std::clamp(int32_t(std::floor(ix)), src.left, src.right - 1);
      const int32_t sy = std::clamp(int32_t(std::floor(iy)), src.top, src.bottom - 1);
      const uint32_t in = image[size_t(sy - bounds.top) * size_t(bw) + size_t(sx - bounds.left)];
      uint32_t& pixel = out[x - c.frame.left];
      const uint32_t drawn = arithmetic ? ArithmeticPixel(mode, in, pixel, c.state) : in;
      if (!matte) {
        pixel = drawn;
        continue;
      }
      // The matte rect stretched over the source rect; outside the matte the image does not show.
      const Rect& mr = matte->rect;
      const int64_t mx = mr.left + (int64_t(sx - srcRect.left) * mr.width()) / sw;
      const int64_t my = mr.top + (int64_t(sy - srcRect.top) * mr.height()) / sh;
      const Rect& mb = matte->image.bounds;
      if (mx < mb.left || mx >= mb.right || my < mb.top || my >= mb.bottom) continue;
      const uint32_t weights = matte->image.pixels[size_t(my) * size_t(mb.width()) + size_t(mx)];
      pixel = Weigh(drawn, pixel, weights);
    }
  }
  return true;
}

// The start both records share: the length, then within it the version,
// the matrix and the matte's size and rect.
struct Head {
  const uint8_t* bytes = nullptr;
  Reader body{nullptr, 0};
  RecordMatrix matrix;
  uint32_t matteSize = 0;
  Rect matteRect;
};

bool ReadHead(Reader& r, Head* h) {
  const uint32_t length = r.u32();
  h->bytes = r.take(length);
  if (!h->bytes) return false;
  h->body = Reader(h->bytes, length);
  h->body.skip(2);  // version
  ReadMatrix(h->body, &h->matrix);
  h->matteSize = h->body.u32();
  h->matteRect = h->body.rect();
  return h->body.ok() || r.fail();
}

}  // namespace

bool CompressedImageRecord(Reader& r, Canvas& c, bool* unsupported) {
  Head head;
  if (!ReadHead(r, &head)) return false;
  Reader& b = head.body;
  const RecordMatrix& matrix = head.matrix;
  const uint32_t matteSize = head.matteSize;
  const uint16_t mode = b.u16() & ~uint16_t(64);
  const Rect src = b.rect();
  b.skip(4);  // accuracy
  const uint32_t maskSize = b.u32();
  if (!b.ok()) return r.fail();
  const uint8_t* matteBytes = b.take(matteSize);
  if (!matteBytes) return r.fail();
  Region mask;
  if (maskSize) {
    const uint8_t* maskBytes = b.take(maskSize);
    if (!maskBytes) return r.fail();
    Reader m(maskBytes, maskSize);
    if (!ReadRegion(m, &mask)) return r.fail();
  }
  Decoded image;
  if (!DecodeDescribed(head.bytes + b.pos(), b.left(), c, &image, unsupported)) return *unsupported ? false : r.fail();
  Matte matte;
  if (matteSize && !ReadMatte(matteBytes, matteSize, head.matteRect, c, &matte, unsupported))
    return *unsupported ? false : r.fail();
  const Region* maskShown = maskSize ? &mask : nullptr;
  if (matrix.scalesAndMoves() && !matteSize) {
    // Where the matrix puts the source rect: scaled, then moved.
    auto place = [](int32_t v, int32_t scale, int32_t offset) {
      const double at = std::round(double(v) * scale / 65536.0 + offset / 65536.0);
      return int32_t(std::clamp(at, -double(1 << 24), double(1 << 24)));
    };
    const Rect dst{place(src.top, matrix.d(), matrix.v()), place(src.left, matrix.a(), matrix.h()),
                   place(src.bottom, matrix.d(), matrix.v()), place(src.right, matrix.a(), matrix.h())};
    PixMap pm;
    pm.bounds = image.bounds;
    if (!DrawImage(c, pm, image.pixels, src, dst, maskShown, mode)) return r.fail();
  } else if (!DrawThroughMatrix(c, image.bounds, image.pixels, src, ToProjective(matrix), matteSize ? &matte : nullptr,
                                maskShown, mode)) {
    return r.fail();
  }
  c.compressedDrawn = true;
  return true;
}

bool UncompressedImageRecord(Reader& r, Canvas& c, bool* unsupported) {
  Head head;
  if (!ReadHead(r, &head)) return false;
  Reader& b = head.body;
  const RecordMatrix& matrix = head.matrix;
  const uint32_t matteSize = head.matteSize;
  const uint8_t* matteBytes = b.take(matteSize);
  if (!matteBytes) return r.fail();
  b.alignEven();  // the record's body starts at an even offset of the picture
  const uint16_t op = b.u16();
  RasterKind kind;
  if (op == 0x90 || op == 0x91) kind = kBits;
  else if (op == 0x98 || op == 0x99) kind = kPackBits;
  else if (op == 0x9A || op == 0x9B) kind = kDirectBits;
  else return r.fail();
  const bool withMask = op & 1;
  RasterImage raster;
  if (!ReadRasterRecord(b, c, kind, withMask, &raster, unsupported)) return *unsupported ? false : r.fail();
  Matte matte;
  if (matteSize && !ReadMatte(matteBytes, matteSize, head.matteRect, c, &matte, unsupported))
    return *unsupported ? false : r.fail();
  const Region* mask = withMask ? &raster.mask : nullptr;
  if (matrix.identity() && !matteSize) {
    if (!DrawImage(c, raster.pm, raster.pixels, raster.src, raster.dst, mask, raster.mode)) return r.fail();
  } else {
    // With no turn, slant or scale the record's own rects place the image;
    // otherwise the matrix takes it from its pixel map's coordinates.
    Projective m = ToProjective(matrix);
    if (matrix.identity() && !raster.src.empty() && !raster.dst.empty()) {
      m.m[0][0] = double(raster.dst.width()) / raster.src.width();
      m.m[1][1] = double(raster.dst.height()) / raster.src.height();
      m.m[2][0] = raster.dst.left - raster.src.left * m.m[0][0];
      m.m[2][1] = raster.dst.top - raster.src.top * m.m[1][1];
    }
    if (!DrawThroughMatrix(c, raster.pm.bounds, raster.pixels, raster.src, m, matteSize ? &matte : nullptr, mask,
                           raster.mode))
      return r.fail();
  }
  c.compressedDrawn = true;
  return true;
}

}  // namespace media::picture
