// Menus, the menu bar in the main window, popups and key equivalents.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"

namespace {

// Lays out, draws and runs menus as 1-based item lists owned by the toolkit state, with the menu
// bar drawn at the top of a window and popups run in their own windows. RunMenu is a modal loop
// that reads the shared input queue; it calls itself for submenus, so nested runs share that queue
// and pass events back up when the pointer returns to a parent or slides to another bar title.
// TKMenuBarClick reruns it title after title while gOpenBarTitle tells TKDrawMenuBar which title
// to highlight. Before a menu is shown, matched against a key or taken from the scripted queue,
// TKUpdateMenuItems sends update-command events so handlers can set enabled and checked states
// first.
constexpr int32_t kItemHeight = 20;
// Separators take a shorter row; ItemTop, ItemAt and MenuSize all rely on these same two heights,
// so they must change together.
constexpr int32_t kSeparatorHeight = 9;
// Added to each bar title's text width; half of it becomes left padding when titles are drawn.
constexpr int32_t kBarTitleGap = 18;

// Items are numbered from 1, so 0 and out-of-range numbers give nullptr and callers can use 0 for
// none.
TKMenuItem* Item(TKMenu* menu, int32_t item) {
  if (!menu || item < 1 || item > int32_t(menu->items.size())) return nullptr;
  return &menu->items[size_t(item - 1)];
}

// A separator is an item whose text is exactly "-"; TKAppendMenuItem and TKEnableMenuItem keep it
// disabled.
bool IsSeparator(const TKMenuItem& it) { return it.text == "-"; }

// Builds the right-hand key label from the modifiers and the key; for example 's' with command and
// shift gives "Ctrl+Shift+S". No key gives an empty label.
std::string KeyText(const TKMenuItem& it) {
  if (!it.keyChar) return std::string();
  std::string s;
  // The command modifier is the Ctrl key here, control the Super key.
  if (it.keyModifiers & kTKModControl) s += "Super+";
  if (it.keyModifiers & kTKModCommand) s += "Ctrl+";
  if (it.keyModifiers & kTKModOption) s += "Alt+";
  if (it.keyModifiers & kTKModShift) s += "Shift+";
  // Only the low seven bits of the key are shown, upper-cased.
  s += char(std::toupper(int(it.keyChar & 0x7F)));
  return s;
}

// Top of an item below a 4-pixel margin. With items [A, -, B], B's top is 4 + 20 + 9 = 33; asking
// for count + 1 gives the bottom of the last item.
int32_t ItemTop(TKMenu* menu, int32_t item) {
  int32_t y = 4;
  for (int32_t i = 1; i < item; ++i) y += IsSeparator(menu->items[size_t(i - 1)]) ? kSeparatorHeight : kItemHeight;
  return y;
}

// Returns the item under the point's y only; x is not tested, so callers check the menu's rect
// first. A separator or a point past the items gives 0.
int32_t ItemAt(TKMenu* menu, TKPoint p) {
  int32_t y = 4;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    int32_t h = IsSeparator(menu->items[i]) ? kSeparatorHeight : kItemHeight;
    if (p.y >= y && p.y < y + h) return IsSeparator(menu->items[i]) ? 0 : int32_t(i + 1);
    y += h;
  }
  return 0;
}

// Width is the widest item text plus 48, at least 120, plus the widest key label plus 16; height
// runs to the last item's bottom plus a 4-pixel margin.
TKRect MenuSize(TKMenu* menu) {
  int32_t width = 120, keyWidth = 0;
  for (const TKMenuItem& it : menu->items) {
    width = std::max(width, int32_t(TKMeasureText(TKSystemFont(), it.text.c_str()).width) + 48);
    keyWidth = std::max(keyWidth, int32_t(TKMeasureText(TKSmallFont(), KeyText(it).c_str()).width) + 16);
  }
  return TKMakeRect(0, 0, width + keyWidth, ItemTop(menu, int32_t(menu->items.size()) + 1) + 4);
}

void DrawMenu(TKMenu* menu, int32_t hot, TKContext* ctx, const TKRect& r) {
  TKSetStrokeColor(ctx, TKColor{0.65, 0.65, 0.67, 1});
  TKFrameRect(ctx, r);
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const TKMenuItem& it = menu->items[i];
    int32_t top = ItemTop(menu, int32_t(i + 1));
    if (IsSeparator(it)) {
      TKSetStrokeColor(ctx, TKColor{0.82, 0.82, 0.84, 1});
      TKDrawLine(ctx, r.left + 8, top + 4.5, r.right - 8, top + 4.5);
      continue;
    }
    TKRect row{top, r.left + 4, top + kItemHeight, r.right - 4};
    // A hot item is highlighted only when enabled, so pointing at a disabled item shows nothing.
    bool isHot = int32_t(i + 1) == hot && it.enabled;
    if (isHot) {
      TKSetFillColor(ctx, TKColor{0.20, 0.46, 0.85, 1});
      TKFillRoundRect(ctx, row, 4);
    }
    TKColor text = !it.enabled ? TKColor{0.6, 0.6, 0.62, 1} : isHot ? TKColor{1, 1, 1, 1} : TKColor{0.1, 0.1, 0.1, 1};
    TKSetFillColor(ctx, text);
    if (it.checked) TKDrawTextInRect(ctx, TKSystemFont(), "\u2713", TKRect{row.top, row.left + 6, row.bottom, row.left + 22}, kTKAlignLeft);
    TKDrawTextInRect(ctx, TKSystemFont(), it.text.c_str(), TKRect{row.top, row.left + 22, row.bottom, row.right - 8}, kTKAlignLeft);
    std::string key = KeyText(it);
    // A submenu arrow replaces any key label for that item.
    if (it.submenu) key = "\u25B8";
    if (!key.empty()) TKDrawTextInRect(ctx, TKSmallFont(), key.c_str(), TKRect{row.top, row.left, row.bottom, row.right - 8}, kTKAlignRight);
  }
}

// Moves a point from one window's coordinates to another's through their screen bounds; with a
// missing window, or the same one, the point is returned as it is.
TKPoint ToWindow(TKWindow* from, TKPoint p, TKWindow* to) {
  if (!from || !to || from == to) return p;
  return TKPoint{p.x + from->bounds.left - to->bounds.left, p.y + from->bounds.top - to->bounds.top};
}

// Where a submenu was opened from: its parent's popup and the parent's row
// that opened it, both in global coordinates.
struct MenuParent {
  TKRect popup;
  TKRect row;
};

// The menu bar a menu was pulled down from: its titles' spans in global
// coordinates and the one open.
struct MenuBarSpan {
  TKRect bar;
  std::vector<int32_t> lefts, widths;
  size_t open = 0;
};

// How a menu's run ended.
struct MenuRun {
  TKMenuChoice choice;
  bool backToParent = false;  // the pointer or the left arrow went back to the parent menu
  int32_t barTitle = -1;      // the pointer went onto this other title of the menu bar
};

// A point of a window on the screen; without a window, as it is.
TKPoint GlobalOf(const TKWindow* window, TKPoint p) {
  if (!window) return p;
  return TKPoint{p.x + window->bounds.left, p.y + window->bounds.top};
}

TKPoint GlobalPoint(const TKEvent& e) { return GlobalOf(e.window, e.where); }

bool IsMouseEvent(const TKEvent& e) {
  return e.kind == kTKEventMouseMoved || e.kind == kTKEventMouseDragged || e.kind == kTKEventMouseDown ||
         e.kind == kTKEventMouseUp;
}

// Runs a menu in a popup window at a global point until a choice. A submenu
// opens beside its item as soon as the item is pointed at (or chosen by
// key) while its parent stays open; pointing back into the parent closes it.
MenuRun RunMenu(TKMenu* menu, TKPoint global, int32_t initialItem, const MenuParent* parent = nullptr,
                const MenuBarSpan* bar = nullptr) {
  MenuRun run;
  TKMenuChoice& choice = run.choice;
  if (!menu || menu->items.empty()) return run;
  TKUpdateMenuItems(menu);
  TKRect size = MenuSize(menu);
  // The popup is raised so that initialItem sits under the given point, but never above the top of
  // the screen.
  int32_t top = global.y - (initialItem > 0 ? ItemTop(menu, initialItem) : 0);
  TKWindow* popup = TKNewPopupWindow(TKMakeRect(global.x, std::max(0, top), TKRectWidth(size), TKRectHeight(size)));
  if (!popup) return run;
  int32_t hot = initialItem;
  // The overlay captures hot and size by reference, which holds only because the popup is disposed
  // before this function returns.
  popup->drawOverlay = [&](TKWindow*, TKContext* ctx) { DrawMenu(menu, hot, ctx, size); };
  TKShowWindow(popup);
  TKSelectWindow(popup);
  TKToolkitState& st = TKState();
  double opened = TKNow();
  bool moved = false;
  bool done = false;
  // Opens the hot item's submenu; true when that ends this menu's run too.
  auto openSubmenu = [&]() -> bool {
    TKMenuItem* it = Item(menu, hot);
    if (!it || !it->submenu || !it->enabled) return false;
    const TKRect where = popup->bounds;
    const MenuParent here{where, TKMakeRect(where.left, where.top + ItemTop(menu, hot), TKRectWidth(where), kItemHeight)};
    // A submenu of a menu pulled down from the bar watches the bar too: the
    // pointer going from it straight onto another title opens that menu.
    MenuRun sub = RunMenu(it->submenu, TKPoint{where.right - 4, where.top + ItemTop(menu, hot) - 4}, 0, &here, bar);
    TKSelectWindow(popup);
    TKInvalidateWindow(popup);
    if (sub.backToParent) return false;
    if (sub.barTitle >= 0) {
      run.barTitle = sub.barTitle;
      return true;
    }
    choice = sub.choice;
    return true;
  };
  while (!done) {
    TKRedrawInvalidWindows();
    if (st.input.empty()) {
      TKBackend* backend = TKBackendPtr();
      // A script that has run out leaves the menu without a choice.
      if (TKQuitRequested() || (backend && backend->Kind() == kTKBackendHeadless && std::isinf(backend->NextInputTime())))
        break;
      // Waits at most a quarter second at a time, so quit requests and redraws are rechecked
      // often.
      TKWaitAndService(TKNow() + 0.25);
      continue;
    }
    TKEvent e = st.input.front();
    st.input.pop_front();
    TKPoint p = ToWindow(e.window, e.where, popup);
    bool inside = TKRectContains(size, p);
    // Outside a submenu, the pointer over its parent belongs to the parent,
    // except over the row that opened it, where the submenu stays.
    if (parent && !inside && IsMouseEvent(e)) {
      const TKPoint g = GlobalPoint(e);
      // Over the row that opened the submenu, the submenu stays up with nothing hot; a release
      // there also releases the buttons so the opener row is not chosen.
      if (TKRectContains(parent->row, g)) {
        if (e.kind == kTKEventMouseUp) TKReleaseButtons(~0u);
        if (hot) {
          hot = 0;
          TKInvalidateWindow(popup);
        }
        continue;
      }
      if (TKRectContains(parent->popup, g)) {
        // The event is put back at the front of the queue so the parent's run, resuming, handles
        // it as its own.
        st.input.push_front(e);
        run.backToParent = true;
        break;
      }
    }
    // Pulled down from the menu bar, the pointer on another title opens that
    // menu instead.
    if (bar && !inside && (e.kind == kTKEventMouseMoved || e.kind == kTKEventMouseDragged)) {
      const TKPoint g = GlobalPoint(e);
      if (TKRectContains(bar->bar, g)) {
        for (size_t i = 0; i < bar->lefts.size(); ++i)
          if (i != bar->open && g.x >= bar->bar.left + bar->lefts[i] && g.x < bar->bar.left + bar->lefts[i] + bar->widths[i]) {
            run.barTitle = int32_t(i);
            done = true;
          }
        if (done) break;
      }
    }
    switch (e.kind) {
      case kTKEventMouseMoved:
      case kTKEventMouseDragged: {
        moved = true;
        // Any change of the hot item opens its submenu at once when it has one.
        const int32_t now = inside ? ItemAt(menu, p) : 0;
        if (now != hot) {
          hot = now;
          TKInvalidateWindow(popup);
          done = openSubmenu();
        }
        break;
      }
      case kTKEventMouseDown:
        // A press inside marks the menu as moved, so the following release chooses rather than
        // being taken as the opening click.
        moved = true;  // a second click chooses on its release
        if (!inside) done = true;
        else hot = ItemAt(menu, p);
        break;
      case kTKEventMouseUp: {
        TKReleaseButtons(~0u);
        int32_t item = inside ? ItemAt(menu, p) : 0;
        // A release within 0.4 seconds of opening, with no movement, is the end of the click that
        // opened the menu and leaves it open.
        bool quickRelease = !moved && TKNow() - opened < 0.4;
        if (quickRelease) break;  // a click that opened the menu leaves it open
        // ItemAt never returns a separator, so a nonzero item here is a real entry.
        if (item && Item(menu, item)->enabled) {
          hot = item;
          if (Item(menu, item)->submenu) {
            done = openSubmenu();
            break;
          }
          done = true;
          choice.menu = menu;
          choice.item = item;
        } else if (!inside) {
          done = true;
        }
        break;
      }
      case kTKEventKeyDown:
        if (e.charCode == kTKKeyEscape) {
          done = true;
        } else if (e.charCode == kTKKeyLeft && parent) {
          run.backToParent = true;
          done = true;
        } else if (e.charCode == kTKKeyUp || e.charCode == kTKKeyDown) {
          int32_t n = int32_t(menu->items.size());
          int32_t step = e.charCode == kTKKeyUp ? -1 : 1;
          int32_t i = hot;
          // Steps at most n times, wrapping at both ends and skipping separators and disabled
          // items. With 3 items and hot 3, Down gives 1; with hot 0, Up gives 3. If none
          // qualifies, the loop ends where it started.
          for (int32_t k = 0; k < n; ++k) {
            i = i + step;
            if (i < 1) i = n;
            if (i > n) i = 1;
            if (!IsSeparator(*Item(menu, i)) && Item(menu, i)->enabled) break;
          }
          hot = i;
          TKInvalidateWindow(popup);
        } else if ((e.charCode == kTKKeyReturn || e.charCode == kTKKeyEnter || e.charCode == kTKKeyRight) &&
                   Item(menu, hot) && Item(menu, hot)->enabled) {
          if (Item(menu, hot)->submenu) {
            done = openSubmenu();
          } else if (e.charCode != kTKKeyRight) {
            done = true;
            choice.menu = menu;
            choice.item = hot;
          }
        }
        break;
      default: break;
    }
  }
  TKDisposeWindow(popup);
  // The command is filled here only for a choice in this menu; a choice made in a submenu already
  // carries the command set by its own run.
  if (choice.item && choice.menu == menu) choice.command = Item(menu, choice.item)->command;
  return run;
}

// Searches submenus before an item's own key and matches the key case-insensitively with exactly
// the same four modifiers. A disabled match ends this menu's search with false, and the calling
// menu or bar then goes on to its later items.
bool MatchIn(TKMenu* menu, uint32_t ch, uint32_t mods, TKMenuChoice* out) {
  const uint32_t kMask = kTKModCommand | kTKModShift | kTKModOption | kTKModControl;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    TKMenuItem& it = menu->items[i];
    if (it.submenu && MatchIn(it.submenu, ch, mods, out)) return true;
    if (!it.keyChar || std::tolower(int(it.keyChar)) != std::tolower(int(ch))) continue;
    if ((it.keyModifiers & kMask) != (mods & kMask)) continue;
    if (!it.enabled) return false;
    out->menu = menu;
    out->item = int32_t(i + 1);
    out->command = it.command;
    return true;
  }
  return false;
}

// The menu bar's title whose menu is pulled down, drawn highlighted; -1 for none.
int32_t gOpenBarTitle = -1;

// Lays titles left to right from x = 10, each as wide as its text plus the gap: texts 30 and 40
// wide give lefts 10 and 58, widths 48 and 58. Passing widths also collects them.
std::vector<int32_t> BarTitleLefts(std::vector<int32_t>* widths) {
  std::vector<int32_t> lefts;
  int32_t x = 10;
  for (TKMenu* m : TKState().menuBar) {
    int32_t w = int32_t(TKMeasureText(TKSystemFont(), m->title.c_str()).width) + kBarTitleGap;
    lefts.push_back(x);
    if (widths) widths->push_back(w);
    x += w;
  }
  return lefts;
}

}  // namespace

// The state owns the menu through a unique pointer, so the returned pointer stays valid until
// TKDisposeMenu. A null title becomes empty; ids are not checked for duplicates, and TKGetMenu
// returns the first match.
TKMenu* TKCreateMenu(int32_t menuID, const char* title) {
  auto& menus = TKState().menus;
  menus.push_back(std::make_unique<TKMenu>());
  TKMenu* m = menus.back().get();
  m->id = menuID;
  m->title = title ? title : "";
  return m;
}

void TKDisposeMenu(TKMenu* menu) {
  if (!menu) return;
  TKToolkitState& st = TKState();
  auto it = std::find_if(st.menus.begin(), st.menus.end(), [menu](auto& m) { return m.get() == menu; });
  if (it == st.menus.end()) return;
  // Ownership is held locally so the menu stays alive while every reference to it is cleared
  // below.
  std::unique_ptr<TKMenu> owned = std::move(*it);
  st.menus.erase(it);
  std::erase(st.menuBar, menu);
  for (auto& m : st.menus)
    for (TKMenuItem& item : m->items)
      if (item.submenu == menu) item.submenu = nullptr;
  // Walks each window's control tree with an explicit stack and clears any control that still
  // points at the menu.
  for (auto& w : st.windows) {
    std::vector<TKControl*> stack{w->root.get()};
    while (!stack.empty()) {
      TKControl* c = stack.back();
      stack.pop_back();
      if (!c) continue;
      if (c->menu == menu) c->menu = nullptr;
      for (auto& child : c->children) stack.push_back(child.get());
    }
  }
}

TKMenu* TKGetMenu(int32_t menuID) {
  for (auto& m : TKState().menus)
    if (m->id == menuID) return m.get();
  return nullptr;
}

int32_t TKGetMenuID(TKMenu* menu) { return menu ? menu->id : 0; }
std::string TKGetMenuTitle(TKMenu* menu) { return menu ? menu->title : std::string(); }

// Returns the new item's 1-based number, or 0 for a null menu. Modifiers are dropped when there is
// no key, so MatchIn cannot match a bare modifier.
int32_t TKAppendMenuItem(TKMenu* menu, const char* text, uint32_t command, uint32_t keyChar, uint32_t keyModifiers) {
  if (!menu) return 0;
  TKMenuItem it;
  it.text = text ? text : "";
  it.command = command;
  it.keyChar = keyChar;
  it.keyModifiers = keyChar ? keyModifiers : 0;
  if (it.text == "-") it.enabled = false;
  menu->items.push_back(it);
  return int32_t(menu->items.size());
}

int32_t TKCountMenuItems(TKMenu* menu) { return menu ? int32_t(menu->items.size()) : 0; }

void TKDeleteAllMenuItems(TKMenu* menu) {
  if (menu) menu->items.clear();
}

std::string TKGetMenuItemText(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it ? it->text : std::string();
}
uint32_t TKGetMenuItemCommand(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it ? it->command : 0;
}
void TKEnableMenuItem(TKMenu* menu, int32_t item, bool enabled) {
  if (TKMenuItem* it = Item(menu, item)) it->enabled = enabled && !IsSeparator(*it);
}
bool TKIsMenuItemEnabled(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it && it->enabled;
}
void TKCheckMenuItem(TKMenu* menu, int32_t item, bool checked) {
  if (TKMenuItem* it = Item(menu, item)) it->checked = checked;
}
bool TKIsMenuItemChecked(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it && it->checked;
}
void TKSetMenuItemSubmenu(TKMenu* menu, int32_t item, TKMenu* submenu) {
  // A menu set as its own submenu is stored as none.
  if (TKMenuItem* it = Item(menu, item)) it->submenu = submenu != menu ? submenu : nullptr;
}
TKMenu* TKGetMenuItemSubmenu(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it ? it->submenu : nullptr;
}
void TKSetMenuItemRefCon(TKMenu* menu, int32_t item, intptr_t refCon) {
  if (TKMenuItem* it = Item(menu, item)) it->refCon = refCon;
}
intptr_t TKGetMenuItemRefCon(TKMenu* menu, int32_t item) {
  TKMenuItem* it = Item(menu, item);
  return it ? it->refCon : 0;
}

// Breadth-first over the bar's menus and every submenu reached from them, stopping after 256 menus
// so a cycle of submenus cannot run forever. Menus outside the bar and its submenus are never
// searched.
bool TKFindMenuCommand(uint32_t command, TKMenu** menu, int32_t* item) {
  std::vector<TKMenu*> todo = TKState().menuBar;
  for (size_t k = 0; k < todo.size() && k < 256; ++k) {
    TKMenu* m = todo[k];
    for (size_t i = 0; i < m->items.size(); ++i) {
      if (m->items[i].command == command) {
        if (menu) *menu = m;
        if (item) *item = int32_t(i + 1);
        return true;
      }
      if (m->items[i].submenu) todo.push_back(m->items[i].submenu);
    }
  }
  return false;
}

void TKInsertMenuInBar(TKMenu* menu) {
  if (!menu) return;
  auto& bar = TKState().menuBar;
  // A menu already in the bar is not added twice; each window showing the bar redraws it.
  if (std::find(bar.begin(), bar.end(), menu) == bar.end()) bar.push_back(menu);
  for (auto& w : TKState().windows)
    if (w->showsMenuBar) TKInvalidateRect(w.get(), TKMenuBarRect(w.get()));
}

void TKClearMenuBar() { TKState().menuBar.clear(); }
std::vector<TKMenu*> TKGetMenuBarMenus() { return TKState().menuBar; }

void TKUpdateMenuItems(TKMenu* menu) {
  if (!menu) return;
  TKWindow* w = TKTargetWindow();
  for (size_t i = 0; i < menu->items.size(); ++i) {
    TKMenuItem& it = menu->items[i];
    // Submenus are updated first, so their states are set before the parent item's handler runs.
    if (it.submenu && it.submenu != menu) TKUpdateMenuItems(it.submenu);
    if (!it.command) continue;
    TKEvent e;
    e.kind = kTKEventUpdateCommand;
    e.command = it.command;
    e.menu = menu;
    e.menuItem = int32_t(i + 1);
    e.window = w;
    e.control = w ? w->focus : nullptr;
    // A notice: nothing follows from whether anyone handled it.
    QVIgnoreStatus(TKSendEvent(e));
  }
}

// Queued scripted choices are consumed one per call before any real popup runs. A scripted number
// naming a separator, a disabled item, a submenu item or nothing at all is still used up and
// yields an empty choice.
TKMenuChoice TKPopupMenu(TKMenu* menu, TKWindow* window, TKPoint where, int32_t item) {
  std::deque<int32_t>& scripted = TKState().menuChoices;
  if (scripted.empty()) return RunMenu(menu, GlobalOf(window, where), item).choice;
  const int32_t chosen = scripted.front();
  scripted.pop_front();
  TKMenuChoice choice;
  if (!menu) return choice;
  // Items are updated first so the enabled check sees the handlers' current state.
  TKUpdateMenuItems(menu);
  TKMenuItem* it = Item(menu, chosen);
  if (!it || IsSeparator(*it) || !it->enabled || it->submenu) return choice;
  choice.menu = menu;
  choice.item = chosen;
  choice.command = it->command;
  return choice;
}

void TKQueueMenuChoice(int32_t item) { TKState().menuChoices.push_back(item); }

TKMenuChoice TKMatchMenuKey(uint32_t charCode, uint32_t modifiers) {
  TKMenuChoice choice;
  if (!charCode) return choice;
  for (TKMenu* m : TKState().menuBar) {
    // Each bar menu is updated just before matching, so keys follow the current enabled states.
    TKUpdateMenuItems(m);
    if (MatchIn(m, charCode, modifiers, &choice)) return choice;
  }
  return TKMenuChoice{};
}

TKRect TKMenuBarRect(TKWindow* w) { return w ? TKMakeRect(0, 0, TKRectWidth(w->bounds), TKMenuBarHeight()) : TKRect{}; }

void TKDrawMenuBar(TKWindow* w, TKContext* ctx) {
  TKRect bar = TKMenuBarRect(w);
  TKSetFillColor(ctx, TKColor{0.97, 0.97, 0.98, 1});
  TKFillRect(ctx, bar);
  TKSetStrokeColor(ctx, TKColor{0.78, 0.78, 0.80, 1});
  TKDrawLine(ctx, 0, bar.bottom - 0.5, bar.right, bar.bottom - 0.5);
  std::vector<int32_t> widths;
  std::vector<int32_t> lefts = BarTitleLefts(&widths);
  const auto& menus = TKState().menuBar;
  for (size_t i = 0; i < menus.size(); ++i) {
    TKFont font = TKSystemFont();
    // The first title is drawn bold.
    font.bold = i == 0;
    const bool open = int32_t(i) == gOpenBarTitle;
    if (open) {
      TKSetFillColor(ctx, TKColor{0.20, 0.46, 0.85, 1});
      TKFillRoundRect(ctx, TKRect{1, lefts[i] + kBarTitleGap / 2 - 6, bar.bottom - 1, lefts[i] + widths[i] - 2}, 4);
    }
    TKSetFillColor(ctx, open ? TKColor{1, 1, 1, 1} : TKColor{0.1, 0.1, 0.1, 1});
    TKDrawTextInRect(ctx, font, menus[i]->title.c_str(),
                     TKRect{0, lefts[i] + kBarTitleGap / 2, bar.bottom, lefts[i] + widths[i]}, kTKAlignLeft);
  }
}

void TKMenuBarClick(TKWindow* w, TKPoint where) {
  std::vector<int32_t> widths;
  std::vector<int32_t> lefts = BarTitleLefts(&widths);
  const auto menus = TKState().menuBar;
  const TKPoint corner = GlobalOf(w, TKPoint{0, 0});
  MenuBarSpan span{TKMakeRect(corner.x, corner.y, TKRectWidth(w->bounds), TKMenuBarHeight()), lefts, widths};
  for (size_t i = 0; i < menus.size(); ++i) {
    // Only x decides which title was clicked; a click between or past the titles opens nothing.
    if (where.x < lefts[i] || where.x >= lefts[i] + widths[i]) continue;
    MenuRun run;
    // Sliding along the bar goes from menu to menu, each under its title.
    for (run.barTitle = int32_t(i); run.barTitle >= 0 && size_t(run.barTitle) < menus.size();) {
      span.open = size_t(run.barTitle);
      gOpenBarTitle = run.barTitle;
      TKInvalidateRect(w, TKMenuBarRect(w));
      run = RunMenu(menus[span.open], GlobalOf(w, TKPoint{lefts[span.open], TKMenuBarHeight()}), 0, nullptr, &span);
    }
    gOpenBarTitle = -1;
    TKInvalidateRect(w, TKMenuBarRect(w));
    // A menu choice nobody answers does nothing.
    if (run.choice.item && run.choice.command) QVIgnoreStatus(TKSendMenuChoice(run.choice, 0));
    return;
  }
}
