// The progress windows on the window toolkit, headless, on the fake clock.
#include <gtest/gtest.h>

#include "app/views/progress_window.h"
#include "media/progress_protocol.h"
#include "platform/ui/toolkit.h"

namespace {

TEST(ProgressWindows, DelayKeepsAShortJobsWindowHiddenAndCancelWritesTheWord) {
  ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
  // The fake clock lets the test move time by hand with TKAdvanceClock, so the show delay is
  // crossed on purpose and not by wall time.
  TKUseFakeClock(true);
  QVProgressInstallToolkitView();

  int32_t cancelWord = 5;
  const int32_t quick = QVProgressCreate("Quick", "m", 0, 10, false, 500, 0, nullptr, nullptr);
  const int32_t slow = QVProgressCreate("Slow", "m", 0, 10, true, 500, 1, &cancelWord, nullptr);
  TKRunPending();
  TKRunFor(0.01);
  auto* quickWindow = static_cast<TKWindow**>(QVProgressWindowOf(uint32_t(quick)));
  auto* slowWindow = static_cast<TKWindow**>(QVProgressWindowOf(uint32_t(slow)));
  ASSERT_NE(quickWindow, nullptr);
  ASSERT_NE(slowWindow, nullptr);
  // The window pointer is kept so the test can still check it after the slow job closes.
  TKWindow* shown = *slowWindow;
  EXPECT_FALSE(TKIsWindowVisible(*quickWindow));
  EXPECT_EQ(TKGetWindowBounds(shown).right - TKGetWindowBounds(shown).left, 350);
  EXPECT_EQ(kQVNoErr, QVProgressClose(uint32_t(quick)));
  TKRunFor(0.01);
  EXPECT_FALSE(TKIsWindowVisible(shown));
  TKAdvanceClock(0.6);
  EXPECT_TRUE(TKIsWindowVisible(shown)) << "closing another window leaves this one's delay running";
  // The word started at 5, so something has written 0 into it before any cancel.
  EXPECT_EQ(cancelWord, 0);
  TKControl* cancel = TKGetCancelButton(shown);
  ASSERT_NE(cancel, nullptr);
  TKPressButton(cancel);
  TKRunFor(0.01);
  // Pressing Cancel changes the word from 0 to -128.
  EXPECT_EQ(cancelWord, -128);
  EXPECT_EQ(kQVNoErr, QVProgressClose(uint32_t(slow)));
  TKRunFor(0.01);
  EXPECT_FALSE(TKWindowExists(shown));
  // Clears the view and wake hook this test installed before the toolkit shuts down.
  QVProgressSetView(nullptr);
  QVProgressSetWakeHook(nullptr, nullptr);
  TKShutdownToolkit();
}

}  // namespace
