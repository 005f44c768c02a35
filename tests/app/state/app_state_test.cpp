// The application's state object: its reset reaches every name the rest of
// the application uses, and disposes what the state owned (the sanitizer
// build's leak check sees a frame or picture left behind).
#include <gtest/gtest.h>

#include <cstring>

#include "app/state/app_state.h"
#include "app/state/folder_context.h"
#include "app/state/interface_colors.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/ui_state.h"
#include "app/state/views_hooks.h"
#include "app/state/undo_ring.h"
#include "platform/ui/ui_draw.h"
#include "settings/prefs.h"

namespace {

TEST(AppState, ResetPutsEveryNameBackAndDisposesWhatItOwned) {
  UIResetState(0);
  // Everything away from its start, through the names the application uses.
  gUISettings.hsl[0].gain = 0.25f;
  gUIDefaultSettings.hsl[0].gain = 2.0f;
  ASSERT_EQ(FBCreateRGBFrameBuffer(8, 8, &gSourceFrame, kFBPixFormatPlanarFloat), kQVNoErr);
  ASSERT_EQ(FBCreateRGBFrameBuffer(8, 8, &gResultFrame, kFBPixFormatPlanarFloat), kQVNoErr);
  ASSERT_EQ(FBCreateRGBFrameBuffer(8, 8, &gUIArrivedFrame, kFBPixFormatPlanarFloat), kQVNoErr);
  gResultGWorld = TKImageCreate(8, 8);
  gSecondaryGWorld = TKImageCreate(8, 8);
  gImageViewMode = kImageViewSplitRef;
  gAnalysisPaneKind = kAnalysisVectorscope;
  gCorrectionTab = kCorrectionTabLimiting;
  gLevelsChannel = kLevelsChannelBlue;
  gPaneLayout = 3;
  gUpdatesSuspended = gImageLoaded = gDragInProgress = gReprocessDeferred = gRedrawRequested = true;
  gUILinearization[3] = 7;
  gUndoBuffer = CreateUndoBuffer(4);
  gLastSavedSettingsSlot = 5;
  gPrefsSettings.undoDepth = 3;
  gSavedSettings.stored[0] = 1;

  UIResetState(12);
  VL_SettingsStruct defaults;
  std::memset(&defaults, 0, sizeof defaults);
  VL_SetDefaultControlValues(&defaults, kVLMaskAll);
  EXPECT_EQ(std::memcmp(&gUISettings, &defaults, sizeof defaults), 0);
  EXPECT_EQ(std::memcmp(&gUIDefaultSettings, &defaults, sizeof defaults), 0);
  EXPECT_EQ(gSourceFrame, nullptr);
  EXPECT_EQ(gResultFrame, nullptr);
  EXPECT_EQ(gUIArrivedFrame, nullptr);
  EXPECT_EQ(gResultGWorld, nullptr);
  EXPECT_EQ(gSecondaryGWorld, nullptr);
  EXPECT_EQ(gImageViewMode, kImageViewResult);
  EXPECT_EQ(gAnalysisPaneKind, kAnalysisCombo);
  EXPECT_EQ(gCorrectionTab, kCorrectionTabHSL);
  EXPECT_EQ(gLevelsChannel, kLevelsChannelMaster);
  EXPECT_EQ(gPaneLayout, 1);
  EXPECT_FALSE(gUpdatesSuspended || gImageLoaded || gDragInProgress || gReprocessDeferred || gRedrawRequested);
  EXPECT_EQ(gUILinearization[3], 0u);
  ASSERT_NE(gUndoBuffer, nullptr);
  EXPECT_EQ(gUndoBuffer->count, 13u);  // 12 steps
  EXPECT_EQ(gLastSavedSettingsSlot, 0);
  PrefsSettings fresh;
  PFLoadDefaultPreferences(&fresh);
  EXPECT_EQ(gPrefsSettings.undoDepth, fresh.undoDepth);
  EXPECT_EQ(gSavedSettings.stored[0], 0);

  UIResetState(0);
  EXPECT_EQ(gUndoBuffer, nullptr);
}

}  // namespace

namespace {

struct CountingRecord {
  static inline int alive = 0;
  int value = 7;
  CountingRecord() { ++alive; }
  ~CountingRecord() { --alive; }
};

// A folder's record is made once, outlives a reset of the working state (its
// windows and controls still exist), and a fresh one follows the disposal.
TEST(AppState, AFolderRecordIsMadeOnceKeptOverAResetAndFreshAfterDisposal) {
  UIDisposeContexts();
  CountingRecord& first = UIContextRecord<CountingRecord>(kUIContextShell);
  EXPECT_EQ(CountingRecord::alive, 1);
  first.value = 42;
  EXPECT_EQ(&UIContextRecord<CountingRecord>(kUIContextShell), &first);
  UIResetState(0);
  EXPECT_EQ(UIContextRecord<CountingRecord>(kUIContextShell).value, 42);
  UIDisposeContexts();
  EXPECT_EQ(CountingRecord::alive, 0);
  EXPECT_EQ(UIContextRecord<CountingRecord>(kUIContextShell).value, 7);
  UIDisposeContexts();
}

}  // namespace

namespace {

void idleSomething() {}
void quitSomehow() {}
void reloadSomething() {}

// What start-up sets once (the exchange's link, the interface colours and
// the hook tables) outlives a reset of the working state: the fixtures and
// the shell reset it after installing them.
TEST(AppState, AResetKeepsTheExchangeLinkTheInterfaceColoursAndTheHooks) {
  UIResetState(0);
  const UIAppState before = gUIState;
  gUICommSegment = 12;
  gUICommAttached = gUIExchangeUnfinished = true;
  gKeepAliveDeadline = 5.5;
  gUIHostProcess = 9;
  gInterfaceColors[3] = {1, 2, 3};
  gInterfaceAccentColors[4] = {4, 5, 6};
  UIHooks().idleControls = idleSomething;
  UIShell().quitApplication = quitSomehow;
  ViewsHooksInForce().reloadHostFrame = reloadSomething;

  UIResetState(0);
  EXPECT_EQ(gUICommSegment, 12);
  EXPECT_TRUE(gUICommAttached && gUIExchangeUnfinished);
  EXPECT_EQ(gKeepAliveDeadline, 5.5);
  EXPECT_EQ(gUIHostProcess, 9u);
  EXPECT_EQ(gInterfaceColors[3].green, 2);
  EXPECT_EQ(gInterfaceAccentColors[4].blue, 6);
  EXPECT_EQ(UIHooks().idleControls, &idleSomething);
  EXPECT_EQ(UIShell().quitApplication, &quitSomehow);
  EXPECT_EQ(ViewsHooksInForce().reloadHostFrame, &reloadSomething);
  EXPECT_EQ(UIHooks().endEditing, UIQuietHooks().endEditing) << "the entries nobody set stay quiet";

  gUIState.exchange = before.exchange;
  gUIState.interfaceColors = before.interfaceColors;
  gUIState.hooks = before.hooks;
}

}  // namespace
