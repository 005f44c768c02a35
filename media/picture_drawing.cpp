// The drawing records of a picture: the state they set, lines and shapes.
// Big-endian; a point is i16 v (down), then i16 h (across); a rect is i16
// top, left, bottom, right; a pattern is eight row bytes, bit 7 leftmost.
//
//   02 back pattern   07 pen size (point)   08 pen mode (u16)
//   09 pen pattern    0A fill pattern       0B oval size (point: the corner
//   ellipse of round rectangles)            0E, 0F fore, back colour as a
//   u32 of the eight old colours (33 black, 30 white, 205 red, 341 green,
//   409 blue, 273 cyan, 137 magenta, 69 yellow)
//   12, 13, 14 back, pen, fill pixel pattern   1A, 1B fore, back colour as
//   u16 red, green, blue   1D highlight, 1F op colour (the same)   1E the
//   highlight colour back to its default
//   20 line: point from, point to   21 line from the pen: point to
//   22 short line: point from, i8 dh, i8 dv   23 short line from the pen:
//   i8 dh, i8 dv   (the pen moves to the line's end)
//   30-34 frame, paint, erase, invert, fill a rect (rect)   35-37 the same,
//   drawing nothing; 38-3F the same verbs on the last rect given
//   40-4F round rectangles, 50-5F ovals, alike
//   60-67 arcs: rect, i16 start angle, i16 arc angle (degrees clockwise from
//   straight up, measured as in a square stretched to the rect)
//   68-6F arcs of the last rect: the two angles
//   70-77 polygons: u16 size (these 10 bytes, then 4 a point), rect box,
//   the points; 78-7F the last polygon
//   80-87 regions (as the clip region); 88-8F the last region
//
// The pen is a rectangle of pen size hanging right of and below its
// position: a line paints it at every point between its ends; a frame is
// the band of pen size inside the shape's outline. Paint uses the pen's
// pattern and mode, fill the fill pattern, erase the back pattern (both
// copying), invert turns every covered pixel over. The transfer modes:
// 8 copy, 9 or, 10 xor, 11 bic (to the back colour), 12-15 the same with
// the pattern turned over; the arithmetic modes (32-39, 50: see
// picture_modes.cpp) with the pattern in its colours as the source; others
// copy.
//
// A sample, a red oval inside a black frame, in a 10 x 10 picture:
//   001A FFFF 0000 0000   0050 0002 0002 0008 0008  (RGB fore red; paint oval)
//   001A 0000 0000 0000   0030 0000 0000 000A 000A  (black; frame rect)
#include <algorithm>
#include <cstring>
#include <new>

#include "media/picture_parts.h"
#include "platform/coverage_mask.h"

namespace media::picture {

namespace {

// Work charged for a record, on top of the pixels it covers: drawing one
// costs something however little it covers.
constexpr uint64_t kRecordCost = 1024;

enum Verb { kFrame, kPaint, kErase, kInvert, kFill };

uint32_t OldColour(uint32_t code, uint32_t otherwise) {
  static const struct {
    uint32_t code, pixel;
  } kColours[] = {{33, kBlack},
                  {30, kWhite},
                  {205, Pixel(255, 0, 0)},
                  {341, Pixel(0, 255, 0)},
                  {409, Pixel(0, 0, 255)},
                  {273, Pixel(0, 255, 255)},
                  {137, Pixel(255, 0, 255)},
                  {69, Pixel(255, 255, 0)}};
  for (const auto& c : kColours)
    if (c.code == code) return c.pixel;
  return otherwise;
}

uint32_t RGBColour(Reader& r) {
  const uint8_t red = uint8_t(r.u16() >> 8), green = uint8_t(r.u16() >> 8), blue = uint8_t(r.u16() >> 8);
  return Pixel(red, green, blue);
}

void ReadPattern(Reader& r, Pattern* p) {
  if (const uint8_t* rows = r.take(8)) {
    std::memcpy(p->rows, rows, 8);
    p->colours.clear();
    p->width = p->height = 0;
  }
}

Ink VerbInk(const DrawState& s, int verb) {
  switch (verb) {
    case kErase: return Ink{&s.backPattern, s.fore, s.back, 8};
    case kInvert: return Ink{&kSolidPattern, s.fore, s.back, 10};
    case kFill: return Ink{&s.fillPattern, s.fore, s.back, 8};
    default: return Ink{&s.penPattern, s.fore, s.back, s.penMode};
  }
}

// Fills the inside of the path, which lies within `bounds`.
bool FillPath(Canvas& c, const CVPath& path, const Rect& bounds, bool evenOdd, const Ink& ink) {
  Rect area = Intersect(bounds, c.frame);
  if (c.clipped) area = Intersect(area, c.clip.box);
  if (area.empty()) return c.spend(kRecordCost);
  if (!c.spend(kRecordCost + uint64_t(area.width()) * uint64_t(area.height()))) return false;
  CVMask mask;
  if (!CVMaskNew(&mask, area.left, area.top, area.width(), area.height())) throw std::bad_alloc();
  if (!CVMaskFillPath(&mask, path, evenOdd)) return false;
  return Composite(c, area, mask.coverage.data(), size_t(mask.rowBytes), ink);
}

void AddRect(CVPath* p, double left, double top, double right, double bottom) {
  CVPathMoveTo(p, left, top);
  CVPathLineTo(p, right, top);
  CVPathLineTo(p, right, bottom);
  CVPathLineTo(p, left, bottom);
  CVPathClose(p);
}

// A rectangle with elliptical corners of radii rx, ry (0: square corners).
void AddRoundRect(CVPath* p, double left, double top, double right, double bottom, double rx, double ry) {
  rx = std::clamp(rx, 0.0, (right - left) / 2);
  ry = std::clamp(ry, 0.0, (bottom - top) / 2);
  if (rx <= 0 || ry <= 0) return AddRect(p, left, top, right, bottom);
  CVPathArc(p, right - rx, top + ry, rx, ry, -90, 0);
  CVPathArc(p, right - rx, bottom - ry, rx, ry, 0, 90);
  CVPathArc(p, left + rx, bottom - ry, rx, ry, 90, 180);
  CVPathArc(p, left + rx, top + ry, rx, ry, 180, 270);
  CVPathClose(p);
}

// The shape of a rect record: 0 rect, 1 round rect, 2 oval, 3 arc.
struct Shape {
  int kind;
  Rect rect;
  int16_t start = 0, angle = 0;
};

// The outline of the shape grown or shrunk by (dx, dy) on every side.
void AddShape(CVPath* p, const Shape& s, const DrawState& state, double dx, double dy) {
  const double left = s.rect.left - dx, top = s.rect.top - dy, right = s.rect.right + dx,
               bottom = s.rect.bottom + dy;
  if (right <= left || bottom <= top) return;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  switch (s.kind) {
    case 0: AddRect(p, left, top, right, bottom); break;
    case 1: AddRoundRect(p, left, top, right, bottom, state.ovalWidth / 2.0 + dx, state.ovalHeight / 2.0 + dy); break;
    default: {
      CVPathArc(p, cx, cy, rx, ry, 0, 360);
      CVPathClose(p);
      break;
    }
  }
}

bool DrawShape(Canvas& c, const Shape& s, int verb) {
  if (verb > kFill || s.rect.empty()) return c.spend(kRecordCost);
  const DrawState& state = c.state;
  const Ink ink = VerbInk(state, verb);
  CVPath path;
  const Rect& r = s.rect;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = r.width() / 2.0, ry = r.height() / 2.0;
  if (verb == kFrame && (state.penWidth <= 0 || state.penHeight <= 0)) return c.spend(kRecordCost);
  if (s.kind == 3) {
    // Angles run clockwise from straight up; the mask's from +x toward +y.
    const int32_t sweep = std::clamp<int32_t>(s.angle, -360, 360);
    const double from = s.start - 90.0, to = from + sweep;
    const double innerX = rx - state.penWidth, innerY = ry - state.penHeight;
    if (verb == kFrame && innerX > 0 && innerY > 0) {
      CVPathArc(&path, cx, cy, rx, ry, from, to);
      CVPathArc(&path, cx, cy, innerX, innerY, to, from);
    } else {
      CVPathMoveTo(&path, cx, cy);
      CVPathArc(&path, cx, cy, rx, ry, from, to);
    }
    CVPathClose(&path);
    return FillPath(c, path, r, false, ink);
  }
  AddShape(&path, s, state, 0, 0);
  if (verb == kFrame) AddShape(&path, s, state, -state.penWidth, -state.penHeight);
  return FillPath(c, path, r, true, ink);
}

// Adds the pen swept from (x0, y0) to (x1, y1): the hull of the pen's
// rectangle at both ends. Its box grows *bounds.
void AddPenLine(CVPath* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, int32_t h, Rect* bounds) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // Left to right: the hull runs round the two rectangles' corners,
  // clockwise, leaving out the corners inside it. The rectangles are drawn
  // a hair inside their pixels, so that a slanting side passing exactly
  // through pixel centres (a line at 45 degrees) takes none of them: the
  // pen covers only the pixels it passes over whole.
  constexpr double kHair = 1.0 / 64;
  const double l0 = x0 + kHair, t0 = y0 + kHair, r0 = x0 + w - kHair, b0 = y0 + h - kHair;
  const double l1 = x1 + kHair, t1 = y1 + kHair, r1 = x1 + w - kHair, b1 = y1 + h - kHair;
  const double down[6][2] = {{l0, t0}, {r0, t0}, {r1, t1}, {r1, b1}, {l1, b1}, {l0, b0}};
  const double up[6][2] = {{l0, t0}, {l1, t1}, {r1, t1}, {r1, b1}, {r0, b0}, {l0, b0}};
  const double(*hull)[2] = y1 >= y0 ? down : up;
  CVPathMoveTo(p, hull[0][0], hull[0][1]);
  for (int i = 1; i < 6; ++i) CVPathLineTo(p, hull[i][0], hull[i][1]);
  CVPathClose(p);
  const Rect box{std::min(y0, y1), x0, std::max(y0, y1) + h, x1 + w};
  if (bounds->empty())
    *bounds = box;
  else
    *bounds = Rect{std::min(bounds->top, box.top), std::min(bounds->left, box.left),
                   std::max(bounds->bottom, box.bottom), std::max(bounds->right, box.right)};
}

bool DrawLine(Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  DrawState& s = c.state;
  s.penX = x1;
  s.penY = y1;
  if (s.penWidth <= 0 || s.penHeight <= 0) return c.spend(kRecordCost);
  CVPath path;
  Rect bounds;
  AddPenLine(&path, x0, y0, x1, y1, s.penWidth, s.penHeight, &bounds);
  return FillPath(c, path, bounds, false, VerbInk(s, kPaint));
}

// A polygon's points (v, h each) as they lie in the picture.
struct Points {
  const uint8_t* bytes;
  size_t count;
  int32_t x(size_t i) const { return int16_t(bytes[4 * i + 2] << 8 | bytes[4 * i + 3]); }
  int32_t y(size_t i) const { return int16_t(bytes[4 * i] << 8 | bytes[4 * i + 1]); }
};

bool DrawPolygon(Canvas& c, const Points& points, int verb) {
  if (!c.spend(points.count)) return false;
  if (verb > kFill || points.count == 0) return c.spend(kRecordCost);
  const DrawState& s = c.state;
  CVPath path;
  Rect bounds;
  if (verb == kFrame) {
    // The pen drawn along each side in turn, from point to point.
    if (s.penWidth <= 0 || s.penHeight <= 0) return c.spend(kRecordCost);
    for (size_t i = 0; i + 1 < points.count; ++i)
      AddPenLine(&path, points.x(i), points.y(i), points.x(i + 1), points.y(i + 1), s.penWidth, s.penHeight, &bounds);
    if (points.count == 1)
      AddPenLine(&path, points.x(0), points.y(0), points.x(0), points.y(0), s.penWidth, s.penHeight, &bounds);
    return FillPath(c, path, bounds, false, VerbInk(s, kFrame));
  }
  bounds = Rect{points.y(0), points.x(0), points.y(0), points.x(0)};
  CVPathMoveTo(&path, points.x(0), points.y(0));
  for (size_t i = 1; i < points.count; ++i) {
    CVPathLineTo(&path, points.x(i), points.y(i));
    bounds = Rect{std::min(bounds.top, points.y(i)), std::min(bounds.left, points.x(i)),
                  std::max(bounds.bottom, points.y(i)), std::max(bounds.right, points.x(i))};
  }
  CVPathClose(&path);
  return FillPath(c, path, bounds, true, VerbInk(s, verb));
}

// True at the pixels of `inside` (w x h) whose whole neighbourhood of
// (2 rx + 1) x (2 ry + 1) pixels is inside: the region shrunk by the pen.
std::vector<uint8_t> Shrink(const std::vector<uint8_t>& inside, int32_t w, int32_t h, int32_t rx, int32_t ry) {
  std::vector<uint8_t> across(inside.size(), 0), out(inside.size(), 0);
  std::vector<int32_t> sums(size_t(std::max(w, h)) + 1);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = inside.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) sums[size_t(x) + 1] = sums[size_t(x)] + row[x];
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = x - rx, b = x + rx + 1;
      across[size_t(y) * size_t(w) + size_t(x)] = a >= 0 && b <= w && sums[size_t(b)] - sums[size_t(a)] == b - a;
    }
  }
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) sums[size_t(y) + 1] = sums[size_t(y)] + across[size_t(y) * size_t(w) + size_t(x)];
    for (int32_t y = 0; y < h; ++y) {
      const int32_t a = y - ry, b = y + ry + 1;
      out[size_t(y) * size_t(w) + size_t(x)] = a >= 0 && b <= h && sums[size_t(b)] - sums[size_t(a)] == b - a;
    }
  }
  return out;
}

bool DrawRegion(Canvas& c, const Region& region, int verb) {
  if (verb > kFill || region.box.empty()) return c.spend(kRecordCost);
  const DrawState& s = c.state;
  if (verb == kFrame && (s.penWidth <= 0 || s.penHeight <= 0)) return c.spend(kRecordCost);
  // A frame needs the region a pen beyond what is drawn, to tell its edge
  // from the frame's.
  const int32_t rx = verb == kFrame ? std::min(s.penWidth, c.frame.width()) : 0;
  const int32_t ry = verb == kFrame ? std::min(s.penHeight, c.frame.height()) : 0;
  const Rect grown{c.frame.top - ry, c.frame.left - rx, c.frame.bottom + ry, c.frame.right + rx};
  Rect area = Intersect(region.box, grown);
  if (area.empty()) return c.spend(kRecordCost);
  const int32_t w = area.width(), h = area.height();
  if (!c.spend(kRecordCost + uint64_t(w) * uint64_t(h) * (verb == kFrame ? 3 : 1))) return false;
  std::vector<uint8_t> inside;
  if (!RegionMask(c, region, area, &inside)) return false;
  if (verb == kFrame) {
    const std::vector<uint8_t> shrunk = Shrink(inside, w, h, rx, ry);
    for (size_t i = 0; i < inside.size(); ++i) inside[i] = inside[i] && !shrunk[i];
  }
  for (uint8_t& v : inside) v = v ? 255 : 0;
  return Composite(c, area, inside.data(), size_t(w), VerbInk(s, verb));
}

}  // namespace

bool Composite(Canvas& c, const Rect& coverageArea, const uint8_t* coverage, size_t rowBytes, const Ink& ink) {
  Rect area = Intersect(coverageArea, c.frame);
  if (c.clipped) area = Intersect(area, c.clip.box);
  if (area.empty()) return true;
  const uint8_t* clipMask = nullptr;
  if (!ClipShape(c, &clipMask)) return false;
  if (!c.spend(uint64_t(area.width()) * uint64_t(area.height()))) return false;
  const bool arithmetic = IsArithmetic(ink.mode);
  const uint32_t mode = ink.mode < 16 ? ink.mode & 7 : 0;  // other modes copy
  const bool turned = mode >= 4;
  const uint32_t op = mode & 3;
  const bool colours = !ink.pattern->colours.empty() && (op == 0 || arithmetic);
  const int32_t frameW = c.frame.width();
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* cover = coverage + size_t(y - coverageArea.top) * rowBytes;
    uint32_t* row = c.pixels->data() + size_t(y - c.frame.top) * size_t(frameW);
    for (int32_t x = area.left; x < area.right; ++x) {
      const uint32_t a = cover[x - coverageArea.left];
      if (!a || !InClip(c, clipMask, x, y)) continue;
      uint32_t& pixel = row[x - c.frame.left];
      const bool bit = ink.pattern->bit(x, y) != turned;
      uint32_t source;
      if (arithmetic) {
        // The pattern in its colours is the source; highlighting marks
        // only where the pattern is set.
        if (ink.mode == kHilite && !bit) continue;
        source = ArithmeticPixel(ink.mode, colours ? ink.pattern->colour(x, y) : bit ? ink.fore : ink.back, pixel,
                                 c.state);
      } else if (colours) {
        source = ink.pattern->colour(x, y);
      } else if (op == 0) {
        source = bit ? ink.fore : ink.back;
      } else if (!bit) {
        continue;
      } else if (op == 1) {
        source = ink.fore;
      } else if (op == 3) {
        source = ink.back;
      } else {  // xor: turns the pixel over where at least half covered
        if (a >= 128) pixel ^= 0xFFFFFF00u;
        continue;
      }
      if (a == 255) {
        pixel = source;
        continue;
      }
      uint32_t blended = 0xFFu;
      for (int shift = 8; shift < 32; shift += 8) {
        const uint32_t d = pixel >> shift & 0xFF, s = source >> shift & 0xFF;
        blended |= ((d * (255 - a) + s * a + 127) / 255) << shift;
      }
      pixel = blended;
    }
  }
  return true;
}

bool DrawingRecord(Reader& r, Canvas& c, uint32_t op, bool* known) {
  *known = true;
  DrawState& s = c.state;
  switch (op) {
    case 0x02: ReadPattern(r, &s.backPattern); return r.ok();
    case 0x07:
      s.penHeight = r.i16();
      s.penWidth = r.i16();
      return r.ok();
    case 0x08: s.penMode = r.u16(); return r.ok();
    case 0x09: ReadPattern(r, &s.penPattern); return r.ok();
    case 0x0A: ReadPattern(r, &s.fillPattern); return r.ok();
    case 0x0B:
      s.ovalHeight = r.i16();
      s.ovalWidth = r.i16();
      return r.ok();
    case 0x0E: s.fore = OldColour(r.u32(), kBlack); return r.ok();
    case 0x0F: s.back = OldColour(r.u32(), kWhite); return r.ok();
    case 0x12: return ReadPixPattern(r, c, &s.backPattern);
    case 0x13: return ReadPixPattern(r, c, &s.penPattern);
    case 0x14: return ReadPixPattern(r, c, &s.fillPattern);
    case 0x1A: s.fore = RGBColour(r); return r.ok();
    case 0x1B: s.back = RGBColour(r); return r.ok();
    case 0x1D: s.hilite = RGBColour(r); return r.ok();
    case 0x1E: s.hilite = kDefaultHilite; return true;
    case 0x1F: s.opColour = RGBColour(r); return r.ok();
    case 0x20: {
      const int32_t y0 = r.i16(), x0 = r.i16(), y1 = r.i16(), x1 = r.i16();
      return r.ok() && DrawLine(c, x0, y0, x1, y1);
    }
    case 0x21: {
      const int32_t y1 = r.i16(), x1 = r.i16();
      return r.ok() && DrawLine(c, s.penX, s.penY, x1, y1);
    }
    case 0x22: {
      const int32_t y0 = r.i16(), x0 = r.i16(), dx = r.i8(), dy = r.i8();
      return r.ok() && DrawLine(c, x0, y0, x0 + dx, y0 + dy);
    }
    case 0x23: {
      const int32_t dx = r.i8(), dy = r.i8();
      return r.ok() && DrawLine(c, s.penX, s.penY, s.penX + dx, s.penY + dy);
    }
    default: break;
  }
  if (op >= 0x30 && op < 0x70) {
    const int kind = int(op - 0x30) / 16, verb = int(op & 7);
    const bool same = (op & 8) != 0;
    Shape shape{kind, same ? s.lastRect : r.rect()};
    if (kind == 3) {
      shape.start = r.i16();
      shape.angle = r.i16();
    }
    if (!r.ok()) return false;
    s.lastRect = shape.rect;
    return DrawShape(c, shape, verb);
  }
  if (op >= 0x70 && op < 0x80) {
    if (!(op & 8)) {
      const uint16_t size = r.u16();
      if (size < 10) return r.fail();
      r.skip(8);  // its box
      s.lastPolyPoints = (size - 10u) / 4;
      s.lastPoly = r.take(size - 10u);
      if (!r.ok()) return false;
    }
    return DrawPolygon(c, Points{s.lastPoly, s.lastPoly ? s.lastPolyPoints : 0}, int(op & 7));
  }
  if (op >= 0x80 && op < 0x90) {
    if (!(op & 8) && !ReadRegion(r, &s.lastRegion)) return false;
    return DrawRegion(c, s.lastRegion, int(op & 7));
  }
  *known = false;
  return true;
}

}  // namespace media::picture
