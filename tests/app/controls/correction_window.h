// A headless correction window built as the application builds its own: the
// nine correction tabs with enable boxes bound to the working record, the
// HSL tab's range tabs with value sliders in one tab chain, an RGB slider,
// and the Limiting tab's check box and popup. The frames are a small colour
// ramp, processed by the shell's reprocessing, which every test counts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/commands/controls_install.h"
#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/labels.h"
#include "app/controls/settings_sync.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/shell/host_link.h"
#include "app/shell/least_hooks.h"
#include "app/state/app_state.h"
#include "app/state/folder_context.h"
#include "app/state/interface_colors.h"
#include "app/state/service_hooks.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "core/frame_buffer.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"
#include "tests/app/program_test_hooks.h"

// Menu ID of the Limit Method popup's items. BuildWindow creates the menu only when the toolkit
// has none under this ID, so later set-ups in the same run reuse the menu the first one made.
constexpr int32_t kLimitMenuID = 310;
constexpr uint32_t kOff(size_t offset) { return uint32_t(offset); }
// VF_OFFSET gives a field's byte offset in VL_SettingsStruct as a uint32_t. The controls are bound
// to the working record by this offset, and ChangedWords reports changes in the same units, so
// tests can compare the two directly.
#define VF_OFFSET(field) kOff(offsetof(VL_SettingsStruct, field))

class CorrectionWindowTest : public ::testing::Test {
 protected:
  TKWindow* window = nullptr;
  TKControl* mainTabs = nullptr;
  TKControl* hslRanges = nullptr;
  // Master range: hue, saturation, gain; highlights: gain; RGB master gain.
  TKControl* hue = nullptr;
  TKControl* saturation = nullptr;
  TKControl* gain = nullptr;
  TKControl* highlightGain = nullptr;
  TKControl* rgbGain = nullptr;
  TKControl* softClip = nullptr;
  TKControl* clipMethod = nullptr;
  int reprocessCount = 0;
  std::vector<double> reprocessTimes;  // the clock at each reprocess
  // The captureless updatePreview lambda reaches the running fixture through this pointer. It is
  // set first thing in SetUp and cleared last in TearDown.
  static inline CorrectionWindowTest* current = nullptr;
  // The hook tables in force before InstallTestProgramHooks, put back in TearDown so the next test
  // starts from the program's own.
  TestProgramHookTables hooksBefore;

  // The window's reprocessing, counted, over the program's own; fixtures
  // built on this one add theirs after it.
  virtual void InstallStandIns() {
    VFGetServices().updatePreview = [] {
      ++current->reprocessCount;
      // TKNow reads the fake clock, so these are the injected event times that ReprocessesBetween
      // compares against. UIReprocess then does the real work, so gResultFrame holds the processed
      // picture.
      current->reprocessTimes.push_back(TKNow());
      UIReprocess(true);
    };
  }

  void SetUp() override {
    current = this;
    // The fake clock makes timed events and TKRunFor repeatable. It is switched on before the
    // toolkit starts and off only after it shuts down.
    TKUseFakeClock(true);
    ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
    // A fresh set of controls: no bound controls, tab groups or services left.
    UIDisposeContexts();
    // The callback calls the virtual InstallStandIns, so an override in a derived fixture is what
    // gets installed.
    hooksBefore = InstallTestProgramHooks([this] { InstallStandIns(); });
    InitInterfaceColors();
    ApplyInterfaceBrightness(22282);
    ApplyInterfaceSaturation(26214);
    UIResetState(20);
    // The reset record then has the HSL tab, its Master range and the limiter switched off, so
    // each of those boxes starts unchecked.
    gUISettings.hslEnable = 0;
    gUISettings.hsl[0].enable = 0;
    gUISettings.limiter_enable = 0;
    // Frames come before the window and the full sync after it, so the controls and check boxes
    // show the record before any test event runs.
    MakeFrames();
    BuildWindow();
    SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
    TKRunPending();
  }

  // Reprocesses from `from` up to, not including, `to` on the clock.
  int ReprocessesBetween(double from, double to) const {
    int n = 0;
    // The comparison adds 1 for each time in the half-open span. With times 1.00, 1.05 and 1.10,
    // ReprocessesBetween(1.00, 1.10) gives 2.
    for (double t : reprocessTimes) n += t >= from && t < to;
    return n;
  }

  void TearDown() override {
    // An edit field still open is committed with false before the toolkit that owns it shuts down.
    // Then the hooks and record are reset and the contexts disposed, so no bound control outlives
    // its window.
    VFCommitPendingEdit(false);
    TKShutdownToolkit();
    TKUseFakeClock(false);
    hooksBefore.PutBack();
    UIResetState(0);
    UIDisposeContexts();
    current = nullptr;
  }

  void MakeFrames() {
    ASSERT_EQ(FBCreateRGBFrameBuffer(16, 4, &gSourceFrame, kFBPixFormatPlanarFloat), kQVNoErr);
    ASSERT_EQ(FBCreateRGBFrameBuffer(16, 4, &gResultFrame, kFBPixFormatPlanarFloat), kQVNoErr);
    // A 16 by 4 ramp: red rises from 0 at x 0 to 1 at x 15 while blue falls from 1 to 0, and green
    // steps by row through 0.2, 0.35, 0.5 and 0.65.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x)
        FBSetRGBPixel(gSourceFrame, x, y, x / 15.0f, 0.2f + 0.15f * y, 1.0f - x / 15.0f, 1.0f);
  }

  // Tests of whole tabs build their own window in its place.
  virtual void BuildWindow() {
    window = TKCreateWindow(kTKWindowPlain, TKMakeRect(40, 40, 560, 420), "Correction");
    TKSetWindowContentColor(window, VFColor(kUIColorControlBackground));
    static const VFTabEntry kMain[] = {{"HSL", 1, 1},    {"RGB", 1, 0},        {"CMY", 1, 0},
                                       {"YCbCr", 1, 0},  {"Curves", 1, 0},     {"Levels", 1, 0},
                                       {"Luma Range", 1, 0}, {"Secondary", 1, 0}, {"Limiting", 1, 0}};
    // The order of the nine tabs fixes the indices used throughout: 0 HSL, 1 RGB, 4 Curves, 5
    // Levels, 8 Limiting. Only these three enable boxes are bound here, each to its word in
    // gUISettings.
    ASSERT_EQ(CreateTabGroup(window, TKMakeRect(10, 10, 540, 400), 9, kMain, true, &mainTabs), kQVNoErr);
    TabGroupBindItemCheck(mainTabs, 0, &gUISettings.hslEnable);
    TabGroupBindItemCheck(mainTabs, 1, &gUISettings.rgbEnable);
    TabGroupBindItemCheck(mainTabs, 8, &gUISettings.limiter_enable);
    ControlsCtx().tabGroups.correction = mainTabs;

    static const VFTabEntry kRanges[] = {{"Master", 1, 1}, {"Highlights", 1, 0}, {"Midtones", 1, 0}, {"Shadows", 1, 0}};
    TKControl* hslPane = TabGroupGetPane(mainTabs, 0);
    const TKRect inner = TKGetControlBounds(hslPane);
    // The range tabs sit 4 px inside the HSL pane and are embedded in it. Each range's box is
    // bound to its own hsl[i].enable.
    ASSERT_EQ(CreateTabGroup(window, TKRectInset(inner, 4, 4), 4, kRanges, true, &hslRanges), kQVNoErr);
    TKEmbedControl(hslRanges, hslPane);
    for (int i = 0; i < 4; ++i) TabGroupBindItemCheck(hslRanges, i, &gUISettings.hsl[i].enable);
    ControlsCtx().tabGroups.ranges[0] = hslRanges;

    TKControl* master = TabGroupGetPane(hslRanges, 0);
    TKRect frame = FirstRow(master);
    // Controls created between VFBeginTabChain and VFCloseTabChain form one chain. Each slider
    // gets a distinct id and the byte offset of the field it edits.
    VFBeginTabChain();
    hue = Slider(&frame, "Hue", -180, 180, master, VF_OFFSET(hsl[0].hue), 1);
    saturation = Slider(&frame, "Saturation", 0, 200, master, VF_OFFSET(hsl[0].saturation), 2);
    gain = Slider(&frame, "Gain", 0, 4, master, VF_OFFSET(hsl[0].gain), 3);
    VFCloseTabChain();
    TKControl* highlights = TabGroupGetPane(hslRanges, 1);
    frame = FirstRow(highlights);
    VFBeginTabChain();
    highlightGain = Slider(&frame, "Gain", 0, 4, highlights, VF_OFFSET(hsl[1].gain), 4);
    VFCloseTabChain();

    TKControl* rgbPane = TabGroupGetPane(mainTabs, 1);
    frame = FirstRow(rgbPane);
    VFBeginTabChain();
    rgbGain = Slider(&frame, "Gain", 0, 4, rgbPane, VF_OFFSET(rgb[0].gain), 5);
    VFCloseTabChain();

    TKControl* limiting = TabGroupGetPane(mainTabs, 8);
    frame = TKGetControlBounds(limiting);
    // TKRect is given as top, left, bottom, right, so the Soft Clip box is 18 px tall and 194 px
    // wide, 6 px in from the pane's corner.
    frame = TKRect{frame.top + 6, frame.left + 6, frame.top + 24, frame.left + 200};
    softClip = VFCreateCheckBox(window, &frame, "Soft Clip", limiting, &gUISettings,
                                VF_OFFSET(limiter.limiter_softclip_enable), 6, ControlsCtx().bound.settingsControls, true);
    TKMenu* menu = TKGetMenu(kLimitMenuID);
    if (!menu) {
      menu = TKCreateMenu(kLimitMenuID, "");
      for (const char* t : {"Reduce Chroma", "Reduce Luma", "Smart"}) TKAppendMenuItem(menu, t, 0);
    }
    // The popup's frame keeps that top and left and is resized to 34 by 260 px.
    frame.bottom = frame.top + 34;
    frame.right = frame.left + 260;
    clipMethod = VFCreatePopup(window, &frame, "Limit Method", kLimitMenuID, limiting, &gUISettings,
                               VF_OFFSET(limiter.limiter_clip_method), 7, ControlsCtx().bound.settingsControls, true);
    TKShowWindow(window);
    TKSelectWindow(window);
  }

  // The frame of the first control in a pane.
  static TKRect FirstRow(TKControl* pane) {
    const TKRect b = TKGetControlBounds(pane);
    // The first row is inset 6 px from the pane's top, left and right, and is 34 px tall.
    return TKRect{b.top + 6, b.left + 6, b.top + 40, b.right - 6};
  }

  TKControl* Slider(TKRect* frame, const char* label, double min, double max, TKControl* parent, uint32_t offset,
                    int32_t id) {
    // Defaults come from gUIDefaultSettings. The slider is registered in the bound-controls table,
    // which is where VFControlAtOffset finds it by offset.
    return VFCreateValueSlider(window, frame, label, min, max, min, max, kVFCorrectionSlider, parent, &gUISettings,
                               offset, &gUIDefaultSettings, id, ControlsCtx().bound.settingsControls);
  }

  // Parts of a slider's composite.
  static VFValueSlider* Parts(TKControl* slider) { return VFGetValueSlider(slider); }
  static TKPoint Centre(TKControl* c) {
    const TKRect r = TKGetControlBounds(c);
    // Integer halves: a bounds left of 10 and right of 21 give x 15.
    return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(TKControl* c, uint32_t modifiers = 0) {
    TKInjectClick(window, Centre(c), modifiers);
    // TKRunPending after each injected event lets the toolkit deliver it, and whatever it queues,
    // before the test looks at the record.
    TKRunPending();
  }
  void Key(uint32_t charCode, uint32_t modifiers = 0) {
    TKInjectKey(charCode, modifiers);
    TKRunPending();
  }
  void Type(const char* text) {
    TKInjectText(text);
    TKRunPending();
  }

  // The result the engine gives for the working record, processed apart.
  static std::vector<float> Expected() {
    FBFrameStruct* out = nullptr;
    EXPECT_EQ(FBCreateRGBFrameBuffer(16, 4, &out, kFBPixFormatPlanarFloat), kQVNoErr);
    VL_SettingsStruct copy;
    // The tables are built from a copy of the working record, so this result does not pass through
    // the window's own reprocessing. Tests compare it with gResultFrame after each edit.
    std::memcpy(&copy, &gUISettings, sizeof copy);
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&copy));
    EXPECT_EQ(kQVNoErr, ProcessImage(gSourceFrame, out, 0, 0));
    std::vector<float> pixels = Pixels(out);
    FBDisposeFrameBuffer(out);
    return pixels;
  }
  static std::vector<float> Pixels(const FBFrameStruct* frame) {
    // Values go row by row, with the red, green and blue of each pixel and alpha left out: 16 × 4
    // × 3 = 192 floats.
    std::vector<float> all;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) {
        float p[4];
        FBGetRGBPixel(frame, x, y, p);
        all.insert(all.end(), p, p + 3);
      }
    return all;
  }
};

// The byte offsets of the 32-bit words in which two records differ.
inline std::vector<uint32_t> ChangedWords(const VL_SettingsStruct& a, const VL_SettingsStruct& b) {
  std::vector<uint32_t> changed;
  // Whole 32-bit words are compared from offset 0. A change anywhere inside a word reports that
  // word's first byte, so a float at offset 48 shows as 48, and two changed fields in one word
  // show once.
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (uint32_t off = 0; off < sizeof a; off += 4)
    if (std::memcmp(pa + off, pb + off, 4) != 0) changed.push_back(off);
  return changed;
}
