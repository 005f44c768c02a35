// The diagnostic log's file: opened once as our regular files are, never
// through a link another user planted, never waiting on a pipe, and a log
// that can't be written said once.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/other_user.h"
#include "tests/scratch_folder.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Standard error sent to a file while it lives.
struct CapturedError {
  std::string path;
  int saved = -1;
  explicit CapturedError(const std::string& file) : path(file) {
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  std::string text() const { return slurp(path); }
  ~CapturedError() {
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
};

struct LogTest : testing::Test {
  std::string folder;
  void SetUp() override {
    folder = MakeScratchFolder("log");
    PLSetLogSink(nullptr, nullptr);
  }
  void TearDown() override { unsetenv("VELMORA_LOG"); }
};

TEST_F(LogTest, AppendsLinesToTheNamedFileAndThroughTheUsersOwnLink) {
  const std::string target = folder + "/real.log";
  std::filesystem::create_symlink(target, folder + "/link.log");
  setenv("VELMORA_LOG", (folder + "/link.log").c_str(), 1);
  PLLogWrite("one", "first");
  PLLogWrite("two", "second");
  EXPECT_EQ(slurp(target), "one: first\ntwo: second\n");
}

// In a folder others may write in (no sticky bit, so the kernel's
// protection of links does not apply), another user plants the log's name
// as a link to a file of ours: the file is left as it was, and why the log
// is not written is said once.
TEST_F(LogTest, ALinkAnotherUserPlantedIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string victim = folder + "/victim.txt";
  std::ofstream(victim) << "keep\n";
  const std::string log = folder + "/velmora.log";
  OtherUserProcess other([&] { return symlink(victim.c_str(), log.c_str()) == 0; }, false);
  ASSERT_TRUE(other.planted);
  setenv("VELMORA_LOG", log.c_str(), 1);
  std::string said;
  {
    CapturedError error(folder + "/stderr.txt");
    PLLogWrite("alert", "planted line");
    PLLogWrite("alert", "another line");
    said = error.text();
  }
  EXPECT_EQ(slurp(victim), "keep\n");
  EXPECT_EQ(count(said, "cannot write the log to " + log), 1u) << said;
  EXPECT_NE(said.find("another user"), std::string::npos) << said;
  EXPECT_NE(said.find("alert: another line"), std::string::npos) << said;
}

// A named pipe with no reader held the program (and the log's lock) for
// ever: the child that logs to it must end by itself. The alarm only ends a
// child that hangs, so that the test fails instead of waiting.
TEST_F(LogTest, ANamedPipeIsRefusedWithoutWaiting) {
  const std::string pipe = folder + "/pipe.log";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    setenv("VELMORA_LOG", pipe.c_str(), 1);
    PLLogWrite("alert", "line");
    PLLogWrite("alert", "line");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child was ended by signal "
                                                            << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(LogTest, AFolderIsSaidOnceAndTheLinesGoToStandardError) {
  setenv("VELMORA_LOG", folder.c_str(), 1);
  std::string said;
  {
    CapturedError error(folder + "/../log-stderr.txt");
    PLLogWrite("a", "1");
    PLLogWrite("b", "2");
    said = error.text();
  }
  EXPECT_EQ(count(said, "cannot write the log to"), 1u) << said;
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_NE(said.find("a: 1\nb: 2\n"), std::string::npos) << said;
}

}  // namespace
