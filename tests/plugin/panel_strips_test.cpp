// The button bar and the automatic-correction strip driven through the
// stand-in host's panel: which gestures act, what each button does, the
// pictures of each state and the panel colours of each host.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/prefs_store.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_window.h"
#include "plugin/plugin_preferences.h"
#include "settings/comm_block.h"
#include "settings/prefs.h"
#include "tests/plugin/panel_fixture.h"
#include "tests/scratch_folder.h"

namespace {

// Parameter ids that name the panel areas the clicks go to; the points below are positions inside
// those areas, not in the whole panel.
constexpr int32_t kBar = kVLParamIdSettings;
constexpr int32_t kLevels = kVLParamIdLevelsAuto;
// All three sit on row 36 of the button bar; the tests show Load and Reset as entries 1 and 2 of
// VLButtonBarState's state array.
const HIPoint kFull{40, 36}, kLoad{130, 36}, kReset{190, 36};
// Both automatic buttons sit on row 8 of the levels strip.
const HIPoint kAutoColor{40, 8}, kAutoExposure{140, 8};

// Moves two fields away from their defaults and stores the record, so a reset shows as those
// fields coming back. The default master input black point is 0, as the reset test checks.
VL_SettingsStruct Edited(PanelFixture& f) {
  VL_SettingsStruct s = f.host.settings();
  s.hsl[0].hue = 12.0f;
  s.levels[kVLLevelsMaster].inblackpt = 0.3f;
  f.host.setSettings(s);
  return s;
}

// A press only arms a button; it acts when the release comes back over the same button.
TEST(PanelButtons, ResetActsOnReleaseOverItAndNotAfterADragOff) {
  PanelFixture f;
  Edited(f);
  // Down on Reset, dragged off and let go elsewhere: nothing.
  EXPECT_EQ(SHPanelClick(&f.panel, kBar, kReset.h, kReset.v), kHINoErr);
  // The press shows button 2 down and records it as the armed one.
  EXPECT_EQ(VLButtonBarState().state[2], kVLButtonDown);
  EXPECT_EQ(VLButtonBarState().armed, 2);
  // Row 5 is off the button, so the drag puts its picture back to up while the press is still
  // held.
  EXPECT_EQ(SHPanelDrag(&f.panel, kReset.h, 5), kHINoErr);
  EXPECT_EQ(VLButtonBarState().state[2], kVLButtonUp);
  EXPECT_EQ(SHPanelRelease(&f.panel, kReset.h, 5), kHINoErr);
  // The release off every button disarms it without acting: the edited hue survives.
  EXPECT_EQ(VLButtonBarState().armed, -1);
  EXPECT_EQ(f.host.settings().hsl[0].hue, 12.0f);

  // Let go over another button: nothing, and the first stays armed.
  EXPECT_EQ(SHPanelClick(&f.panel, kBar, kReset.h, kReset.v), kHINoErr);
  // Released over Load instead, neither button acts and Reset is still recorded as armed.
  EXPECT_EQ(SHPanelRelease(&f.panel, kLoad.h, kLoad.v), kHINoErr);
  EXPECT_EQ(VLButtonBarState().armed, 2);
  EXPECT_EQ(f.host.settings().hsl[0].hue, 12.0f);

  // Down and up on it: the whole record goes back to its defaults.
  f.press(kBar, kReset.h, kReset.v);
  VL_SettingsStruct s = f.host.settings();
  EXPECT_EQ(s.hsl[0].hue, DefaultSettings().hsl[0].hue);
  // After the full press the edited black point is back at its default of 0.
  EXPECT_EQ(s.levels[kVLLevelsMaster].inblackpt, 0.0f);
  EXPECT_EQ(VLButtonBarState().armed, -1);
  EXPECT_EQ(VLButtonBarState().state[2], kVLButtonUp);
}

// For these hosts the press alone resets the record, with no release sent, and the bar is already
// back at rest afterwards.
TEST(PanelButtons, ImmediateHostsActOnTheClick) {
  for (uint32_t host : {kHIHostBRed, kHIHostATve, kHIHostCbst}) {
    SCOPED_TRACE(host);
    PanelFixture f(host);
    Edited(f);
    EXPECT_EQ(SHPanelClick(&f.panel, kBar, kReset.h, kReset.v), kHINoErr);
    EXPECT_EQ(f.host.settings().hsl[0].hue, DefaultSettings().hsl[0].hue);
    EXPECT_EQ(VLButtonBarState().armed, -1);
    EXPECT_EQ(VLButtonBarState().state[2], kVLButtonUp);
  }
}

TEST(PanelButtons, PointerMovementShowsAndTakesBackTheRollover) {
  PanelFixture f;
  ASSERT_EQ(SHPanelDraw(&f.panel), kHINoErr);
  const SHPanelArea* bar = SHPanelAreaOf(&f.panel, kBar);
  // A pixel inside the Load button's picture, read at rest so later drawings can be compared with
  // it.
  const uint32_t up = TKImageGetPixel(f.panel.picture.get(), bar->rect.left + 100, bar->rect.top + 37);

  // The invalidation count before the move, so the redraw request the rollover makes can be seen.
  const int32_t before = f.panel.invalidations;
  EXPECT_EQ(SHPanelMove(&f.panel, kBar, kLoad.h, kLoad.v), kHINoErr);
  EXPECT_EQ(VLButtonBarState().state[1], kVLButtonRollover);
  EXPECT_EQ(VLButtonBarState().state[0], kVLButtonUp);
  EXPECT_GT(f.panel.invalidations, before);
  ASSERT_EQ(SHPanelDraw(&f.panel), kHINoErr);
  EXPECT_NE(TKImageGetPixel(f.panel.picture.get(), bar->rect.left + 100, bar->rect.top + 37), up);

  // (150, 10) lies over no button, so Load goes back to up and its pixel matches the resting one
  // again.
  EXPECT_EQ(SHPanelMove(&f.panel, kBar, 150, 10), kHINoErr);
  EXPECT_EQ(VLButtonBarState().state[1], kVLButtonUp);
  ASSERT_EQ(SHPanelDraw(&f.panel), kHINoErr);
  EXPECT_EQ(TKImageGetPixel(f.panel.picture.get(), bar->rect.left + 100, bar->rect.top + 37), up);
}

// A frame whose grey ramps run from 64 to 191 (red from 96 to 159).
void RampFrame(SHFrame* frame) {
  // A 64 by 32 frame with four bytes a pixel: byte 0 is 255 everywhere, byte 1 is 96 + x and bytes
  // 2 and 3 are 64 + 2x. At x = 63 they read 159 and 190.
  SHMakeFrame(kSHLayoutARGB8, 64, 32, 0, frame);
  auto* base = static_cast<uint8_t*>(frame->world.data);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      // Rows are stepped by the frame's own row_bytes, not by 64 × 4.
      uint8_t* p = base + y * frame->world.row_bytes + x * 4;
      p[0] = 255;
      p[1] = uint8_t(96 + x);
      p[2] = p[3] = uint8_t(64 + 2 * x);
    }
  }
}

TEST(PanelButtons, AutomaticButtonsCorrectFromTheCurrentFrame) {
  SHFrame frame;
  RampFrame(&frame);
  {
    PanelFixture f;
    f.panel.frame = &frame;
    // With the default trim the ramp's ends clip little, so the master input points land near the
    // ramp's ends, inside the 0.15–0.35 and 0.6–0.85 windows. The red channel's levels stay
    // untouched.
    f.press(kLevels, kAutoExposure.h, kAutoExposure.v);
    const VL_SettingsStruct s = f.host.settings();
    const VL_LevelControls& master = s.levels[kVLLevelsMaster];
    EXPECT_GT(master.inblackpt, 0.15f);
    EXPECT_LT(master.inblackpt, 0.35f);
    EXPECT_GT(master.inwhitept, 0.6f);
    EXPECT_LT(master.inwhitept, 0.85f);
    EXPECT_EQ(s.levelsEnable, 1u);
    EXPECT_EQ(master.enable, 1u);
    EXPECT_EQ(s.levels[kVLLevelsRed].inblackpt, 0.0f);
  }
  {
    PanelFixture f;
    f.panel.frame = &frame;
    // Red's ramp (96 to 159) is narrower than green's (64 to 190), so auto colour sets red's black
    // point higher and its white point lower than green's. It enables each colour channel and
    // leaves the master alone.
    f.press(kLevels, kAutoColor.h, kAutoColor.v);
    const VL_SettingsStruct s = f.host.settings();
    EXPECT_GT(s.levels[kVLLevelsRed].inblackpt, s.levels[kVLLevelsGreen].inblackpt + 0.05f);
    EXPECT_LT(s.levels[kVLLevelsRed].inwhitept, s.levels[kVLLevelsGreen].inwhitept - 0.05f);
    for (int c : {kVLLevelsRed, kVLLevelsGreen, kVLLevelsBlue}) EXPECT_EQ(s.levels[c].enable, 1u);
    EXPECT_EQ(s.levels[kVLLevelsMaster].inblackpt, 0.0f);
  }
  {
    // The "Auto Luma Trim" preference sets how many pixels may clip: a
    // quarter of them moves both points well inside the ramp.
    ASSERT_EQ(PLPrefsSetFloat32(kPFDomain, "Auto Luma Trim", 0.25f), kQVNoErr);
    ASSERT_EQ(PLPrefsSynchronize(kPFDomain), kQVNoErr);
    // The preference is written, synchronized and marked stale before the fixture is made, so the
    // next press reads the new trim.
    VLMarkPreferencesStale();
    PanelFixture f;
    f.panel.frame = &frame;
    f.press(kLevels, kAutoExposure.h, kAutoExposure.v);
    const VL_LevelControls& master = f.host.settings().levels[kVLLevelsMaster];
    EXPECT_GT(master.inblackpt, 0.36f);  // about 0.28 with the default trim
    EXPECT_LT(master.inwhitept, 0.65f);  // about 0.72 with the default trim
    // Writes 0.001 back and marks the preferences stale again, so later tests do not run with a
    // quarter trim.
    ASSERT_EQ(PLPrefsSetFloat32(kPFDomain, "Auto Luma Trim", 0.001f), kQVNoErr);
    ASSERT_EQ(PLPrefsSynchronize(kPFDomain), kQVNoErr);
    VLMarkPreferencesStale();
  }
  {
    // Without a frame the record stays as it was.
    PanelFixture f;
    // panel.frame is never set here, so there is nothing to measure.
    f.press(kLevels, kAutoExposure.h, kAutoExposure.v);
    EXPECT_EQ(f.host.settings().levels[kVLLevelsMaster].inblackpt, 0.0f);
  }
}

TEST(PanelButtons, FullStartsTheExchangeOnlyWhenReleasedOverIt) {
  SHFrame frame;
  RampFrame(&frame);
  // The key's low bits come from the process id shifted left four. Process id 0x1234 gives
  // 0x56012340, so test processes running at the same time get different keys.
  setenv(kCCKeyVariable, std::to_string(0x56000000 | (getpid() & 0xFFFFF) << 4).c_str(), 1);
  // A path that cannot exist, so every start attempt fails and shows in the recorded alerts.
  setenv("VELMORA_UI_PROGRAM", "/nonexistent/velmora-ui", 1);
  PanelFixture f;
  f.panel.frame = &frame;
  auto startFailures = [] {
    int n = 0;
    for (const PLRecordedAlert& a : PLAlertScriptRecorded()) n += a.message == "Unable to Start the Velmora UI Task";
    return n;
  };
  EXPECT_EQ(SHPanelClick(&f.panel, kBar, kFull.h, kFull.v), kHINoErr);
  // Pressed on Full, dragged to x 300 and released there: no start is attempted and no failure
  // alert appears.
  EXPECT_EQ(SHPanelDrag(&f.panel, 300, 36), kHINoErr);
  EXPECT_EQ(SHPanelRelease(&f.panel, 300, 36), kHINoErr);
  EXPECT_EQ(startFailures(), 0);
  // Released over it, it starts the exchange; a program that cannot be
  // started is an exchange that did not happen.
  EXPECT_EQ(SHPanelClick(&f.panel, kBar, kFull.h, kFull.v), kHINoErr);
  // A start that fails makes the release return kHIErrUnfinished and adds exactly one failure
  // alert.
  EXPECT_EQ(SHPanelRelease(&f.panel, kFull.h, kFull.v), kHIErrUnfinished);
  EXPECT_EQ(startFailures(), 1);
  // Cleared so later tests do not pick up the bad path.
  unsetenv("VELMORA_UI_PROGRAM");
}

// A grading application that can't be started is named with what is
// wrong with it: missing, not executable, or not a program at all.
TEST(PanelButtons, AProgramThatCannotStartSaysWhy) {
  SHFrame frame;
  RampFrame(&frame);
  setenv(kCCKeyVariable, std::to_string(0x56000000 | (getpid() & 0xFFFFF) << 4).c_str(), 1);
  const std::string dir = MakeScratchFolder("program");
  std::ofstream(dir + "/not-executable") << "#!/bin/sh\n";
  // Readable but without execute bits, which the panel reports differently from a missing file.
  ASSERT_EQ(chmod((dir + "/not-executable").c_str(), 0644), 0);
  const struct {
    std::string program;
    std::string says;
  } cases[] = {
      {dir + "/missing", "Could not find \"" + dir + "/missing\""},
      {dir + "/not-executable", "\"" + dir + "/not-executable\" may not be run: it is not executable"},
      {dir, "\"" + dir + "\" is not a program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    setenv("VELMORA_UI_PROGRAM", c.program.c_str(), 1);
    PanelFixture f;
    f.panel.frame = &frame;
    EXPECT_EQ(SHPanelClick(&f.panel, kBar, kFull.h, kFull.v), kHINoErr);
    EXPECT_EQ(SHPanelRelease(&f.panel, kFull.h, kFull.v), kHIErrUnfinished);
    std::string details;
    // Every recorded failure's detail is gathered and searched, so the check does not depend on
    // the alert's position in the recording.
    for (const PLRecordedAlert& a : PLAlertScriptRecorded())
      if (a.message == "Unable to Start the Velmora UI Task") details += a.detail + "\n";
    EXPECT_NE(details.find(c.says), std::string::npos) << details;
  }
  unsetenv("VELMORA_UI_PROGRAM");
}

TEST(PanelButtons, EveryPanelAreaNeedsSequenceData) {
  PanelFixture f;
  HIHandle sequence = f.host.host.sequence_data;
  // With the handle gone, a press in each of the four areas at (40, 36) is refused with
  // kHIErrInternalStructDamaged.
  f.host.host.sequence_data = nullptr;
  for (int32_t id : {kBar, kLevels, int32_t(kVLParamIdHueOffset), int32_t(kVLParamIdCurves)}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(SHPanelClick(&f.panel, id, 40, 36), kHIErrInternalStructDamaged);
  }
  // Put back before the fixture's destructor closes the panel.
  f.host.host.sequence_data = sequence;
}

TEST(PanelButtons, TheStripsAreDrawnInTheHostsColoursWithTheMatchingLogo) {
  PanelFixture f;
  // Each channel is 16 bits. 0x3000 scales to 0x30 in 8 bits, which gives the 0xFF303030 the
  // pixels below are checked against.
  f.panel.background[0] = f.panel.background[1] = f.panel.background[2] = 0x3000;
  ASSERT_EQ(SHPanelDraw(&f.panel), kHINoErr);
  const SHPanelArea* bar = SHPanelAreaOf(&f.panel, kBar);
  const SHPanelArea* levels = SHPanelAreaOf(&f.panel, kLevels);
  TKImage* picture = f.panel.picture.get();
  EXPECT_EQ(TKImageGetPixel(picture, bar->rect.left + 2, bar->rect.top + 49), 0xFF303030u);
  EXPECT_EQ(TKImageGetPixel(picture, levels->rect.left + 300, levels->rect.top + 20), 0xFF303030u);
  // (40, 8) in the levels strip is the Auto Color button, so its pixel differs from the
  // background.
  EXPECT_NE(TKImageGetPixel(picture, levels->rect.left + 40, levels->rect.top + 8), 0xFF303030u);

  // The logo's lettering: dark on a light text colour's absence, white with one.
  auto brightestLogoPixel = [&] {
    int best = 0;
    for (int32_t y = 0; y < 26; ++y)
      for (int32_t x = 0; x < 80; ++x)
        best = std::max(best, int(TKImageGetPixel(picture, bar->rect.left + x, bar->rect.top + y) & 0xFF));
    return best;
  };
  EXPECT_LT(brightestLogoPixel(), 0x60);
  // White text colour: the redrawn lettering's brightest low byte must then pass 0xE0.
  f.panel.text[0] = f.panel.text[1] = f.panel.text[2] = 0xFFFF;
  ASSERT_EQ(SHPanelDraw(&f.panel), kHINoErr);
  picture = f.panel.picture.get();
  EXPECT_GT(brightestLogoPixel(), 0xE0);
}

// GetUIColors picks the panel background and text shade from the host's creator code and major
// version.
TEST(PanelButtons, EachHostGetsItsPanelColours) {
  struct Case {
    uint32_t host;
    int32_t major;
    uint16_t red, green, blue;
    bool light;
  };
  const Case cases[] = {
      {kHIHostAfterEffects, 13, 60948, 60948, 60948, false},  // no app suite here
      {kHIHostBRed, 13, 48059, 48059, 48059, false},
      {kHIHostCbst, 13, 18761, 18761, 18761, false},
      {kHIHostFLiP, 13, 56797, 56797, 56797, false},
      {kHIHostATve, 13, 58339, 59367, 59881, false},
      {kHIHostGSKT, 13, 58339, 59367, 59881, false},
      {kHIHostKeyGrip, 13, 53456, 53970, 55255, false},
      {kHIHostPremiere, 13, 22873, 22873, 22873, true},
      {kHIHostPremiere, 12, 59881, 59881, 60395, false},
      {QVFourCC("xyzw"), 13, 60948, 60948, 60948, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // Everything else is zeroed, so only the creator and the major version differ between cases.
    VLGlobalData globals{};
    globals.hostCreator = c.host;
    HIInData in{};
    in.version_major = c.major;
    VLUIColors colors;
    GetUIColors(&globals, &in, &colors);
    EXPECT_EQ(colors.background[0], c.red);
    EXPECT_EQ(colors.background[1], c.green);
    EXPECT_EQ(colors.background[2], c.blue);
    EXPECT_EQ(colors.lightText, c.light);
  }
}

TEST(PanelAbout, TheAboutCommandShowsTheBoxUntilItIsClicked) {
  PluginTestHost host;
  ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
  setenv(kVLResourcesVariable, VELMORA_PLUGIN_RESOURCES_DIR, 1);
  bool shown = false;
  // The posted call runs inside the about box's modal loop. It checks that the front window is 350
  // by 300, then clicks it to close it.
  TKPostCall([&] {
    TKWindow* box = TKFrontWindow();
    shown = box && TKRectWidth(TKGetWindowBounds(box)) == 350 && TKRectHeight(TKGetWindowBounds(box)) == 300;
    if (box) TKInjectClick(box, TKPoint{100, 100});
  });
  // Something still to come keeps the box's modal loop running until the
  // posted call has clicked it.
  TKInjectMouseMove(nullptr, TKPoint{0, 0}, TKNow() + 0.5);
  EXPECT_EQ(SHSendCommand(&host.host, kHICmdAbout), kHINoErr);
  EXPECT_TRUE(shown);
  // An empty return message means the command handed the host no error text.
  EXPECT_EQ(host.host.return_message, "");
  // Shut down here because no fixture owns this toolkit.
  TKShutdownToolkit();
}

}  // namespace
