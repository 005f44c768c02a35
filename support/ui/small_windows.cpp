/*
 * Shows a PNG in a borderless, transparent window. The splash view is a user pane that draws the
 * image unscaled and clipped to its size; a click calls the given handler or, without one, drags
 * the window. QVRunPictureBox places such a window on the main display and runs it modally until
 * it is clicked.
 */
#include "support/ui/small_windows.h"

#include <algorithm>
#include <memory>

#include "platform/ui/ui_services.h"

namespace {

struct SplashState {
  // The draw procedure holds a shared pointer to this; the pane's reference value gets only a raw,
  // non-owning pointer.
  TKImagePtr image;
};

// Moves the window with the mouse until the button goes up.
void DragWindow(TKWindow* window, TKPoint start) {
  // Bounds are read once and each move sets them to those plus the mouse's offset from start; a
  // timeout leaves the window where it last was.
  TKRect bounds = TKGetWindowBounds(window);
  for (;;) {
    TKPoint where;
    uint32_t modifiers = 0;
    TKTrackResult r = TKTrackMouse(window, 5.0, &where, &modifiers);
    if (r == kTKTrackTimedOut) return;
    const int32_t dx = where.x - start.x, dy = where.y - start.y;
    TKSetWindowBounds(window, TKRect{bounds.top + dy, bounds.left + dx, bounds.bottom + dy, bounds.right + dx});
    if (r == kTKTrackMouseUp) return;
  }
}

}  // namespace

TKWindow* QVBorderlessWindowCreate(const TKRect& contentRect) {
  TKWindow* window = TKCreateWindow(kTKWindowBorderless, contentRect, "");
  if (!window) return nullptr;
  // Fully transparent, so only what a view draws shows.
  TKSetWindowContentColor(window, TKColor{0, 0, 0, 0});
  return window;
}

TKControl* QVSplashViewCreate(TKWindow* window, const char* imagePath, std::function<void(TKControl*)> mouseDown) {
  if (!window) return nullptr;
  auto state = std::make_shared<SplashState>();
  if (imagePath) state->image.reset(TKImageReadPNG(imagePath));
  TKUserPaneProcs procs;
  procs.draw = [state](TKControl* view, TKContext* ctx) {
    if (!state->image) return;
    TKRect frame = TKGetControlBounds(view);
    // A 300 by 200 view over a 250 by 220 image draws 250 by 200 at the view's top-left.
    TKRect source = TKMakeRect(0, 0, TKRectWidth(frame), TKRectHeight(frame));
    source.right = std::min(source.right, TKImageWidth(state->image.get()));
    source.bottom = std::min(source.bottom, TKImageHeight(state->image.get()));
    // Copy mode writes the image's pixels, alpha included, instead of blending.
    TKSetBlendMode(ctx, kTKBlendCopy);
    TKDrawImage(ctx, state->image.get(), &source,
                TKMakeRect(frame.left, frame.top, TKRectWidth(source), TKRectHeight(source)), false);
    TKSetBlendMode(ctx, kTKBlendNormal);
  };
  // Every point of the pane takes the click.
  procs.hitTest = [](TKControl*, TKPoint) -> int16_t { return 1; };
  procs.track = [mouseDown](TKControl* view, TKPoint where, uint32_t) -> int16_t {
    if (mouseDown) {
      mouseDown(view);
    } else {
      DragWindow(TKGetControlWindow(view), where);
    }
    return 1;
  };
  TKControl* view = TKNewUserPane(window, TKGetWindowContentRect(window), procs);
  if (view) TKSetControlRefCon(view, reinterpret_cast<intptr_t>(state.get()));
  TKInvalidateWindow(window);
  return view;
}

bool QVRunPictureBox(const char* imagePath, int32_t width, int32_t height) {
  const TKRect screen = TKGetDisplayBounds(TKGetMainDisplay());
  const int32_t left = screen.left + (TKRectWidth(screen) - width) / 2;
  // The gap below the box: a 1080-high screen and 400-high box give 440, so top is 240, above
  // centre.
  const int32_t bottomUp = TKRectHeight(screen) / 2 - height / 4;
  const int32_t top = screen.top + TKRectHeight(screen) - bottomUp - height;
  TKWindow* window = QVBorderlessWindowCreate(TKMakeRect(left, top, width, height));
  if (!window) return false;
  // A click ends the modal loop and hides the window; it is disposed once TKRunModal returns.
  QVSplashViewCreate(window, imagePath, [window](TKControl*) {
    TKEndModal(window, 0);
    TKHideWindow(window);
  });
  TKShowWindow(window);
  TKSelectWindow(window);
  TKRunModal(window);
  TKDisposeWindow(window);
  return true;
}
