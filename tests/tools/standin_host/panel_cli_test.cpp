// velmora-host --panel: a script clicks and draws the effect's panel before
// the frames are rendered with the correction it leaves.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"
#include "tools/standin_host/sh_png.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// velmora-host in `dir` with private folders; the exit status and standard error.
std::pair<int, std::string> RunPanel(const std::string& dir, const std::string& script,
                                     const std::vector<std::string>& args) {
  // The script is written to panel.txt on every run, even when empty, so each refusal case and the
  // reference run use the same file name.
  std::ofstream(dir + "/panel.txt") << script;
  // HOME and VELMORA_PREFERENCES point into the scratch folder, so the run keeps its preferences
  // there; every piece of the command is single-quoted.
  std::string cmd = "cd '" + dir + "' && env HOME='" + dir + "' VELMORA_PREFERENCES='" + dir + "/prefs' '" +
                    VELMORA_HOST_PATH + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >/dev/null 2>'" + dir + "/stderr.txt' </dev/null";
  // Standard output is discarded and standard error kept in stderr.txt; an end that is not a
  // normal exit gives -1, which fails any status check.
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir + "/stderr.txt")};
}

TEST(VelmoraHostPanel, AScriptEditsTheCorrectionAndDrawsThePanel) {
  const std::string dir = MakeScratchFolder("panel-script");
  // A run without --panel gives the reference frames that the edited run must differ from.
  auto [plainStatus, plainErr] = RunPanel(dir, "", {"--out", "plain"});
  ASSERT_EQ(plainStatus, 0) << plainErr;
  // Lines starting with '#' are comments; the last line asks for the panel as a PNG in a folder
  // that has to exist before the run.
  const std::string script =
      "# a new point on the master curve, raised\n"
      "click 104 90 96\ndrag 90 76\nrelease 90 56\n"
      "click 45 140 90\nrelease 140 90 command\n"
      "png pictures/panel.png\n";
  fs::create_directories(dir + "/pictures");
  auto [status, err] = RunPanel(dir, script, {"--panel", "panel.txt", "--out", "edited"});
  ASSERT_EQ(status, 0) << err;
  SHImage picture;
  std::string why;
  ASSERT_TRUE(SHReadPNG(dir + "/pictures/panel.png", &picture, &why)) << why;
  // Only lower bounds on the picture's size are checked, so a larger panel still passes.
  EXPECT_GE(picture.width, 362);
  EXPECT_GE(picture.height, 362 + 374);
  // The frames are compared byte for byte: a difference shows the script's edit reached the
  // rendering.
  EXPECT_NE(Slurp(dir + "/plain/frame_0001.png"), Slurp(dir + "/edited/frame_0001.png"));
}

TEST(VelmoraHostPanel, BadScriptsStopBeforeAnythingIsRendered) {
  const std::string dir = MakeScratchFolder("panel-refusals");
  struct Case {
    const char* script;
    const char* says;
  };
  // Each case pairs a script with part of the expected message; the last one asks for the picture
  // to be written over the script itself.
  const Case cases[] = {
      {"click 104 90\n", "panel.txt: line 1: click takes an identifier"},
      {"move 7 1 1\n", "no panel area for parameter 7"},
      {"wiggle 1 2\n", "panel.txt: line 1: not a panel script command"},
      {"png panel.txt\n", "panel.txt is an input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto [status, err] = RunPanel(dir, c.script, {"--panel", "panel.txt", "--out", "never"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // A refused script must leave no frame behind, since refusal comes before rendering.
    EXPECT_FALSE(fs::exists(dir + "/never/frame_0001.png"));
  }
  // A panel file that does not exist is refused with the system's reason, even without --out.
  auto [status, err] = RunPanel(dir, "", {"--panel", "missing.txt"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("missing.txt: No such file or directory"), std::string::npos) << err;
}

// A file that is no script, named through a link, is refused by its name
// and the reason; nothing of what it holds is shown.
TEST(VelmoraHostPanel, AFileThatIsNoScriptIsNamedNeverQuoted) {
  const std::string dir = MakeScratchFolder("panel-no-script");
  std::ofstream(dir + "/accounts") << "root:x:0:0:secret-first-line:/root:/bin/bash\nsecond secret\n";
  // The script is reached through a symbolic link, and the message must name the link, not its
  // target.
  fs::create_symlink(dir + "/accounts", dir + "/script.txt");
  auto [status, err] = RunPanel(dir, "", {"--panel", "script.txt", "--out", "never"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("script.txt: line 1: not a panel script command"), std::string::npos) << err;
  EXPECT_EQ(err.find("secret"), std::string::npos) << err;
  EXPECT_EQ(err.find("root:x"), std::string::npos) << err;
}

}  // namespace
