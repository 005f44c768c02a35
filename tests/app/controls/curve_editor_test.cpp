// The Curves tab in a headless correction window: points added, dragged,
// moved by keys and deleted with the mouse, the keys and the context menu,
// the eyedropper procedures, map curves refusing edits. Each edit changes
// the record as the editor says, makes one undo step and leaves the picture
// the engine gives for the record.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "app/controls/composite_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/curve_editor.h"
#include "app/controls/curve_editor_internal.h"
#include "app/controls/special_setters.h"
#include "app/views/image_pane.h"
#include "app/views/views_context.h"
#include "app/window/correction_tabs.h"
#include "app/window/window_context.h"
#include "platform/prefs_store.h"
#include "platform/ui/ui_dialogs.h"
#include "settings/curve_files.h"
#include "settings/file_panels.h"
#include "tests/app/controls/correction_window.h"
#include "tests/scratch_folder.h"

namespace {

// Byte size of one curve's section. Each curve's controls lie in one block of this size within its
// array.
constexpr uint32_t kSectionBytes = sizeof(VL_CurveControls);

uint32_t SectionOffset(int curve) {
  // Curves 0 to 3 index rgbCurves and 4 to 6 hslCurves, the numbering that editors[] and Record
  // use. For example, curve 5 is at VF_OFFSET(hslCurves) plus one section.
  return curve < 4 ? VF_OFFSET(rgbCurves) + kSectionBytes * uint32_t(curve)
                   : VF_OFFSET(hslCurves) + kSectionBytes * uint32_t(curve - 4);
}

VL_CurveControls& CurveAt(int curve) {
  return curve < 4 ? gUISettings.rgbCurves[curve] : gUISettings.hslCurves[curve - 4];
}

struct Pt {
  float x, y;
};

// Writes the points straight into the record, bypassing the editor, undo and the counted
// reprocessing. Callers follow with Resync so the editors show them.
void SetPoints(int curve, std::initializer_list<Pt> points) {
  VL_CurveControls& c = CurveAt(curve);
  c.spline.pointCount = uint32_t(points.size());
  int i = 0;
  for (const Pt& p : points) {
    c.spline.x[i] = p.x;
    c.spline.y[i] = p.y;
    ++i;
  }
}

class CurvesTabTest : public CorrectionWindowTest {
 protected:
  // Indexed by the same curve numbers as SectionOffset, and filled from CurveEditorForCurve after
  // the tab is built.
  TKControl* editors[7] = {};
  TKRect tabBounds;
  std::string dir;

  void SetUp() override {
    CorrectionWindowTest::SetUp();
    if (HasFatalFailure()) return;
    dir = MakeScratchFolder("curves");
    // The preferences path points into a scratch folder and the panels domain is discarded, so
    // file-panel preferences from one test never reach another.
    setenv("VELMORA_PREFERENCES", (dir + "/prefs").c_str(), 1);
    PLPrefsDiscard(kQVPanelsDomain);
    tabBounds = TKRectInset(TKGetControlBounds(TabGroupGetPane(mainTabs, 4)), 4, 4);
    // The Curves tab is built into main tab 4's pane, inset 4 px. That tab is then selected so
    // clicks at editor points land on the editors.
    BuildCurvesTab(window, mainTabs, tabBounds);
    for (int i = 0; i < 7; ++i) editors[i] = CurveEditorForCurve(i);
    TabGroupSelect(mainTabs, 4);
    SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
    TKRunPending();
    // Zeroed after set-up so each test counts only the reprocesses of its own edits.
    reprocessCount = 0;
  }

  void TearDown() override {
    // Any dialog answers a test queued but did not use are cleared before the preferences and
    // environment are undone.
    TKClearDialogScript();
    PLPrefsDiscard(kQVPanelsDomain);
    unsetenv("VELMORA_PREFERENCES");
    CorrectionWindowTest::TearDown();
  }

  // After setting points by hand: the editors follow.
  void Resync() {
    // Reads the record back into the controls so the editors' point lists match what SetPoints
    // wrote.
    SyncControlsWithSettings(&gUISettings, 0, 0xFE, nullptr, 0);
    TKRunPending();
  }

  CurveEditor* Record(int curve) { return CurveEditorOf(editors[curve]); }

  // The window point of unit coordinates (x, y) in an editor's graph.
  TKPoint At(int curve, double x, double y) {
    // x from 0 to 1 maps from the graph's left edge to its last pixel, and y is flipped because
    // window y grows downward. In a graph 101 px wide whose left is 200, x 0.5 lands at 250.
    const TKRect g = Record(curve)->graph;
    return TKPoint{g.left + int32_t(std::lround(x * (TKRectWidth(g) - 1))),
                   g.top + int32_t(std::lround((1.0 - y) * (TKRectHeight(g) - 1)))};
  }
  // One pixel in unit coordinates.
  double Pixel(int curve) { return 1.0 / (TKRectWidth(Record(curve)->graph) - 1); }

  void ClickAt(int curve, double x, double y) {
    TKInjectClick(window, At(curve, x, y));
    TKRunPending();
  }
  void Drag(int curve, Pt from, Pt to) {
    TKInjectMouseDown(window, At(curve, from.x, from.y));
    // Four drag steps at a quarter, a half, three quarters and all of the way, so the point
    // travels rather than jumping to its end.
    for (int k = 1; k <= 4; ++k)
      TKInjectMouseDrag(window, At(curve, from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4));
    TKInjectMouseUp(window, At(curve, to.x, to.y));
    TKRunPending();
  }
  // Chooses the menu row reached by `downs` Down keys (disabled rows are
  // skipped), or dismisses the menu with downs 0.
  void ContextChoose(int curve, int downs) {
    // The right-click is at the graph's centre. Which row a number of Downs reaches depends on
    // which items are enabled when the menu opens.
    TKInjectRightClick(window, At(curve, 0.5, 0.5));
    for (int i = 0; i < downs; ++i) TKInjectKey(kTKKeyDown);
    TKInjectKey(downs ? kTKKeyReturn : kTKKeyEscape);
    TKRunPending();
  }

  int UndoSteps() {
    int steps = 0;
    while (UndoBufferUndo(gUndoBuffer, &gUISettings)) ++steps;
    return steps;
  }

  // Every changed word lies in one of the allowed curve sections or is one
  // of the allowed words.
  static ::testing::AssertionResult ChangedOnly(const VL_SettingsStruct& before, std::set<int> curves,
                                                std::set<uint32_t> words) {
    for (uint32_t off : ChangedWords(before, gUISettings)) {
      // A word passes if it is listed or lies in the section of an allowed curve. The first word
      // outside both fails the check, reporting its offset.
      bool allowed = words.count(off) > 0;
      for (int c : curves)
        if (off >= SectionOffset(c) && off < SectionOffset(c) + kSectionBytes) allowed = true;
      if (!allowed) return ::testing::AssertionFailure() << "word at " << off << " changed";
    }
    return ::testing::AssertionSuccess();
  }
};

// The two enable words that an edit of an RGB curve switches on; checks of RGB edits allow them to
// change.
const std::set<uint32_t> kRGBEnables = {VF_OFFSET(curvesEnable), VF_OFFSET(rgbCurvesEnable)};

TEST_F(CurvesTabTest, SevenEditorsInTwoSubTabsWithTheirButtons) {
  ASSERT_NE(WindowCtx().tabs.curveSetTabs, nullptr);
  EXPECT_EQ(ControlsCtx().tabGroups.curvesSubTabs, WindowCtx().tabs.curveSetTabs);
  EXPECT_EQ(TabGroupGetCount(WindowCtx().tabs.curveSetTabs), 2);
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(editors[i], nullptr) << i;
    EXPECT_EQ(VFControlAtOffset(SectionOffset(i)), editors[i]);
    // Editors 0 to 3 sit in the first sub-tab's pane and 4 to 6 in the second.
    EXPECT_EQ(TKGetParentControl(editors[i]), TabGroupGetPane(WindowCtx().tabs.curveSetTabs, i < 4 ? 0 : 1)) << i;
    EXPECT_EQ(TKGetControlID(editors[i]).signature, kVFSigCurveEditor);
    const TKRect b = TKGetControlBounds(editors[i]);
    EXPECT_EQ(TKRectWidth(b), TKRectHeight(b)) << "square editors";
    if (i != 0 && i != 4) {
      const TKRect prev = TKGetControlBounds(editors[i - 1]);
      // Editors in one row are 10 px apart with the same top. Editors 0 and 4 start their rows and
      // are skipped.
      EXPECT_EQ(b.left, prev.right + 10);
      EXPECT_EQ(b.top, prev.top);
    }
  }
  // Side from the usable area: the bounds less the tab column and 10 px.
  const int32_t usableWidth = TKRectWidth(tabBounds) - kVFTabColumnWidth - 10;
  // A usable width of 450 px, for example, gives editors (450 − 50) / 4 = 100 px wide.
  EXPECT_EQ(TKRectWidth(TKGetControlBounds(editors[0])), (usableWidth - 50) / 4);
  // Enable boxes follow their words.
  gUISettings.hslCurvesEnable = 1;
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  // Only the HSL sub-tab's box follows the word set on; the RGB box stays off.
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.curveSetTabs, 1), 1);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.curveSetTabs, 0), 0);

  const VFCurvesTabControls& t = ControlsCtx().curves.tabControls;
  ASSERT_NE(t.saveButton, nullptr);
  ASSERT_NE(t.loadButton, nullptr);
  EXPECT_EQ(TKGetControlCommand(t.saveButton), kVFCommandSaveCurves);
  EXPECT_EQ(TKGetControlCommand(t.loadButton), kVFCommandLoadCurves);
  EXPECT_EQ(TKFindControlByID(window, TKControlID{kVFCreatorControls, int32_t(kVFCommandSaveCurves)}), t.saveButton);
  VLSettingsSectionMask mask = 0;
  ASSERT_TRUE(VFGetButtonSectionMask(t.loadButton, &mask));
  EXPECT_EQ(mask, kVLMaskAllRGBCurves);
  // The two Reset buttons carry the masks of their sub-tab's curves.
  std::vector<VLSettingsSectionMask> resets;
  for (int item = 0; item < 2; ++item) {
    TKControl* pane = TabGroupGetPane(WindowCtx().tabs.curveSetTabs, item);
    for (int i = 0; i < TKCountChildren(pane); ++i) {
      TKControl* c = TKGetChild(pane, i);
      // Only children carrying the Reset command and a section mask count. They are collected in
      // pane order, so the list reads RGB then HSL.
      if (TKGetControlCommand(c) == kVFCommandReset && VFGetButtonSectionMask(c, &mask)) resets.push_back(mask);
    }
  }
  EXPECT_EQ(resets, (std::vector<VLSettingsSectionMask>{kVLMaskAllRGBCurves, kVLMaskAllHSLCurves}));
}

TEST_F(CurvesTabTest, AClickAddsAPointInOrderAsOneUndoStep) {
  // A copy of the whole record, compared word by word after the click and again after the undo.
  const VL_SettingsStruct before = gUISettings;
  ClickAt(kVLCurveRed, 0.5, 0.75);
  const VL_CurveControls& red = gUISettings.rgbCurves[kVLCurveRed];
  ASSERT_EQ(red.spline.pointCount, 3u);
  // The click position is rounded to a whole pixel, so the new point matches within Pixel(curve),
  // one pixel in unit terms (0.01 for a 101 px graph).
  EXPECT_NEAR(red.spline.x[1], 0.5, Pixel(kVLCurveRed));
  EXPECT_NEAR(red.spline.y[1], 0.75, Pixel(kVLCurveRed));
  EXPECT_FLOAT_EQ(red.spline.x[2], 1.0f);
  EXPECT_EQ(Record(kVLCurveRed)->selected, 1);
  EXPECT_EQ(TKGetKeyboardFocus(window), editors[kVLCurveRed]);
  // Only the red section and the two RGB enable words may change. The point switches both enables
  // on, as the checks that follow show.
  EXPECT_TRUE(ChangedOnly(before, {kVLCurveRed}, kRGBEnables));
  EXPECT_EQ(gUISettings.curvesEnable, 1u);
  EXPECT_EQ(gUISettings.rgbCurvesEnable, 1u);
  EXPECT_EQ(TabGroupGetItemCheck(mainTabs, 4), 1);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.curveSetTabs, 0), 1);
  // One click gives one reprocess, and the window's result is compared with the engine's result
  // for the record.
  EXPECT_EQ(reprocessCount, 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  EXPECT_NE(Pixels(gResultFrame), Pixels(gSourceFrame)) << "the red curve changes the picture";

  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  // After the undo the record matches the copy word for word, and no point is selected.
  EXPECT_EQ(Record(kVLCurveRed)->selected, -1) << "undo rebinds the editors";
}

TEST_F(CurvesTabTest, AClickOnAPointOfASwitchedOffTabShowsTheCurve) {
  // The curve was there with its tabs off: a click that moves nothing but
  // switches the tabs on must still bring the picture up to the record.
  SetPoints(kVLCurveRed, {{0, 0}, {0.5f, 0.9f}, {1, 1}});
  Resync();
  // Called directly, so it is not counted. It captures the picture with the red curve present but
  // its tabs off.
  UIReprocess(true);
  const std::vector<float> off = Pixels(gResultFrame);
  ClickAt(kVLCurveRed, 0.5, 0.9);
  // The click lands on point 1, selecting it without adding a point. The count stays 3, yet
  // switching the tabs on gives one reprocess and a new picture.
  EXPECT_EQ(Record(kVLCurveRed)->selected, 1);
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveRed].spline.pointCount, 3u);
  EXPECT_EQ(gUISettings.curvesEnable, 1u);
  EXPECT_EQ(reprocessCount, 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  EXPECT_NE(Pixels(gResultFrame), off);
}

TEST_F(CurvesTabTest, DragsStopShortOfTheNeighboursAndAtTheEdges) {
  // Each case starts from points at x 0, 0.3, 0.6 and 1, and a gap of 0.004 is kept from each
  // neighbour. Point 1 dragged to 0.9 halts at 0.6 − 0.004 = 0.596, and point 2 dragged to 0.1
  // halts at 0.3 + 0.004 = 0.304. y is held to 0..1, and the end points keep x 0 and 1.
  struct Case {
    const char* story;
    int index;
    Pt to;
    Pt expected;
  } cases[] = {
      {"past the right neighbour", 1, {0.9f, 0.5f}, {0.596f, 0.5f}},
      {"past the left neighbour", 2, {0.1f, 0.5f}, {0.304f, 0.5f}},
      {"above the top", 1, {0.35f, 1.4f}, {0.35f, 1.0f}},
      {"the first point to x 0", 0, {-0.3f, -0.2f}, {0.0f, 0.0f}},
      {"the last point to x 1", 3, {1.3f, 0.8f}, {1.0f, 0.8f}},
  };
  for (const Case& k : cases) {
    // The points are reset for each case because the previous case's drag moved one of them.
    SetPoints(kVLCurveMaster, {{0, 0}, {0.3f, 0.3f}, {0.6f, 0.6f}, {1, 1}});
    Resync();
    const VL_CurveControls& m = gUISettings.rgbCurves[kVLCurveMaster];
    const Pt from{m.spline.x[k.index], m.spline.y[k.index]};
    Drag(kVLCurveMaster, from, k.to);
    ASSERT_EQ(m.spline.pointCount, 4u) << k.story;
    EXPECT_NEAR(m.spline.x[k.index], k.expected.x, Pixel(0) + 1e-6) << k.story;
    EXPECT_NEAR(m.spline.y[k.index], k.expected.y, Pixel(0) + 1e-6) << k.story;
    // The x values stay strictly ascending after every drag.
    for (int i = 1; i < 4; ++i) EXPECT_GT(m.spline.x[i], m.spline.x[i - 1]) << k.story;
    EXPECT_EQ(Pixels(gResultFrame), Expected()) << k.story;
  }
}

TEST_F(CurvesTabTest, ADragReprocessesAtEachStepWithQueuedMovesAsOne) {
  SetPoints(kVLCurveGreen, {{0, 0}, {0.5f, 0.5f}, {1, 1}});
  // Both enables are already on, so the press itself changes nothing and the count covers the
  // moves alone.
  gUISettings.curvesEnable = gUISettings.rgbCurvesEnable = 1;  // the press switches nothing on
  Resync();
  const double t = TKNow();
  TKInjectMouseDown(window, At(kVLCurveGreen, 0.5, 0.5), 0, t);
  // The first two moves share the time t + 0.05 and make one reprocess. The move at t + 0.1 makes
  // the second, and the release at t + 0.2, at the same position, makes none.
  TKInjectMouseDrag(window, At(kVLCurveGreen, 0.5, 0.6), 0, t + 0.05);
  TKInjectMouseDrag(window, At(kVLCurveGreen, 0.5, 0.7), 0, t + 0.05);
  TKInjectMouseDrag(window, At(kVLCurveGreen, 0.5, 0.8), 0, t + 0.1);
  TKInjectMouseUp(window, At(kVLCurveGreen, 0.5, 0.8), 0, t + 0.2);
  // Runs the fake clock 0.3 s so every injected event has been delivered.
  TKRunFor(0.3);
  EXPECT_EQ(reprocessCount, 2) << "one for the two moves queued together, one for the last; none on the release";
  EXPECT_NEAR(gUISettings.rgbCurves[kVLCurveGreen].spline.y[1], 0.8, Pixel(kVLCurveGreen));
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  // The whole drag is one undo step, however many reprocesses it made.
  EXPECT_EQ(UndoSteps(), 1);
}

// A hand that never rests: every step of the drag shows the picture while
// the moves still come, not only once the hand stops.
TEST_F(CurvesTabTest, AContinuousDragShowsThePictureAtEveryStep) {
  SetPoints(kVLCurveGreen, {{0, 0}, {0.5f, 0.5f}, {1, 1}});
  gUISettings.curvesEnable = gUISettings.rgbCurvesEnable = 1;
  Resync();
  // Thirty moves 3 ms apart span 0.09 s. At least fifteen reprocesses are wanted inside that span,
  // before the release at t + 0.5.
  constexpr int kMoves = 30;
  constexpr double kGap = 0.003;
  const double t = TKNow();
  TKInjectMouseDown(window, At(kVLCurveGreen, 0.5, 0.5), 0, t);
  for (int i = 1; i <= kMoves; ++i) TKInjectMouseDrag(window, At(kVLCurveGreen, 0.5, 0.5 + 0.01 * i), 0, t + kGap * i);
  TKInjectMouseUp(window, At(kVLCurveGreen, 0.5, 0.5 + 0.01 * kMoves), 0, t + 0.5);
  TKRunFor(0.6);
  EXPECT_GE(ReprocessesBetween(t, t + kGap * kMoves), kMoves / 2) << "the picture follows each step";
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

TEST_F(CurvesTabTest, KeysNudgeWithinTheDragLimitsWalkAndDelete) {
  SetPoints(kVLCurveMaster, {{0, 0}, {0.3f, 0.4f}, {0.6f, 0.6f}, {1, 1}});
  Resync();
  const VL_CurveControls& m = gUISettings.rgbCurves[kVLCurveMaster];
  // The click at point 1's exact position selects it without moving it. The click is then undone
  // and the points and selection set again by hand, so the key steps start from exact values with
  // no undo step before them.
  ClickAt(kVLCurveMaster, 0.3, 0.4);  // selects point 1 without moving it
  ASSERT_EQ(Record(0)->selected, 1);
  ASSERT_FLOAT_EQ(m.spline.x[1], 0.3f);
  UndoSteps();
  SetPoints(kVLCurveMaster, {{0, 0}, {0.3f, 0.4f}, {0.6f, 0.6f}, {1, 1}});
  Record(0)->selected = 1;
  // Zeroed so the count covers the key steps alone.
  reprocessCount = 0;

  // An arrow moves 0.001 and shift-arrow 0.01: Right takes x from 0.3 to 0.301, shift-Right to
  // 0.311, and Left back to 0.310. Tab and shift-Tab select the next or previous point without
  // moving any.
  struct Step {
    uint32_t key, modifiers;
    int selected;
    Pt point;  // of the selected point after the key
  } steps[] = {
      {kTKKeyRight, 0, 1, {0.301f, 0.4f}},
      {kTKKeyRight, kTKModShift, 1, {0.311f, 0.4f}},
      {kTKKeyUp, 0, 1, {0.311f, 0.401f}},
      {kTKKeyDown, kTKModShift, 1, {0.311f, 0.391f}},
      {kTKKeyLeft, 0, 1, {0.310f, 0.391f}},
      {kTKKeyTab, 0, 2, {0.6f, 0.6f}},
      {kTKKeyTab, kTKModShift, 1, {0.310f, 0.391f}},
  };
  for (const Step& s : steps) {
    Key(s.key, s.modifiers);
    ASSERT_EQ(Record(0)->selected, s.selected);
    EXPECT_NEAR(m.spline.x[s.selected], s.point.x, 1e-5);
    EXPECT_NEAR(m.spline.y[s.selected], s.point.y, 1e-5);
  }
  // Each of the five arrows reprocesses; the two tabs do not.
  EXPECT_EQ(reprocessCount, 5) << "every key but tab reprocesses";
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  EXPECT_EQ(gUISettings.curvesEnable, 1u);

  // Arrows held down never carry a point past its neighbour or out of 0..1.
  for (int i = 0; i < 40; ++i) Key(kTKKeyRight, kTKModShift);
  // Forty shift-Rights from 0.310 would reach 0.71, but x stops at 0.6 − 0.004. Eighty shift-Lefts
  // stop at 0 + 0.004.
  EXPECT_NEAR(m.spline.x[1], 0.596f, 1e-6);
  for (int i = 0; i < 80; ++i) Key(kTKKeyLeft, kTKModShift);
  EXPECT_NEAR(m.spline.x[1], 0.004f, 1e-6);
  // Shift-Tab twice from point 1 goes to 0 and then wraps to the last point, 3. Tab from 3 wraps
  // back to 0.
  Key(kTKKeyTab, kTKModShift);
  Key(kTKKeyTab, kTKModShift);
  ASSERT_EQ(Record(0)->selected, 3);
  for (int i = 0; i < 5; ++i) Key(kTKKeyRight, kTKModShift);
  for (int i = 0; i < 5; ++i) Key(kTKKeyUp, kTKModShift);
  // The last point is held at x 1 and y 1 however many shift-Rights and shift-Ups come, and the
  // first point keeps x 0.
  EXPECT_FLOAT_EQ(m.spline.x[3], 1.0f);
  EXPECT_FLOAT_EQ(m.spline.y[3], 1.0f);
  Key(kTKKeyTab);
  ASSERT_EQ(Record(0)->selected, 0);
  for (int i = 0; i < 5; ++i) Key(kTKKeyLeft, kTKModShift);
  EXPECT_FLOAT_EQ(m.spline.x[0], 0.0f);

  // Delete removes the selected point and lets go of the focus.
  Key(kTKKeyTab);
  // Tab has selected point 1. After its delete, the point that was at index 2 moves down to index
  // 1.
  const float third = m.spline.x[2];
  Key(kTKKeyDelete);
  ASSERT_EQ(m.spline.pointCount, 3u);
  EXPECT_FLOAT_EQ(m.spline.x[1], third);
  EXPECT_EQ(Record(0)->selected, -1);
  EXPECT_EQ(TKGetKeyboardFocus(window), nullptr);
  const VL_SettingsStruct afterDelete = gUISettings;
  Key(kTKKeyRight);
  // With no point selected the arrow passes on and the record is unchanged.
  EXPECT_TRUE(ChangedWords(afterDelete, gUISettings).empty()) << "no selection: keys pass on";
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  // The delete is one step of its own.
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_EQ(m.spline.pointCount, 4u);
  // The undo brings point 1 back at 0.004, where the nudges left it.
  EXPECT_FLOAT_EQ(m.spline.x[1], 0.004f);
}

TEST_F(CurvesTabTest, BackspaceIsRefusedAtTwoPoints) {
  // A fresh blue curve has two points, and the click at (0, 0) selects point 0.
  ClickAt(kVLCurveBlue, 0.0, 0.0);
  ASSERT_EQ(Record(kVLCurveBlue)->selected, 0);
  const VL_SettingsStruct before = gUISettings;
  Key(kTKKeyBackspace);
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveBlue].spline.pointCount, 2u);
  // Deleting below two points is refused, so every word stays as it was.
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
}

TEST_F(CurvesTabTest, AFullCurveTakesNoSeventeenthPoint) {
  // Fifteen points take one more. Sixteen is full, so the click adds nothing, selects nothing and
  // changes no word, because the first pass already switched the tabs on.
  for (int n : {15, 16}) {
    VL_CurveControls& c = gUISettings.hslCurves[kVLCurveSaturation];
    c.spline.pointCount = uint32_t(n);
    for (int i = 0; i < n; ++i) {
      c.spline.x[i] = float(i) / float(n - 1);
      c.spline.y[i] = 0.2f;
    }
    Resync();
    // The HSL sub-tab is selected so curve 5's editor is the one under the clicks.
    TabGroupSelect(WindowCtx().tabs.curveSetTabs, 1);
    // Between the points, far from any (they lie on y 0.2).
    const double x = (3.5) / double(n - 1);
    const VL_SettingsStruct before = gUISettings;
    // x = 3.5 / (n − 1) lies halfway between points 3 and 4 (0.25 for n 15), so the new point goes
    // to index 4 and is selected. y 0.8 is far from the points on 0.2.
    ClickAt(5, x, 0.8);
    if (n == 15) {
      ASSERT_EQ(c.spline.pointCount, 16u);
      EXPECT_EQ(Record(5)->selected, 4);
      EXPECT_EQ(Pixels(gResultFrame), Expected());
      EXPECT_NEAR(c.spline.x[4], x, Pixel(5));
      for (int i = 1; i < 16; ++i) EXPECT_GT(c.spline.x[i], c.spline.x[i - 1]);
    } else {
      EXPECT_EQ(c.spline.pointCount, 16u);
      EXPECT_EQ(Record(5)->selected, -1);
      EXPECT_TRUE(ChangedWords(before, gUISettings).empty()) << "the tabs were on already";
    }
  }
}

TEST_F(CurvesTabTest, EyedropperProceduresSetTheChannelCurves) {
  struct Case {
    const char* story;
    // The eyedropper procedure under test, called with no control, the sample's red, green and
    // blue, and true.
    void (*proc)(TKControl*, const float*, bool);
    float rgb[3];
    // Per channel (red, green, blue): the points after.
    std::vector<Pt> after[3];
  } cases[] = {
      {"black point", CurvesSetBlackPoint, {0.1f, 0.2f, 0.3f},
       {{{0.1f, 0}, {1, 1}}, {{0.2f, 0}, {1, 1}}, {{0.3f, 0}, {1, 1}}}},
      {"white point", CurvesSetWhitePoint, {0.7f, 0.8f, 0.9f},
       {{{0, 0}, {0.7f, 1}}, {{0, 0}, {0.8f, 1}}, {{0, 0}, {0.9f, 1}}}},
      {"grey balance", CurvesSetGrayPoint, {0.2f, 0.5f, 0.8f},
       {{{0, 0}, {0.2f, 0.5f}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {0.8f, 0.5f}, {1, 1}}}},
      {"grey on a grey sample adds nothing", CurvesSetGrayPoint, {0.4f, 0.4f, 0.4f},
       {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}}},
  };
  // Black point moves each channel's first point to its sample value at y 0, and white point moves
  // its last point there at y 1. Grey balance gives red and blue a point at their sample value
  // with y 0.5, the green sample, and leaves green alone. A sample equal in all three channels
  // adds no point.
  for (const Case& k : cases) {
    // The whole record is set to defaults each pass, so earlier cases leave nothing behind.
    VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
    Resync();
    // A focused editor with a selected point, which the eyedropper drops.
    EXPECT_EQ(kQVNoErr, TKSetKeyboardFocus(window, editors[kVLCurveRed]));
    // With the red editor focused and point 0 selected, the checks that the eyedropper drops both
    // have something to see dropped.
    Record(kVLCurveRed)->selected = 0;
    const VL_SettingsStruct before = gUISettings;
    reprocessCount = 0;
    k.proc(nullptr, k.rgb, true);
    for (int c = 0; c < 3; ++c) {
      // Channels 1 to 3 are red, green and blue. The master curve at 0 is not touched, as
      // ChangedOnly confirms.
      const VL_CurveControls& curve = gUISettings.rgbCurves[c + 1];
      ASSERT_EQ(curve.spline.pointCount, k.after[c].size()) << k.story << " channel " << c;
      for (size_t i = 0; i < k.after[c].size(); ++i) {
        EXPECT_FLOAT_EQ(curve.spline.x[i], k.after[c][i].x) << k.story << " channel " << c << " point " << i;
        EXPECT_FLOAT_EQ(curve.spline.y[i], k.after[c][i].y) << k.story << " channel " << c << " point " << i;
      }
    }
    EXPECT_TRUE(ChangedOnly(before, {1, 2, 3}, kRGBEnables)) << k.story;
    EXPECT_EQ(gUISettings.curvesEnable, 1u) << k.story;
    EXPECT_EQ(gUISettings.rgbCurvesEnable, 1u) << k.story;
    EXPECT_EQ(Record(kVLCurveRed)->selected, -1) << k.story;
    EXPECT_EQ(TKGetKeyboardFocus(window), nullptr) << k.story;
    EXPECT_EQ(reprocessCount, 1) << k.story;
    EXPECT_EQ(Pixels(gResultFrame), Expected()) << k.story;
    // One undo step takes the record back, word for word, to the copy made before the procedure.
    EXPECT_EQ(UndoSteps(), 1) << k.story;
    EXPECT_TRUE(ChangedWords(before, gUISettings).empty()) << k.story;
  }
}

TEST_F(CurvesTabTest, EyedroppersKeepThePointsAscending) {
  // The white point below earlier points steps them down one gap each; the
  // black point beyond the next point stops short of it.
  for (int c = 1; c <= 3; ++c) SetPoints(c, {{0, 0}, {0.4f, 0.3f}, {0.6f, 0.7f}, {1, 1}});
  Resync();
  const float white[3] = {0.3f, 0.5f, 0.05f};
  // Tracing red: the white point puts the last point at 0.3, below 0.4 and 0.6, so the points
  // before it step down 0.004 each to 0.296 and 0.292. The black point at 0.9 then halts the first
  // point at 0.292 − 0.004 = 0.288.
  CurvesSetWhitePoint(nullptr, white, true);
  const float black[3] = {0.9f, 0.45f, 0.5f};
  CurvesSetBlackPoint(nullptr, black, true);
  for (int c = 1; c <= 3; ++c) {
    const VL_CurveControls& curve = gUISettings.rgbCurves[c];
    ASSERT_EQ(curve.spline.pointCount, 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(curve.spline.x[i], 0.0f) << c;
      EXPECT_LE(curve.spline.x[i], 1.0f) << c;
      if (i) {
        EXPECT_GT(curve.spline.x[i], curve.spline.x[i - 1]) << "channel " << c << " point " << i;
      }
    }
  }
  EXPECT_NEAR(gUISettings.rgbCurves[1].spline.x[2], 0.296f, 1e-6);
  EXPECT_NEAR(gUISettings.rgbCurves[1].spline.x[0], 0.288f, 1e-6) << "black held short of the second point";
  // Blue's white point of 0.05 lies below every earlier point, yet it still becomes the last x.
  EXPECT_NEAR(gUISettings.rgbCurves[3].spline.x[3], 0.05f, 1e-6);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

TEST_F(CurvesTabTest, ContextMenuResetsDeletesAndRefusesOnMaps) {
  TKMenu* rgbMenu = TKGetMenu(kCurveMenuRGB);
  TKMenu* hslMenu = TKGetMenu(kCurveMenuHSL);
  ASSERT_NE(rgbMenu, nullptr);
  ASSERT_NE(hslMenu, nullptr);
  // The RGB menu has six items and the HSL menu three.
  EXPECT_EQ(TKCountMenuItems(rgbMenu), 6);
  EXPECT_EQ(TKCountMenuItems(hslMenu), 3);

  // Without a selection "Delete Point" is off: one Down reaches "Reset Curve".
  SetPoints(kVLCurveRed, {{0, 0}, {0.5f, 0.8f}, {1, 1}});
  SetPoints(kVLCurveGreen, {{0, 0}, {0.5f, 0.2f}, {1, 1}});
  gUISettings.curvesEnable = gUISettings.rgbCurvesEnable = 1;
  Resync();
  VL_SettingsStruct before = gUISettings;
  // Delete Point is off without a selection, so one Down reaches Reset Curve. Red drops back to
  // two points while green keeps its three.
  ContextChoose(kVLCurveRed, 1);
  EXPECT_FALSE(TKIsMenuItemEnabled(rgbMenu, 1));
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveRed].spline.pointCount, 2u) << "reset this curve";
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveGreen].spline.pointCount, 3u) << "the others stay";
  EXPECT_TRUE(ChangedOnly(before, {kVLCurveRed}, {}));
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  // The reset is one undo step.
  EXPECT_EQ(UndoSteps(), 1);

  // Delete through the menu: select, then the first row.
  ClickAt(kVLCurveRed, 0.5, 0.8);
  // The click selects point 1, so Delete Point is enabled and one Down now reaches it.
  ASSERT_EQ(Record(kVLCurveRed)->selected, 1);
  ContextChoose(kVLCurveRed, 1);
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveRed].spline.pointCount, 2u);
  EXPECT_EQ(Record(kVLCurveRed)->selected, -1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  // ... refused at two points.
  ClickAt(kVLCurveRed, 1.0, 1.0);
  // With two points left, the click at (1, 1) selects the last one; Delete Point is chosen but
  // refused.
  ASSERT_EQ(Record(kVLCurveRed)->selected, 1);
  before = gUISettings;
  ContextChoose(kVLCurveRed, 1);
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveRed].spline.pointCount, 2u);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());

  // "Reset All Curves" on an HSL editor resets the three HSL curves only and
  // switches the HSL sub-tab off.
  SetPoints(4, {{0, 0.1f}, {1, 0.9f}});
  SetPoints(6, {{0, 0.3f}, {1, 0.7f}});
  gUISettings.hslCurvesEnable = 1;
  // HSL curves 4 and 6 now have two-point lines, and the HSL sub-tab is switched on and shown.
  Resync();
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  TabGroupSelect(WindowCtx().tabs.curveSetTabs, 1);
  const VL_SettingsStruct beforeAll = gUISettings;
  // On the HSL menu with no selection, the second enabled row is Reset All Curves.
  ContextChoose(6, 2);
  EXPECT_EQ(std::memcmp(gUISettings.hslCurves, gUIDefaultSettings.hslCurves, sizeof gUISettings.hslCurves), 0);
  EXPECT_EQ(gUISettings.rgbCurves[kVLCurveGreen].spline.pointCount, 3u);
  EXPECT_EQ(gUISettings.hslCurvesEnable, 0u);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.curveSetTabs, 1), 0);
  EXPECT_TRUE(ChangedOnly(beforeAll, {4, 5, 6}, {VF_OFFSET(hslCurvesEnable)}));
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  // One undo restores all three HSL curves and the enable.
  EXPECT_TRUE(ChangedWords(beforeAll, gUISettings).empty()) << "one undo step";

  // A map curve: delete, reset and save are off; a click edits nothing.
  TabGroupSelect(WindowCtx().tabs.curveSetTabs, 0);
  VL_CurveControls& red = gUISettings.rgbCurves[kVLCurveRed];
  red.modeFlags = kVLCurveModeMap;
  // A descending map from 1 to 0 across kVLCurveMapCount values, using j / 1023.
  for (int j = 0; j < kVLCurveMapCount; ++j) red.map[j] = 1.0f - float(j) / 1023.0f;
  Resync();
  // Point 0 is selected by hand, so Delete stays off because of the map and not for lack of a
  // selection.
  Record(kVLCurveRed)->selected = 0;
  // With no Down the menu opens and is dismissed, so its item states can be read afterwards.
  ContextChoose(kVLCurveRed, 0);
  EXPECT_FALSE(TKIsMenuItemEnabled(rgbMenu, 1));
  EXPECT_FALSE(TKIsMenuItemEnabled(rgbMenu, 2));
  EXPECT_TRUE(TKIsMenuItemEnabled(rgbMenu, 3));
  EXPECT_TRUE(TKIsMenuItemEnabled(rgbMenu, 5));
  EXPECT_FALSE(TKIsMenuItemEnabled(rgbMenu, 6));
  before = gUISettings;
  ClickAt(kVLCurveRed, 0.5, 0.2);
  // Neither the click nor the arrow changes any word of a map curve.
  Key(kTKKeyRight);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty()) << "a map takes no point edits";
}

TEST_F(CurvesTabTest, ContextMenuLoadsAndSavesTheRGBCurves) {
  VL_SettingsStruct file = gUISettings;
  // The blue curve written to the file has three points.
  file.rgbCurves[kVLCurveBlue].spline = {3, {0.0f, 0.4f, 1.0f}, {0.0f, 0.6f, 1.0f}};
  const std::string acv = dir + "/in.acv";
  ASSERT_EQ(CurveWriteACV(acv.c_str(), file.rgbCurves), kQVNoErr);
  const VL_SettingsStruct before = gUISettings;
  TKDialogAnswer answer;
  answer.path = acv;
  answer.typeIndex = 0;
  TKQueueDialogAnswer(answer);
  ContextChoose(kVLCurveMaster, 3);  // reset curve, reset all, load (delete is off)
  const VL_CurveControls& blue = gUISettings.rgbCurves[kVLCurveBlue];
  ASSERT_EQ(blue.spline.pointCount, 3u);
  EXPECT_NEAR(blue.spline.x[1], 102 / 255.0, 1e-6);  // trunc(255 x 0.4) / 255
  // 0.6 × 255 = 153 exactly, so y reads back as 153 / 255.
  EXPECT_NEAR(blue.spline.y[1], 153 / 255.0, 1e-6);
  EXPECT_EQ(gUISettings.curvesEnable, 1u);
  EXPECT_EQ(gUISettings.rgbCurvesEnable, 1u);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.curveSetTabs, 0), 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  // The load leaves no point selected.
  EXPECT_EQ(Record(kVLCurveBlue)->selected, -1);

  // Saving writes the curves as they are now.
  answer.path = dir + "/out.acv";
  TKQueueDialogAnswer(answer);
  ContextChoose(kVLCurveMaster, 4);
  VL_CurveControls reread[4];
  // The reread array starts as the old curves, so a blue count of 3 can only come from the saved
  // file.
  std::memcpy(reread, before.rgbCurves, sizeof reread);
  ASSERT_EQ(CurveReadACV(answer.path.c_str(), reread), kQVNoErr);
  EXPECT_EQ(reread[kVLCurveBlue].spline.pointCount, 3u);

  EXPECT_EQ(UndoSteps(), 1) << "the load is one step; saving changes nothing";
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());

  // A cancelled panel loads nothing and reprocesses nothing.
  answer.status = kQVErrCancelled;
  TKQueueDialogAnswer(answer);
  reprocessCount = 0;
  ContextChoose(kVLCurveMaster, 3);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  EXPECT_EQ(reprocessCount, 0);
}

TEST_F(CurvesTabTest, AMapCurveDisablesTheEyedroppersAndSave) {
  // The window is rendered before each check of the buttons' enabled state.
  TKRenderWindow(window);
  EXPECT_TRUE(TKIsControlEnabled(ControlsCtx().curves.tabControls.saveButton));
  VL_CurveControls& green = gUISettings.rgbCurves[kVLCurveGreen];
  green.modeFlags = kVLCurveModeMap;
  // A square-root map for green across kVLCurveMapCount values.
  for (int j = 0; j < kVLCurveMapCount; ++j) green.map[j] = std::sqrt(float(j) / 1023.0f);
  Resync();
  TKRenderWindow(window);
  EXPECT_FALSE(TKIsControlEnabled(ControlsCtx().curves.tabControls.saveButton));
  EXPECT_TRUE(TKIsControlEnabled(ControlsCtx().curves.tabControls.loadButton));
  const VL_SettingsStruct before = gUISettings;
  ClickAt(kVLCurveGreen, 0.5, 0.5);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  // Once green is back to a two-point spline, the Save button is enabled again.
  green.modeFlags = 0;
  green.spline = {2, {0, 1}, {0, 1}};
  Resync();
  TKRenderWindow(window);
  EXPECT_TRUE(TKIsControlEnabled(ControlsCtx().curves.tabControls.saveButton));
}

TEST_F(CurvesTabTest, EditsOfOtherControlsStayTheirOwnUndoSteps) {
  // Slider, curve, the same slider again: three steps, not two.
  auto dragGain = [&] {
    TabGroupSelect(mainTabs, 0);
    const TKRect b = TKGetControlBounds(gain);
    // t is the gain's fraction of its range. The thumb's centre is taken 8 px in from the left
    // plus t times the width less 16, so gain 1 of 0..4 on a 216 px slider gives left + 58.
    const double t = double(TKGetControlValue(gain) - TKGetControlMinimum(gain)) /
                     (double(TKGetControlMaximum(gain)) - TKGetControlMinimum(gain));
    const TKPoint thumb{b.left + int32_t(std::lround(t * (TKRectWidth(b) - 16))) + 8, (b.top + b.bottom) / 2};
    TKInjectMouseDown(window, thumb);
    // A 20 px drag to the right changes the gain. The Curves tab is selected again afterwards so
    // the curve click lands.
    TKInjectMouseDrag(window, TKPoint{thumb.x + 20, thumb.y});
    TKInjectMouseUp(window, TKPoint{thumb.x + 20, thumb.y});
    TKRunPending();
    TabGroupSelect(mainTabs, 4);
  };
  dragGain();
  const float firstGain = gUISettings.hsl[0].gain;
  ClickAt(kVLCurveMaster, 0.5, 0.8);
  dragGain();
  ASSERT_EQ(gUISettings.rgbCurves[0].spline.pointCount, 3u);
  ASSERT_NE(gUISettings.hsl[0].gain, firstGain);
  // Undo runs in reverse: the second drag, then the curve's point, then the first drag, after
  // which nothing is left.
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_EQ(gUISettings.rgbCurves[0].spline.pointCount, 3u) << "the first undo takes back the second drag only";
  EXPECT_EQ(gUISettings.hsl[0].gain, firstGain);
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_EQ(gUISettings.rgbCurves[0].spline.pointCount, 2u);
  EXPECT_EQ(gUISettings.hsl[0].gain, firstGain);
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_FALSE(UndoBufferCanUndo(gUndoBuffer));
}

TEST_F(CurvesTabTest, HoverPicksThePointAndShowsTheReadout) {
  SetPoints(kVLCurveMaster, {{0, 0}, {0.5f, 0.25f}, {1, 1}});
  Resync();
  CurveEditor* e = Record(0);
  // Cleared first so the check reads the cursor this hover asks for.
  ViewsCtx().imagePanes.requestedCursor = 0;
  TKInjectMouseMove(window, At(0, 0.5, 0.25));
  // The clock runs 0.2 s after each move so the hover has been handled.
  TKRunFor(0.2);
  // Over point 1 the editor marks it hovered, asks for the over-point cursor and shows a readout
  // at the point's x.
  EXPECT_EQ(e->hover, 1);
  EXPECT_EQ(ViewsCtx().imagePanes.requestedCursor, kCurveCursorOverPoint);
  EXPECT_TRUE(e->readoutShown);
  EXPECT_NEAR(e->readoutX, 0.5, Pixel(0));
  TKInjectMouseMove(window, At(0, 0.2, 0.8));
  TKRunFor(0.2);
  // Off any point the hover is -1, the cursor is the graph one and the readout follows the mouse's
  // y.
  EXPECT_EQ(e->hover, -1);
  EXPECT_EQ(ViewsCtx().imagePanes.requestedCursor, kCurveCursorOverGraph);
  EXPECT_NEAR(e->readoutY, 0.8, Pixel(0));
  // Leaving the graph: the cursor goes back, the readout clears (no selection).
  const TKRect b = TKGetControlBounds(editors[0]);
  // 70 px below the editor is outside its graph. With nothing selected, the cursor request goes
  // back to 0 and the readout hides.
  TKInjectMouseMove(window, TKPoint{b.left + 5, b.bottom + 70});
  TKRunFor(0.2);
  EXPECT_EQ(ViewsCtx().imagePanes.requestedCursor, 0);
  EXPECT_FALSE(e->readoutShown);
  TKRenderWindow(window);  // the readout strip draws
}

TEST_F(CurvesTabTest, CurvesFromHostileFilesDrawAndTakeNoEdits) {
  // Counts beyond the arrays, NaN and out-of-order points draw without
  // reading past the section; a count the editor cannot trust takes no edits.
  VL_CurveControls& master = gUISettings.rgbCurves[kVLCurveMaster];
  // A point count far beyond the arrays.
  master.spline.pointCount = 4000000000u;
  VL_CurveControls& red = gUISettings.rgbCurves[kVLCurveRed];
  // Red's x goes back from 0.7 to 0.3, and its y holds a NaN and a −1.
  red.spline = {4, {0.0f, 0.7f, 0.3f, 1.0f}, {0.0f, 0.5f, std::nanf(""), -1.0f}};
  VL_CurveControls& blue = gUISettings.rgbCurves[kVLCurveBlue];
  blue.modeFlags = 3;  // map and lines: only the background
  Resync();
  TKRenderWindow(window);
  const VL_SettingsStruct before = gUISettings;
  ClickAt(kVLCurveMaster, 0.5, 0.5);
  Key(kTKKeyRight);
  ClickAt(kVLCurveBlue, 0.5, 0.5);
  // Only the two enable words may change: the clicks may switch the tabs on but add or move no
  // point.
  EXPECT_TRUE(ChangedOnly(before, {}, {VF_OFFSET(curvesEnable), VF_OFFSET(rgbCurvesEnable)}));
  // The out-of-order red curve: dragging its stray point brings it back
  // between its neighbours.
  Drag(kVLCurveRed, {0.7f, 0.5f}, {0.75f, 0.5f});
  // Point 1 sits at 0.7 with its right neighbour at 0.3, so the drag toward 0.75 lands it at 0.3 −
  // 0.004 = 0.296, and the points are ascending again.
  EXPECT_NEAR(red.spline.x[1], 0.296f, 1e-6);
  for (int i = 1; i < 4; ++i) EXPECT_GT(red.spline.x[i], red.spline.x[i - 1]);
  TKRenderWindow(window);
}

}  // namespace
