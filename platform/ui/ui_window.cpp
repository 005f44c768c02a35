// Windows: creation, order, bounds, focus, default and cancel buttons,
// modal loops and rendering.
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_services.h"

namespace {

bool IsOrdinary(const TKWindow* w) { return w->kind != kTKWindowFloating && w->kind != kTKWindowPopup; }

void SendWindowEvent(TKWindow* w, TKEventKind kind) {
  TKEvent e;
  e.kind = kind;
  e.window = w;
  // A notice: nothing follows from whether anyone handled it.
  QVIgnoreStatus(TKSendEvent(e));
}

// The key window takes the platform's keyboard focus too, so that keys
// reach the program without a click first.
void FocusKeyWindow() {
  TKToolkitState& st = TKState();
  if (st.keyWindow && st.keyWindow->visible && TKBackendPtr()) TKBackendPtr()->FocusWindow(st.keyWindow);
}

void SetKeyWindow(TKWindow* w) {
  TKToolkitState& st = TKState();
  if (st.keyWindow == w) return;
  TKWindow* old = st.keyWindow;
  st.keyWindow = w;
  if (old) {
    SendWindowEvent(old, kTKEventWindowDeactivated);
    TKInvalidateWindow(old);
  }
  if (w) {
    FocusKeyWindow();
    SendWindowEvent(w, kTKEventWindowActivated);
    TKInvalidateWindow(w);
  }
}

void PickNewKeyWindow() {
  TKToolkitState& st = TKState();
  TKWindow* next = nullptr;
  if (!st.modalStack.empty()) next = st.modalStack.back();
  for (auto& w : st.windows)
    if (!next && w->visible && IsOrdinary(w.get())) next = w.get();
  SetKeyWindow(next);
}

// The window's place in the front-to-back list, or the list's end.
std::vector<std::unique_ptr<TKWindow>>::iterator Find(TKWindow* w) {
  auto& ws = TKState().windows;
  return std::find_if(ws.begin(), ws.end(), [w](const std::unique_ptr<TKWindow>& p) { return p.get() == w; });
}

}  // namespace

bool TKWindowAlive(TKWindow* w) { return w && Find(w) != TKState().windows.end(); }
bool TKWindowExists(TKWindow* w) { return TKWindowAlive(w); }

TKWindow* TKCreateWindow(TKWindowKind kind, const TKRect& bounds, const char* title) {
  if (TKRectEmpty(bounds)) return nullptr;
  TKToolkitState& st = TKState();
  st.windows.push_back(std::make_unique<TKWindow>());  // new windows start behind until shown
  TKWindow* w = st.windows.back().get();
  w->kind = kind;
  w->bounds = bounds;
  w->title = title ? title : "";
  w->root = std::make_unique<TKControl>();
  w->root->kind = kTKControlRoot;
  w->root->window = w;
  w->root->bounds = TKGetWindowContentRect(w);
  if (kind == kTKWindowModal) TKCenterWindow(w, nullptr);
  std::string why;
  if (TKBackendPtr() && !TKBackendPtr()->OpenWindow(w, &why)) {
    // Nothing would show it: the window goes again and the program is told why.
    TKNoteWindowSystemFailure("a window could not be made: " + why);
    TKDisposeWindow(w);
    return nullptr;
  }
  return w;
}

TKWindow* TKCreateFullScreenWindow(int32_t display) {
  TKRect r = TKGetDisplayBounds(display);
  if (TKRectEmpty(r)) return nullptr;
  TKWindow* w = TKCreateWindow(kTKWindowFullScreen, r, "");
  if (w) w->contentColor = TKColor{0, 0, 0, 1};
  return w;
}

void TKDisposeWindow(TKWindow* window) {
  if (!window) return;
  TKToolkitState& st = TKState();
  auto it = Find(window);
  if (it == st.windows.end()) return;
  if (TKBackendPtr()) TKBackendPtr()->CloseWindow(window);
  std::unique_ptr<TKWindow> owned = std::move(*it);
  st.windows.erase(it);
  st.modalStack.erase(std::remove(st.modalStack.begin(), st.modalStack.end(), window), st.modalStack.end());
  for (auto& e : st.input)
    if (e.window == window) e.window = nullptr;
  if (st.mouseWindow == window) st.mouseWindow = nullptr;
  if (st.helpTagWindow == window) st.helpTagWindow = nullptr;
  // Controls go first, then the window's own handlers.
  std::unique_ptr<TKControl> root = std::move(window->root);
  window->focus = window->defaultButton = window->cancelButton = nullptr;
  TKDisposeControl(root.get());
  if (st.keyWindow == window) {
    st.keyWindow = nullptr;
    PickNewKeyWindow();
  }
  // A closed menu, pop-up or dialog hands the keyboard back to the key window.
  FocusKeyWindow();
}

void TKShowWindow(TKWindow* window) {
  if (!window || window->visible) return;
  window->visible = true;
  window->invalid = true;
  if (TKBackendPtr()) TKBackendPtr()->ShowWindow(window, true);
  // Pop-ups and floating windows come up in front as well, without the keyboard.
  TKSelectWindow(window);
}

void TKHideWindow(TKWindow* window) {
  if (!window || !window->visible) return;
  window->visible = false;
  if (TKBackendPtr()) TKBackendPtr()->ShowWindow(window, false);
  if (TKState().keyWindow == window) {
    TKState().keyWindow = nullptr;
    SendWindowEvent(window, kTKEventWindowDeactivated);
    PickNewKeyWindow();
  }
  FocusKeyWindow();
}

bool TKIsWindowVisible(TKWindow* window) { return window && window->visible; }
TKWindowKind TKGetWindowKind(TKWindow* window) { return window ? window->kind : kTKWindowPlain; }

void TKSelectWindow(TKWindow* window) {
  if (!window) return;
  TKToolkitState& st = TKState();
  auto it = Find(window);
  if (it == st.windows.end()) return;
  std::unique_ptr<TKWindow> owned = std::move(*it);
  st.windows.erase(it);
  // Ordinary windows go in front of every ordinary window, behind the
  // floating ones; the others in front of all. While modal windows run, an
  // ordinary window that is none of them (a progress window whose delay has
  // passed) goes behind them: it must not cover the question being asked.
  const auto modal = [&st](const TKWindow* w) {
    return std::find(st.modalStack.begin(), st.modalStack.end(), w) != st.modalStack.end();
  };
  const bool behindModal = IsOrdinary(window) && !st.modalStack.empty() && !modal(window);
  auto pos = st.windows.begin();
  if (behindModal) {
    for (auto w = st.windows.begin(); w != st.windows.end(); ++w)
      if (modal(w->get())) pos = std::next(w);
  } else if (IsOrdinary(window)) {
    pos = std::find_if(st.windows.begin(), st.windows.end(), [](auto& w) { return IsOrdinary(w.get()); });
  }
  st.windows.insert(pos, std::move(owned));
  if (TKBackendPtr()) {
    // A window just shown lies on top on the screen: the modal windows are
    // raised back over it, the question in front.
    if (behindModal)
      for (TKWindow* w : st.modalStack) TKBackendPtr()->RaiseWindow(w);
    else
      TKBackendPtr()->RaiseWindow(window);
    // Without a window manager a raised window covers everything, open menus
    // included: the visible pop-ups and floating windows go back on top, in
    // their order.
    if (IsOrdinary(window))
      for (auto w = st.windows.rbegin(); w != st.windows.rend(); ++w)
        if (!IsOrdinary(w->get()) && (*w)->visible) TKBackendPtr()->RaiseWindow(w->get());
  }
  if (IsOrdinary(window) && window->visible && (st.modalStack.empty() || st.modalStack.back() == window))
    SetKeyWindow(window);
}

TKWindow* TKFrontWindow() {
  for (auto& w : TKState().windows)
    if (w->visible && IsOrdinary(w.get())) return w.get();
  return nullptr;
}

std::string TKGetWindowTitle(TKWindow* window) { return window ? window->title : std::string(); }

void TKSetWindowBounds(TKWindow* window, const TKRect& bounds) {
  if (!window || TKRectEmpty(bounds)) return;
  bool resized = TKRectWidth(bounds) != TKRectWidth(window->bounds) ||
                 TKRectHeight(bounds) != TKRectHeight(window->bounds);
  window->bounds = bounds;
  if (resized) {
    window->root->bounds = TKGetWindowContentRect(window);
    window->image.reset();
    window->invalid = true;
  }
  if (TKBackendPtr()) TKBackendPtr()->UpdateWindowFrame(window);
}

TKRect TKGetWindowBounds(TKWindow* window) { return window ? window->bounds : TKRect{}; }

TKRect TKGetWindowContentRect(TKWindow* window) {
  if (!window) return TKRect{};
  return TKMakeRect(0, 0, TKRectWidth(window->bounds), TKRectHeight(window->bounds));
}

TKRect TKCenteredRect(int32_t width, int32_t height, TKWindow* parent) {
  int32_t display = parent ? TKDisplayForRect(parent->bounds) : TKGetMainDisplay();
  TKRect d = TKGetDisplayBounds(display);
  if (TKRectEmpty(d)) return TKMakeRect(0, 0, width, height);
  int32_t left = d.left + (TKRectWidth(d) - width) / 2;
  int32_t top = d.top + std::max(0, (TKRectHeight(d) - height) / 3);
  return TKMakeRect(left, top, width, height);
}

void TKCenterWindow(TKWindow* window, TKWindow* parent) {
  if (!window) return;
  TKSetWindowBounds(window, TKCenteredRect(TKRectWidth(window->bounds), TKRectHeight(window->bounds), parent));
}

void TKSetWindowRefCon(TKWindow* window, intptr_t refCon) {
  if (window) window->refCon = refCon;
}
intptr_t TKGetWindowRefCon(TKWindow* window) { return window ? window->refCon : 0; }

void TKInvalidateWindow(TKWindow* window) {
  if (!window) return;
  window->invalid = true;
  window->invalidRects.clear();
}

void TKInvalidateRect(TKWindow* window, const TKRect& r) {
  if (!window || window->invalid) return;
  TKRegionAdd(window->invalidRects, TKRectIntersect(r, TKGetWindowContentRect(window)));
}

bool TKWindowNeedsRedraw(TKWindow* window) { return window && (window->invalid || !window->invalidRects.empty()); }

void TKSetWindowContentColor(TKWindow* window, TKColor color) {
  if (!window) return;
  window->contentColor = color;
  TKInvalidateWindow(window);
}

void TKSetWindowShowsMenuBar(TKWindow* window, bool shows) {
  if (!window) return;
  window->showsMenuBar = shows;
  TKInvalidateWindow(window);
}
int32_t TKMenuBarHeight() { return 22; }

void TKSetDefaultButton(TKWindow* window, TKControl* button) {
  if (!window) return;
  window->defaultButton = button;
  TKInvalidateWindow(window);
}
TKControl* TKGetDefaultButton(TKWindow* window) { return window ? window->defaultButton : nullptr; }
void TKSetCancelButton(TKWindow* window, TKControl* button) {
  if (window) window->cancelButton = button;
}
TKControl* TKGetCancelButton(TKWindow* window) { return window ? window->cancelButton : nullptr; }

QVStatus TKSetKeyboardFocus(TKWindow* window, TKControl* control) {
  if (!window) return kQVErrParam;
  if (control && (control->window != window || !TKControlTakesFocus(control))) return kQVErrParam;
  if (window->focus == control) return kQVNoErr;
  TKControl* old = window->focus;
  window->focus = control;
  if (old) {
    if (old->kind == kTKControlUserPane && old->pane.focus) old->pane.focus(old, kTKPartNone);
    if (old->list) old->list->editRow = -1;
    TKEvent e = TKControlEvent(kTKEventFocusChanged, old, kTKPartNone);
    // A notice: nothing follows from whether anyone handled it.
    QVIgnoreStatus(TKSendEvent(e));
  }
  if (control) {
    if (control->kind == kTKControlEditText) {
      control->selStart = 0;
      control->selEnd = int32_t(control->title.size());
    }
    if (control->kind == kTKControlUserPane && control->pane.focus) control->pane.focus(control, kTKPartFocusNext);
    TKEvent e = TKControlEvent(kTKEventFocusChanged, control, 1);
    // A notice: nothing follows from whether anyone handled it.
    QVIgnoreStatus(TKSendEvent(e));
  }
  TKInvalidateWindow(window);
  return kQVNoErr;
}

TKControl* TKGetKeyboardFocus(TKWindow* window) { return window ? window->focus : nullptr; }

namespace {
void CollectFocusable(TKControl* c, std::vector<TKControl*>& out) {
  if (!c || !c->visible || !c->enabled) return;
  if (c->kind != kTKControlRoot && TKControlTakesFocus(c)) out.push_back(c);
  for (auto& child : c->children) CollectFocusable(child.get(), out);
}
}  // namespace

void TKAdvanceKeyboardFocus(TKWindow* window, bool backwards) {
  if (!window) return;
  std::vector<TKControl*> chain;
  CollectFocusable(window->root.get(), chain);
  if (chain.empty()) return;
  auto it = std::find(chain.begin(), chain.end(), window->focus);
  size_t n = chain.size();
  size_t next;
  if (it == chain.end()) {
    next = backwards ? n - 1 : 0;
  } else {
    size_t i = size_t(it - chain.begin());
    next = backwards ? (i + n - 1) % n : (i + 1) % n;
  }
  // A control that refuses the focus leaves it where it was.
  QVIgnoreStatus(TKSetKeyboardFocus(window, chain[next]));
}

int32_t TKRunModal(TKWindow* window) {
  if (!window) return 0;
  TKToolkitState& st = TKState();
  window->modalDone = false;
  window->modalResult = 0;
  st.modalStack.push_back(window);
  TKHideHelpTag();
  TKShowWindow(window);
  TKSelectWindow(window);
  // A quit asked of the loop (the application ending because its host did)
  // ends the window too: the loop's turns would otherwise return at once,
  // and spin, until someone answered it.
  while (!window->modalDone && !TKQuitRequested() && !st.quitLoop) {
    // A headless run whose script has run out would wait for ever.
    if (TKNoInputCanArrive()) break;
    TKRunOnce(0.25);
    if (!TKWindowAlive(window)) return 0;
  }
  st.modalStack.erase(std::remove(st.modalStack.begin(), st.modalStack.end(), window), st.modalStack.end());
  int32_t result = window->modalResult;
  TKHideWindow(window);
  PickNewKeyWindow();
  return result;
}

void TKEndModal(TKWindow* window, int32_t result) {
  if (!window) return;
  window->modalDone = true;
  window->modalResult = result;
  TKWakeLoop();
}

namespace {

// Draws the window's content into the image: all of it, or only what
// reaches into the region, exactly as drawing all of it draws there.
void DrawWindow(TKWindow* window, TKImage* image, const std::vector<TKRect>* region) {
  TKContext* ctx = TKBeginDrawing(image);
  // The window's own drawing lies under everything: its background
  // (rectangles, which a clip leaves exact) or, in a pane's own window, the
  // pane, which is invalidated whole.
  TKSave(ctx);
  if (region) TKClipRects(ctx, region->data(), region->size());
  TKClear(ctx, window->contentColor);
  TKEvent draw;
  draw.kind = kTKEventWindowDraw;
  draw.window = window;
  draw.ctx = ctx;
  TKSave(ctx);
  // Drawing is a notice; an undrawn control shows its background.
  QVIgnoreStatus(TKSendThroughChains(draw, false));
  TKRestore(ctx);
  TKRestore(ctx);
  TKDrawControlTree(window->root.get(), ctx, region);
  if (window->showsMenuBar)
    TKDrawPieceInRegion(ctx, region, TKMenuBarRect(window), [window](TKContext* into) { TKDrawMenuBar(window, into); });
  // The toolkit's own pop-ups (menus, help tags) are small and drawn whole.
  if (window->drawOverlay) {
    TKSave(ctx);
    if (region) TKClipRects(ctx, region->data(), region->size());
    window->drawOverlay(window, ctx);
    TKRestore(ctx);
  }
  TKEndDrawing(ctx);
}

// The window's image at the window's size, made anew (and wholly invalid)
// when it has none or its size changed; null when it cannot be made.
TKImage* SizedImage(TKWindow* window) {
  int32_t w = TKRectWidth(window->bounds), h = TKRectHeight(window->bounds);
  if (!window->image || TKImageWidth(window->image.get()) != w || TKImageHeight(window->image.get()) != h) {
    window->image.reset(TKImageCreate(w, h));
    window->invalid = true;
  }
  return window->image.get();
}

void ForgetInvalid(TKWindow* window) {
  window->invalid = false;
  window->invalidRects.clear();
}

// Brings the window's image up to date, drawing only what was invalidated,
// and notes what was drawn for the screen. What drawing itself invalidates
// (a pane that sets a readout as it draws) is drawn on the next turn: the
// readout may have been drawn before the change.
bool UpdateWindowImage(TKWindow* window) {
  TKImage* image = SizedImage(window);
  if (!image) return false;
  const TKRect whole = TKGetWindowContentRect(window);
  if (window->invalid || TKRegionHolds(window->invalidRects, whole)) {
    ForgetInvalid(window);
    DrawWindow(window, image, nullptr);
    window->unpresented.assign(1, whole);
  } else if (!window->invalidRects.empty()) {
    const std::vector<TKRect> region = std::move(window->invalidRects);
    ForgetInvalid(window);
    DrawWindow(window, image, &region);
    for (const TKRect& r : region) TKRegionAdd(window->unpresented, r);
  }
  return true;
}

}  // namespace

TKImage* TKRenderWindow(TKWindow* window) {
  if (!window) return nullptr;
  TKImage* image = SizedImage(window);
  if (!image) return nullptr;
  ForgetInvalid(window);
  DrawWindow(window, image, nullptr);
  window->unpresented.assign(1, TKGetWindowContentRect(window));
  // What drawing itself invalidated was drawn with the rest.
  ForgetInvalid(window);
  return image;
}

TKImage* TKRenderWholeWindow(TKWindow* window) {
  if (!window) return nullptr;
  TKImage* image = TKImageCreate(TKRectWidth(window->bounds), TKRectHeight(window->bounds));
  if (image) DrawWindow(window, image, nullptr);
  return image;
}

QVStatus TKWriteWindowPNG(TKWindow* window, const char* path) {
  TKImage* image = TKRenderWindow(window);
  if (!image) return kQVErrParam;
  return TKImageWritePNG(image, path);
}

TKImage* TKCaptureWindow(TKWindow* window) {
  if (!window) return nullptr;
  if (TKGetBackendKind() == kTKBackendSDL) return TKSDLCaptureWindow(window);
  TKImage* rendered = TKRenderWindow(window);
  if (!rendered) return nullptr;
  TKImage* copy = TKImageCreate(TKImageWidth(rendered), TKImageHeight(rendered));
  // Cannot fail: same size, both BGRA.
  if (copy) QVIgnoreStatus(TKImageImport(copy, TKImagePixels(rendered), TKImageRowBytes(rendered), kTKPixelFormatBGRA));
  return copy;
}

void TKRedrawInvalidWindows() {
  TKBackend* backend = TKBackendPtr();
  if (!backend || !backend->NeedsPresent()) return;
  for (TKWindow* w : TKWindowList()) {
    if (!TKWindowAlive(w) || !w->visible) continue;
    if (!TKWindowNeedsRedraw(w) && w->unpresented.empty()) continue;
    if (!UpdateWindowImage(w) || w->unpresented.empty()) continue;
    // Only what was drawn goes to the screen.
    const std::vector<TKRect> rects = std::move(w->unpresented);
    w->unpresented.clear();
    backend->Present(w, rects);
  }
}

TKWindow* TKNewPopupWindow(const TKRect& bounds) {
  TKWindow* w = TKCreateWindow(kTKWindowPopup, bounds, "");
  if (w) w->contentColor = TKColor{0.98, 0.98, 0.98, 1};
  return w;
}

int32_t TKAddTrackingRegion(TKWindow* window, const TKRect& r, int32_t regionID) {
  if (!window) return kQVErrParam;
  TKRemoveTrackingRegion(window, regionID);
  window->regions.push_back(TKTrackingRegion{regionID, r, false});
  return kQVNoErr;
}

void TKRemoveTrackingRegion(TKWindow* window, int32_t regionID) {
  if (!window) return;
  auto& v = window->regions;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TKTrackingRegion& t) { return t.id == regionID; }), v.end());
}

void TKUpdateTrackingRegions(TKWindow* w, TKPoint where) {
  if (!w) return;
  std::vector<TKTrackingRegion> regions = w->regions;
  for (TKTrackingRegion& r : regions) {
    bool inside = TKRectContains(r.rect, where);
    if (inside == r.inside) continue;
    for (auto& live : w->regions)
      if (live.id == r.id) live.inside = inside;
    TKEvent e;
    e.kind = inside ? kTKEventMouseEntered : kTKEventMouseExited;
    e.window = w;
    e.where = where;
    e.regionID = r.id;
    // A notice: nothing follows from whether anyone handled it.
    QVIgnoreStatus(TKSendEvent(e));
  }
}

QVStatus TKDefineCursor(int32_t cursorID, int32_t pictureID, TKPoint hotSpot) {
  if (cursorID < 128) return kQVErrParam;
  TKImage* picture = TKGetPicture(pictureID);
  if (!picture) return kQVErrFileNotFound;
  if (hotSpot.x < 0 || hotSpot.y < 0 || hotSpot.x >= TKImageWidth(picture) || hotSpot.y >= TKImageHeight(picture))
    return kQVErrParam;
  TKState().customCursors[cursorID] = TKCursorDefinition{pictureID, hotSpot};
  return kQVNoErr;
}

bool TKCursorDefined(int32_t cursorID) { return TKState().customCursors.count(cursorID) != 0; }

void TKSetCursor(int32_t cursorID) {
  TKToolkitState& st = TKState();
  if (st.cursor == cursorID) return;
  st.cursor = cursorID;
  if (TKBackendPtr()) TKBackendPtr()->SetCursor(cursorID);
}
int32_t TKGetCursor() { return TKState().cursor; }

void TKHideCursor(bool hidden) {
  TKToolkitState& st = TKState();
  if (st.cursorHidden == hidden) return;
  st.cursorHidden = hidden;
  if (TKBackendPtr()) TKBackendPtr()->ShowCursor(!hidden);
}
bool TKCursorHidden() { return TKState().cursorHidden; }
