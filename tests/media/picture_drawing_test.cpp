// Pictures' drawing records: shapes framed, painted, erased, inverted and
// filled with their pen, patterns and colours, lines of the pen, text in a
// stand-in font, drawing and raster records in their order, pictures
// asking for too much work refused; PICT files (with and without their
// 512-byte header, and as ImageMagick writes them) open as stills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/media_file.h"
#include "media/picture_raster.h"
#include "tests/media/media_test_files.h"
#include "tests/media/peer_tools.h"
#include "tests/media/picture_builder.h"
#include "tests/scratch_folder.h"

namespace {

const uint32_t kCyan = Px(0, 255, 255);

struct Probe {
  int16_t x, y;
  uint32_t colour;
};

void ExpectProbes(const Drawn& d, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_EQ(d.at(uint32_t(p.x), uint32_t(p.y)), p.colour) << "at (" << p.x << ", " << p.y << ")";
}

// Every shape with its verbs, on a 20 x 20 picture, probed inside, on and
// outside its edges.
TEST(PictureDrawing, ShapesDrawTheirVerbs) {
  struct Case {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"a painted rect covers its pixels and no more",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x31, 2, 2, 8, 10);
       },
       {{2, 2, kR}, {9, 7, kR}, {10, 7, kW}, {9, 8, kW}, {1, 2, kW}, {2, 1, kW}}},
      {"a framed rect is a band of the pen's size inside it",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.penSize(2, 1);
         p.shape(0x30, 2, 2, 12, 12);
       },
       {{2, 5, kR}, {3, 5, kR}, {4, 5, kW}, {11, 5, kR}, {10, 5, kR}, {9, 5, kW}, {6, 2, kR}, {6, 3, kW},
        {6, 11, kR}, {6, 10, kW}, {6, 6, kW}, {1, 5, kW}, {12, 5, kW}}},
      {"a painted oval fills the ellipse in its rect",
       [](Pict& p) {
         p.fore(0, 0, 255);
         p.shape(0x51, 0, 0, 10, 20);
       },
       {{10, 5, kB}, {0, 5, kB}, {19, 5, kB}, {10, 0, kB}, {0, 0, kW}, {19, 9, kW}, {1, 0, kW}, {10, 10, kW}}},
      {"a framed oval is its rim alone",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x50, 0, 0, 20, 20);
       },
       {{0, 10, kR}, {19, 10, kR}, {10, 0, kR}, {10, 19, kR}, {10, 10, kW}, {1, 10, kW}, {0, 0, kW}}},
      {"a round rect's corners follow the oval size",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.op(0x0B);
         p.point(8, 8);
         p.shape(0x41, 0, 0, 20, 20);
       },
       {{0, 0, kW}, {1, 0, kW}, {0, 1, kW}, {19, 19, kW}, {4, 0, kR}, {0, 4, kR}, {10, 10, kR}, {15, 0, kR}}},
      {"fill draws the fill pattern in the fore and back colours",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.back(0, 0, 255);
         p.op(0x0A);
         p.bytes({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
         p.shape(0x34, 0, 0, 4, 4);
       },
       {{0, 0, kR}, {1, 0, kB}, {0, 1, kB}, {1, 1, kR}, {3, 3, kR}, {4, 0, kW}}},
      {"erase paints the back colour",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 0, 20, 20);
         p.back(0, 255, 0);
         p.shape(0x32, 5, 5, 10, 10);
       },
       {{5, 5, kG}, {9, 9, kG}, {10, 10, kR}, {4, 4, kR}}},
      {"invert turns the pixels over",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 0, 20, 20);
         p.shape(0x33, 0, 0, 10, 20);
       },
       {{0, 0, kCyan}, {19, 9, kCyan}, {0, 10, kR}}},
      {"a painted arc is a wedge clockwise from straight up",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x61, 0, 0, 20, 20);
         p.u16(0);
         p.u16(90);
       },
       {{15, 5, kR}, {11, 1, kR}, {5, 5, kW}, {15, 15, kW}, {5, 15, kW}}},
      {"a negative arc angle turns the other way",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x61, 0, 0, 20, 20);
         p.u16(0);
         p.u16(uint16_t(-90));
       },
       {{5, 5, kR}, {15, 5, kW}, {15, 15, kW}, {5, 15, kW}}},
      {"a framed arc is the curve alone, without radii",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x60, 0, 0, 20, 20);
         p.u16(90);
         p.u16(180);
       },
       {{10, 19, kR}, {19, 11, kR}, {0, 11, kR}, {10, 0, kW}, {19, 8, kW}, {10, 10, kW}, {15, 10, kW}}},
      {"a painted polygon",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.polygon(0x71, {{2, 2}, {18, 2}, {2, 18}, {2, 2}});
       },
       {{4, 4, kR}, {10, 4, kR}, {16, 2, kR}, {15, 15, kW}, {1, 1, kW}}},
      {"a framed polygon is the pen along its sides",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.polygon(0x70, {{2, 10}, {17, 10}, {17, 15}});
       },
       {{2, 10, kR}, {10, 10, kR}, {17, 10, kR}, {17, 15, kR}, {10, 11, kW}, {10, 9, kW}, {1, 10, kW},
        {18, 12, kW}, {17, 16, kW}}},
      {"a painted region is its shape",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.op(0x81);
         p.region(1, 0, 3, 5, {1, 1, 2, 0x7FFF, 2, 2, 5, 0x7FFF, 3, 1, 5, 0x7FFF, 0x7FFF});
       },
       {{1, 1, kR}, {2, 1, kW}, {1, 2, kR}, {4, 2, kR}, {0, 2, kW}, {5, 2, kW}, {1, 3, kW}}},
      {"a framed region is the band of the pen inside its edge",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.penSize(2, 2);
         p.op(0x80);
         p.region(2, 2, 12, 12, {});
       },
       {{2, 6, kR}, {3, 6, kR}, {4, 6, kW}, {6, 6, kW}, {11, 6, kR}, {6, 11, kR}, {6, 9, kW}, {1, 6, kW}}},
      {"a same-shape record draws the last rect again",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.shape(0x31, 2, 2, 6, 6);
         p.fore(0, 0, 255);
         p.op(0x3C);  // fill the same rect
       },
       {{2, 2, kB}, {5, 5, kB}, {6, 6, kW}}},
      {"the old colour codes and the pen's xor mode",
       [](Pict& p) {
         p.op(0x0E);
         p.u32(205);  // red
         p.shape(0x31, 0, 0, 20, 20);
         p.op(0x08);
         p.u16(10);
         p.shape(0x31, 0, 0, 10, 20);
       },
       {{0, 0, kCyan}, {15, 15, kR}}},
      {"a pen of no size frames nothing",
       [](Pict& p) {
         p.fore(255, 0, 0);
         p.penSize(0, 0);
         p.shape(0x30, 0, 0, 20, 20);
         p.line(0, 5, 19, 5);
       },
       {{0, 0, kW}, {10, 5, kW}, {19, 19, kW}}},
      {"the clip region bounds the drawing",
       [](Pict& p) {
         p.clip(5, 5, 10, 10);
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 0, 20, 20);
         p.line(0, 7, 19, 7);
       },
       {{5, 5, kR}, {9, 9, kR}, {4, 4, kW}, {10, 10, kW}, {2, 7, kW}, {15, 7, kW}}},
      {"a clip of a shape bounds the drawing to the shape",
       [](Pict& p) {
         // An L: column 1 from row 1, all of row 2 (x 1 to 4).
         p.clip(1, 0, 3, 5, {1, 1, 2, 0x7FFF, 2, 2, 5, 0x7FFF, 3, 1, 5, 0x7FFF, 0x7FFF});
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 0, 20, 20);
       },
       {{1, 1, kR}, {2, 1, kW}, {1, 2, kR}, {4, 2, kR}, {0, 2, kW}, {5, 2, kW}, {1, 3, kW}, {0, 0, kW}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(20, 20);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    ExpectProbes(d, c.probes);
  }
}

// Lines paint the pen (hanging right of and below its place) at every
// point from end to end, both ends in, and leave the pen at their end.
TEST(PictureDrawing, LinesPaintThePenFromEndToEnd) {
  struct Case {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<std::pair<int16_t, int16_t>> painted;  // every red pixel, no others
  };
  auto run = [](int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
    std::vector<std::pair<int16_t, int16_t>> out;
    for (int16_t y = y0; y <= y1; ++y)
      for (int16_t x = x0; x <= x1; ++x) out.push_back({x, y});
    return out;
  };
  std::vector<std::pair<int16_t, int16_t>> diagonal, corner = run(2, 2, 2, 10), turn = run(5, 10, 10, 10);
  for (int16_t i = 0; i < 10; ++i) diagonal.push_back({i, i});
  for (const auto& xy : run(3, 10, 10, 10)) corner.push_back(xy);
  for (const auto& xy : run(5, 5, 11, 14)) turn.push_back(xy);
  const Case cases[] = {
      {"across", [](Pict& p) { p.line(2, 5, 12, 5); }, run(2, 12, 5, 5)},
      {"backwards and up", [](Pict& p) { p.line(12, 9, 12, 3); }, run(12, 12, 3, 9)},
      {"a pen of 3 by 2", [&](Pict& p) {
         p.penSize(3, 2);
         p.line(2, 5, 12, 5);
       },
       run(2, 14, 5, 6)},
      {"at 45 degrees", [](Pict& p) { p.line(0, 0, 9, 9); }, diagonal},
      {"on from the pen",
       [](Pict& p) {
         p.line(2, 2, 2, 10);
         p.op(0x21);
         p.point(10, 10);
       },
       corner},
      {"short lines, from a point and from the pen",
       [](Pict& p) {
         p.op(0x22);
         p.point(10, 10);
         p.u8(uint8_t(-5));
         p.u8(0);
         p.op(0x23);
         p.u8(0);
         p.u8(4);
       },
       turn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(16, 16);
    p.fore(255, 0, 0);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    std::vector<std::pair<int16_t, int16_t>> painted;
    for (int16_t y = 0; y < 16; ++y)
      for (int16_t x = 0; x < 16; ++x)
        if (d.at(uint32_t(x), uint32_t(y)) != kW) painted.push_back({x, y});
    std::vector<std::pair<int16_t, int16_t>> expected = c.painted;
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(painted, expected);
    for (const auto& [x, y] : painted) EXPECT_EQ(d.at(uint32_t(x), uint32_t(y)), kR);
  }
}

// The box round the pixels that are not white, and how many there are.
struct Ink {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  int32_t count = 0;
};
Ink InkOf(const Drawn& d, int32_t fromX = 0, int32_t toX = INT32_MAX) {
  Ink ink;
  for (int32_t y = 0; y < int32_t(d.raster.height); ++y)
    for (int32_t x = fromX; x < std::min(toX, int32_t(d.raster.width)); ++x)
      if (d.at(uint32_t(x), uint32_t(y)) != kW) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y + 1);
        ++ink.count;
      }
  return ink;
}

// Text sits on its baseline from its point, in the fore colour; further
// text is placed from the last; the copy mode paints its line's box in the
// back colour; a named font is stood in for by one of its kind.
TEST(PictureDrawing, TextIsSetOnItsBaselineInAStandInFont) {
  {
    Pict p = Pict::V2(120, 60);
    p.fore(255, 0, 0);
    p.textSize(24);
    p.text(10, 40, "HI");
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    const Ink ink = InkOf(d);
    ASSERT_GT(ink.count, 40) << "the text draws";
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 14);
    EXPECT_LE(ink.right, 50);
    EXPECT_GE(ink.top, 40 - 24);
    EXPECT_LE(ink.top, 40 - 12) << "capitals stand well above the baseline";
    EXPECT_GE(ink.bottom, 39);
    EXPECT_LE(ink.bottom, 41) << "capitals end on the baseline";
    int32_t solid = 0;
    for (int32_t y = ink.top; y < ink.bottom; ++y)
      for (int32_t x = ink.left; x < ink.right; ++x) {
        const uint32_t px = d.at(uint32_t(x), uint32_t(y));
        solid += px == kR;
        // Red laid over white: red stays full, green and blue fall together.
        EXPECT_EQ(px >> 8 & 0xFF, 0xFFu);
        EXPECT_EQ(px >> 16 & 0xFF, px >> 24);
      }
    EXPECT_GT(solid, 20) << "the stems are solid red";
  }
  {
    Pict p = Pict::V2(120, 60);
    p.textSize(24);
    p.text(10, 40, "I");
    p.op(0x29);  // 50 pixels further across
    p.u8(50);
    p.u8(1);
    p.u8('I');
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    const Ink first = InkOf(d, 0, 35), gap = InkOf(d, 25, 58), second = InkOf(d, 35);
    EXPECT_GT(first.count, 0);
    EXPECT_EQ(gap.count, 0);
    EXPECT_GE(second.left, 60);
    EXPECT_LE(second.right, 72);
    EXPECT_EQ(first.top, second.top);
  }
  for (uint16_t mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "copy" : "or");
    Pict p = Pict::V2(120, 60);
    p.back(0, 0, 255);
    p.op(0x05);
    p.u16(mode);
    p.textSize(24);
    p.text(10, 40, "HI");
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    int32_t blue = 0, blueOutside = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 120; ++x)
        if (d.at(uint32_t(x), uint32_t(y)) == kB) {
          ++blue;
          blueOutside += x < 9 || x > 50 || y < 40 - 32 || y > 40 + 10;
        }
    if (mode == 0) {
      EXPECT_GT(blue, 100) << "the line's box is painted";
      EXPECT_EQ(blueOutside, 0);
    } else {
      EXPECT_EQ(blue, 0);
    }
  }
  // Monospaced "Courier" gives narrow letters the room of wide ones; the
  // proportional font numbered 21 does not.
  auto width = [](bool courier) {
    Pict p = Pict::V2(200, 40);
    if (courier) p.fontName(300, "Courier");
    p.font(courier ? 300 : 21);
    p.textSize(20);
    p.text(5, 30, "iiiiii");
    const Drawn d = Draw(p.end());
    EXPECT_EQ(d.err, QVMediaErr_NoErr);
    const Ink ink = InkOf(d);
    return ink.right - ink.left;
  };
  EXPECT_GT(width(true), 2 * width(false));
}

// The arithmetic transfer modes work each component of the source (the
// pen's colour, the text's, an image's pixel) into the pixel beneath, under
// the op colour; transparent leaves the back colour out; highlight swaps
// the back and highlight colours.
TEST(PictureDrawing, ArithmeticModesWorkOnThePixelsBeneath) {
  struct Case {
    const char* what;
    uint16_t mode;
    uint32_t expected;
  };
  // Source (100, 200, 30) over (200, 100, 50) with the op colour (128, 64, 40).
  const Case cases[] = {
      {"blend weighs by the op colour", 32, Px(150, 125, 47)},
      {"addPin adds up to the op colour", 33, Px(128, 64, 40)},
      {"addOver adds, wrapping", 34, Px(44, 44, 80)},
      {"subPin subtracts down to the op colour", 35, Px(128, 64, 40)},
      {"transparent copies what is not the back colour", 36, Px(100, 200, 30)},
      {"addMax takes the larger", 37, Px(200, 200, 50)},
      {"subOver subtracts, wrapping", 38, Px(100, 156, 20)},
      {"adMin takes the smaller", 39, Px(100, 100, 30)},
      {"with dithering asked for, the same", 64 | 39, Px(100, 100, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* how : {"pen", "raster"}) {
      SCOPED_TRACE(how);
      const bool raster = std::string(how) == "raster";
      if (!raster && (c.mode & 64)) continue;  // pen modes have no dithering
      Pict p = Pict::V2(4, 2);
      p.fore(200, 100, 50);
      p.shape(0x31, 0, 0, 2, 4);
      p.colour(0x1F, 128, 64, 40);
      if (raster) {
        p.op(0x9A);
        p.u32(0xFF);
        p.pixMap(8, 2, 1, 1, 16, 32, 3, 8);
        p.rect(0, 0, 1, 2);
        p.rect(0, 0, 1, 2);
        p.u16(c.mode);
        p.bytes({0, 100, 200, 30, 0, 100, 200, 30});
      } else {
        p.op(0x08);
        p.u16(c.mode);
        p.fore(100, 200, 30);
        p.shape(0x31, 0, 0, 1, 2);
      }
      const Drawn d = Draw(p.end());
      ASSERT_EQ(d.err, QVMediaErr_NoErr);
      EXPECT_EQ(d.row(0), (std::vector<uint32_t>{c.expected, c.expected, Px(200, 100, 50), Px(200, 100, 50)}));
      EXPECT_EQ(d.row(1), (std::vector<uint32_t>(4, Px(200, 100, 50))));
    }
  }
  struct Row {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<uint32_t> row;
  };
  const uint32_t yellow = Px(255, 255, 0);
  const Row rows[] = {
      {"transparent with a pattern: where it draws the back colour the pixel beneath shows",
       [](Pict& p) {
         p.fore(0, 0, 255);
         p.shape(0x31, 0, 0, 1, 4);
         p.fore(255, 0, 0);
         p.op(0x09);
         p.bytes({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
         p.op(0x08);
         p.u16(36);
         p.shape(0x31, 0, 0, 1, 4);
       },
       {kR, kB, kR, kB}},
      {"highlight: the back colour becomes the highlight colour and back, others stay",
       [](Pict& p) {
         p.fore(255, 255, 0);
         p.shape(0x31, 0, 1, 1, 2);
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 2, 1, 3);
         p.colour(0x1D, 255, 255, 0);
         p.op(0x08);
         p.u16(50);
         p.shape(0x31, 0, 0, 1, 3);
       },
       {yellow, kW, kR, kW}},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(4, 1);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), c.row);
  }
  {
    // Text in addMax: red glyphs over blue make magenta where they cover
    // whole pixels, and the blue stays blue around them.
    Pict p = Pict::V2(80, 40);
    p.fore(0, 0, 255);
    p.shape(0x31, 0, 0, 40, 80);
    p.fore(255, 0, 0);
    p.op(0x05);
    p.u16(37);
    p.textSize(30);
    p.text(5, 32, "HI");
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    int32_t magenta = 0, other = 0;
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 80; ++x) {
        const uint32_t px = d.at(x, y);
        magenta += px == Px(255, 0, 255);
        other += (px >> 24) != 255 || (px >> 16 & 0xFF) != 0;  // blue stays full, green none
      }
    EXPECT_GT(magenta, 40);
    EXPECT_EQ(other, 0);
  }
}

// Outline text strokes the glyphs' outline and leaves their insides as
// they were; shadow text adds the glyphs again down and right of
// themselves, where they stand out.
TEST(PictureDrawing, OutlineAndShadowFacesStrokeTheGlyphs) {
  auto draw = [](uint8_t face) {
    Pict p = Pict::V2(160, 140);
    p.fore(255, 0, 0);
    p.op(0x04);
    p.u8(face);
    p.textSize(96);
    p.text(20, 110, "I");
    return Draw(p.end());
  };
  const Drawn plain = draw(1), outline = draw(1 | 8), shadow = draw(1 | 16);
  for (const Drawn* d : {&plain, &outline, &shadow}) ASSERT_EQ(d->err, QVMediaErr_NoErr);
  const Ink p = InkOf(plain), o = InkOf(outline), s = InkOf(shadow);
  ASSERT_GT(p.count, 500);
  const uint32_t cx = uint32_t(p.left + p.right) / 2, cy = uint32_t(p.top + p.bottom) / 2;
  EXPECT_EQ(plain.at(cx, cy), kR) << "the plain stem is solid";
  EXPECT_EQ(outline.at(cx, cy), kW) << "the outlined stem is hollow";
  EXPECT_EQ(shadow.at(cx, cy), kW) << "the shadowed stem is hollow";
  EXPECT_EQ(outline.at(uint32_t(p.left), cy), kR) << "the outline runs along the stem's edge";
  EXPECT_LT(o.count, p.count);
  // The outline straddles the edges (its pen is 6 pixels); the shadow
  // stands 8 pixels down and right.
  EXPECT_LE(o.left, p.left - 2);
  EXPECT_GE(o.right, p.right + 2);
  EXPECT_LE(o.right, p.right + 5);
  EXPECT_EQ(s.left, o.left);
  EXPECT_EQ(s.top, o.top);
  EXPECT_GE(s.right, o.right + 7);
  EXPECT_GE(s.bottom, o.bottom + 7);
  EXPECT_EQ(shadow.at(uint32_t(o.right + 3), cy), kR) << "the shadow stands out right of the glyph";
  EXPECT_EQ(outline.at(uint32_t(o.right + 3), cy), kW);
}

// Drawing and raster records draw in the picture's order, the later over
// the earlier, under the same clip.
TEST(PictureDrawing, DrawingAndRasterRecordsDrawInOrder) {
  struct Case {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<uint32_t> row;
  };
  auto paint = [](Pict& p) {
    p.fore(255, 0, 0);
    p.shape(0x31, 0, 0, 1, 1);
  };
  auto raster = [](Pict& p) { p.twoPixels({0, 0, 255, 0, 0, 0, 0, 255}); };
  const Case cases[] = {
      {"drawing, then raster over it", [&](Pict& p) { paint(p), raster(p); }, {kG, kB}},
      {"raster, then drawing over it", [&](Pict& p) { raster(p), paint(p); }, {kR, kB}},
      {"both under the clip",
       [&](Pict& p) {
         p.clip(0, 1, 1, 2);
         raster(p);
         p.fore(255, 0, 0);
         p.shape(0x31, 0, 0, 1, 2);
       },
       {kW, kR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(2, 1);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), c.row);
  }
}

// Counts read from the picture are held to what is there, and a picture
// asking for far more work than its size could need is refused as damaged,
// quickly, however cheap each record is.
TEST(PictureDrawing, RefusesDrawingCutShortOrPastItsBudget) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  Pict polygon = Pict::V2(8, 8);
  polygon.op(0x71);
  polygon.u16(4000);  // a thousand points, of which two are there
  polygon.rect(0, 0, 8, 8);
  polygon.point(1, 1);
  polygon.point(5, 5);
  Pict fontName = Pict::V2(8, 8);
  fontName.op(0x2C);
  fontName.u16(200);
  fontName.u16(3);
  fontName.u8(7);
  fontName.bytes({'C', 'o', 'u'});
  Pict text = Pict::V2(8, 8);
  text.text(1, 7, "Hello");
  const std::vector<uint8_t> cutText(text.b.begin(), text.b.end() - 2);
  Pict sameShapes = Pict::V2(8, 8);
  for (int i = 0; i < 300000; ++i) sameShapes.op(0x39);  // paint the last rect (none) again and again
  Pict emptyTexts = Pict::V2(8, 8);
  for (int i = 0; i < 20000; ++i) emptyTexts.text(1, 7, "");
  Pict hugeText = Pict::V2(8, 8);
  hugeText.textSize(30000);  // every character drawn at 512 pixels, however little shows
  for (int i = 0; i < 20; ++i) hugeText.text(1, 7, std::string(255, 'W'));
  Pict bigShapes = Pict::V2(2048, 2048);
  bigShapes.shape(0x31, 0, 0, 2048, 2048);
  for (int i = 0; i < 100; ++i) bigShapes.op(0x3B);  // invert it again and again
  const Case cases[] = {
      {"a polygon cut short", polygon.end()},
      {"a font name cut short", fontName.end()},
      {"text cut short", cutText},
      {"300,000 shape records", sameShapes.end()},
      {"20,000 text records", emptyTexts.end()},
      {"long lines of huge text", hugeText.end()},
      {"a hundred shapes over a large picture", bigShapes.end()},
  };
  for (const Case& c : cases) {
    media::PictureRaster raster;
    EXPECT_EQ(media::PictureRasterDraw(c.bytes.data(), c.bytes.size(), &raster), QVMediaErr_FileNotFound) << c.what;
  }
}

class PictFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("pict_file");
    ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  }
  // Opens the file as a single still; its pixels in *pixels.
  QVMediaErr Open(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) {
    QVMediaFileRef* ref = nullptr;
    const QVMediaErr err = QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage);
    if (err) return err;
    EXPECT_EQ(ref->flags & (kQVMediaStill | kQVMediaPictureFile | kQVMediaMovie), uint32_t(kQVMediaStill));
    EXPECT_STREQ(ref->kindText, "PICT");
    *w = ref->nativeWidth;
    *h = ref->nativeHeight;
    const auto* p = reinterpret_cast<const uint32_t*>(ref->stillPixels);
    pixels->assign(p, p + size_t(*w) * *h);
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    return err;
  }
  std::string folder_;
};

// PICT files from ImageMagick: an 8-bit indexed pixel map (which FFmpeg's
// decoder refuses as invalid) and 32-bit direct pixels packed by component.
TEST_F(PictFile, OpensPictFilesImageMagickWrites) {
  const std::string pictures = std::string(VELMORA_SOURCE_DIR) + "/tests/media/pictures/";
  for (const char* name : {"indexed8.pict", "direct.pict"}) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(Open(pictures + name, &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 8u);
    auto at = [&](uint32_t x, uint32_t y) { return px[y * w + x]; };
    EXPECT_EQ(at(0, 0), kR);
    EXPECT_EQ(at(7, 5), kR);
    EXPECT_EQ(at(8, 0), kB);
    EXPECT_EQ(at(15, 5), kB);
    EXPECT_EQ(at(0, 6), kG);
    EXPECT_EQ(at(15, 7), kG);
    if (std::string(name) == "direct.pict") {
      EXPECT_EQ(at(3, 2), Px(0x80, 0x80, 0x40));
    }
  }
}

// A PICT file drawn with arithmetic modes opens as a still of what they
// make: red added over blue by addMax is magenta, a blend halfway between.
TEST_F(PictFile, OpensAPictDrawnWithArithmeticModes) {
  Pict p = Pict::V2(6, 2);
  p.fore(0, 0, 255);
  p.shape(0x31, 0, 0, 2, 6);
  p.op(0x08);
  p.u16(37);
  p.fore(255, 0, 0);
  p.shape(0x31, 0, 0, 2, 3);
  p.op(0x08);
  p.u16(32);
  p.colour(0x1F, 128, 128, 128);
  p.fore(255, 255, 255);
  p.shape(0x31, 0, 3, 2, 6);
  const std::string path = folder_ + "/modes.pict";
  WriteBytes(path, p.end());
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(Open(path, &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
  ASSERT_EQ(w, 6u);
  ASSERT_EQ(h, 2u);
  const uint32_t magenta = Px(255, 0, 255), half = Px(128, 128, 255);
  EXPECT_EQ(px, (std::vector<uint32_t>{magenta, magenta, magenta, half, half, half, magenta, magenta, magenta, half,
                                       half, half}));
}

// A PICT file (its 512-byte header first) holding QuickTime's images turned
// a quarter to the right, one compressed and one held uncompressed under a
// matte that shows only its top-left and bottom-right pixels, opens as a
// still of them drawn through their matrix.
TEST_F(PictFile, OpensAPictOfTurnedQuickTimeImages) {
  const std::vector<uint8_t> rgbk = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  auto turnedAt = [](int32_t h) { return std::vector<int32_t>{0, 0x10000, 0, -0x10000, 0, 0, h, 0, 0x40000000}; };
  Pict p = Pict::V2(4, 2);
  p.quickTimeImage(turnedAt(0x20000), Pict::described("raw ", 2, 2, rgbk), 2, 2);
  p.uncompressedImage(turnedAt(0x40000),
                      Pict::directPixels(2, 2, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0}),
                      Pict::described("raw ", 2, 2, {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
  std::vector<uint8_t> file(512, 0);
  const std::vector<uint8_t> picture = p.end();
  file.insert(file.end(), picture.begin(), picture.end());
  WriteBytes(folder_ + "/turned.pict", file);
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(Open(folder_ + "/turned.pict", &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
  EXPECT_EQ(std::pair(w, h), std::pair(4u, 2u));
  EXPECT_EQ(px, (std::vector<uint32_t>{kB, kR, kW, kR, kK, kG, kK, kW}));
}

// A PICT file holding a JPEG image, as ImageMagick writes one when asked
// to compress it: the image is decoded and drawn where the picture puts it.
TEST_F(PictFile, OpensAPictHoldingAJpegImage) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string path = folder_ + "/jpeg.pict";
  const std::string make = "convert -size 16x8 xc:red -fill blue -draw 'rectangle 8,0 15,7' -compress JPEG "
                           "-quality 95 'PICT:" + path + "'";
  ASSERT_EQ(RunTool(make), 0) << make;
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(Open(path, &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
  ASSERT_EQ(w, 16u);
  ASSERT_EQ(h, 8u);
  auto near = [](uint32_t pixel, uint32_t expected) {
    for (int shift = 8; shift < 32; shift += 8)
      if (std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 12) return false;
    return true;
  };
  for (uint32_t y : {0u, 4u, 7u}) {
    EXPECT_PRED2(near, px[y * w + 2], kR) << y;
    EXPECT_PRED2(near, px[y * w + 13], kB) << y;
  }
}

// ImageMagick writes a direct row's byte counts as one byte while the row
// unpacks to 250 bytes or fewer, though its row bytes pass 250 from width 63
// on: each width around there reads as ImageMagick reads its own file.
TEST_F(PictFile, DirectPixelsOfImageMagickReadAtEveryWidth) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::vector<uint32_t> widths = {62, 63, 64, 66, 67, 75, 83, 84, 90};
  std::string make = "set -e; for w in";
  for (uint32_t w : widths) make += " " + std::to_string(w);
  make += "; do convert -size ${w}x6 gradient:red-blue \\( -size 6x${w} gradient:black-lime -rotate 90 \\) "
          "-compose plus -composite '" + folder_ + "/direct_'$w.pct; convert '" + folder_ + "/direct_'$w.pct -depth 8 "
          "'rgb:" + folder_ + "/direct_'$w.rgb; done";
  ASSERT_EQ(RunTool("(" + make + ")"), 0) << make;
  for (uint32_t width : widths) {
    SCOPED_TRACE(width);
    const std::string base = folder_ + "/direct_" + std::to_string(width);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(Open(base + ".pct", &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, 6u);
    const std::vector<uint8_t> theirs = ReadBytes(base + ".rgb");
    ASSERT_EQ(theirs.size(), size_t(w) * h * 3);
    size_t wrong = 0;
    for (size_t i = 0; i < px.size(); ++i)
      if (px[i] != Px(theirs[3 * i], theirs[3 * i + 1], theirs[3 * i + 2]) && wrong++ < 3)
        ADD_FAILURE() << "pixel " << i;
    EXPECT_EQ(wrong, 0u);
  }
}

// A PICT file's picture follows its 512-byte header, or starts the file
// when it has none; drawing records in it are drawn. A file with no picture
// at either place is refused, saying why.
TEST_F(PictFile, ReadsThePictureAfterTheHeaderOrWithout) {
  Pict p = Pict::V2(12, 10);
  p.fore(0, 0, 255);
  p.shape(0x51, 0, 0, 10, 12);
  const std::vector<uint8_t> picture = p.end();
  std::vector<uint8_t> withHeader(512, 0);
  for (size_t i = 0; i < 512; ++i) withHeader[i] = uint8_t(i * 7);  // an application's own bytes
  withHeader.insert(withHeader.end(), picture.begin(), picture.end());
  for (const auto& [name, bytes] : {std::pair{"header.pict", withHeader}, {"bare.pct", picture}}) {
    SCOPED_TRACE(name);
    const std::string path = folder_ + "/" + name;
    WriteBytes(path, bytes);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(Open(path, &px, &w, &h), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
    ASSERT_EQ(w, 12u);
    ASSERT_EQ(h, 10u);
    EXPECT_EQ(px[5 * 12 + 6], kB);
    EXPECT_EQ(px[0], kW);
  }
  std::vector<uint8_t> damaged = withHeader;
  damaged.resize(512 + 30);  // the picture's frame and version, then nothing
  const std::string path = folder_ + "/damaged.pct";
  WriteBytes(path, damaged);
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  EXPECT_EQ(Open(path, &px, &w, &h), QVMediaErr_FileNotFound);
  EXPECT_NE(std::string(QVMediaOpenFailureReason()).find("damaged or cut short"), std::string::npos)
      << QVMediaOpenFailureReason();
}

}  // namespace
