// An image pane's own floating window: the pane drawn over its place in its
// window, with the same mouse tools, wheel and cursors as the control. A
// pane floated by the user keeps its window until it is docked again (or
// its window's close box is clicked), and the window can be moved: by the
// title bar a window manager gives it, or by its own edge.
#include "app/views/image_pane_internal.h"
#include "platform/ui/toolkit.h"
#include "platform/input_state.h"
#include "platform/ui/ui_window.h"

namespace {

const TKColor kPaneBackground{0.16, 0.16, 0.17, 1};
const TKColor kFrameColour{0.45, 0.45, 0.48, 1};
// How far in from the window's edge a press grabs the window itself.
constexpr int32_t kGripWidth = 4;

// Follows the mouse from a press at grab (in the window) until the button
// goes up, moving the window so that the grab point stays under it: the
// window can be moved where no window manager gives it a title bar.
void DragWindow(TKWindow* w, TKPoint grab) {
  for (bool tracking = true; tracking;) {
    TKPoint where;
    uint32_t modifiers = 0;
    const TKMouseTrackEvent event = TKTrackMouseEvents(w, 0.1, &where, &modifiers);
    // The release is where the move ends.
    if ((event == kTKMouseTrackMoved || event == kTKMouseTrackDragged || event == kTKMouseTrackUp) &&
        (where.x != grab.x || where.y != grab.y))
      TKSetWindowBounds(w, TKRectOffset(TKGetWindowBounds(w), where.x - grab.x, where.y - grab.y));
    if (event == kTKMouseTrackUp || event == kTKMouseTrackEnded) tracking = false;
    if (event == kTKMouseTrackTimedOut) tracking = (TKGetMouseButtons() & 1) != 0;
  }
}

QVStatus floatingEvent(ImagePaneRecord* r, TKEvent& e) {
  TKControl* pane = r->control;
  if (!TKIsControlAlive(pane)) return kQVErrNotHandled;
  switch (e.kind) {
    case kTKEventWindowDraw:
      // Two frames round the pane, then the pane itself.
      TKSetStrokeColor(e.ctx, kFrameColour);
      TKSetLineWidth(e.ctx, 1);
      TKFrameRect(e.ctx, r->bounds);
      TKFrameRect(e.ctx, TKRectInset(r->bounds, 1, 1));
      ImagePaneDrawInto(r, e.ctx);
      return kQVNoErr;
    case kTKEventMouseDown:
      if (!PLIsFrontProcess()) {
        TKSelectWindow(r->window);
        return kQVNoErr;
      }
      if (e.button != kTKButtonLeft) return kQVNoErr;
      // The window's edge moves the window; inside it the pane's tools work.
      if (!TKRectContains(TKRectInset(r->bounds, kGripWidth, kGripWidth), e.where))
        DragWindow(r->floatingWindow, e.where);
      else if (TKRectContains(r->viewRect, e.where))
        ImagePaneTrackProc(pane, e.where, e.modifiers);
      return kQVNoErr;
    case kTKEventContextClick:
      // A context click is consumed whether or not the pane had a menu for it.
      QVIgnoreStatus(ImagePaneControlEventHandler(pane, e));
      return kQVNoErr;
    case kTKEventMouseMoved:
    case kTKEventModifiersChanged:
      ImagePaneTimerFire(pane);
      return kQVErrNotHandled;
    case kTKEventMouseExited:
      for (int32_t& c : r->cursors) c = 0;
      r->currentCursor = 0;
      return kQVErrNotHandled;
    case kTKEventMouseWheel:
      return ImagePaneControlEventHandler(pane, e);
    case kTKEventWindowClose:
      // The close box docks the pane; the window goes once its event is done.
      TKPostCall([pane] { ImagePaneDock(pane); });
      return kQVNoErr;
    default:
      return kQVErrNotHandled;
  }
}

}  // namespace

QVStatus OpenImagePaneFloatingWindow(ImagePaneRecord* r, const char* title) {
  const TKRect owner = TKGetWindowBounds(r->window);
  const TKRect place = TKRectOffset(r->bounds, owner.left, owner.top);
  TKWindow* w = TKCreateWindow(kTKWindowFloating, place, title ? title : "");
  if (!w) return kQVErrMemory;
  TKSetWindowContentColor(w, kPaneBackground);
  // From here on the pane's geometry is the floating window's own.
  const int32_t inset = r->viewRect.left - r->bounds.left;
  r->bounds = TKMakeRect(0, 0, TKRectWidth(place), TKRectHeight(place));
  r->viewRect = TKRectInset(r->bounds, inset, inset);
  r->floatingWindow = w;
  TKAddTrackingRegion(w, r->viewRect, 1);
  // The window's handler keeps the record while the window lasts.
  std::shared_ptr<ImagePaneRecord> self = r->shared_from_this();
  TKInstallWindowHandler(w, [self](TKEvent& e) { return floatingEvent(self.get(), e); });
  if (TKIsControlVisible(r->control) && TKIsWindowVisible(r->window)) TKShowWindow(w);
  return kQVNoErr;
}

QVStatus ImagePaneFloat(TKControl* pane, const char* title) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  if (!r) return kQVErrParam;
  if (r->floatingWindow) return kQVNoErr;
  if (const QVStatus status = OpenImagePaneFloatingWindow(r, title)) return status;
  r->floatingAllowed = true;
  r->drawnRect = TKRect{};
  TKInvalidateWindow(r->window);
  DrawOrInvalidateImagePane(pane, true);
  return kQVNoErr;
}

void ImagePaneDock(TKControl* pane) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  if (!r || !r->floatingWindow) return;
  TKWindow* floating = r->floatingWindow;
  r->floatingWindow = nullptr;
  r->floatingAllowed = false;
  // The pane's geometry is its place in its window again.
  const int32_t inset = r->viewRect.left - r->bounds.left;
  r->bounds = TKGetControlBounds(pane);
  r->viewRect = TKRectInset(r->bounds, inset, inset);
  r->drawnRect = TKRect{};
  TKDisposeWindow(floating);
  TKInvalidateWindow(r->window);
}

bool ImagePaneIsFloating(TKControl* pane) {
  const ImagePaneRecord* r = ImagePaneRecordOf(pane);
  return r && r->floatingWindow;
}
