/*
 * Builds and runs tab groups: a user pane with a column of name rows down its left side, one
 * content pane per row beside them, and optionally an enable check box on each row. The group
 * record and each item record are owned by ControlsCtx().tabs and reached from their controls
 * through pointer properties, so handlers and drawing procs find them from the control alone. A
 * row click goes through TabGroupSelect, which hides the old content pane and shows the new one.
 * An enable box click writes its bound word inside one undo step and calls the enable proc. The
 * Bind, Set and Show calls keep a box and its bound word in step, and differ in whether the word
 * is written.
 */
#include "app/controls/tab_group.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/value_slider.h"
#include "app/state/focus_text.h"
#include "app/state/interface_colors.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "platform/ui/toolkit.h"

namespace {

constexpr uint32_t kPropGroup = QVFourCC("VFtg");
constexpr uint32_t kPropItem = QVFourCC("VFti");
// Rows are one pixel taller than their step, so each row's bottom line overlaps the next row's top
// line.
constexpr int32_t kRowHeight = 22;
constexpr int32_t kRowStep = 21;
constexpr int32_t kBoxSide = 16;
// Unselected rows and their boxes are drawn at this fraction of their colour.
constexpr double kUnselectedShade = 0.85;

VFTabGroupItem* ItemOf(TKControl* control) {
  return static_cast<VFTabGroupItem*>(VFGetPointerProperty(control, kPropItem));
}

// Gives null for a control without a group record and for any index outside 0 to count-1, so
// callers can pass unchecked indexes.
VFTabGroupItem* ItemAt(TKControl* group, int32_t index) {
  VFTabGroup* g = TabGroupRecord(group);
  if (!g || index < 0 || index >= g->count) return nullptr;
  return g->items[index];
}

// Example: a component of 1.0 becomes 65535, which times 0.85 is 55704.75 and truncates to 55704,
// or about 0.85. Alpha is always set to 1.
TKColor Shaded(int entry, bool shade) {
  TKColor c = VFColor(entry);
  if (shade) {
    // 16-bit components scaled and truncated, as the rows were always drawn.
    auto s = [](double v) { return double(uint16_t(uint16_t(v * 65535.0 + 0.5) * kUnselectedShade)) / 65535.0; };
    c = TKColor{s(c.red), s(c.green), s(c.blue), 1.0};
  }
  return c;
}

// A group is drawn as active only when its own flag is set and the toolkit also reports the pane
// active.
bool GroupActive(const VFTabGroup* g) { return g->active && TKIsControlActive(g->pane); }

// Paints the tab column only down to the last row, then the content area to its right. A group
// without items was shifted right at creation and has no column.
void DrawGroup(TKControl* pane, TKContext* ctx) {
  VFTabGroup* g = TabGroupRecord(pane);
  if (!g) return;
  const TKRect b = TKGetControlBounds(pane);
  const bool active = GroupActive(g);
  if (g->count > 0) {
    TKSetFillColor(ctx, VFColor(kUIColorPaneBackground));
    TKFillRect(ctx, TKRect{b.top, b.left, g->tabListBottom, b.left + kVFTabColumnWidth});
  }
  TKRect content = b;
  if (g->count > 0) content.left += kVFTabColumnWidth;
  TKSetFillColor(ctx, VFColor(kUIColorControlBackground));
  TKFillRect(ctx, content);
  // Three-line bevel: the frame, then a highlight and a shadow line inside it twice.
  TKSetStrokeColor(ctx, VFColor(active ? 1 : 2));
  TKFrameRect(ctx, content);
  // Rings 1 and 2 sit one and two pixels inside the frame. The content panes are inset by three,
  // so they do not cover the bevel.
  for (int i = 1; i <= 2; ++i) {
    const TKRect r = TKRectInset(content, i, i);
    TKSetStrokeColor(ctx, VFColor(active ? 26 : 24));
    TKDrawLine(ctx, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.top + 0.5);
    TKDrawLine(ctx, r.left + 0.5, r.top + 0.5, r.left + 0.5, r.bottom - 0.5);
    TKSetStrokeColor(ctx, VFColor(active ? 22 : 23));
    TKDrawLine(ctx, r.left + 0.5, r.bottom - 0.5, r.right - 0.5, r.bottom - 0.5);
    TKDrawLine(ctx, r.right - 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5);
  }
}

// Each row reads its selection flag when it is drawn, so a change of selection needs only a redraw
// of the rows involved.
void DrawRow(TKControl* row, TKContext* ctx) {
  VFTabGroupItem* item = ItemOf(row);
  if (!item) return;
  const TKRect r = TKGetControlBounds(row);
  const bool active = GroupActive(item->group) && TKIsControlActive(row);
  const bool shade = !item->selected;
  TKSetFillColor(ctx, Shaded(item->selected ? kUIColorSelectedTabFill : kUIColorPaneBackground, shade));
  TKFillRect(ctx, r);
  TKSetStrokeColor(ctx, Shaded(active ? 5 : 26, shade));
  TKDrawLine(ctx, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.top + 0.5);
  TKSetStrokeColor(ctx, Shaded(active ? 13 : 7, shade));
  TKDrawLine(ctx, r.left + 0.5, r.bottom - 0.5, r.right - 0.5, r.bottom - 0.5);
  TKSetFillColor(ctx, VFColor(active ? kUIColorLabelTextActive : kUIColorLabelTextInactive));
  // The name is right-aligned four pixels from the row's edge, which leaves the left end free for
  // the enable box. The baseline centres on the height plus eight: a 22-pixel row gives top + 15.
  const double baseline = r.top + (TKRectHeight(r) + 8) / 2.0;
  TKDrawText(ctx, VFControlFont(), item->name, r.right - 4, baseline, kTKAlignRight);
}

void DrawContent(TKControl* pane, TKContext* ctx) {
  TKSetFillColor(ctx, VFColor(kUIColorControlBackground));
  TKFillRect(ctx, TKGetControlBounds(pane));
}

// The row's hit test always reports the button part, so a click anywhere on a row selects that
// row's tab.
QVStatus RowHandler(TKEvent& e) {
  if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
  VFTabGroupItem* item = ItemOf(e.control);
  if (!item) return kQVErrNotHandled;
  TabGroupSelect(item->group->pane, item->index);
  return kQVNoErr;
}

// The box's new value goes to the bound word and to the enable proc between an undo push and
// store, so the toggle is one undo step. A connected control surface then refreshes its page.
QVStatus EnableBoxHandler(TKEvent& e) {
  if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
  VFTabGroupItem* item = ItemOf(e.control);
  if (!item) return kQVErrNotHandled;
  const int32_t value = TKGetControlValue(e.control) ? 1 : 0;
  UndoBufferPush(gUndoBuffer, &gUISettings);
  if (item->boundWord) *item->boundWord = uint32_t(value);
  if (item->group->enableProc) item->group->enableProc(item->index, value);
  UndoBufferStore(gUndoBuffer, &gUISettings);
  const VFServices& s = VFGetServices();
  if (s.surfaceIsConnected && s.surfaceIsConnected() && s.surfaceRefreshPage) s.surfaceRefreshPage();
  return kQVNoErr;
}

// Only the background colour is supplied, shaded like an unselected row, so the box matches the
// row it sits on.
QVStatus BoxColor(TKControl* box, int32_t message, TKColor* color) {
  if (message != kTKColorBackground || !color) return kQVErrNotHandled;
  VFTabGroupItem* item = ItemOf(box);
  *color = Shaded(kUIColorSelectedTabFill, item && !item->selected);
  return kQVNoErr;
}

// writeWord chooses whether the bound word follows the box. A null item, or an item without a box,
// changes nothing, not even the word.
void SetBox(VFTabGroupItem* item, int32_t value, bool writeWord) {
  if (!item || !item->enableBox) return;
  TKSetControlValue(item->enableBox, value);
  if (writeWord && item->boundWord) *item->boundWord = uint32_t(value);
}

}  // namespace

VFTabGroup* TabGroupRecord(TKControl* group) {
  return static_cast<VFTabGroup*>(VFGetPointerProperty(group, kPropGroup));
}

VFTabGroupItem* TabGroupItemOfPane(TKControl* pane) {
  VFTabGroupItem* item = ItemOf(pane);
  return item && item->content == pane ? item : nullptr;
}

// Fails with kQVErrParam for a null window, a negative count, more than kVFTabMaxItems, or items
// without entries. outPane is cleared first, so it is null on any failure.
QVStatus CreateTabGroup(TKWindow* window, const TKRect& bounds, int32_t count, const VFTabEntry* entries,
                        bool withEnableBoxes, TKControl** outPane) {
  if (outPane) *outPane = nullptr;
  if (!window || count < 0 || count > kVFTabMaxItems || (count > 0 && !entries)) return kQVErrParam;
  TKRect b = bounds;
  // With no items there is no tab column, so the pane starts where a column would end.
  if (count == 0) b.left += kVFTabColumnWidth;
  TKUserPaneProcs procs;
  procs.draw = DrawGroup;
  // Activation changes only the look of the rows; boxes and content panes keep their enabled
  // state.
  procs.activate = [](TKControl* pane, bool active) { TabGroupSetActive(pane, active, false, false); };
  TKControl* pane = TKNewUserPane(window, b, procs);
  if (!pane) return kQVErrMemory;
  VFInstallWindowHandler(window);
  // The context's list owns the record; the pane holds only a pointer to it.
  VFTabGroup* g = ControlsCtx().tabs.groups.emplace_back(std::make_unique<VFTabGroup>()).get();
  g->pane = pane;
  g->window = window;
  g->bounds = b;
  TKSetControlID(pane, TKControlID{kVFSigTabGroup, 1});
  VFSetPointerProperty(pane, kPropGroup, g);

  TKRect row = TKMakeRect(b.left, b.top, kVFTabColumnWidth, kRowHeight);
  for (int32_t i = 0; i < count; ++i) {
    const VFTabEntry& entry = entries[i];
    VFTabGroupItem* item = ControlsCtx().tabs.items.emplace_back(std::make_unique<VFTabGroupItem>()).get();
    TKUserPaneProcs rowProcs;
    rowProcs.draw = DrawRow;
    rowProcs.hitTest = [](TKControl*, TKPoint) -> int16_t { return kTKPartButton; };
    item->row = TKNewUserPane(window, row, rowProcs);
    TKEmbedControl(item->row, pane);
    item->rowBounds = row;
    item->index = g->count;
    item->group = g;
    item->enabled = entry.enabled;
    // Copies at most the name buffer's size minus one; a null name gives an empty one.
    std::strncpy(item->name, entry.name ? entry.name : "", sizeof item->name - 1);
    VFSetPointerProperty(item->row, kPropItem, item);
    TKInstallControlHandler(item->row, RowHandler);
    g->items[g->count++] = item;
    // If several entries are selected, all of their content panes show and current ends on the
    // last of them. If none is selected, no content is shown.
    if (entry.selected) {
      item->selected = 1;
      g->current = item->index;
    }
    // Every content pane has the same rect, three pixels inside the bounds and past the tab
    // column; only visibility tells them apart.
    TKRect content = TKRectInset(b, 3, 3);
    content.left += kVFTabColumnWidth;
    TKUserPaneProcs contentProcs;
    contentProcs.draw = DrawContent;
    item->content = TKNewUserPane(window, content, contentProcs);
    TKEmbedControl(item->content, pane);
    // Content panes share the group pane's control ID. FindTabGroupControl tells them apart by the
    // group record, which only the group pane carries.
    TKSetControlID(item->content, TKControlID{kVFSigTabGroup, 1});
    VFSetPointerProperty(item->content, kPropItem, item);
    TKSetControlVisible(item->content, entry.selected != 0);
    if (withEnableBoxes) {
      // Centred vertically: (22 - 16) / 2 puts the box three pixels below the row's top.
      const int32_t top = row.top + (kRowHeight - kBoxSide) / 2;
      item->enableBox = TKNewCheckBox(window, TKMakeRect(row.left + 2, top, kBoxSide, kBoxSide), "", 0);
      TKEmbedControl(item->enableBox, item->row);
      VFSetPointerProperty(item->enableBox, kPropItem, item);
      TKInstallControlHandler(item->enableBox, EnableBoxHandler);
      TKSetControlColorProc(item->enableBox, BoxColor);
    }
    row = TKRectOffset(row, 0, kRowStep);
  }
  // The bottom of the last row. Example: three rows at offsets 0, 21 and 42 leave row.top at 63,
  // and 63 - 21 + 22 gives 64.
  g->tabListBottom = count > 0 ? row.top - kRowStep + kRowHeight : b.top;
  TKDrawControl(pane);
  if (outPane) *outPane = pane;
  return kQVNoErr;
}

// Does nothing while the group is inactive or the index is invalid. Reselecting the current tab
// redraws its row and calls the switch proc with equal indexes, and its pane stays visible.
void TabGroupSelect(TKControl* group, int32_t index) {
  VFTabGroup* g = TabGroupRecord(group);
  VFTabGroupItem* next = ItemAt(group, index);
  if (!g || !next || !g->active) return;
  VFTabGroupItem* old = ItemAt(group, g->current);
  if (old) {
    old->selected = 0;
    TKDrawControl(old->row);
  }
  // Any value still being typed is committed before its pane can be hidden.
  QVClearKeyboardFocus(g->window);
  VFCommitPendingEdit(true);
  next->selected = 1;
  TKDrawControl(next->row);
  const int32_t oldIndex = g->current;
  // The switch proc runs while the old pane is still shown and current still holds the old index.
  if (g->switchProc) g->switchProc(oldIndex, index);
  if (old && old != next) TKSetControlVisible(old->content, false);
  TKSetControlVisible(next->content, true);
  g->current = index;
}

TKControl* TabGroupGetPane(TKControl* group, int32_t index) {
  VFTabGroupItem* item = ItemAt(group, index);
  return item ? item->content : nullptr;
}

int32_t TabGroupGetCount(TKControl* group) {
  VFTabGroup* g = TabGroupRecord(group);
  return g ? g->count : 0;
}

int32_t TabGroupGetCurrent(TKControl* group) {
  VFTabGroup* g = TabGroupRecord(group);
  // Returns zero both for the first tab and for a control that is not a group.
  return g ? g->current : 0;
}

void TabGroupSetSwitchProc(TKControl* group, VFTabSwitchProc proc) {
  if (VFTabGroup* g = TabGroupRecord(group)) g->switchProc = proc;
}

void TabGroupSetEnableProc(TKControl* group, VFTabEnableProc proc) {
  if (VFTabGroup* g = TabGroupRecord(group)) g->enableProc = proc;
}

// The box takes the word's value without writing it back. A null word unbinds the box and leaves
// it as it is.
void TabGroupBindItemCheck(TKControl* group, int32_t index, uint32_t* word) {
  VFTabGroupItem* item = ItemAt(group, index);
  if (!item) return;
  item->boundWord = word;
  if (word) SetBox(item, *word != 0 ? 1 : 0, false);
}

void TabGroupSetItemCheck(TKControl* group, int32_t index, int32_t value) { SetBox(ItemAt(group, index), value, true); }

// Shows a value in the box without touching the bound word.
void TabGroupShowItemCheck(TKControl* group, int32_t index, uint32_t word) {
  SetBox(ItemAt(group, index), word != 0 ? 1 : 0, false);
}

int32_t TabGroupGetItemCheck(TKControl* group, int32_t index) {
  VFTabGroupItem* item = ItemAt(group, index);
  return item && item->enableBox ? TKGetControlValue(item->enableBox) : 0;
}

// Rows are redrawn every time because they read the active state when drawn. With alsoBoxes, the
// enable boxes and content panes are also enabled or disabled to match.
void TabGroupSetActive(TKControl* group, bool active, bool alsoBoxes, bool redraw) {
  VFTabGroup* g = TabGroupRecord(group);
  if (!g) return;
  g->active = active ? 1 : 0;
  for (int32_t i = 0; i < g->count; ++i) {
    VFTabGroupItem* item = g->items[i];
    TKDrawControl(item->row);
    if (alsoBoxes) {
      if (item->enableBox) TKSetControlEnabled(item->enableBox, active);
      TKSetControlEnabled(item->content, active);
    }
  }
  if (redraw) TKDrawControl(group);
}

// Sets the box of the tab whose content pane directly holds control, and writes its bound word. It
// does not call the enable proc or open an undo step. With climb, each step goes from a content
// pane to its group pane, then to that pane's parent, so the boxes of outer groups are set for as
// long as the nesting continues.
void EnableEnclosingTabs(TKControl* control, int16_t value, bool climb) {
  if (!control) return;
  TKControl* pane = TKGetParentControl(control);
  VFTabGroupItem* item = TabGroupItemOfPane(pane);
  if (!item) return;
  SetBox(item, value, true);
  if (!climb) return;
  for (;;) {
    TKControl* groupPane = TKGetParentControl(pane);
    pane = groupPane ? TKGetParentControl(groupPane) : nullptr;
    item = TabGroupItemOfPane(pane);
    if (!item) return;
    SetBox(item, value, true);
  }
}

// Only direct children are searched, and the first matching group is returned.
TKControl* FindTabGroupControl(TKControl* parent) {
  if (!parent) return nullptr;
  const int32_t n = TKCountChildren(parent);
  for (int32_t i = 0; i < n; ++i) {
    TKControl* child = TKGetChild(parent, i);
    const TKControlID id = TKGetControlID(child);
    if (id.signature == kVFSigTabGroup && id.id == 1 && TabGroupRecord(child)) return child;
  }
  return nullptr;
}
