// Reading the application's input script: a file that is no script is
// refused with its name, the line's number and the reason, never with what
// the line holds.
#include "app/shell/input_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_folder.h"

namespace {

TEST(InputScriptReading, ALineThatIsNoStepIsNamedByNumberNeverQuoted) {
  const std::string dir = MakeScratchFolder("scripts");
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"root:x:0:0:secret:/root:/bin/bash\n", ":1: not a script step"},
      {"wait 1\nclick secret\n", ":2: \"click\" takes 2 arguments"},
      {"wait secret\n", ":1: \"wait\" cannot take these arguments"},
      {"slot secret 1\n", ":1: \"slot\" cannot take these arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir + "/accounts";
    std::ofstream(file) << c.text;
    std::filesystem::remove(dir + "/script.txt");
    std::filesystem::create_symlink(file, dir + "/script.txt");
    std::string error;
    EXPECT_EQ(UILoadInputScript(dir + "/script.txt", &error), kQVErrParam);
    EXPECT_EQ(error.rfind(dir + "/script.txt:", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

}  // namespace
