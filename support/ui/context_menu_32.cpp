// Context menus of the 32-bit build, which has no window system to pop one
// up in: the menu is prepared here (the caller's callback enables and
// disables its items) and shown by the grading application, which answers
// with the item chosen (ui_hand_over.h). When it cannot be shown, the alert
// says why and nothing is chosen.
#include <strings.h>

#include <vector>

#include "platform/ui/ui_hand_over.h"
#include "support/ui/context_menu.h"

// The menu as prepared: its items in order, separators counted.
struct TKMenu {
  std::vector<TKHandOverMenuItem> items;
  std::vector<int32_t> tags;
};

QVStatus CTMDoContextualMenu(const CTMMenuItem* items, CTMMenuCallback callback, void* userData, int32_t, int32_t) {
  if (!items) return kQVErrNotHandled;
  TKMenu menu;
  for (const CTMMenuItem* it = items; it->title; ++it) {
    TKHandOverMenuItem item;
    item.title = it->title;
    item.separator = strcasecmp(it->title, "-") == 0;
    item.enabled = !item.separator && it->enabled != 0;
    item.checked = !item.separator && it->state != 0;
    menu.items.push_back(item);
    menu.tags.push_back(item.separator ? 0 : it->tag);
  }
  if (callback) callback(0, kCTMMessageBeforeShow, 0, &menu, userData);
  uint32_t chosen = 0;
  // A menu that could not be shown has been reported; it chooses nothing.
  if (!menu.items.empty()) QVIgnoreStatus(TKHandOverPopupMenu(menu.items, &chosen));
  const int32_t tag = chosen ? menu.tags[chosen - 1] : 0;
  if (callback) callback(0, kCTMMessageChosen, tag, &menu, userData);
  return kQVNoErr;
}

QVStatus CTMSetMenuItemEnable(TKMenu* menu, int16_t item, bool enabled) {
  if (menu && item >= 1 && size_t(item) <= menu->items.size() && !menu->items[size_t(item - 1)].separator)
    menu->items[size_t(item - 1)].enabled = enabled;
  return kQVNoErr;
}
