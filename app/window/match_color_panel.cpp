// The match-colour panel: "Match Color" changes the primary correction of
// the selected correction tab so that the source colour becomes the target
// colour, with the components its popup names; the popup's menu follows
// the tab.
#include <cstring>
#include <new>

#include "app/controls/bound_controls.h"
#include "app/controls/color_match_texts.h"
#include "app/controls/color_swatch.h"
#include "app/controls/composite_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/curve_editor.h"
#include "app/controls/match_color_math.h"
#include "app/controls/tab_group.h"
#include "app/state/focus_text.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/window/correction_tabs.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"

namespace {

// With the shared idNumber, these signatures find a panel's button and popup again; the eyedropper
// and swatches are found by the kVFSig ones.
constexpr uint32_t kSigMatchButton = QVFourCC("VFmc");
constexpr uint32_t kSigModePopup = QVFourCC("VFmf");
constexpr int32_t kEyedropperPicture = 128;
constexpr int32_t kSampleCursor = 500;
constexpr int32_t kHSLModesMenu = 160;

// The popup's menu on each correction tab (0 when the panel is inactive
// there); the HSL tab's depends on its sub-tab.
constexpr int32_t kTabMenus[] = {kHSLModesMenu, 162, 163, 164, 165, 0, 0, 167, 0};

// Treats the bytes of gUISettings at a swatch's offset as floats; callers copy three of them.
const float* TripleAt(uint32_t offset) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(&gUISettings) + offset);
}

struct PanelParts {
  TKControl* button = nullptr;
  TKControl* eyedropper = nullptr;
  TKControl* source = nullptr;
  TKControl* target = nullptr;
  TKControl* popup = nullptr;
};

// Finds each part in the control's window by its signature and the control's id number, so any one
// part leads to the rest; a null or dead control gives all nulls.
PanelParts FindParts(TKControl* any) {
  PanelParts p;
  if (!any || !TKIsControlAlive(any)) return p;
  TKWindow* window = TKGetControlWindow(any);
  const int32_t id = TKGetControlID(any).id;
  p.button = VFFindPart(window, kSigMatchButton, id);
  p.eyedropper = VFFindPart(window, kVFSigEyedropper, id);
  p.source = VFFindPart(window, kVFSigSampleSwatch, id);
  p.target = VFFindPart(window, kVFSigTargetSwatch, id);
  p.popup = VFFindPart(window, kSigModePopup, id);
  return p;
}

// Writes each matched field's value bytes into gUISettings at its offset and refreshes the control
// there, moves each curve point and redraws its editor, then enables the tabs that enclose each
// listed control.
void Apply(const VFColorMatch& match) {
  for (int32_t i = 0; i < match.fieldCount; ++i) {
    const VFMatchField& f = match.fields[i];
    std::memcpy(reinterpret_cast<uint8_t*>(&gUISettings) + f.offset, &f.value, sizeof f.value);
    VFRefreshFromSettings(VFControlAtOffset(f.offset));
  }
  for (int32_t i = 0; i < match.pointCount; ++i) {
    const VFMatchCurvePoint& p = match.points[i];
    TKControl* editor = VFControlAtOffset(p.curveOffset);
    CurveSetPoint(editor, p.x, p.y);
    if (editor) TKDrawControl(editor);
  }
  for (int32_t i = 0; i < match.enableCount; ++i) EnableEnclosingTabs(VFControlAtOffset(match.enableFrom[i]), 1, true);
}

void MatchPressed(TKControl* button) {
  const PanelParts p = FindParts(button);
  // Unless both swatches report a settings offset, nothing happens, not even a preview update.
  uint32_t sourceOffset = 0, targetOffset = 0;
  if (!VFSwatchOffset(p.source, &sourceOffset) || !VFSwatchOffset(p.target, &targetOffset)) return;
  float source[3], target[3];
  // Copied before Apply changes the settings, so the comparison and the match use the colours as
  // they were.
  std::memcpy(source, TripleAt(sourceOffset), sizeof source);
  std::memcpy(target, TripleAt(targetOffset), sizeof target);
  // With no popup, mode 1, the first item.
  const int32_t mode = p.popup ? TKGetControlValue(p.popup) : 1;
  const VFColorMatch match = VFComputeColorMatch(gCorrectionTab, WindowCtx().tabs.hslSubTabIndex, mode, source, target);
  // Equal colours, or a tab that matches nothing: no undo step.
  if (std::memcmp(source, target, sizeof source) != 0 && !match.Empty()) {
    // Push before and store after, so one undo step covers every change Apply makes.
    UndoBufferPush(gUndoBuffer, &gUISettings);
    Apply(match);
    UndoBufferStore(gUndoBuffer, &gUISettings);
  }
  VFUpdatePreview();
}

QVStatus MatchButtonHandler(TKEvent& e) {
  // Only control hits run the match; every other event passes on.
  if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
  MatchPressed(e.control);
  return kQVNoErr;
}

}  // namespace

// Lays the panel out from frame's top-left corner: the button across the top, the eyedropper at
// 108 px, source and target swatches 65 px square side by side from 24 px down, and the mode popup
// at 93 px. On success out gets the target swatch and frame moves 113 px down, to the popup's
// bottom. Example: a frame at top 0, left 0 puts the button at top 1, left 5, bottom 17, right
// 103.
QVStatus CreateMatchColorPanel(TKWindow* window, TKRect* frame, TKControl* parent, void* base, uint32_t sourceOffset,
                               uint32_t targetOffset, int32_t idNumber, TKControl** out) {
  if (out) *out = nullptr;
  if (!window || !frame) return kQVErrParam;
  const TKRect f = *frame;
  VFSampleRow* row = VFNewSampleRow(window);
  if (!row) return kQVErrMemory;

  // The button as current systems draw it: 3 px in on each side, 2 px higher.
  TKControl* button =
      TKNewPushButton(window, TKRect{f.top + 3 - 2, f.left + 2 + 3, f.top + 3 - 2 + 16, f.left + 2 + 104 - 3},
                      "Match Color", 0);
  if (!button) return kQVErrMemory;
  if (parent) TKEmbedControl(button, parent);
  TKSetControlID(button, TKControlID{kSigMatchButton, idNumber});
  TKSetControlFont(button, UIInterfaceFont(kUIFontControl));
  TKSetControlColorProc(button, VFControlColorProc);
  TKInstallControlHandler(button, MatchButtonHandler);

  TKRect eyeFrame = TKMakeRect(f.left + 108, f.top, 22, 22);
  // The eyedropper writes to targetOffset and is kept in the sample row, which both swatches are
  // also given.
  VFCreateEyedropperButton(window, &eyeFrame, parent, base, targetOffset, idNumber, nullptr, kEyedropperPicture,
                           kSampleCursor, false, true, nullptr, &row->eyedropper);
  VFAttachSampleRow(row->eyedropper, row);
  TKControl* source = VFCreateSwatchPane(window, TKMakeRect(f.left, f.top + 24, 65, 65), parent, true, false, false,
                                         true, true, sourceOffset, idNumber, row);
  TKControl* target = VFCreateSwatchPane(window, TKMakeRect(f.left + 65, f.top + 24, 65, 65), parent, true, false,
                                         true, true, false, targetOffset, idNumber, row);
  // Starts on the HSL modes menu; RebuildMatchColorPopup swaps it for each tab.
  TKControl* popup = TKNewPopupButton(window, TKMakeRect(f.left + 2, f.top + 93, 128, 20), "",
                                      VFColorMenu(kHSLModesMenu), 1);
  if (!row->eyedropper || !source || !target || !popup) return kQVErrMemory;
  if (parent) TKEmbedControl(popup, parent);
  TKSetControlID(popup, TKControlID{kSigModePopup, idNumber});
  TKSetControlFont(popup, VFControlFont());
  TKSetControlColorProc(popup, VFControlColorProc);

  VFFillColorHelpStrings();
  // A help text missing from the list leaves the control without a tag.
  QVIgnoreStatus(SetControlHelpTag(button, kVFHelpStringList, 8, 8));
  QVIgnoreStatus(SetControlHelpTag(row->eyedropper, kVFHelpStringList, 5, 6));
  QVIgnoreStatus(SetControlHelpTag(source, kVFHelpStringList, 9, 9));
  QVIgnoreStatus(SetControlHelpTag(target, kVFHelpStringList, 10, 10));
  QVIgnoreStatus(SetControlHelpTag(popup, kVFHelpStringList, 7, 7));
  // Kept so that SetMatchColorMode can find the panel again.
  WindowCtx().tabs.matchButton = button;
  if (out) *out = target;
  *frame = TKRectOffset(f, 0, 113);
  return kQVNoErr;
}

// When active and the menu differs, the popup gets the new menu, a maximum equal to its item count
// and its first item chosen; an unchanged menu keeps the current choice. All five parts then take
// the active state.
void RebuildMatchColorPopup(TKControl* anyPanelControl, bool active, int32_t menuID) {
  const PanelParts p = FindParts(anyPanelControl);
  if (!p.popup) return;
  if (active) {
    TKMenu* menu = VFColorMenu(menuID);
    if (menu && TKGetControlMenu(p.popup) != menu) {
      TKSetControlMenu(p.popup, menu);
      TKSetControlMaximum(p.popup, TKCountMenuItems(menu));
      TKSetControlValue(p.popup, 1);
    }
  }
  for (TKControl* c : {p.button, p.eyedropper, p.source, p.target, p.popup})
    if (c) TKSetControlActive(c, active);
  if (active) TKDrawControl(p.popup);
  // A help text missing from the list leaves the control without a tag.
  QVIgnoreStatus(SetControlHelpTag(p.popup, kVFHelpStringList, 7, 7));
}

// A tab outside the table, or with 0 there, makes the panel inactive, and the HSL tab uses its
// modes menu only on sub-tab 0. Example: tab 7 gives menu 167 and an active panel; tab 0 with
// sub-tab 2 gives 0 and an inactive one.
void SetMatchColorMode(int32_t correctionTab) {
  const WindowContext::CorrectionTabs& tabs = WindowCtx().tabs;
  if (!tabs.matchButton || !TKIsControlAlive(tabs.matchButton)) return;
  int32_t menuID = 0;
  if (correctionTab >= 0 && correctionTab < int32_t(sizeof kTabMenus / sizeof kTabMenus[0]))
    menuID = kTabMenus[correctionTab];
  if (correctionTab == 0 && tabs.hslSubTabIndex != 0) menuID = 0;
  RebuildMatchColorPopup(tabs.matchButton, menuID != 0, menuID);
}
