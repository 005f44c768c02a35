/*
 * Tests the drawing library: rectangle fills, frames and clips, blend modes, flipped coordinates,
 * ovals and paths, pixel import and export, PNG writing and reading, registered pictures and text.
 * Most tests draw into a Fixture's 64×48 image through its context and then read pixels, which
 * Pixel returns as 0xAARRGGBB words (ARGB bytes FF 10 20 30 read back as 0xFF102030). An image no
 * one has drawn on reads 0 at every pixel, so 0 marks untouched spots. The PNG test forks a child
 * under a file-size limit so that only the child's write can fail.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui_draw.h"
#include "tests/scratch_folder.h"

namespace {

// Owns one image and a drawing context on it, and ends the context in the destructor only if Pixel
// has not already ended it.
struct Fixture {
  // Declared before ctx so the image exists when the context's initializer uses it.
  TKImage* image = TKImageCreate(64, 48);
  TKContext* ctx = TKBeginDrawing(image);
  ~Fixture() {
    if (ctx) TKEndDrawing(ctx);
    TKImageDispose(image);
  }
  // The first call ends drawing so the pixels are final, and it nulls ctx. Every draw in a test
  // must therefore come before its first Pixel call.
  uint32_t Pixel(int x, int y) {
    if (ctx) {
      TKEndDrawing(ctx);
      ctx = nullptr;
    }
    return TKImageGetPixel(image, x, y);
  }
};

// The fill at (10,10,20,10) covers x 10..29 and y 10..19, so (29,19) is red and (30,19) is white:
// the right and bottom edges are exclusive.
TEST(TKDraw, FillsFramesAndClipsRectangles) {
  Fixture f;
  TKClear(f.ctx, TKColor{1, 1, 1, 1});
  TKSetFillColor(f.ctx, TKColor{1, 0, 0, 1});
  TKFillRect(f.ctx, TKMakeRect(10, 10, 20, 10));
  TKSetStrokeColor(f.ctx, TKColor{0, 0, 1, 1});
  // Frames the 10×10 square from (40,5) to (49,14), both corners inclusive, and leaves its inside,
  // such as (45,10), white.
  TKFrameRect(f.ctx, TKMakeRect(40, 5, 10, 10));
  // The clip sits between save and restore so it bounds only the green fill: x 0..4 of that fill
  // survive, so (2,32) is green and (6,32) stays white.
  TKSave(f.ctx);
  TKClipRect(f.ctx, TKMakeRect(0, 30, 5, 5));
  TKSetFillColor(f.ctx, TKColor{0, 1, 0, 1});
  TKFillRect(f.ctx, TKMakeRect(0, 30, 40, 10));
  TKRestore(f.ctx);
  EXPECT_EQ(f.Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(29, 19), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(30, 19), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(40, 5), 0xFF0000FFu);   // frame corner
  EXPECT_EQ(f.Pixel(49, 14), 0xFF0000FFu);  // opposite corner, inside the rectangle
  EXPECT_EQ(f.Pixel(45, 10), 0xFFFFFFFFu);  // frame only
  EXPECT_EQ(f.Pixel(2, 32), 0xFF00FF00u);
  EXPECT_EQ(f.Pixel(6, 32), 0xFFFFFFFFu);   // clipped away
}

// Multiply of red over 0.5 grey keeps red near 0.5×255 ≈ 128 and zeroes green and blue. Clear
// zeroes its rectangle whatever the fill colour. Copy writes transparent black instead of blending
// it over the grey. (60,5) lies outside all three rectangles and keeps the grey.
TEST(TKDraw, BlendModesCombineWithWhatIsThere) {
  Fixture f;
  TKClear(f.ctx, TKColor{0.5, 0.5, 0.5, 1});
  TKSetBlendMode(f.ctx, kTKBlendMultiply);
  TKSetFillColor(f.ctx, TKColor{1, 0, 0, 1});
  TKFillRect(f.ctx, TKMakeRect(0, 0, 10, 10));
  TKSetBlendMode(f.ctx, kTKBlendClear);
  TKFillRect(f.ctx, TKMakeRect(20, 0, 10, 10));
  TKSetBlendMode(f.ctx, kTKBlendCopy);
  TKSetFillColor(f.ctx, TKColor{0, 0, 0, 0});
  TKFillRect(f.ctx, TKMakeRect(40, 0, 10, 10));
  uint32_t multiplied = f.Pixel(5, 5);
  EXPECT_NEAR(double((multiplied >> 16) & 0xFF), 128, 1);  // red kept at grey's level
  EXPECT_EQ(multiplied & 0xFFFF, 0u);                      // green and blue multiplied by 0
  EXPECT_EQ(f.Pixel(25, 5), 0u);
  EXPECT_EQ(f.Pixel(45, 5), 0u);
  EXPECT_NE(f.Pixel(60, 5), 0u);
}

TEST(TKDraw, FlippedCoordinatesPutTheOriginAtTheBottom) {
  Fixture f;
  // With the flip over the height of 48, y = 0 is the bottom row, so the 4×4 rectangle lands in
  // rows 44..47.
  TKFlipVertical(f.ctx, 48);
  TKSetFillColor(f.ctx, TKColor{0, 0, 0, 1});
  TKFillRect(f.ctx, TKMakeRect(0, 0, 4, 4));  // y-up: the bottom-left corner
  EXPECT_EQ(f.Pixel(1, 46), 0xFF000000u);
  EXPECT_EQ(f.Pixel(1, 1), 0u);
}

// The circle inscribed in (0,0,20,20) has radius 10, and (1,1) is about 12.7 from its centre. The
// triangle's slanted edge is x + y = 60: (33,3) sums to 36 and is inside, (58,28) sums to 86 and
// is outside.
TEST(TKDraw, OvalsAndPathsCoverTheirInsides) {
  Fixture f;
  TKSetFillColor(f.ctx, TKColor{0, 0, 0, 1});
  TKFillOval(f.ctx, TKMakeRect(0, 0, 20, 20));
  TKBeginPath(f.ctx);
  TKMoveTo(f.ctx, 30, 0);
  TKLineTo(f.ctx, 60, 0);
  TKLineTo(f.ctx, 30, 30);
  TKClosePath(f.ctx);
  TKFillPath(f.ctx);
  EXPECT_EQ(f.Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(f.Pixel(1, 1), 0u);  // outside the circle
  EXPECT_EQ(f.Pixel(33, 3), 0xFF000000u);
  EXPECT_EQ(f.Pixel(58, 28), 0u);
}

// The third argument is the row length in bytes: a 2-pixel row needs 8, so 4 is refused. Unknown
// format 99 and zero or oversized widths are refused too.
TEST(TKDraw, ImportsAndExportsBothPixelFormats) {
  TKImage* image = TKImageCreate(2, 1);
  const uint8_t argb[8] = {0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60};  // A R G B
  ASSERT_EQ(TKImageImport(image, argb, 8, kTKPixelFormatARGB), kQVNoErr);
  EXPECT_EQ(TKImageGetPixel(image, 0, 0), 0xFF102030u);
  uint8_t bgra[8];
  ASSERT_EQ(TKImageExport(image, bgra, 8, kTKPixelFormatBGRA), kQVNoErr);
  // BGRA stores the second pixel as 60 50 40 FF in bytes 4..7.
  EXPECT_EQ(bgra[4], 0x60);  // B first
  EXPECT_EQ(bgra[7], 0xFF);  // A last
  uint8_t back[8];
  ASSERT_EQ(TKImageExport(image, back, 8, kTKPixelFormatARGB), kQVNoErr);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(argb, argb + 8));
  EXPECT_EQ(TKImageImport(image, argb, 4, kTKPixelFormatARGB), kQVErrParam);  // rows too short
  EXPECT_EQ(TKImageImport(image, argb, 8, 99), kQVErrParam);
  TKImageDispose(image);
  EXPECT_EQ(TKImageCreate(0, 10), nullptr);
  EXPECT_EQ(TKImageCreate(100000, 10), nullptr);
}

// A picture written over an old one on a full disk (here a file-size limit
// the write runs into) fails and leaves the old picture whole, never a
// fragment of the new one; written with room, the new one reads back.
TEST(TKDraw, AWritePNGThatFailsLeavesTheOldPicture) {
  // The old file is 4096 bytes of 'o', so any partial PNG written over it would differ from it.
  const std::string dir = MakeScratchFolder("png-full-disk");
  const std::string path = dir + "/shot.png";
  const std::string old(4096, 'o');
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(old.data(), 1, old.size(), f), old.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  TKImage* image = TKImageCreate(256, 256);
  std::vector<uint8_t> noise(256 * 256 * 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = i % 4 == 0 ? 0xFF : uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);  // opaque A R G B
  ASSERT_EQ(TKImageImport(image, noise.data(), 256 * 4, kTKPixelFormatARGB), kQVNoErr);
  // Only the forked child runs under the limit, so the parent's later write has room. _exit skips
  // the test framework's exit handlers in the child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the limit return an error instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    // Exit code 0 means the write reported its failure, 1 means it claimed success, and 2 (above)
    // means the limit could not be set.
    _exit(TKImageWritePNG(image, path.c_str()) != kQVNoErr ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write is reported: " << status;
  std::string now;
  // If the file is missing, now stays empty and the comparison below fails.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) now.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_EQ(now, old) << "the old picture is whole";
  // Without the limit the same write succeeds and one sampled pixel must survive the round trip.
  ASSERT_EQ(TKImageWritePNG(image, path.c_str()), kQVNoErr);
  TKImage* back = TKImageReadPNG(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(TKImageGetPixel(back, 17, 33), TKImageGetPixel(image, 17, 33));
  TKImageDispose(back);
  TKImageDispose(image);
}

// The 2×2 source has a red left column and a blue right one. Scaled into a 20×20 rectangle, x = 2
// is red and x = 17 is blue, while x = 30 lies outside and stays 0.
TEST(TKDraw, PicturesLoadByIdAndBlitScaled) {
  TKImage* src = TKImageCreate(2, 2);
  TKContext* ctx = TKBeginDrawing(src);
  TKSetFillColor(ctx, TKColor{1, 0, 0, 1});
  TKFillRect(ctx, TKMakeRect(0, 0, 1, 2));
  TKSetFillColor(ctx, TKColor{0, 0, 1, 1});
  TKFillRect(ctx, TKMakeRect(1, 0, 1, 2));
  TKEndDrawing(ctx);
  std::string path = ScratchDir("") + "/ui_picture.png";
  ASSERT_EQ(TKImageWritePNG(src, path.c_str()), kQVNoErr);
  TKImageDispose(src);

  ASSERT_EQ(TKRegisterPicture(128, path.c_str()), kQVNoErr);
  Fixture f;
  ASSERT_EQ(TKDrawPicture(f.ctx, 128, TKMakeRect(0, 0, 20, 20)), kQVNoErr);
  // Id 129 was never registered, so nothing is drawn and a not-found error comes back.
  EXPECT_EQ(TKDrawPicture(f.ctx, 129, TKMakeRect(0, 0, 20, 20)), kQVErrFileNotFound);
  EXPECT_EQ(f.Pixel(2, 10), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(17, 10), 0xFF0000FFu);
  EXPECT_EQ(f.Pixel(30, 10), 0u);
  // Clears the picture registrations so id 128 does not carry into later tests.
  TKForgetPictures();
  EXPECT_EQ(TKImageReadPNG("/nonexistent/x.png"), nullptr);
}

TEST(TKDraw, TextMeasuresAndAligns) {
  TKFont font;
  font.size = 20;
  TKTextMetrics m = TKMeasureText(font, "Hello");
  EXPECT_GT(m.width, 30);
  EXPECT_GT(m.ascent, 10);
  EXPECT_GT(m.descent, 1);
  // Empty text measures 0 wide.
  EXPECT_DOUBLE_EQ(TKMeasureText(font, "").width, 0);
  TKFont missing = font;
  missing.family = "No Such Family Anywhere";
  EXPECT_GT(TKMeasureText(missing, "Hello").width, 30);  // falls back to a real face

  // Right alignment puts the ink left of x, centre around it.
  struct Case {
    TKTextAlign align;
    int inkLeftOf;   // a column that must have ink
    int blankAt;     // a column that must not
  } cases[] = {{kTKAlignLeft, 52, 40}, {kTKAlignRight, 40, 52}, {kTKAlignCenter, 45, 20}};
  for (const Case& c : cases) {
    TKImage* image = TKImageCreate(100, 40);
    TKContext* ctx = TKBeginDrawing(image);
    TKSetFillColor(ctx, TKColor{0, 0, 0, 1});
    TKDrawText(ctx, font, "MMM", 48, 30, c.align);
    TKEndDrawing(ctx);
    // A column has ink if any of its 40 rows has a nonzero alpha byte.
    auto columnHasInk = [&](int x) {
      for (int y = 0; y < 40; ++y)
        if (TKImageGetPixel(image, x, y) >> 24) return true;
      return false;
    };
    EXPECT_TRUE(columnHasInk(c.inkLeftOf)) << c.align;
    EXPECT_FALSE(columnHasInk(c.blankAt)) << c.align;
    TKImageDispose(image);
  }
}

// Offsets are clamped: an x left of the text gives 0, and one past its end gives the length 4. An
// x equal to the width of "ab" falls on boundary 2.
TEST(TKDraw, TextOffsetAtXFindsCharacterBoundaries) {
  TKFont font;
  double w = TKMeasureText(font, "ab").width;
  EXPECT_EQ(TKTextOffsetAtX(font, "abcd", -5), 0);
  EXPECT_EQ(TKTextOffsetAtX(font, "abcd", w), 2);
  EXPECT_EQ(TKTextOffsetAtX(font, "abcd", 1000), 4);
}

}  // namespace
