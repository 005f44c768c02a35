// Image panes: creation, the registry, and the pane's settings.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/views/central_update.h"
#include "app/views/image_pane_internal.h"
#include "app/views/views_context.h"
#include "platform/fourcc.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_window.h"

namespace {

// The creator and tag pair keys the control property that holds the record's address.
// ImagePaneRecordOf reads it back with the same pair, so a control without that property is not
// treated as a pane.
constexpr uint32_t kPaneCreator = QVFourCC("QVc3");
constexpr uint32_t kPaneRecordTag = QVFourCC("IPrc");

// The first 300 panes in creation order.
std::vector<TKControl*>& Registry() { return ViewsCtx().imagePanes.registry; }

// The record lives as long as the control's handler (and the floating
// window's, when there is one) holds it; going, it leaves the registry.
void freeRecord(ImagePaneRecord* r) {
  // This is the deleter of the shared record, so it runs when the last holder lets go: the
  // control's handler, or the floating window's handler. The control leaves the registry first, so
  // a walk of the registry never meets it after its record is deleted.
  ImagePaneUnregister(r->control);
  delete r;
}

// The timer ends when its pane has gone, taking the floating window with it.
void timerFired(TKControl* pane, const std::weak_ptr<ImagePaneRecord>& weak, TKTimer* timer) {
  // The timer holds only a weak reference, so it never keeps the record alive. The lock fails once
  // every handler holding the record has released it.
  std::shared_ptr<ImagePaneRecord> r = weak.lock();
  // The timer stops when the record is gone, when the control is dead, or when the control's
  // property no longer names this record.
  if (!r || !TKIsControlAlive(pane) || ImagePaneRecordOf(pane) != r.get()) {
    TKRemoveTimer(timer);
    // The window is copied out and the local reference dropped before disposal. If the window's
    // handler held the last reference, the record is freed during disposal, and nothing reads r
    // after that.
    if (r && r->floatingWindow) {
      TKWindow* floating = r->floatingWindow;
      r->floatingWindow = nullptr;
      r.reset();
      TKDisposeWindow(floating);
    }
    return;
  }
  ImagePaneTimerFire(pane);
}

}  // namespace

// Null, dead controls and controls lacking the property all give null, which is what makes every
// setter below a no-op on other controls.
ImagePaneRecord* ImagePaneRecordOf(TKControl* pane) {
  if (!pane || !TKIsControlAlive(pane)) return nullptr;
  ImagePaneRecord* r = nullptr;
  // Only the pointer value is read back (sizeof r is the size of a pointer), matching how
  // CreateImagePane stored it.
  if (TKGetControlProperty(pane, kPaneCreator, kPaneRecordTag, &r, sizeof r, nullptr) != kQVNoErr) return nullptr;
  return r;
}

QVStatus CreateImagePane(TKWindow* window, const TKRect& bounds, TKControl** outPane) {
  // *outPane is cleared before the checks, so every failure leaves it null whenever the caller
  // passed it.
  if (outPane) *outPane = nullptr;
  if (!window || !outPane) return kQVErrParam;
  // The nothrow allocation turns a failure into kQVErrMemory instead of an exception.
  auto* r = new (std::nothrow) ImagePaneRecord;
  if (!r) return kQVErrMemory;
  // Ownership is shared from the start because the floating window later calls shared_from_this.
  // If TKNewUserPane fails, owner drops here and freeRecord runs with control still null.
  // ImagePaneUnregister(nullptr) then removes nothing, because the registry never takes null.
  std::shared_ptr<ImagePaneRecord> owner(r, freeRecord);
  TKUserPaneProcs procs;
  procs.draw = [](TKControl* c, TKContext* ctx) {
    // A pane with a floating window draws there instead.
    ImagePaneRecord* rec = ImagePaneRecordOf(c);
    if (rec && !rec->floatingWindow) ImagePaneDrawInto(rec, ctx);
  };
  procs.hitTest = [](TKControl* c, TKPoint p) -> int16_t {
    ImagePaneRecord* rec = ImagePaneRecordOf(c);
    // Clicks in the border between bounds and viewRect are not the pane's part.
    return rec && TKRectContains(rec->viewRect, p) ? kImagePanePart : int16_t(kTKPartNone);
  };
  procs.track = [](TKControl* c, TKPoint p, uint32_t mods) { return ImagePaneTrackProc(c, p, mods); };
  TKControl* pane = TKNewUserPane(window, bounds, procs);
  if (!pane) return kQVErrMemory;
  r->control = pane;
  r->window = window;
  r->bounds = bounds;
  r->viewRect = TKRectInset(bounds, 2, 2);
  // The control gets the record's address, not ownership. Ownership sits in the shared pointers.
  TKSetControlProperty(pane, kPaneCreator, kPaneRecordTag, &r, sizeof r);
  ImagePaneRegister(pane);
  std::weak_ptr<ImagePaneRecord> weak = owner;
  // The handler's lambda captures owner. Once this function returns and the local owner goes, the
  // handler is the record's holder.
  r->handler = TKInstallControlHandler(
      pane, [pane, owner](TKEvent& e) { return ImagePaneControlEventHandler(pane, e); });
  // The timer's lambda captures only the weak reference, so removing the handler can free the
  // record even while the timer still exists.
  r->timer = TKInstallTimer(0.2, 0.1, [pane, weak](TKTimer* t) { timerFired(pane, weak, t); });
  *outPane = pane;
  return kQVNoErr;
}

void ImagePaneRegister(TKControl* control) {
  // Null is ignored, and once 300 controls are present further ones are silently left out.
  // Duplicates are not checked, so registering a control twice adds it twice.
  if (control && int32_t(Registry().size()) < kImagePaneMaxRegistered) Registry().push_back(control);
}

void ImagePaneUnregister(TKControl* control) {
  std::vector<TKControl*>& registry = Registry();
  // The erase-remove idiom drops every copy of the control. An unknown control changes nothing.
  registry.erase(std::remove(registry.begin(), registry.end(), control), registry.end());
}

int32_t ImagePaneRegisteredCount() { return int32_t(Registry().size()); }

TKControl* ImagePaneRegistered(int32_t index) {
  const std::vector<TKControl*>& registry = Registry();
  // A negative index or one past the end gives null rather than reading out of range.
  return index >= 0 && index < int32_t(registry.size()) ? registry[size_t(index)] : nullptr;
}

QVStatus SetImagePaneImage(TKControl* pane, TKImage* picture) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  if (!r) return kQVErrParam;
  r->picture = picture;
  // Clearing drawnRect keeps the next draw from relying on where the previous picture went.
  r->drawnRect = TKRect{};
  // The picture is already stored when the window fails to open, so a failed status still leaves
  // the new picture showing in the pane's own window.
  if (r->floatingAllowed && !r->floatingWindow) return OpenImagePaneFloatingWindow(r);
  return kQVNoErr;
}

TKImage* ImagePaneGetImage(TKControl* pane) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  return r ? r->picture : nullptr;
}

// The macro declares the local r and returns its argument (nothing, for void functions) when the
// control is not a live pane.
#define PANE_OR_RETURN(...)                    \
  ImagePaneRecord* r = ImagePaneRecordOf(pane); \
  if (!r) return __VA_ARGS__

void ImagePaneSetFloatingAllowed(TKControl* pane, bool allowed) {
  PANE_OR_RETURN();
  r->floatingAllowed = allowed;
}
void ImagePaneSetLUTIndexRef(TKControl* pane, const int32_t* lutIndex) {
  PANE_OR_RETURN();
  r->lutIndex = lutIndex;
}
void ImagePaneSetLUT(TKControl* pane, const uint8_t* lut) {
  PANE_OR_RETURN();
  r->lut = lut;
}
void ImagePaneSetWheelProc(TKControl* pane, ImagePaneWheelProc proc) {
  PANE_OR_RETURN();
  r->wheelProc = proc;
}
void ImagePaneSetClickProc(TKControl* pane, ImagePaneClickProc proc) {
  PANE_OR_RETURN();
  r->clickProc = proc;
}
void ImagePaneResetView(TKControl* pane) {
  PANE_OR_RETURN();
  // These values restore the whole fitted picture with no pan. The fit then recomputes scale and
  // offsets.
  r->zoom = 1.0f;
  r->scaleX = r->scaleY = 1.0f;
  r->imageOffsetH = r->imageOffsetV = 0;
  r->originX = r->originY = 0;
  r->maxOriginX = r->maxOriginY = 0;
}
TKControl* ImagePaneGetLinkedControl(TKControl* pane) {
  PANE_OR_RETURN(nullptr);
  return r->linkedControl;
}
void ImagePaneSetLinkedControl(TKControl* pane, TKControl* linked) {
  PANE_OR_RETURN();
  r->linkedControl = linked;
}
void ImagePaneSetSecondLinkedControl(TKControl* pane, TKControl* linked) {
  PANE_OR_RETURN();
  r->secondLinkedControl = linked;
}
void ImagePaneSetClipRef(TKControl* pane, void* clip) {
  PANE_OR_RETURN();
  r->clip = clip;
}
void ImagePaneSetRole(TKControl* pane, int32_t role) {
  PANE_OR_RETURN();
  r->role = role;
}
void ImagePaneSetTrackingEnabled(TKControl* pane, bool enabled) {
  PANE_OR_RETURN();
  r->clipTracking = enabled;
  // Any change also ends a scrub in progress.
  r->clipTrackingActive = false;
}
float ImagePaneGetPixelAspect(TKControl* pane) {
  PANE_OR_RETURN(1.0f);
  return r->pixelAspect;
}
void ImagePaneSetPixelAspect(TKControl* pane, float aspect) {
  PANE_OR_RETURN();
  // A width factor must be a positive number for the fit to mean anything.
  r->pixelAspect = aspect > 0.01f && aspect < 100.0f ? aspect : 1.0f;
}
void ImagePaneSetCustomCursors(TKControl* pane, bool on, int32_t plain, int32_t shift, int32_t option) {
  PANE_OR_RETURN();
  r->customCursors = on;
  r->customCursorPlain = plain;
  r->customCursorShift = shift;
  r->customCursorOption = option;
  // With option 0, UpdateImagePaneCursors gives the Option slot the plain cursor.
  r->customOptionCursor = option != 0;
}
void ImagePaneGetSplitLine(TKControl* pane, float* x1, float* y1, float* x2, float* y2) {
  PANE_OR_RETURN();
  if (x1) *x1 = r->splitX1;
  if (y1) *y1 = r->splitY1;
  if (x2) *x2 = r->splitX2;
  if (y2) *y2 = r->splitY2;
}
void ImagePaneSetSplitLine(TKControl* pane, float x1, float y1, float x2, float y2) {
  PANE_OR_RETURN();
  r->splitX1 = x1;
  r->splitY1 = y1;
  r->splitX2 = x2;
  r->splitY2 = y2;
}
bool ImagePaneGetSplitLineShown(TKControl* pane) {
  PANE_OR_RETURN(false);
  return r->splitShown;
}
void ImagePaneSetSplitLineShown(TKControl* pane, bool shown) {
  PANE_OR_RETURN();
  r->splitShown = shown;
  // Hiding the line leaves the hot flags as they were. Only showing it clears them.
  if (shown) r->splitEnd1Hot = r->splitEnd2Hot = false;
}
void ImagePaneSetColorSampleTarget(TKControl* pane, float* rgb, uint8_t* done) {
  PANE_OR_RETURN();
  r->sampleTarget = rgb;
  r->sampleDone = done;
}
int32_t ImagePaneGetCursor(TKControl* pane) {
  PANE_OR_RETURN(0);
  return r->defaultCursor;
}
void ImagePaneSetCursor(TKControl* pane, int32_t cursorID) {
  PANE_OR_RETURN();
  r->defaultCursor = cursorID;
}
void ImagePaneSetFrameBuffer(TKControl* pane, const FBFrameStruct* frame) {
  PANE_OR_RETURN();
  r->readoutFrame = frame;
}
void ImagePaneSetCornerLabel(TKControl* pane, const char* text, int32_t corner) {
  PANE_OR_RETURN();
  // A corner outside 0..3 is ignored.
  if (corner < 0 || corner > 3) return;
  char label[sizeof r->labels[corner]] = {};
  // The buffer is zero-filled and strncpy copies at most 127 bytes, so the label is always
  // terminated. Null text gives an empty label.
  if (text) std::strncpy(label, text, sizeof label - 1);
  // Every stored label is written from a zero-filled buffer, so comparing whole buffers is the
  // same as comparing the text. Setting "A" twice invalidates only once.
  if (std::memcmp(label, r->labels[corner], sizeof label) == 0) return;
  std::memcpy(r->labels[corner], label, sizeof label);
  // The pane shows its labels: a change is drawn whatever else is.
  InvalidateImagePane(pane);
}
void ImagePaneResetViewRect(TKControl* pane, bool inset) {
  PANE_OR_RETURN();
  // Inset gives the same 2-pixel border the pane was created with.
  r->viewRect = inset ? TKRectInset(r->bounds, 2, 2) : r->bounds;
}
void ImagePaneSetTool(TKControl* pane, ImagePaneTool tool) {
  PANE_OR_RETURN();
  r->tool = tool;
}

void DrawImagePaneLinkedControl(TKControl* pane) {
  PANE_OR_RETURN();
  if (r->linkedControl) TKDrawControl(r->linkedControl);
}

void InvalidateImagePane(TKControl* pane) {
  PANE_OR_RETURN();
  // When floating, the pane's bounds are already in the floating window's own coordinates, so they
  // can be invalidated there directly.
  if (r->floatingWindow)
    TKInvalidateRect(r->floatingWindow, r->bounds);
  else
    DrawImagePane(pane);
}

void DrawOrInvalidateImagePane(TKControl* pane, bool drawNow) {
  PANE_OR_RETURN();
  if (drawNow)
    DrawImagePane(pane);
  else
    TKInvalidateRect(drawWindow(r), r->bounds);
}

void RedrawAllImagePanes(TKControl* pane) {
  PANE_OR_RETURN();
  DrawImagePane(pane);
  TKControl* others[] = {GetViewPane(kPaneSource),     GetViewPane(kPaneResult),   GetReferenceImagePane(1),
                         GetViewPane(kPaneSplitSource), GetViewPane(kPaneSplitRef), GetViewPane(kPaneReference),
                         GetViewPane(kPaneReferenceAnalysis)};
  // Null entries and the pane itself are skipped, so the pane is not drawn twice by this call.
  for (TKControl* other : others)
    if (other && other != pane) DrawImagePane(other);
}

void InstallRequestedCursor() {
  // A cursor the program has drawn for the id is shown as it is; otherwise
  // the panes' own cursor ids stand for the nearest cursor the toolkit has.
  struct CursorMap {
    int32_t id;
    int32_t shown;
  };
  static const CursorMap kMap[] = {
      {kCursorSample, kTKCursorCrosshair},         {kCursorSampleShift, kTKCursorCrosshair},
      {kCursorSampleOption, kTKCursorCrosshair},   {kCursorSampleBoth, kTKCursorCrosshair},
      {kCursorSplitCorner, kTKCursorHand},         {kCursorSplitHorizontalEdge, kTKCursorResizeLeftRight},
      {kCursorSplitVerticalEdge, kTKCursorResizeUpDown}, {kCursorZoomIn, kTKCursorCrosshair},
      {kCursorZoomOut, kTKCursorCrosshair},        {kCursorZoomLimit, kTKCursorArrow},
      {kCursorPan, kTKCursorHand},
      {504, kTKCursorHand},  // over a point of the luma-range graph
  };
  const int32_t requested = ViewsCtx().imagePanes.requestedCursor;
  // Ids below 128 pass through as they are. Any other id falls back to the arrow unless it is
  // defined or mapped. For example, 509 with no cursor drawn for it maps to the crosshair, and 600
  // becomes the arrow.
  int32_t shown = requested < 128 ? requested : kTKCursorArrow;
  if (TKCursorDefined(requested)) {
    shown = requested;
  } else {
    // The loop has no break, so the last matching entry would win.
    for (const CursorMap& m : kMap)
      if (m.id == requested) shown = m.shown;
  }
  // The cursor is set only on a change, since the application's timer calls this repeatedly.
  if (TKGetCursor() != shown) TKSetCursor(shown);
}
