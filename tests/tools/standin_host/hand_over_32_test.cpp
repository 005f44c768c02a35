// The 32-bit velmora-host's panel with the 64-bit grading application
// showing the effect's about box, file panels and context menus for it: the
// effect's buttons and menus are worked by a panel script, the application
// runs headless and answers from a script of input (the file a panel
// chooses, the item a menu chooses), and the frames rendered afterwards show
// what the answer did. Without the application, or with one that ends
// before it answers, the run goes on and the alert says why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"
#include "tests/tools/standin_host/host_run.h"
#include "tools/standin_host/sh_png.h"

namespace {

bool applicationBuilt() { return access(VELMORA_UI_PROGRAM_PATH, X_OK) == 0; }

#define SKIP_WITHOUT_APPLICATION()                                                   \
  if (!applicationBuilt())                                                           \
  GTEST_SKIP() << "the 64-bit grading application is not at " VELMORA_UI_PROGRAM_PATH \
                  " (scripts/test.sh builds it; -DVELMORA_UI_PROGRAM=PATH names another)"

// The effect's panel script gestures: areas 1 (the button bar: Load at 94 to
// 168, About at 227 to 277, rows 29 to 46) and 104 (the curves; the red
// plot from x 191).
const char* const kAbout = "click 1 250 35\nrelease 250 35\n";
const char* const kLoad = "click 1 130 35\nrelease 130 35\n";
const char* const kBendRed = "click 104 191 176\ndrag 207 152\ndrag 223 128\nrelease 223 128\n";
const char* const kRedMenu = "click 104 260 100 control\nrelease 260 100 control\n";

// The 32-bit host on the bundled clip in `dir` working its panel by
// `panel`, the application headless on `script`; `environment` as
// RunHostWithScript takes it. The effect's pictures are looked for in `dir`.
HostRun runPanel(const std::string& dir, const std::string& panel, const std::string& script, const std::string& out,
                 const std::string& environment = "-u VELMORA_UI_PROGRAM") {
  std::ofstream(dir + "/panel.txt") << panel;
  return RunHostWithScript(dir, script, VELMORA_EMULATOR " '" VELMORA_HOST_PATH "'",
                           {"--panel", dir + "/panel.txt", "--layout", "argb8", "--out", out}, 0x5B000000u,
                           environment + " VELMORA_PLUGIN_RESOURCES='" + dir + "'");
}

// The lines the application's hand-over wrote to the log.
std::vector<std::string> handOverLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  const std::string lead = "Velmora 3 UI: hand-over: ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(lead, 0) == 0) lines.push_back(line.substr(lead.size()));
  return lines;
}

std::string frame(const std::string& dir, const std::string& out) { return slurp(dir + "/" + out + "/frame_0001.png"); }

struct HandOverRun : testing::Test {
  std::string dir;
  std::string plain;  // the first frame rendered with the bundled correction as it is
  void SetUp() override {
    dir = MakeScratchFolder("handover");
    const HostRun r = runPanel(dir, "", "", "plain");
    ASSERT_EQ(r.status, 0) << r.err;
    plain = frame(dir, "plain");
    ASSERT_FALSE(plain.empty());
  }
};

// The about box shows the effect's picture at its size; closed, the effect
// goes on.
TEST_F(HandOverRun, TheAboutBoxIsShownByTheApplication) {
  SKIP_WITHOUT_APPLICATION();
  SHImage picture;
  picture.width = 120;
  picture.height = 80;
  picture.bits = 8;
  picture.samples.assign(size_t(120 * 80 * 4), 200);
  std::string error;
  ASSERT_TRUE(SHWritePNG(dir + "/AboutBG.png", picture, &error)) << error;
  const HostRun r = runPanel(dir, kAbout, "", "about");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(handOverLines(r.err),
            (std::vector<std::string>{"about box " + dir + "/AboutBG.png 120x80", "about box closed"}))
      << r.err;
  EXPECT_TRUE(frame(dir, "about") == plain);
}

// Load: the open panel's answer is the preset the effect loads; cancelled,
// the correction stays as it was.
TEST_F(HandOverRun, TheLoadPanelChoosesThePresetOrIsCancelled) {
  SKIP_WITHOUT_APPLICATION();
  const std::string preset = std::string(VELMORA_SOURCE_DIR) + "/fuzz/corpus/preset/graded.vlpreset";
  HostRun r = runPanel(dir, kLoad, "answer-panel " + preset + "\n", "loaded");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(handOverLines(r.err),
            std::vector<std::string>{"open panel \"Load Correction Settings\" chose " + preset})
      << r.err;
  EXPECT_TRUE(frame(dir, "loaded") != plain) << "the loaded preset grades the frames";

  r = runPanel(dir, kLoad, "cancel-panel\n", "cancelled");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(handOverLines(r.err), std::vector<std::string>{"open panel \"Load Correction Settings\" cancelled"})
      << r.err;
  EXPECT_TRUE(frame(dir, "cancelled") == plain);
}

// The red curve's menu: "Reset Curve" (item 2) undoes the bend, leaving
// the frames as a click on the curve (which switches the curves on) and the
// reset without the bend do; nothing chosen, the separator (item 4) or no
// answer at all keep the bend.
TEST_F(HandOverRun, TheCurveMenuChoiceActsInTheEffect) {
  SKIP_WITHOUT_APPLICATION();
  const std::string said = "context menu of 6 items: ";
  const struct {
    const char* answer;
    std::string said;
    const char* frameAs;
  } cases[] = {
      {"answer-menu 2\n", said + "chose \"Reset Curve\"", "reset"},
      {"answer-menu 0\n", said + "nothing chosen", "bent"},
      {"answer-menu 4\n", said + "nothing chosen", "bent"},  // the separator
      {"", said + "nothing chosen", "bent"},                 // the script has no answer
  };
  HostRun r = runPanel(dir, kBendRed, "", "bent");
  ASSERT_EQ(r.status, 0) << r.err;
  r = runPanel(dir, std::string("click 104 191 176\nrelease 191 176\n") + kRedMenu, "answer-menu 2\n", "reset");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(frame(dir, "bent") != frame(dir, "reset")) << "the bend changes the frames";
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = "menu" + std::to_string(n++);
    r = runPanel(dir, std::string(kBendRed) + kRedMenu, c.answer, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(handOverLines(r.err), std::vector<std::string>{c.said}) << c.answer << r.err;
    EXPECT_TRUE(frame(dir, out) == frame(dir, c.frameAs)) << c.answer << " renders as " << c.frameAs;
  }
}

// "Save Curves" runs a save panel whose chosen path the effect writes.
TEST_F(HandOverRun, SaveCurvesWritesWhereTheSavePanelChose) {
  SKIP_WITHOUT_APPLICATION();
  const std::string saved = dir + "/red.acv";
  const HostRun r = runPanel(dir, std::string(kBendRed) + kRedMenu, "answer-menu 6\nanswer-panel " + saved + "\n",
                             "saved");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(handOverLines(r.err),
            (std::vector<std::string>{"context menu of 6 items: chose \"Save Curves\"",
                                      "save panel \"Save Curve\" chose " + saved}))
      << r.err;
  EXPECT_FALSE(slurp(saved).empty()) << r.err;
}

// Without the application (none at the path), or with a program there that
// ends before it answers, the about box, the panel and the menu each end
// in an alert that says why; nothing is chosen and the run goes on.
TEST_F(HandOverRun, WithoutTheApplicationTheAlertSaysWhyAndNothingIsChosen) {
  const std::string missing = dir + "/no-such/velmora-ui";
  HostRun r = runPanel(dir, std::string(kAbout) + kLoad + kRedMenu, "", "absent",
                       "VELMORA_UI_PROGRAM='" + missing + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  size_t told = 0;
  for (size_t at = 0; (at = r.err.find("Could not find \"" + missing + "\"", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 3u) << r.err;
  EXPECT_NE(r.err.find("Unable to Start the Velmora UI Task"), std::string::npos) << r.err;
  EXPECT_TRUE(frame(dir, "absent") == plain);

  r = runPanel(dir, std::string(kAbout) + kLoad + kRedMenu, "", "ended", "VELMORA_UI_PROGRAM=/bin/false");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* what : {"about box", "file panel", "context menu"})
    EXPECT_NE(r.err.find(std::string("Unable to show the ") + what + " in the grading application: the grading "
                         "application ended"),
              std::string::npos)
        << what << "\n"
        << r.err;
  EXPECT_TRUE(frame(dir, "ended") == plain);
}

}  // namespace
