// The panel's Undo (button 21) and Redo (its double click) played on the
// fake panel program while a turn's undo step is still open, and turns right
// after them: what the RGB page's value fields show after each code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"

namespace {

// The red pedestal, gamma and gain fields of the RGB page (display 0, line 1).
struct Fields {
  std::string ped, gamma, gain;
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << "{" << f.ped << ", " << f.gamma << ", " << f.gain << "}";
}

// What the program printed for each code: the code and the three fields as
// the display shows them once the code's reports are in.
struct Step {
  std::string code;
  Fields fields;
};

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<Step> Play(const std::string& script) {
  const std::string dir = MakeScratchFolder("panel");
  std::ofstream(dir + "/script.panel") << script;
  const std::string command = std::string("'") + FAKE_PANEL_PROGRAM + "' --codes '" + dir + "/script.panel' >'" + dir +
                              "/out.txt' 2>'" + dir + "/err.txt' </dev/null";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  std::ifstream out(dir + "/out.txt");
  // Display 0, line 1, as the text reports leave it.
  std::string line1(32, ' ');
  std::vector<Step> steps;
  auto close = [&] {
    if (!steps.empty()) steps.back().fields = {Trimmed(line1.substr(1, 9)), Trimmed(line1.substr(12, 9)),
                                               Trimmed(line1.substr(23, 9))};
  };
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("code ", 0) == 0) {
      close();
      steps.push_back({line.substr(5, 6), {}});
      continue;
    }
    // text D.L @C  "TEXT"
    unsigned display = 0, row = 0, column = 0;
    const size_t quote = line.find('"');
    if (quote == std::string::npos || std::sscanf(line.c_str(), "text %u.%u @%u", &display, &row, &column) != 3) continue;
    if (display != 0 || row != 1) continue;
    const std::string text = line.substr(quote + 1, line.rfind('"') - quote - 1);
    for (size_t i = 0; i < text.size() && column + i < line1.size(); ++i) line1[column + i] = text[i];
  }
  close();
  return steps;
}

// The fields after each code of `codes`, in turn, among the program's steps.
std::vector<Fields> After(const std::vector<Step>& steps, const std::vector<std::string>& codes) {
  std::vector<Fields> found;
  size_t next = 0;
  for (const Step& s : steps)
    if (next < codes.size() && s.code == codes[next]) {
      found.push_back(s.fields);
      ++next;
    }
  return found;
}

// The splash has gone, RGB is selected, and the panel's ticks run.
constexpr const char* kOnRGB = "wait 3\nclick 11\nwait 0.5\n";
const Fields kNeutral{"0.0000", "1.0000", "1.0000"};

struct Case {
  const char* name;
  std::string script;              // after kOnRGB; "vanish" keeps the last values on the displays
  std::vector<std::string> codes;  // the codes whose results are checked, in order
  std::vector<Fields> expected;
};

const Case kCases[] = {
    {"UndoAtOnceAfterATurnThenRedoBringsTheTurnBack",
     "turn knob0 3\nclick 21\nwait 0.4\ndouble 21\nwait 0.4\nvanish\n",
     {"0x0100", "0x0015", "0x0215"},
     {{"0.0006", "1.0000", "1.0000"}, kNeutral, {"0.0006", "1.0000", "1.0000"}}},
    {"ATurnRightAfterAnUndoIsAStepOfItsOwn",
     "turn knob0 3\nwait 1\nturn knob0 2\nclick 21\nwait 0.4\nturn knob0 5\nclick 21\nwait 0.4\nclick 21\nwait 0.4\n"
     "double 21\nwait 0.4\ndouble 21\nwait 0.4\nvanish\n",
     {"0x0100", "0x0100", "0x0015", "0x0100", "0x0015", "0x0015", "0x0215", "0x0215"},
     {{"0.0006", "1.0000", "1.0000"},
      {"0.0010", "1.0000", "1.0000"},
      {"0.0006", "1.0000", "1.0000"},  // the second turn undone
      {"0.0017", "1.0000", "1.0000"},
      {"0.0006", "1.0000", "1.0000"},  // the third turn undone alone
      kNeutral,                        // then the first
      {"0.0006", "1.0000", "1.0000"},
      {"0.0017", "1.0000", "1.0000"}}},
    {"ATurnRightAfterARedoIsAStepOfItsOwn",
     "turn knob0 3\nwait 1\nclick 21\nwait 0.4\ndouble 21\nwait 0.4\nturn knob0 1\nclick 21\nwait 0.4\nvanish\n",
     {"0x0015", "0x0215", "0x0100", "0x0015"},
     {kNeutral, {"0.0006", "1.0000", "1.0000"}, {"0.0008", "1.0000", "1.0000"}, {"0.0006", "1.0000", "1.0000"}}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PanelUndo : public testing::TestWithParam<Case> {};

TEST_P(PanelUndo, TheDisplaysShowEachStepInTurn) {
  const Case& c = GetParam();
  const std::vector<Step> steps = Play(std::string(kOnRGB) + c.script);
  EXPECT_EQ(After(steps, c.codes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, PanelUndo, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
