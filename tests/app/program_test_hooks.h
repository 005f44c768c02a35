// The tests' own install step, of the same shape as the program's: every
// hook table filled by UIInstallProgramHooks, then the test's stand-ins put
// over the entries they replace, and the same check that no entry of any
// table is left as it started, stand-ins included. The tables as they were
// before are kept and put back when the test ends, so the next test of the
// same program starts from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/app_commands.h"
#include "app/controls/bound_controls.h"
#include "app/library/chart_match.h"
#include "app/library/gallery_model.h"
#include "app/shell/program_hooks.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/views_hooks.h"
#include "app/window/main_window.h"
#include "app/window/shortcut_keys.h"

// Every hook table the program fills, as one record (the program hooks test
// finds a table UIEmptyProgramHooks checks that is missing here).
struct TestProgramHookTables {
  UIServiceHooks ui = UIHooks();
  ViewsHooks views = ViewsHooksInForce();
  UIShellLinks shell = UIShell();
  AppCommandServices app = AppServices();
  VFServices controls = VFGetServices();
  UIShortcutServices shortcuts = UIShortcuts();
  GalleryMediaHooks gallery = GalleryMedia();
  ChartImageHooks charts = ChartImages();
  MainWindowGalleryHooks window = MainWindowGallery();

  void PutBack() const {
    UIHooks() = ui;
    ViewsHooksInForce() = views;
    UIShell() = shell;
    AppServices() = app;
    VFGetServices() = controls;
    UIShortcuts() = shortcuts;
    GalleryMedia() = gallery;
    ChartImages() = charts;
    MainWindowGallery() = window;
  }
};

// Installs and checks; returns the tables as they were before.
template <class StandIns>
TestProgramHookTables InstallTestProgramHooks(const StandIns& standIns) {
  TestProgramHookTables before;
  UIInstallProgramHooks();
  standIns();
  std::string empty;
  for (const std::string& name : UIEmptyProgramHooks()) empty += name + " ";
  EXPECT_TRUE(empty.empty()) << "left as they started after the tests' install step: " << empty;
  return before;
}
