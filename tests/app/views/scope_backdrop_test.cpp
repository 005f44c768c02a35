// Backdrop copies with the runs of drawn pixels noted give the backdrop's
// pixels exactly, wherever the backdrop lands on the target, and a backdrop
// drawn afresh is copied whole until its runs are noted again. Copies that
// store only what changes give the same pixels over a target that already
// holds most of them.
#include "app/views/scope_backdrop.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using Picture = std::unique_ptr<TKImage, TKImageDisposer>;

void Put(TKImage* image, int32_t x, int32_t y, uint32_t pixel) {
  reinterpret_cast<uint32_t*>(TKImagePixels(image) + size_t(y) * TKImageRowBytes(image))[x] = pixel;
  TKImageMarkDirty(image);
}

// Black with marks: single pixels at both ends of rows, runs closer and
// farther apart than a fill is worth, a whole row, and a framed rectangle.
void DrawMarks(TKImage* image, uint32_t ink) {
  const int32_t w = TKImageWidth(image), h = TKImageHeight(image);
  ScopeFillRect(image, TKMakeRect(0, 0, w, h), kScopeBlackPixel);
  Put(image, 0, 0, ink);
  Put(image, w - 1, 0, ink + 1);
  Put(image, 3, 5, ink);
  Put(image, 10, 5, ink + 2);  // 6 pixels after the last run
  Put(image, 60, 5, ink + 3);  // far from it
  ScopeFillRect(image, TKMakeRect(0, 9, w, 1), ink);
  TKContext* ctx = TKBeginDrawing(image);
  TKSetStrokeColor(ctx, TKColor{0.3, 0.7, 0.2, 1});
  TKFrameRect(ctx, TKMakeRect(20, 14, 40, 20));
  TKEndDrawing(ctx);
  Put(image, w - 1, h - 1, ink + 4);
}

TEST(ScopeBackdrop, CopiesGiveTheBackdropWhereverItLands) {
  ScopeBackdrop backdrop;
  const int32_t w = 90, h = 40;
  struct Place {
    int32_t left, top;
  } places[] = {{0, 0}, {5, 3}, {-7, -5}, {40, 20}, {-30, 12}};
  for (uint32_t ink : {0xFF808080u, 0xFF20A0F0u})
    for (bool noted : {false, true}) {
      ASSERT_TRUE(ScopeBackdropPrepare(&backdrop, w, h, {int64_t(ink), noted}));
      ASSERT_NE(backdrop.image, nullptr);
      DrawMarks(backdrop.image, ink);
      if (noted) ScopeBackdropNoteRuns(&backdrop, kScopeBlackPixel);
      EXPECT_EQ(backdrop.sparse, noted);
      for (const Place& p : places)
        for (bool onlyChanges : {false, true}) {
          SCOPED_TRACE(testing::Message() << "ink " << ink << " noted " << noted << " at " << p.left << "," << p.top
                                          << (onlyChanges ? " storing changes" : ""));
          Picture target(TKImageCreate(100, 50));
          ScopeFillRect(target.get(), TKMakeRect(0, 0, 100, 50), 0xFF123456u);
          if (onlyChanges) {
            // The last copy is there already, with a few pixels changed since:
            // alone in blocks that otherwise hold the backdrop, at row ends
            // and in the marks.
            ScopeBackdropCopy(&backdrop, target.get(), p.left, p.top);
            for (const auto& [x, y] : {std::pair<int32_t, int32_t>{0, 0},
                                       {17, 2},
                                       {99, 4},
                                       {3, 5},
                                       {31, 9},
                                       {45, 25},
                                       {20, 14},
                                       {64, 30},
                                       {99, 49}})
              if (x >= p.left && x < p.left + w && y >= p.top && y < p.top + h) Put(target.get(), x, y, 0xFF00FF00u);
          }
          ScopeBackdropCopy(&backdrop, target.get(), p.left, p.top, onlyChanges);
          int64_t wrong = 0;
          for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 100; ++x) {
              const bool inside = x >= p.left && x < p.left + w && y >= p.top && y < p.top + h;
              const uint32_t expected = inside ? TKImageGetPixel(backdrop.image, x - p.left, y - p.top) : 0xFF123456u;
              wrong += TKImageGetPixel(target.get(), x, y) != expected;
            }
          EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
