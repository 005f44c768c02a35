#include "platform/folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ref.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"

namespace {

// The test program's own folders (tests/test_environment.cpp) come through
// these variables: a test that changes one must put it back, or every later
// test of a run by hand resolves them to the user's own folders.
std::vector<const char*> WatchedVariables() {
  std::vector<const char*> names = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
  for (PLFolderKind k : {kPLFolderSystemSupport, kPLFolderUserSupport, kPLFolderPreferences, kPLFolderTemporary,
                         kPLFolderDocuments})
    names.push_back(PLFolderVariable(k));
  return names;
}

std::optional<std::string> Variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// Puts one variable back as it was, set or unset, when the scope ends.
class KeptVariable {
 public:
  explicit KeptVariable(const char* name) : name_(name), value_(Variable(name)) {}
  ~KeptVariable() {
    if (value_) setenv(name_, value_->c_str(), 1);
    else unsetenv(name_);
  }
  KeptVariable(const KeptVariable&) = delete;
  KeptVariable& operator=(const KeptVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// Each test leaves the watched variables as it found them.
class Folders : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : WatchedVariables()) before_.push_back(Variable(name));
  }
  void TearDown() override {
    const std::vector<const char*> names = WatchedVariables();
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Variable(names[i]), before_[i]) << names[i] << " left changed";
  }

 private:
  std::vector<std::optional<std::string>> before_;
};

}  // namespace

TEST_F(Folders, EachKindFollowsItsVariableAndIsCreatedOnRequest) {
  std::string root = MakeScratchFolder("folders");
  const PLFolderKind kinds[] = {kPLFolderSystemSupport, kPLFolderUserSupport, kPLFolderPreferences,
                                kPLFolderTemporary, kPLFolderDocuments};
  for (PLFolderKind k : kinds) {
    const KeptVariable kept(PLFolderVariable(k));
    std::string dir = root + "/" + PLFolderVariable(k);
    setenv(PLFolderVariable(k), dir.c_str(), 1);
    QVFileRef ref;
    EXPECT_EQ(PLFindFolder(k, false, &ref), kQVErrFileNotFound) << dir;
    ASSERT_EQ(PLFindFolder(k, true, &ref), kQVNoErr) << dir;
    EXPECT_STREQ(ref.path, dir.c_str());
    EXPECT_TRUE(PLPathIsFolder(ref.path));
  }
}

TEST_F(Folders, ARelativePathInAVariableIsAnErrorAndNamingAFolderMakesNothing) {
  std::string root = MakeScratchFolder("relative");
  const KeptVariable kept("VELMORA_DOCUMENTS");
  setenv("VELMORA_DOCUMENTS", "docs", 1);
  QVFileRef ref;
  EXPECT_EQ(PLFolderPath(kPLFolderDocuments, &ref), kQVErrParam);
  EXPECT_EQ(PLFindFolder(kPLFolderDocuments, true, &ref), kQVErrParam);
  EXPECT_FALSE(PLPathExists("docs"));
  const std::string dir = root + "/docs";
  setenv("VELMORA_DOCUMENTS", dir.c_str(), 1);
  ASSERT_EQ(PLFolderPath(kPLFolderDocuments, &ref), kQVNoErr);
  EXPECT_EQ(std::string(ref.path), dir);
  EXPECT_FALSE(PLPathExists(dir.c_str()));
}

TEST_F(Folders, FallsBackToXdgAndHome) {
  std::string root = MakeScratchFolder("xdg");
  const KeptVariable keptPreferences("VELMORA_PREFERENCES"), keptXdg("XDG_CONFIG_HOME"), keptHome("HOME");
  unsetenv("VELMORA_PREFERENCES");
  setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
  QVFileRef ref;
  ASSERT_EQ(PLFindFolder(kPLFolderPreferences, true, &ref), kQVNoErr);
  EXPECT_EQ(std::string(ref.path), root + "/cfg");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", root.c_str(), 1);
  ASSERT_EQ(PLFindFolder(kPLFolderPreferences, true, &ref), kQVNoErr);
  EXPECT_EQ(std::string(ref.path), root + "/.config");
}

// Without HOME the home-relative folders were /tmp/.config and
// /tmp/.local/share, which another user can make first. A user whose home
// in the password database is not a folder of its own (user id 65534's is
// /nonexistent) gets a folder of its own in the temporary folder, and one
// another user made there first is refused.
TEST_F(Folders, WithoutHomeTheFoldersAreTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const std::string temp = MakeScratchFolder("nohome");
  ASSERT_EQ(chmod(temp.c_str(), 01777), 0);
  const KeptVariable keptPreferences("VELMORA_PREFERENCES"), keptSupport("VELMORA_USER_SUPPORT"),
      keptTemp("VELMORA_TEMP"), keptConfig("XDG_CONFIG_HOME"), keptData("XDG_DATA_HOME"), keptHome("HOME");
  for (const char* name : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"})
    unsetenv(name);
  setenv("VELMORA_TEMP", temp.c_str(), 1);
  const std::string own = temp + "/velmora-" + std::to_string(kOtherUser) + "-home";
  // As the user without a home: the folders are in a fresh folder of its own.
  OtherUserProcess fresh(
      [&] {
        QVFileRef preferences, support;
        struct stat st;
        return PLFolderPath(kPLFolderPreferences, &preferences) == kQVNoErr &&
               std::string(preferences.path) == own + "/.config" &&
               PLFolderPath(kPLFolderUserSupport, &support) == kQVNoErr &&
               std::string(support.path) == own + "/.local/share" && lstat(own.c_str(), &st) == 0 &&
               st.st_uid == kOtherUser && (st.st_mode & 0777) == 0700;
      },
      false);
  EXPECT_TRUE(fresh.planted);
  // Another user (here root) made the name first: it is refused.
  ASSERT_EQ(rmdir(own.c_str()), 0);
  ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
  ASSERT_EQ(chmod(own.c_str(), 0777), 0);
  OtherUserProcess planted(
      [&] {
        QVFileRef preferences;
        return PLFolderPath(kPLFolderPreferences, &preferences) == kQVErrParam;
      },
      false);
  EXPECT_TRUE(planted.planted);
  // Root's own home is in the password database.
  QVFileRef preferences;
  ASSERT_EQ(PLFolderPath(kPLFolderPreferences, &preferences), kQVNoErr);
  EXPECT_EQ(std::string(preferences.path).rfind("/tmp/", 0), std::string::npos) << preferences.path;
}

TEST(FileRef, PathsAreNormalisedAndMustExist) {
  std::string root = MakeScratchFolder("ref");
  QVFileRef ref;
  ASSERT_EQ(PLFileRefFromPath((root + "//a/../.").c_str(), &ref), kQVNoErr);
  EXPECT_EQ(std::string(ref.path), root);
  EXPECT_EQ(PLFileRefFromPath((root + "/missing").c_str(), &ref), kQVErrFileNotFound);
  EXPECT_EQ(PLFileRefFromPath("", &ref), kQVErrParam);
  std::string longPath(2000, 'a');
  EXPECT_EQ(PLFileRefFromPath(("/" + longPath).c_str(), &ref), kQVErrParam);
}

TEST(FileRef, JoinRejectsNamesThatLeaveTheFolder) {
  char out[32];
  EXPECT_TRUE(PLJoinPath("/a", "b", out, sizeof out));
  EXPECT_STREQ(out, "/a/b");
  EXPECT_TRUE(PLJoinPath("/", "b", out, sizeof out));
  EXPECT_STREQ(out, "/b");
  for (const char* bad : {"", ".", "..", "x/y"}) EXPECT_FALSE(PLJoinPath("/a", bad, out, sizeof out)) << bad;
  EXPECT_FALSE(PLJoinPath("/a", "a-name-much-longer-than-the-buffer", out, sizeof out));
}
