/*
 * Every link event enters SurfaceHandleInput, which offers the code to the current page's
 * definitions through SurfaceApplyControlDelta and passes what no definition takes to BuiltIn.
 * Edits made through controls are bracketed by BeforeEdit and AfterEdit, and AfterEdit only raises
 * reprocessWanted; SurfacePollTimer turns that flag into a picture update and also times out
 * button clicks. A click that times out re-enters SurfaceHandleInput as a synthesized single or
 * double click code. All state lives in S(), so helpers share it without passing it around, and
 * SurfaceInputReset puts it back to its starting values.
 */
#include "app/surfaces/surface_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/hue_wheel.h"
#include "app/controls/settings_sync.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/surfaces/surface_jog.h"
#include "app/surfaces/surface_lights.h"
#include "app/surfaces/surfaces_context.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/main_window.h"
#include "app/window/pane_selectors.h"
#include "app/window/window_context.h"
#include "core/settings_record.h"
#include "platform/ui/toolkit.h"


namespace {

// Ticks in a row with new changes that the poll timer defers before it reprocesses anyway.
constexpr int32_t kBurstLimit = 11;
// Item of the correction tab group whose check mark mirrors limiter_enable.
constexpr int32_t kLimiterTabItem = 8;
// Fraction of the pane width one unit of delta moves the split line, so a delta of 20 moves it
// 0.1.
constexpr double kWipeStep = 0.005;
// A toggle definition whose target is this offset flips the field directly instead of going
// through a control.
constexpr int32_t kLimiterEnableOffset = int32_t(offsetof(VL_SettingsStruct, limiter_enable));

SurfaceInputState& S() { return SurfacesCtx().input; }

uint32_t* WordAt(int32_t offset) {
  // Null for a negative, unaligned or out-of-record offset; for example, offset 6 fails the
  // multiple-of-4 test.
  if (offset < 0 || offset + 4 > kVLSettingsByteCount || offset % 4 != 0) return nullptr;
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&gUISettings) + offset);
}

TKControl* ControlAt(int32_t offset) {
  if (offset < 0 || offset >= kVLSettingsByteCount) return nullptr;
  // The table holds one control per 32-bit word, so the offset divided by 4 picks its slot; a dead
  // control is treated as absent.
  TKControl* c = ControlsCtx().bound.settingsControls[offset / 4];
  return c && TKIsControlAlive(c) ? c : nullptr;
}

// The word a check box or popup writes; null for any other control.
uint32_t* BoundWord(TKControl* control) {
  const uint32_t kind = TKGetControlID(control).signature;
  if (kind != kVFSigCheckBox && kind != kVFSigPopup) return nullptr;
  // The control's offset property points at the word in the settings record that it writes.
  return static_cast<uint32_t*>(VFGetPointerProperty(control, kVFPropOffset));
}

// An edit through a control: one undo step per control touched in a row,
// as the mouse makes them (the control holds the open step).
void BeforeEdit(TKControl* control) { UndoBufferBeginStep(gUndoBuffer, control, &gUISettings); }
void AfterEdit() {
  UndoBufferStore(gUndoBuffer, &gUISettings);
  // Only marks the change; SurfacePollTimer decides when the preview is actually rebuilt.
  S().reprocessWanted = 1;
}

// The three main-window image panes, right first; the last visible one.
TKControl* VisiblePane() {
  TKControl* chosen = nullptr;
  // Each later visible pane replaces an earlier one, so the layout pane wins over the other two
  // when all are shown.
  for (TKControl* pane : {gCurrentImagePane, GetViewPane(kPaneReferenceAnalysis), GetLayoutImagePane(1)})
    if (pane && TKIsControlAlive(pane) && TKIsControlVisible(pane)) chosen = pane;
  return chosen;
}

TKControl* SurfaceBar() {
  TKControl* pane = S().surfacePane;
  return pane ? ImagePaneGetLinkedControl(pane) : nullptr;
}

TKControl* PaneGroup(int32_t which) {
  const WindowContext& window = WindowCtx();
  // Left, right, settings: the analysis displays sit on the window's left,
  // the image views on its right.
  TKControl* const groups[3] = {window.panes.analysisTabs, window.panes.imageTabs, window.main.correctionTabs};
  // which indexes the array directly and must be 0, 1 or 2.
  return groups[which];
}

void StepTab(int32_t which, int32_t steps) {
  TKControl* group = PaneGroup(which);
  if (!group) return;
  // Computed in 64 bits so a huge step cannot overflow, then held to 0 through count-1; for
  // example, tab 2 plus 5 steps in a group of 4 gives 3, and an empty group gives 0.
  const int64_t index = std::max<int64_t>(std::min<int64_t>(int64_t(TabGroupGetCurrent(group)) + steps,
                                                            TabGroupGetCount(group) - 1), 0);
  TabGroupSelect(group, int32_t(index));
}

void ToggleTab(int32_t which) {
  TKControl* group = PaneGroup(which);
  if (!group) return;
  const int32_t current = TabGroupGetCurrent(group);
  // Away from the first tab it remembers where it was and goes to the first; on the first tab it
  // returns to the remembered one, held to the current count in case tabs were removed.
  if (current != 0) {
    S().lastTab[which] = current;
    TabGroupSelect(group, 0);
  } else {
    TabGroupSelect(group, std::max(std::min(S().lastTab[which], TabGroupGetCount(group) - 1), 0));
  }
}

void AdjustSlider(TKControl* target, int32_t delta, float scale) {
  VFValueSlider* record = VFGetValueSlider(target);
  if (!record || !record->slider) return;
  // Any pending text edit is committed before the slider value is read.
  VFCommitPendingEdit(true);
  TKControl* slider = record->slider;
  const int32_t value = TKGetControlValue(slider);
  const double range = double(TKGetControlMaximum(slider)) - double(TKGetControlMinimum(slider));
  // For example, delta 1, scale 1 and a range of 65536 give 54.61 plus 0.5, which truncates to 55;
  // delta -1 gives -54.11, which truncates to -54.
  const double step = double(delta) * double(scale) * 54.61333333333334 * range / 65536.0 + 0.5;
  if (!std::isfinite(step)) return;
  // Clamping before the add keeps the sum finite and well inside double range for the int32 clamp
  // below.
  const double next = double(value) + std::trunc(std::clamp(step, -4294967296.0, 4294967296.0));
  BeforeEdit(slider);
  // The slider holds the value to its range; the field takes what it shows.
  TKSetControlValue(slider, int32_t(std::clamp(next, -2147483648.0, 2147483647.0)));
  // The value is read back because the slider may have limited what was set, and the text and
  // field must match it.
  const int32_t held = TKGetControlValue(slider);
  VFUpdateValueText(slider, held);
  VFWriteControlValue(slider, held, false);
  AfterEdit();
}

void ToggleControl(const SurfaceControlDefinition& d, TKControl* target) {
  if (d.targetControl == kLimiterEnableOffset) {
    BeforeEdit(target);
    // Any non-zero value counts as on, so toggling always leaves 0 or 1.
    gUISettings.limiter_enable = gUISettings.limiter_enable ? 0 : 1;
    TabGroupSetItemCheck(WindowCtx().main.correctionTabs, kLimiterTabItem, int32_t(gUISettings.limiter_enable));
    AfterEdit();
    return;
  }
  if (!target) return;
  BeforeEdit(target);
  int32_t value = TKGetControlValue(target);
  // Values other than 0 and 1 are left unchanged, so a popup on a later item is rewritten as it
  // is.
  if (value == 0 || value == 1) value = 1 - value;
  TKSetControlValue(target, value);
  // The bound word stores 1 for any non-zero control value.
  if (uint32_t* word = BoundWord(target)) *word = value != 0 ? 1 : 0;
  EnableEnclosingTabs(target, 1, true);
  AfterEdit();
}

void SetControlValue(const SurfaceControlDefinition& d, TKControl* target) {
  if (!target) return;
  BeforeEdit(target);
  // scaleX carries the value to set; it is rounded, then narrowed to 16 bits.
  VFSetControlValue16(target, int16_t(SurfaceRound(d.scaleX)));
  if (uint32_t* word = BoundWord(target)) *word = TKGetControlValue(target) != 0 ? 1 : 0;
  EnableEnclosingTabs(target, 1, true);
  AfterEdit();
}

void WipeRightPane(int32_t delta) {
  TKControl* pane = gCurrentImagePane;
  // Does nothing unless the pane shows a split line.
  if (!pane || !ImagePaneGetSplitLineShown(pane)) return;
  float x1, y1, x2, y2;
  ImagePaneGetSplitLine(pane, &x1, &y1, &x2, &y2);
  const float move = float(double(delta) * kWipeStep);
  // Both ends move by the same amount and are clamped separately, so a slanted line can flatten
  // against an edge.
  ImagePaneSetSplitLine(pane, std::clamp(x1 + move, 0.0f, 1.0f), y1, std::clamp(x2 + move, 0.0f, 1.0f), y2);
  GetVisibleSplitLine(pane, &x1, &y1, &x2, &y2);
  // The mask is rebuilt from the visible line, not from the stored line just set.
  BuildSplitViewMask(gSplitMaskGWorld, x1, y1, x2, y2);
  S().reprocessWanted = 1;
}

void UseSlot(int32_t slot, bool store) {
  // store true saves into the slot and false recalls it; only a success updates the last-used
  // slot.
  if (SavedSettingsSlot(slot, store)) gLastSavedSettingsSlot = slot;
  else TKBeep();
}

// The reset path of a definition: its target fields go back to their defaults.
void ResetTargets(const SurfaceControlDefinition& d) {
  uint32_t* word1 = WordAt(d.target1);
  uint32_t* word2 = WordAt(d.target2);
  // A definition with neither target on an aligned word leaves everything unchanged.
  if (!word1 && !word2) return;
  auto defaults = std::make_unique<VL_SettingsStruct>();
  // Defaults are built in a zeroed record, so only the two target words are copied back into the
  // working settings.
  std::memset(defaults.get(), 0, sizeof *defaults);
  VL_SetDefaultControlValues(defaults.get(), kVLMaskAll);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(defaults.get());
  if (word1) std::memcpy(word1, base + d.target1, 4);
  if (word2) std::memcpy(word2, base + d.target2, 4);
  // The working record has changed underneath the controls, so every control is synchronised from
  // it.
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, kVFSyncApply);
  S().reprocessWanted = 1;
}

// The whole correction back to its defaults, undoably.
void ResetCorrection() {
  VFCommitPendingEdit(true);
  // The pre-reset state is pushed first so one undo brings the whole correction back.
  UndoBufferPush(gUndoBuffer, &gUISettings);
  // The old values are kept so the sync can compare against what the controls showed.
  auto previous = std::make_unique<VL_SettingsStruct>(gUISettings);
  VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, previous.get(), kVFSyncApply);
  VFUpdatePreview();
  UndoBufferStore(gUndoBuffer, &gUISettings);
}

void CloseResetWindow() {
  // When no timer is installed only the flags are cleared.
  if (S().resetWindowTimer) TKRemoveTimer(S().resetWindowTimer);
  S().resetWindowTimer = nullptr;
  S().resetWindowOpen = 0;
}

void ResetButton(int32_t value) {
  // Value 0 is the press: light 7 is lit and resetHeld set while the button is down.
  SurfaceSetLight(7, value == 0);
  S().resetHeld = value == 0;
  // A press while the window from an earlier event is still open resets everything and closes the
  // window.
  if (S().resetHeld && S().resetWindowOpen) {
    ResetCorrection();
    CloseResetWindow();
    return;
  }
  // The window runs from the first press: later events while it is open
  // keep its one timer.
  if (S().resetWindowOpen) return;
  S().resetWindowOpen = 1;
  // The timer's callback only closes the window, so without a second press within the window
  // nothing is reset.
  S().resetWindowTimer = TKInstallTimer(kSurfaceResetWindowSeconds, 0, [](TKTimer*) { SurfaceResetWindowTimer(); });
}

// The single and double click codes of a button; false for other codes.
bool ClickCodes(int32_t code, int32_t* single, int32_t* dbl) {
  // For example, the third navigation button, kSurfaceButtonN1 plus 2, gives single 515 and double
  // 523.
  if (code >= kSurfaceButtonN1 && code <= kSurfaceButtonN8) {
    *single = 513 + code - kSurfaceButtonN1, *dbl = 521 + code - kSurfaceButtonN1;
  } else if (code >= kSurfaceEncoderButtonN1 && code < kSurfaceButtonN1) {
    *single = 529 + code - kSurfaceEncoderButtonN1, *dbl = 535 + code - kSurfaceEncoderButtonN1;
  } else if (code >= kSurfaceButtonSB1 && code <= kSurfaceButtonSR3) {
    *single = 541 + code - kSurfaceButtonSB1, *dbl = 547 + code - kSurfaceButtonSB1;
  } else {
    return false;
  }
  return true;
}

// Delivers the pending click as a single or double click and forgets it.
void ResolveClick() {
  // Two or more counted releases make a double click.
  const int32_t code = S().clickCount < 2 ? S().singleCode : S().doubleCode;
  S().pendingCode = -1;
  // Cleared before re-entering SurfaceHandleInput so the synthesized code meets no pending click.
  S().clickCount = S().clickTicks = S().singleCode = S().doubleCode = 0;
  SurfaceHandleInput(int16_t(code), 0);
}

void CountClick(int32_t code) {
  int32_t single = 0, dbl = 0;
  if (!ClickCodes(code, &single, &dbl)) return;
  // A release of a different button settles the earlier button's click before counting starts over
  // for this one.
  if (S().pendingCode != code) {
    if (S().pendingCode >= 0) ResolveClick();
    S().pendingCode = code;
    // clickTicks restarts only for a new button, so repeated releases of the same button share one
    // timeout.
    S().clickCount = S().clickTicks = 0;
    S().singleCode = single;
    S().doubleCode = dbl;
  }
  ++S().clickCount;
}

void Reprocess() {
  VFUpdatePreview();
  S().updatePending = 0;
  // Clears the burst so the next change starts a fresh count of deferred ticks.
  S().burstCount = S().quietTicks = 0;
}

void BuiltIn(int32_t code, int32_t value) {
  if (code == kSurfaceButtonMStop || code == kSurfaceButtonMPlay) {
    TKControl* bar = SurfaceBar();
    // With no visible pane there is no transport to act on.
    if (value == 1 && bar && TransportIsPlaying(bar) == (code == kSurfaceButtonMStop)) TransportTogglePlay(bar);
  } else if ((code >= kSurfaceButtonMF1 && code < kSurfaceButtonMF1 + 6) || code == kSurfaceButtonMF7 ||
             code == kSurfaceButtonMF8) {
    if (value != 1) return;
    const int32_t slot = code >= kSurfaceButtonMF7 ? 7 + code - kSurfaceButtonMF7 : 1 + code - kSurfaceButtonMF1;
    // With shift on the slot is stored, otherwise recalled; a success also turns shift off and
    // relights the slot lights.
    if (SavedSettingsSlot(slot, S().shift != 0)) {
      S().currentSlot = slot;
      S().shift = 0;
      gLastSavedSettingsSlot = slot;
      SurfaceSetSlotLEDs(int16_t(slot), 0);
    } else {
      TKBeep();
    }
  } else if (code == kSurfaceWheel) {
    // Jog frames are only collected while no transport is playing.
    if (TransportPlayingCount() == 0) SurfaceJogAdd(S().surfacePane, value);
  } else if (code == kSurfaceRing) {
    // While the rapid preview's movie is up the ring shuttles the movie, a
    // tenth of the clip's speed a step; otherwise the clip.
    const int32_t speed = SurfaceShuttleSpeedAt(value);
    if (ViewsCtx().transport.previewPlaying && RPMovieExists())
      RPSetRate(speed * 0.1);
    else
      S().shuttleSpeed = speed;
  } else if (code == kSurfaceShift) {
    if (value != 1) return;
    S().shift = !S().shift;
    SurfaceSetSlotLEDs(int16_t(S().currentSlot), S().shift);
  } else if (code >= kSurfaceButtonMP1 && code <= kSurfaceButtonMP8) {
    if (value == 1) SurfaceSetBankLEDs(int16_t(code - kSurfaceButtonMP1 + 1));
  } else if (code >= kSurfacePageS1 && code <= kSurfacePageS7) {
    // Page buttons act on value 0, the release, unlike the value-1 function and bank buttons.
    if (value == 0) SurfaceShowPageHeader(code - kSurfacePageS1 + 1);
  } else if (code == kSurfacePageS8) {
    ResetButton(value);
  } else if ((code >= kSurfaceButtonSB1 && code <= kSurfaceButtonSR3) ||
             (code >= kSurfaceEncoderButtonN1 && code <= kSurfaceButtonN8)) {
    // Only value 0 is counted, so each release adds one click.
    if (value == 0) CountClick(code);
  }
}

}  // namespace

bool SurfaceApplyControlDelta(const SurfaceControlDefinition* first, int32_t count, int16_t code, int32_t delta) {
  const SurfaceControlDefinition* found = nullptr;
  // Only the first definition with the code is used.
  for (int32_t i = 0; first && i < count && !found; ++i)
    if (first[i].controlID == code) found = &first[i];
  if (!found) return false;
  const SurfaceControlDefinition& d = *found;
  TKControl* target = ControlAt(d.targetControl);
  // A zero delta marks a button event; actions that need a press skip knob and trackball turns.
  const bool button = delta == 0;
  // While the reset button is down, or the Shift key is held, any matched control resets its
  // targets instead of acting.
  if (S().resetHeld || (TKGetModifiers() & kTKModShift)) {
    ResetTargets(d);
  } else {
    switch (d.action) {
      case kSurfaceActionAdjustSlider:
        if (target) AdjustSlider(target, delta, d.scaleX);
        break;
      case kSurfaceActionAdjustHueOffset:
        if (target) {
          BeforeEdit(target);
          // Fractions of a step count, as the trackballs of the other panel give them.
          HueWheelNudge(target, float(delta) * d.scaleX, float(delta) * d.scaleY, false);
          AfterEdit();
        }
        break;
      case kSurfaceActionAdjustHueAngle:
        if (target) {
          BeforeEdit(target);
          HueWheelRotate(target, float(delta) * d.scaleX, true);
          AfterEdit();
        }
        break;
      case kSurfaceActionSelectLeftPane:
      case kSurfaceActionSelectRightPane:
      case kSurfaceActionSelectSettingsPane:
        StepTab(d.action - kSurfaceActionSelectLeftPane, SurfaceRound(float(delta) * d.scaleX));
        break;
      case kSurfaceActionToggleLeftPane:
      case kSurfaceActionToggleRightPane:
      case kSurfaceActionToggleSettingsPane:
        if (button) ToggleTab(d.action - kSurfaceActionToggleLeftPane);
        break;
      case kSurfaceActionWipeRightPane: WipeRightPane(delta); break;
      case kSurfaceActionSaveSettings:
      case kSurfaceActionRestoreSettings:
        if (button) UseSlot(SurfaceRound(d.scaleX), d.action == kSurfaceActionSaveSettings);
        break;
      case kSurfaceActionToggleControl:
        if (button) ToggleControl(d, target);
        break;
      case kSurfaceActionSetControlValue:
        if (button) SetControlValue(d, target);
        break;
      default: break;  // none, wipe_left_pane and the compare actions do nothing
    }
  }
  // Sends the lights of every control in the list, not just this one.
  if (d.updateLEDs) SurfaceSendControlValues(first, count);
  // True even when the target is missing or the action did nothing, so the built-in handling never
  // runs for a defined code.
  return true;
}

void SurfaceHandleInput(int16_t code, int32_t value) {
  if (code == kSurfaceAnnounceID && value == 1) S().ready = 1;
  // The pane is refreshed on every event, even before the surface has announced itself.
  S().surfacePane = VisiblePane();
  if (!S().ready) return;
  if (SurfaceControlDefinition* page = SurfacePageControls(SurfacesCtx().definitions.currentPage))
    if (SurfaceApplyControlDelta(page, kSurfaceControlsPerPage, code, value)) return;
  // Codes above kSurfaceButtonN8 that no definition takes are dropped.
  if (code <= kSurfaceButtonN8) BuiltIn(code, value);
}

void SurfaceInputCallbackProc(int16_t code, int32_t value, int32_t) { SurfaceHandleInput(code, value); }

void SurfaceSelectSlot(int16_t slot, uint8_t shift) {
  S().currentSlot = slot;
  S().shift = shift;
  SurfaceSetSlotLEDs(slot, shift);
  // The page's lights are resent so restore-settings lights follow the new slot.
  SurfaceRefreshPage();
}

void SurfacePollTimer() {
  bool run = false;
  // For example, a single change on tick 1 defers, and tick 2 with no new change runs it; changes
  // on ticks 1 to 11 defer the first ten and run on the eleventh.
  if (S().reprocessWanted) {
    S().updatePending = 1;
    S().quietTicks = 0;
    S().reprocessWanted = 0;
    ++S().burstCount;
    if (S().burstCount < kBurstLimit) S().quietTicks = 1;
    else run = true;
  } else if (S().updatePending) {
    run = true;
  }
  if (run) Reprocess();
  // At 15 ticks with no new button the pending click is delivered.
  if (S().pendingCode >= 0 && ++S().clickTicks >= kSurfaceClickTicks) ResolveClick();
}

void SurfaceShuttleTimer() {
  // Lights transport light 2 alone when the tick reports that the clip was moved.
  if (SurfaceShuttleTick(S().surfacePane, S().shuttleSpeed)) SurfaceSetTransportLEDs(2);
}

void SurfaceResetWindowTimer() {
  // The timer is one-shot: it is gone once it has run.
  S().resetWindowTimer = nullptr;
  S().resetWindowOpen = 0;
}

void SurfaceInputReset() {
  // The timer is removed before the state is overwritten, since the overwrite drops its pointer.
  CloseResetWindow();
  S() = SurfaceInputState{};
}
