// Dispatch of the panel's control codes through the mapping tables, the
// value fields on the displays, and the 0.02 s tick that batches
// reprocessing and undo steps.
#include "app/surfaces/tangent_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/hue_wheel.h"
#include "app/controls/levels_control.h"
#include "app/controls/settings_sync.h"
#include "app/controls/special_setters.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/surfaces/surfaces_context.h"
#include "app/surfaces/surface_jog.h"
#include "app/surfaces/tangent_link.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/views_context.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/window/main_window.h"
#include "app/window/pane_selectors.h"
#include "app/window/window_context.h"
#include "core/settings_record.h"
#include "platform/ui/toolkit.h"
#include "support/threads.h"

namespace {

// This is a bit of QVGetKeyboardModifiers; while it is held, every matched entry resets its fields
// instead of acting.
constexpr uint32_t kShiftKey = 0x200;
constexpr double kStepUnit = 54.61333333333334;
// At the 0.02 s tick, 11 ticks come to 0.22 s.
constexpr int32_t kUpdateBatchTicks = 11;  // during continuous motion, reprocess every 11th tick
// At the 0.02 s tick, 33 idle ticks come to about 0.66 s.
constexpr int32_t kUndoIdleTicks = 33;     // a gesture's undo step closes after this many idle ticks
// No entry carries this code, so once match takes it, the rest of the walk finds nothing.
constexpr uint32_t kNoMatch = 0xFFFFFFFF;

// Settings tab of each mode (modes 8 and 9 have none of their own).
constexpr int32_t kModeSettingsTab[kTangentModeCount] = {0, 1, 2, 3, 5, 7, 8, 0, 0};

TangentMappingState& State() { return SurfacesCtx().tangent.mapping; }

// Map fields are byte offsets into gUISettings, read and written as 4-byte values through memcpy.
uint8_t* WorkingBytes() { return reinterpret_cast<uint8_t*>(&gUISettings); }

// A field needs all four of its bytes inside VL_SettingsStruct, so sizeof - 4 is the last valid
// offset.
bool ValidField(uint32_t offset) { return offset != kTangentNoField && offset + 4 <= sizeof(VL_SettingsStruct); }

float LoadFloat(uint32_t offset) {
  float v = 0;
  std::memcpy(&v, WorkingBytes() + offset, 4);
  return v;
}
void StoreFloat(uint32_t offset, float v) { std::memcpy(WorkingBytes() + offset, &v, 4); }
uint32_t LoadWord(uint32_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, WorkingBytes() + offset, 4);
  return v;
}
void StoreWord(uint32_t offset, uint32_t v) { std::memcpy(WorkingBytes() + offset, &v, 4); }

// Each 4-byte word has one control slot, so offset 40 looks up slot 10.
TKControl* ControlAt(uint32_t offset) { return ValidField(offset) ? ControlsCtx().bound.settingsControls[offset / 4] : nullptr; }

// Halves round away from zero (2.5 becomes 3, -2.5 becomes -3). A non-finite value gives 0, and
// magnitudes beyond 2e9 are clamped, so the int conversion cannot overflow.
int32_t RoundHalfAway(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 2e9) return 2000000000;
  if (v < -2e9) return -2000000000;
  return int32_t(std::lround(v));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The defaults are built once, by the first applied control, and every later reset reuses them.
void BuildDefaults() {
  SurfacesContext::Tangent& t = SurfacesCtx().tangent;
  if (t.defaultsBuilt) return;
  std::memset(&t.defaults, 0, sizeof t.defaults);
  VL_SetDefaultControlValues(&t.defaults, kVLMaskAll);
  t.defaultsBuilt = true;
}

// The panel's gesture holds the open undo step: the turns of its knobs,
// balls and rings go into one step until it has been idle for
// kUndoIdleTicks, another source edits, or Undo or Redo closes it.
constexpr char kPanelGesture = 0;

// A step counts as the panel's only when it is keyed by the address of kPanelGesture; open steps
// from other sources don't count.
bool GestureOpen() { return UndoBufferStepOpenBy(gUndoBuffer, &kPanelGesture); }

void BeginUndo() {
  UndoBufferBeginStep(gUndoBuffer, &kPanelGesture, &gUISettings);
  // Each change restarts the idle count that TangentRepeatTimer uses to close the step.
  State().undoIdle = 0;
}

// After each change of the gesture, so that Undo and Redo find its step whole.
void CommitUndo() {
  if (GestureOpen()) UndoBufferCommitStep(gUndoBuffer, &gUISettings);
}

void CloseUndo() {
  if (GestureOpen()) UndoBufferForgetStep(gUndoBuffer);
}

void SyncAll() { SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, kVFSyncApply); }

void Reprocess() { UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true); }

// Sets the entry's fields to their defaults; whether any was written.
bool ResetFields(const TangentMapEntry& e) {
  // Both fields of the entry are reset and invalid ones are skipped; after any write the controls
  // are resynced and changed is flagged, so the next tick reprocesses.
  bool wrote = false;
  const auto* defaults = reinterpret_cast<const uint8_t*>(&SurfacesCtx().tangent.defaults);
  for (const uint32_t f : {e.value, e.value2}) {
    if (!ValidField(f)) continue;
    std::memcpy(WorkingBytes() + f, defaults + f, 4);
    wrote = true;
  }
  if (wrote) {
    SyncAll();
    State().changed = true;
  }
  return wrote;
}

}  // namespace

// The image panes that carry a transport bar, in the order they are tried;
// the last visible one is the transport target.
TKControl* TangentTransportPane() {
  const WindowContext& window = WindowCtx();
  TKControl* const candidates[3] = {
      window.panes.referenceTransportBar ? TransportGetPane(window.panes.referenceTransportBar) : nullptr,
      gCurrentImagePane, window.main.largeImagePane};
  // Later candidates overwrite earlier ones, so when the current pane and the large pane are both
  // visible and linked, the large pane wins.
  TKControl* found = nullptr;
  for (TKControl* pane : candidates)
    if (pane && TKIsControlVisible(pane) && ImagePaneGetLinkedControl(pane)) found = pane;
  return found;
}

namespace {

void TransportPlayState(TKControl* bar, bool play) {
  // The bar offers only a toggle, so it is called only when the state differs.
  if (bar && TransportIsPlaying(bar) != play) TransportTogglePlay(bar);
}

void TransportSteps(TKControl* bar, int32_t count) {
  if (!bar) return;
  // Only one loop runs: a count of 3 steps forward three times, -2 steps backward twice, and 0
  // does nothing.
  for (int32_t i = 0; i < count; ++i) TransportStepForward(bar);
  for (int32_t i = 0; i > count; --i) TransportStepBackward(bar);
}

// The shuttle at a position: while the rapid preview's movie plays it runs
// at a tenth of the position's speed (backwards for negative positions),
// otherwise the clip's shuttle takes the speed; the centre stops either.
void SetShuttlePosition(int32_t position) {
  // The position is clamped to ±kSurfaceShuttleMaxPosition before its speed is looked up.
  State().shuttlePosition = std::clamp(position, -kSurfaceShuttleMaxPosition, kSurfaceShuttleMaxPosition);
  const int32_t speed = SurfaceShuttleSpeedAt(State().shuttlePosition);
  if (ViewsCtx().transport.previewPlaying && RPMovieExists()) {
    RPSetRate(speed * 0.1);
    // Zeroing shuttleSpeed stops the wheel timer from moving the clip as well as the movie.
    State().shuttleSpeed = 0;
  } else {
    State().shuttleSpeed = speed;
  }
}

// Handles the transport codes; false for every other code. The button
// between go-to-end and stop (0x4002) switches the jog wheel between
// stepping frames and moving the shuttle, a detent a position; either
// switch, and the stop and go-to buttons, bring the shuttle to rest.
bool DispatchTransport(uint32_t code, int32_t value) {
  // Only 0x4000–0x4004 and 0x400B are taken here; banked codes (+0x200) fall outside this range
  // and go to the map.
  if (code < 0x4000 || code > 0x400B || (code >= 0x4005 && code <= 0x400A)) return false;
  if (code == 0x4002) {
    // Only the click (value 0) switches the mode; other values are swallowed.
    if (value == 0) {
      State().shuttleMode = !State().shuttleMode;
      SetShuttlePosition(0);
    }
    return true;
  }
  if (code == 0x400B && State().shuttleMode) {
    // Detents add to the position, so at position 2 a turn of -3 moves it to -1.
    SetShuttlePosition(State().shuttlePosition + value);
    return true;
  }
  TKControl* pane = TangentTransportPane();
  TKControl* bar = pane ? ImagePaneGetLinkedControl(pane) : nullptr;
  // Transport codes are consumed even when no pane has a bar.
  if (!bar) return true;
  if (code == 0x400B) {
    TransportSteps(bar, value);
    return true;
  }
  // Transport buttons act only on their click.
  if (value != 0) return true;
  // Every remaining button except play brings the shuttle back to rest.
  if (code != 0x4001) SetShuttlePosition(0);
  switch (code) {
    case 0x4000: TransportPlayState(bar, false); break;
    case 0x4001: TransportPlayState(bar, true); break;
    case 0x4003: TransportPlayState(bar, false); TransportGoToBeginning(bar); break;
    case 0x4004: TransportPlayState(bar, false); TransportGoToEnd(bar); break;
    default: break;
  }
  return true;
}

void SelectClamped(TKControl* group, int32_t item) {
  if (!group) return;
  const int32_t count = TabGroupGetCount(group);
  // The item is clamped into range, so with 4 tabs, 7 selects 3 and -1 selects 0; a group with no
  // tabs is left alone.
  if (count <= 0) return;
  TabGroupSelect(group, Clamp(item, 0, count - 1));
}

TKControl* TabGroupOfKind(uint32_t which) {
  // Kind 0 is the analysis tabs, 1 the image tabs, and any other value the correction tabs.
  switch (which) {
    case 0: return WindowCtx().panes.analysisTabs;
    case 1: return WindowCtx().panes.imageTabs;
    default: return WindowCtx().main.correctionTabs;
  }
}

TKControl* NestedTabGroup() {
  TKControl* tabs = WindowCtx().main.correctionTabs;
  if (!tabs) return nullptr;
  // Returns the tab group inside the correction tabs' current pane, or null when there is none.
  TKControl* pane = TabGroupGetPane(tabs, TabGroupGetCurrent(tabs));
  return pane ? FindTabGroupControl(pane) : nullptr;
}

void WriteLayout(int32_t mode, int32_t page) {
  const TangentLayoutPage* layout = TangentLayoutTable(mode, page);
  if (!layout) return;
  // The loop stops at lineCount or kTangentMaxLayoutLines, whichever comes first; lines with skip
  // set are not written.
  for (uint32_t i = 0; i < layout->lineCount && i < uint32_t(kTangentMaxLayoutLines); ++i) {
    const TangentLayoutLine& line = layout->lines[i];
    if (line.skip == 0)
      TangentWriteDisplayLine(int32_t(line.display), int32_t(line.line), line.text, kTangentJustifyCentre);
  }
}

void ShowAll(TangentPanel* panel) {
  const TangentMapPage* map = TangentMapTable(State().mode, State().page);
  if (map) TangentShowPageValues(panel, map->entries, kTangentAllCodes);
}

// Switches to (mode, page) when usable: its layout, then its values.
bool SwitchTo(TangentPanel* panel, int32_t mode, int32_t page) {
  // An unusable page leaves the mode, the page and the displays as they were. The layout is
  // written before the state changes, and the values come afterwards, from the new page's map.
  if (!TangentPageUsable(mode, page)) return false;
  WriteLayout(mode, page);
  State().mode = mode;
  State().page = page;
  ShowAll(panel);
  return true;
}

void StepMode(TangentPanel* panel, int32_t step) {
  int32_t next = State().mode + step;
  // Stepping below mode 1 wraps to the highest mode whose page 1 is usable (mode 1 if none is),
  // and stepping above the count wraps to 1.
  if (next <= 0) {
    next = 1;
    for (int32_t m = kTangentModeCount; m >= 1; --m)
      if (TangentPageUsable(m, 1)) {
        next = m;
        break;
      }
  } else if (next > kTangentModeCount) {
    next = 1;
  }
  // When the step lands on the current mode, nothing is redrawn.
  if (next == State().mode) return;
  State().page = 1;
  SwitchTo(panel, next, 1);
}

void StepPage(TangentPanel* panel, int32_t step) {
  int32_t next = State().page + step;
  // Stepping back from page 1 goes to the mode's last usable page, and stepping past
  // kTangentPageCount wraps to page 1.
  if (next <= 0) {
    next = 1;
    for (int32_t p = kTangentPageCount; p >= 1; --p)
      if (TangentPageUsable(State().mode, p)) {
        next = p;
        break;
      }
  } else if (next > kTangentPageCount) {
    next = 1;
  }
  // The first usable page from next upward, wrapping; six tries at most.
  for (int32_t tries = 0; tries < kTangentPageCount; ++tries) {
    if (TangentPageUsable(State().mode, next)) {
      if (next != State().page) SwitchTo(panel, State().mode, next);
      return;
    }
    // With 6 pages, a step forward from page 6 tries page 1, then 2, 3 and so on until one is
    // usable; landing on the current page redraws nothing.
    next = next >= kTangentPageCount ? 1 : next + 1;
  }
}

void ApplySlider(const TangentMapEntry& e, TKControl* control, int32_t count) {
  if (control) {
    // A typed edit still pending is committed before the panel changes the same settings.
    VFCommitPendingEdit(true);
    BeginUndo();
    VFValueSlider* record = VFGetValueSlider(control);
    // For a value-slider record the inner slider is moved, and otherwise the control itself.
    TKControl* slider = record && record->slider ? record->slider : control;
    const int32_t value = TKGetControlValue(slider);
    const int32_t min = TKGetControlMinimum(slider);
    const int32_t max = TKGetControlMaximum(slider);
    // The step grows with the slider's range read as 16.16 fixed point. For example, scale 0.01,
    // count 2 and range 0..65536 give 0.01 * 2 * 54.613 * 1 = 1.09, and adding 0.5 then truncating
    // gives 1. The sum is clamped to [min, max] before conversion.
    const double step =
        std::trunc(double(e.scale) * count * kStepUnit * (max * (1.0 / 65536) - min * (1.0 / 65536)) + 0.5);
    double next = double(value) + (std::isfinite(step) ? step : 0.0);
    if (next < min) next = min;
    if (next > max) next = max;
    const int32_t raw = int32_t(next);
    TKSetControlValue(slider, raw);
    VFUpdateValueText(slider, raw);
    VFWriteControlValue(slider, raw, false);
  }
  // The change is flagged even without a control, so the next tick reprocesses anyway.
  State().changed = true;
}

// Check boxes and popups keep the address of their word in 'ofst'.
uint32_t* BoundWord(TKControl* control) {
  return static_cast<uint32_t*>(VFGetPointerProperty(control, kVFPropOffset));
}

void SetCheck(TKControl* control, float scale) {
  if (!control) return;
  // Push and Store wrap the change as its own undo step, apart from the gesture.
  UndoBufferPush(gUndoBuffer, &gUISettings);
  const int32_t v = RoundHalfAway(scale);
  VFSetControlValue16(control, int16_t(v));
  // The bound word takes only 0 or 1, so a scale of 2.6 sets the control to 3 and the word to 1.
  if (uint32_t* word = BoundWord(control)) *word = v != 0 ? 1 : 0;
  EnableEnclosingTabs(control, 1, true);
  UndoBufferStore(gUndoBuffer, &gUISettings);
}

void ToggleCheck(TKControl* control) {
  const VLSettingsFieldName* limiter = VL_FindSettingsField("limiter_enable");
  // For the limiter's check box, this branch flips the settings word and the check mark on
  // correction tab item 8 directly, with no Push/Store around it.
  if (control && limiter && control == ControlAt(limiter->offset)) {
    const uint32_t flipped = LoadWord(limiter->offset) ? 0 : 1;
    StoreWord(limiter->offset, flipped);
    TabGroupSetItemCheck(WindowCtx().main.correctionTabs, 8, int32_t(flipped));
  } else if (control) {
    UndoBufferPush(gUndoBuffer, &gUISettings);
    int16_t v = 0;
    VFGetControlValue16(control, &v);
    // Any non-zero value becomes 0, and zero becomes 1.
    v = v ? 0 : 1;
    VFSetControlValue16(control, v);
    if (uint32_t* word = BoundWord(control)) *word = uint32_t(v);
    EnableEnclosingTabs(control, 1, true);
    UndoBufferStore(gUndoBuffer, &gUISettings);
  } else {
    return;
  }
  State().changed = true;
}

void CycleChoice(TKControl* control) {
  if (control) {
    UndoBufferPush(gUndoBuffer, &gUISettings);
    int32_t v = 0;
    VFGetControlValue32(control, &v);
    // The value cycles 1, 2, 3, 1; a 0 becomes 1, and values below 0 land on 3 (-5 becomes -4,
    // then 3).
    v = v + 1;
    if (v > 3) v = 1;
    if (v < 1) v = 3;
    VFSetControlValue32(control, v);
    if (uint32_t* word = BoundWord(control)) *word = uint32_t(v);
    EnableEnclosingTabs(control, 1, true);
    UndoBufferStore(gUndoBuffer, &gUISettings);
  }
  State().changed = true;
}

void StepTabs(uint32_t which, float scale, int32_t count) {
  TKControl* group = TabGroupOfKind(which);
  if (!group) return;
  // The tabs move by the rounded product, so scale 1 with count -2 moves two tabs left, clamped at
  // the ends.
  SelectClamped(group, TabGroupGetCurrent(group) + RoundHalfAway(double(scale) * count));
}

void ToggleTabs(uint32_t which) {
  TKControl* group = TabGroupOfKind(which);
  if (!group) return;
  const int32_t current = TabGroupGetCurrent(group);
  // Away from tab 0, the current tab is remembered and tab 0 is selected; at tab 0, the remembered
  // tab is selected again, clamped.
  if (current != 0) {
    State().rememberedTab[which] = current;
    TabGroupSelect(group, 0);
  } else {
    SelectClamped(group, State().rememberedTab[which]);
  }
}

void MoveSplitLine(int32_t count) {
  TKControl* pane = gCurrentImagePane;
  // Nothing happens unless the current pane shows its split line.
  if (!pane || !ImagePaneGetSplitLineShown(pane)) return;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ImagePaneGetSplitLine(pane, &x1, &y1, &x2, &y2);
  // Each count shifts both x ends by 0.005, each clamped to [0, 1], so a count of 4 moves 0.02.
  // The mask is rebuilt from the visible line when a mask world exists.
  const float d = float(count) * 0.005f;
  ImagePaneSetSplitLine(pane, Clamp01(x1 + d), y1, Clamp01(x2 + d), y2);
  GetVisibleSplitLine(pane, &x1, &y1, &x2, &y2);
  if (gSplitMaskGWorld) BuildSplitViewMask(gSplitMaskGWorld, x1, y1, x2, y2);
  State().changed = true;
}

void SavedSlot(float scale, bool store) {
  // The gesture is closed first, so the store or recall stands outside its undo step.
  CloseUndo();
  const int32_t slot = RoundHalfAway(scale);
  if (SavedSettingsSlot(slot, store))
    gLastSavedSettingsSlot = slot;
  else
    TKBeep();
  // Only a recall changes the settings, so only a recall is flagged for reprocessing.
  if (!store) State().changed = true;
}

// Off, then preview modes 1-3, then off again; a step out of 1-3 turns the
// preview off.
void CyclePreview(const TangentMapEntry& e) {
  // The enable word sits at value+16 and the mode word at value+20; checking +20 covers both.
  if (!ValidField(e.value) || !ValidField(e.value + 20)) return;
  const uint32_t enableField = e.value + 16, modeField = e.value + 20;
  TKControl* box = ControlAt(enableField);
  TKControl* popup = ControlAt(modeField);
  const int32_t n = RoundHalfAway(e.scale);
  int32_t next;
  // A disabled preview turns on at mode 1 and ignores the scale. When enabled, mode 3 with scale 1
  // gives 4 and turns it off with the mode reset to 1, and mode 1 with -1 gives 0 and likewise
  // turns it off.
  if (LoadWord(enableField) == 0) {
    StoreWord(enableField, 1);
    if (box) VFSetControlValue16(box, 1);
    next = 1;
  } else {
    next = int32_t(LoadWord(modeField)) + n;
  }
  if (next >= 1 && next <= 3) {
    StoreWord(modeField, uint32_t(next));
    if (popup) VFSetControlValue32(popup, next);
  } else {
    StoreWord(enableField, 0);
    if (box) VFSetControlValue16(box, 0);
    StoreWord(modeField, 1);
    if (popup) VFSetControlValue32(popup, 1);
  }
  if (popup) EnableEnclosingTabs(popup, 1, true);
  State().changed = true;
}

// Grey at the same relative place between the new ends; with the old ends
// equal, the middle of the new ones. Always between the new ends.
float RegreyInput(float gray, float black, float white, float newBlack, float newWhite) {
  float g;
  // For example, gray 0.5 between 0 and 1, with black moved to 0.2, becomes 0.5 * 0.8 + 0.2 = 0.6.
  if (white != black)
    g = (gray - black) / (white - black) * (newWhite - newBlack) + newBlack;
  else
    g = (newBlack + newWhite) * 0.5f;
  const float lo = newBlack < newWhite ? newBlack : newWhite;
  const float hi = newBlack < newWhite ? newWhite : newBlack;
  // The negated test also catches NaN, which falls to lo.
  if (!(g >= lo)) g = lo;
  if (g > hi) g = hi;
  return g;
}

void LevelsPoint(const TangentMapEntry& e, TKControl* control, int32_t count) {
  // scale2 selects the point: 0–2 are the input black, gray and white, and 3–5 the output ones.
  // Any other value changes nothing, but the change is still flagged.
  const int32_t sub = RoundHalfAway(e.scale2);
  const float d = e.scale * float(count);
  if (control && ValidField(e.value)) {
    BeginUndo();
    float black = 0, gray = 0, white = 1;
    LevelsGetInBlack(control, &black);
    LevelsGetInGray(control, &gray);
    LevelsGetInWhite(control, &white);
    switch (sub) {
      case 0: {
        const float b = Clamp01(black + d);
        StoreFloat(e.value, b);
        LevelsSetInBlack(control, b, true);
        // Moving black keeps gray at its relative place; the new gray is stored in the word after
        // black's field.
        const float g = RegreyInput(gray, black, white, b, white);
        LevelsSetInGray(control, g, true);
        if (ValidField(e.value + 4)) StoreFloat(e.value + 4, g);
        break;
      }
      case 1: {
        // The input gray is kept between the current black and white.
        const float lo = black < white ? black : white, hi = black < white ? white : black;
        float g = gray + d;
        if (!(g >= lo)) g = lo;
        if (g > hi) g = hi;
        StoreFloat(e.value, g);
        LevelsSetInGray(control, g, true);
        break;
      }
      case 2: {
        const float w = Clamp01(white + d);
        StoreFloat(e.value, w);
        LevelsSetInWhite(control, w, true);
        const float g = RegreyInput(gray, black, white, black, w);
        LevelsSetInGray(control, g, true);
        // The new gray is stored in the word before white's field, when the offset allows it.
        if (e.value >= 4) StoreFloat(e.value - 4, g);
        break;
      }
      case 3:
      case 4:
      case 5: {
        // The output points start from the settings field, not from the control.
        const float v = Clamp01(LoadFloat(e.value) + d);
        StoreFloat(e.value, v);
        if (sub == 3) LevelsSetOutBlack(control, v, true);
        if (sub == 4) LevelsSetOutGray(control, v, true);
        if (sub == 5) LevelsSetOutWhite(control, v, true);
        break;
      }
      default: break;
    }
  }
  if (control) EnableEnclosingTabs(control, 1, true);
  State().changed = true;
  State().levelsChanged = true;
  // The control and page are recorded so the tick can redraw that levels control's histograms.
  State().lastLevels = control;
  State().lastLevelsPage = State().page;
}

void ResetAll() {
  VFCommitPendingEdit(true);
  UndoBufferPush(gUndoBuffer, &gUISettings);
  // The old settings are copied for the sync call; if the allocation fails, null is passed
  // instead.
  auto* copy = new (std::nothrow) VL_SettingsStruct;
  if (copy) std::memcpy(copy, &gUISettings, sizeof *copy);
  VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, copy, kVFSyncApply);
  delete copy;
  // The new settings are reprocessed at once rather than on the next tick.
  Reprocess();
  UndoBufferStore(gUndoBuffer, &gUISettings);
}

// The kinds that act on a button's click (value 0) only and ignore any
// other value. Resets, the choice and preview cycles, the mode's tab,
// refresh, reset all, undo and redo act on any value.
bool IsButtonKind(uint32_t kind) {
  static constexpr uint32_t kButtonKinds[] = {
      kTangentKindSetCheck,        kTangentKindToggleCheck,     kTangentKindSettingsTab,
      kTangentKindToggleAnalysis,  kTangentKindToggleImageMode, kTangentKindToggleSettings,
      kTangentKindStepMode,        kTangentKindSelectMode,      kTangentKindStepPage,
      kTangentKindSelectPage,      kTangentKindNestedTab,       kTangentKindNestedTabByPage,
      kTangentKindSecondLevelTab,  kTangentKindStoreSlot,       kTangentKindRecallSlot,
  };
  // A linear search of the fifteen button kinds.
  for (uint32_t k : kButtonKinds)
    if (k == kind) return true;
  return false;
}

void Perform(TangentPanel* panel, const TangentMapEntry& e, TKControl* control, int32_t count) {
  switch (e.kind) {
    case kTangentKindSlider: ApplySlider(e, control, count); break;
    case kTangentKindTrackball:
      BeginUndo();
      HueWheelNudge(control, e.scale * float(count), e.scale2 * float(count), false);
      State().changed = true;
      break;
    case kTangentKindRing:
      BeginUndo();
      HueWheelRotate(control, e.scale * float(count), true);
      State().changed = true;
      break;
    case kTangentKindSetCheck: SetCheck(control, e.scale); break;
    case kTangentKindToggleCheck: ToggleCheck(control); break;
    case kTangentKindReset: ResetFields(e); break;
    case kTangentKindCycleSystem:
    case kTangentKindCycleMethod: CycleChoice(control); break;
    case kTangentKindStepAnalysis: StepTabs(0, e.scale, count); break;
    case kTangentKindStepImageMode: StepTabs(1, e.scale, count); break;
    case kTangentKindStepSettings: StepTabs(2, e.scale, count); break;
    // The rounded scale is the tab index, clamped into range.
    case kTangentKindSettingsTab: SelectClamped(WindowCtx().main.correctionTabs, RoundHalfAway(e.scale)); break;
    case kTangentKindModeTab:
      SelectClamped(WindowCtx().main.correctionTabs, State().mode >= 1 && State().mode <= kTangentModeCount
                                         ? kModeSettingsTab[State().mode - 1]
                                         : 0);
      break;
    case kTangentKindToggleAnalysis: ToggleTabs(0); break;
    case kTangentKindToggleImageMode: ToggleTabs(1); break;
    case kTangentKindToggleSettings: ToggleTabs(2); break;
    case kTangentKindSplitLine: MoveSplitLine(count); break;
    case kTangentKindStepMode: StepMode(panel, RoundHalfAway(e.scale)); break;
    case kTangentKindSelectMode: {
      const int32_t m = RoundHalfAway(e.scale);
      State().page = 1;
      SwitchTo(panel, m, 1);
      break;
    }
    case kTangentKindStepPage: StepPage(panel, RoundHalfAway(e.scale)); break;
    case kTangentKindSelectPage: SwitchTo(panel, State().mode, RoundHalfAway(e.scale)); break;
    case kTangentKindNestedTab: SelectClamped(NestedTabGroup(), RoundHalfAway(e.scale)); break;
    // The page number picks the nested tab, so page 3 selects tab 2.
    case kTangentKindNestedTabByPage: SelectClamped(NestedTabGroup(), State().page - 1); break;
    case kTangentKindSecondLevelTab: {
      TKControl* nested = NestedTabGroup();
      SelectClamped(nested, RoundHalfAway(e.scale));
      TKControl* pane = nested ? TabGroupGetPane(nested, 0) : nullptr;
      // Next, the tab group in the nested group's first pane takes the page's tab.
      SelectClamped(pane ? FindTabGroupControl(pane) : nullptr, State().page - 1);
      break;
    }
    case kTangentKindStoreSlot: SavedSlot(e.scale, true); break;
    case kTangentKindRecallSlot: SavedSlot(e.scale, false); break;
    case kTangentKindPreviewCycle: CyclePreview(e); break;
    case kTangentKindLevelsPoint: LevelsPoint(e, control, count); break;
    // Nothing happens here; the display refresh in TangentApplyControl does the work.
    case kTangentKindRefresh: break;
    case kTangentKindResetAll: ResetAll(); break;
    case kTangentKindUndo: UndoBufferUndo(gUndoBuffer, &gUISettings); break;
    case kTangentKindRedo: UndoBufferRedo(gUndoBuffer, &gUISettings); break;
    default: break;
  }
  // Every kind ends with a commit, so the gesture's step holds the latest settings; when no
  // gesture is open, it does nothing.
  CommitUndo();
}

// The field text of an entry (empty: none).
void FieldText(const TangentMapEntry& e, char* out, size_t size) {
  out[0] = 0;
  // value is used first, and value2 only when value is invalid.
  const uint32_t field = ValidField(e.value) ? e.value : e.value2;
  if (!ValidField(field)) return;
  switch (e.kind) {
    case kTangentKindSlider:
    case kTangentKindReset:
    case kTangentKindLevelsPoint: {
      const double f = LoadFloat(field);
      // Nine characters: fewer decimals for large values, hashes when even
      // the whole number does not fit.
      for (int32_t decimals = 4; decimals >= 0; --decimals) {
        // snprintf returns the full width even when it truncates. For example, 12345.678 takes 10
        // characters at 4 decimals and fits at 3, while 1e9 never fits and gets hashes.
        const int n = std::snprintf(out, size, "%9.*f", decimals, f);
        if (n > 0 && n <= 9) return;
      }
      std::snprintf(out, size, "#########");
      return;
    }
    case kTangentKindCycleSystem: {
      static const char* const kNames[4] = {"          ", "   NTSC   ", "   PAL    ", "   ATSC   "};
      const uint32_t v = LoadWord(field);
      // Words above 3 show the blank name.
      std::snprintf(out, size, "%s", kNames[v <= 3 ? v : 0]);
      return;
    }
    case kTangentKindCycleMethod: {
      static const char* const kNames[4] = {"          ", "Desaturate", "Lower Luma", "Smrt Limit"};
      const uint32_t v = LoadWord(field);
      std::snprintf(out, size, "%s", kNames[v <= 3 ? v : 0]);
      return;
    }
    case kTangentKindPreviewCycle: {
      static const char* const kNames[4] = {"          ", "Desaturate", "   Mask   ", "  Alpha   "};
      if (!ValidField(field + 20)) return;
      // A disabled preview shows Off whatever its mode word holds.
      if (LoadWord(field + 16) == 0) {
        std::snprintf(out, size, "    Off   ");
        return;
      }
      const uint32_t v = LoadWord(field + 20);
      std::snprintf(out, size, "%s", kNames[v <= 3 ? v : 0]);
      return;
    }
    default: return;
  }
}

}  // namespace

int32_t TangentCurrentMode() { return State().mode; }
bool TangentShuttleMode() { return State().shuttleMode; }
int32_t TangentShuttleSpeed() { return State().shuttleSpeed; }
int32_t TangentCurrentPage() { return State().page; }

void TangentResetMappingState() { State() = TangentMappingState{}; }

void TangentDispatchControl(TangentPanel* panel, uint32_t code, int32_t value) {
  // Transport codes go first; other codes go to the current mode and page's map, but only when the
  // low byte of enabled is non-zero.
  if (DispatchTransport(code, value)) return;
  const TangentMapPage* map = TangentMapTable(State().mode, State().page);
  if (map && (map->enabled & 0xFF) != 0) TangentApplyControl(panel, map->entries, kTangentEntriesPerPage, code, value);
}

void TangentApplyControl(TangentPanel* panel, const TangentMapEntry* entries, int32_t maxEntries, uint32_t code,
                         int32_t value) {
  // The defaults are ready before any reset below.
  BuildDefaults();
  if (!entries || maxEntries < 1) return;
  uint32_t match = code;
  for (int32_t i = 0; i < maxEntries; ++i) {
    const TangentMapEntry& e = entries[i];
    // Entries are walked in order up to the end code or maxEntries; several entries may share a
    // code, and each one acts on the same value.
    if (e.code == kTangentEndCode) return;
    if (e.code != match) continue;
    TKControl* control = e.controlSlot != kTangentNoField ? ControlAt(e.controlSlot) : nullptr;
    // Kinds from LevelsPoint to Redo refresh every field and end the walk for this code, because
    // match becomes kNoMatch.
    const bool wideRefresh = e.kind >= kTangentKindLevelsPoint && e.kind <= kTangentKindRedo;
    // While Shift is held, every kind resets its fields instead.
    if (QVGetKeyboardModifiers() & kShiftKey) {
      ResetFields(e);
    } else if (!(IsButtonKind(e.kind) && value != 0)) {
      Perform(panel, e, control, value);
    }
    if (e.refreshDisplay) TangentShowPageValues(panel, entries, wideRefresh ? kTangentAllCodes : e.code);
    // An entry marked last ends the walk even if later entries carry the same code.
    if (e.last) return;
    match = wideRefresh ? kNoMatch : e.code;
  }
}

void TangentShowPageValues(TangentPanel*, const TangentMapEntry* entries, uint32_t code) {
  if (!entries) return;
  for (int32_t i = 0; i <= kTangentEntriesPerPage; ++i) {
    const TangentMapEntry& e = entries[i];
    if (e.code == kTangentEndCode) return;
    if (code != kTangentAllCodes && code != e.code) continue;
    // Kinds beyond LevelsPoint have no value field.
    if (e.kind > kTangentKindLevelsPoint) continue;
    char text[32];
    FieldText(e, text, sizeof text);
    if (!text[0]) continue;
    // The banked bit is stripped, so banked and plain codes share one field. Positions 0–8 and
    // 0x100–0x108 map to knobs 0–8, and any other position has no field.
    const uint32_t position = e.code & ~kTangentBanked;
    int32_t knob = -1;
    if (position <= 8)
      knob = int32_t(position);
    else if (position >= 0x100 && position <= 0x108)
      knob = int32_t(position - 0x100);
    if (knob < 0) continue;
    TangentWriteField(knob / 3, 1, 10 + 11 * (knob % 3), text, kTangentAlignEnd);
  }
}

void TangentRepeatTimer(TangentPanel* panel) {
  TangentMappingState& state = State();
  bool runUpdate = false;
  // Each tick with a change raises changeCount, and a reprocess runs when it reaches 11 or on the
  // first tick without a change. For example, a knob turned for 20 ticks reprocesses at tick 11
  // and again at tick 21.
  if (state.changed) {
    state.updatePending = true;
    state.levelsPending = state.levelsPending || state.levelsChanged;
    state.changed = false;
    state.levelsChanged = false;
    ++state.changeCount;
    state.idleTicks = 0;
    if (state.changeCount < kUpdateBatchTicks)
      state.idleTicks = 1;
    else
      runUpdate = true;
  } else if (state.updatePending) {
    runUpdate = true;
  }
  if (runUpdate) {
    Reprocess();
    // The histograms are redrawn only when a levels change went into this update and a levels
    // control was recorded.
    if (state.levelsPending && state.lastLevels)
      UpdateLevelsHistograms(state.lastLevels, state.lastLevelsPage, false, true);
    state.updatePending = false;
    state.levelsPending = false;
    state.changeCount = 0;
    state.idleTicks = 0;
  }
  // The click window advances on every fast tick.
  TangentClickWindowTick(panel);
  // After 33 ticks with no BeginUndo, the gesture's step is closed.
  if (GestureOpen() && ++state.undoIdle >= kUndoIdleTicks) {
    CloseUndo();
    state.undoIdle = 0;
  }
}

void TangentRefreshValue(TangentPanel* panel, TKControl* control) {
  if (!control) return;
  const TangentMapPage* map = TangentMapTable(State().mode, State().page);
  if (!map) return;
  // Only the first entry bound to this control refreshes, and only its code's fields; a control
  // missing from the current page changes nothing.
  for (int32_t i = 0; i < kTangentEntriesPerPage; ++i) {
    const TangentMapEntry& e = map->entries[i];
    if (e.code == kTangentEndCode) return;
    if (e.controlSlot != kTangentNoField && ControlAt(e.controlSlot) == control) {
      TangentShowPageValues(panel, map->entries, e.code);
      return;
    }
  }
}

void TangentRefreshPage(TangentPanel* panel) { ShowAll(panel); }

// The page is set to 1 even when mode 1 page 1 is unusable; the mode, the layout and the values
// change only when it is usable.
void TangentShowFirstPage(TangentPanel* panel) {
  State().page = 1;
  if (TangentPageUsable(1, 1)) {
    WriteLayout(1, 1);
    State().mode = 1;
    ShowAll(panel);
  }
}

void TangentInstallRefreshHooks() {
  VFServices& services = VFGetServices();
  // Each call looks up the live panel, and with none running it does nothing, so the hooks can be
  // installed before any panel starts.
  services.tangentRefreshValue = [](TKControl* control) {
    if (SurfacesCtx().tangent.panel) TangentRefreshValue(SurfacesCtx().tangent.panel, control);
  };
  services.tangentRefreshPage = [] {
    if (SurfacesCtx().tangent.panel) TangentRefreshPage(SurfacesCtx().tangent.panel);
  };
}
