// Opening and reading files named from outside, and replacing a file
// through a temporary file beside it.
#include "platform/file_contents.h"
#include "platform/file_contents_internal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/killed_writer.h"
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

// A clean-up removes only what it can prove a killed writer of ours left:
// files of the user's named as temporary files are (".tmp-" and six letters
// or digits after any name), files and links under our own name that lack
// our mark, and a live writer's file all stay, whichever clean-up runs.
TEST(FileReplacement, OnlyAKilledWritersOwnTemporaryIsRemoved) {
  for (const bool wholeFolder : {false, true}) {
    SCOPED_TRACE(wholeFolder ? "every file of the folder" : "the temporaries of one file");
    const std::string dir = MakeScratchFolder(wholeFolder ? "replace-all" : "replace-one");
    const std::string file = dir + "/frame.png";
    std::ofstream(dir + "/victim") << "keep me";
    const std::vector<std::string> users = {"frame.png.tmp-backup", "notes.txt.tmp-backup", "Draft.tmp-2024v1",
                                            ".velmora-frame.png.tmp-Fake01", ".velmora-frame.png.tmp-"};
    for (const std::string& name : users) std::ofstream(dir + "/" + name) << "the user's";
    fs::create_symlink(dir + "/victim", dir + "/.velmora-frame.png.tmp-Link01");
    const std::string killed = LeftByAKilledWriter(file);
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(fs::exists(killed));
    EXPECT_EQ(fs::path(killed).filename().string().rfind(".velmora-frame.png.tmp-", 0), 0u) << killed;

    PLReplacement live;
    ASSERT_EQ(PLBeginReplacement(file.c_str(), 0666, &live), kQVNoErr);
    ASSERT_EQ(write(live.fd, "new", 3), 3);
    if (wholeFolder)
      PLRemoveLeftReplacementsIn(dir.c_str());
    else
      PLRemoveLeftReplacements(file.c_str());
    EXPECT_FALSE(fs::exists(killed)) << "a killed writer's file goes";
    EXPECT_TRUE(fs::exists(live.temp)) << "a writer still at work keeps its file";
    for (const std::string& name : users) EXPECT_EQ(slurp(dir + "/" + name), "the user's") << name;
    EXPECT_TRUE(fs::is_symlink(dir + "/.velmora-frame.png.tmp-Link01"));
    EXPECT_EQ(slurp(dir + "/victim"), "keep me");
    ASSERT_EQ(PLCommitReplacement(&live), kQVNoErr);
    EXPECT_EQ(slurp(file), "new");
  }
}

// A writer killed after its temporary is written and synced but before the
// rename leaves a temporary that still carries its mark, so the next run's
// clean-up knows it as ours and removes it; the old file is untouched, and a
// committed file carries no mark.
TEST(FileReplacement, AWriterKilledJustBeforeItsRenameLeavesATemporaryTheCleanUpRemoves) {
  const std::string dir = MakeScratchFolder("replace-killed-at-rename");
  const std::string file = dir + "/prefs.plist";
  std::ofstream(file) << "old";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[0]);
    static int report;
    report = ends[1];
    PLSetBeforeRenameHook([](const PLReplacement* r) {
      if (write(report, r->temp.data(), r->temp.size()) != ssize_t(r->temp.size())) _exit(2);
      _exit(0);  // killed here
    });
    PLReplacement r;
    if (PLBeginReplacement(file.c_str(), 0666, &r) == kQVNoErr && write(r.fd, "new", 3) == 3)
      QVIgnoreStatus(PLCommitReplacement(&r));
    _exit(1);
  }
  close(ends[1]);
  std::string temp;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) temp.append(buffer, size_t(n));
  close(ends[0]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_FALSE(temp.empty());
  ASSERT_TRUE(fs::exists(temp));
  EXPECT_EQ(slurp(file), "old");
  PLRemoveLeftReplacements(file.c_str());
  EXPECT_FALSE(fs::exists(temp)) << "the killed writer's temporary goes at the next run";
  EXPECT_EQ(slurp(file), "old");
  ASSERT_EQ(PLReplaceFileContents(file.c_str(), "new", 3), kQVNoErr);
  EXPECT_LT(getxattr(file.c_str(), "user.velmora.replaces", buffer, sizeof buffer), 0) << "the finished file is unmarked";
}

// A written file has the mode asked for less the user's file-creation
// mask, as a file open() makes would: 0666 for an ordinary file, 0600 for a
// private one, under any mask.
TEST(FileReplacement, AWrittenFileHonoursTheFileCreationMask) {
  const std::string dir = MakeScratchFolder("modes");
  const mode_t saved = umask(022);
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(027)}) {
    umask(mask);
    EXPECT_EQ(PLFileCreationMask(), unsigned(mask));
    const struct {
      const char* name;
      unsigned mode;
    } files[] = {{"plain", 0666}, {"private", 0600}, {"grouped", 0664}};
    for (const auto& f : files) {
      const std::string path = dir + "/" + f.name;
      ASSERT_EQ(PLReplaceFileContents(path.c_str(), "x", 1, f.mode), kQVNoErr);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, f.mode & ~mask) << f.name << " under umask 0" << std::oct << mask;
    }
    const std::string byDefault = dir + "/default";
    ASSERT_EQ(PLReplaceFileContents(byDefault.c_str(), "x", 1), kQVNoErr);
    struct stat st;
    ASSERT_EQ(stat(byDefault.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "under umask 0" << std::oct << mask;
  }
  umask(saved);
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
