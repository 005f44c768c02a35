// The main window draws only what changed: through a run of edits and
// played frames the screen shows, pixel for pixel, what drawing the whole
// window shows, and a played frame draws its pane, the scopes and its
// readouts, not the rest of the window.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/media_services.h"
#include "app/controls/color_swatch.h"
#include "app/controls/curve_editor_internal.h"
#include "app/library/reference_images.h"
#include "app/views/central_update.h"
#include "app/views/image_pane_internal.h"
#include "app/views/transport_bar.h"
#include "app/window/pane_selectors.h"
#include "app/window/window_context.h"
#include "main_window_fixture.h"
#include "media/media_file.h"
#include "platform/alert_script.h"
#include "platform/ui/ui_internal.h"
#include "tests/media/media_test_files.h"
#include "tests/platform/ui/redraw_check.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kClipWidth = 64, kClipHeight = 36, kClipFrames = 12;

TKPoint Middle(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class MainWindowRedrawTest : public MainWindowTest {
 public:
  std::string folder;
  TKWindow* window = nullptr;
  TKControl* bar = nullptr;

  void SetUp() override {
    MainWindowTest::SetUp();
    folder = MakeScratchFolder("redraw");
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP"})
      setenv(v, (folder + "/" + v).c_str(), 1);
    ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    PLAlertScriptBegin();
    Build();
    window = UIMainWindow();
    ASSERT_NE(window, nullptr);
    TKSetHeadlessPresenting(true);
    // A clip whose frames each differ, made the source.
    const std::string clip = folder + "/clip";
    fs::create_directories(clip);
    WriteTestClip(clip, kClipWidth, kClipHeight, kClipFrames,
                  [](uint32_t x, uint32_t y, int c, uint32_t n) { return float((x + 2 * y + uint32_t(c) * 3 + 5 * n) % 16) / 16; });
    ASSERT_EQ(MediaLoadSourceFile((clip + "/shot_0100.dpx").c_str()), kQVNoErr);
    Turn();
    bar = ImagePaneGetLinkedControl(gCurrentImagePane);
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    SetSourceMedia(nullptr);
    PLAlertScriptEnd();
    MainWindowTest::TearDown();
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP"})
      unsetenv(v);
  }

  // One turn of the loop: input handled, then what changed drawn and shown.
  static void Turn() {
    TKRunPending();
    TKRunOnce(0);
  }

  // One frame played as the session's timer plays it: the clock moves on by
  // a frame and the transport's tick steps the clip.
  void PlayOneFrame() {
    if (!TransportIsPlaying(bar)) TransportPlay(bar);
    TKRunFor(1.0 / 24);
    TransportMediaPlaybackTick();
  }

  int64_t CurrentFrame() {
    int64_t frame = -1;
    EXPECT_EQ(QVMediaGetCurrentFrame(SourceMedia(), &frame), QVMediaErr_NoErr);
    return frame;
  }

  // Every visible window of the program as the screen shows it.
  void ExpectEveryWindowShowsAWholeRedraw() {
    for (TKWindow* w : TKHeadlessScreenOrder()) EXPECT_TRUE(ShowsAWholeRedraw(w)) << TKGetWindowTitle(w);
  }
};

TEST_F(MainWindowRedrawTest, EditsAndPlayedFramesShowWhatAWholeRedrawShows) {
  struct Step {
    const char* name;
    std::function<void(MainWindowRedrawTest&)> act;
  };
  const auto drag = [](MainWindowRedrawTest& t, TKPoint from, int32_t dx, int32_t dy) {
    TKInjectMouseDown(t.window, from);
    for (int i = 1; i <= 3; ++i) TKInjectMouseDrag(t.window, TKPoint{from.x + dx * i, from.y + dy * i});
    TKInjectMouseUp(t.window, TKPoint{from.x + dx * 3, from.y + dy * 3});
  };
  const auto gain = [] { return VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hsl[0].gain))); };
  const Step steps[] = {
      {"a frame played", [](MainWindowRedrawTest& t) { t.PlayOneFrame(); }},
      {"three more frames played",
       [](MainWindowRedrawTest& t) {
         for (int i = 0; i < 3; ++i) {
           t.PlayOneFrame();
           Turn();
         }
       }},
      {"playing paused", [](MainWindowRedrawTest& t) { TransportPause(t.bar); }},
      {"the HSL tab", [](MainWindowRedrawTest&) { UIHooks().selectTabNamed("HSL"); }},
      {"the gain slider dragged",
       [&](MainWindowRedrawTest& t) { drag(t, Middle(TKSliderThumbRect(gain())), 6, 0); }},
      {"a frame played after the edit", [](MainWindowRedrawTest& t) { t.PlayOneFrame(); }},
      {"undone by the keys", [](MainWindowRedrawTest&) { TKInjectKey('z', kTKModCommand); }},
      {"the Levels tab", [](MainWindowRedrawTest&) { UIHooks().selectTabNamed("Levels"); }},
      {"the Curves tab", [](MainWindowRedrawTest&) { UIHooks().selectTabNamed("Curves"); }},
      {"a curve point dragged",
       [&](MainWindowRedrawTest& t) {
         drag(t, Middle(TKGetControlBounds(VFControlAtOffset(CurveSectionOffset(0)))), 0, -5);
       }},
      {"the Source view", [](MainWindowRedrawTest&) { TabGroupSelect(WindowCtx().panes.imageTabs, 1); }},
      {"the Result view again", [](MainWindowRedrawTest&) { TabGroupSelect(WindowCtx().panes.imageTabs, 0); }},
      {"the Hue Offsets tab", [](MainWindowRedrawTest&) { UIHooks().selectTabNamed("Hue Offsets"); }},
      {"the hue wheel dragged",
       [&](MainWindowRedrawTest& t) {
         drag(t, Middle(TKGetControlBounds(VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hueOffsets.wheel))))),
              4, 2);
       }},
      {"the pointer resting on a control",
       [&](MainWindowRedrawTest& t) {
         TKInjectMouseMove(t.window, Middle(TKGetControlBounds(gain())));
         TKRunFor(3);
       }},
      {"the pointer moved away", [](MainWindowRedrawTest& t) { TKInjectMouseMove(t.window, TKPoint{5, 300}); }},
      {"frames played to the end of the clip",
       [](MainWindowRedrawTest& t) {
         for (uint32_t i = 0; i < kClipFrames; ++i) {
           t.PlayOneFrame();
           Turn();
         }
       }},
  };
  ExpectEveryWindowShowsAWholeRedraw();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*this);
    Turn();
    ExpectEveryWindowShowsAWholeRedraw();
  }
  EXPECT_EQ(CurrentFrame(), int64_t(kClipFrames) - 1) << "the clip was played";
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
}

// The image pane floated over the window, moved and docked again: the
// window and the pane's own window show a whole redraw throughout.
TEST_F(MainWindowRedrawTest, AFloatingPaneMovedAndDockedLeavesNothingBehind) {
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  Turn();
  TKWindow* floating = ImagePaneRecordOf(FloatableImagePane())->floatingWindow;
  ASSERT_NE(floating, nullptr);
  ExpectEveryWindowShowsAWholeRedraw();
  TKSetWindowBounds(floating, TKRectOffset(TKGetWindowBounds(floating), 200, 80));
  PlayOneFrame();
  Turn();
  ExpectEveryWindowShowsAWholeRedraw();
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  Turn();
  ExpectEveryWindowShowsAWholeRedraw();
  PlayOneFrame();
  Turn();
  ExpectEveryWindowShowsAWholeRedraw();
}

// A played frame invalidates its pane, the scopes beside it and the
// transport's readouts; the controls of the tabs, the lists and the other
// panes are left as they are.
TEST_F(MainWindowRedrawTest, APlayedFrameRedrawsOnlyItsPaneAndReadouts) {
  PlayOneFrame();
  Turn();
  const int64_t before = CurrentFrame();
  ASSERT_FALSE(TKWindowNeedsRedraw(window));
  PlayOneFrame();
  ASSERT_EQ(CurrentFrame(), before + 1);
  ASSERT_FALSE(window->invalid) << "not the whole window";
  const std::vector<TKRect> invalid = window->invalidRects;
  ASSERT_FALSE(invalid.empty()) << "the new frame is drawn";
  // What may change: the image and analysis panes shown, with their
  // transport bars, and the colour sample swatches, which read out the
  // picture's colour at their points before and after the correction.
  std::vector<TKRect> allowed;
  std::function<void(TKControl*)> swatches = [&](TKControl* c) {
    const uint32_t signature = TKGetControlID(c).signature;
    if ((signature == kVFSigSampleSwatch || signature == kVFSigResultSwatch) && TKIsControlVisible(c))
      allowed.push_back(TKControlDrawnRect(c));
    for (int32_t i = 0; i < TKCountChildren(c); ++i) swatches(TKGetChild(c, i));
  };
  swatches(TKGetRootControl(window));
  for (int32_t bit = 0; bit < kImagePaneMaskBits; ++bit) {
    TKControl* pane = GetViewPane(ImagePaneMask(1) << bit);
    if (!pane || !TKIsControlVisible(pane)) continue;
    allowed.push_back(TKControlDrawnRect(pane));
    if (TKControl* linked = ImagePaneGetLinkedControl(pane)) allowed.push_back(TKControlDrawnRect(linked));
  }
  const TKRect whole = TKGetWindowContentRect(window);
  int64_t outside = 0, total = 0;
  for (int32_t y = whole.top; y < whole.bottom; ++y)
    for (int32_t x = whole.left; x < whole.right; ++x) {
      const TKPoint p{x, y};
      bool in = false, ok = false;
      for (const TKRect& r : invalid) in = in || TKRectContains(r, p);
      if (!in) continue;
      ++total;
      for (const TKRect& r : allowed) ok = ok || TKRectContains(r, p);
      outside += !ok;
    }
  EXPECT_EQ(outside, 0) << total << " pixels invalid";
  Turn();
  const std::vector<TKRect> presented = TKHeadlessLastPresentedRects(window);
  int64_t presentedArea = 0;
  for (const TKRect& r : presented) presentedArea += int64_t(TKRectWidth(r)) * TKRectHeight(r);
  EXPECT_LE(presentedArea, total) << "only what was drawn goes to the screen";
  EXPECT_TRUE(ShowsAWholeRedraw(window));
}

}  // namespace
