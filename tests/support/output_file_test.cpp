// Why a save failed, in words: the reasons of files replaced whole, through
// a memory stream (CDLs, LUTs) or from bytes (presets, reference images,
// movies), where another user's name or a file in place of a folder is in
// the way.
#include "support/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/file_contents.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"

namespace {

// The two ways our files are saved, each giving the status of its failure.
QVStatus SaveFromBytes(const std::string& path) { return PLReplaceFileContents(path.c_str(), "x", 1); }

QVStatus SaveThroughStream(const std::string& path) {
  QVOutputFile file;
  if (QVOutputFileOpen(path.c_str(), &file) != kQVNoErr) return kQVErrMemory;
  std::fputs("x", file.stream);
  return QVOutputFileCommit(&file);
}

const struct {
  const char* way;
  QVStatus (*save)(const std::string&);
} kWays[] = {{"from bytes", SaveFromBytes}, {"through a stream", SaveThroughStream}};

// In a folder that keeps each user's names their own (the temporary
// folder's sticky bit), a user saving over a link another user planted is
// refused by the system (EPERM): the reason says so, not "an input/output
// error" or "bad name or value". The saving user is 65534 and the link is
// root's, so that the system refuses whatever the protection of links.
TEST(SaveFailures, ANameOfAnotherUsersInASharedFolderIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const std::string dir = MakeScratchFolder("shared");
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string path = dir + "/saved.cube";
  ASSERT_EQ(symlink("/nowhere", path.c_str()), 0);
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.way);
    std::string text;
    OtherUserProcess saver(
        [&] {
          text = QVWriteFailureText(path.c_str(), way.save(path));
          const bool said = text.find("a link of another user (user id 0)") != std::string::npos &&
                            text.find("(error -54)") != std::string::npos;
          if (!said) std::fprintf(stderr, "%s\n", text.c_str());
          return said;
        },
        false);
    EXPECT_TRUE(saver.planted);
  }
}

// A folder that is a named pipe (a preferences folder named by a variable,
// say) is not "a folder that does not exist".
TEST(SaveFailures, AFileInPlaceOfTheFolderIsSaid) {
  const std::string dir = MakeScratchFolder("pipe");
  const std::string pipe = dir + "/prefs";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.way);
    const std::string text = QVWriteFailureText((pipe + "/a.plist").c_str(), way.save(pipe + "/a.plist"));
    EXPECT_EQ(text.find("does not exist"), std::string::npos) << text;
    EXPECT_TRUE(text.find("\"" + pipe + "\" is not a folder") != std::string::npos ||
                text.find("a file stands where a folder is needed") != std::string::npos)
        << text;
  }
  // A folder that would be made inside the pipe: the pipe is named.
  const std::string deeper = QVWriteFailureText((pipe + "/sub/a.plist").c_str(), -43);
  EXPECT_NE(deeper.find("\"" + pipe + "\" is not a folder"), std::string::npos) << deeper;
  const std::string missing = QVWriteFailureText((dir + "/none/a.plist").c_str(), -43);
  EXPECT_NE(missing.find("the folder does not exist"), std::string::npos) << missing;
}

}  // namespace
