// A drag in the main window as the screen shows it: the slider, its value,
// the picture and the scopes follow the hand before the button is let go.
#include <cstddef>

#include "app/controls/curve_editor_internal.h"
#include "app/controls/levels_control_internal.h"
#include "app/shell/host_link.h"
#include "main_window_fixture.h"
#include "platform/ui/ui_internal.h"
#include "tests/app/views/whole_pass_check.h"

namespace {

uint32_t ShownPixel(TKWindow* window, TKPoint p) {
  TKImage* shown = TKHeadlessPresentedImage(window);
  return shown ? TKImageGetPixel(shown, p.x, p.y) : 0;
}

TKPoint Middle(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(MainWindowTest, ADragShowsThePictureBeforeTheButtonIsLetGo) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  TKSetHeadlessPresenting(true);
  TKRunPending();
  TKControl* gain = VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hsl[0].gain)));
  ASSERT_NE(gain, nullptr);
  ASSERT_TRUE(TKIsControlVisible(gain));
  const TKRect thumb = TKSliderThumbRect(gain);
  const TKPoint picture = Middle(TKGetControlBounds(gCurrentImagePane));
  const uint32_t pictureBefore = ShownPixel(window, picture);
  const uint32_t thumbBefore = ShownPixel(window, Middle(thumb));
  const float gainBefore = gUISettings.hsl[0].gain;

  // The button goes down on the thumb and moves right in three steps; a
  // look at the screen comes between the moves and the release.
  const TKPoint down = Middle(thumb);
  const double t0 = TKNow();
  TKInjectMouseDown(window, down);
  for (int step = 1; step <= 3; ++step)
    TKInjectMouseDrag(window, TKPoint{down.x + 20 * step, down.y}, 0, t0 + 0.1 * step);
  TKInjectMouseUp(window, TKPoint{down.x + 60, down.y}, 0, t0 + 1.0);
  uint32_t pictureDuring = 0, thumbDuring = 0;
  float gainDuring = gainBefore;
  int64_t presentsDuring = 0;
  const int64_t presentsBefore = TKHeadlessPresentCount();
  TKTimer* look = TKInstallTimer(0.6, 10, [&](TKTimer*) {
    pictureDuring = ShownPixel(window, picture);
    thumbDuring = ShownPixel(window, Middle(thumb));
    gainDuring = gUISettings.hsl[0].gain;
    presentsDuring = TKHeadlessPresentCount() - presentsBefore;
  });
  TKRunFor(1.2);
  TKRemoveTimer(look);
  TKSetHeadlessPresenting(false);

  EXPECT_GT(gainDuring, gainBefore) << "the edit is made while the button is down";
  EXPECT_NE(pictureDuring, pictureBefore) << "the screen shows the new picture during the drag";
  EXPECT_NE(thumbDuring, thumbBefore) << "the thumb has left its place on the screen";
  EXPECT_GE(presentsDuring, 3) << "one picture for each move at least";
}

// Moves that queue up while a step is drawn make one edit, to the latest place.
TEST_F(MainWindowTest, MovesQueuedDuringADragMakeOneEdit) {
  Build();
  TKWindow* window = UIMainWindow();
  TKControl* gain = VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hsl[0].gain)));
  ASSERT_NE(gain, nullptr);
  const TKPoint down = Middle(TKSliderThumbRect(gain));
  int edits = 0;
  TKInstallControlHandler(gain, [&](TKEvent& e) {
    if (e.kind == kTKEventValueChanged) ++edits;
    return kQVErrNotHandled;
  });
  TKInjectMouseDown(window, down);
  for (int step = 1; step <= 10; ++step) TKInjectMouseDrag(window, TKPoint{down.x + 5 * step, down.y});
  TKInjectMouseUp(window, TKPoint{down.x + 50, down.y});
  TKRunPending();
  EXPECT_EQ(edits, 1);
  EXPECT_GT(gUISettings.hsl[0].gain, gUIDefaultSettings.hsl[0].gain);
}

// Every control that moves under the hand: the tab that shows it, where the
// drag starts, its step, and whether its stage comes after the pass's first
// (the drag's steps then start from values kept at its first step).
struct HandDrag {
  const char* name;
  const char* tab;
  TKPoint (*press)();
  int32_t dx, dy;
  bool kept;
};

const HandDrag kHandDrags[] = {
    {"slider", "HSL",
     [] { return Middle(TKSliderThumbRect(VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hsl[0].gain))))); },
     4, 0, true},
    {"levels marker", "Levels",
     [] {
       const LevelsControl* r = LevelsRecordOf(VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, levels))));
       return TKPoint{LevelsMarkerX(r, r->inputBar, r->value[kLevelsInWhite]), r->inputBar.bottom + 8};
     },
     -4, 0, false},
    {"hue wheel", "Hue Offsets",
     [] {
       TKControl* wheel = VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hueOffsets.wheel)));
       return Middle(TKGetControlBounds(wheel));
     },
     4, 2, true},
    {"curve point", "Curves", [] { return Middle(TKGetControlBounds(VFControlAtOffset(CurveSectionOffset(0)))); }, 0,
     -4, true},
};

int gPictureUpdates = 0;
int gKeptUpdates = 0;  // updates that left values kept for the next step
void (*gCentralUpdate)() = nullptr;

// Each move of a drag, whatever the control, is one edit shown at once: one
// picture update and one redraw of the window, the levels histogram counted
// once with it, and nothing redrawn twice; moves that come while a step is
// drawn wait for it and are not lost.
TEST_F(MainWindowTest, EveryDraggedControlShowsOnePictureForEachMove) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  gCentralUpdate = VFGetServices().updatePreview;
  VFGetServices().updatePreview = [] {
    ++gPictureUpdates;
    gCentralUpdate();
    gKeptUpdates += KeptStageInUse() != 0;
  };
  TKSetHeadlessPresenting(true);
  constexpr int kMoves = 6;
  constexpr double kGap = 0.05;
  for (const HandDrag& drag : kHandDrags) {
    SCOPED_TRACE(drag.name);
    ASSERT_TRUE(UIHooks().selectTabNamed(drag.tab));
    TKRunPending();
    const TKPoint down = drag.press();
    const int updatesBefore = gPictureUpdates, keptBefore = gKeptUpdates;
    const int64_t presentsBefore = TKHeadlessPresentCount(), histogramsBefore = LevelsHistogramsCounted();
    const double t0 = TKNow();
    TKInjectMouseDown(window, down, 0, t0);
    for (int i = 1; i <= kMoves; ++i)
      TKInjectMouseDrag(window, TKPoint{down.x + drag.dx * i, down.y + drag.dy * i}, 0, t0 + kGap * i);
    TKInjectMouseUp(window, TKPoint{down.x + drag.dx * kMoves, down.y + drag.dy * kMoves}, 0, t0 + kGap * (kMoves + 1));
    TKRunFor(kGap * (kMoves + 2));
    const int updates = gPictureUpdates - updatesBefore;
    const int64_t presents = TKHeadlessPresentCount() - presentsBefore;
    EXPECT_GE(updates, kMoves) << "each move is shown";
    EXPECT_LE(updates, kMoves + 1) << "the press may show its point, nothing more";
    EXPECT_GE(presents, kMoves) << "each move reaches the screen";
    EXPECT_LE(presents, kMoves + 3) << "no step is put on the screen twice";
    EXPECT_LE(LevelsHistogramsCounted() - histogramsBefore, updates) << "a histogram at most for each picture";
    if (drag.kept)
      EXPECT_GE(gKeptUpdates - keptBefore, kMoves - 1) << "the steps start from values kept at the first";
    else
      EXPECT_EQ(gKeptUpdates, keptBefore) << "an edit of the first stage runs the whole pass";
    EXPECT_EQ(0u, KeptStageInUse()) << "letting go drops the kept values";
  }
  TKSetHeadlessPresenting(false);
  VFGetServices().updatePreview = gCentralUpdate;
}

// A host frame that arrives in the middle of a drag drops the values kept
// from the frame before: the picture made on its arrival and the drag's next
// step are the whole pass over the new pixels, the step keeping afresh.
TEST_F(MainWindowTest, AFrameArrivingDuringADragDropsTheValuesKeptForTheOldOne) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(UIHooks().selectTabNamed("HSL"));
  TKRunPending();
  const TKPoint down = kHandDrags[0].press();
  const double t0 = TKNow();
  TKInjectMouseDown(window, down, 0, t0);
  for (int step = 1; step <= 3; ++step)
    TKInjectMouseDrag(window, TKPoint{down.x + 4 * step, down.y}, 0, t0 + 0.1 * step);
  TKInjectMouseUp(window, TKPoint{down.x + 12, down.y}, 0, t0 + 0.5);

  // The frame arrives after the second step, while values are kept; the
  // third step is looked at before the release.
  uint32_t keptBefore = 0, keptOnArrival = ~0u, keptNextStep = 0;
  bool arrivalWhole = false, nextStepWhole = false;
  TKTimer* arrival = TKInstallTimer(0.25, 10, [&](TKTimer*) {
    keptBefore = KeptStageInUse();
    // The host's next frame: other pixels into the same source frame.
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) FBSetRGBPixel(gSourceFrame, x, y, 1.0f - x / 31.0f, y / 23.0f, 0.25f, 1);
    UISourceFrameArrived();
    keptOnArrival = KeptStageInUse();
    arrivalWhole = ResultIsTheWholePass();
  });
  TKTimer* look = TKInstallTimer(0.4, 10, [&](TKTimer*) {
    keptNextStep = KeptStageInUse();
    nextStepWhole = ResultIsTheWholePass();
  });
  TKRunFor(0.8);
  TKRemoveTimer(arrival);
  TKRemoveTimer(look);

  ASSERT_NE(0u, keptBefore) << "the drag's steps keep values";
  EXPECT_EQ(0u, keptOnArrival) << "the arrival drops the values kept for the old frame";
  EXPECT_TRUE(arrivalWhole) << "the picture made on the arrival";
  EXPECT_NE(0u, keptNextStep) << "the next step keeps values afresh";
  EXPECT_TRUE(nextStepWhole) << "the drag's next step";
  EXPECT_EQ(0u, KeptStageInUse()) << "letting go drops the kept values";
}

}  // namespace
