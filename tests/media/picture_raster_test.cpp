// Picture-file stills: the raster records of their pictures drawn (direct
// pixels packed by component, unpacked and 16-bit by word, indexed pixels
// through their colour table, one-bit bitmaps of the first version), each
// from its source rectangle onto its destination rectangle under the clip
// and its own mask; pictures of drawing commands alone are refused as
// unsupported, damaged ones as unreadable; a .zrx file opens as a still.
#include "media/picture_raster.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "media/media_file.h"
#include "tests/media/picture_builder.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

// Direct pixels: 32-bit packed by component (a repeated run and literal
// runs), 32-bit unpacked, and 16-bit packed by word.
TEST(PictureRaster, DrawsDirectPixelsPackedAndUnpacked) {
  {
    Pict p = Pict::V2(4, 1);
    p.op(0x9A);
    p.u32(0xFF);
    p.pixMap(16, 4, 1, 4, 16, 32, 3, 8);
    p.rects(4, 1, 0, 0, 1, 4);
    // R plane: four times 255 as one run; G and B as literals.
    const std::vector<uint8_t> packed = {253, 255, 7, 0, 255, 0, 0, 0, 0, 255, 0};
    p.u8(uint8_t(packed.size()));
    p.b.insert(p.b.end(), packed.begin(), packed.end());
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), (std::vector<uint32_t>{Px(255, 0, 0), Px(255, 255, 0), Px(255, 0, 255), Px(255, 0, 0)}));
  }
  {
    Pict p = Pict::V2(2, 1);
    p.twoPixels({0, 255, 0, 0, 0, 0, 0, 255});
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kR, kB}));
  }
  {
    Pict p = Pict::V2(8, 1);
    p.op(0x9A);
    p.u32(0xFF);
    p.pixMap(16, 8, 1, 3, 16, 16, 3, 5);
    p.rects(8, 1, 0, 0, 1, 8);
    // Four words of green (0x03E0) as a run, then red, blue, white, black.
    p.bytes({12, 253, 0x03, 0xE0, 3, 0x7C, 0x00, 0x00, 0x1F, 0x7F, 0xFF, 0x00, 0x00});
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kG, kG, kG, kG, kR, kB, kW, kK}));
  }
}

// Indexed pixels through the picture's colour table (by each entry's value,
// or by position for a device table), and the first version's bitmaps.
TEST(PictureRaster, DrawsIndexedPixelsAndBitmaps) {
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "device table" : "table by value");
    Pict p = Pict::V2(8, 1);
    p.op(0x98);
    p.pixMap(8, 8, 1, 0, 0, 8, 1, 8);
    p.u32(0);
    p.u16(device ? 0x8000 : 0);
    p.u16(2);  // three entries
    const uint16_t values[3] = {7, 2, 0};
    const uint16_t colours[3][3] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
    for (int i = 0; i < 3; ++i) {
      p.u16(values[i]);
      for (uint16_t c : colours[i]) p.u16(c);
    }
    p.rects(8, 1, 0, 0, 1, 8);
    p.packedRow({7, 2, 0, 1, 0, 2, 7, 7});
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    if (device)  // index n is entry n: 0 red, 1 green, 2 blue; 7 is no entry
      EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kK, kB, kR, kG, kR, kB, kK, kK}));
    else
      EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kR, kG, kB, kK, kB, kG, kR, kR}));
  }
  Pict p = Pict::V1(8, 2);
  p.op(0x90);
  p.u16(1);  // one row byte, no pixel map
  p.rect(0, 0, 2, 8);
  p.rects(8, 2, 0, 0, 2, 8);
  p.bytes({0xA5, 0x0F});
  const Drawn d = Draw(p.end());
  ASSERT_EQ(d.err, QVMediaErr_NoErr);
  EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kK, kW, kK, kW, kW, kK, kW, kK}));
  EXPECT_EQ(d.row(1), (std::vector<uint32_t>{kW, kW, kW, kW, kK, kK, kK, kK}));
}

// A record's source rectangle is scaled onto its destination; the clip
// (a box or a shape), the record's own mask and the picture's frame bound
// what it covers; the rest stays white.
TEST(PictureRaster, DrawsFromSourceToDestinationWithinClipAndMask) {
  // Two pixels red and blue, 1 row, drawn onto a 4 x 2 rectangle at (1, 1).
  auto record = [](Pict& p, uint16_t op, const std::vector<int16_t>* mask) {
    p.op(op);
    p.u32(0xFF);
    p.pixMap(8, 2, 1, 1, 16, 32, 3, 8);
    p.rects(2, 1, 1, 1, 3, 5);
    if (mask) p.region(1, 1, 3, 5, *mask);
    p.bytes({0, 255, 0, 0, 0, 0, 0, 255});
  };
  struct Case {
    const char* what;
    bool clipBox, clipShape, mask;
    std::vector<uint32_t> rows[4];
  };
  const Case cases[] = {
      {"scaled, within the frame", false, false, false,
       {{kW, kW, kW, kW, kW}, {kW, kR, kR, kB, kB}, {kW, kR, kR, kB, kB}, {kW, kW, kW, kW, kW}}},
      {"clipped to a box", true, false, false,
       {{kW, kW, kW, kW, kW}, {kW, kW, kR, kB, kW}, {kW, kW, kW, kW, kW}, {kW, kW, kW, kW, kW}}},
      {"clipped to a shape", false, true, false,
       {{kW, kW, kW, kW, kW}, {kW, kR, kW, kW, kW}, {kW, kR, kR, kB, kB}, {kW, kW, kW, kW, kW}}},
      {"masked by its region", false, false, true,
       {{kW, kW, kW, kW, kW}, {kW, kW, kW, kB, kB}, {kW, kR, kR, kW, kW}, {kW, kW, kW, kW, kW}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(5, 4);
    if (c.clipBox) p.clip(1, 2, 2, 4);
    // An L: column 1 from row 1, all of row 2 and below.
    if (c.clipShape) p.clip(1, 0, 3, 5, {1, 1, 2, 0x7FFF, 2, 2, 5, 0x7FFF, 3, 1, 5, 0x7FFF, 0x7FFF});
    // Right half of row 1, left half of row 2.
    const std::vector<int16_t> mask = {1, 3, 5, 0x7FFF, 2, 1, 5, 0x7FFF, 3, 1, 3, 0x7FFF, 0x7FFF};
    record(p, c.mask ? 0x9B : 0x9A, c.mask ? &mask : nullptr);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    ASSERT_EQ(d.raster.width, 5u);
    ASSERT_EQ(d.raster.height, 4u);
    for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(d.row(y), c.rows[y]) << "row " << y;
  }
}

// Drawing records beside raster ones are drawn in their turn: a picture of
// them alone is drawn too. A picture holding a compressed image is
// unsupported; damaged pictures are unreadable.
TEST(PictureRaster, DrawsVectorsBesideRasterAndRefusesDamagedPictures) {
  auto vectors = [](Pict& p) {
    p.op(0x001A);  // foreground colour
    p.u16(0xFFFF);
    p.u16(0);
    p.u16(0);
    p.op(0x0020);  // a line
    p.rect(0, 0, 3, 3);
    p.op(0x0031);  // a painted rectangle
    p.rect(0, 0, 2, 2);
    p.op(0x00A1);  // a long comment
    p.u16(100);
    p.u16(3);
    p.bytes({1, 2, 3});
    p.op(0x0028);  // text
    p.u32(0);
    p.u8(2);
    p.bytes({'h', 'i'});
  };
  Pict vectorOnly = Pict::V2(4, 4);
  vectors(vectorOnly);
  const Drawn drawn = Draw(vectorOnly.end());
  ASSERT_EQ(drawn.err, QVMediaErr_NoErr);
  EXPECT_EQ(drawn.row(0), (std::vector<uint32_t>{kR, kR, kW, kW})) << "the painted rectangle and the line";
  EXPECT_EQ(drawn.row(3), (std::vector<uint32_t>{kW, kW, kW, kR})) << "the line's end";

  Pict mixed = Pict::V2(2, 1);
  vectors(mixed);
  mixed.twoPixels({0, 0, 255, 0, 0, 0, 255, 0});
  const Drawn d = Draw(mixed.end());
  ASSERT_EQ(d.err, QVMediaErr_NoErr);
  EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kG, kG}));

  std::vector<uint8_t> good = Pict(mixed).b;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    QVMediaErr expected;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 6);
  std::vector<uint8_t> noVersion = good;
  noVersion[10] = 0x12;
  std::vector<uint8_t> hugeFrame = good;
  hugeFrame[32] = 0x7F;  // the drawing's bounds 32,513 rows tall
  Pict unknownOp = Pict::V1(2, 2);
  unknownOp.op(0xC3);
  Pict compressed = Pict::V2(2, 2);
  compressed.op(0x8200);
  compressed.u32(4);
  compressed.u32(0);
  Pict unknownCodec = Pict::V2(2, 1);
  unknownCodec.compressedImage("zzzz", 2, 1, {255, 0, 0, 0, 0, 255}, 0x10000, 0, 0);
  const std::vector<uint8_t> redBlue = Pict::described("raw ", 2, 1, {255, 0, 0, 0, 0, 255});
  Pict uncompressed = Pict::V2(2, 2);
  uncompressed.op(0x8201);
  uncompressed.u32(4);
  uncompressed.u32(0);
  const std::vector<int32_t> identity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  // A matte whose size runs past the record, and one whose description is cut short.
  Pict matteTooLong = Pict::V2(2, 1);
  matteTooLong.quickTimeImage(identity, redBlue, 2, 1, std::vector<uint8_t>(4, 0));
  const size_t matteSizeAt = matteTooLong.b.size() - redBlue.size() - 4 - 4 - 4 - 8 - 2 - 8 - 4;
  matteTooLong.b[matteSizeAt] = 0x01;
  Pict matteCut = Pict::V2(2, 1);
  matteCut.quickTimeImage(identity, redBlue, 2, 1, std::vector<uint8_t>(redBlue.begin(), redBlue.begin() + 40));
  Pict matteOfNoCodec = Pict::V2(2, 1);
  matteOfNoCodec.quickTimeImage(identity, redBlue, 2, 1, Pict::described("zzzz", 2, 1, {0, 0, 0, 0, 0, 0}));
  // An uncompressed image holding a record that is not a raster record, and one whose raster record runs past it.
  Pict notRaster;
  notRaster.op(0x31);
  notRaster.rect(0, 0, 1, 1);
  Pict holdsNoRaster = Pict::V2(2, 1);
  holdsNoRaster.uncompressedImage(identity, notRaster);
  Pict rasterCut = Pict::V2(2, 1);
  Pict twoByOne = Pict::directPixels(2, 1, {0, 255, 0, 0, 0, 0, 0, 255});
  twoByOne.b.resize(twoByOne.b.size() - 2);
  rasterCut.uncompressedImage(identity, twoByOne);
  // A pixel map whose rows hold no bytes (found by fuzzing): nothing to copy a row from.
  const std::vector<uint8_t> emptyRows = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x08, 0x11, 0x01, 0x20, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x02, 0x00, 0x02, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00,
      0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFF,
      0x00, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x00, 0x00,
      0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
      0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02, 0x38, 0x00, 0x00, 0x08, 0x01, 0x38, 0x37,
      0x48, 0x00, 0x00, 0x00, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x00,
  };
  const Case cases[] = {
      {"cut short in its rows", cut, QVMediaErr_FileNotFound},
      {"rows of no bytes", emptyRows, QVMediaErr_FileNotFound},
      {"an unknown version", noVersion, QVMediaErr_FileNotFound},
      {"a frame too large", hugeFrame, QVMediaErr_FileNotFound},
      {"an opcode the first version lacks", unknownOp.end(), QVMediaErr_FileNotFound},
      {"a compressed image cut short", compressed.end(), QVMediaErr_FileNotFound},
      {"an image of a codec not decoded here", unknownCodec.end(), QVMediaErr_UnsupportedMediaType},
      {"an uncompressed image cut short", uncompressed.end(), QVMediaErr_FileNotFound},
      {"a matte past its record", matteTooLong.end(), QVMediaErr_FileNotFound},
      {"a matte's description cut short", matteCut.end(), QVMediaErr_FileNotFound},
      {"a matte of a codec not decoded here", matteOfNoCodec.end(), QVMediaErr_UnsupportedMediaType},
      {"an uncompressed image of no raster record", holdsNoRaster.end(), QVMediaErr_FileNotFound},
      {"an uncompressed image's raster record cut short", rasterCut.end(), QVMediaErr_FileNotFound},
      {"one byte", {0}, QVMediaErr_FileNotFound},
  };
  for (const Case& c : cases) {
    media::PictureRaster raster;
    EXPECT_EQ(media::PictureRasterDraw(c.bytes.data(), c.bytes.size(), &raster), c.expected) << c.what;
  }
}

// An image compressed by a codec is decoded and drawn where the record's
// matrix puts it (scaled, then moved), within its mask region and by its
// transfer mode, among the picture's other records.
TEST(PictureRaster, DrawsImagesCompressedByACodec) {
  struct Case {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<uint32_t> row0, row1;
  };
  const std::vector<uint8_t> redBlue = {255, 0, 0, 0, 0, 255};
  const Case cases[] = {
      {"at its own size", [&](Pict& p) { p.compressedImage("raw ", 2, 1, redBlue, 0x10000, 0, 0); },
       {kR, kB, kW, kW, kW, kW}, {kW, kW, kW, kW, kW, kW}},
      {"twice its size, moved right by one",
       [&](Pict& p) { p.compressedImage("raw ", 2, 1, redBlue, 0x20000, 0x10000, 0); },
       {kW, kR, kR, kB, kB, kW}, {kW, kR, kR, kB, kB, kW}},
      {"moved down by one, over what is drawn",
       [&](Pict& p) {
         p.fore(0, 255, 0);
         p.shape(0x31, 0, 0, 2, 6);
         p.compressedImage("raw ", 2, 1, redBlue, 0x10000, 0, 0x10000);
       },
       {kG, kG, kG, kG, kG, kG}, {kR, kB, kG, kG, kG, kG}},
      {"within its mask",
       [&](Pict& p) { p.compressedImage("raw ", 2, 1, redBlue, 0x20000, 0, 0, 0, {0, 1, 2, 6}); },
       {kW, kR, kB, kB, kW, kW}, {kW, kR, kB, kB, kW, kW}},
      {"the raster record right after it is its stand-in, not drawn",
       [&](Pict& p) {
         p.compressedImage("raw ", 2, 1, redBlue, 0x10000, 0, 0);
         p.twoPixels({0, 0, 255, 0, 0, 0, 255, 0});
       },
       {kR, kB, kW, kW, kW, kW}, {kW, kW, kW, kW, kW, kW}},
      {"a raster record after other records is drawn",
       [&](Pict& p) {
         p.compressedImage("raw ", 2, 1, redBlue, 0x10000, 0, 0);
         p.fore(0, 0, 0);
         p.twoPixels({0, 0, 255, 0, 0, 0, 255, 0});
       },
       {kG, kG, kW, kW, kW, kW}, {kW, kW, kW, kW, kW, kW}},
      {"by its mode (adMin over green)",
       [&](Pict& p) {
         p.fore(0, 255, 0);
         p.shape(0x31, 0, 0, 2, 6);
         p.compressedImage("raw ", 2, 1, {255, 255, 0, 0, 255, 255}, 0x10000, 0, 0, 0, {}, 39);
       },
       {kG, kG, kG, kG, kG, kG}, {kG, kG, kG, kG, kG, kG}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(6, 2);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_EQ(d.row(0), c.row0);
    EXPECT_EQ(d.row(1), c.row1);
  }
}

// QuickTime's images, compressed by a codec or held uncompressed, drawn
// through their matrix (turned a quarter, slanted, flipped, scaled, in
// perspective) and
// under their matte, whose components weigh the image against what is
// beneath; the matte follows the image through its matrix.
TEST(PictureRaster, DrawsQuickTimeImagesThroughTheirMatrixAndMatte) {
  // A 2 x 2 image: red, green over blue, black.
  const std::vector<uint8_t> rgbk = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  const std::vector<uint8_t> image = Pict::described("raw ", 2, 2, rgbk);
  const Pict raster = Pict::directPixels(2, 2, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0});
  const std::vector<int32_t> identity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  // A quarter turn to the right (x' = 2 - y, y' = x), a slant (y' = y + x / 2), a flip (x' = 2 - x).
  const std::vector<int32_t> turn = {0, 0x10000, 0, -0x10000, 0, 0, 0x20000, 0, 0x40000000};
  const std::vector<int32_t> slant = {0x10000, 0x8000, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  const std::vector<int32_t> flip = {-0x10000, 0, 0, 0, 0x10000, 0, 0x20000, 0, 0x40000000};
  // Twice the size and turned, by a w of one half.
  const std::vector<int32_t> turnTwice = {0, 0x10000, 0, -0x10000, 0, 0, 0x20000, 0, 0x20000000};
  // Mattes: white and black in a diagonal; white, black and a mid grey in a row.
  const std::vector<uint8_t> diagonal =
      Pict::described("raw ", 2, 2, {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255});
  const std::vector<uint8_t> shades =
      Pict::described("raw ", 4, 1, {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0});
  const uint32_t mid = Px(0, 127, 128);  // blue weighed 128 against green
  auto green = [](Pict& p) {
    p.fore(0, 255, 0);
    p.shape(0x31, 0, 0, 3, 4);
  };
  struct Case {
    const char* what;
    std::function<void(Pict&)> records;
    std::vector<std::vector<uint32_t>> rows;
  };
  const Case cases[] = {
      {"compressed, turned a quarter", [&](Pict& p) { p.quickTimeImage(turn, image, 2, 2); },
       {{kB, kR, kW, kW}, {kK, kG, kW, kW}, {kW, kW, kW, kW}}},
      {"compressed, slanted", [&](Pict& p) { p.quickTimeImage(slant, image, 2, 2); },
       {{kR, kW, kW, kW}, {kB, kG, kW, kW}, {kW, kK, kW, kW}}},
      {"compressed, flipped", [&](Pict& p) { p.quickTimeImage(flip, image, 2, 2); },
       {{kG, kR, kW, kW}, {kK, kB, kW, kW}, {kW, kW, kW, kW}}},
      {"compressed, turned and twice its size by w",
       [&](Pict& p) {
         p.quickTimeImage(turnTwice, image, 2, 2, {}, {0, 0, 3, 4});
       },
       {{kB, kB, kR, kR}, {kB, kB, kR, kR}, {kK, kK, kG, kG}}},
      {"compressed, turned, within the frame and the clip",
       [&](Pict& p) {
         p.clip(0, 1, 3, 4);
         p.quickTimeImage(turn, image, 2, 2);
       },
       {{kW, kR, kW, kW}, {kW, kG, kW, kW}, {kW, kW, kW, kW}}},
      {"compressed, in perspective: stretched on the left, squeezed on the right",
       [&](Pict& p) {
         p.quickTimeImage({0x20000, 0, 0x10000000, 0, 0x10000, 0, 0, 0, 0x40000000},
                          Pict::described("raw ", 4, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}), 4, 1);
       },
       {{kR, kR, kG, kK}, {kW, kW, kW, kW}, {kW, kW, kW, kW}}},
      {"compressed under a matte of white, black and grey",
       [&](Pict& p) {
         green(p);
         const std::vector<uint8_t> rrbr = {255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0};
         p.quickTimeImage(identity, Pict::described("raw ", 4, 1, rrbr), 4, 1, shades);
       },
       {{kR, kG, mid, kG}, {kG, kG, kG, kG}, {kG, kG, kG, kG}}},
      {"compressed, turned under its matte",
       [&](Pict& p) { p.quickTimeImage(turn, image, 2, 2, diagonal); },
       {{kW, kR, kW, kW}, {kK, kW, kW, kW}, {kW, kW, kW, kW}}},
      {"uncompressed, by its own rects", [&](Pict& p) { p.uncompressedImage(identity, raster); },
       {{kR, kG, kW, kW}, {kB, kK, kW, kW}, {kW, kW, kW, kW}}},
      {"uncompressed, turned a quarter", [&](Pict& p) { p.uncompressedImage(turn, raster); },
       {{kB, kR, kW, kW}, {kK, kG, kW, kW}, {kW, kW, kW, kW}}},
      {"uncompressed, by its own rects under its matte",
       [&](Pict& p) {
         green(p);
         const std::vector<uint8_t> redOverBlue = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255};
         p.uncompressedImage(identity, Pict::directPixels(2, 2, redOverBlue, 1, 2), diagonal);
       },
       {{kG, kG, kG, kG}, {kG, kG, kR, kG}, {kG, kG, kG, kB}}},
      {"uncompressed; the raster record right after it is its stand-in",
       [&](Pict& p) {
         p.uncompressedImage(turn, raster);
         p.twoPixels({0, 0, 255, 0, 0, 0, 255, 0});
       },
       {{kB, kR, kW, kW}, {kK, kG, kW, kW}, {kW, kW, kW, kW}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pict p = Pict::V2(4, 3);
    c.records(p);
    const Drawn d = Draw(p.end());
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(d.row(y), c.rows[y]) << "row " << y;
  }
}

// The record in the reader's own notes, byte for byte: one red pixel turned
// a quarter about its corner and moved back into the frame.
TEST(PictureRaster, DrawsTheUncompressedImageOfTheNotes) {
  Pict p = Pict::V2(2, 1);
  p.bytes({0x82, 0x01, 0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00,
           0x48, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00});
  const Drawn d = Draw(p.end());
  ASSERT_EQ(d.err, QVMediaErr_NoErr);
  EXPECT_EQ(d.row(0), (std::vector<uint32_t>{kR, kW}));
}

// The picture fuzz target's seeds of QuickTime's records draw, so that
// fuzzing starts from the paths they take.
TEST(PictureRaster, QuickTimeSeedsOfTheFuzzTargetDraw) {
  const std::string seeds = std::string(VELMORA_SOURCE_DIR) + "/fuzz/corpus/picture_raster/";
  for (const char* name : {"quicktime_turned_matte.pict", "quicktime_uncompressed.pict"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadBytes(seeds + name);
    ASSERT_FALSE(bytes.empty());
    const Drawn d = Draw(bytes);
    ASSERT_EQ(d.err, QVMediaErr_NoErr);
    EXPECT_NE(d.raster.pixels, std::vector<uint32_t>(d.raster.pixels.size(), kW)) << "nothing drawn";
  }
}

// A .zrx file, with its length word first or behind an offset, opens as a
// still of its picture's size whose frame is the drawing.
TEST(PictureRaster, AZrxFileOpensAsAStillOfItsDrawing) {
  const std::string folder = MakeScratchFolder("picture_raster");
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  Pict p = Pict::V2(2, 1);
  p.twoPixels({0, 255, 0, 0, 0, 0, 0, 255});
  const std::vector<uint8_t> picture = p.end();
  std::vector<uint8_t> direct = {uint8_t(picture.size()), uint8_t(picture.size() >> 8), 0, 0};
  direct.insert(direct.end(), picture.begin(), picture.end());
  std::vector<uint8_t> offset = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8};
  offset.resize(8 + 512, 0);
  offset.insert(offset.end(), {0, 0, uint8_t(picture.size() >> 8), uint8_t(picture.size())});
  offset.insert(offset.end(), picture.begin(), picture.end());
  for (const auto& [name, bytes] : {std::pair{"direct.zrx", direct}, {"offset.zrx", offset}}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    WriteBytes(path, bytes);
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage), QVMediaErr_NoErr);
    EXPECT_EQ(ref->flags & (kQVMediaPictureFile | kQVMediaStill), uint32_t(kQVMediaPictureFile));
    uint32_t w = 0, h = 0;
    EXPECT_EQ(QVMediaGetImageSize(ref, &w, &h), QVMediaErr_NoErr);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(ref->stillPixels);
    EXPECT_EQ(pixels[0], kR);
    EXPECT_EQ(pixels[1], kB);
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    QVMediaFileRef* refused = nullptr;
    EXPECT_NE(QVMediaOpenPath(path.c_str(), &refused, kQVMediaOpenNoPictureFile), QVMediaErr_NoErr)
        << "without picture files the file is read as an image, which it is not";
    EXPECT_EQ(refused, nullptr);
  }
}

}  // namespace
