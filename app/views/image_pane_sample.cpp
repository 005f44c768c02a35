// The image pane's timer: colour sampling under the mouse, the split line's
// handles and the cursor the pane asks for.
#include <algorithm>
#include <cmath>

#include "app/views/image_pane_internal.h"
#include "app/views/views_context.h"
#include "platform/input_state.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_window.h"

namespace {

// When the process is in the background, the timer's next run is pushed out by this much.
constexpr double kBackgroundInterval = 0.333;

}  // namespace

int32_t ImagePaneModifierIndex(uint32_t modifiers) {
  const bool shift = modifiers & kPLModifierShift, option = modifiers & kPLModifierOption;
  const bool control = modifiers & kPLModifierControl;
  static const int32_t kIndex[8] = {
      // index = shift | option << 1 | control << 2
      0, 1, 2, 4, 3, 5, 6, 7,
  };
  // Bits are Shift 1, Option 2, Control 4, and the table turns them into the cursor-slot order of
  // ImagePaneRecord::cursors. For example, Shift-Option is bits 3, giving slot 4, and Control
  // alone is bits 4, giving slot 3.
  return kIndex[int(shift) | int(option) << 1 | int(control) << 2];
}

void UpdateImagePaneCursors(ImagePaneRecord* r) {
  // During a pan or a press the slots and currentCursor are left unchanged, so the drag keeps its
  // cursor.
  if (r->panning || r->pressed) return;
  int32_t* c = r->cursors;
  // Every slot starts as the default, so branches that fill only some slots leave the rest on the
  // default.
  std::fill(c, c + 8, r->defaultCursor);
  if (r->tool == kImagePaneToolZoom) {
    // At the limits the zoom cursor changes: at 0.0625 zooming in shows the limit cursor, and at
    // 1.0 zooming out does.
    const int32_t in = r->zoom > 0.0625f ? kCursorZoomIn : kCursorZoomLimit;
    const int32_t out = r->zoom < 1.0f ? kCursorZoomOut : kCursorZoomLimit;
    // Indexes holding Option: Option, Shift-Option, Option-Control, all three.
    static const bool kOption[8] = {false, false, true, false, true, false, true, true};
    for (int i = 0; i < 8; ++i) c[i] = kOption[i] ? out : in;
  } else if (r->tool == kImagePaneToolPan) {
    std::fill(c, c + 8, int32_t(kCursorPan));
  } else if (r->customCursors) {
    c[0] = r->customCursorPlain;
    c[1] = r->customCursorShift;
    // Slots 3 to 7, which include Control combinations, keep the default cursor under custom
    // cursors.
    c[2] = r->customOptionCursor ? r->customCursorOption : r->customCursorPlain;
  } else if (r->sampleTarget) {
    // The Control slots reuse the cursor of the same combination without Control, matching
    // ImagePaneSampleAt, which ignores Control.
    static const int32_t kSample[8] = {kCursorSample,     kCursorSampleShift,  kCursorSampleOption, kCursorSample,
                                       kCursorSampleBoth, kCursorSampleShift,  kCursorSampleOption, kCursorSampleBoth};
    std::copy(kSample, kSample + 8, c);
  }
  // The keyboard's current modifiers pick the cursor shown.
  r->currentCursor = c[ImagePaneModifierIndex(PLGetKeyboardModifiers())];
}

// The view point loses the view's corner and the image offset, is scaled by zoom and scale, and
// has the pan origin added. x is then divided by the pixel aspect. For example, where.x 30, left
// 10, offset 0, zoom 0.5, scaleX 2, originX 4 and aspect 2 give (0.5·2·20+4)/2 = 12.
void ImagePaneViewToPicture(const ImagePaneRecord* r, TKPoint where, float* x, float* y) {
  *x = (r->zoom * r->scaleX * float(where.x - r->viewRect.left - r->imageOffsetH) + r->originX) / r->pixelAspect;
  *y = r->zoom * r->scaleY * float(where.y - r->viewRect.top - r->imageOffsetV) + r->originY;
}

bool ImagePaneSampleAt(const ImagePaneRecord* r, float x, float y, uint32_t modifiers, float rgb[3]) {
  // rgb is cleared first, so every false return leaves black.
  rgb[0] = rgb[1] = rgb[2] = 0;
  const bool shift = modifiers & kPLModifierShift, option = modifiers & kPLModifierOption;
  // The squares are 1, 3×3, 5×5 and 9×9 pixels.
  const int32_t k = shift && option ? 4 : option ? 2 : shift ? 1 : 0;
  // Infinite and NaN points are rejected before floor and the integer conversion.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // Flooring, rather than truncating, sends -0.5 to pixel -1, which is then skipped instead of
  // counting pixel 0.
  const int32_t cx = int32_t(std::floor(x)), cy = int32_t(std::floor(y));
  // The frame read from is the one whose bounds count: the readout frame's
  // own, else the picture's.
  const FBFrameStruct* frame = r->readoutFrame;
  const int32_t width = frame ? int32_t(frame->width) : r->picture ? TKImageWidth(r->picture) : 0;
  // With neither a frame nor a picture, both sizes are 0 and every pixel is skipped, so the result
  // is false.
  const int32_t height = frame ? int32_t(frame->height) : r->picture ? TKImageHeight(r->picture) : 0;
  double sum[3] = {0, 0, 0};
  int32_t count = 0;
  for (int32_t py = cy - k; py <= cy + k; ++py) {
    if (py < 0 || py >= height) continue;
    for (int32_t px = cx - k; px <= cx + k; ++px) {
      // At the edges fewer pixels count. At (0,0) with k 1, only 4 of the 9 pixels are averaged.
      if (px < 0 || px >= width) continue;
      if (frame) {
        float v[4];
        FBGetRGBPixel(frame, px, py, v);
        for (int i = 0; i < 3; ++i) sum[i] += v[i];
      } else {
        const uint32_t v = TKImageGetPixel(r->picture, px, py);
        // Red is taken from bits 16-23, green from 8-15 and blue from 0-7, each scaled to 0..1.
        sum[0] += ((v >> 16) & 0xFF) / 255.0;
        sum[1] += ((v >> 8) & 0xFF) / 255.0;
        sum[2] += (v & 0xFF) / 255.0;
      }
      ++count;
    }
  }
  if (count == 0) return false;
  for (int i = 0; i < 3; ++i) rgb[i] = float(sum[i] / count);
  return true;
}

void ImagePaneTimerFire(TKControl* pane) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  // A hidden pane does nothing, but its timer keeps running.
  if (!r || !TKIsControlVisible(pane)) return;
  if (!PLIsFrontProcess()) {
    r->inBackground = true;
    // Only the timer's next run is postponed, and only when the record has a timer.
    if (r->timer) TKSetTimerNextFire(r->timer, kBackgroundInterval);
    return;
  }
  r->inBackground = false;
  // The mouse in the content coordinates of the window the pane draws in.
  const TKRect window = TKGetWindowBounds(drawWindow(r));
  // Subtracting the window's origin makes the mouse comparable with viewRect.
  TKPoint mouse = TKGetMouseLocation();
  mouse.x -= window.left;
  mouse.y -= window.top;
  if (!TKRectContains(r->viewRect, mouse)) {
    // While the split line is being dragged, the done flag and the cursor request both survive the
    // mouse leaving the view.
    if (r->sampleDone && !r->splitDragging) *r->sampleDone = 0;
    // The cursor this pane asked for goes with the mouse.
    if (r->cursorRequested && !r->splitDragging) ViewsCtx().imagePanes.requestedCursor = 0;
    r->cursorRequested = false;
    return;
  }
  // Without a picture, nothing is sampled and an earlier request is left as it was.
  if (!r->picture) return;
  UpdateImagePaneCursors(r);
  int32_t cursor = r->currentCursor;
  if (r->sampleTarget) {
    float x, y;
    ImagePaneViewToPicture(r, mouse, &x, &y);
    // The sample's result is not checked. A point off the picture stores black and still sets the
    // done byte to 1.
    ImagePaneSampleAt(r, x, y, PLGetKeyboardModifiers(), r->sampleTarget);
    if (r->sampleDone) *r->sampleDone = 1;
  }
  if (r->splitShown) {
    float fx, fy;
    ImagePaneViewFractions(r, mouse, &fx, &fy);
    // A nearby split handle's cursor overrides the tool's cursor.
    if (int32_t handle = ImagePaneUpdateSplitHandles(r, fx, fy)) cursor = handle;
  }
  // The request is shared by all panes, so the pane whose timer ran last under the mouse decides
  // the cursor.
  ViewsCtx().imagePanes.requestedCursor = cursor;
  r->cursorRequested = true;
}
