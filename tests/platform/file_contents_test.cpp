// Opening and reading files named from outside, and replacing a file
// through a temporary file beside it.
#include "platform/file_contents.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(FileReplacement, AKilledWritersTemporaryIsRemovedALiveOnesStays) {
  const std::string dir = MakeScratchFolder("replace");
  const std::string file = dir + "/frame.png";
  std::ofstream(dir + "/victim") << "keep me";
  std::ofstream(dir + "/frame.png.tmp-Dead01") << "left by a killed writer";
  fs::create_symlink(dir + "/victim", dir + "/frame.png.tmp-Link01");
  std::ofstream(dir + "/frame.png.tmp-toolong") << "not one of ours";

  PLReplacement live;
  ASSERT_EQ(PLBeginReplacement(file.c_str(), 0644, &live), kQVNoErr);
  ASSERT_EQ(write(live.fd, "new", 3), 3);
  PLRemoveLeftReplacements(file.c_str());
  EXPECT_TRUE(fs::exists(live.temp)) << "a writer still at work keeps its file";
  EXPECT_EQ(slurp(dir + "/victim"), "keep me");
  ASSERT_EQ(PLCommitReplacement(&live), kQVNoErr);
  EXPECT_EQ(slurp(file), "new");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"frame.png", "frame.png.tmp-toolong", "victim"}));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(FileReplacement, AnAbandonedReplacementLeavesTheOldFile) {
  const std::string dir = MakeScratchFolder("abandon");
  const std::string file = dir + "/project.vlhp";
  ASSERT_EQ(PLReplaceFileContents(file.c_str(), "old", 3), kQVNoErr);
  PLReplacement r;
  ASSERT_EQ(PLBeginReplacement(file.c_str(), 0600, &r), kQVNoErr);
  ASSERT_EQ(write(r.fd, "half", 4), 4);
  PLAbandonReplacement(&r);
  EXPECT_EQ(slurp(file), "old");
  EXPECT_EQ(names(dir), std::vector<std::string>{"project.vlhp"});
}

// Only a regular file is opened, and the open never waits: a named pipe
// with no writer is refused at once (an ordinary open of it would wait for
// ever), as are a folder and a device; the file that is opened reads as a
// blocking descriptor.
TEST(FileOpening, OnlyRegularFilesAreOpenedAndNothingWaits) {
  const std::string dir = MakeScratchFolder("open");
  std::ofstream(dir + "/plain.txt") << "plain";
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    QVStatus status;
    const char* reason;
  };
  const Case cases[] = {
      {dir + "/plain.txt", kQVNoErr, nullptr},
      {dir + "/pipe", kQVErrNotAFile, "not a regular file (a folder, named pipe, device or socket)"},
      {dir, kQVErrNotAFile, "not a regular file (a folder, named pipe, device or socket)"},
      {"/dev/null", kQVErrNotAFile, "not a regular file (a folder, named pipe, device or socket)"},
      {dir + "/missing", kQVErrFileNotFound, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto opened = std::async(std::launch::async, [&] {
      QVStatus status = kQVErrParam;
      const int fd = PLOpenRegularFile(c.path.c_str(), &status);
      const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
      if (fd >= 0) close(fd);
      std::string text;
      const QVStatus read = PLReadFileContents(c.path.c_str(), 100, &text);
      return std::tuple{fd >= 0, status, flags, read, text};
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the waiting open go, so that the test ends with its failure.
      const int writer = open((dir + "/pipe").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
      FAIL() << "the open waited";
    }
    const auto [open, status, flags, read, text] = opened.get();
    EXPECT_EQ(open, c.status == kQVNoErr);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read, c.status);
    if (c.status == kQVNoErr) {
      EXPECT_EQ(flags & O_NONBLOCK, 0) << "reads block as ordinary reads do";
      EXPECT_EQ(text, "plain");
    } else {
      EXPECT_EQ(std::string(PLReadFailureReason(status)), c.reason);
      EXPECT_EQ(PLReadFailureText(c.path.c_str(), status),
                "Cannot open \"" + c.path + "\": " + c.reason + " (error " + std::to_string(int32_t(c.status)) + ")");
    }
  }
}

}  // namespace
