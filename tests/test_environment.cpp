// Linked into every test program: the programs under test read their
// settings from the environment, and a test must find the same ones whoever
// runs it. Before anything else runs, the variables that change what the
// programs do (a log file, a program or resources folder named by hand, a
// display size, a surface driver, the runtime folder, ...) are cleared, and
// the folders they keep files in (preferences, support files, documents,
// temporary files)
// are private folders of the test program's own instead of the user's. The
// private folder goes when the program ends. A test program started by a
// test keeps the environment that test gave it. The variables the test
// programs themselves take (VELMORA_TEST_TMP, VELMORA_UPDATE_CHECKSUMS,
// VELMORA_KEEP_PANEL_PNG) and the display the caller gives stay as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Read by the libraries and programs; a test that wants one sets it itself.
const char* const kCleared[] = {
    "VELMORA_LOG",           "VELMORA_DEBUG_LOG",      "VELMORA_UI_PROGRAM",
    "VELMORA_UI_RESOURCES",  "VELMORA_UI_SCRIPT",      "VELMORA_UI_HEADLESS",
    "VELMORA_UI_DISPLAY",    "VELMORA_SURFACE_DRIVER", "VELMORA_SHM_KEY",
    "VELMORA_HAND_OVER_HOST", "VELMORA_EXTERNAL_PREVIEW_LIBRARY", "VELMORA_PLUGIN_RESOURCES",
    // The private folder (sockets, the clipboard record, the preview movie)
    // is made in the temporary folder below, never in the user's runtime folder.
    "XDG_RUNTIME_DIR",
    // Windows open on the X display the caller gives, under SDL's own choice of driver.
    "WAYLAND_DISPLAY",       "SDL_VIDEODRIVER",
};

// Folders the programs keep files in: our variable and the XDG one behind
// it (null: none), each set to a folder of that name inside the private one.
struct PrivateFolder {
  const char* ours;
  const char* xdg;
  const char* sub;
};
const PrivateFolder kPrivate[] = {
    {"VELMORA_PREFERENCES", "XDG_CONFIG_HOME", "preferences"},
    {"VELMORA_USER_SUPPORT", "XDG_DATA_HOME", "support"},
    {"VELMORA_SYSTEM_SUPPORT", nullptr, "system"},
    {"VELMORA_DOCUMENTS", "XDG_DOCUMENTS_DIR", "documents"},
    {"VELMORA_TEMP", nullptr, "temp"},
};

// Set to the private folder once it is made. A test program that a test
// starts (a stand-in for another program) finds it set and keeps the
// environment it was given: the same folders, and the variables the test
// set for it.
constexpr const char* kSetUpVariable = "VELMORA_TEST_ENVIRONMENT";

// A plain array: the folder is removed at exit, after the destructors of
// the program's objects have run.
char gMade[4096];

// Inside the build's scratch folder under CTest, else the system's
// temporary folder.
bool MakeFolder() {
  const char* scratch = std::getenv("VELMORA_TEST_TMP");
  const char* tmp = std::getenv("TMPDIR");
  const char* parent = scratch && scratch[0] == '/' ? scratch : tmp && tmp[0] == '/' ? tmp : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  const int length = std::snprintf(gMade, sizeof gMade, "%s/velmora-test-home-XXXXXX", parent);
  if (length <= 0 || size_t(length) >= sizeof gMade || !mkdtemp(gMade)) {
    gMade[0] = 0;
    return false;
  }
  return true;
}

void RemoveFolder() {
  if (!gMade[0]) return;
  std::error_code ec;
  std::filesystem::remove_all(gMade, ec);
}

// Runs before the static initialisers of the program and its libraries, so
// that none of them reads the caller's values.
__attribute__((constructor(101))) void SetTestEnvironment() {
  if (const char* given = std::getenv(kSetUpVariable); given && given[0] == '/') return;
  for (const char* name : kCleared) unsetenv(name);
  // Local times read the same everywhere.
  setenv("TZ", "UTC", 1);
  if (!MakeFolder()) return;
  for (const PrivateFolder& f : kPrivate) {
    const std::string folder = std::string(gMade) + "/" + f.sub;
    if (mkdir(folder.c_str(), 0700) != 0) continue;
    setenv(f.ours, folder.c_str(), 1);
    // A test that takes its own folder and unsets ours afterwards falls
    // back to the XDG variable: that stays private too.
    if (f.xdg) setenv(f.xdg, folder.c_str(), 1);
  }
  setenv(kSetUpVariable, gMade, 1);
  std::atexit(RemoveFolder);
}

}  // namespace
