// Scope text drawn from remembered pixels: wherever it lands, clipped or
// hanging over the picture's edge, and over something other than black, it
// gives the pixels of drawing the text through a context.
#include "app/views/scope_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/views/scope_backdrop.h"

namespace {

using Picture = std::unique_ptr<TKImage, TKImageDisposer>;

std::vector<uint32_t> Pixels(TKImage* image) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < TKImageHeight(image); ++y)
    for (int32_t x = 0; x < TKImageWidth(image); ++x) pixels.push_back(TKImageGetPixel(image, x, y));
  return pixels;
}

// A black picture with, when asked, a grey bar across the middle rows.
Picture Ground(bool bar) {
  Picture picture(TKImageCreate(160, 60));
  ScopeFillRect(picture.get(), TKMakeRect(0, 0, 160, 60), kScopeBlackPixel);
  if (bar) ScopeFillRect(picture.get(), TKMakeRect(0, 24, 160, 3), 0xFF404040u);
  return picture;
}

TEST(ScopeText, DrawsThePixelsOfAContextWhereverItLands) {
  const TKColor grey{0.6, 0.6, 0.6, 1.0}, red{0.9, 0.2, 0.2, 1.0};
  const TKRect whole = TKMakeRect(0, 0, 160, 60);
  struct Case {
    const char* name;
    const char* text;
    double size, x, y;
    TKColor color;
    TKRect clip;
    bool bar;  // something not black under the text
  } cases[] = {
      {"whole pixels", "Mean:", 11, 10, 20, grey, whole, false},
      {"fractions", "255", 11, 10.25, 20.4375, grey, whole, false},
      // The same fractions elsewhere: the remembered pixels moved.
      {"same fractions moved", "255", 11, 97.25, 41.4375, grey, whole, false},
      {"another colour", "255", 11, 97.25, 41.4375, red, whole, false},
      {"another size", "255", 8, 97.25, 41.4375, grey, whole, false},
      {"clipped", "Peak: 511", 11, 30.75, 30.5, grey, TKMakeRect(40, 22, 30, 5), false},
      {"over the left and top edges", "Min: 17", 11, -6.5, 5.25, grey, whole, false},
      {"over the right and bottom edges", "Max: 480", 11, 120.125, 63, grey, whole, false},
      {"over a bar", "Mean: 128", 11, 20.5, 30.5, grey, whole, true},
      {"the same once more, without the bar", "Mean: 128", 11, 20.5, 30.5, grey, whole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TKFont font{"Helvetica", c.size, false, false};
    Picture stamped = Ground(c.bar), drawn = Ground(c.bar);
    ScopeDrawText(stamped.get(), c.clip, font, c.color, c.text, c.x, c.y);
    TKContext* ctx = TKBeginDrawing(drawn.get());
    TKClipRect(ctx, c.clip);
    TKSetFillColor(ctx, c.color);
    TKDrawText(ctx, font, c.text, c.x, c.y, kTKAlignLeft);
    TKEndDrawing(ctx);
    EXPECT_TRUE(Pixels(stamped.get()) == Pixels(drawn.get()));
    EXPECT_TRUE(Pixels(stamped.get()) != Pixels(Ground(c.bar).get()));  // something was drawn
  }
}

TEST(ScopeText, MeasurementsAreKeptApartByFont) {
  for (double size : {8.0, 11.0})
    for (bool bold : {false, true}) {
      const TKFont font{"Helvetica", size, bold, false};
      for (const char* text : {"Mean:    255", "7", ""}) {
        const TKTextMetrics kept = ScopeMeasureText(font, text), measured = TKMeasureText(font, text);
        EXPECT_EQ(kept.width, measured.width) << size << bold << text;
        EXPECT_EQ(kept.ascent, measured.ascent);
        EXPECT_EQ(kept.descent, measured.descent);
      }
    }
}

}  // namespace
