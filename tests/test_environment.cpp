// Linked into every test program: a test program started by hand, without
// the environment CTest gives it, keeps the preferences and the support files
// it writes (remembered panel folders, gallery, slots) in a private folder of
// its own instead of the user's ~/.config and ~/.local/share. The folder goes
// when the program ends. A folder the caller names is used as it is.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct UserFoldersGuard {
  std::string made;

  UserFoldersGuard() {
    struct Pair {
      const char* ours;
      const char* xdg;
      const char* sub;
    } const pairs[] = {{"VELMORA_PREFERENCES", "XDG_CONFIG_HOME", "preferences"},
                       {"VELMORA_USER_SUPPORT", "XDG_DATA_HOME", "support"}};
    for (const Pair& p : pairs) {
      const char* set = std::getenv(p.ours);
      if (set && set[0]) continue;
      if (made.empty() && !MakeFolder()) return;
      const std::string folder = made + "/" + p.sub;
      // A test that takes its own folder and unsets it afterwards falls back
      // to the XDG variable: that stays private too.
      setenv(p.ours, folder.c_str(), 1);
      setenv(p.xdg, folder.c_str(), 1);
    }
  }

  ~UserFoldersGuard() {
    if (made.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  }

  bool MakeFolder() {
    // Inside the build's scratch folder under CTest, else the system's
    // temporary folder.
    const char* scratch = std::getenv("VELMORA_TEST_TMP");
    const char* tmp = std::getenv("TMPDIR");
    const char* parent = scratch && scratch[0] == '/' ? scratch : tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    std::string pattern = std::string(parent) + "/velmora-test-home-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    made = pattern;
    return true;
  }
};

const UserFoldersGuard gUserFoldersGuard;

}  // namespace
