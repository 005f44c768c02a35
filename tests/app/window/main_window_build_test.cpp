// The main window as start-up builds it: every tab, selector, pane, button
// and group in place where the layout puts it, the Limiting and Luma Range
// tabs bound to their fields, and the shell's main window being this one.
#include <string>
#include <vector>

#include "app/controls/color_swatch.h"
#include "app/controls/controls_context.h"
#include "app/controls/curve_editor.h"
#include "app/views/views_context.h"
#include "app/window/correction_tabs.h"
#include "app/window/main_window_geometry.h"
#include "app/window/main_window_tabs.h"
#include "app/window/preferences_dialog.h"
#include "app/window/secondary_tab.h"
#include "app/state/folder_context.h"
#include "app/window/window_context.h"
#include "main_window_fixture.h"

namespace {

std::vector<std::string> ItemNames(TKControl* group) {
  std::vector<std::string> names;
  VFTabGroup* g = TabGroupRecord(group);
  for (int32_t i = 0; g && i < g->count; ++i) names.push_back(g->items[i]->name);
  return names;
}

// The first control in the window with this title.
TKControl* FindTitled(TKControl* control, const std::string& title) {
  for (int32_t i = 0, n = TKCountChildren(control); i < n; ++i) {
    TKControl* child = TKGetChild(control, i);
    if (TKGetControlTitle(child) == title) return child;
    if (TKControl* found = FindTitled(child, title)) return found;
  }
  return nullptr;
}

TEST_F(MainWindowTest, BuildsEveryTabGroupAndPane) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TKGetWindowTitle(window), "Velmora");
  // The window covers the display below the menu bar.
  const TKRect bounds = TKGetWindowBounds(window);
  EXPECT_EQ(bounds.top, TKMenuBarHeight());
  EXPECT_EQ(TKRectWidth(bounds), 1600);
  EXPECT_EQ(TKRectHeight(bounds), 1000 - TKMenuBarHeight());
  const MainWindowGeometry g = MainWindowGeometryFor(1600, 1000 - TKMenuBarHeight());

  EXPECT_EQ(ItemNames(WindowCtx().main.correctionTabs),
            (std::vector<std::string>{"HSL", "RGB", "CMY", "YCbCr", "Curves", "Levels", "Luma Range", "Secondary",
                                      "Limiting"}));
  EXPECT_EQ(ControlsCtx().tabGroups.correction, WindowCtx().main.correctionTabs);
  const TKRect tabs = TKGetControlBounds(WindowCtx().main.correctionTabs);
  EXPECT_EQ(tabs.top, g.correctionTabs.top);
  EXPECT_EQ(tabs.bottom, g.correctionTabs.bottom);
  EXPECT_EQ(tabs.right, g.correctionTabs.right);
  EXPECT_EQ(ItemNames(WindowCtx().panes.imageTabs),
            (std::vector<std::string>{"Result", "Source", "Reference", "Split Source", "Split Ref", "Luma Ranges"}));
  EXPECT_EQ(ItemNames(WindowCtx().panes.analysisTabs),
            (std::vector<std::string>{"Combo", "Reference", "Luma WFM", "YC WFM", "RGB WFM", "GBR WFM", "YRGB WFM",
                                      "YCbCr WFM", "Overlay WFM", "Vectorscope", "Histograms", "Tone Curve",
                                      "Gallery"}));

  // Each image view has its pane with a transport bar of its parts.
  const ImagePaneMask views[6] = {kPaneResult,      kPaneSource,   kPaneReference,
                                  kPaneSplitSource, kPaneSplitRef, kPaneLumaRanges};
  for (int32_t i = 0; i < 6; ++i) {
    TKControl* pane = GetViewPane(views[i]);
    ASSERT_NE(pane, nullptr) << i;
    EXPECT_EQ(TKGetParentControl(pane), TabGroupGetPane(WindowCtx().panes.imageTabs, i));
    const TKRect r = TKGetControlBounds(pane);
    EXPECT_EQ(TKRectWidth(r), g.paneWidth);
    EXPECT_EQ(ImagePaneGetLinkedControl(pane), WindowCtx().panes.imageTransportBars[i]);
    EXPECT_EQ(ImagePaneGetSplitLineShown(pane), i == 3 || i == 4) << i;
  }
  EXPECT_EQ(gCurrentImagePane, GetViewPane(kPaneResult));
  EXPECT_TRUE(TKIsControlVisible(gCurrentImagePane));
  // The analysis displays share the scope picture; the reference pane has its own.
  ASSERT_NE(ViewsCtx().analysis.scopePicture, nullptr);
  for (int32_t kind : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    ASSERT_NE(ViewsCtx().analysis.panes[kind], nullptr) << kind;
    EXPECT_EQ(ImagePaneGetImage(ViewsCtx().analysis.panes[kind]), ViewsCtx().analysis.scopePicture) << kind;
  }
  ASSERT_NE(GetViewPane(kPaneReferenceAnalysis), nullptr);
  EXPECT_EQ(ImagePaneGetImage(GetViewPane(kPaneReferenceAnalysis)), gReferenceGWorld);
  EXPECT_NE(WindowCtx().panes.referenceTransportBar, nullptr);
  // The large view is there, hidden.
  ASSERT_NE(WindowCtx().main.largeImagePane, nullptr);
  EXPECT_FALSE(TKIsControlVisible(WindowCtx().main.largeImagePane));
  EXPECT_EQ(GetLayoutImagePane(1), WindowCtx().main.largeImagePane);
  EXPECT_NE(WindowCtx().main.picturePane, nullptr);

  // The bottom row.
  TKControl* root = TKGetRootControl(window);
  for (const char* title : {"OK", "Cancel", "Reset All", "Save...", "Load..."})
    EXPECT_NE(FindTitled(root, title), nullptr) << title;
  EXPECT_EQ(TKGetDefaultButton(window), FindTitled(root, "OK"));
  EXPECT_EQ(TKGetCancelButton(window), FindTitled(root, "Cancel"));
  EXPECT_EQ(TKGetControlBounds(FindTitled(root, "OK")).left, g.buttons[kMainButtonOK].left);
}

TEST_F(MainWindowTest, LimitingAndLumaRangeTabsAreBoundToTheirFields) {
  Build();
  // Every Limiting control is entered at its field.
  for (size_t offset : kLimitingFields) {
    TKControl* control = VFControlAtOffset(uint32_t(offset));
    ASSERT_NE(control, nullptr) << offset;
    TKControl* limiting = TabGroupGetPane(WindowCtx().main.correctionTabs, kCorrectionTabLimiting);
    EXPECT_TRUE(TKGetParentControl(control) == limiting || TKGetParentControl(TKGetParentControl(control)) == limiting)
        << offset;
  }
  // The enable boxes of the two tabs write their words.
  TabGroupSetItemCheck(WindowCtx().main.correctionTabs, kCorrectionTabLimiting, 1);
  EXPECT_EQ(gUISettings.limiter_enable, 1u);
  TabGroupSetItemCheck(WindowCtx().main.correctionTabs, kCorrectionTabLumaRange, 1);
  EXPECT_EQ(gUISettings.lumaRangesEnable, 1u);
  TabGroupSetItemCheck(WindowCtx().main.correctionTabs, kCorrectionTabHSL, 0);
  EXPECT_EQ(gUISettings.hslEnable, 0u);
}

TEST_F(MainWindowTest, SoftClipLevelSwitchesSoftClipOnAndPopupTicksTheTab) {
  Build();
  gUISettings.limiter.limiter_softclip_enable = 0;
  gUISettings.limiter_enable = 0;
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  TKControl* box = VFControlAtOffset(offsetof(VL_SettingsStruct, limiter.limiter_softclip_enable));
  TKControl* knee = VFControlAtOffset(offsetof(VL_SettingsStruct, limiter.limiter_softclip_knee));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(knee, nullptr);
  EXPECT_EQ(TKGetControlValue(box), 0);
  VFWriteControlValue(knee, 75 * 65536, false);
  EXPECT_FLOAT_EQ(gUISettings.limiter.limiter_softclip_knee, 75.0f);
  EXPECT_EQ(gUISettings.limiter.limiter_softclip_enable, 1u);
  EXPECT_EQ(TKGetControlValue(box), 1);

  TKControl* method = VFControlAtOffset(offsetof(VL_SettingsStruct, limiter.limiter_clip_method));
  EXPECT_EQ(CorrectionPopupChangeProc(method, 1, 3, false), 3);
  EXPECT_EQ(gUISettings.limiter_enable, 1u);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().main.correctionTabs, kCorrectionTabLimiting), 1);
}

TEST_F(MainWindowTest, IsTheShellsMainWindowUntilDisposed) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  // The sub-tab groups are kept where the drawing and switching code finds them.
  EXPECT_NE(WindowCtx().tabs.levelsChannelTabs, nullptr);
  EXPECT_EQ(WindowCtx().tabs.levelsChannelTabs, ControlsCtx().tabGroups.levelsChannels);
  EXPECT_EQ(WindowCtx().tabs.secondaryTabs, ControlsCtx().tabGroups.secondaries);
  EXPECT_EQ(WindowCtx().tabs.curveSetTabs, ControlsCtx().tabGroups.curvesSubTabs);
  // Building again keeps the one window.
  ASSERT_EQ(BuildMainWindow(), kQVNoErr);
  EXPECT_EQ(UIMainWindow(), window);
  UIDisposeMainWindow();
  EXPECT_EQ(UIMainWindow(), nullptr);
  EXPECT_EQ(WindowCtx().main.correctionTabs, nullptr);
  EXPECT_EQ(WindowCtx().panes.imageTabs, nullptr);
  EXPECT_EQ(WindowCtx().tabs.levelsChannelTabs, nullptr);
  EXPECT_EQ(WindowCtx().tabs.secondaryTabs, nullptr);
  EXPECT_EQ(WindowCtx().tabs.curveSetTabs, nullptr);
  EXPECT_EQ(GetViewPane(kPaneResult), nullptr);
  // A new window can be built after.
  Build();
  EXPECT_NE(UIMainWindow(), nullptr);
  EXPECT_NE(WindowCtx().main.correctionTabs, nullptr);
}

// A fresh application is a fresh window record: nothing the last one chose
// or made is left over, and its window comes out as the first one did.
TEST_F(MainWindowTest, AFreshContextStartsTheWindowAfresh) {
  Build();
  const int32_t controlIDs = WindowCtx().tabs.nextValueControlID;
  ASSERT_TRUE(SelectMainWindowTab("Hue Offsets"));
  ASSERT_TRUE(SelectMainWindowTab("C"));
  TKInjectModifiers(kTKModShift);
  TKRunPending();
  SetPreferencesDialogOpenedHook([](PreferencesDialog*) {});
  const WindowContext& used = WindowCtx();
  EXPECT_EQ(used.tabs.hslSubTabIndex, 1);
  EXPECT_EQ(used.tabs.secondaryTabIndex, 2);
  EXPECT_NE(used.main.imagePaneCursor, 0);
  EXPECT_NE(used.hooks.preferencesOpened, nullptr);

  TearDown();
  UIDisposeContexts();
  SetUp();
  const WindowContext& fresh = WindowCtx();
  EXPECT_EQ(UIMainWindow(), nullptr);
  EXPECT_EQ(fresh.main.window, nullptr);
  EXPECT_EQ(fresh.main.correctionTabs, nullptr);
  EXPECT_EQ(fresh.panes.imageTabs, nullptr);
  EXPECT_EQ(fresh.tabs.hslSubTabIndex, 0);
  EXPECT_EQ(fresh.tabs.secondaryTabIndex, 0);
  EXPECT_EQ(fresh.main.imagePaneCursor, 0);
  EXPECT_EQ(fresh.hooks.preferencesOpened, nullptr);

  Build();
  ASSERT_NE(UIMainWindow(), nullptr);
  EXPECT_EQ(fresh.main.window, UIMainWindow());
  EXPECT_EQ(fresh.tabs.nextValueControlID, controlIDs);
  // The shortcut keys reach the new window's tabs through the services
  // installed anew.
  Key('c');
  EXPECT_EQ(TabGroupGetCurrent(fresh.main.correctionTabs), kCorrectionTabCurves);
}

}  // namespace

namespace {

// New pictures (a frame of another size) reach every pane of the window.
TEST_F(MainWindowTest, NewPicturesReachEveryPane) {
  Build();
  for (TKImage** p : {&gResultGWorld, &gSourceGWorld, &gSplitGWorld, &gReferenceGWorld}) {
    TKImageDispose(*p);
    *p = TKImageCreate(48, 20);
  }
  UIHooks().setPaneImages();
  struct Shown {
    TKControl* pane;
    TKImage* picture;
  };
  const Shown shown[] = {{GetViewPane(kPaneResult), gResultGWorld},          {GetViewPane(kPaneSource), gSourceGWorld},
                         {GetViewPane(kPaneReference), gReferenceGWorld},    {GetViewPane(kPaneSplitSource), gSplitGWorld},
                         {GetViewPane(kPaneSplitRef), gSplitGWorld},         {GetViewPane(kPaneLumaRanges), gSplitGWorld},
                         {GetViewPane(kPaneReferenceAnalysis), gReferenceGWorld},
                         {WindowCtx().main.largeImagePane, gResultGWorld},
                         {ViewsCtx().analysis.panes[kAnalysisCombo], ViewsCtx().analysis.scopePicture}};
  for (const Shown& s : shown) EXPECT_EQ(ImagePaneGetImage(s.pane), s.picture);
}

}  // namespace

namespace {

// The colour-match group's eyedropper also feeds the match-colour panel,
// whose number comes right after the group's.
TEST_F(MainWindowTest, ColourMatchEyedropperAlsoFeedsTheMatchPanel) {
  Build();
  TKControl* eyedropper = nullptr;
  for (int32_t id = 1; id < WindowCtx().tabs.nextValueControlID && !eyedropper; ++id) {
    TKControl* c = VFFindPart(UIMainWindow(), kVFSigEyedropper, id);
    if (c && TKHasControlProperty(c, kVFCreator, kVFPropSecondTarget)) eyedropper = c;
  }
  ASSERT_NE(eyedropper, nullptr);
  int32_t second = 0;
  ASSERT_EQ(TKGetControlProperty(eyedropper, kVFCreator, kVFPropSecondTarget, &second, sizeof second, nullptr),
            kQVNoErr);
  EXPECT_EQ(second, TKGetControlID(eyedropper).id + 1);
}

}  // namespace
