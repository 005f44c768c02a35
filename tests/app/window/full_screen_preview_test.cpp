// A full-screen rapid preview over the main window hides the controls of
// every pane layout, and Escape shows those of the layout in use again (and
// only those).
#include "app/views/preview_outputs.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/window_context.h"
#include "main_window_fixture.h"
#include "platform/ui/ui_internal.h"
#include "tests/scratch_folder.h"

namespace {

class FullScreenPreview : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    saved = gPrefsSettings;
    const std::string folder = MakeScratchFolder("full_screen_preview");
    gPrefsSettings.rapidPreviewCacheAlias.assign(folder.begin(), folder.end());
    gPrefsSettings.externalPreviewDevice = kPreviewDeviceNone;
    Build();
  }
  void InstallStandIns() override {
    MainWindowTest::InstallStandIns();
    ViewsHooksInForce().hostTimecodeFormat = [](int32_t* rate100, int32_t* mode, int32_t* drop, int32_t* field,
                                                int32_t* perFoot) {
      *rate100 = 2400, *mode = 1, *drop = 0, *field = 0, *perFoot = 16;
    };
  }
  void TearDown() override {
    gPrefsSettings = saved;
    MainWindowTest::TearDown();
  }

  // Renders the clip from its start into the movie and shows it full screen.
  void PreviewFullScreen(TKControl* bar) {
    hostTime = 80;
    ASSERT_EQ(StartRapidPreview(bar, true), kQVNoErr);
    for (int i = 0; i < 20 && ViewsCtx().transport.rapidPreviewRendering; ++i) RapidPreviewTick();
    ASSERT_NE(RapidPreviewFullScreenWindow(), nullptr);
  }

  static std::vector<bool> Shown() {
    return {TKIsControlVisible(WindowCtx().main.largeImageFrame), TKIsControlVisible(WindowCtx().panes.imageTabs),
            TKIsControlVisible(WindowCtx().panes.analysisTabs)};
  }

  PrefsSettings saved;
};

TEST_F(FullScreenPreview, HidesThePaneLayoutControlsAndEscapeShowsThoseOfTheLayout) {
  struct Case {
    int32_t layout;
    std::vector<bool> shown;  // large view, image selector, analysis selector
  } cases[] = {{2, {false, true, true}}, {1, {true, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    SetMainWindowPaneLayout(c.layout);
    ASSERT_EQ(Shown(), c.shown);
    TKControl* pane = c.layout == 1 ? WindowCtx().main.largeImagePane : GetViewPane(kPaneResult);
    PreviewFullScreen(ImagePaneGetLinkedControl(pane));
    EXPECT_EQ(Shown(), std::vector<bool>({false, false, false}));
    Key(kTKKeyEscape);
    EXPECT_EQ(RapidPreviewFullScreenWindow(), nullptr);
    EXPECT_EQ(Shown(), c.shown);
  }
}

// Where the window manager keeps Alt-clicks for itself, the middle button
// on the rapid preview button plays the clip full screen as an Alt-click does.
TEST_F(FullScreenPreview, AMiddleClickOnTheRapidPreviewButtonPlaysFullScreen) {
  TKControl* bar = ImagePaneGetLinkedControl(GetViewPane(kPaneResult));
  ASSERT_NE(bar, nullptr);
  const TKRect b = TKGetControlBounds(bar);
  TKPoint button{-1, (b.top + b.bottom) / 2};
  for (int32_t x = b.left; x < b.right && button.x < 0; ++x)
    if (TKHelpTagAt(bar, TKPoint{x, button.y}).rfind("Rapid preview", 0) == 0) button.x = x + 4;
  ASSERT_GE(button.x, 0);
  hostTime = 80;
  TKInjectMiddleClick(UIMainWindow(), button);
  TKRunPending();
  for (int i = 0; i < 20 && ViewsCtx().transport.rapidPreviewRendering; ++i) RapidPreviewTick();
  EXPECT_NE(RapidPreviewFullScreenWindow(), nullptr);
  Key(kTKKeyEscape);
  EXPECT_EQ(RapidPreviewFullScreenWindow(), nullptr);
}

}  // namespace
