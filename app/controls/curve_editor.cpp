// The curve editor: a square graph bound to one curve section of the working
// record. The mouse picks, adds and drags points, the keys nudge, walk and
// delete them, the idle procedure follows the mouse with the hover point and
// the readout. Every edit is one undo step that switches the enclosing tabs
// on and reprocesses the picture; a map curve takes no point edits.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "app/controls/bound_controls.h"
#include "app/controls/composite_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/controls_context.h"
#include "app/controls/curve_editor.h"
#include "app/controls/curve_editor_internal.h"
#include "app/controls/curve_point_edits.h"
#include "app/controls/labels.h"
#include "app/controls/special_setters.h"
#include "app/controls/tab_group.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/views/image_pane.h"
#include "app/views/views_context.h"
#include "platform/ui/toolkit.h"
#include "settings/curve_files.h"

namespace {

// Property tag under which each pane keeps its CurveEditor record; CreateCurveEditor sets it and
// CurveEditorOf reads it back.
constexpr uint32_t kPropEditor = QVFourCC("VFce");
constexpr int32_t kLabelHeight = 14;

// Does nothing while the editor has no pane yet.
void Redraw(CurveEditor* e) {
  if (e->pane) TKDrawControl(e->pane);
}

// Mouse tracking: the press picks or adds a point, the drag moves it within
// its limits, reprocessing at every step of the drag.
int16_t CurveEditorTrack(TKControl* pane, TKPoint where, uint32_t) {
  CurveEditor* e = CurveEditorOf(pane);
  VL_CurveControls* curve = CurveEditorSection(e);
  // Unbound editors, map curves and presses outside the graph take no edit, matching the hit test
  // installed in CreateCurveEditor.
  if (!e || !curve || CurveEditorInMapMode(e) || !TKRectContains(e->graph, where)) return kTKPartNone;
  // The undo snapshot is taken before the tabs are switched on, so undoing the press also restores
  // the tab switches.
  CurveEditBegin();
  // A press that switches a tab on changes the picture even when no point
  // moves: it is reprocessed on release like a drag.
  const auto before = std::make_unique<VL_SettingsStruct>(gUISettings);
  EnableEnclosingTabs(pane, 1, true);
  // Any byte of the record that differs from the copy counts as a tab switch.
  const bool tabsSwitched = std::memcmp(before.get(), &gUISettings, sizeof gUISettings) != 0;
  // While this is set, the idle hover procedure returns at once, so it cannot move the hover point
  // or the readout during the drag.
  e->tracking = 1;

  double x, y;
  // Unit coordinates have y growing upward. For example, with the graph at left 10 and 101 px
  // wide, a press at x 60 gives (60 - 10) / 100 = 0.5.
  CurveEditorToUnit(e, where, &x, &y);
  // The hover point is the one under the press, whatever the last idle saw.
  e->hover = CurveEditorPointNear(e, x, y);
  // This is -1 when no point lies within the pick radius.
  int32_t dragged = e->hover;
  bool changed = tabsSwitched;
  // A new point is added only on empty graph space and only below the point limit. On success the
  // press counts as a change; otherwise the press changes nothing.
  if (dragged < 0 && curve->spline.pointCount < uint32_t(kVLCurveMaxPoints)) {
    AddCurvePoint(curve, &dragged, x, y);
    e->hover = dragged;
    changed = dragged >= 0;
  }
  // A press on empty space at full count leaves the selection as it was.
  if (dragged >= 0) e->selected = dragged;
  // A pane that refuses the focus still takes the click.
  if (TKGetKeyboardFocus(e->window) != pane) QVIgnoreStatus(TKSetKeyboardFocus(e->window, pane));
  Redraw(e);

  // Every step that moves the point shows the picture before the next mouse
  // position is read; moves that arrive meanwhile coalesce into one step.
  // The press shows what it changed at once too.
  auto show = [&] {
    EnableEnclosingTabs(pane, 1, true);
    VFUpdatePreview();
    changed = false;
  };
  // The press's own change is shown before the first move is read.
  if (changed) show();
  for (;;) {
    TKPoint p = where;
    uint32_t mods = 0;
    // Waits at most kCurveTrackTimeout for the mouse. p comes back in window coordinates.
    const TKTrackResult result = TKTrackMouse(e->window, kCurveTrackTimeout, &p, &mods);
    if (result == kTKTrackMouseUp) break;
    // A timeout reads again; only real moves edit the point.
    if (result == kTKTrackTimedOut) continue;
    // With no point under the press and none added, moves are ignored until release.
    if (dragged < 0 || dragged >= int32_t(curve->spline.pointCount)) continue;
    CurveEditorToUnit(e, p, &x, &y);
    // The nudge is the distance from the point to the mouse. For example, a point at x 0.40 with
    // the mouse at 0.45 gives dx 0.05. CurveNudgePoint may hold the point short of the mouse.
    const double dx = x - double(curve->spline.x[dragged]), dy = y - double(curve->spline.y[dragged]);
    CurveNudgePoint(curve, dragged, dx, dy);
    // The readout shows where the point ended up, not where the mouse is.
    CurveEditorDrawReadout(pane, true, curve->spline.x[dragged], curve->spline.y[dragged]);
    Redraw(e);
    changed = true;
    show();
  }
  // Cleared before the snapshot is stored, so idle hover resumes with the next tick.
  e->tracking = 0;
  // Storing the snapshot only here makes the press and the whole drag one undo step.
  CurveEditEnd();
  return kCurveEditorPart;
}

// One keyboard edit of the selected point.
void KeyEdit(CurveEditor* e, VL_CurveControls* curve, double dx, double dy) {
  // The caller has already checked that the selected index is in range.
  CurveEditBegin();
  CurveNudgePoint(curve, e->selected, dx, dy);
  // The tabs are switched on inside the same undo step as the nudge.
  EnableEnclosingTabs(e->pane, 1, true);
  CurveEditorDrawReadout(e->pane, true, curve->spline.x[e->selected], curve->spline.y[e->selected]);
  Redraw(e);
  VFUpdatePreview();
  CurveEditEnd();
}

QVStatus CurveEditorKey(TKControl* pane, const TKEvent& key) {
  CurveEditor* e = CurveEditorOf(pane);
  VL_CurveControls* curve = CurveEditorSection(e);
  if (!e || !curve || !TKIsControlVisible(pane) || CurveEditorInMapMode(e)) return kQVErrNotHandled;
  const int32_t count = int32_t(curve->spline.pointCount);
  // Keys act only on a valid selected point; otherwise the event is passed on unhandled.
  if (e->selected < 0 || e->selected >= count) return kQVErrNotHandled;
  const bool shift = (key.modifiers & kTKModShift) != 0;
  // The step is 0.001 per press, or 0.01 with Shift.
  const double step = shift ? 10 * kCurveKeyStep : kCurveKeyStep;
  switch (key.charCode) {
    case kTKKeyRight: KeyEdit(e, curve, step, 0); return kQVNoErr;
    case kTKKeyLeft: KeyEdit(e, curve, -step, 0); return kQVNoErr;
    // Up raises y, since unit y grows toward the top of the graph.
    case kTKKeyUp: KeyEdit(e, curve, 0, step); return kQVNoErr;
    case kTKKeyDown: KeyEdit(e, curve, 0, -step); return kQVNoErr;
    case kTKKeyTab:
      // Selection wraps around. With 5 points, Shift-Tab from 0 gives (0 + 4) % 5 = 4, and Tab
      // from 4 gives 0. count is at least 1 here, because selected < count.
      e->selected = shift ? (e->selected + count - 1) % count : (e->selected + 1) % count;
      Redraw(e);
      return kQVNoErr;
    case kTKKeyBackspace:
    case kTKKeyDelete:
      if (count < 3) return kQVNoErr;  // a curve keeps its two points
      CurveEditBegin();
      // Besides removing the point, this clears the selection, the hover point and the window's
      // focus.
      CurveEditorDeleteSelected(e);
      EnableEnclosingTabs(pane, 1, true);
      VFUpdatePreview();
      CurveEditEnd();
      return kQVNoErr;
    default: return kQVErrNotHandled;
  }
}

// Hover and readout, on every idle tick.
void CurveEditorTrackHover(TKControl* pane) {
  CurveEditor* e = CurveEditorOf(pane);
  // Hover runs only in the front window, for a visible pane, and not while Control is held.
  if (!e || !TKIsControlVisible(pane) || e->window != TKFrontWindow() || (TKGetModifiers() & kTKModControl)) return;
  if (e->tracking) return;
  const TKPoint mouse = TKGetMouseLocationInWindow(e->window);
  const bool map = CurveEditorInMapMode(e);
  if (TKRectContains(e->graph, mouse) && !map && CurveEditorSection(e)) {
    double x, y;
    CurveEditorToUnit(e, mouse, &x, &y);
    const int32_t hover = CurveEditorPointNear(e, x, y);
    // The graph is redrawn only when the hovered index changes.
    if (hover != e->hover) {
      e->hover = hover;
      Redraw(e);
    }
    // The cursor request is overwritten only when it is unset or one of this editor's two cursors,
    // so cursors requested by other panes are kept. The window handler resets it to 0 when the
    // mouse leaves the graph.
    int32_t& cursor = ViewsCtx().imagePanes.requestedCursor;
    if (cursor == 0 || cursor == kCurveCursorOverPoint || cursor == kCurveCursorOverGraph)
      cursor = hover >= 0 ? kCurveCursorOverPoint : kCurveCursorOverGraph;
    CurveEditorDrawReadout(pane, true, float(x), float(y));
    // This marks a mouse readout, so the else branch runs once after the mouse leaves.
    e->readoutShowing = 1;
  } else if (e->readoutShowing) {
    VL_CurveControls* curve = CurveEditorSection(e);
    // When the mouse leaves, the readout falls back to the selected point, or is cleared if there
    // is none.
    if (curve && !map && e->selected >= 0 && e->selected < int32_t(curve->spline.pointCount))
      CurveEditorDrawReadout(pane, true, curve->spline.x[e->selected], curve->spline.y[e->selected]);
    else
      CurveEditorDrawReadout(pane, false, 0, 0);
    e->readoutShowing = 0;
  }
}

QVStatus CurveEditorEventHandler(TKEvent& ev) {
  // Context clicks go to the shared control menu handler and key presses to CurveEditorKey.
  // Anything else is left unhandled.
  if (ev.kind == kTKEventContextClick) return HandleControlContextClick(ev.control, ev.where);
  if (ev.kind == kTKEventKeyDown) return CurveEditorKey(ev.control, ev);
  return kQVErrNotHandled;
}

}  // namespace

CurveEditor* CurveEditorOf(TKControl* control) {
  // The liveness check comes before the property is read.
  if (!control || !TKIsControlAlive(control)) return nullptr;
  return static_cast<CurveEditor*>(VFGetPointerProperty(control, kPropEditor));
}

VL_CurveControls* CurveEditorSection(const CurveEditor* e) {
  if (!e || !e->count) return nullptr;
  // count points at spline.pointCount inside a section, so subtracting that field's offset gives
  // the section's start.
  auto* section = reinterpret_cast<VL_CurveControls*>(reinterpret_cast<uint8_t*>(e->count) -
                                                      offsetof(VL_CurveControls, spline.pointCount));
  // The other pointers must belong to the same section. A binding that mixes sections yields null,
  // and the editor then refuses point edits.
  if (e->x != section->spline.x || e->y != section->spline.y || e->map != section->map ||
      e->flags != &section->modeFlags)
    return nullptr;
  return section;
}

// False when the editor is unbound or has no flags.
bool CurveEditorInMapMode(const CurveEditor* e) { return e && e->flags && (*e->flags & kCurveFlagMap); }

uint32_t CurveSectionOffset(int32_t curveIndex) {
  // Indices 0-3 lie in rgbCurves and 4-6 in hslCurves. For example, index 5 is the hslCurves
  // offset plus one section size.
  return curveIndex < 4 ? uint32_t(offsetof(VL_SettingsStruct, rgbCurves) + sizeof(VL_CurveControls) * size_t(curveIndex))
                        : uint32_t(offsetof(VL_SettingsStruct, hslCurves) +
                                   sizeof(VL_CurveControls) * size_t(curveIndex - 4));
}

TKControl* CurveEditorForCurve(int32_t curveIndex) {
  if (curveIndex < 0 || curveIndex > 6) return nullptr;
  TKControl* control = VFControlAtOffset(CurveSectionOffset(curveIndex));
  return CurveEditorOf(control) ? control : nullptr;
}

void CurveEditorToUnit(const CurveEditor* e, TKPoint p, double* x, double* y) {
  // Both sizes are at least 2, so the divisor w - 1 is never zero.
  const int32_t w = std::max(2, TKRectWidth(e->graph)), h = std::max(2, TKRectHeight(e->graph));
  *x = double(p.x - e->graph.left) / (w - 1);
  *y = 1.0 - double(p.y - e->graph.top) / (h - 1);
}

int32_t CurveEditorPointNear(const CurveEditor* e, double x, double y) {
  const VL_CurveControls* curve = CurveEditorSection(e);
  if (!CurvePointsEditable(curve)) return -1;
  // The first point within the radius wins, not the nearest. Of two points both within 0.06, the
  // lower index is picked.
  for (int32_t i = 0; i < int32_t(curve->spline.pointCount); ++i)
    if (std::hypot(double(curve->spline.x[i]) - x, double(curve->spline.y[i]) - y) < kCurvePickRadius) return i;
  return -1;
}

void CurveEditBegin() {
  UndoBufferPush(gUndoBuffer, &gUISettings);
}

void CurveEditEnd() { UndoBufferStore(gUndoBuffer, &gUISettings); }

bool CurveEditorDeleteSelected(CurveEditor* e) {
  VL_CurveControls* curve = CurveEditorSection(e);
  // Fewer than three points are never reduced, so a curve keeps its two end points. An
  // out-of-range selection deletes nothing.
  if (!CurvePointsEditable(curve) || curve->spline.pointCount < 3 || e->selected < 0 ||
      e->selected >= int32_t(curve->spline.pointCount))
    return false;
  RemoveCurvePoint(curve, e->selected);
  // Indices shift after the removal, so the old selection and hover would point at other points.
  e->selected = -1;
  e->hover = -1;
  // Taking the focus away from every control cannot be refused.
  if (TKGetKeyboardFocus(e->window) == e->pane) QVIgnoreStatus(TKSetKeyboardFocus(e->window, nullptr));
  Redraw(e);
  return true;
}

TKControl* CreateCurveEditor(TKWindow* window, const TKRect& bounds, const char* label, TKControl* parent, void* base,
                             int32_t curveIndex, uint32_t sectionOffset, int32_t idNumber, TKControl** table) {
  if (!window || curveIndex < 0 || curveIndex > 6) return nullptr;
  auto owned = std::make_unique<CurveEditor>();
  CurveEditor* e = owned.get();
  e->window = window;
  e->bounds = bounds;
  // The 2 px inset leaves room for the two frame rectangles drawn at bounds and at bounds inset by
  // 1.
  e->graph = TKRectInset(bounds, 2, 2);
  e->curveIndex = curveIndex;

  TKControl* labelControl = nullptr;
  // The label occupies the kLabelHeight pixels just above the pane.
  VFCreateLabel(window, TKRect{bounds.top - kLabelHeight, bounds.left, bounds.top, bounds.right}, parent,
                label ? label : "", &labelControl);
  if (labelControl) TKSetControlID(labelControl, TKControlID{kVFSigLabel, idNumber});
  e->label = labelControl;

  TKUserPaneProcs procs;
  procs.draw = DrawCurveEditor;
  procs.hitTest = [](TKControl* c, TKPoint p) -> int16_t {
    CurveEditor* ed = CurveEditorOf(c);
    return ed && TKRectContains(ed->graph, p) && !CurveEditorInMapMode(ed) ? kCurveEditorPart : int16_t(kTKPartNone);
  };
  procs.track = CurveEditorTrack;
  procs.idle = CurveEditorTrackHover;
  // Keeps the part the toolkit asks for, or claims the editor's part when asked for none.
  procs.focus = [](TKControl*, int16_t part) -> int16_t { return part ? part : int16_t(kCurveEditorPart); };
  // The drawing code reads this flag to dim the curve colour.
  procs.activate = [](TKControl* c, bool active) {
    if (CurveEditor* ed = CurveEditorOf(c)) ed->active = active ? 1 : 0;
    TKDrawControl(c);
  };
  TKControl* pane = TKNewUserPane(window, bounds, procs);
  // On this return, owned frees the record.
  if (!pane) return nullptr;
  e->pane = pane;
  TKSetControlID(pane, TKControlID{kVFSigCurveEditor, idNumber});
  if (parent) TKEmbedControl(pane, parent);
  // This must come before CurveEditorSetCurve, which finds the record through this property.
  VFSetPointerProperty(pane, kPropEditor, e);

  // The readout strip under the graph.
  TKUserPaneProcs readout;
  // The lambda keeps a raw pointer to the record. The record stays alive because ownership moves
  // into the editors list at the end of creation.
  readout.draw = [e](TKControl*, TKContext* ctx) { DrawCurveReadout(e, ctx); };
  const TKRect strip{e->graph.bottom + kCurveReadoutGap, e->graph.left,
                     e->graph.bottom + kCurveReadoutGap + kCurveReadoutHeight, e->graph.right};
  e->readoutPane = TKNewUserPane(window, strip, readout);
  if (e->readoutPane && parent) TKEmbedControl(e->readoutPane, parent);

  if (table) VFRegisterControl(table, sectionOffset, pane);
  TKInstallControlHandler(pane, CurveEditorEventHandler);
  e->regionID = ControlsCtx().curves.nextRegionID++;
  // Each editor gets its own region ID, so exits from one graph do not reset the cursor for
  // another.
  TKAddTrackingRegion(window, e->graph, e->regionID);
  const int32_t region = e->regionID;
  TKInstallWindowHandler(window, [region](TKEvent& ev) {
    if (ev.kind == kTKEventMouseExited && ev.regionID == region) ViewsCtx().imagePanes.requestedCursor = 0;
    // Not handled, so other window handlers still see the event.
    return kQVErrNotHandled;
  });
  // A pane without its menu still edits the curve.
  QVIgnoreStatus(SetControlContextMenu(pane, CurveEditorMenu(curveIndex), CurveEditorContextMenu, 0));

  // Bound at once to its section of the record it was made on; the
  // synchroniser binds it again after whole-record changes.
  if (base) {
    // The binding matches the synchroniser's, so CurveEditorSection's check accepts it.
    auto* section = reinterpret_cast<VL_CurveControls*>(static_cast<uint8_t*>(base) + sectionOffset);
    CurveEditorSetCurve(pane, &section->spline.pointCount, section->spline.x, section->spline.y, section->map,
                        &section->modeFlags, false);
  }
  // From here the controls context owns the record.
  ControlsCtx().curves.editors.push_back(std::move(owned));
  return pane;
}

void CurveEditorSetCurve(TKControl* editor, uint32_t* pointCount, float* x, float* y, float* map, uint32_t* flags,
                         bool redraw) {
  CurveEditor* e = CurveEditorOf(editor);
  if (!e) return;
  e->count = pointCount;
  e->x = x;
  e->y = y;
  e->map = map;
  e->flags = flags;
  // A new binding clears selection and hover, whose indices referred to the old curve.
  e->selected = -1;
  e->hover = -1;
  if (redraw) Redraw(e);
}

void CurveSetPoint(TKControl* editor, float x, float y) {
  CurveEditor* e = CurveEditorOf(editor);
  if (!e) return;
  e->selected = -1;
  // When a point was set, hover moves to its index. Otherwise hover keeps its old value.
  const int32_t index = CurveSetPointAt(CurveEditorSection(e), x, y);
  if (index >= 0) e->hover = index;
}

void CurveEditorFocus(TKControl* control) {
  TKWindow* window = control ? TKGetControlWindow(control) : nullptr;
  if (!window) return;
  // The focused control is read before the focus is dropped, so its selection can then be cleared.
  TKControl* focused = TKGetKeyboardFocus(window);
  // Taking the focus away from every control cannot be refused.
  QVIgnoreStatus(TKSetKeyboardFocus(window, nullptr));
  if (CurveEditor* e = CurveEditorOf(focused)) {
    e->selected = -1;
    Redraw(e);
  }
}

void CurveEditorDrawReadout(TKControl* editor, bool show, float x, float y) {
  CurveEditor* e = CurveEditorOf(editor);
  if (!e) return;
  // Nothing is redrawn when the state is unchanged. Two hidden states are equal whatever their
  // values; two shown states must have equal x and y.
  if (e->readoutShown == show && (!show || (e->readoutX == x && e->readoutY == y))) return;
  e->readoutShown = show;
  e->readoutX = x;
  e->readoutY = y;
  if (e->readoutPane) TKDrawControl(e->readoutPane);
}

void CurvesTabFollowMapMode(TKWindow* window) {
  bool map = false;
  // Only editors 0-3 in this window count, and any one of them in map mode disables the controls.
  for (int32_t c = 0; c <= 3; ++c)
    if (TKControl* editor = CurveEditorForCurve(c))
      if (TKGetControlWindow(editor) == window && CurveEditorInMapMode(CurveEditorOf(editor))) map = true;
  VFCurvesTabControls& t = ControlsCtx().curves.tabControls;
  // The load button is not in the list, so it is never disabled here.
  for (TKControl* control : {t.blackEyedropper, t.grayEyedropper, t.whiteEyedropper, t.saveButton})
    if (control && TKIsControlAlive(control) && TKGetControlWindow(control) == window)
      TKSetControlEnabled(control, !map);
}
