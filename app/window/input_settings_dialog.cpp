/*
 * Builds and runs the modal "Input Settings" dialog that edits an InputLinearization record. The
 * dialog has a type popup, black, white and gamma value sliders bound to a dialog-local
 * InputSettingsValues, and a soft clip box. Choosing a type applies that type's preset (ranges,
 * values, defaults and visibility) through the popup's control handler, which finds the dialog
 * through the popup's reference value. RunInputSettingsDialog builds the dialog, installs a
 * command handler that writes the record back only when white lies above black, calls the opened
 * hook, runs the loop and disposes the dialog. The InputSettingsDialog must stay in place while
 * the loop runs, because the popup and the handler point into it.
 */
#include "app/window/input_settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/value_slider.h"
#include "app/state/interface_colors.h"
#include "app/window/input_settings_dialog_internal.h"
#include "app/window/window_context.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_menu.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_window.h"

namespace {

constexpr uint32_t kCommandOK = QVFourCC("VLok");
constexpr uint32_t kCommandCancel = QVFourCC("VLn!");
constexpr int32_t kWindowWidth = 390, kWindowHeight = 250;

// Appended in order, so menu item n (counting from 1) is type n.
const char* const kTypeNames[6] = {
    "Levels", "Levels and Gamma", "Inverse Rec. 709", "Inverse Rec. 709 (Alternate)", "Log to Linear (Cineon)",
    "Logarithmic 12-bit Code",
};

// Each type's preset. A gamma of 0 keeps the slider's value.
struct Preset {
  int32_t blackMin, blackMax, black;
  int32_t whiteMin, whiteMax, white;
  bool gammaShown;
  double gamma;
  bool softClipShown;
};
const Preset kPresets[7] = {
    {0, 127, 0, 128, 255, 255, false, 0, false},       // 1, and any other type
    {0, 127, 0, 128, 255, 255, false, 0, false},       // 1 levels
    {0, 127, 0, 128, 255, 255, true, 1.0, false},      // 2 levels and power
    {0, 127, 0, 128, 255, 255, false, 2.2, false},     // 3 inverse Rec. 709
    {0, 127, 0, 128, 255, 255, false, 2.2, false},     // 4 the same
    {0, 1023, 95, 0, 1023, 685, true, 1.7, true},      // 5 log to linear
    {0, 4095, 64, 0, 4095, 4040, false, 0, false},     // 6 logarithmic 12-bit code
};

// Types outside 1 to 6, such as 0 or 7, fall back to row 0.
const Preset& PresetFor(int32_t type) { return kPresets[type >= 1 && type <= 6 ? type : 0]; }

// The slider's field value (in the field's own unit), held to the slider's range.
void SetSliderValue(const InputSettingsSlider& s, double value) {
  // The control's bounds and value are held in scaled units (×65536 for kVFScaled). Dividing by
  // scale turns them back into field units before clamping.
  const double lo = TKGetControlMinimum(s.slider) / s.scale, hi = TKGetControlMaximum(s.slider) / s.scale;
  VFSetFloatValue(s.slider, float(std::clamp(value, lo, hi)), false);
}

// A preset value is also what Option-click on the slider returns to.
void SetPresetValue(const InputSettingsSlider& s, double value) {
  // The default is stored as the rounded scaled integer: gamma 1.7 becomes lround(111411.2) =
  // 111411.
  VFSetDefaultValue(s.slider, uint32_t(int32_t(std::lround(value * s.scale))));
  SetSliderValue(s, value);
}

void SetRange(const InputSettingsSlider& s, int32_t minimum, int32_t maximum) {
  // The slider span and the typed span are set to the same limits.
  VFSetValueRange(s.slider, minimum, maximum, minimum, maximum);
}

// A value slider in row `row` on the field at `field` of the dialog's values.
InputSettingsSlider MakeSlider(InputSettingsDialog* d, int32_t row, const char* label, double minimum,
                               double maximum, uint32_t flags, int32_t* field) {
  // Rows are 35 px apart and 34 px high, starting at kInputSettingsFirstSliderTop.
  const int32_t top = kInputSettingsFirstSliderTop + 35 * row;
  TKRect frame{top, kInputSettingsSliderLeft, top + 34, kInputSettingsSliderRight};
  // field must point into d->values. The slider writes the value at this offset and reads its
  // default at the same offset in d->defaults.
  const uint32_t offset =
      uint32_t(reinterpret_cast<uint8_t*>(field) - reinterpret_cast<uint8_t*>(&d->values));
  InputSettingsSlider s;
  // There is no pane and no shared control list, so these sliders stay out of the main window's
  // settings controls. Their IDs are 1, 2 and 3.
  s.slider = VFCreateValueSlider(d->window, &frame, label, minimum, maximum, minimum, maximum, flags, nullptr,
                                 &d->values, offset, &d->defaults, row + 1, nullptr);
  if (const VFValueSlider* parts = VFGetValueSlider(s.slider)) {
    s.label = parts->label;
    s.readout = parts->readout;
    s.editField = parts->editField;
  }
  s.scale = (flags & kVFScaled) ? 65536.0 : 1.0;
  return s;
}

// The dialog a popup belongs to: the popup's reference value.
InputSettingsDialog* DialogOf(TKControl* popup) {
  // The reference value is set in InputSettingsDialogBuild; a null popup gives null.
  return popup ? reinterpret_cast<InputSettingsDialog*>(TKGetControlRefCon(popup)) : nullptr;
}

void ApplyPreset(InputSettingsDialog& d, int32_t type) {
  const Preset& p = PresetFor(type);
  // The ranges are set before the values so that SetPresetValue clamps to the new range. For
  // example, log to linear sets black 95 in 0 to 1023.
  SetRange(d.black, p.blackMin, p.blackMax);
  SetRange(d.white, p.whiteMin, p.whiteMax);
  SetPresetValue(d.black, p.black);
  SetPresetValue(d.white, p.white);
  // A preset gamma of 0 (types 0, 1 and 6) leaves the gamma slider untouched.
  if (p.gamma > 0) SetPresetValue(d.gamma, p.gamma);
  VFShowControlGroup(d.gamma.slider, p.gammaShown);
  TKSetControlVisible(d.softClip, p.softClipShown);
}

}  // namespace

void SetInputSettingsDialogOpenedHook(void (*hook)(InputSettingsDialog*)) {
  WindowCtx().hooks.inputSettingsOpened = hook;
}

// Example: a scaled gamma control holding 144179 reads as about 2.2.
double InputSettingsSliderValue(const InputSettingsSlider& s) { return TKGetControlValue(s.slider) / s.scale; }

void InputSettingsDialogBuild(InputSettingsDialog* d, const InputLinearization& record) {
  // Centred across the main display, a third of the free height down.
  TKRect screen = TKGetDisplayBounds(TKGetMainDisplay());
  // On a 1920×1080 display at the origin, left is 765 and top is 830 / 3 = 276.
  int32_t left = screen.left + (TKRectWidth(screen) - kWindowWidth) / 2;
  // The max keeps the top from going above the display's top when the window is taller than the
  // free space.
  int32_t top = screen.top + std::max(0, (TKRectHeight(screen) - kWindowHeight) / 3);
  TKWindow* w = TKCreateWindow(kTKWindowModal, TKMakeRect(left, top, kWindowWidth, kWindowHeight), "Input Settings");
  d->window = w;

  // The dialog owns this menu; InputSettingsDialogDispose frees it after the window.
  d->typeMenu = TKCreateMenu(kInputSettingsTypeMenuID, "");
  for (const char* name : kTypeNames) TKAppendMenuItem(d->typeMenu, name, 0);
  TKNewStaticText(w, TKRect{20, 20, 40, 155}, "Linearization Type:");
  d->typePopup = TKNewPopupButton(w, kInputSettingsTypePopupRect, "", d->typeMenu, 1);
  // Plain integers for the points, 16.16 fixed point for gamma; Tab walks
  // the three readouts as a ring.
  d->values = InputSettingsValues{};
  d->defaults = InputSettingsValues{};
  VFBeginTabChain();
  // These starting ranges last only until ApplyPreset at the end of the build replaces them.
  d->black = MakeSlider(d, 0, "Black Point", 0, 511, 0, &d->values.black);
  d->white = MakeSlider(d, 1, "White Point", 512, 1023, 0, &d->values.white);
  d->gamma = MakeSlider(d, 2, "Gamma", 0.1, 5.0, kVFScaled, &d->values.gamma);
  VFCloseTabChain();
  d->softClip = TKNewCheckBox(w, kInputSettingsSoftClipRect, "Soft Clip", 0);
  d->cancel = TKNewPushButton(w, kInputSettingsCancelRect, "Cancel", kCommandCancel);
  d->ok = TKNewPushButton(w, kInputSettingsOKRect, "OK", kCommandOK);
  TKSetDefaultButton(w, d->ok);
  TKSetCancelButton(w, d->cancel);
  // On the interface background, in the controls' colours; the buttons
  // take the control background.
  TKSetWindowContentColor(w, VFColor(kUIColorControlBackground));
  // Edit fields keep the toolkit's text field colours.
  TKControl* root = TKGetRootControl(w);
  // Only the root's direct children get the shared colour procedure.
  for (int32_t i = 0; i < TKCountChildren(root); ++i)
    if (TKGetControlKind(TKGetChild(root, i)) != kTKControlEditText)
      TKSetControlColorProc(TKGetChild(root, i), VFControlColorProc);

  TKControl* others[4] = {d->black.slider, d->white.slider, d->gamma.slider, d->softClip};
  const uint32_t tags[4] = {kInputSettingsBlackTag, kInputSettingsWhiteTag, kInputSettingsGammaTag,
                            kInputSettingsSoftClipTag};
  // The popup carries pointers to the other four controls, one property per tag.
  for (int i = 0; i < 4; ++i)
    TKSetControlProperty(d->typePopup, kInputSettingsCreator, tags[i], &others[i], sizeof others[i]);
  TKSetControlRefCon(d->typePopup, reinterpret_cast<intptr_t>(d));
  // Only hits on the menu part apply a preset, using the popup's current item as the type. The
  // event is still reported as not handled.
  TKInstallControlHandler(d->typePopup, [popup = d->typePopup](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventControlHit && e.part == kTKPartMenu)
      SetInputSettingsPreset(popup, TKGetControlValue(popup), TKGetControlValue(popup));
    return kQVErrNotHandled;
  });

  // The record's type (inactive: levels) with its preset first, then the record's values.
  const bool active = uint32_t(record.flags) & kInputLinearizationActive;
  // An inactive record starts at type 1 and its values are not loaded; an active record's type
  // below 1 is raised to 1.
  const int32_t type = active ? std::max(1, InputLinearizationType(record)) : 1;
  TKSetControlValue(d->typePopup, type);
  ApplyPreset(*d, type);
  // The record's values replace the preset's, clamped to the preset's ranges. A non-finite gamma
  // keeps the preset gamma.
  if (active) {
    SetSliderValue(d->black, record.black);
    SetSliderValue(d->white, record.white);
    if (std::isfinite(record.gamma)) SetSliderValue(d->gamma, record.gamma);
    TKSetControlValue(d->softClip, record.softClip ? 1 : 0);
  }
}

bool InputSettingsDialogRead(const InputSettingsDialog& d, InputLinearization* record) {
  // Commits a value still being typed, so the slider values below include it.
  VFCommitPendingEdit(true);
  const int32_t black = TKGetControlValue(d.black.slider), white = TKGetControlValue(d.white.slider);
  // A white point equal to or below the black point is refused, and nothing is written to the
  // record.
  if (white <= black) return false;
  const int32_t type = std::clamp(TKGetControlValue(d.typePopup), 1, 6);
  // flags is replaced whole: the active bit plus one bit for the type. Type 3, for example, sets
  // bit 2.
  record->flags = int32_t(kInputLinearizationActive | (1u << (type - 1)));
  record->black = uint32_t(black);
  record->white = uint32_t(white);
  // Type 1 leaves the record's gamma as it was; soft clip is written only for log to linear.
  if (type >= 2) record->gamma = float(InputSettingsSliderValue(d.gamma));
  if (type == kInputLinLogToLinear) record->softClip = TKGetControlValue(d.softClip) ? 1 : 0;
  return true;
}

void InputSettingsDialogDispose(InputSettingsDialog* d) {
  // A value still being typed goes with the window.
  const VFValueSlider* editing = VFGetValueSlider(ControlsCtx().bound.activeEditSlider);
  // A pending edit is committed with false, and only when the active edit slider belongs to this
  // window.
  if (d->window && editing && editing->window == d->window) VFCommitPendingEdit(false);
  TKDisposeWindow(d->window);
  TKDisposeMenu(d->typeMenu);
  *d = InputSettingsDialog{};
}

void SetInputSettingsPreset(TKControl* popup, int32_t value, int32_t type) {
  (void)value;
  InputSettingsDialog* d = DialogOf(popup);
  if (!d) return;
  // A typed value is committed before the preset replaces the slider values.
  VFCommitPendingEdit(true);
  ApplyPreset(*d, type);
}

QVStatus RunInputSettingsDialog(InputLinearization* record) {
  // A null record fails at once, before any window is made.
  if (!record) return kQVErrParam;
  InputSettingsDialog d;
  InputSettingsDialogBuild(&d, *record);
  TKInstallWindowHandler(d.window, [&d, record](TKEvent& e) -> QVStatus {
    if (e.kind != kTKEventCommand) return kQVErrNotHandled;
    if (e.command == kCommandCancel) {
      TKEndModal(d.window, 0);
      return kQVNoErr;
    }
    if (e.command != kCommandOK) return kQVErrNotHandled;
    // Working on a copy keeps every field that InputSettingsDialogRead does not set, and leaves
    // *record unchanged on a refusal.
    InputLinearization edited = *record;
    if (!InputSettingsDialogRead(d, &edited)) {
      TKBeep();  // the white point must lie above the black point
      return kQVNoErr;
    }
    *record = edited;
    TKEndModal(d.window, 1);
    return kQVNoErr;
  });
  // The hook sees the built dialog just before the modal loop starts.
  if (void (*opened)(InputSettingsDialog*) = WindowCtx().hooks.inputSettingsOpened) opened(&d);
  const int32_t result = TKRunModal(d.window);
  InputSettingsDialogDispose(&d);
  // Only the accepted OK path ends the loop with 1; any other result counts as cancelled.
  return result == 1 ? kQVNoErr : kQVErrCancelled;
}
