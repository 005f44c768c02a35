// Whether what the screen shows of a window is what drawing the whole
// window afresh draws, pixel for pixel (headless backend, presenting on).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_window.h"

// Draws the window afresh and compares that image with what the headless screen shows, pixel by
// pixel; on any mismatch the failure reports how many pixels differ, their bounding box and the
// first differing pair.
inline ::testing::AssertionResult ShowsAWholeRedraw(TKWindow* window) {
  TKImage* shown = TKHeadlessPresentedImage(window);
  if (!shown) return ::testing::AssertionFailure() << "the window was never put on the screen";
  TKImagePtr whole(TKRenderWholeWindow(window));
  if (!whole) return ::testing::AssertionFailure() << "no whole redraw";
  const int32_t w = TKImageWidth(whole.get()), h = TKImageHeight(whole.get());
  // Sizes are checked before the loop because it reads both images at every coordinate of the
  // fresh redraw.
  if (TKImageWidth(shown) != w || TKImageHeight(shown) != h)
    return ::testing::AssertionFailure() << "the screen shows " << TKImageWidth(shown) << "x" << TKImageHeight(shown)
                                         << ", the window is " << w << "x" << h;
  int64_t differ = 0;
  // The box starts inverted (top h, left w, bottom 0, right 0), so the first mismatch sets every
  // side; one differing pixel at x 3, y 5 gives left 3, top 5, right 4, bottom 6.
  TKRect where{h, w, 0, 0};
  uint32_t shownFirst = 0, wholeFirst = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = TKImageGetPixel(shown, x, y), b = TKImageGetPixel(whole.get(), x, y);
      if (a == b) continue;
      // Post-increment makes only the first mismatch record its colours.
      if (differ++ == 0) {
        shownFirst = a;
        wholeFirst = b;
      }
      where = TKRect{std::min(where.top, y), std::min(where.left, x), std::max(where.bottom, y + 1),
                     std::max(where.right, x + 1)};
    }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ from a whole redraw, within left " << where.left
                                       << " top " << where.top << " right " << where.right << " bottom "
                                       << where.bottom << " (first: shown " << std::hex << shownFirst << ", whole "
                                       << wholeFirst << std::dec << ")";
}
