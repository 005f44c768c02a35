// The about box: the background picture, the product picture and the
// version; a click anywhere closes it.
#include "app/window/about_box.h"

#include "app/state/product_pictures.h"
#include "platform/ui/toolkit.h"

namespace {

constexpr int32_t kWidth = kUIProductWindowWidth;
constexpr int32_t kHeight = kUIProductWindowHeight;
constexpr int32_t kBackgroundPicture = kUIBackgroundPicture;
constexpr int32_t kBackgroundCommandPicture = kUIBackgroundCommandPicture;
constexpr int32_t kProductPicture = kUIProductPicture;

}  // namespace

// Builds a modal window, centres it and runs it until a click ends the loop; the window is
// disposed afterwards. If the window cannot be created, it returns without showing anything.
void ShowAboutBox() {
  TKWindow* window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, kWidth, kHeight), "");
  if (!window) return;
  TKSetWindowContentColor(window, TKColorFrom16(65535, 52428, 0));
  TKCenterWindow(window, nullptr);
  TKInstallWindowHandler(window, [window](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventWindowDraw && e.ctx) {
      // The Command key is checked at each draw, so a redraw while it is held shows the alternate
      // background.
      const int32_t background = (TKGetModifiers() & kTKModCommand) ? kBackgroundCommandPicture : kBackgroundPicture;
      // A picture missing from the resources leaves the background plain.
      QVIgnoreStatus(TKDrawPicture(e.ctx, background, TKMakeRect(0, 0, kWidth, kHeight)));
      // The product picture is drawn only when it loads, at its own size, with its top-left corner
      // at (2, 236).
      if (TKImage* product = TKGetPicture(kProductPicture))
        QVIgnoreStatus(
            TKDrawPicture(e.ctx, kProductPicture, TKMakeRect(2, 236, TKImageWidth(product), TKImageHeight(product))));
      const TKFont font{"Geneva", 9, false, false};
      const TKTextMetrics m = TKMeasureText(font, kUIVersion);
      TKSetFillColor(e.ctx, TKColor{0, 0, 0, 1});
      // The text is right-aligned at x 346; adding the ascent to 287 puts the top of the text at
      // 287.
      TKDrawText(e.ctx, font, kUIVersion, 346, 287 + m.ascent, kTKAlignRight);
      return kQVErrNotHandled;
    }
    if (e.kind == kTKEventMouseDown) {
      // Any mouse-down ends the modal loop with 0, which lets TKRunModal below return.
      TKEndModal(window, 0);
      return kQVNoErr;
    }
    return kQVErrNotHandled;
  });
  TKRunModal(window);
  TKDisposeWindow(window);
}
