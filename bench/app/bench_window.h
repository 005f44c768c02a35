// The grading application's main window, headless, as the app benchmarks
// use it: an HD display, a source frame of the given size with the full
// correction, and the combo display beside the picture.
#pragma once

#include <cstdint>

#include "app/commands/controls_install.h"
#include "app/shell/least_hooks.h"
#include "app/state/interface_colors.h"
#include "app/state/service_hooks.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/views/analysis_panes.h"
#include "app/window/main_window.h"
#include "app/window/shell_window.h"
#include "bench/bench_corrections.h"
#include "bench/bench_status.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "settings/prefs.h"

// Null when the window is up; else what could not be made.
inline const char* BenchOpenMainWindow(uint32_t width, uint32_t height) {
  TKUseFakeClock(true);
  if (TKInitToolkit(kTKBackendHeadless) != kQVNoErr) return "no toolkit";
  TKSetHeadlessDisplays({TKMakeRect(0, 0, 1920, 1080)});
  UIResetHooks();
  ViewsResetHooks();
  VFInstallControls();
  InitInterfaceColors();
  PFLoadDefaultPreferences(&gPrefsSettings);
  gUndoBuffer = CreateUndoBuffer(20);
  VL_SetDefaultControlValues(&gUIDefaultSettings, kVLMaskAll);
  gSourceFrame = bench::pictureFrame(width, height);
  BenchRequire(FBCreateRGBFrameBuffer(width, height, &gResultFrame, kFBPixFormatPlanarFloat), "FBCreateRGBFrameBuffer");
  for (TKImage** p : {&gResultGWorld, &gSourceGWorld, &gSplitGWorld, &gSplitMaskGWorld, &gReferenceGWorld})
    *p = TKImageCreate(int32_t(width), int32_t(height));
  gUISettings = bench::fullCorrection();
  gAnalysisPaneKind = kAnalysisCombo;
  if (UIHooks().buildMainWindow() != kQVNoErr) return "no main window";
  UIHooks().showMainWindow(true);
  UIHooks().syncControls(&gUISettings, kVLMaskAll, nullptr);
  TKSetHeadlessPresenting(true);
  TKRunPending();
  return nullptr;
}

inline void BenchCloseMainWindow() {
  DisposeMainWindow();
  TKShutdownToolkit();
  UIResetHooks();
  ViewsResetHooks();
  TKUseFakeClock(false);
  for (TKImage** p : {&gResultGWorld, &gSourceGWorld, &gSplitGWorld, &gSplitMaskGWorld, &gReferenceGWorld}) {
    TKImageDispose(*p);
    *p = nullptr;
  }
  FBDisposeFrameBuffer(gSourceFrame);
  FBDisposeFrameBuffer(gResultFrame);
  gSourceFrame = gResultFrame = nullptr;
  DisposeUndoBuffer(gUndoBuffer);
  gUndoBuffer = nullptr;
}
