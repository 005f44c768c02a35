// The "Output Jobs" window on a display without a window manager: it opens
// clear of the menu bar at the top of the screen and closes by its own
// Close button or by Escape, to be shown again.
#include <gtest/gtest.h>

#include "app/window/job_list_window.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"

namespace {

TEST(JobListWindow, OpensBelowTheMenuBarAndClosesByItsButtonOrEscape) {
  TKUseFakeClock(true);
  ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
  TKSetHeadlessDisplays({TKMakeRect(0, 0, 1024, 768)});
  ShowJobListWindow();
  TKWindow* window = JobListWindow();
  ASSERT_NE(window, nullptr);
  const TKRect bounds = TKGetWindowBounds(window);
  EXPECT_GE(bounds.top, TKMenuBarHeight() + 8) << "the menu bar stays uncovered";
  EXPECT_LE(bounds.bottom, 768);
  EXPECT_GE(bounds.left, 0);
  EXPECT_LE(bounds.right, 1024);

  struct Case {
    const char* how;
    bool escape;
  } cases[] = {{"Close button", false}, {"Escape", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ShowJobListWindow();
    TKRunPending();
    ASSERT_TRUE(TKIsWindowVisible(window));
    if (c.escape) {
      TKInjectKey(kTKKeyEscape);
    } else {
      TKControl* close = TKGetCancelButton(window);
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(TKGetControlTitle(close), "Close");
      const TKRect r = TKGetControlBounds(close);
      TKInjectClick(window, TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    TKRunPending();
    EXPECT_FALSE(TKIsWindowVisible(window));
  }
  TKShutdownToolkit();
  TKUseFakeClock(false);
}

}  // namespace
