// Idle work of the loop: user panes' idle procedures and help tags, which
// appear after the mouse rests on a control for a moment.
#include <algorithm>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_services.h"

namespace {

constexpr double kIdleInterval = 0.1;
constexpr double kHelpDelay = 1.0;
constexpr int32_t kHelpMaxWidth = 280;

// An idle procedure may dispose controls, its own included: the children are
// listed before it runs and each is checked before its turn.
void IdlePanes(TKControl* c) {
  if (!c->visible) return;
  std::vector<TKControl*> children = TKChildList(c);
  if (c->kind == kTKControlUserPane && c->pane.idle) c->pane.idle(c);
  for (TKControl* child : children)
    if (TKControlAlive(child)) IdlePanes(child);
}

// The tag below and right of the mouse, kept on the display that holds
// the mouse: moved left from its right edge, above the mouse from its foot.
void ShowHelpTag(TKControl* c, const std::string& text) {
  TKToolkitState& st = TKState();
  TKFont font = TKSmallFont();
  int32_t textWidth = std::min(kHelpMaxWidth, int32_t(TKMeasureText(font, text.c_str()).width) + 2);
  int32_t textHeight = TKMeasureWrappedHeight(font, text.c_str(), textWidth);
  TKWindow* owner = c->window;
  const TKPoint mouse{owner->bounds.left + st.lastMouse.x, owner->bounds.top + st.lastMouse.y};
  const int32_t width = textWidth + 12, height = textHeight + 8;
  TKPoint at{mouse.x + 8, mouse.y + 20};
  const TKRect display = TKGetDisplayBounds(TKDisplayForRect(TKMakeRect(mouse.x, mouse.y, 1, 1)));
  if (!TKRectEmpty(display)) {
    if (at.x + width > display.right) at.x = std::max(display.left, display.right - width);
    if (at.y + height > display.bottom) at.y = std::max(display.top, mouse.y - 4 - height);
  }
  TKWindow* tag = TKNewPopupWindow(TKMakeRect(at.x, at.y, width, height));
  if (!tag) return;
  tag->contentColor = TKColor{1.0, 0.98, 0.82, 1};
  tag->drawOverlay = [text, font](TKWindow* w, TKContext* ctx) {
    TKRect r = TKGetWindowContentRect(w);
    TKSetStrokeColor(ctx, TKColor{0.6, 0.6, 0.5, 1});
    TKFrameRect(ctx, r);
    TKSetFillColor(ctx, TKColor{0.1, 0.1, 0.1, 1});
    TKDrawTextWrapped(ctx, font, text.c_str(), TKRectInset(r, 6, 4));
  };
  TKShowWindow(tag);
  TKSelectWindow(tag);
  st.helpTagWindow = tag;
}

void Idle(TKTimer*) {
  TKToolkitState& st = TKState();
  TKIdleControls();
  TKControl* c = st.hoverControl;
  // A control under a modal window has no say while the modal one is up.
  const bool reachable = c && TKControlAlive(c) && (st.modalStack.empty() || c->window == st.modalStack.back());
  if (!st.helpTagWindow && st.helpTagsEnabled && reachable && !st.hoverHelp.empty() && st.buttons == 0 &&
      TKIsControlVisible(c) && TKNow() - st.hoverSince >= kHelpDelay)
    ShowHelpTag(c, st.hoverHelp);
}

}  // namespace

void TKIdleControls() {
  for (TKWindow* w : TKWindowList())
    if (TKWindowAlive(w) && w->visible) IdlePanes(w->root.get());
}

void TKStartIdle() {
  TKToolkitState& st = TKState();
  if (!st.idleTimer) st.idleTimer = TKInstallTimer(kIdleInterval, kIdleInterval, Idle);
}

std::string TKHelpTagAt(TKControl* c, TKPoint where) {
  if (!c) return std::string();
  if (c->kind == kTKControlUserPane && c->pane.helpAt) {
    std::string part = c->pane.helpAt(c, where);
    if (!part.empty()) return part;
  }
  return c->helpTag;
}

void TKHideHelpTag() {
  TKToolkitState& st = TKState();
  if (!st.helpTagWindow) return;
  TKWindow* tag = st.helpTagWindow;
  st.helpTagWindow = nullptr;
  TKDisposeWindow(tag);
}

void TKSetHelpTagsEnabled(bool enabled) {
  TKState().helpTagsEnabled = enabled;
  if (!enabled) TKHideHelpTag();
}

TKWindow* TKGetShownHelpTag() { return TKState().helpTagWindow; }
