// The pane selectors and the switch procedures of the main window's tab
// groups: each image view shows its own pane, leaving Source brings the
// result up to date, the gallery window follows the analysis selector,
// leaving the Secondary tab turns the previews off, and the selections kept
// in the preferences are restored only when they name an item.
#include <cmath>

#include "app/views/image_pane_internal.h"
#include "app/views/pictures.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"

#include "app/window/correction_tabs.h"
#include "app/window/window_context.h"
#include "main_window_fixture.h"

namespace {

TEST_F(MainWindowTest, EachImageViewShowsItsOwnPane) {
  Build();
  const ImagePaneMask panes[6] = {kPaneResult,      kPaneSource,   kPaneReference,
                                  kPaneSplitSource, kPaneSplitRef, kPaneLumaRanges};
  for (int32_t i : {1, 2, 3, 4, 5, 0}) {
    TabGroupSelect(WindowCtx().panes.imageTabs, i);
    TKRunPending();
    EXPECT_EQ(gImageViewMode, i);
    EXPECT_EQ(gCurrentImagePane, GetViewPane(panes[i]));
    for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(TKIsControlVisible(GetViewPane(panes[j])), i == j) << i << " " << j;
  }
}

// The image pane shown floats in a window of its own over its place: it
// draws there and not in the main window, its tools work there after the
// window is moved, it follows its view's visibility, and docking (the
// command again, or the window's close box) puts it back. In pane layout 1
// the large view's pane floats.
TEST_F(MainWindowTest, TheImagePaneShownFloatsInAWindowOfItsOwnAndDocks) {
  Build();
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  TKControl* pane = GetViewPane(kPaneResult);
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  const TKRect place = TKGetControlBounds(pane);
  ASSERT_EQ(FloatableImagePane(), pane);
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  TKWindow* floating = r->floatingWindow;
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(TKGetWindowTitle(floating), "Result");
  const TKRect owner = TKGetWindowBounds(UIMainWindow());
  EXPECT_EQ(TKGetWindowBounds(floating).left, owner.left + place.left);
  EXPECT_EQ(TKGetWindowBounds(floating).top, owner.top + place.top);
  EXPECT_TRUE(TKIsWindowVisible(floating));

  // Moved away, it draws the picture in its window and its zoom tool works there.
  TKSetWindowBounds(floating, TKRectOffset(TKGetWindowBounds(floating), 300, 120));
  TKRunPending();
  r->drawnRect = TKRect{};
  TKRenderWindow(UIMainWindow());
  EXPECT_TRUE(TKRectEmpty(r->drawnRect)) << "a floating pane is not drawn in the main window";
  TKRenderWindow(floating);
  EXPECT_FALSE(TKRectEmpty(r->drawnRect)) << "it is drawn in its own window";
  ImagePaneSetTool(pane, kImagePaneToolZoom);
  TKInjectClick(floating, TKPoint{(r->viewRect.left + r->viewRect.right) / 2, (r->viewRect.top + r->viewRect.bottom) / 2});
  TKRunPending();
  EXPECT_LT(r->zoom, 1.0f);
  ImagePaneSetTool(pane, kImagePaneToolArrow);

  // Where no window manager gives it a title bar, a drag from its edge
  // moves it, and the pane's tools are not touched.
  const float zoom = r->zoom;
  const TKRect before = TKGetWindowBounds(floating);
  TKInjectMouseDown(floating, TKPoint{1, 2});
  TKInjectMouseDrag(floating, TKPoint{21, 12});
  TKInjectMouseUp(floating, TKPoint{21, 12});
  TKRunPending();
  EXPECT_EQ(TKGetWindowBounds(floating).left, before.left + 40);
  EXPECT_EQ(TKGetWindowBounds(floating).top, before.top + 20);
  EXPECT_EQ(r->zoom, zoom);

  // Another view hides it with its pane; coming back shows it again.
  TabGroupSelect(WindowCtx().panes.imageTabs, 1);
  TKRunPending();
  EXPECT_FALSE(TKIsWindowVisible(floating));
  TabGroupSelect(WindowCtx().panes.imageTabs, 0);
  TKRunPending();
  EXPECT_TRUE(TKIsWindowVisible(floating));

  // Docked: the window goes and the pane has its place in the main window again.
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  EXPECT_EQ(r->floatingWindow, nullptr);
  EXPECT_FALSE(TKWindowExists(floating));
  EXPECT_EQ(r->bounds.left, place.left);
  EXPECT_EQ(r->bounds.top, place.top);
  r->drawnRect = TKRect{};
  TKRenderWindow(UIMainWindow());
  EXPECT_FALSE(TKRectEmpty(r->drawnRect)) << "drawn in the main window again";

  // The close box docks it too.
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  floating = r->floatingWindow;
  ASSERT_NE(floating, nullptr);
  TKEvent close;
  close.kind = kTKEventWindowClose;
  close.window = floating;
  TKInjectEvent(close);
  TKRunPending();
  EXPECT_EQ(r->floatingWindow, nullptr);
  EXPECT_FALSE(TKWindowExists(floating));

  // Layout 1: the large view's pane.
  SetMainWindowPaneLayout(1);
  TKRunPending();
  ASSERT_EQ(FloatableImagePane(), WindowCtx().main.largeImagePane);
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  ASSERT_TRUE(ImagePaneIsFloating(WindowCtx().main.largeImagePane));
  EXPECT_EQ(TKGetWindowTitle(ImagePaneRecordOf(WindowCtx().main.largeImagePane)->floatingWindow), "Large Image");
  ASSERT_EQ(ToggleFloatingImagePane(), kQVNoErr);
  EXPECT_FALSE(ImagePaneIsFloating(WindowCtx().main.largeImagePane));
}

// Each image view's pane: the parts of its transport bar, the frame its
// readouts sample, its role, the preview LUT and the custom cursors; every
// one follows the clip when dragged. The two reference panes draw together.
TEST_F(MainWindowTest, EachImageViewHasItsBarRoleFrameAndLUT) {
  Build();
  struct View {
    ImagePaneMask pane;
    uint32_t parts;
    FBFrameStruct** frame;  // null: none
    int32_t role;
    bool lut, cursors;
  } views[6] = {
      {kPaneResult, 31, &gResultFrame, 1, true, true},     {kPaneSource, 31, &gSourceFrame, 1, true, false},
      {kPaneReference, 15, nullptr, 0, true, false},       {kPaneSplitSource, 14, &gResultFrame, 1, true, false},
      {kPaneSplitRef, 14, &gResultFrame, 1, true, false},  {kPaneLumaRanges, 31, &gResultFrame, 1, false, false},
  };
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const View& v = views[i];
    TKControl* pane = GetViewPane(v.pane);
    const ImagePaneRecord* r = ImagePaneRecordOf(pane);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(TransportGetParts(WindowCtx().panes.imageTransportBars[i]), v.parts);
    EXPECT_EQ(TransportGetPane(WindowCtx().panes.imageTransportBars[i]), pane);
    EXPECT_EQ(r->readoutFrame, v.frame ? *v.frame : nullptr);
    EXPECT_EQ(r->role, v.role);
    EXPECT_EQ(r->lut != nullptr, v.lut);
    EXPECT_EQ(r->customCursors, v.cursors);
    EXPECT_TRUE(r->clipTracking);
  }
  TKControl* reference = GetViewPane(kPaneReferenceAnalysis);
  const ImagePaneRecord* r = ImagePaneRecordOf(reference);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TransportGetParts(WindowCtx().panes.referenceTransportBar), 15u);
  EXPECT_EQ(TransportGetPane(WindowCtx().panes.referenceTransportBar), reference);
  EXPECT_TRUE(r->clipTracking);
  EXPECT_NE(r->lut, nullptr);
  EXPECT_EQ(r->secondLinkedControl, GetViewPane(kPaneReference));
  EXPECT_EQ(ImagePaneRecordOf(GetViewPane(kPaneReference))->secondLinkedControl, reference);
}

TEST_F(MainWindowTest, LeavingSourceBringsTheResultUpToDate) {
  Build();
  HalveMasterGain();
  TabGroupSelect(WindowCtx().panes.imageTabs, kImageViewSource);
  // While Source shows, the result is left behind.
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) FBSetRGBPixel(gResultFrame, x, y, 0, 0, 0, 1);
  TabGroupSelect(WindowCtx().panes.imageTabs, kImageViewResult);
  float in[4], out[4];
  FBGetRGBPixel(gSourceFrame, 31, 0, in);
  FBGetRGBPixel(gResultFrame, 31, 0, out);
  EXPECT_GT(out[0], 0.05f);
  EXPECT_LT(out[0], in[0]);
}

TEST_F(MainWindowTest, GalleryWindowFollowsTheAnalysisSelector) {
  Build();
  TabGroupSelect(WindowCtx().panes.analysisTabs, kAnalysisVectorscope);
  EXPECT_EQ(gAnalysisPaneKind, kAnalysisVectorscope);
  EXPECT_EQ(galleryShown, -1);
  TabGroupSelect(WindowCtx().panes.analysisTabs, kAnalysisGallery);
  EXPECT_EQ(galleryShown, 1);
  // The gallery's pane lives in the selector's "Gallery" pane.
  ASSERT_NE(WindowCtx().panes.gallery, nullptr);
  EXPECT_EQ(TKGetControlID(WindowCtx().panes.gallery).signature, QVFourCC("VFgl"));
  EXPECT_TRUE(TKIsControlVisible(WindowCtx().panes.gallery));
  EXPECT_EQ(gAnalysisPaneKind, kAnalysisGallery);
  TabGroupSelect(WindowCtx().panes.analysisTabs, kAnalysisYCWFM);
  EXPECT_EQ(galleryShown, 0);
  EXPECT_TRUE(TKIsControlVisible(ViewsCtx().analysis.panes[kAnalysisYCWFM]));
  EXPECT_FALSE(TKIsControlVisible(ViewsCtx().analysis.panes[kAnalysisVectorscope]));
}

TEST_F(MainWindowTest, LeavingTheSecondaryTabTurnsEveryPreviewOff) {
  Build();
  TabGroupSelect(WindowCtx().main.correctionTabs, kCorrectionTabSecondary);
  EXPECT_EQ(gCorrectionTab, kCorrectionTabSecondary);
  gUISettings.secondary[1].preview = 1;
  gUISettings.secondary[4].preview = 1;
  gUISettings.secondaryGeometry[2].head[2] = 1;
  gUISettings.secondary[0].enable = 1;  // untouched
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  TKControl* showPreview = VFControlAtOffset(offsetof(VL_SettingsStruct, secondary[1].preview));
  ASSERT_NE(showPreview, nullptr);
  EXPECT_EQ(TKGetControlValue(showPreview), 1);
  // Each preview turned off reprocesses and feeds the preview outputs once.
  static int32_t feeds = 0;
  feeds = 0;
  ViewsHooksInForce().updateSecondaryPreview = [](bool) { ++feeds; };
  TabGroupSelect(WindowCtx().main.correctionTabs, kCorrectionTabLevels);
  EXPECT_EQ(feeds, 3);
  EXPECT_EQ(TKGetControlValue(showPreview), 0);
  for (int32_t n = 0; n < 6; ++n) {
    EXPECT_EQ(gUISettings.secondary[n].preview, 0u) << n;
    EXPECT_EQ(gUISettings.secondaryGeometry[n].head[2], 0u) << n;
  }
  EXPECT_EQ(gUISettings.secondary[0].enable, 1u);
  EXPECT_EQ(gCorrectionTab, kCorrectionTabLevels);
}

TEST_F(MainWindowTest, LevelsChannelFollowsItsTab) {
  Build();
  struct Step {
    int32_t index, channel;
  };
  for (const Step& s : {Step{2, kLevelsChannelGreen}, Step{0, kLevelsChannelMaster}, Step{3, kLevelsChannelBlue},
                        Step{7, kLevelsChannelBlue}, Step{-1, kLevelsChannelBlue}}) {
    LevelsChannelSwitchProc(0, s.index);
    EXPECT_EQ(gLevelsChannel, s.channel) << s.index;
  }
}

TEST_F(MainWindowTest, InactiveCorrectionTabsIgnoreSelection) {
  Build();
  SetCorrectionTabsEnabled(false);
  TabGroupSelect(WindowCtx().main.correctionTabs, kCorrectionTabRGB);
  EXPECT_EQ(TabGroupGetCurrent(WindowCtx().main.correctionTabs), kCorrectionTabHSL);
  SetCorrectionTabsEnabled(true);
  TabGroupSelect(WindowCtx().main.correctionTabs, kCorrectionTabRGB);
  EXPECT_EQ(TabGroupGetCurrent(WindowCtx().main.correctionTabs), kCorrectionTabRGB);
}

// The kept selections are 1-based; anything outside the items (a damaged or
// foreign preference) leaves the first item selected instead of selecting
// an item that is not there.
TEST_F(MainWindowTest, RestoresKeptSelectionsOnlyWhenTheyNameAnItem) {
  struct Kept {
    int32_t image, analysis, tab;
    int32_t wantImage, wantAnalysis, wantTab;
  };
  const Kept cases[] = {
      {2, 10, 6, kImageViewSource, kAnalysisVectorscope, kCorrectionTabLevels},
      {6, 12, 9, kImageViewLumaRanges, kAnalysisToneCurve, kCorrectionTabLimiting},
      {1, 13, 1, kImageViewResult, kAnalysisCombo, kCorrectionTabHSL},  // the gallery is not restored
      {7, 14, 10, kImageViewResult, kAnalysisCombo, kCorrectionTabHSL},
      {0, 0, 0, kImageViewResult, kAnalysisCombo, kCorrectionTabHSL},
      {-5, -1, -2, kImageViewResult, kAnalysisCombo, kCorrectionTabHSL},
      {1 << 30, 1 << 30, 1 << 30, kImageViewResult, kAnalysisCombo, kCorrectionTabHSL},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image << " " << c.analysis << " " << c.tab);
    gPrefsSettings.rightPaneDefault = c.image;
    gPrefsSettings.leftPaneDefault = c.analysis;
    gPrefsSettings.settingsPaneDefault = c.tab;
    galleryShown = -1;
    Build();
    EXPECT_EQ(TabGroupGetCurrent(WindowCtx().panes.imageTabs), c.wantImage);
    EXPECT_EQ(gImageViewMode, c.wantImage);
    EXPECT_TRUE(TKIsControlVisible(gCurrentImagePane));
    EXPECT_EQ(TabGroupGetCurrent(WindowCtx().panes.analysisTabs), c.wantAnalysis);
    EXPECT_EQ(gAnalysisPaneKind, c.wantAnalysis);
    EXPECT_EQ(TabGroupGetCurrent(WindowCtx().main.correctionTabs), c.wantTab);
    EXPECT_EQ(gCorrectionTab, c.wantTab);
    EXPECT_EQ(galleryShown, -1);
    DisposeMainWindow();
  }
}

// "Left Pane Default" names the analysis display and "Right Pane Default"
// the image view: each opens the pane on its side of the window.
TEST_F(MainWindowTest, TheLeftPaneShowsTheAnalysisDisplayAndTheRightOneTheImage) {
  gPrefsSettings.leftPaneDefault = kAnalysisVectorscope + 1;
  gPrefsSettings.rightPaneDefault = kImageViewSource + 1;
  Build();
  const TKRect window = TKGetWindowContentRect(UIMainWindow());
  const int32_t middle = (window.left + window.right) / 2 - window.left;
  const TKRect analysis = TKGetControlBounds(WindowCtx().panes.analysisTabs);
  const TKRect image = TKGetControlBounds(WindowCtx().panes.imageTabs);
  EXPECT_LT(analysis.right, middle);
  EXPECT_GT(image.left, middle);
  TKControl* left = GetViewPane(kPaneVectorscope);
  TKControl* right = GetViewPane(kPaneSource);
  ASSERT_TRUE(left && right);
  EXPECT_TRUE(TKIsControlVisible(left));
  EXPECT_TRUE(TKIsControlVisible(right));
  EXPECT_LT(TKGetControlBounds(left).right, middle) << "the vectorscope the left pane default names";
  EXPECT_GT(TKGetControlBounds(right).left, middle) << "the source view the right pane default names";
}

TEST_F(MainWindowTest, ControlNumbersRunInBuildingOrder) {
  Build();
  // The image views' bars take the first numbers, then the reference bar.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(TKGetControlID(WindowCtx().panes.imageTransportBars[i]).id, i + 1) << i;
  EXPECT_EQ(TKGetControlID(WindowCtx().panes.referenceTransportBar).id, 7);
  // The Limiting controls take one each, in their order down the columns.
  const size_t* order = kLimitingFields;
  const int32_t first = TKGetControlID(VFControlAtOffset(uint32_t(order[0]))).id;
  EXPECT_GT(first, 7);
  for (size_t i = 0; i < std::size(kLimitingFields); ++i)
    EXPECT_EQ(TKGetControlID(VFControlAtOffset(uint32_t(order[i]))).id, first + int32_t(i)) << i;
  EXPECT_GT(WindowCtx().tabs.nextValueControlID, first + 10);
}

}  // namespace

namespace {

// Split Source shows the source left of the split line and the result right
// of it, from the first time it is chosen.
TEST_F(MainWindowTest, SplitSourceShowsBothSidesOfTheLine) {
  Build();
  HalveMasterGain();
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  EXPECT_EQ(kQVNoErr, ConvertFrameToPicture(gSourceFrame, gSourceGWorld));
  TabGroupSelect(WindowCtx().panes.imageTabs, kImageViewSplitSource);
  TKRunPending();
  TKRenderWindow(UIMainWindow());
  EXPECT_EQ(TKImageGetPixel(gSplitGWorld, 1, 12), TKImageGetPixel(gSourceGWorld, 1, 12));
  EXPECT_EQ(TKImageGetPixel(gSplitGWorld, 30, 12), TKImageGetPixel(gResultGWorld, 30, 12));
  EXPECT_NE(TKImageGetPixel(gSplitGWorld, 30, 12), TKImageGetPixel(gSourceGWorld, 30, 12));
}

}  // namespace
