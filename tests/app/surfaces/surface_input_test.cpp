// The surface's input on the built main window: events go straight into
// SurfaceHandleInput, lights go to a driver that lives in the test.
#include "app/controls/controls_context.h"
#include "app/surfaces/surface_input.h"

#include <cmath>

#include "app/controls/hue_wheel.h"
#include "app/controls/value_slider.h"
#include "app/surfaces/surface_jog.h"
#include "app/surfaces/surface_lights.h"
#include "app/surfaces/surface_start.h"
#include "app/surfaces/surfaces_context.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/window_context.h"
#include "platform/ui/ui_services.h"
#include "tests/app/surfaces/surface_fake_driver.h"
#include "tests/app/window/main_window_fixture.h"
#include "tests/scratch_folder.h"

namespace {

// Counts calls to the preview-update service that SetUp installs, so a test can tell when an edit
// was drawn.
int gReprocessed = 0;

// Byte offset of a named field inside the settings record. It serves both as a control target and,
// divided by four, as an index into the bound controls.
int32_t Offset(const char* name) { return int32_t(VL_FindSettingsField(name)->offset); }
// Reads the four bytes at a field's offset as a float. memcpy avoids reading the record through a
// mismatched pointer type.
float FieldFloat(const char* name) {
  float f;
  std::memcpy(&f, reinterpret_cast<const uint8_t*>(&gUISettings) + Offset(name), 4);
  return f;
}

class SurfaceInput : public MainWindowTest {
 protected:
  // Order matters: the record is reset and defaulted before the window is built, the controls are
  // synced after it, and only then is the driver connected and the input state cleared. Page 1 is
  // made current with pages[0] active, so pages are indexed from zero while page numbers start at
  // one. The closing announcement with value 1 is what lets later events count.
  void SetUp() override {
    MainWindowTest::SetUp();
    std::memset(&gUISettings, 0, sizeof gUISettings);
    VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
    Build();
    Neutral();
    gReprocessed = 0;
    VFGetServices().updatePreview = [] { ++gReprocessed; };
    gPrefsSettings.controlSurfaceMode = 3;
    FakeDriver::Connect();
    SurfaceInputReset();
    SurfaceClearDefinitions();
    gLastSavedSettingsSlot = 0;
    SurfacesCtx().definitions.pages[0].active = 1;
    SurfacesCtx().definitions.currentPage = 1;
    SurfaceHandleInput(kSurfaceAnnounceID, 1);
  }
  // Clearing the sender detaches the fake driver, so later suites start with no driver attached.
  void TearDown() override {
    SurfaceInputReset();
    SurfaceClearDefinitions();
    SurfaceDriverSetSender(nullptr);
    MainWindowTest::TearDown();
  }
  // Writes definition i on the first page. The field's offset fills both target slots, and a null
  // field puts kSurfaceNoTarget in both. sy defaults to 0 for one-axis controls.
  static void Define(int32_t i, const char* control, int32_t action, const char* field, float sx, float sy = 0) {
    const int32_t target = field ? Offset(field) : kSurfaceNoTarget;
    SurfacesCtx().definitions.controls[0][i] = {SurfaceControlIDFromName(control), action, target, sx, sy, target, kSurfaceNoTarget, 0, {}};
  }
  // Each call is one poll tick. Click timing and redraw throttling are counted in these ticks, not
  // in clock time.
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) SurfacePollTimer();
  }
  // The neutral correction in the record and on every control.
  static void Neutral() {
    std::memset(&gUISettings, 0, sizeof gUISettings);
    VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
    SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  }
  // Bound controls are indexed by offset / 4, one per four-byte word of the record.
  static TKControl* Slider(const char* field) { return VFGetValueSlider(ControlsCtx().bound.settingsControls[Offset(field) / 4])->slider; }
};

}  // namespace

// Events are ignored until an announcement arrives with value 1. An announcement with value 0 does
// not enable them.
TEST_F(SurfaceInput, NothingCountsBeforeTheAnnouncement) {
  SurfaceInputReset();
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", 1);
  const float before = FieldFloat("hsl_master_saturation");
  SurfaceHandleInput(88, 5);
  EXPECT_EQ(before, FieldFloat("hsl_master_saturation"));
  SurfaceHandleInput(kSurfaceAnnounceID, 0);
  SurfaceHandleInput(88, 5);
  EXPECT_EQ(before, FieldFloat("hsl_master_saturation"));
  SurfaceHandleInput(kSurfaceAnnounceID, 1);
  SurfaceHandleInput(88, 5);
  EXPECT_NE(before, FieldFloat("hsl_master_saturation"));
}

// The test compares raw control values, so the expected step is rounded the same way the code
// rounds it.
TEST_F(SurfaceInput, SliderStepsFollowTheRangeAndRoundTowardZero) {
  TKControl* slider = Slider("hsl_master_saturation");
  const double range = double(TKGetControlMaximum(slider)) - TKGetControlMinimum(slider);
  // delta -1 with a scale that makes the step -0.546: -0.546 + 0.5 truncates to 0.
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", float(0.01 * 65536.0 / range));
  const int32_t raw = TKGetControlValue(slider);
  SurfaceHandleInput(88, -1);
  EXPECT_EQ(raw, TKGetControlValue(slider));
  // With a scale of 1 and delta 3, the step is trunc(3 × 54.6133… × range / 65536 + 0.5). For a
  // range of 65536 that is trunc(163.84 + 0.5) = 164.
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", 1);
  SurfaceHandleInput(88, 3);
  EXPECT_EQ(raw + int32_t(std::trunc(3 * 54.61333333333334 * range / 65536.0 + 0.5)), TKGetControlValue(slider));
  // A huge turn is held to the slider's range, and the field takes what it shows.
  SurfaceHandleInput(88, 63);
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", 1e30f);
  SurfaceHandleInput(88, 63);
  EXPECT_EQ(TKGetControlMaximum(slider), TKGetControlValue(slider));
  EXPECT_FLOAT_EQ(float(TKGetControlMaximum(slider)) / 65536.0f, FieldFloat("hsl_master_saturation"));
  // Undo takes the turns back.
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
}

// An edit is drawn on the second tick after it, the first tick with no new input. While every tick
// brings input, drawing is held back until the eleventh busy tick.
TEST_F(SurfaceInput, EditsAreDrawnAtTheFirstQuietTickOrAfterElevenBusyOnes) {
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", 1);
  SurfaceHandleInput(88, 1);
  Ticks(1);
  EXPECT_EQ(0, gReprocessed);
  Ticks(1);
  EXPECT_EQ(1, gReprocessed);
  Ticks(5);
  EXPECT_EQ(1, gReprocessed);
  // Ten ticks, each preceded by an edit, keep the count at 1. The next busy tick forces the draw.
  for (int i = 0; i < 10; ++i) {
    SurfaceHandleInput(88, 1);
    Ticks(1);
  }
  EXPECT_EQ(1, gReprocessed);
  SurfaceHandleInput(88, 1);
  Ticks(1);
  EXPECT_EQ(2, gReprocessed);
}

// A press waits fifteen ticks for a second press before it resolves as a single click.
TEST_F(SurfaceInput, SingleAndDoubleClicks) {
  // Clicks arrive with value 0: each stores the correction into its slot.
  Define(0, "navbutton3_sglclk", kSurfaceActionSaveSettings, nullptr, 1);
  Define(1, "navbutton3_dblclk", kSurfaceActionSaveSettings, nullptr, 2);
  Define(2, "navbutton4_sglclk", kSurfaceActionSaveSettings, nullptr, 4);
  // One press: the single click after fifteen ticks.
  SurfaceHandleInput(117, 0);
  Ticks(14);
  EXPECT_EQ(0, gLastSavedSettingsSlot);
  Ticks(1);
  EXPECT_EQ(1, gLastSavedSettingsSlot);
  // Two presses within the window: the double click.
  SurfaceHandleInput(117, 0);
  SurfaceHandleInput(117, 1);  // releases are not counted
  Ticks(3);
  // This second press comes three ticks after the first, inside the window, so the double-click
  // definition saves slot 2.
  SurfaceHandleInput(117, 0);
  Ticks(15);
  EXPECT_EQ(2, gLastSavedSettingsSlot);
  // Another button resolves the pending one at once, then counts itself.
  SurfaceHandleInput(117, 0);
  SurfaceHandleInput(118, 0);
  EXPECT_EQ(1, gLastSavedSettingsSlot);
  Ticks(15);
  EXPECT_EQ(4, gLastSavedSettingsSlot);
  EXPECT_EQ(-1, SurfacesCtx().input.pendingCode);
  // The saved slot is a global that outlives this fixture, so it is cleared on the way out.
  gLastSavedSettingsSlot = 0;
}

// The scales are 0.25 horizontally and -0.25 vertically, so a delta of 3 on the vertical ball
// gives dy = -0.75.
TEST_F(SurfaceInput, TrackballsNudgeTheHueWheelByFractionsOfAStep) {
  Define(0, "trackball1_horiz", kSurfaceActionAdjustHueOffset, "hueoffset_shadow_huewheel", 0.25f, 0);
  Define(1, "trackball1_vert", kSurfaceActionAdjustHueOffset, "hueoffset_shadow_huewheel", 0, -0.25f);
  // Each event nudges the wheel by delta x scale, fractions kept, as the
  // panel's trackballs nudge it.
  struct Event {
    int16_t code;
    int32_t delta;
    float dx, dy;
  } events[] = {{95, 1, 0.25f, 0}, {96, 3, 0, -0.75f}, {95, -2, -0.5f, 0}, {96, -1, 0, 0.25f}};
  TKControl* wheel = ControlsCtx().bound.settingsControls[Offset("hueoffset_shadow_huewheel") / 4];
  // For each event, the surface's result is read, the record is reset to neutral, and the expected
  // nudge is applied directly to the wheel before the two are compared. The final reset makes
  // every event start from neutral.
  for (const Event& e : events) {
    SurfaceHandleInput(e.code, e.delta);
    const float angle = FieldFloat("hueoffset_shadow_tintangle"), strength = FieldFloat("hueoffset_shadow_strength");
    Neutral();
    HueWheelNudge(wheel, e.dx, e.dy, false);
    EXPECT_NEAR(FieldFloat("hueoffset_shadow_tintangle"), angle, 1e-3f) << e.code << " " << e.delta;
    EXPECT_NEAR(FieldFloat("hueoffset_shadow_strength"), strength, 1e-6f) << e.code << " " << e.delta;
    EXPECT_GT(strength, 0.0f) << "a quarter step moves the point";
    Neutral();
  }
}

// Knob turns step the correction tabs and clamp at both ends: 0 + 3 = 3, 3 + 40 stops at 8, and 8
// - 60 stops at 0. A final +2 leaves tab 2 current for the toggle.
TEST_F(SurfaceInput, KnobsStepTheTabGroups) {
  Define(0, "encoder_s2", kSurfaceActionSelectSettingsPane, nullptr, 1);
  Define(1, "navbutton1_sglclk", kSurfaceActionToggleSettingsPane, nullptr, 0);
  TabGroupSelect(WindowCtx().main.correctionTabs, 0);
  SurfaceHandleInput(89, 3);
  EXPECT_EQ(3, TabGroupGetCurrent(WindowCtx().main.correctionTabs));
  SurfaceHandleInput(89, 40);
  EXPECT_EQ(8, TabGroupGetCurrent(WindowCtx().main.correctionTabs));
  SurfaceHandleInput(89, -60);
  EXPECT_EQ(0, TabGroupGetCurrent(WindowCtx().main.correctionTabs));
  SurfaceHandleInput(89, 2);
  // The toggle goes to the first tab and back to the one it left.
  SurfaceHandleInput(115, 0);
  // The toggle acts once its single click resolves after fifteen ticks. The first time it jumps to
  // tab 0; the second time it returns to tab 2.
  Ticks(15);
  EXPECT_EQ(0, TabGroupGetCurrent(WindowCtx().main.correctionTabs));
  SurfaceHandleInput(115, 0);
  Ticks(15);
  EXPECT_EQ(2, TabGroupGetCurrent(WindowCtx().main.correctionTabs));
}

// Event 116 saves to slot 3, and event 115 recalls slot round(2.6) = 3, restoring the gain.
// Setting updateLEDs on the recall definition makes its light message the last write.
TEST_F(SurfaceInput, SlotsPagesShuttleAndBank) {
  Define(0, "navbutton1_sglclk", kSurfaceActionRestoreSettings, nullptr, 2.6f);
  Define(1, "navbutton2_sglclk", kSurfaceActionSaveSettings, nullptr, 3.0f);
  SurfacesCtx().definitions.controls[0][0].updateLEDs = 1;
  const float original = FieldFloat("hsl_master_gain");
  SurfaceHandleInput(116, 0);
  Ticks(15);
  EXPECT_EQ(3, gLastSavedSettingsSlot);
  gUISettings.hsl[0].gain = 0.25f;
  FakeDriver::Clear();
  SurfaceHandleInput(115, 0);  // recall slot round(2.6) = 3
  Ticks(15);
  EXPECT_EQ(original, FieldFloat("hsl_master_gain"));
  ASSERT_FALSE(FakeDriver::RawWrites().empty());
  EXPECT_EQ(SurfaceLightMessage(256, true), FakeDriver::RawWrites().back());

  // An empty slot beeps and changes nothing.
  Define(2, "navbutton5_sglclk", kSurfaceActionRestoreSettings, nullptr, 7);
  // Slot 7 was never saved, so recalling it leaves the last saved slot at 3.
  SurfaceHandleInput(119, 0);
  Ticks(15);
  EXPECT_EQ(3, gLastSavedSettingsSlot);

  // Pages: value 1 does nothing; an inactive page beeps and keeps the current one.
  SurfacesCtx().definitions.pages[1].active = 1;
  // Page events act only with value 0. Event 75 moves to the now-active page 2, while event 76
  // leaves the current page at 2.
  SurfaceHandleInput(75, 1);
  EXPECT_EQ(1, SurfacesCtx().definitions.currentPage);
  SurfaceHandleInput(75, 0);
  EXPECT_EQ(2, SurfacesCtx().definitions.currentPage);
  SurfaceHandleInput(76, 0);
  EXPECT_EQ(2, SurfacesCtx().definitions.currentPage);

  // Ring positions map to shuttle speeds as listed, saturating at ±500; -12 already reaches -500.
  for (auto [ring, speed] : {std::pair{20, 500}, {-20, -500}, {0, 0}, {1, 1}, {-12, -500}, {5, 30}}) {
    SurfaceHandleInput(26, ring);
    EXPECT_EQ(speed, SurfacesCtx().input.shuttleSpeed) << ring;
  }
  FakeDriver::Clear();
  SurfaceHandleInput(42, 1);  // button_mp3
  // Lighting 42 also sends the other seven lights of the bank 40–47 dark, in ascending order.
  const std::vector<std::pair<int32_t, int32_t>> bank = {{40, 0}, {41, 0}, {42, 1}, {43, 0},
                                                         {44, 0}, {45, 0}, {46, 0}, {47, 0}};
  EXPECT_EQ(bank, FakeDriver::Lights());
}

// With Shift held, a turn writes the default instead of adding to the value. TKRunPending delivers
// the injected modifier change before the event is handled.
TEST_F(SurfaceInput, ShiftOrTheHeldResetButtonPutsTargetsBackToDefaults) {
  Define(0, "encoder_s1", kSurfaceActionAdjustSlider, "hsl_master_saturation", 1);
  SurfaceHandleInput(88, 10);
  const float moved = FieldFloat("hsl_master_saturation");
  ASSERT_NE(gUIDefaultSettings.hsl[0].saturation, moved);
  TKInjectModifiers(kTKModShift);
  TKRunPending();
  SurfaceHandleInput(88, 10);
  EXPECT_EQ(gUIDefaultSettings.hsl[0].saturation, FieldFloat("hsl_master_saturation"));
  TKInjectModifiers(0);
  TKRunPending();
  // Once Shift is released, the same turn moves the value away from the default again.
  SurfaceHandleInput(88, 10);
  EXPECT_NE(gUIDefaultSettings.hsl[0].saturation, FieldFloat("hsl_master_saturation"));
}

// Two presses of 81 within the window reset the whole record as one undoable step. The release in
// between is not counted as a press.
TEST_F(SurfaceInput, TwoPressesOfTheResetButtonResetTheWholeCorrection) {
  gUISettings.hsl[0].gain = 0.5f;
  SurfaceHandleInput(81, 0);
  SurfaceHandleInput(81, 1);
  TKAdvanceClock(0.2);
  SurfaceHandleInput(81, 0);
  EXPECT_EQ(gUIDefaultSettings.hsl[0].gain, gUISettings.hsl[0].gain);
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_EQ(0.5f, gUISettings.hsl[0].gain);

  // Presses further apart than the window do not.
  SurfaceHandleInput(81, 1);
  // Running pending work after a release and then letting 0.3 s pass closes the window. Presses
  // 0.3 s apart therefore leave the gain at 0.5.
  TKRunPending();
  TKAdvanceClock(0.3);
  EXPECT_EQ(0, SurfacesCtx().input.resetWindowOpen);
  SurfaceHandleInput(81, 0);
  SurfaceHandleInput(81, 1);
  TKAdvanceClock(0.3);
  SurfaceHandleInput(81, 0);
  EXPECT_EQ(0.5f, gUISettings.hsl[0].gain);
  // After the last release, the window's timer is gone once 0.3 s have passed.
  SurfaceHandleInput(81, 1);
  TKAdvanceClock(0.3);
  EXPECT_EQ(nullptr, SurfacesCtx().input.resetWindowTimer);
}

TEST_F(SurfaceInput, TogglesAndValuesWriteTheirBoxesAndLights) {
  const int32_t limiter = Offset("limiter_enable");
  // The definition's control id is 541, yet event 82 drives it. The action resolves as a click,
  // after fifteen ticks.
  SurfacesCtx().definitions.controls[0][0] = {541, kSurfaceActionToggleControl, limiter, 0, 0, limiter, kSurfaceNoTarget, 1, {}};
  gUISettings.limiter_enable = 0;
  FakeDriver::Clear();
  SurfaceHandleInput(82, 0);
  Ticks(15);
  // The toggle also checks the limiting tab's item and sends light 9 on.
  EXPECT_EQ(1u, gUISettings.limiter_enable);
  EXPECT_EQ(1, TabGroupGetItemCheck(WindowCtx().main.correctionTabs, kCorrectionTabLimiting));
  ASSERT_FALSE(FakeDriver::RawWrites().empty());
  EXPECT_EQ(SurfaceLightMessage(9, true), FakeDriver::RawWrites().back());
  // A delta other than 0 does nothing for a button action.
  SurfaceHandleInput(541, 1);
  EXPECT_EQ(1u, gUISettings.limiter_enable);
}

// A plain TEST with no main window. Transport and ring events find no pane, and surfacePane stays
// null.
TEST(SurfaceInputAlone, TransportButtonsWithoutAPaneDoNothing) {
  SurfaceInputReset();
  SurfaceClearDefinitions();
  SurfaceHandleInput(kSurfaceAnnounceID, 1);
  SurfaceHandleInput(3, 1);
  SurfaceHandleInput(2, 1);
  SurfaceHandleInput(24, 5);
  EXPECT_EQ(nullptr, SurfacesCtx().input.surfacePane);
  SurfaceInputReset();
}

// Play (3) finds the visible pane and starts one transport, and a second play leaves the count at
// 1. Each light list shows exactly one of the five transport lights on.
TEST_F(SurfaceInput, PlayAndStopDriveTheVisiblePanesTransportAndItsLights) {
  FakeDriver::Clear();
  ASSERT_TRUE(SurfaceIsConnected());
  SurfaceHandleInput(3, 1);
  ASSERT_NE(nullptr, SurfacesCtx().input.surfacePane);
  EXPECT_EQ(1, TransportPlayingCount());
  const std::vector<std::pair<int32_t, int32_t>> playing = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}};
  EXPECT_EQ(playing, FakeDriver::Lights());
  SurfaceHandleInput(3, 1);  // already playing
  EXPECT_EQ(1, TransportPlayingCount());
  FakeDriver::Clear();
  SurfaceHandleInput(2, 1);
  EXPECT_EQ(0, TransportPlayingCount());
  const std::vector<std::pair<int32_t, int32_t>> stopped = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}};
  EXPECT_EQ(stopped, FakeDriver::Lights());
  TransportPauseAll();
}

// The shuttle timer: while a bar plays, each tick moves the exchange's clip
// by the ring's speed in frames, held at either end with the transport
// lights showing stop; while none plays, the speed becomes jog frames, and
// a ring at rest lets a pending jog go once its frames are spent.
TEST_F(SurfaceInput, TheShuttleTimerMovesThePlayingClipOrJogs) {
  // Starting from 0, ring 2 moves the clip to 50. The next tick is held at 90 with stop lights, -1
  // goes back to 80, 0 holds, and -12 stops at 0 with stop lights.
  SurfaceHandleInput(3, 1);
  ASSERT_EQ(1, TransportPlayingCount());
  struct Case {
    int32_t ring;
    int32_t timeAfter;
    bool stopLights;
  };
  const Case playing[] = {{2, 50, false}, {2, 90, true}, {-1, 80, false}, {0, 80, false}, {-12, 0, true}};
  for (const Case& c : playing) {
    SCOPED_TRACE(c.ring);
    SurfaceHandleInput(26, c.ring);
    FakeDriver::Clear();
    SurfaceShuttleTimer();
    EXPECT_EQ(c.timeAfter, hostTime);
    const std::vector<std::pair<int32_t, int32_t>> stopped = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}};
    EXPECT_EQ(c.stopLights, FakeDriver::Lights() == stopped);
  }
  // With nothing playing, ring 3 adds 10 jog frames per tick. stepPending stays set while frames
  // remain, even with the ring at rest, and clears only once frames reach 0.
  TransportPauseAll();
  SurfaceJogClear();
  SurfaceHandleInput(26, 3);  // 10 frames a tick
  SurfaceShuttleTimer();
  SurfaceShuttleTimer();
  EXPECT_EQ(1, SurfacesCtx().jog.stepPending);
  EXPECT_EQ(20, SurfacesCtx().jog.frames);
  EXPECT_EQ(0, hostTime) << "the jog moves the clip on the playback step, not here";
  SurfaceHandleInput(26, 0);
  SurfaceShuttleTimer();
  EXPECT_EQ(1, SurfacesCtx().jog.stepPending) << "frames still wait";
  SurfacesCtx().jog.frames = 0;
  SurfaceShuttleTimer();
  EXPECT_EQ(0, SurfacesCtx().jog.stepPending);
}

// While the rapid preview's movie is up, the ring sets the movie's rate (a
// tenth of the shuttle speed, backwards for negative positions) and leaves
// the clip's shuttle alone.
TEST_F(SurfaceInput, TheRingSetsThePlayingPreviewMoviesRate) {
  // Builds a four-frame preview movie in a scratch folder, so RPGetRate has a movie to report on.
  const std::string folder = MakeScratchFolder("surface_ring");
  TKImage* picture = TKImageCreate(16, 16);
  ASSERT_NE(nullptr, picture);
  ASSERT_EQ(kQVNoErr, CreateRapidPreviewMovie(picture, QVFourCC("jpeg"), folder, 2400, 0, 24, false, 0));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(kQVNoErr, RPAddFrame(picture));
  ASSERT_EQ(kQVNoErr, RPFinishMovie());
  ASSERT_EQ(kQVNoErr, RPFitMovieBox(picture, TKMakeRect(0, 0, 16, 16), nullptr, nullptr));
  ViewsCtx().transport.previewPlaying = true;
  // Each rate is a tenth of the shuttle speed for that ring: ring 2 gives 5, so 0.5, and ring 12
  // gives 500, so 50.
  for (auto [ring, rate] : {std::pair{2, 0.5}, {12, 50.0}, {-1, -0.1}, {0, 0.0}, {-20, -50.0}}) {
    SurfaceHandleInput(26, ring);
    EXPECT_NEAR(rate, RPGetRate(), 1.0 / 65536) << ring;
  }
  // The shuttle speed stays 0 while the movie takes the ring.
  EXPECT_EQ(0, SurfacesCtx().input.shuttleSpeed);
  ViewsCtx().transport.previewPlaying = false;
  RPDisposeMovie();
  SurfaceHandleInput(26, 2);
  EXPECT_EQ(5, SurfacesCtx().input.shuttleSpeed) << "without the movie the ring shuttles the clip";
  TKImageDispose(picture);
}
