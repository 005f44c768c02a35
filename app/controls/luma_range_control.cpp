// The luma-range graph: the three weighting curves that the shadow and
// highlight points give, over the luma histogram of the result, and the
// dragging of the two points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/composite_controls.h"
#include "app/controls/labels.h"
#include "app/controls/luma_range_control.h"
#include "app/controls/luma_range_control_internal.h"
#include "app/controls/luma_range_weights.h"
#include "app/controls/special_setters.h"
#include "app/controls/tab_group.h"
#include "app/state/interface_colors.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/views/histogram.h"
#include "app/views/image_pane.h"
#include "app/views/views_context.h"
#include "platform/ui/toolkit.h"
#include "support/colors.h"

namespace {

// Key of the record pointer that CreateLumaRangeControl stores on the pane and LumaRangeRecordOf
// reads back.
constexpr uint32_t kPropRecord = QVFourCC("LRrc");
// Signature half of the graph pane's control ID; the id number fills the other half.
constexpr uint32_t kSigGraph = QVFourCC("VFcv");
// Height of the caption, which sits directly above the control's bounds.
constexpr int32_t kLabelHeight = 14;

// Greys of the curves and of the background (16-bit components).
constexpr uint16_t kShadowGrey = 24000;
constexpr uint16_t kHighlightGrey = 60000;
constexpr uint16_t kMidtoneGrey = 35000;
constexpr uint16_t kBackgroundGrey = 0x3434;

// The same 16-bit value goes into all three channels, giving the 4-byte pixel that DrawWeights
// copies into each row.
uint32_t GreyPixel(uint16_t grey) { return QVPackPixelARGB(QVRGBColor{grey, grey, grey}); }

// Row of a weight in a picture h rows high: 0 on the bottom row, 1 on the top.
int32_t RowOf(float weight, int32_t h) {
  // A non-finite weight lands on the bottom row. For example, with h = 100, weight 0.5 gives
  // lround(49.5) = 50 and row 99 - 50 = 49, and weight 1 gives row 0.
  const float w = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
  return (h - 1) - int32_t(std::lround(double(w) * (h - 1)));
}

// A polyline through one value per column: each column is filled from its
// own row towards the next column's, so every column gets its point and the
// line stays joined.
void DrawWeights(TKImage* image, const std::vector<float>& weights, uint32_t pixel) {
  const int32_t w = TKImageWidth(image), h = TKImageHeight(image);
  uint8_t* base = TKImagePixels(image);
  const int32_t rowBytes = TKImageRowBytes(image);
  for (int32_t c = 0; c < w; ++c) {
    // The weights vector needs at least w entries; the last column has no next column, so it uses
    // its own row.
    const int32_t a = RowOf(weights[size_t(c)], h);
    const int32_t b = c + 1 < w ? RowOf(weights[size_t(c) + 1], h) : a;
    // Example: a = 20 and next b = 10 (the line rises) fills rows 11..20. A falling line, a = 10
    // and b = 20, fills rows 10..19, and the next column starts at 20. Equal rows fill one pixel.
    const int32_t top = b < a ? std::min(a, b + 1) : a;
    const int32_t bottom = b > a ? std::max(a, b - 1) : a;
    // Rows are kept in 0..h-1 by RowOf, and each pixel is 4 bytes at column c, so no write leaves
    // the image.
    for (int32_t y = top; y <= bottom; ++y) std::memcpy(base + size_t(y) * size_t(rowBytes) + size_t(c) * 4, &pixel, 4);
  }
  // The pixels were written directly rather than through a drawing context, so the image is marked
  // as changed here.
  TKImageMarkDirty(image);
}

// Unit coordinates of a window point over the graph rectangle.
void UnitOf(const LumaRangeControl* r, TKPoint p, double* x, double* y) {
  // x runs from 0 at the left column to 1 at the right one, and y from 1 on the top row to 0 on
  // the bottom. The max(1, …) keeps a one-pixel graph from dividing by zero.
  const TKRect& g = r->graph;
  *x = double(p.x - g.left) / std::max(1, TKRectWidth(g) - 1);
  *y = 1.0 - double(p.y - g.top) / std::max(1, TKRectHeight(g) - 1);
}

// Two nested frames, coloured by the active flag the activate proc sets, then the graph image.
// r->graph is bounds inset by 2, so the image sits inside both frames.
void Draw(TKControl* pane, TKContext* ctx) {
  LumaRangeControl* r = LumaRangeRecordOf(pane);
  if (!r) return;
  const TKColor outer = VFColor(r->active ? 6 : 3), inner = VFColor(r->active ? 8 : 4);
  TKSetAntialias(ctx, false);
  TKSetLineWidth(ctx, 1.0);
  TKSetStrokeColor(ctx, outer);
  TKFrameRect(ctx, r->bounds);
  TKSetStrokeColor(ctx, inner);
  TKFrameRect(ctx, TKRectInset(r->bounds, 1, 1));
  // The image is rebuilt on every draw, so the graph follows the points and the current result's
  // histogram.
  if (TKImage* image = LumaRangeRender(r)) TKDrawImage(ctx, image, nullptr, r->graph, false);
}

// Hover: which point the mouse is over, and the cursor that shows it.
void Idle(TKControl* pane) {
  LumaRangeControl* r = LumaRangeRecordOf(pane);
  // Hover is ignored during a drag, so it cannot change picked or the cursor while Track owns
  // them.
  if (!r || r->tracking || !TKIsControlVisible(pane)) return;
  const TKPoint mouse = TKGetMouseLocationInWindow(r->window);
  if (!TKRectContains(r->graph, mouse)) return;
  r->picked = LumaRangePickAt(r, mouse);
  ViewsCtx().imagePanes.requestedCursor = r->picked >= 0 ? kLumaRangePointCursor : 0;
}

// Run after each moved step and on release: it enables the enclosing tabs' item and refreshes the
// preview from the moved point.
void Refresh(TKControl* pane) {
  EnableEnclosingTabs(pane, 1, true);
  VFUpdatePreview();
}

int16_t Track(TKControl* pane, TKPoint where) {
  LumaRangeControl* r = LumaRangeRecordOf(pane);
  if (!r) return 0;
  // The undo snapshot is taken before any point moves; the UndoBufferStore after the loop pairs
  // with it.
  UndoBufferPush(gUndoBuffer, &gUISettings);
  EnableEnclosingTabs(pane, 1, true);
  r->tracking = 1;
  // The point under the click is the one the hover shows there.
  r->picked = LumaRangePickAt(r, where);
  r->dragged = r->picked;
  bool changed = true;  // a click away from both points still counts
  for (;;) {
    TKPoint p = where;
    uint32_t modifiers = 0;
    const TKTrackResult result = TKTrackMouse(r->window, kLumaRangeTrackSeconds, &p, &modifiers);
    // If the control was disposed while the mouse was tracked, r is not touched again.
    if (LumaRangeRecordOf(pane) != r) return 0;
    // A timeout refreshes only before the first moved step: each step clears changed, and nothing
    // sets it again.
    if (result == kTKTrackTimedOut) {
      if (changed) Refresh(pane);
      changed = false;
      continue;
    }
    double x, y;
    UnitOf(r, p, &x, &y);
    // dragged 0 moves the shadow point, 1 the highlight, and -1 (a click away from both) moves
    // nothing.
    float* point = r->dragged == 0 ? r->shadow : r->dragged == 1 ? r->highlight : nullptr;
    // The mouse is clamped to the unit square, so dragging outside the graph pins the point on its
    // edge.
    const float px = float(std::clamp(x, 0.0, 1.0)), py = float(std::clamp(y, 0.0, 1.0));
    if (point && (point[0] != px || point[1] != py)) {
      point[0] = px;
      point[1] = py;
      // Each step shows the picture before the next mouse position is read;
      // moves that arrive meanwhile coalesce into one step.
      TKDrawControl(pane);
      Refresh(pane);
      // Cleared so that neither a later timeout nor the release repeats the refresh this step did.
      changed = false;
    }
    if (result == kTKTrackMouseUp) break;
  }
  if (changed) Refresh(pane);
  r->tracking = 0;
  r->dragged = -1;
  UndoBufferStore(gUndoBuffer, &gUISettings);
  // 128 is the part code the hitTest proc reports for the graph.
  return 128;
}

}  // namespace

LumaRangeControl* LumaRangeRecordOf(TKControl* control) {
  // The alive check comes before the property is read, so a disposed control yields null instead
  // of a stale record.
  if (!control || !TKIsControlAlive(control)) return nullptr;
  return static_cast<LumaRangeControl*>(VFGetPointerProperty(control, kPropRecord));
}

int32_t LumaRangePickAt(const LumaRangeControl* r, TKPoint where) {
  // -1 means no point, also while either point is unbound.
  if (!r || !r->shadow || !r->highlight) return -1;
  double x, y;
  UnitOf(r, where, &x, &y);
  const float* points[2] = {r->shadow, r->highlight};
  for (int32_t i = 0; i < 2; ++i)
    if (std::hypot(x - points[i][0], y - points[i][1]) <= kLumaRangePickRadius) return i;
  return -1;
}

void LumaRangeDrawGraph(TKImage* image, const float* shadow, const float* highlight, TKImage* source) {
  const int32_t w = TKImageWidth(image), h = TKImageHeight(image);
  // An empty image is left as it is.
  if (w < 1 || h < 1) return;
  if (TKContext* ctx = TKBeginDrawing(image)) {
    TKClear(ctx, TKColorFrom16(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
    TKEndDrawing(ctx);
  }
  // The histogram of the source goes over the cleared background and under the curves. With
  // unbound points, only the histogram is shown.
  DrawLumaHistogram(image, nullptr, source);
  if (!shadow || !highlight) return;

  const size_t columns = static_cast<size_t>(w);
  std::vector<float> s(columns), m(columns), hl(columns);
  // One weight per column for each of the three curves, filled from the shadow and highlight
  // points.
  LumaRangeWeights(shadow[0], shadow[1], highlight[0], highlight[1], w, s.data(), m.data(), hl.data());
  DrawWeights(image, s, GreyPixel(kShadowGrey));
  DrawWeights(image, hl, GreyPixel(kHighlightGrey));
  // Drawn last, so where curves meet, the midtone grey is the one that shows.
  DrawWeights(image, m, GreyPixel(kMidtoneGrey));

  TKContext* ctx = TKBeginDrawing(image);
  if (!ctx) return;
  const QVRGBColor& a = gInterfaceAccentColors[6];
  const TKColor accent = TKColorFrom16(a.red, a.green, a.blue);
  TKSetAntialias(ctx, false);
  TKSetLineWidth(ctx, 1.0);
  TKSetStrokeColor(ctx, accent);
  TKSetFillColor(ctx, accent);
  // The 0.5 puts lines on pixel centres. row flips y, so weight 1 is the top row.
  auto column = [&](float x) { return std::clamp(double(x), 0.0, 1.0) * (w - 1) + 0.5; };
  auto row = [&](float y) { return (h - 1) - std::clamp(double(y), 0.0, 1.0) * (h - 1) + 0.5; };
  // Accent lines join the top-left corner to the shadow point and the top-right corner to the
  // highlight point.
  TKDrawLine(ctx, 0.5, 0.5, column(shadow[0]), row(shadow[1]));
  TKDrawLine(ctx, w - 0.5, 0.5, column(highlight[0]), row(highlight[1]));
  for (const float* p : {shadow, highlight}) {
    const int32_t cx = int32_t(column(p[0])), cy = int32_t(row(p[1]));
    TKFillRect(ctx, TKRect{cy - 2, cx - 2, cy + 2, cx + 2});
  }
  TKEndDrawing(ctx);
}

TKImage* LumaRangeRender(LumaRangeControl* r) {
  if (!r) return nullptr;
  const int32_t w = TKRectWidth(r->graph), h = TKRectHeight(r->graph);
  if (w < 1 || h < 1) return nullptr;
  // The image is kept between draws and made again only when the graph's size changes.
  if (!r->image || TKImageWidth(r->image) != w || TKImageHeight(r->image) != h) {
    TKImageDispose(r->image);
    r->image = TKImageCreate(w, h);
  }
  if (r->image) LumaRangeDrawGraph(r->image, r->shadow, r->highlight, gResultGWorld);
  return r->image;
}

TKControl* CreateLumaRangeControl(TKWindow* window, const TKRect& bounds, const char* label, TKControl* parent,
                                  void* base, uint32_t, uint32_t slotOffset, int32_t idNumber, TKControl** table) {
  if (!window) return nullptr;
  // std::nothrow turns a failed allocation into a null return instead of an exception.
  auto record = std::shared_ptr<LumaRangeControl>(new (std::nothrow) LumaRangeControl);
  if (!record) return nullptr;
  LumaRangeControl* r = record.get();
  r->window = window;
  r->bounds = bounds;
  r->graph = TKRectInset(bounds, 2, 2);

  TKControl* caption = nullptr;
  VFCreateLabel(window, TKRect{bounds.top - kLabelHeight, bounds.left, bounds.top, bounds.right}, parent,
                label ? label : "", &caption);
  if (caption) TKSetControlID(caption, TKControlID{kVFSigLabel, idNumber});

  TKUserPaneProcs procs;
  procs.draw = [record](TKControl* pane, TKContext* ctx) { Draw(pane, ctx); };
  procs.hitTest = [record](TKControl*, TKPoint where) -> int16_t {
    // Any click inside the graph starts Track, even far from both points.
    return TKRectContains(record->graph, where) ? 128 : 0;
  };
  procs.track = [record](TKControl* pane, TKPoint where, uint32_t) { return Track(pane, where); };
  procs.idle = [record](TKControl* pane) { Idle(pane); };
  procs.activate = [record](TKControl* pane, bool active) {
    record->active = active ? 1 : 0;
    TKDrawControl(pane);
  };
  TKControl* pane = TKNewUserPane(window, bounds, procs);
  if (!pane) return nullptr;
  if (parent) TKEmbedControl(pane, parent);
  r->pane = pane;
  TKSetControlID(pane, TKControlID{kSigGraph, idNumber});
  // The procs find the record through this property, so the draw, idle and track procs do nothing
  // until it is set.
  VFSetPointerProperty(pane, kPropRecord, r);
  VFRegisterControl(table, slotOffset, pane);

  // Leaving the graph gives the arrow back.
  r->regionID = int32_t(QVFourCC("LR\0\0")) | (idNumber & 0xFFFF);
  TKAddTrackingRegion(window, r->graph, r->regionID);
  std::weak_ptr<LumaRangeControl> weak = record;
  // Each proc holds a share of the record. This handler holds only a weak one, so it does not keep
  // the record alive, and it acts only while lock succeeds.
  TKInstallWindowHandler(window, [weak](TKEvent& e) -> QVStatus {
    std::shared_ptr<LumaRangeControl> live = weak.lock();
    if (live && e.kind == kTKEventMouseExited && e.regionID == live->regionID)
      ViewsCtx().imagePanes.requestedCursor = 0;
    // Not handled is returned every time, so other handlers still see each event.
    return kQVErrNotHandled;
  });

  // The points start bound to the record the graph is made on; the
  // synchroniser binds them again after whole-record changes.
  if (base) {
    // Four floats follow the slot's first 8 bytes: shadow x and y, then highlight x and y.
    // SyncControlsWithSettings binds the same layout later.
    auto* points = reinterpret_cast<float*>(static_cast<uint8_t*>(base) + slotOffset + 8);
    r->shadow = points;
    r->highlight = points + 2;
  }
  // The last graph created is the one LumaRangeRedrawGraph redraws.
  ControlsCtx().lumaRangeGraph = pane;
  TKDrawControl(pane);
  return pane;
}

void LumaRangeBindPoints(TKControl* graph, float* shadowPoint, float* highlightPoint, bool redraw) {
  LumaRangeControl* r = LumaRangeRecordOf(graph);
  if (!r) return;
  r->shadow = shadowPoint;
  r->highlight = highlightPoint;
  // Track reads dragged at each step, so rebinding in the middle of a drag stops it moving any
  // point.
  r->dragged = -1;
  if (redraw) TKDrawControl(graph);
}

void LumaRangeRedrawGraph() {
  TKControl* graph = ControlsCtx().lumaRangeGraph;
  if (LumaRangeRecordOf(graph)) TKDrawControl(graph);
}
