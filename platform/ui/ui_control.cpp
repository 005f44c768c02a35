// The control tree: creation, embedding, IDs, values, properties and states.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/ui/ui_internal.h"

namespace {

// Marks what the control and its shown children draw as to be drawn again,
// whether or not they show now (for a control being hidden, moved between
// containers or disposed).
void InvalidateTree(TKControl* c) {
  // Stops at a null control or one outside any window. The root marks no rectangle of its own,
  // only its descendants do. A hidden child is skipped along with its whole subtree, since nothing
  // under it can show.
  if (!c || !c->window) return;
  if (c->kind != kTKControlRoot) TKInvalidateRect(c->window, TKControlDrawnRect(c));
  for (auto& child : c->children)
    if (child->visible) InvalidateTree(child.get());
}

// The same for a change to the control: nothing while it is hidden.
void Invalidate(TKControl* c) {
  // TKIsControlVisible checks the control and every ancestor, so a change under a hidden container
  // marks nothing.
  if (c && TKIsControlVisible(c)) InvalidateTree(c);
}

// Takes the control from its parent, which owned it; null for a control
// without one (a root, or one already taken).
std::unique_ptr<TKControl> Detach(TKControl* c) {
  // The parent's children vector holds the control's unique_ptr. Moving it out before erasing the
  // slot hands ownership to the caller, so the control is freed when the returned pointer is
  // dropped.
  if (!c->parent) return nullptr;
  auto& siblings = c->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [c](auto& s) { return s.get() == c; });
  std::unique_ptr<TKControl> owned = std::move(*it);
  siblings.erase(it);
  c->parent = nullptr;
  return owned;
}

// Depth-first search, each control before its children, in child order, so when IDs repeat the
// first match in that order wins. Both signature and id must match, and the root is never returned
// even when its own ID matches.
TKControl* FindByID(TKControl* c, TKControlID id) {
  if (!c) return nullptr;
  if (c->kind != kTKControlRoot && c->id.signature == id.signature && c->id.id == id.id) return c;
  for (auto& child : c->children)
    if (TKControl* found = FindByID(child.get(), id)) return found;
  return nullptr;
}

// A hidden control hides its whole subtree from hits. A control whose bounds miss the point
// rejects its children too, so a child reaching outside its parent's bounds cannot be hit there.
// The root has no bounds test, so every point reaches its children.
TKControl* FindAt(TKControl* c, TKPoint p) {
  if (!c->visible) return nullptr;
  if (c->kind != kTKControlRoot && !TKRectContains(c->bounds, p)) return nullptr;
  // Later children draw on top, so they are hit first.
  for (auto it = c->children.rbegin(); it != c->children.rend(); ++it)
    if (TKControl* hit = FindAt(it->get(), p)) return hit;
  // Reached when no child claims the point, so a click inside a container but between its children
  // yields the container, and one on empty window space yields the root.
  return c;
}

bool IsAncestor(TKControl* a, TKControl* c) {
  // The walk starts at c itself, so a == c also answers true; TKEmbedControl relies on this to
  // refuse embedding a control in itself.
  for (; c; c = c->parent)
    if (c == a) return true;
  return false;
}

// A state a control has only when it and every control around it have it.
bool HeldUpTheTree(const TKControl* control, bool TKControl::*state) {
  // Walks parent pointers up to the root; a single cleared flag anywhere on the way answers false.
  for (const TKControl* c = control; c; c = c->parent)
    if (!(c->*state)) return false;
  // With a null control the loop never runs, so null answers false rather than true.
  return control != nullptr;
}

void ClampValue(TKControl* c) {
  // Raising maximum first keeps std::clamp's lower bound at or below its upper one. Example: min
  // 5, max 3, value 9 gives max 5, value 5.
  if (c->maximum < c->minimum) c->maximum = c->minimum;
  c->value = std::clamp(c->value, c->minimum, c->maximum);
}

}  // namespace

TKControl* TKNewControl(TKWindow* window, TKControl* parent, TKControlKind kind, const TKRect& bounds,
                        const char* title) {
  // A null window or a request for a root yields null; roots are never made here.
  if (!window || kind == kTKControlRoot) return nullptr;
  // A parent from another window is refused, so a tree never spans two windows.
  if (parent && parent->window != window) return nullptr;
  // Without a parent the control goes under the window's root, appended last, so it draws above
  // its earlier siblings and is hit before them.
  TKControl* p = parent ? parent : window->root.get();
  p->children.push_back(std::make_unique<TKControl>());
  TKControl* c = p->children.back().get();
  c->parent = p;
  // Registered before anything else can see it, so TKControlAlive can answer for this address
  // until disposal.
  TKState().liveControls.insert(c);
  c->window = window;
  c->kind = kind;
  c->bounds = bounds;
  c->title = title ? title : "";
  c->font = TKSystemFont();
  switch (kind) {
    // A maximum of 2 leaves room for the mixed state as a value of its own.
    case kTKControlCheckBox: c->maximum = 2; break;  // 2: mixed
    case kTKControlSlider: c->maximum = 100; break;
    case kTKControlBevelButton: c->maximum = 1; break;
    case kTKControlList: c->list = std::make_unique<TKListData>(); break;
    default: break;
  }
  Invalidate(c);
  return c;
}

TKControl* TKNewPushButton(TKWindow* w, const TKRect& r, const char* title, uint32_t command) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlPushButton, r, title);
  if (c) c->command = command;
  return c;
}

TKControl* TKNewBevelButton(TKWindow* w, const TKRect& r, const char* title, int32_t pictureID, bool sticky) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlBevelButton, r, title);
  if (c) {
    c->pictureID = pictureID;
    c->sticky = sticky;
  }
  return c;
}

TKControl* TKNewCheckBox(TKWindow* w, const TKRect& r, const char* title, int32_t value) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlCheckBox, r, title);
  // Set through TKSetControlValue so it is clamped to the range set above; a value of 7 becomes 2.
  if (c) TKSetControlValue(c, value);
  return c;
}

TKControl* TKNewPopupButton(TKWindow* w, const TKRect& r, const char* title, TKMenu* menu, int32_t value) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlPopupButton, r, title);
  if (c) {
    // The menu comes first because it fixes the range 1..item count that the value is then clamped
    // into; with 3 items, a value of 0 becomes 1.
    TKSetControlMenu(c, menu);
    TKSetControlValue(c, value);
  }
  return c;
}

TKControl* TKNewSlider(TKWindow* w, const TKRect& r, int32_t value, int32_t minimum, int32_t maximum) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlSlider, r, "");
  if (c) {
    c->minimum = minimum;
    c->maximum = maximum;
    // All three are set before one ClampValue. Example: value 150 with 0..100 becomes 100, and a
    // range given as 50..10 becomes 50..50.
    c->value = value;
    ClampValue(c);
  }
  return c;
}

TKControl* TKNewEditText(TKWindow* w, const TKRect& r, const char* text) {
  return TKNewControl(w, nullptr, kTKControlEditText, r, text);
}

TKControl* TKNewStaticText(TKWindow* w, const TKRect& r, const char* text) {
  return TKNewControl(w, nullptr, kTKControlStaticText, r, text);
}

TKControl* TKNewUserPane(TKWindow* w, const TKRect& r, const TKUserPaneProcs& procs) {
  TKControl* c = TKNewControl(w, nullptr, kTKControlUserPane, r, "");
  if (c) c->pane = procs;
  return c;
}

TKControl* TKNewList(TKWindow* w, const TKRect& r) { return TKNewControl(w, nullptr, kTKControlList, r, ""); }

void TKControlDisposing(TKControl* c) {
  TKWindow* w = c->window;
  TKToolkitState& st = TKState();
  // Clears each toolkit-wide and window pointer to the control so none is left pointing at it
  // after it goes. Input entries are kept but lose their control.
  if (st.hoverControl == c) st.hoverControl = nullptr;
  for (auto& e : st.input)
    if (e.control == c) e.control = nullptr;
  // A control outside any window has no window slots to clear.
  if (!w) return;
  if (w->focus == c) w->focus = nullptr;
  if (w->defaultButton == c) w->defaultButton = nullptr;
  if (w->cancelButton == c) w->cancelButton = nullptr;
}

void TKDisposeControl(TKControl* control) {
  if (!control) return;
  while (!control->children.empty()) TKDisposeControl(control->children.back().get());
  TKControlDisposing(control);
  // Must come before Detach, since visibility is read through the parent chain that Detach cuts.
  Invalidate(control);
  // From here TKControlAlive answers false for this address.
  TKState().liveControls.erase(control);
  Detach(control);  // frees it, unless a window still holds its root
}

bool TKControlAlive(TKControl* c) { return c && TKState().liveControls.count(c) != 0; }
bool TKIsControlAlive(TKControl* c) { return TKControlAlive(c); }

TKControl* TKGetRootControl(TKWindow* window) { return window ? window->root.get() : nullptr; }

void TKEmbedControl(TKControl* control, TKControl* parent) {
  // IsAncestor(control, parent) is true when parent is the control itself or lies below it, which
  // would make the tree a cycle.
  const bool fits = control && parent && control->kind != kTKControlRoot && control->window == parent->window &&
                    !IsAncestor(control, parent);
  assert(fits && "TKEmbedControl: a control embeds in another of its own window, never in itself or below");
  if (!fits) return;
  // Shown or hidden with its new container: what it drew goes, and it is drawn anew.
  Invalidate(control);
  std::unique_ptr<TKControl> owned = Detach(control);
  control->parent = parent;
  // Appended last, so in its new container it draws on top and is hit first. The window field
  // needs no change because both sit in the same window.
  parent->children.push_back(std::move(owned));
  Invalidate(control);
}

TKControl* TKGetParentControl(TKControl* control) { return control ? control->parent : nullptr; }
int32_t TKCountChildren(TKControl* control) { return control ? int32_t(control->children.size()) : 0; }
TKControl* TKGetChild(TKControl* control, int32_t index) {
  if (!control || index < 0 || index >= int32_t(control->children.size())) return nullptr;
  return control->children[size_t(index)].get();
}
TKWindow* TKGetControlWindow(TKControl* control) { return control ? control->window : nullptr; }
// A null control reports the root kind.
TKControlKind TKGetControlKind(TKControl* control) { return control ? control->kind : kTKControlRoot; }

TKControl* TKFindControlAt(TKWindow* window, TKPoint where) {
  if (!window || !window->root) return nullptr;
  return FindAt(window->root.get(), where);
}

void TKSetControlID(TKControl* control, TKControlID id) {
  if (control) control->id = id;
}
// A null control yields a default-constructed ID.
TKControlID TKGetControlID(TKControl* control) { return control ? control->id : TKControlID{}; }
TKControl* TKFindControlByID(TKWindow* window, TKControlID id) {
  return window ? FindByID(window->root.get(), id) : nullptr;
}

void TKSetControlValue(TKControl* control, int32_t value) {
  if (!control) return;
  int32_t old = control->value;
  control->value = value;
  ClampValue(control);
  // Compared after clamping, so a slider at 100 set to 150 stays 100 and nothing is marked.
  if (control->value != old) Invalidate(control);
}
int32_t TKGetControlValue(TKControl* control) { return control ? control->value : 0; }

void TKSetControlMinimum(TKControl* control, int32_t minimum) {
  if (!control) return;
  control->minimum = minimum;
  // The maximum is pulled up to keep the range ordered: setting min 10 on 0..5 gives 10..10 and
  // the value becomes 10.
  if (control->maximum < minimum) control->maximum = minimum;
  ClampValue(control);
  Invalidate(control);
}
int32_t TKGetControlMinimum(TKControl* control) { return control ? control->minimum : 0; }

void TKSetControlMaximum(TKControl* control, int32_t maximum) {
  if (!control) return;
  control->maximum = maximum;
  // Mirrors TKSetControlMinimum: setting max 3 on 5..9 gives 3..3.
  if (control->minimum > maximum) control->minimum = maximum;
  ClampValue(control);
  Invalidate(control);
}
int32_t TKGetControlMaximum(TKControl* control) { return control ? control->maximum : 0; }

void TKSetControlRefCon(TKControl* control, intptr_t refCon) {
  if (control) control->refCon = refCon;
}
intptr_t TKGetControlRefCon(TKControl* control) { return control ? control->refCon : 0; }
void TKSetControlCommand(TKControl* control, uint32_t command) {
  if (control) control->command = command;
}
uint32_t TKGetControlCommand(TKControl* control) { return control ? control->command : 0; }

void TKSetControlTitle(TKControl* control, const char* title) {
  if (!control) return;
  control->title = title ? title : "";
  if (control->kind == kTKControlEditText) {
    // Sizes count bytes of the UTF-8 title. A selection of 5..8 under a new 3-byte title becomes
    // 3..3.
    int32_t n = int32_t(control->title.size());
    control->selStart = std::min(control->selStart, n);
    control->selEnd = std::min(control->selEnd, n);
  }
  Invalidate(control);
}
std::string TKGetControlTitle(TKControl* control) { return control ? control->title : std::string(); }

TKRect TKGetControlBounds(TKControl* control) { return control ? control->bounds : TKRect{}; }

void TKSetControlFont(TKControl* control, const TKFont& font) {
  if (!control) return;
  control->font = font;
  Invalidate(control);
}

void TKSetControlProperty(TKControl* control, uint32_t creator, uint32_t tag, const void* data, uint32_t size) {
  // Null data is accepted only with size 0, which stores an empty property that still counts as
  // present.
  const bool given = control && (size == 0 || data);
  assert(given && "TKSetControlProperty: a control and the property's bytes");
  if (!given) return;
  // operator[] creates the entry or reuses it, so a second set under the same creator and tag
  // replaces the bytes.
  auto& bytes = control->properties[{creator, tag}];
  bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

QVStatus TKGetControlProperty(TKControl* control, uint32_t creator, uint32_t tag, void* buffer,
                              uint32_t bufferSize, uint32_t* actualSize) {
  // A null buffer asks only for the size. actualSize is written even when the buffer is too small,
  // so the caller can retry: with 8 stored bytes and a 4-byte buffer it gets 8 and kQVErrParam,
  // and nothing is copied.
  if (!control) return kQVErrParam;
  auto it = control->properties.find({creator, tag});
  if (it == control->properties.end()) return kQVErrParam;
  uint32_t size = uint32_t(it->second.size());
  if (actualSize) *actualSize = size;
  if (buffer) {
    if (bufferSize < size) return kQVErrParam;
    if (size) std::memcpy(buffer, it->second.data(), size);
  }
  return kQVNoErr;
}

bool TKHasControlProperty(TKControl* control, uint32_t creator, uint32_t tag) {
  return control && control->properties.count({creator, tag}) != 0;
}

QVStatus TKRemoveControlProperty(TKControl* control, uint32_t creator, uint32_t tag) {
  if (!control) return kQVErrParam;
  // erase returns how many entries went, 0 or 1 here.
  return control->properties.erase({creator, tag}) ? kQVNoErr : kQVErrParam;
}

void TKSetControlVisible(TKControl* control, bool visible) {
  // Compares only the control's own flag, not its effective visibility.
  if (!control || control->visible == visible) return;
  // Every control whose effective visibility flips hears of it.
  std::vector<TKControl*> affected;
  // The list is built before the flag flips, and only when the parent chain shows (or there is no
  // parent), because only then does the control's effective visibility change. The walk always
  // takes the control itself, then each descendant whose own flag is set, pruning hidden subtrees,
  // which stay hidden either way.
  if (TKIsControlVisible(control->parent) || control->parent == nullptr) {
    std::vector<TKControl*> stack{control};
    while (!stack.empty()) {
      TKControl* c = stack.back();
      stack.pop_back();
      if (c != control && !c->visible) continue;
      affected.push_back(c);
      for (auto& child : c->children) stack.push_back(child.get());
    }
  }
  control->visible = visible;
  // Shown or hidden, what it covers is drawn again; hidden under a hidden
  // container, nothing on the screen changes.
  if (TKIsControlVisible(control->parent) || control->parent == nullptr) InvalidateTree(control);
  for (TKControl* c : affected) {
    // A handler may dispose other controls, so each is checked for liveness by address before its
    // event is sent.
    if (!TKControlAlive(c)) continue;
    TKEvent e = TKControlEvent(kTKEventVisibilityChanged, c, visible ? 1 : 0);
    // A notice: nothing follows from whether anyone handled it.
    QVIgnoreStatus(TKSendEvent(e));
  }
}

bool TKIsControlVisible(TKControl* control) { return HeldUpTheTree(control, &TKControl::visible); }

void TKSetControlEnabled(TKControl* control, bool enabled) {
  if (!control || control->enabled == enabled) return;
  control->enabled = enabled;
  Invalidate(control);
}

bool TKIsControlEnabled(TKControl* control) { return HeldUpTheTree(control, &TKControl::enabled); }

void TKSetControlActive(TKControl* control, bool active) {
  if (!control || control->active == active) return;
  control->active = active;
  // A user pane's activate callback runs after the flag changes, so it sees the new state.
  if (control->kind == kTKControlUserPane && control->pane.activate) control->pane.activate(control, active);
  Invalidate(control);
}

bool TKIsControlActive(TKControl* control) { return HeldUpTheTree(control, &TKControl::active); }

void TKHiliteControl(TKControl* control, int16_t part) {
  if (!control || control->hilite == part) return;
  control->hilite = part;
  Invalidate(control);
}

void TKSetControlColorProc(TKControl* control, TKColorProc proc) {
  if (!control) return;
  control->colorProc = std::move(proc);
  Invalidate(control);
}

void TKSetHelpTag(TKControl* control, const char* text) {
  if (control) control->helpTag = text ? text : "";
}
std::string TKGetHelpTag(TKControl* control) { return control ? control->helpTag : std::string(); }
// Only marks the control's area through Invalidate, so a hidden control gets nothing.
void TKDrawControl(TKControl* control) { Invalidate(control); }

void TKSetControlMenu(TKControl* control, TKMenu* menu) {
  if (!control) return;
  control->menu = menu;
  if (menu) {
    // A menu sets the range to 1..item count, at least 1 even for an empty menu; a null menu keeps
    // the old range.
    control->minimum = 1;
    control->maximum = std::max<int32_t>(1, int32_t(menu->items.size()));
    ClampValue(control);
  }
  Invalidate(control);
}
TKMenu* TKGetControlMenu(TKControl* control) { return control ? control->menu : nullptr; }

void TKSetSliderPageSize(TKControl* control, int32_t page) {
  // Negative page sizes become 0.
  if (control) control->pageSize = std::max(0, page);
}

void TKSetEditText(TKControl* control, const char* utf8) {
  if (!control) return;
  TKSetControlTitle(control, utf8);
  int32_t n = int32_t(control->title.size());
  // The caret goes to the end of the new text, with an empty selection.
  control->selStart = control->selEnd = n;
}
std::string TKGetEditText(TKControl* control) { return TKGetControlTitle(control); }

void TKSetEditSelection(TKControl* control, int32_t start, int32_t end) {
  if (!control) return;
  int32_t n = int32_t(control->title.size());
  // Clamped first, then ordered: (7, 2) on 5-byte text becomes (5, 2), then (2, 5).
  start = std::clamp(start, 0, n);
  end = std::clamp(end, 0, n);
  if (end < start) std::swap(start, end);
  control->selStart = start;
  control->selEnd = end;
  Invalidate(control);
}

void TKGetEditSelection(TKControl* control, int32_t* start, int32_t* end) {
  // Either output may be null; a null control reports 0 and 0.
  if (start) *start = control ? control->selStart : 0;
  if (end) *end = control ? control->selEnd : 0;
}

bool TKControlTakesFocus(TKControl* c) {
  // The control must not be null. A user pane takes focus only when it has a focus callback.
  switch (c->kind) {
    case kTKControlEditText:
    case kTKControlList: return true;
    case kTKControlUserPane: return bool(c->pane.focus);
    default: return false;
  }
}
