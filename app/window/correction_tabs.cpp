/*
 * Shared helpers for the correction tab builders. They make slider rows from the settings range
 * table, create correction sliders bound to gUISettings and gUIDefaultSettings, size and create
 * the Reset and section buttons that carry a section mask property, read that mask back, and act
 * as the tab groups' enable and popup procedures. Every slider takes
 * WindowCtx().tabs.nextValueControlID and advances it, so creation order decides the IDs.
 * VFSetResetButtonMetrics has to run before VFCreateResetButton for the buttons to get their
 * text-based width.
 */
#include "app/window/correction_tabs.h"

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/focus_text.h"
#include "app/state/interface_colors.h"
#include "app/state/view_state.h"
#include "app/window/window_context.h"
#include "core/settings_ranges.h"
#include "platform/ui/toolkit.h"

VFSliderRow VFTableSliderRow(const char* label, uint32_t at, uint32_t tableOffset) {
  const VLSettingsFieldRange* r = VL_FindSettingsFieldRange(tableOffset);
  // A tableOffset with no range entry gives a row whose four spans are all zero.
  if (r == nullptr) return VFSliderRow{label, at, 0.0, 0.0, 0.0, 0.0};
  return VFSliderRow{label, at, r->sliderMin, r->sliderMax, r->min, r->max};
}

VFSliderRow VFSaturationSliderRow(const char* label, uint32_t at, uint32_t tableOffset) {
  VFSliderRow row = VFTableSliderRow(label, at, tableOffset);
  // Only the typed span is widened; the slider span and the held limits stay as the table gives
  // them.
  row.typedMin = -1000.0;
  row.typedMax = 1000.0;
  return row;
}

TKControl* VFCreateCorrectionSlider(TKWindow* window, TKRect* frame, const char* label, const VFSliderRow& row,
                                    TKControl* pane, uint32_t offset) {
  // Each call takes the current control number, advances it, and registers the slider in the
  // shared settings control list.
  return VFCreateValueSlider(window, frame, label, row.min, row.max, row.typedMin, row.typedMax, kVFCorrectionSlider,
                             pane, &gUISettings, offset, &gUIDefaultSettings, WindowCtx().tabs.nextValueControlID++,
                             ControlsCtx().bound.settingsControls);
}

void VFSetResetButtonMetrics() {
  VFResetButtonMetrics& m = WindowCtx().tabs.resetButton;
  // Sizing from "Load..." gives Reset, Load... and Save... one common width.
  m.width = QVGetThemeTextWidth("Load...", 0) + 20;
  m.height = 17;
  m.margin = 12;
}

namespace {

// Reset buttons sit on the panel fill.
QVStatus ResetButtonColor(TKControl*, int32_t message, TKColor* color) {
  // Only the background colour is answered; every other colour message is left to the toolkit.
  if (message != kTKColorBackground) return kQVErrNotHandled;
  *color = VFColor(kUIColorControlBackground);
  return kQVNoErr;
}

}  // namespace

TKControl* VFCreateResetButton(TKWindow* window, TKControl* pane, const TKRect& corner, VLSettingsSectionMask mask) {
  const VFResetButtonMetrics& m = WindowCtx().tabs.resetButton;
  // Example: corner bottom 400, right 600, with metrics width 60, height 17 and margin 12, gives
  // top 371, left 528, bottom 388, right 588.
  const TKRect frame{corner.bottom - m.margin - m.height, corner.right - m.margin - m.width, corner.bottom - m.margin,
                     corner.right - m.margin};
  TKControl* button = TKNewPushButton(window, frame, "Reset", kVFCommandReset);
  if (!button) return nullptr;
  TKSetControlFont(button, VFControlFont());
  // The mask is stored as raw bytes; VFGetButtonSectionMask reads it back and checks the size.
  TKSetControlProperty(button, kVFCreatorControls, kVFPropertySectionMask, &mask, sizeof mask);
  TKSetControlColorProc(button, ResetButtonColor);
  // Without a pane the button stays directly in the window.
  if (pane) TKEmbedControl(button, pane);
  return button;
}

TKControl* VFCreateSectionButton(TKWindow* window, TKControl* pane, const TKRect& frame, const char* title,
                                 uint32_t command, VLSettingsSectionMask mask) {
  TKControl* button = TKNewPushButton(window, frame, title, command);
  if (!button) return nullptr;
  TKSetControlFont(button, VFControlFont());
  TKSetControlProperty(button, kVFCreatorControls, kVFPropertySectionMask, &mask, sizeof mask);
  // Unlike the Reset buttons, section buttons get a control ID made from their command.
  TKSetControlID(button, TKControlID{kVFCreatorControls, int32_t(command)});
  TKSetControlColorProc(button, VFControlColorProc);
  if (pane) TKEmbedControl(button, pane);
  return button;
}

bool VFGetButtonSectionMask(TKControl* button, VLSettingsSectionMask* mask) {
  uint32_t size = 0;
  VLSettingsSectionMask value = 0;
  // A null button, a failed read or a size mismatch returns false and leaves *mask untouched.
  if (!button || TKGetControlProperty(button, kVFCreatorControls, kVFPropertySectionMask, &value, sizeof value, &size) != kQVNoErr ||
      size != sizeof value)
    return false;
  *mask = value;
  return true;
}

// The item and value are ignored; any enable change refreshes the preview.
void CorrectionTabEnableProc(int32_t, int32_t) { VFUpdatePreview(); }

int32_t CorrectionPopupChangeProc(TKControl* popup, int32_t, int32_t newValue, bool) {
  // Returns newValue unchanged, so the popup keeps the choice that was made.
  EnableEnclosingTabs(popup, 1, true);
  return newValue;
}
