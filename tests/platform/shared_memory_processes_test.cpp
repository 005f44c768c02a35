// SysV segments and process serial numbers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>

#include "platform/processes.h"
#include "platform/shared_memory.h"
#include "tests/other_user.h"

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

// A segment's owner may hand it to any user and open its mode, while the
// system keeps who made it: only a segment this user made, still owned by
// this user and closed to others, is private; the reason names the other
// user (its maker first) or the mode.
TEST(SharedMemory, OnlyASegmentThisUserMadeAndKeepsClosedIsPrivate) {
  const int32_t key = int32_t(0x58000008u | (uint32_t(getpid()) & 0xFFFFFu) << 4);
  struct Case {
    const char* name;
    bool needsRoot;
    std::function<bool()> make;  // run as the other user when needsRoot
    const char* reason;          // null: private
  };
  const uid_t self = geteuid();
  // Made and then changed with IPC_SET by its maker.
  auto made = [key](int mode, uid_t owner) {
    const int id = int(syscall(SYS_shmget, key, 4096, IPC_CREAT | IPC_EXCL | 0600));
    struct shmid_ds ds {};
    if (id < 0 || syscall(SYS_shmctl, id, IPC_STAT, &ds) != 0) return false;
    ds.shm_perm.mode = mode;
    ds.shm_perm.uid = owner;
    return syscall(SYS_shmctl, id, IPC_SET, &ds) == 0;
  };
  const Case cases[] = {
      {"made here", false, [&] { return made(0600, self); }, nullptr},
      {"opened to everyone", false, [&] { return made(0666, self); }, "is open to other users (mode 0666)"},
      {"readable by the group", false, [&] { return made(0640, self); }, "is open to other users (mode 0640)"},
      {"handed to another user", false, [&] { return made(0600, 4242); }, "belongs to another user (user id 4242)"},
      {"made by another user and handed to this one", true, [&] { return made(0600, self); },
       "belongs to another user (user id 65534)"},
      {"made by another user, handed over and opened", true, [&] { return made(0666, self); },
       "belongs to another user (user id 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && self != 0) continue;
    QVIgnoreStatus(PLShmRemoveKey(key));
    if (c.needsRoot) {
      OtherUserProcess other(c.make, false);
      ASSERT_TRUE(other.planted);
    } else {
      ASSERT_TRUE(c.make());
    }
    int32_t id = -1;
    PLShmInfo info;
    ASSERT_EQ(PLShmOpen(key, &id), kQVNoErr);
    ASSERT_EQ(PLShmStat(id, &info), kQVNoErr);
    std::string reason;
    EXPECT_EQ(PLShmIsPrivateToUser(info, &reason), c.reason == nullptr);
    EXPECT_EQ(reason, c.reason ? c.reason : "");
    if (c.needsRoot) {
      EXPECT_EQ(info.creatorUID, kOtherUser);
      EXPECT_EQ(info.ownerUID, self) << "the owner alone says nothing of who made it";
    }
    QVIgnoreStatus(PLShmRemove(id));
  }
  if (self != 0) GTEST_SKIP() << "the segments of another user: " << kNeedsRoot;
}

// The system's table of segments describes those a user may not read: the
// row of the id asked for, its mode in octal (the removal mark beside it),
// rows of any other form skipped.
TEST(SharedMemory, TheSystemsTableDescribesASegmentByItsId) {
  const std::string table =
      "       key      shmid perms                  size  cpid  lpid nattch   uid   gid  cuid  cgid      atime      dtime"
      "      ctime                   rss                  swap\n"
      "1448567603         12  1600                  4096   321   321      1     0     0 65534 65534 1700000000 1700000001"
      " 1700000002                     0                     0\n"
      "        -5         13  garbage               4096   321   321      1     0     0 65534 65534          0          0"
      "          0                     0                     0\n"
      "        -5         13   600\n"
      "        -5         13   666                  8192   400     0      0  1000  1000  1001  1001          0          0"
      " 1700000003                     0                     0\n";
  PLShmInfo info;
  ASSERT_EQ(PLShmInfoFromTable(table, 12, &info), kQVNoErr);
  EXPECT_EQ(info.size, 4096u);
  EXPECT_EQ(info.mode, 0600u);
  EXPECT_TRUE(info.removed);
  EXPECT_EQ(info.creatorPID, 321);
  EXPECT_EQ(info.ownerUID, 0u);
  EXPECT_EQ(info.creatorUID, 65534u);
  EXPECT_EQ(info.attachCount, 1u);
  EXPECT_EQ(info.createdTime, 1700000002);
  ASSERT_EQ(PLShmInfoFromTable(table, 13, &info), kQVNoErr) << "the first row of the form";
  EXPECT_EQ(info.mode, 0666u);
  EXPECT_FALSE(info.removed);
  EXPECT_EQ(info.ownerUID, 1000u);
  EXPECT_EQ(info.creatorUID, 1001u);
  EXPECT_EQ(PLShmInfoFromTable(table, 14, &info), kQVErrFileNotFound);
  EXPECT_EQ(PLShmInfoFromTable(table, -1, &info), kQVErrFileNotFound);
}

// A segment another user keeps closed can't be read by a third user, yet
// it is described, and refused naming its maker, rather than taken for a
// live exchange of unknown owner.
TEST(SharedMemory, AClosedSegmentOfAnotherUserIsDescribedToAThirdUser) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const int32_t key = int32_t(0x58000004u | (uint32_t(getpid()) & 0xFFFFFu) << 4);
  QVIgnoreStatus(PLShmRemoveKey(key));
  OtherUserProcess other([key] { return syscall(SYS_shmget, key, 4096, IPC_CREAT | IPC_EXCL | 0600) >= 0; }, true);
  ASSERT_TRUE(other.planted);
  const pid_t third = fork();
  if (third == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser - 1) != 0 || setuid(kOtherUser - 1) != 0) _exit(2);
    int32_t id = -1;
    PLShmInfo info;
    if (PLShmOpen(key, &id) != kQVNoErr) _exit(3);
    if (PLShmStat(id, &info) != kQVNoErr) _exit(4);
    std::string reason;
    if (PLShmIsPrivateToUser(info, &reason) || reason != "belongs to another user (user id 65534)") _exit(5);
    _exit(info.size == 4096 && info.mode == 0600 && info.creatorPID == other.pid ? 0 : 6);
  }
  int status = 0;
  waitpid(third, &status, 0);
  QVIgnoreStatus(PLShmRemoveKey(key));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 switch, 3 open, 4 stat, 5 judged private, 6 fields";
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
