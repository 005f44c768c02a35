// SysV segments and process serial numbers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/processes.h"
#include "platform/shared_memory.h"

namespace {

TEST(SharedMemory, CreatedExclusivelyPrivateAndRemovedByKey) {
  const int32_t key = int32_t(0x58000000u | (uint32_t(getpid()) & 0xFFFFFu) << 4);
  QVIgnoreStatus(PLShmRemoveKey(key));  // a segment an earlier run left, if any
  int32_t id = -1, again = -1, opened = -1;
  ASSERT_EQ(PLShmCreate(key, 10000, &id), kQVNoErr);
  EXPECT_EQ(PLShmCreate(key, 10000, &again), kQVErrDuplicate);
  ASSERT_EQ(PLShmOpen(key, &opened), kQVNoErr);
  EXPECT_EQ(opened, id);
  PLShmInfo info;
  ASSERT_EQ(PLShmStat(id, &info), kQVNoErr);
  EXPECT_EQ(info.size, 10000u);
  EXPECT_EQ(info.mode, 0600u);
  EXPECT_EQ(info.ownerUID, getuid());
  EXPECT_EQ(info.creatorPID, getpid());
  void* a = PLShmAttach(id);
  ASSERT_NE(a, nullptr);
  static_cast<char*>(a)[9999] = 7;
  PLShmDetach(a);
  // Removed while attached, it is marked so until the last one lets go.
  void* held = PLShmAttach(id);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(PLShmRemoveKey(key), kQVNoErr);
  ASSERT_EQ(PLShmStat(id, &info), kQVNoErr);
  EXPECT_TRUE(info.removed);
  EXPECT_LE(info.createdTime, int64_t(time(nullptr)));
  EXPECT_FALSE(PLProcessStartedAfter(getpid(), info.createdTime)) << "this process made it";
  EXPECT_TRUE(PLProcessStartedAfter(getpid(), 1000)) << "a process cannot have done anything before it started";
  PLShmDetach(held);
  EXPECT_EQ(PLShmOpen(key, &opened), kQVErrFileNotFound);
  EXPECT_EQ(PLShmRemoveKey(key), kQVErrFileNotFound);
}

TEST(Processes, SerialNumbersNameOneRunOfAProcess) {
  const PLProcessSerial self = PLCurrentProcessSerial();
  EXPECT_EQ(PLProcessIDOf(self), getpid());
  EXPECT_TRUE(PLProcessIsAlive(self));
  EXPECT_FALSE(PLProcessIsAlive(self + (uint64_t(1) << 32))) << "another start time is another process";
  EXPECT_FALSE(PLProcessIsAlive(0));
  // Linked into this program, the code's file is the program itself.
  EXPECT_EQ(PLModulePathOf(reinterpret_cast<const void*>(&PLProcessIsAlive)), PLExecutablePath());

  PLProcessSerial child = 0;
  ASSERT_EQ(PLLaunchProgram("/bin/sleep", {"/bin/sleep", "30"}, &child), kQVNoErr);
  EXPECT_TRUE(PLProcessIsAlive(child));
  kill(PLProcessIDOf(child), SIGKILL);
  for (int i = 0; i < 200 && PLProcessIsAlive(child); ++i) usleep(10000);
  EXPECT_FALSE(PLProcessIsAlive(child)) << "an ended child is reaped, not left as a zombie";
  EXPECT_EQ(PLLaunchProgram("/no/such/program", {}, &child), kQVErrFileNotFound);
}

// A command name may hold spaces and parentheses: the fields are counted
// from the last ')'. Lines short of the start time give nothing.
TEST(Processes, StatLinesGiveStateAndStartTimeWhateverTheCommandName) {
  const std::string tail = " 1 2 3 0 -1 4194560 100 0 0 0 5 6 0 0 20 0 1 0 98765 1000 200";
  struct Case {
    std::string line;
    bool read;
    char state;
  } cases[] = {
      {"12 (velmora-ui) S" + tail, true, 'S'},
      {"12 (a) b (c)) Z" + tail, true, 'Z'},
      {"12 (x y)\tR" + tail + "\n", true, 'R'},
      {"12 velmora-ui S" + tail, false, 0},
      {"12 (velmora-ui) S 1 2 3", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    char state = 0;
    uint64_t start = 0;
    EXPECT_EQ(PLParseProcStatLine(c.line, &state, &start), c.read) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(state, c.state) << c.line;
    EXPECT_EQ(start, 98765u) << c.line;
  }
  bool present = false;
  const std::string entries("A=1\0VELMORA_SESSION=\0VELMORA_SESSION=2\0", 39);
  EXPECT_EQ(PLEnvironValue(entries, "VELMORA_SESSION", &present), "");
  EXPECT_TRUE(present);
  EXPECT_EQ(PLEnvironValue(entries, "VELMORA", &present), "");
  EXPECT_FALSE(present);
}

TEST(Processes, FoundByProgramNameAndAnEnvironmentValue) {
  setenv("VELMORA_FIND_TEST", std::to_string(getpid()).c_str(), 1);
  PLProcessSerial child = 0;
  ASSERT_EQ(PLLaunchProgram("/bin/sleep", {"/bin/sleep", "30"}, &child), kQVNoErr);
  const char* name = "sleep";
  PLProcessSerial found = 0;
  for (int i = 0; i < 100 && !found; ++i, usleep(10000)) found = PLFindProcess(name, "VELMORA_FIND_TEST");
  EXPECT_EQ(PLProcessIDOf(found), PLProcessIDOf(child));
  setenv("VELMORA_FIND_TEST", "other", 1);
  EXPECT_EQ(PLFindProcess(name, "VELMORA_FIND_TEST"), 0u);
  kill(PLProcessIDOf(child), SIGKILL);
  while (PLProcessIsAlive(child)) usleep(1000);
}

}  // namespace
