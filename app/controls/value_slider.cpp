/*
 * Builds value sliders, each bound to a four-byte field at an offset of a record and made of a
 * label, a toolkit slider and, unless kVFNoEditField is set, a readout pane with a hidden edit
 * field in the same place, all sharing one record. Thumb moves, clicks beside the thumb, wheel
 * notches, Option-click resets and typed values each set the slider's value and write it to the
 * field through VFWriteControlValue. Undo steps open only when that record is the working
 * correction. Typing runs through a handler installed once per window: VFBeginEditing swaps the
 * readout for the field, and VFEndEditing swaps back and applies or drops the text. Tab walks the
 * readouts linked between VFBeginTabChain and VFCloseTabChain.
 */
#include "app/controls/value_slider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/controls/bound_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/controls_context.h"
#include "app/controls/labels.h"
#include "app/state/command_ids.h"
#include "app/state/focus_text.h"
#include "app/state/interface_colors.h"
#include "app/state/service_hooks.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "core/processing_tables.h"
#include "platform/ui/toolkit.h"

namespace {

// Each slider takes this much height; VFCreateValueSlider moves the caller's frame down by it.
constexpr int32_t kRowHeight = 35;
constexpr int32_t kThumbSide = 16;  // the toolkit's slider thumb
constexpr int32_t kTrackInset = 6;
// The part code the readout's hit test reports for every point.
constexpr int16_t kPartReadout = 3;
// Marks a window's root control once its edit handler is installed, so the handler is installed
// only once.
constexpr uint32_t kPropWindowHandler = QVFourCC("ekhd");
// One wheel notch moves one 1,200th of a scaled slider's range.
constexpr double kWheelStep = 54.61333333333334;

// Reads the modifiers at the time of the call, not those of the event being handled.
bool OptionDown() { return (TKGetModifiers() & kTKModOption) != 0; }

// Scaled fields hold 16.16 fixed-point numbers, so their control values are the shown value times
// 65536.
double ScaleOf(const VFValueSlider* record) { return (record->flags & kVFScaled) ? 65536.0 : 1.0; }

// The Option-click value: the field's default as a control value.
int32_t DefaultValue(const VFValueSlider* record) {
  uint32_t bits = 0;
  // A slider without a stored default reads it as 0.
  QVIgnoreStatus(TKGetControlProperty(record->slider, kVFCreator, kVFPropDefault, &bits, sizeof bits, nullptr));
  return VFControlValueForField(record, bits);
}

// Whether the slider edits the working correction: only then does an edit
// open undo steps and reprocess the picture (a dialog's slider bound to a
// record of its own, such as the preferences, does neither).
bool EditsWorkingRecord(TKControl* slider) { return VFGetPointerProperty(slider, kVFPropBase) == &gUISettings; }

// Undo steps around an edit of the working correction.
void PushUndo(TKControl* slider) {
  if (EditsWorkingRecord(slider)) UndoBufferPush(gUndoBuffer, &gUISettings);
}
void StoreUndo(TKControl* slider) {
  if (EditsWorkingRecord(slider)) UndoBufferStore(gUndoBuffer, &gUISettings);
}
// A drag or a run of wheel notches: the slider's step stays open while it
// alone is edited, so the run is one undo step.
void BeginStep(TKControl* slider) {
  if (EditsWorkingRecord(slider)) UndoBufferBeginStep(gUndoBuffer, slider, &gUISettings);
}

// The write of a slider move: while clips play only the tables follow, so
// that the next frame shows the change.
void WriteMove(TKControl* slider, int32_t value) {
  // Sliders bound to another record only store the value.
  if (!EditsWorkingRecord(slider)) {
    VFWriteControlValue(slider, value, false);
  } else if (UIHooks().playingTransports() > 0) {
    VFWriteControlValue(slider, value, false);
    // Tables that cannot be built keep the last ones; the next change tries again.
    QVIgnoreStatus(VL_UpdateProcessingTables(&gUISettings));
  } else {
    VFWriteControlValue(slider, value, true);
  }
}

// Works out where the thumb is drawn from its value: the value's fraction of the range times the
// free width. Example: a 216-pixel slider leaves 200 free, so value 25 of 0 to 100 puts the thumb
// 50 pixels from the left. An empty range puts it at the left.
TKRect ThumbRect(TKControl* slider) {
  const TKRect b = TKGetControlBounds(slider);
  const int32_t span = std::max(1, TKRectWidth(b) - kThumbSide);
  const double range = double(TKGetControlMaximum(slider)) - TKGetControlMinimum(slider);
  const double t = range > 0 ? (double(TKGetControlValue(slider)) - TKGetControlMinimum(slider)) / range : 0.0;
  const int32_t left = b.left + int32_t(std::lround(t * span));
  return TKRect{b.top, left, b.bottom, left + kThumbSide};
}

// Scaled sliders move by a share of their range. Example: a 0 to 100 slider holds 0 to 6553600, so
// one notch adds trunc(5461.33 + 0.5) = 5461, about 0.08.
void ApplyWheel(VFValueSlider* record, double wheel) {
  TKControl* slider = record->slider;
  const int32_t lo = TKGetControlMinimum(slider), hi = TKGetControlMaximum(slider);
  double delta;
  if (record->flags & kVFScaled) {
    delta = std::trunc(wheel * kWheelStep * (double(hi) - lo) / 65536.0 + 0.5);
  } else {
    // Three lines make a step; single notches add up to one.
    ControlsContext::Sliders& sliders = ControlsCtx().sliders;
    // The remainder is dropped when another slider is turned or the direction reverses. Example:
    // single notches give 0, 0, then 1 with nothing left; a turn of 7 moves 2 and keeps 1; -4
    // moves -1 and keeps -1.
    if (sliders.wheelSlider != record || (sliders.wheelPending < 0) != (wheel < 0)) sliders.wheelPending = 0;
    sliders.wheelSlider = record;
    sliders.wheelPending += wheel;
    delta = std::trunc(sliders.wheelPending / 3);
    sliders.wheelPending -= delta * 3;
  }
  // Clamped to the slider's range, so notches past an end are used up without moving it.
  const int32_t value = int32_t(std::clamp(double(TKGetControlValue(slider)) + delta, double(lo), double(hi)));
  TKSetControlValue(slider, value);
  // The notches of one turn come one by one: like the steps of a drag, a
  // run of them on one slider makes one undo step.
  BeginStep(slider);
  VFUpdateValueText(slider, value);
  // Unlike a drag, a wheel edit of the working record always reprocesses, even during playback.
  VFWriteControlValue(slider, value, EditsWorkingRecord(slider));
  StoreUndo(slider);
}

QVStatus SliderHandler(TKEvent& e) {
  TKControl* slider = e.control;
  VFValueSlider* record = VFGetValueSlider(slider);
  // The label, readout and edit field share this record, so only the slider itself is handled
  // here.
  if (!record || record->slider != slider) return kQVErrNotHandled;
  switch (e.kind) {
    case kTKEventMouseDown: {
      if (!TKIsControlEnabled(slider) || e.button != kTKButtonLeft) return kQVErrNotHandled;
      const TKRect thumb = ThumbRect(slider);
      // On the thumb, only an Option-click is taken, and it resets to the default. Elsewhere the
      // click point is kept for VFSliderActionProc, which jumps to it.
      if (e.where.x >= thumb.left && e.where.x < thumb.right) {
        if (!(e.modifiers & kTKModOption)) return kQVErrNotHandled;  // the toolkit tracks the thumb
        VFSliderActionProc(slider, kTKPartThumb);
        return kQVNoErr;
      }
      ControlsCtx().sliders.trackPoint = e.where;
      VFSliderActionProc(slider, e.where.x < thumb.left ? kTKPartPageUp : kTKPartPageDown);
      return kQVNoErr;
    }
    // During a drag the value is written at each change, unless kVFNoLiveTracking defers the write
    // to the release handled below.
    case kTKEventValueChanged:
      if (e.part == kTKPartThumb && !(record->flags & kVFNoLiveTracking)) VFSliderActionProc(slider, kTKPartThumb);
      return kQVNoErr;
    case kTKEventControlHit:
      if (e.part == kTKPartThumb && (record->flags & kVFNoLiveTracking)) VFSliderActionProc(slider, kTKPartThumb);
      return kQVNoErr;
    default: return kQVErrNotHandled;
  }
}

// Shows the bound field itself rather than the slider's value. A disabled readout, or a slider
// without a base or offset, draws only its background.
void DrawReadout(TKControl* readout, TKContext* ctx) {
  const TKRect r = TKGetControlBounds(readout);
  TKSetFillColor(ctx, VFColor(kUIColorControlBackground));
  TKFillRect(ctx, r);
  VFValueSlider* record = VFGetValueSlider(readout);
  if (!record || !TKIsControlEnabled(readout)) return;
  const int32_t offset = VFGetInt32Property(record->slider, kVFPropOffset, -1);
  auto* base = static_cast<const uint8_t*>(VFGetPointerProperty(record->slider, kVFPropBase));
  if (!base || offset < 0) return;
  uint32_t bits;
  std::memcpy(&bits, base + offset, 4);
  char text[201];
  // The float flag wins over kVFScaled. Example: a field holding 98304 shows 1.50 when scaled and
  // 98304 otherwise.
  if (record->flags & kVFFloatField) {
    float value;
    std::memcpy(&value, &bits, 4);
    std::snprintf(text, sizeof text, "%1.2f", double(value));
  } else if (record->flags & kVFScaled) {
    std::snprintf(text, sizeof text, "%1.2f", int32_t(bits) / 65536.0);
  } else {
    std::snprintf(text, sizeof text, "%ld", long(int32_t(bits)));
  }
  const bool active = TKIsControlActive(readout);
  const TKColor color = VFColor(active ? kUIColorReadoutTextActive : kUIColorReadoutTextInactive);
  const TKFont font = VFControlFont();
  const TKTextMetrics m = TKMeasureText(font, text);
  const double baseline = r.top + (TKRectHeight(r) + m.ascent - m.descent) / 2.0;
  TKSetFillColor(ctx, color);
  TKDrawText(ctx, font, text, r.left + 1, baseline, kTKAlignLeft);
  TKSetStrokeColor(ctx, color);
  TKSetLineWidth(ctx, 1);
  // The text is underlined across its measured width, 1.5 pixels below the baseline.
  TKDrawLine(ctx, r.left + 1, baseline + 1.5, r.left + 1 + m.width, baseline + 1.5);
}

QVStatus ReadoutHandler(TKEvent& e) {
  TKControl* readout = e.control;
  VFValueSlider* record = VFGetValueSlider(readout);
  if (!record || record->readout != readout) return kQVErrNotHandled;
  // A plain click commits any other field being typed and opens this one. An Option-click instead
  // resets the slider to its default as one undo step.
  if (e.kind == kTKEventControlHit) {
    VFCommitPendingEdit(true);
    if (!(e.modifiers & kTKModOption)) {
      VFBeginEditing(readout);
      return kQVNoErr;
    }
    const int32_t value = DefaultValue(record);
    TKSetControlValue(record->slider, value);
    BeginStep(record->slider);
    VFUpdateValueText(record->slider, value);
    VFWriteControlValue(record->slider, value, EditsWorkingRecord(record->slider));
    StoreUndo(record->slider);
    return kQVNoErr;
  }
  if (e.kind == kTKEventMouseWheel && e.wheelY != 0) {
    VFCommitPendingEdit(true);
    ApplyWheel(record, e.wheelY);
    return kQVNoErr;
  }
  return kQVErrNotHandled;
}

bool Walkable(TKControl* readout) { return TKIsControlVisible(readout) && TKIsControlEnabled(readout); }

// Tab and Shift-Tab: the next or previous visible, enabled readout of the chain.
void TabToNext(bool backwards) {
  // The edit is committed before moving. from is read first because ending the edit clears
  // activeEditSlider.
  TKControl* from = ControlsCtx().bound.activeEditSlider;
  VFEndEditing(from, true);
  const uint32_t tag = backwards ? kVFPropPrev : kVFPropNext;
  TKControl* at = from;
  // The step limit ends the walk in a closed ring where no readout can be walked to. An unlinked
  // end stops the walk with no field open.
  for (int steps = 0; steps <= kVLSettingsWordCount; ++steps) {
    at = static_cast<TKControl*>(VFGetPointerProperty(at, tag));
    if (!at) return;
    if (Walkable(at)) {
      VFBeginEditing(at);
      return;
    }
  }
}

// Window-level key handling applies only while a field is open: Tab moves along the chain, Return
// and Enter commit, and Escape drops the text.
QVStatus EditKeyHandler(TKEvent& e) {
  const ControlsContext::Bound& editing = ControlsCtx().bound;
  switch (e.kind) {
    case kTKEventKeyDown:
      if (!editing.editFieldOpen) return kQVErrNotHandled;
      switch (e.charCode) {
        case kTKKeyTab: TabToNext((e.modifiers & kTKModShift) != 0); return kQVNoErr;
        case kTKKeyReturn:
        case kTKKeyEnter: VFEndEditing(editing.activeEditSlider, true); return kQVNoErr;
        case kTKKeyEscape: VFEndEditing(editing.activeEditSlider, false); return kQVNoErr;
        default: return kQVErrNotHandled;
      }
    // A wheel turn while typing commits the text, then moves the slider of the field that was
    // open.
    case kTKEventMouseWheel: {
      if (!editing.editFieldOpen || e.wheelY == 0) return kQVErrNotHandled;
      VFValueSlider* record = VFGetValueSlider(editing.activeEditSlider);
      if (!record) return kQVErrNotHandled;
      VFCommitPendingEdit(true);
      ApplyWheel(record, e.wheelY);
      return kQVNoErr;
    }
    case kTKEventContextClick: return HandleControlContextClick(e.control, e.where);
    case kTKEventCommand:
      // Every command applies the value being typed first; Undo and Redo
      // drop it, as they replace the whole record.
      if (editing.editFieldOpen) VFCommitPendingEdit(e.command != kUICommandUndo && e.command != kUICommandRedo);
      return kQVErrNotHandled;
    // A click on empty window space or on a label commits the field, and the event is still passed
    // on.
    case kTKEventMouseDown:
      if (editing.editFieldOpen && (!e.control || TKGetControlID(e.control).signature == kVFSigLabel))
        VFCommitPendingEdit(true);
      return kQVErrNotHandled;
    default: return kQVErrNotHandled;
  }
}

void Embed(TKControl* control, TKControl* parent) {
  if (control && parent) TKEmbedControl(control, parent);
}

}  // namespace

// Installs EditKeyHandler once per window, marked by a property on its root control. A window
// without a root gets nothing.
void VFInstallWindowHandler(TKWindow* window) {
  TKControl* root = window ? TKGetRootControl(window) : nullptr;
  if (!root || TKHasControlProperty(root, kVFCreator, kPropWindowHandler)) return;
  const uint8_t one = 1;
  TKSetControlProperty(root, kVFCreator, kPropWindowHandler, &one, 1);
  TKInstallWindowHandler(window, EditKeyHandler);
}

TKControl* VFCreateValueSlider(TKWindow* window, TKRect* frame, const char* label, double min, double max,
                               double typedMin, double typedMax, uint32_t flags, TKControl* parent, void* base,
                               uint32_t offset, const void* defaults, int32_t idNumber, TKControl** table) {
  // The offset must leave four bytes inside a settings record, whatever record base points to. A
  // failed check returns null before anything is made.
  if (!window || !frame || !base || offset > uint32_t(kVLSettingsByteCount - 4)) return nullptr;
  VFValueSlider* record = ControlsCtx().sliders.records.emplace_back(std::make_unique<VFValueSlider>()).get();
  record->window = window;
  record->flags = flags;
  VFInstallWindowHandler(window);
  const TKRect f = *frame;
  const double s = ScaleOf(record);

  record->label = VFCreateLabel(window, TKRect{f.top, f.left, f.top + 14, f.right}, parent, label, nullptr);
  TKSetControlID(record->label, TKControlID{kVFSigLabel, idNumber});
  VFAttachValueSlider(record->label, record);

  // The slider's right end leaves 17 pixels, or 83 when the readout and edit field sit to its
  // right.
  const int32_t sliderRight = (flags & kVFNoEditField) ? f.right - 17 : f.right - 83;
  TKControl* slider = TKNewSlider(window, TKRect{f.top + 14, f.left + 8, f.top + 34, sliderRight}, 0, 0, 1);
  record->slider = slider;
  Embed(slider, parent);
  // The limits are the range times the scale, truncated and clamped to int32. Example: a scaled
  // maximum of 2.0 becomes 131072.
  TKSetControlMaximum(slider, int32_t(std::clamp(std::trunc(max * s), -2147483648.0, 2147483647.0)));
  TKSetControlMinimum(slider, int32_t(std::clamp(std::trunc(min * s), -2147483648.0, 2147483647.0)));
  TKSetControlID(slider, TKControlID{kVFSigSlider, idNumber});
  const int32_t ofst = int32_t(offset);
  TKSetControlProperty(slider, kVFCreator, kVFPropOffset, &ofst, sizeof ofst);
  VFSetPointerProperty(slider, kVFPropBase, base);
  uint32_t defaultBits = 0;
  // Without defaults the default is 0; otherwise the bits at the same offset of the defaults
  // record are used.
  if (defaults) std::memcpy(&defaultBits, static_cast<const uint8_t*>(defaults) + offset, 4);
  VFSetDefaultValue(slider, defaultBits);
  VFAttachValueSlider(slider, record);
  TKSetControlColorProc(slider, VFControlColorProc);
  TKInstallControlHandler(slider, SliderHandler);
  // Registered in table under its field offset.
  VFRegisterControl(table, offset, slider);
  const std::string name = label && *label ? label : "This value";
  TKSetHelpTag(slider, (name + ": drag the thumb or click beside it; Alt-click or middle-click returns it to its default").c_str());

  if (!(flags & kVFNoEditField)) {
    // The readout and the edit field share this rect, one pixel larger than the text area on each
    // side; only one of them is visible at a time.
    const TKRect r{f.top + 16 - 1, f.right - 75 - 1, f.top + 27 + 1, f.right - 17 + 1};
    record->editField = TKNewEditText(window, r, "");
    Embed(record->editField, parent);
    TKSetControlFont(record->editField, VFControlFont());
    TKSetControlID(record->editField, TKControlID{kVFSigEditField, idNumber});
    VFAttachValueSlider(record->editField, record);
    // The typed limits can differ from the slider's own and bound what VFEndEditing accepts.
    const int32_t lo = int32_t(std::clamp(std::trunc(typedMin * s), -2147483648.0, 2147483647.0));
    const int32_t hi = int32_t(std::clamp(std::trunc(typedMax * s), -2147483648.0, 2147483647.0));
    TKSetControlProperty(record->editField, kVFCreator, kVFPropTypedMin, &lo, sizeof lo);
    TKSetControlProperty(record->editField, kVFCreator, kVFPropTypedMax, &hi, sizeof hi);
    TKSetControlVisible(record->editField, false);

    TKUserPaneProcs procs;
    procs.draw = DrawReadout;
    procs.hitTest = [](TKControl*, TKPoint) -> int16_t { return kPartReadout; };
    procs.activate = [](TKControl*, bool) {};
    record->readout = TKNewUserPane(window, r, procs);
    Embed(record->readout, parent);
    TKSetControlID(record->readout, TKControlID{kVFSigReadout, idNumber});
    VFAttachValueSlider(record->readout, record);
    TKInstallControlHandler(record->readout, ReadoutHandler);
    TKSetHelpTag(record->readout, (name + ": click to type a value; Alt-click or middle-click returns it to its default").c_str());

    // Each readout is linked after the last one made since VFBeginTabChain; VFCloseTabChain joins
    // the ends into a ring.
    ControlsContext::Sliders& chain = ControlsCtx().sliders;
    if (chain.chainLast) {
      VFSetPointerProperty(record->readout, kVFPropPrev, chain.chainLast);
      VFSetPointerProperty(chain.chainLast, kVFPropNext, record->readout);
    } else {
      chain.chainFirst = record->readout;
    }
    chain.chainLast = record->readout;
  }
  // Shows the field's present value before the slider is returned.
  VFRefreshFromSettings(slider);
  *frame = TKRectOffset(f, 0, kRowHeight);
  return slider;
}

// Handles clicks beside the thumb and thumb moves; any other part is ignored.
void VFSliderActionProc(TKControl* slider, int16_t part) {
  VFValueSlider* record = VFGetValueSlider(slider);
  if (!record) return;
  if (part == kTKPartPageUp || part == kTKPartPageDown) {
    VFCommitPendingEdit(true);
    int32_t value;
    const int32_t lo = TKGetControlMinimum(slider), hi = TKGetControlMaximum(slider);
    if (OptionDown()) {
      value = DefaultValue(record);
    } else {
      const TKRect inset = TKRectInset(TKGetControlBounds(slider), kTrackInset, 0);
      // The click's fraction of the track, inset six pixels at each end, picks the value. Example:
      // bounds 8 to 208 give a track from 14 to 202; a click at 108 is 94/188 = 0.5, so a range of
      // 0 to 100 gives 50. Clicks in the inset margins are clamped to the ends.
      const double fraction = double(ControlsCtx().sliders.trackPoint.x - inset.left) / std::max(1, TKRectWidth(inset));
      value = int32_t(std::clamp(std::trunc(lo + (double(hi) - lo) * fraction), double(lo), double(hi)));
    }
    TKSetControlValue(slider, value);
    VFUpdateValueText(slider, value);
    // A click beside the thumb is a change of its own: one undo step, which
    // the next edit, of this slider or another, does not extend (a push
    // leaves no step open).
    PushUndo(slider);
    WriteMove(slider, value);
    StoreUndo(slider);
    return;
  }
  if (part != kTKPartThumb) return;
  int32_t value;
  // Option held during a drag or at its release snaps to the default instead of the dragged value.
  if (OptionDown()) {
    value = DefaultValue(record);
    TKSetControlValue(slider, value);
  } else {
    value = TKGetControlValue(slider);
  }
  VFCommitPendingEdit(true);
  BeginStep(slider);
  VFUpdateValueText(slider, value);
  WriteMove(slider, value);
  // The open step holds the latest value, so Redo returns to it.
  StoreUndo(slider);
}

// Opens the edit field of control's record in place of its readout, with the whole text selected.
// The window's default and cancel buttons are cleared while the field is open, and VFEndEditing
// restores them.
void VFBeginEditing(TKControl* control) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (!record || !record->editField || !record->readout) return;
  TKWindow* window = record->window;
  ControlsContext::Sliders& saved = ControlsCtx().sliders;
  saved.savedDefaultButton = TKGetDefaultButton(window);
  saved.savedCancelButton = TKGetCancelButton(window);
  if (saved.savedDefaultButton) TKSetDefaultButton(window, nullptr);
  if (saved.savedCancelButton) TKSetCancelButton(window, nullptr);
  TKSetControlVisible(record->readout, false);
  // The field starts from the slider's value, not from any text left over from an earlier edit.
  VFUpdateValueText(control, TKGetControlValue(record->slider));
  TKSetControlVisible(record->editField, true);
  // A field that refuses the focus still shows the value.
  QVIgnoreStatus(QVSetKeyboardFocusToControl(record->editField));
  TKSetEditSelection(record->editField, 0, int32_t(TKGetEditText(record->editField).size()));
  ControlsContext::Bound& editing = ControlsCtx().bound;
  editing.activeEditSlider = control;
  editing.editFieldOpen = true;
}

// A control without an edit field only clears the editing state. Otherwise the buttons come back
// and the readout is shown again.
void VFEndEditing(TKControl* control, bool commit) {
  VFValueSlider* record = VFGetValueSlider(control);
  ControlsContext::Bound& editing = ControlsCtx().bound;
  if (!record || !record->editField || !record->readout) {
    editing.editFieldOpen = false;
    editing.activeEditSlider = nullptr;
    return;
  }
  TKWindow* window = record->window;
  ControlsContext::Sliders& saved = ControlsCtx().sliders;
  if (saved.savedDefaultButton) TKSetDefaultButton(window, saved.savedDefaultButton);
  if (saved.savedCancelButton) TKSetCancelButton(window, saved.savedCancelButton);
  saved.savedDefaultButton = saved.savedCancelButton = nullptr;
  QVClearKeyboardFocus(window);
  TKSetControlVisible(record->editField, false);
  TKSetControlVisible(record->readout, true);
  // Closed before the value is applied, so nothing it calls finds it open.
  editing.editFieldOpen = false;
  editing.activeEditSlider = nullptr;
  if (commit) {
    PushUndo(record->slider);
    // Missing typed limits leave the full int32 range.
    const int32_t lo = VFGetInt32Property(record->editField, kVFPropTypedMin, INT32_MIN);
    const int32_t hi = VFGetInt32Property(record->editField, kVFPropTypedMax, INT32_MAX);
    const std::string text = TKGetEditText(record->editField);
    const int32_t value = VFTypedControlValue(text.c_str(), ScaleOf(record), lo, hi);
    TKSetControlValue(record->slider, value);
    VFWriteControlValue(record->slider, value, EditsWorkingRecord(record->slider));
    // The text is rewritten from the value, so a clamped or rounded entry shows what was stored.
    VFUpdateValueText(record->slider, value);
    StoreUndo(record->slider);
  }
}

// Ends the open edit, if any, applying the text when commit is set and dropping it otherwise.
void VFCommitPendingEdit(bool commit) {
  const ControlsContext::Bound& editing = ControlsCtx().bound;
  if (editing.editFieldOpen) VFEndEditing(editing.activeEditSlider, commit);
}

// Starts a new chain; readouts made before it keep their links.
void VFBeginTabChain() {
  ControlsContext::Sliders& chain = ControlsCtx().sliders;
  chain.chainFirst = nullptr;
  chain.chainLast = nullptr;
}

void VFCloseTabChain() {
  ControlsContext::Sliders& chain = ControlsCtx().sliders;
  if (chain.chainFirst && chain.chainLast) {
    VFSetPointerProperty(chain.chainLast, kVFPropNext, chain.chainFirst);
    VFSetPointerProperty(chain.chainFirst, kVFPropPrev, chain.chainLast);
  }
  chain.chainFirst = nullptr;
  chain.chainLast = nullptr;
}

// Skips leading spaces and tabs and one plus sign, which std::from_chars does not accept, then
// parses the longest number at the front. Trailing text is ignored, so 12abc gives 12, and text
// with no number gives 0.
double VFParseTypedNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value, std::chars_format::general);
  if (result.ec == std::errc()) return value;
  if (result.ec != std::errc::result_out_of_range) return 0.0;
  // Too large or too small for a double: an infinity (clamped by the
  // caller) or 0, by the sign of the exponent.
  const char* e = std::find_if(text, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
  // Example: 1e-400 gives 0, and -1e400 gives minus infinity.
  if (e != result.ptr && e + 1 < result.ptr && e[1] == '-') return 0.0;
  return *text == '-' ? -HUGE_VAL : HUGE_VAL;
}

// Example: 1.5 with scale 65536 gives 98304, and 2.5 unscaled rounds away from zero to 3. nan
// gives 0, and 1e400 becomes an infinity clamped to high.
int32_t VFTypedControlValue(const char* text, double scale, int32_t low, int32_t high) {
  double value = VFParseTypedNumber(text);
  if (std::isnan(value)) value = 0;
  value = std::round(value * scale);  // may be infinite: the clamp below bounds it
  return int32_t(std::clamp(value, double(low), double(high)));
}
