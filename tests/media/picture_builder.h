// Pictures for the picture reader's tests, written record by record, and
// what the reader draws of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "media/picture_raster.h"

namespace {

inline uint32_t Px(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(b) << 24 | uint32_t(g) << 16 | uint32_t(r) << 8 | 0xFFu;
}
const uint32_t kW = Px(255, 255, 255), kK = Px(0, 0, 0), kR = Px(255, 0, 0), kG = Px(0, 255, 0),
               kB = Px(0, 0, 255);

// A picture written opcode by opcode.
struct Pict {
  std::vector<uint8_t> b;
  bool v2 = true;

  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v >> 16));
    u16(uint16_t(v));
  }
  void rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    u16(uint16_t(top));
    u16(uint16_t(left));
    u16(uint16_t(bottom));
    u16(uint16_t(right));
  }
  void bytes(std::initializer_list<uint8_t> list) { b.insert(b.end(), list); }
  void op(uint16_t code) {
    if (!v2) {
      u8(uint8_t(code));
      return;
    }
    if (b.size() % 2) u8(0);
    u16(code);
  }
  // A version 2 picture of w x h with the extended header.
  static Pict V2(int16_t w, int16_t h) {
    Pict p;
    p.u16(0);
    p.rect(0, 0, h, w);
    p.u16(0x0011);
    p.u16(0x02FF);
    p.u16(0x0C00);
    p.u16(0xFFFE);
    p.u16(0);
    p.u32(0x00480000);
    p.u32(0x00480000);
    p.rect(0, 0, h, w);
    p.u32(0);
    return p;
  }
  static Pict V1(int16_t w, int16_t h) {
    Pict p;
    p.v2 = false;
    p.u16(0);
    p.rect(0, 0, h, w);
    p.bytes({0x11, 0x01});
    return p;
  }
  void pixMap(uint16_t rowBytes, int16_t w, int16_t h, uint16_t packType, uint16_t pixelType, uint16_t pixelSize,
              uint16_t cmpCount, uint16_t cmpSize) {
    u16(uint16_t(0x8000 | rowBytes));
    rect(0, 0, h, w);
    u16(0);
    u16(packType);
    u32(0);
    u32(0x00480000);
    u32(0x00480000);
    u16(pixelType);
    u16(pixelSize);
    u16(cmpCount);
    u16(cmpSize);
    u32(0);
    u32(0);
    u32(0);
  }
  void rects(int16_t sw, int16_t sh, int16_t dt, int16_t dl, int16_t db, int16_t dr) {
    rect(0, 0, sh, sw);
    rect(dt, dl, db, dr);
    u16(0);  // copy
  }
  void clip(int16_t top, int16_t left, int16_t bottom, int16_t right, std::vector<int16_t> points = {}) {
    op(0x0001);
    region(top, left, bottom, right, points);
  }
  void region(int16_t top, int16_t left, int16_t bottom, int16_t right, const std::vector<int16_t>& points) {
    u16(uint16_t(10 + 2 * points.size()));
    rect(top, left, bottom, right);
    for (int16_t v : points) u16(uint16_t(v));
  }
  // A row packed as literal runs of at most 128 bytes, with its byte count.
  void packedRow(const std::vector<uint8_t>& row, bool wideCount = false) {
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < row.size(); i += 128) {
      const size_t n = std::min<size_t>(128, row.size() - i);
      packed.push_back(uint8_t(n - 1));
      packed.insert(packed.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + n));
    }
    if (wideCount)
      u16(uint16_t(packed.size()));
    else
      u8(uint8_t(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  // A direct-pixel record of two unpacked 32-bit pixels (x, R, G, B each)
  // drawn at (0, 0).
  void twoPixels(std::initializer_list<uint8_t> pixels) {
    op(0x9A);
    u32(0xFF);
    pixMap(8, 2, 1, 1, 16, 32, 3, 8);
    rects(2, 1, 0, 0, 1, 2);
    bytes(pixels);
  }
  // An image description of a w x h image of the codec at `depth` bits a
  // pixel, followed by the codec's bytes.
  static std::vector<uint8_t> described(const char* codec, int16_t w, int16_t h, const std::vector<uint8_t>& data,
                                        uint16_t depth = 24) {
    Pict d;
    d.u32(86);
    d.b.insert(d.b.end(), codec, codec + 4);
    d.u32(0);
    d.u16(0);
    d.u16(1);
    d.u32(0);
    d.u32(0);
    d.u32(0);
    d.u32(0x200);
    d.u16(uint16_t(w));
    d.u16(uint16_t(h));
    d.u32(0x00480000);
    d.u32(0x00480000);
    d.u32(uint32_t(data.size()));
    d.u16(1);
    d.b.resize(d.b.size() + 32, 0);  // codec name
    d.u16(depth);
    d.u16(0xFFFF);
    d.b.insert(d.b.end(), data.begin(), data.end());
    return d.b;
  }
  // A QuickTime record's head: version, the matrix (nine entries as
  // stored), the matte's size and an empty matte rect (the whole matte).
  void quickTimeHead(const std::vector<int32_t>& matrix, const std::vector<uint8_t>& matte) {
    u16(0);  // version
    for (int32_t m : matrix) u32(uint32_t(m));
    u32(uint32_t(matte.size()));
    rect(0, 0, 0, 0);
  }
  void quickTimeRecord(uint16_t code, const Pict& body) {
    op(code);
    u32(uint32_t(body.b.size()));
    b.insert(b.end(), body.b.begin(), body.b.end());
  }
  // An image compressed by a codec (record 8200): `image` (described) of w
  // x h, placed by the matrix, under the matte (described, or none), within
  // the mask region (top, left, bottom, right) when one is given.
  void quickTimeImage(const std::vector<int32_t>& matrix, const std::vector<uint8_t>& image, int16_t w, int16_t h,
                      const std::vector<uint8_t>& matte = {}, std::vector<int16_t> mask = {}, uint16_t mode = 64) {
    Pict body;
    body.quickTimeHead(matrix, matte);
    body.u16(mode);
    body.rect(0, 0, h, w);
    body.u32(0x200);  // accuracy
    body.u32(mask.empty() ? 0 : 10);
    body.b.insert(body.b.end(), matte.begin(), matte.end());
    if (!mask.empty()) body.region(mask[0], mask[1], mask[2], mask[3], {});
    body.b.insert(body.b.end(), image.begin(), image.end());
    quickTimeRecord(0x8200, body);
  }
  // The same of the codec's bytes at 24 bits a pixel, placed by the
  // matrix's scale and offsets (16.16 each; `slant` its b entry).
  void compressedImage(const char* codec, int16_t w, int16_t h, const std::vector<uint8_t>& data, int32_t scale,
                       int32_t dx, int32_t dy, int32_t slant = 0, std::vector<int16_t> mask = {},
                       uint16_t mode = 64) {
    quickTimeImage({scale, slant, 0, 0, scale, 0, dx, dy, 0x40000000}, described(codec, w, h, data), w, h, {}, mask,
                   mode);
  }
  // An image held uncompressed (record 8201): the raster record (its
  // opcode and operands) placed by the matrix, under the matte.
  void uncompressedImage(const std::vector<int32_t>& matrix, const Pict& raster,
                         const std::vector<uint8_t>& matte = {}) {
    Pict body;
    body.quickTimeHead(matrix, matte);
    body.b.insert(body.b.end(), matte.begin(), matte.end());
    if (body.b.size() % 2) body.u8(0);
    body.b.insert(body.b.end(), raster.b.begin(), raster.b.end());
    quickTimeRecord(0x8201, body);
  }
  // A direct-pixel record of w x h unpacked 32-bit pixels (x, R, G, B
  // each), from its bounds onto (top, left) of the picture at its size.
  static Pict directPixels(int16_t w, int16_t h, const std::vector<uint8_t>& pixels, int16_t top = 0,
                           int16_t left = 0) {
    Pict p;
    p.op(0x9A);
    p.u32(0xFF);
    p.pixMap(uint16_t(4 * w), w, h, 1, 16, 32, 3, 8);
    p.rects(w, h, top, left, int16_t(top + h), int16_t(left + w));
    p.b.insert(p.b.end(), pixels.begin(), pixels.end());
    return p;
  }
  // Drawing records.
  void point(int16_t x, int16_t y) {
    u16(uint16_t(y));
    u16(uint16_t(x));
  }
  void colour(uint16_t code, uint8_t r, uint8_t g, uint8_t bl) {
    op(code);
    u16(uint16_t(r * 257));
    u16(uint16_t(g * 257));
    u16(uint16_t(bl * 257));
  }
  void fore(uint8_t r, uint8_t g, uint8_t bl) { colour(0x1A, r, g, bl); }
  void back(uint8_t r, uint8_t g, uint8_t bl) { colour(0x1B, r, g, bl); }
  void penSize(int16_t w, int16_t h) {
    op(0x07);
    point(w, h);
  }
  void shape(uint16_t code, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    op(code);
    rect(top, left, bottom, right);
  }
  void line(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    op(0x20);
    point(x0, y0);
    point(x1, y1);
  }
  // A polygon record of the points (x, y each).
  void polygon(uint16_t code, const std::vector<std::pair<int16_t, int16_t>>& points) {
    op(code);
    u16(uint16_t(10 + 4 * points.size()));
    rect(0, 0, 0, 0);
    for (const auto& [x, y] : points) point(x, y);
  }
  void text(int16_t x, int16_t y, const std::string& s) {
    op(0x28);
    point(x, y);
    u8(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  void textSize(uint16_t size) {
    op(0x0D);
    u16(size);
  }
  void fontName(uint16_t number, const std::string& name) {
    op(0x2C);
    u16(uint16_t(3 + name.size()));
    u16(number);
    u8(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
  }
  void font(uint16_t number) {
    op(0x03);
    u16(number);
  }
  std::vector<uint8_t> end() {
    op(0x00FF);
    return b;
  }
};

struct Drawn {
  QVMediaErr err;
  media::PictureRaster raster;
  uint32_t at(uint32_t x, uint32_t y) const { return raster.pixels[size_t(y) * raster.width + x]; }
  std::vector<uint32_t> row(uint32_t y) const {
    return std::vector<uint32_t>(raster.pixels.begin() + std::ptrdiff_t(y * raster.width),
                                 raster.pixels.begin() + std::ptrdiff_t((y + 1) * raster.width));
  }
};

inline Drawn Draw(const std::vector<uint8_t>& bytes) {
  Drawn d;
  d.err = media::PictureRasterDraw(bytes.data(), bytes.size(), &d.raster);
  return d;
}

}  // namespace
