// The program's hook tables after its one install step: every entry of
// every table is filled in, so no command, pane or control of the running
// program reaches an entry that silently does nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "app/commands/app_commands.h"
#include "app/controls/bound_controls.h"
#include "app/library/chart_match.h"
#include "app/library/gallery_model.h"
#include "app/shell/least_hooks.h"
#include "app/shell/program_hooks.h"
#include "app/state/views_hooks.h"
#include "app/window/main_window.h"
#include "app/window/shortcut_keys.h"
#include "tests/app/program_test_hooks.h"

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

TEST(ProgramHooks, TheInstallStepLeavesNoEntryOfAnyTableEmpty) {
  const VFServices services = VFGetServices();
  const ChartImageHooks charts = ChartImages();
  UIInstallProgramHooks();
  const std::vector<std::string> empty = UIEmptyProgramHooks();
  EXPECT_TRUE(empty.empty()) << "left as they started: " << Joined(empty);

  // The check itself sees an entry put back as it started.
  ViewsHooksInForce().reloadHostFrame = ViewsQuietHooks().reloadHostFrame;
  const std::vector<std::string> put_back = UIEmptyProgramHooks();
  ASSERT_EQ(put_back.size(), 1u) << Joined(put_back);
  EXPECT_EQ(put_back[0].rfind("ViewsHooks[", 0), 0u) << put_back[0];

  UIResetHooks();
  ViewsResetHooks();
  AppResetServices();
  VFGetServices() = services;
  ChartImages() = charts;
  UIShortcuts() = UIShortcutServices{};
  GalleryMedia() = GalleryMediaHooks{};
  MainWindowGallery() = MainWindowGalleryHooks{};
}

// The tests' install step is held to the same check: a stand-in that puts
// an entry back as it started fails the test that installs it, and the
// tables are put back as they were when the test ends.
TEST(ProgramHooks, TheTestsInstallStepLeavesNoEntryEmptyEither) {
  const TestProgramHookTables before = InstallTestProgramHooks([] {});
  before.PutBack();
  EXPECT_NONFATAL_FAILURE(
      InstallTestProgramHooks([] { ViewsHooksInForce().reloadHostFrame = ViewsQuietHooks().reloadHostFrame; })
          .PutBack(),
      "ViewsHooks[");
  EXPECT_EQ(ViewsHooksInForce().reloadHostFrame, before.views.reloadHostFrame);
  EXPECT_EQ(UIHooks().mediaInitialize, before.ui.mediaInitialize);
}

}  // namespace
