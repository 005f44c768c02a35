/*
 * Implements the hue wheel, a user-pane control that edits two floats of a caller's record: a tint
 * angle in degrees and a strength from 0 to 1, each stored at a byte offset from a base pointer.
 * Each pane carries its HueWheel record, which the controls context owns, as a pointer property,
 * and every handler reaches the record through it. All wheels share one picture, remade only when
 * the saturation preference changes or a wheel is too large for it. Two value sliders below the
 * wheel, with IDs idNumber + 1 and + 2, show the values: a drag sets them, and their change procs
 * set the wheel back. Drags and menu edits commit any pending text edit, push the settings onto
 * the undo buffer, change them, store the undo entry, then refresh the preview.
 */
#include "app/controls/hue_wheel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/controls/bound_controls.h"
#include "app/controls/composite_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/controls_context.h"
#include "app/controls/hue_wheel_internal.h"
#include "app/controls/hue_wheel_math.h"
#include "app/controls/labels.h"
#include "app/controls/settings_sync.h"
#include "app/controls/special_setters.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"

namespace {

// Property key under which the pane stores its HueWheel pointer; WheelOf reads it back, and
// answers null for a pane without one.
constexpr uint32_t kPropRecord = QVFourCC("hwrc");
constexpr double kTrackPoll = 0.05;
constexpr int32_t kLabelStrip = 14;
constexpr int32_t kReadoutGap = 2;  // between the square and the readouts
constexpr int32_t kPointMark = 5;
constexpr uint32_t kReadoutFlags = 7;  // scaled float fields
constexpr uint32_t kHueOffsetsGroup = 1u << kVLMaskBitHueOffsets;
// Byte range of the hue-offsets section within the settings struct; InHueOffsets tests a wheel's
// angle offset against it to pick the section-wide menu behaviour.
constexpr uint32_t kHueOffsetsFirst = offsetof(VL_SettingsStruct, hueOffsets);
constexpr uint32_t kHueOffsetsEnd = kHueOffsetsFirst + sizeof(VL_HSLOffsetControls);

HueWheel* WheelOf(TKControl* control) { return static_cast<HueWheel*>(VFGetPointerProperty(control, kPropRecord)); }

TKPoint Centre(const HueWheel* w) {
  return TKPoint{(w->wheelRect.left + w->wheelRect.right) / 2, (w->wheelRect.top + w->wheelRect.bottom) / 2};
}

// Must follow every change of angle or strength, since drawing, hit marks and HueWheelNudge all
// work from pointH/pointV rather than from the polar values.
void RecomputePoint(HueWheel* w) {
  const HueWheelPoint p = HueWheelPointFor(w->angle, w->strength, w->radius);
  w->pointH = int16_t(p.x);
  w->pointV = int16_t(p.y);
}

float LoadFloat(const uint8_t* at) {
  float f;
  std::memcpy(&f, at, 4);
  return f;
}

// which is 1 for the hue slider and 2 for the strength slider, matching the IDs idNumber + 1 and +
// 2 given in CreateHueWheel; null when the slider is gone.
TKControl* Readout(const HueWheel* w, int32_t which) {
  return TKFindControlByID(w->window, TKControlID{kVFSigSlider, w->idNumber + which});
}

// Whether a picture serves a wheel: made for the current saturation
// preference and at least as large as the wheel's doubled rectangle.
bool Serves(const std::shared_ptr<WheelPicture>& picture, const HueWheel* w, int32_t saturation) {
  // The size test is capped at 151, so a wheel 60 wide needs a picture at least 120 wide, while
  // any wheel 76 or more wide is served by a 151-wide picture.
  return picture && picture->image && picture->saturation == saturation &&
         TKImageWidth(picture->image.get()) >= std::min(2 * TKRectWidth(w->wheelRect), 151);
}

// Gives the wheel the current shared picture, making a new one when the
// saturation preference has changed since or the wheel is larger than the
// wheel the picture was made for.
void TakePicture(HueWheel* w) {
  const int32_t saturation = gPrefsSettings.uiSaturation;
  // Fast path: the wheel's own reference still fits, so the shared slot is not touched.
  if (Serves(w->picture, w, saturation)) return;
  std::shared_ptr<WheelPicture>& shared = ControlsCtx().wheels.sharedPicture;
  if (!Serves(shared, w, saturation)) {
    auto picture = std::make_shared<WheelPicture>();
    picture->saturation = saturation;
    // Only a wheel exactly 151 wide uses the registered picture; every other size gets an image
    // generated for its own rectangle and radius.
    TKImage* ready = TKRectWidth(w->wheelRect) == 151 ? TKGetPicture(kHueWheelPictureID) : nullptr;
    if (ready) {
      // A registered picture stays with the registry; draw a copy of it.
      picture->image.reset(TKImageCreate(TKImageWidth(ready), TKImageHeight(ready)));
      if (TKContext* ctx = picture->image ? TKBeginDrawing(picture->image.get()) : nullptr) {
        TKDrawImage(ctx, ready, nullptr, TKMakeRect(0, 0, TKImageWidth(ready), TKImageHeight(ready)), false);
        TKEndDrawing(ctx);
      }
    } else {
      // The preference is scaled by 65536, so 65536 gives factor 1 and keeps the generated colours
      // unchanged.
      picture->image.reset(BuildHueWheelImage(w->wheelRect, w->radius, float(saturation / 65536.0)));
    }
    shared = picture;
  }
  w->picture = shared;
}

// Draws a double black frame on the bounds, the picture inside the inner rectangle, then a line
// from the centre to the point and a filled square on it; when the wheel or pane is inactive the
// mark turns grey at half the brightness preference.
void DrawHueWheel(TKControl* pane, TKContext* ctx) {
  HueWheel* w = WheelOf(pane);
  if (!w) return;
  TKSetStrokeColor(ctx, TKColorRGB(0, 0, 0));
  TKSetLineWidth(ctx, 1);
  TKFrameRect(ctx, w->bounds);
  TKFrameRect(ctx, TKRectInset(w->bounds, 1, 1));
  TakePicture(w);
  if (w->picture && w->picture->image) TKDrawImage(ctx, w->picture->image.get(), nullptr, w->wheelRect, true);
  const TKPoint c = Centre(w);
  // The 0.5 puts the one-pixel line on pixel centres, so it meets the square drawn at whole
  // coordinates.
  const double x = c.x + w->pointH + 0.5, y = c.y + w->pointV + 0.5;
  TKColor mark = TKColorRGB(0, 0, 0);
  if (!(w->active && TKIsControlActive(pane))) {
    const double grey = gPrefsSettings.uiBrightness / 65536.0 / 2.0;
    mark = TKColorRGB(grey, grey, grey);
  }
  TKSetStrokeColor(ctx, mark);
  TKDrawLine(ctx, c.x + 0.5, c.y + 0.5, x, y);
  TKSetFillColor(ctx, mark);
  // kPointMark / 2 is 2, so the 5-pixel square spans from point - 2 to point + 2, centred on the
  // point.
  TKFillRect(ctx, TKMakeRect(c.x + w->pointH - kPointMark / 2, c.y + w->pointV - kPointMark / 2, kPointMark, kPointMark));
}

// Only the inner wheel rectangle hits; the two frame lines, 2 pixels wide in total, do not.
int16_t HueWheelHitTest(TKControl* pane, TKPoint where) {
  HueWheel* w = WheelOf(pane);
  return w && TKRectContains(w->wheelRect, where) ? kHueWheelPart : int16_t(kTKPartNone);
}

// Idle proc: converts the global mouse position to window coordinates by subtracting the window's
// origin, and calls TKSetCursor only when the wanted cursor differs from the last one set, so
// idling does not reset the cursor each tick.
void HueWheelUpdateCursor(TKControl* pane) {
  HueWheel* w = WheelOf(pane);
  if (!w) return;
  const TKPoint global = TKGetMouseLocation();
  const TKRect wb = TKGetWindowBounds(w->window);
  const TKPoint local{global.x - wb.left, global.y - wb.top};
  const bool inside = TKRectContains(w->wheelRect, local) && w->picture;
  const int32_t want = inside ? w->wantedCursor : kTKCursorArrow;
  if (w->cursor == want) return;
  w->cursor = want;
  TKSetCursor(want);
}

// The readout's wheel: 'VFho' N, the readout being N + which.
HueWheel* WheelOfReadout(TKControl* readout, int32_t which) {
  const TKControlID id = TKGetControlID(readout);
  // Readouts carry ID N + which, so subtracting which finds the wheel pane with ID N in the same
  // window.
  TKControl* pane = TKFindControlByID(TKGetControlWindow(readout), TKControlID{kHueWheelSignature, id.id - which});
  return WheelOf(pane);
}

// Sets one of the two values through its readout: the slider, its text and
// the bound field (exactly, without reprocessing), then the wheel itself.
void SetValue(TKControl* pane, int32_t which, float value, bool redraw) {
  // The readout is set first, then the held value and the point; passing redraw false lets a
  // caller that sets both values draw only once, after the second.
  HueWheel* w = WheelOf(pane);
  if (!w) return;
  if (TKControl* readout = Readout(w, which)) VFSetFloatValue(readout, value, false);
  (which == 1 ? w->angle : w->strength) = value;
  RecomputePoint(w);
  if (redraw) TKDrawControl(pane);
}

// Writes both values; reprocesses when asked and either changed, or when
// the caller has already changed them through the readouts (changedBefore).
void WriteSettings(HueWheel* w, bool reprocess, float angle, float strength, bool changedBefore) {
  // The stored floats are compared before they are overwritten; memcpy is used because the offsets
  // give no alignment.
  uint8_t* a = w->base + w->angleOffset;
  uint8_t* s = w->base + w->strengthOffset;
  const bool differ = VFFloatsDiffer(LoadFloat(a), angle) || VFFloatsDiffer(LoadFloat(s), strength);
  std::memcpy(a, &angle, 4);
  std::memcpy(s, &strength, 4);
  // Nothing further happens unless reprocess is asked and either a stored value differed or the
  // caller says it already changed them; only then are the enclosing tabs enabled and the preview
  // updated.
  if (!reprocess || !(differ || changedBefore)) return;
  EnableEnclosingTabs(w->pane, 1, true);
  VFUpdatePreview();
}

// Moves the wheel to (x, y) from its centre; true when angle or strength changed.
bool MoveTo(HueWheel* w, double x, double y) {
  // Exact float comparison: any change of angle or strength counts. Only the second SetValue
  // redraws, so one move draws once.
  const HueWheelPolar polar = HueWheelPolarAt(x, y, w->radius);
  if (polar.angle == w->angle && polar.strength == w->strength) return false;
  SetValue(w->pane, 1, polar.angle, false);
  SetValue(w->pane, 2, polar.strength, true);
  return true;
}

// Commits a pending text edit before the undo snapshot so it is not lost in it. With Shift the
// point starts where it is and moves by the mouse's travel times kHueWheelFineFactor, so the click
// does not jump the mark; otherwise the point jumps to the click, pulled onto the rim.
int16_t HueWheelTrack(TKControl* pane, TKPoint where, uint32_t modifiers) {
  HueWheel* w = WheelOf(pane);
  if (!w) return kTKPartNone;
  VFCommitPendingEdit(true);
  UndoBufferPush(gUndoBuffer, &gUISettings);
  EnableEnclosingTabs(pane, 1, true);
  const bool fine = (modifiers & kTKModShift) != 0;
  const TKPoint c = Centre(w);
  double x, y;
  bool changed = false;
  if (fine) {
    x = w->pointH;
    y = w->pointV;
  } else {
    x = where.x - c.x;
    y = where.y - c.y;
    HueWheelClampToRim(&x, &y, w->radius);
    changed = MoveTo(w, x, y);
  }
  // Every step that moves the point shows the picture before the next mouse
  // position is read; moves that arrive meanwhile coalesce into one step.
  if (changed) WriteSettings(w, true, w->angle, w->strength, true);
  TKPoint last = where;
  for (;;) {
    TKPoint p;
    uint32_t mods = 0;
    const TKTrackResult result = TKTrackMouse(w->window, kTrackPoll, &p, &mods);
    // Mouse-up ends the drag; a timeout with no movement just polls again.
    if (result == kTKTrackMouseUp) break;
    if (result == kTKTrackTimedOut) continue;
    if (fine) {
      x += (p.x - last.x) * kHueWheelFineFactor;
      y += (p.y - last.y) * kHueWheelFineFactor;
    } else {
      x = p.x - c.x;
      y = p.y - c.y;
    }
    last = p;
    HueWheelClampToRim(&x, &y, w->radius);
    if (MoveTo(w, x, y)) WriteSettings(w, true, w->angle, w->strength, true);
  }
  // Stored after the loop, so the whole drag is one undo step against the snapshot taken before
  // it.
  UndoBufferStore(gUndoBuffer, &gUISettings);
  return kHueWheelPart;
}

void Activate(TKControl* pane, bool active) {
  if (HueWheel* w = WheelOf(pane)) {
    w->active = active ? 1 : 0;
    TKDrawControl(pane);
  }
}

// Change proc of a readout: the slider's 32 bits are taken as a float, and the wheel's held value
// and point follow. The wheel redraws only when the value actually differs; this path writes no
// settings and updates no preview.
void ApplyValue(TKControl* readout, uint32_t bits, bool redraw, int32_t which) {
  HueWheel* w = WheelOfReadout(readout, which);
  if (!w) return;
  float value;
  std::memcpy(&value, &bits, 4);
  float& held = which == 1 ? w->angle : w->strength;
  const bool changed = VFFloatsDiffer(held, value);
  held = value;
  RecomputePoint(w);
  if (redraw && changed) TKDrawControl(w->pane);
}

// Only the angle offset is tested; a wheel counts as part of the hue offsets when that float lies
// inside the section's byte range.
bool InHueOffsets(const HueWheel* w) { return w->angleOffset >= kHueOffsetsFirst && w->angleOffset < kHueOffsetsEnd; }

}  // namespace

// Made once under kHueWheelMenuID and then reused by every wheel.
TKMenu* HueWheelMenu() {
  TKMenu* menu = TKGetMenu(kHueWheelMenuID);
  if (!menu) {
    menu = TKCreateMenu(kHueWheelMenuID, "");
    TKAppendMenuItem(menu, "Center", 0);
    TKAppendMenuItem(menu, "Reset", 0);
  }
  return menu;
}

TKControl* CreateHueWheel(TKWindow* window, const TKRect& bounds, const char* label, TKControl* parent, void* base,
                          uint32_t wheelOffset, uint32_t angleOffset, uint32_t strengthOffset, int32_t idNumber,
                          TKControl** table) {
  // last is the final offset where a 4-byte float still fits inside the settings byte count;
  // larger offsets are refused before anything is created.
  const uint32_t last = uint32_t(kVLSettingsByteCount - 4);
  if (!window || !base || angleOffset > last || strengthOffset > last || TKRectEmpty(bounds)) return nullptr;
  VFInstallWindowHandler(window);
  // The caption sits in a 14-pixel strip directly above the bounds (TKRect here is top, left,
  // bottom, right).
  TKControl* caption = VFCreateLabel(window, TKRect{bounds.top - kLabelStrip, bounds.left, bounds.top, bounds.right},
                                     parent, label ? label : "", nullptr);
  if (caption) TKSetControlID(caption, TKControlID{kVFSigLabel, idNumber});

  HueWheel* w = ControlsCtx().wheels.records.emplace_back(std::make_unique<HueWheel>()).get();
  w->window = window;
  w->bounds = bounds;
  // Inset 2 clears the double frame. For bounds 155 wide, wheelRect is 151 wide and the radius is
  // 151 / 2 - 5 = 70, the size that takes the registered picture.
  w->wheelRect = TKRectInset(bounds, 2, 2);
  w->radius = TKRectWidth(w->wheelRect) / 2 - 5;
  w->idNumber = idNumber;
  w->base = static_cast<uint8_t*>(base);
  w->angleOffset = angleOffset;
  w->strengthOffset = strengthOffset;
  w->angle = LoadFloat(w->base + angleOffset);
  w->strength = LoadFloat(w->base + strengthOffset);
  RecomputePoint(w);

  TKUserPaneProcs procs;
  procs.draw = DrawHueWheel;
  procs.hitTest = HueWheelHitTest;
  procs.track = HueWheelTrack;
  procs.idle = HueWheelUpdateCursor;
  procs.activate = Activate;
  TKControl* pane = TKNewUserPane(window, bounds, procs);
  if (!pane) return nullptr;
  w->pane = pane;
  if (parent) TKEmbedControl(pane, parent);
  TKSetControlID(pane, TKControlID{kHueWheelSignature, idNumber});
  VFSetPointerProperty(pane, kPropRecord, w);
  const int32_t ao = int32_t(angleOffset), so = int32_t(strengthOffset);
  TKSetControlProperty(pane, kVFCreator, kHueWheelPropAngleOffset, &ao, sizeof ao);
  TKSetControlProperty(pane, kVFCreator, kHueWheelPropStrengthOffset, &so, sizeof so);
  // The pane is registered under the wheel offset and both value offsets, so a lookup by any of
  // the three finds it.
  VFRegisterControl(table, wheelOffset, pane);
  VFRegisterControl(table, angleOffset, pane);
  VFRegisterControl(table, strengthOffset, pane);
  // A wheel without its menu still edits the offsets.
  QVIgnoreStatus(SetControlContextMenu(pane, HueWheelMenu(), HueWheelContextMenuProc, 0));
  TakePicture(w);

  // The readouts, in a label strip below the wheel's square (clear of it, so
  // nothing else can be placed over either).
  TKRect frame{bounds.bottom + kReadoutGap, bounds.left, bounds.bottom + kReadoutGap + kLabelStrip + 20, bounds.right};
  TKControl* hue = VFCreateValueSlider(window, &frame, "Hue", 0, 360, 0, 360, kReadoutFlags, parent, base,
                                       angleOffset, &gUIDefaultSettings, idNumber + 1, nullptr);
  TKControl* strength = VFCreateValueSlider(window, &frame, "Strength", 0, 1, 0, 1, kReadoutFlags, parent, base,
                                            strengthOffset, &gUIDefaultSettings, idNumber + 2, nullptr);
  // Hooks slider edits back into the wheel; without these, typing in a readout would leave the
  // mark where it was.
  VFSetChangeProc(hue, HueWheelApplyAngle);
  VFSetChangeProc(strength, HueWheelApplyStrength);
  TKDrawControl(pane);
  return pane;
}

bool HueWheelGetState(TKControl* wheel, HueWheelState* out) {
  HueWheel* w = WheelOf(wheel);
  if (!w || !out) return false;
  *out = HueWheelState{w->angle, w->strength, w->pointH, w->pointV, w->radius, w->wheelRect};
  return true;
}

void HueWheelSetAngle(TKControl* wheel, float degrees, bool redraw) { SetValue(wheel, 1, degrees, redraw); }

void HueWheelSetStrength(TKControl* wheel, float strength, bool redraw) { SetValue(wheel, 2, strength, redraw); }

void HueWheelApplyAngle(TKControl* readout, uint32_t bits, bool redraw) { ApplyValue(readout, bits, redraw, 1); }

void HueWheelApplyStrength(TKControl* readout, uint32_t bits, bool redraw) { ApplyValue(readout, bits, redraw, 2); }

void HueWheelWriteSettings(TKControl* wheel, bool reprocess, float angle, float strength) {
  if (HueWheel* w = WheelOf(wheel)) WriteSettings(w, reprocess, angle, strength, false);
}

// A non-finite delta is ignored; otherwise the angle wraps, e.g. 350 turned by 20 gives 10.
void HueWheelRotate(TKControl* wheel, float deltaDegrees, bool redraw) {
  HueWheel* w = WheelOf(wheel);
  if (!w || !std::isfinite(deltaDegrees)) return;
  HueWheelSetAngle(wheel, HueWheelWrapAngle(w->angle, deltaDegrees), redraw);
}

// Moves from the current point by (dx, dy) without pulling it onto the rim; HueWheelPolarAt caps
// the strength at 1 anyway. Nothing is written when the move changes neither value.
void HueWheelNudge(TKControl* wheel, float dx, float dy, bool reprocess) {
  HueWheel* w = WheelOf(wheel);
  if (!w) return;
  if (!MoveTo(w, double(w->pointH) + dx, double(w->pointV) + dy)) return;
  WriteSettings(w, reprocess, w->angle, w->strength, true);
}

void HueWheelContextMenuProc(TKControl* wheel, int32_t phase, int32_t chosen, TKMenu*, int32_t) {
  HueWheel* w = WheelOf(wheel);
  // Acts only after a choice has been made, and only for Center or Reset; any other phase or item
  // returns before the undo push.
  if (!w || phase != kVFMenuAfterChoice) return;
  if (chosen != kHueWheelMenuCentre && chosen != kHueWheelMenuReset) return;
  VFCommitPendingEdit(true);
  UndoBufferPush(gUndoBuffer, &gUISettings);
  if (chosen == kHueWheelMenuCentre) {
    // Angle first without redrawing, then strength with redraw, so the wheel draws once at the
    // centre.
    HueWheelSetAngle(wheel, 0, false);
    HueWheelSetStrength(wheel, 0, true);
    VFUpdatePreview();
    // Re-syncs the hue-offsets group so the other controls bound to that section show the centred
    // values.
    if (InHueOffsets(w)) SyncControlsWithSettings(&gUISettings, kHueOffsetsGroup, 0, nullptr, kVFSyncApply);
  } else if (InHueOffsets(w)) {
    // The hue offsets reset as one section, all four wheels.
    VL_SetDefaultControlValues(&gUISettings, VLSettingsSectionMask(kHueOffsetsGroup));
    SyncControlsWithSettings(&gUISettings, kHueOffsetsGroup, 0, nullptr, kVFSyncApply);
    EnableEnclosingTabs(wheel, 0, false);
    VFUpdatePreview();
  } else {
    // A wheel of another section (a secondary's) resets just its own two
    // fields, leaving the hue offsets alone.
    const auto* d = reinterpret_cast<const uint8_t*>(&gUIDefaultSettings);
    HueWheelSetAngle(wheel, LoadFloat(d + w->angleOffset), false);
    HueWheelSetStrength(wheel, LoadFloat(d + w->strengthOffset), true);
    VFUpdatePreview();
  }
  UndoBufferStore(gUndoBuffer, &gUISettings);
}
