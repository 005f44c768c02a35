#include "app/state/product_pictures.h"

#include <cmath>

#include "app/state/interface_colors.h"
#include "platform/ui/ui_draw.h"

namespace {

// The windows' content colour, (65535, 52428, 0): the pictures are drawn to
// sit on it, and the progress window's step text is erased in it.
constexpr TKColor kContent{1.0, 52428 / 65535.0, 0.0, 1.0};

// The background: the content colour under a band that darkens towards the
// top, a colour wheel of twelve wedges, and the program's name. The
// command-key variant turns the band blue and the wheel backwards.
void DrawBackground(TKContext* ctx, bool variant) {
  TKClear(ctx, kContent);
  constexpr int32_t kBand = 200;
  for (int32_t y = 0; y < kBand; ++y) {
    const double t = double(y) / kBand;
    const TKColor top = variant ? TKColorRGB(0.08, 0.16, 0.34) : TKColorRGB(0.30, 0.18, 0.02);
    TKSetFillColor(ctx, TKColorRGB(top.red + (kContent.red - top.red) * t, top.green + (kContent.green - top.green) * t,
                                   top.blue + (kContent.blue - top.blue) * t));
    TKFillRect(ctx, TKMakeRect(0, y, kUIProductWindowWidth, 1));
  }
  constexpr double kCx = kUIProductWindowWidth / 2.0, kCy = 92, kRadius = 52;
  constexpr int kWedges = 12;
  for (int i = 0; i < kWedges; ++i) {
    const double a0 = 2 * M_PI * i / kWedges, a1 = 2 * M_PI * (i + 1) / kWedges;
    TKSetFillColor(ctx, UIFullHueColor(variant ? 1.0 - double(i) / kWedges : double(i) / kWedges));
    TKBeginPath(ctx);
    TKMoveTo(ctx, kCx, kCy);
    TKArc(ctx, kCx, kCy, kRadius, a0, a1, false);
    TKClosePath(ctx);
    TKFillPath(ctx);
  }
  TKSetFillColor(ctx, TKColorRGB(1, 1, 1));
  TKFillOval(ctx, TKMakeRect(int32_t(kCx - 18), int32_t(kCy - 18), 36, 36));
  TKFont title{"DejaVu Sans", 28, true, false};
  TKSetFillColor(ctx, TKColorRGB(0.12, 0.08, 0.02));
  TKDrawText(ctx, title, "Velmora 3", kCx, 190, kTKAlignCenter);
  TKFont line{"DejaVu Sans", 11, false, false};
  TKDrawText(ctx, line, "Colour correction for video", kCx, 210, kTKAlignCenter);
}

// The name plate: a dark rounded plate with a hue ribbon and the name.
void DrawPlate(TKContext* ctx) {
  TKClear(ctx, kContent);
  TKSetFillColor(ctx, TKColorRGB(0.14, 0.12, 0.10));
  TKFillRoundRect(ctx, TKMakeRect(0, 0, kUIProductPlateWidth, kUIProductPlateHeight), 8);
  constexpr int32_t kRibbonLeft = 10, kRibbonWidth = 180;
  for (int32_t x = 0; x < kRibbonWidth; ++x) {
    TKSetFillColor(ctx, UIFullHueColor(double(x) / kRibbonWidth));
    TKFillRect(ctx, TKMakeRect(kRibbonLeft + x, kUIProductPlateHeight - 10, 1, 3));
  }
  TKFont name{"DejaVu Sans", 16, true, false};
  TKSetFillColor(ctx, TKColorRGB(0.96, 0.92, 0.80));
  TKDrawText(ctx, name, "VELMORA 3", kUIProductPlateWidth / 2.0, 25, kTKAlignCenter);
}

template <typename Draw>
bool Register(int32_t pictureID, int32_t width, int32_t height, Draw draw) {
  TKImagePtr image(TKImageCreate(width, height));
  if (!image) return false;
  TKContext* ctx = TKBeginDrawing(image.get());
  if (!ctx) return false;
  draw(ctx);
  TKEndDrawing(ctx);
  return TKRegisterPictureImage(pictureID, std::move(image)) == kQVNoErr;
}

}  // namespace

bool UIRegisterProductPictures() {
  bool all = Register(kUIBackgroundPicture, kUIProductWindowWidth, kUIProductWindowHeight,
                      [](TKContext* ctx) { DrawBackground(ctx, false); });
  all = Register(kUIBackgroundCommandPicture, kUIProductWindowWidth, kUIProductWindowHeight,
                 [](TKContext* ctx) { DrawBackground(ctx, true); }) && all;
  all = Register(kUIProductPicture, kUIProductPlateWidth, kUIProductPlateHeight, DrawPlate) && all;
  return all;
}
