// The pictures of the about box and the progress window: each is drawn and
// registered under its id, and the progress window shows its background
// instead of its plain colour.
#include <gtest/gtest.h>

#include "app/shell/startup.h"
#include "app/state/product_pictures.h"
#include "platform/ui/toolkit.h"

namespace {

constexpr uint32_t kContentColour = 0xFFCC00;  // (65535, 52428, 0)

// Pixels of the picture that are not the windows' plain colour.
int32_t PixelsOffContent(TKImage* picture) {
  int32_t count = 0;
  for (int32_t y = 0; y < TKImageHeight(picture); ++y)
    for (int32_t x = 0; x < TKImageWidth(picture); ++x)
      if ((TKImageGetPixel(picture, x, y) & 0xFFFFFF) != kContentColour) ++count;
  return count;
}

}  // namespace

TEST(ProductPictures, EachIsRegisteredAndTheProgressWindowShowsTheBackground) {
  ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
  for (int32_t id : {kUIBackgroundPicture, kUIBackgroundCommandPicture, kUIProductPicture})
    EXPECT_EQ(TKGetPicture(id), nullptr) << id << " before the pictures are made";
  ASSERT_TRUE(UIRegisterProductPictures());
  struct Case {
    int32_t id, width, height;
  } cases[] = {
      {kUIBackgroundPicture, kUIProductWindowWidth, kUIProductWindowHeight},
      {kUIBackgroundCommandPicture, kUIProductWindowWidth, kUIProductWindowHeight},
      {kUIProductPicture, kUIProductPlateWidth, kUIProductPlateHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TKImage* picture = TKGetPicture(c.id);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(TKImageWidth(picture), c.width);
    EXPECT_EQ(TKImageHeight(picture), c.height);
    // Most of it is drawn: not a plain field of the windows' colour.
    EXPECT_GT(PixelsOffContent(picture), c.width * c.height / 4);
  }
  // The command-key background is a picture of its own.
  TKImage* plain = TKGetPicture(kUIBackgroundPicture);
  TKImage* variant = TKGetPicture(kUIBackgroundCommandPicture);
  EXPECT_NE(TKImageGetPixel(plain, 10, 10), TKImageGetPixel(variant, 10, 10));

  TKWindow* progress = OpenProgressWindow();
  ASSERT_NE(progress, nullptr);
  SetProgressStep(progress, 1);
  TKImage* shown = TKRenderWindow(progress);
  ASSERT_NE(shown, nullptr);
  for (TKPoint p : {TKPoint{10, 10}, TKPoint{175, 92}, TKPoint{100, 180}})
    EXPECT_EQ(TKImageGetPixel(shown, p.x, p.y) & 0xFFFFFF, TKImageGetPixel(plain, p.x, p.y) & 0xFFFFFF)
        << p.x << "," << p.y;
  CloseProgressWindow(progress);
  TKShutdownToolkit();
}
