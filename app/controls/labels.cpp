/*
 * Creates check boxes, popup menus and static text labels in a window, and ties each check box or
 * popup to a 32-bit word in the working settings record. At creation, Bind stores the reprocess
 * flag and, when the word qualifies, a pointer to it. The control then takes its value from that
 * word, and the handler installed next writes user changes back into it. After a change the
 * handler can refresh the preview and refreshes the connected surface and tangent pages. Both
 * handlers return kQVErrNotHandled on every path, including after acting. The two creators move
 * the caller's frame downward so that successive calls stack their controls.
 */
#include "app/controls/labels.h"

#include "app/controls/bound_controls.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/ui_state.h"
#include "platform/ui/toolkit.h"

namespace {

// Returns the word pointer that Bind stored under kVFPropOffset; the handlers treat null as "not
// bound".
uint32_t* WordOf(TKControl* control) { return static_cast<uint32_t*>(VFGetPointerProperty(control, kVFPropOffset)); }

// Reads back the one-byte flag Bind wrote. present reports whether that read succeeded, and the
// flag stays 0 if it did not.
bool Reprocesses(TKControl* control, bool* present) {
  uint8_t flag = 0;
  *present = TKGetControlProperty(control, kVFCreator, kVFPropReprocess, &flag, 1, nullptr) == kQVNoErr;
  return flag != 0;
}

void RefreshSurfacePage() {
  const VFServices& s = VFGetServices();
  // Each hook is checked before it is called, and the page is refreshed only while the surface
  // reports itself connected.
  if (s.surfaceIsConnected && s.surfaceIsConnected() && s.surfaceRefreshPage) s.surfaceRefreshPage();
}

void RefreshTangentPage() {
  if (VFGetServices().tangentRefreshPage) VFGetServices().tangentRefreshPage();
}

// Acts only on control hits, and only when the box has both a bound word and a readable reprocess
// flag. A checked box stores 1 and an unchecked one stores 0.
QVStatus CheckBoxHandler(TKEvent& e) {
  if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
  TKControl* box = e.control;
  uint32_t* word = WordOf(box);
  bool present = false;
  const bool reprocess = Reprocesses(box, &present);
  if (!word || !present) return kQVErrNotHandled;
  *word = TKGetControlValue(box) != 0 ? 1 : 0;
  EnableEnclosingTabs(box, 1, true);
  if (reprocess) VFUpdatePreview();
  RefreshSurfacePage();
  RefreshTangentPage();
  return kQVErrNotHandled;
}

// Reacts only to hits in the menu part. Unlike the check box, it needs only the word; a missing
// flag simply means no preview update.
QVStatus PopupHandler(TKEvent& e) {
  if (e.kind != kTKEventControlHit || e.part != kTKPartMenu) return kQVErrNotHandled;
  TKControl* popup = e.control;
  uint32_t* word = WordOf(popup);
  bool present = false;
  const bool reprocess = Reprocesses(popup, &present);
  if (!word) return kQVErrNotHandled;
  int32_t chosen = TKGetControlValue(popup);
  // An optional change procedure sees the stored item, the picked item and the flag, and returns
  // the item to keep. For example, stored 2, picked 3, returned 2: the values match, so the
  // control is set back to 2 and the word keeps 2.
  if (auto proc = reinterpret_cast<VFPopupChangeProc>(VFGetPointerProperty(popup, kVFPropChange)))
    chosen = proc(popup, int32_t(*word), chosen, reprocess);
  if (int32_t(*word) == chosen) {
    TKSetControlValue(popup, chosen);  // a refused change shows the stored choice again
  } else {
    *word = uint32_t(chosen);
  }
  RefreshTangentPage();
  if (reprocess) VFUpdatePreview();
  return kQVErrNotHandled;
}

// Binds a check box or popup; words of records other than the working one
// are never held, so no control can write into a record that goes away.
void Bind(TKControl* control, void* base, uint32_t offset, TKControl** table, bool reprocess) {
  // The flag is stored even when the word is not bound, so a popup can still trigger reprocessing.
  const uint8_t flag = reprocess ? 1 : 0;
  TKSetControlProperty(control, kVFCreator, kVFPropReprocess, &flag, 1);
  // Only words inside the global settings record are bound, and only when the whole 4-byte word
  // fits: an offset of kVLSettingsByteCount - 4 covers the last four bytes. Otherwise no pointer
  // is stored, and the handlers ignore hits.
  if (!table || base != &gUISettings || offset > uint32_t(kVLSettingsByteCount - 4)) return;
  VFSetPointerProperty(control, kVFPropOffset, static_cast<uint8_t*>(base) + offset);
  // Registers the control under the word's offset so that lookups by offset find it.
  VFRegisterControl(table, offset, control);
}

void Embed(TKControl* control, TKControl* parent) {
  if (control && parent) TKEmbedControl(control, parent);
}

}  // namespace

// Returns null without touching frame if the window, frame or box is missing. On success it moves
// frame down 20 px for the next control.
TKControl* VFCreateCheckBox(TKWindow* window, TKRect* frame, const char* title, TKControl* parent, void* base,
                            uint32_t offset, int32_t idNumber, TKControl** table, bool reprocess) {
  if (!window || !frame) return nullptr;
  TKControl* box = TKNewCheckBox(window, *frame, title ? title : "", 0);
  if (!box) return nullptr;
  VFInstallWindowHandler(window);
  Embed(box, parent);
  TKSetControlID(box, TKControlID{kVFSigCheckBox, idNumber});
  TKSetControlFont(box, VFControlFont());
  Bind(box, base, offset, table, reprocess);
  // A non-zero word shows as checked.
  if (uint32_t* word = WordOf(box)) TKSetControlValue(box, *word != 0 ? 1 : 0);
  TKInstallControlHandler(box, CheckBoxHandler);
  TKSetControlColorProc(box, VFControlColorProc);
  *frame = TKRectOffset(*frame, 0, 20);
  return box;
}

// Lays out a caption and a popup within frame. With top 100, the caption spans 100–115 and the
// popup spans 114–134, inset 8 px on the left and 58 px on the right. frame then moves down 40 px,
// to top 140.
TKControl* VFCreatePopup(TKWindow* window, TKRect* frame, const char* label, int32_t menuID, TKControl* parent,
                         void* base, uint32_t offset, int32_t idNumber, TKControl** table, bool reprocess) {
  if (!window || !frame) return nullptr;
  const TKRect f = *frame;
  // The caption is made before the popup, so it exists even when the popup cannot be created.
  TKControl* caption = VFCreateLabel(window, TKRect{f.top, f.left, f.top + 15, f.right}, parent, label, nullptr);
  TKSetControlID(caption, TKControlID{kVFSigLabel, idNumber});
  TKControl* popup =
      TKNewPopupButton(window, TKRect{f.top + 14, f.left + 8, f.top + 34, f.right - 58}, "", TKGetMenu(menuID), 1);
  if (!popup) return nullptr;
  VFInstallWindowHandler(window);
  Embed(popup, parent);
  TKSetControlID(popup, TKControlID{kVFSigPopup, idNumber});
  TKSetControlFont(popup, VFControlFont());
  Bind(popup, base, offset, table, reprocess);
  // The stored word is used directly as the selected menu item.
  if (uint32_t* word = WordOf(popup)) TKSetControlValue(popup, int32_t(*word));
  TKInstallControlHandler(popup, PopupHandler);
  TKSetControlColorProc(popup, VFControlColorProc);
  *frame = TKRectOffset(f, 0, 40);
  return popup;
}

// Embeds and styles the label only if it was created. out receives the result either way, so it is
// null on failure.
TKControl* VFCreateLabel(TKWindow* window, const TKRect& frame, TKControl* parent, const char* text, TKControl** out) {
  TKControl* label = TKNewStaticText(window, frame, text ? text : "");
  if (label) {
    Embed(label, parent);
    TKSetControlFont(label, VFControlFont());
    TKSetControlColorProc(label, VFControlColorProc);
  }
  if (out) *out = label;
  return label;
}
