// The program's hook tables after its one install step: every entry of
// every table is filled in, so no command, pane or control of the running
// program reaches an entry that silently does nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/program_hooks.h"
#include "app/state/views_hooks.h"
#include "tests/app/program_test_hooks.h"

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// Every table is put back as the test found it, however the test ends.
class ProgramHooks : public ::testing::Test {
 protected:
  const TestProgramHookTables tablesAtStart;
  void TearDown() override { tablesAtStart.PutBack(); }
};

TEST_F(ProgramHooks, TheInstallStepLeavesNoEntryOfAnyTableEmpty) {
  UIInstallProgramHooks();
  const std::vector<std::string> empty = UIEmptyProgramHooks();
  EXPECT_TRUE(empty.empty()) << "left as they started: " << Joined(empty);

  // The check itself sees an entry put back as it started.
  ViewsHooksInForce().reloadHostFrame = ViewsQuietHooks().reloadHostFrame;
  const std::vector<std::string> put_back = UIEmptyProgramHooks();
  ASSERT_EQ(put_back.size(), 1u) << Joined(put_back);
  EXPECT_EQ(put_back[0].rfind("ViewsHooks[", 0), 0u) << put_back[0];
}

// The tests' install step is held to the same check: a stand-in that puts
// an entry back as it started fails the test that installs it, and the
// tables are put back as they were when the test ends, every table the
// program fills among them.
TEST_F(ProgramHooks, TheTestsInstallStepLeavesNoEntryEmptyEither) {
  const std::vector<std::string> emptyBefore = UIEmptyProgramHooks();
  ASSERT_FALSE(emptyBefore.empty()) << "the tables as the program starts them";
  InstallTestProgramHooks([] {}).PutBack();
  const std::vector<std::string> emptyAfter = UIEmptyProgramHooks();
  std::vector<std::string> leftFilled;
  for (const std::string& name : emptyBefore)
    if (std::find(emptyAfter.begin(), emptyAfter.end(), name) == emptyAfter.end()) leftFilled.push_back(name);
  EXPECT_EQ(emptyAfter, emptyBefore) << "left filled, their table not in the record: " << Joined(leftFilled);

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
