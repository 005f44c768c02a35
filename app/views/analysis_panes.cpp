// The analysis displays: scope dispatch by kind, the combo layout and the
// zoom and kind choices.
#include "app/views/analysis_panes.h"

#include "app/views/histogram.h"
#include "app/views/scope_backdrop.h"
#include "app/views/scope_kinds.h"
#include "app/state/view_state.h"
#include "app/views/tone_curve.h"
#include "app/views/vectorscope.h"
#include "app/views/views_context.h"
#include "app/views/waveform.h"
#include "platform/ui/ui_draw.h"
#include "settings/prefs.h"

namespace {

// Builds a rect from its four edges, so the combo split can be given as coordinates.
TKRect Edges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TKRect r;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}

// Trace mode flags of the waveform kinds 1..7: chroma, then modes 2 to 6.
struct WaveformKind {
  bool chroma, mode2, mode3, mode4, mode5, mode6;
};
// Indexed by display number minus kScopeLumaWFM, so row 0 is display 1 and row 6 display 7; its
// order must follow the waveform numbers. Each row sets at most one flag.
constexpr WaveformKind kWaveformKinds[7] = {
    {false, false, false, false, false, false},  // Luma: mode 1
    {true, false, false, false, false, false},   // YC: mode 1 with chroma
    {false, false, true, false, false, false},   // RGB parade: mode 3
    {false, false, false, false, false, true},   // GBR parade: mode 6
    {false, false, false, false, true, false},   // YRGB parade: mode 5
    {false, true, false, false, false, false},   // YCbCr parade: mode 2
    {false, false, false, true, false, false},   // RGB overlay: mode 4
};

// The zoom of each menu item: item n (1 to 4) of the vectorscope menu, or kComboFirstZoomItem + n
// - 1 of a quadrant menu.
constexpr int32_t kZoomItems[4] = {1, 2, 5, 10};

// Returns the 1-based item of a listed zoom and 0 otherwise; wheel steps of 1 reach zooms such as
// 3 or 7, which mark no item.
int32_t ZoomItemFor(int32_t zoom) {
  for (int32_t i = 0; i < 4; ++i)
    if (kZoomItems[i] == zoom) return i + 1;
  return 0;
}

}  // namespace

void DrawComboKind(const ScopeKind&, TKImage* target, const TKRect* rect, TKImage* picture, bool) {
  DrawComboPane(target, rect, picture);
}

void DrawWaveformKind(const ScopeKind& kind, TKImage* target, const TKRect* rect, TKImage* picture, bool) {
  // Only the seven waveform numbers may index the table; display 8 (vectorscope) would read past
  // its end.
  if (kind.display < kScopeLumaWFM || kind.display > kScopeOverlayWFM) return;
  const WaveformKind& w = kWaveformKinds[kind.display - kScopeLumaWFM];
  DrawWaveformPane(target, rect, picture, w.chroma, w.mode2, w.mode3, w.mode4, w.mode5, w.mode6);
}

// A quadrant's vectorscope draws at the combo's zoom and leaves the pane's
// zoom as it was.
void DrawVectorscopeKind(const ScopeKind&, TKImage* target, const TKRect* rect, TKImage* picture, bool inCombo) {
  const ViewsContext::Analysis& a = ViewsCtx().analysis;
  DrawVectorscopePane(target, rect, picture, inCombo ? a.comboVectorscopeZoom : a.vectorscopeZoom);
}

void DrawHistogramsKind(const ScopeKind&, TKImage* target, const TKRect* rect, TKImage* picture, bool) {
  DrawHistogramPane(target, rect, picture, true);
}

// The tone curve's own pane shows the source's curve as the source's.
void DrawToneCurveKind(const ScopeKind&, TKImage* target, const TKRect* rect, TKImage* picture, bool inCombo) {
  DrawToneCurvePane(target, rect, picture, inCombo || gImageViewMode != kImageViewSource);
}

void DrawScopeByKind(int32_t kind, TKImage* target, const TKRect* rect, TKImage* picture) {
  const ScopeKind* row = ScopeKindOfDisplay(kind);
  // Always passes true, so a vectorscope drawn here uses the combo zoom; numbers without a row or
  // a draw procedure draw nothing.
  if (row && row->draw) row->draw(*row, target, rect, picture, true);
}

ComboLayout ComboLayoutForRect(const TKRect& rect) {
  ComboLayout l{};
  const int32_t w = TKRectWidth(rect), h = TKRectHeight(rect);
  // A 500-pixel width gives 250, which falls in the widened band and becomes 270, leaving 230 for
  // the left column; 600 stays 300 and 300.
  l.rightWidth = w / 2;
  // A narrow right column is widened so a vectorscope keeps a usable size.
  if (l.rightWidth > 241 && l.rightWidth < 269) l.rightWidth = 270;
  l.leftWidth = w - l.rightWidth;
  l.rowSplit = h / 2;
  // Half the height is truncated first, e.g. h = 400 gives 200 × 0.012 = 2.4, so 2; below h = 168
  // the inset is 0.
  const int32_t inset = int32_t(double(h / 2) * 0.012);
  const int32_t midX = rect.left + l.leftWidth, midY = rect.top + l.rowSplit;
  // Upper left, upper right, lower left, lower right, the same order as the quadrant preference
  // words and ComboQuadrantAt's index.
  const TKRect q[4] = {Edges(rect.left, rect.top, midX, midY), Edges(midX, rect.top, rect.right, midY),
                       Edges(rect.left, midY, midX, rect.bottom), Edges(midX, midY, rect.right, rect.bottom)};
  for (int32_t i = 0; i < 4; ++i)
    l.quadrant[i] = Edges(q[i].left + inset, q[i].top + inset, q[i].right - inset, q[i].bottom - inset);
  return l;
}

int32_t ComboQuadrantAt(const TKRect& bounds, int32_t x, int32_t y) {
  const ComboLayout l = ComboLayoutForRect(bounds);
  // Row adds 2 and column 1; a point on a split line belongs to the lower or right quadrant.
  return (y >= bounds.top + l.rowSplit ? 2 : 0) + (x >= bounds.left + l.leftWidth ? 1 : 0);
}

void DrawComboPane(TKImage* target, const TKRect* rect, TKImage* picture) {
  if (!target) return;
  const TKRect r = rect ? *rect : TKMakeRect(0, 0, TKImageWidth(target), TKImageHeight(target));
  const ComboLayout l = ComboLayoutForRect(r);
  // The insets and any area a scope leaves undrawn stay black.
  ScopeFillRect(target, r, kScopeBlackPixel);
  TKContext* ctx = TKBeginDrawing(target);
  const double grey = 8192.0 / 65535.0;
  TKSetFillColor(ctx, TKColor{grey, grey, grey, 1});
  // A one-pixel line ends at the row split, and a one-pixel column starts at the left column's
  // right edge.
  TKFillRect(ctx, Edges(r.left, r.top + l.rowSplit - 1, r.right, r.top + l.rowSplit));
  TKFillRect(ctx, Edges(r.left + l.leftWidth, r.top, r.left + l.leftWidth + 1, r.bottom));
  TKEndDrawing(ctx);
  // The preference words are read at every draw, so a quadrant changed from its menu shows at the
  // next draw.
  for (int32_t i = 0; i < 4; ++i) DrawScopeByKind(gPrefsSettings.comboQuadrant[i], target, &l.quadrant[i], picture);
}

int32_t WheelZoomStep(int32_t zoom, int32_t delta) {
  // The step is always 1 whatever the size of delta, e.g. zoom 10 with delta 3 stays 10 and zoom 1
  // with delta 0 stays 1.
  if (delta < 1) return zoom > 1 ? zoom - 1 : 1;
  return zoom < 10 ? zoom + 1 : 10;
}

void ComboQuadrantMarkedItems(int32_t quadrant, int32_t* kindItem, int32_t* zoomItem) {
  // The mask keeps the index in 0 to 3 for any quadrant, e.g. 5 reads quadrant 1.
  const int32_t kind = gPrefsSettings.comboQuadrant[quadrant & 3];
  *kindItem = kind;
  const int32_t zoomIndex = ZoomItemFor(ViewsCtx().analysis.comboVectorscopeZoom);
  const ScopeKind* row = ScopeKindOfDisplay(kind);
  *zoomItem = row && row->zooms && zoomIndex ? zoomIndex + kComboFirstZoomItem - 1 : 0;
}

bool ComboQuadrantChoose(int32_t quadrant, int32_t item) {
  int32_t& kind = gPrefsSettings.comboQuadrant[quadrant & 3];
  const ScopeKind* row = ScopeKindOfDisplay(kind);
  // Zoom items are recognised only while the quadrant's kind zooms; otherwise the item is taken as
  // a display number.
  if (row && row->zooms && item >= kComboFirstZoomItem && item < kComboFirstZoomItem + 4) {
    ViewsCtx().analysis.comboVectorscopeZoom = kZoomItems[item - kComboFirstZoomItem];
    return true;
  }
  if (!ScopeKindOfDisplay(item)) return false;
  // kind refers to the preference word itself, so this changes the preference in place.
  kind = item;
  return true;
}

int32_t VectorscopeZoomMarkedItem() { return ZoomItemFor(ViewsCtx().analysis.vectorscopeZoom); }

bool VectorscopeZoomChoose(int32_t item) {
  // Items outside 1 to 4 change nothing.
  if (item < 1 || item > 4) return false;
  ViewsCtx().analysis.vectorscopeZoom = kZoomItems[item - 1];
  return true;
}
