// The grading application's windows on a real X display: a private Xvfb of
// 1024 x 768, with no window manager and under openbox, the application
// started by velmora-host --full-interface and used from outside with
// xdotool, as a person would. A window the program reopens where it was
// left (Preferences) comes back at the same place each time, wholly on
// the screen, even when the place was remembered on a wider display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// Runs a shell command; its standard output, and its exit status in *status.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int raw = pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// A program started in the background by the shell; ended (and waited for)
// when the record goes.
struct Background {
  pid_t pid = -1;
  explicit Background(const std::string& command) {
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Background() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
};

// A private X server; its display name is read from the number it writes
// once it takes connections.
struct PrivateDisplay {
  pid_t server = -1;
  std::string name;

  PrivateDisplay() {
    int ready[2];
    if (pipe(ready) != 0) return;
    server = fork();
    if (server == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~PrivateDisplay() {
    if (server <= 0) return;
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
  }
  std::string run(const std::string& command, int* status = nullptr) const {
    return Output("DISPLAY=" + name + " timeout 60 " + command + " 2>/dev/null", status);
  }
};

// The id of the first visible window of that title once one shows; empty
// if none does within the outer bound. (xdotool's own --sync gives up with
// an error when a window goes while it looks, as a start-up window does.)
std::string WaitForWindow(const PrivateDisplay& d, const std::string& title) {
  for (int i = 0; i < 1200; ++i) {
    const std::string found = d.run("xdotool search --onlyvisible --name '^" + title + "$'");
    if (!found.empty()) return found.substr(0, found.find('\n'));
    usleep(50000);
  }
  return {};
}

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// The window's content on the screen, from xwininfo.
Rect ContentOf(const PrivateDisplay& d, const std::string& id) {
  Rect r;
  std::istringstream lines(d.run("xwininfo -id " + id));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const int value = std::atoi(line.c_str() + colon + 1);
    if (line.find("Absolute upper-left X") != std::string::npos) r.left = value;
    if (line.find("Absolute upper-left Y") != std::string::npos) r.top = value;
    if (line.find("Width:") != std::string::npos) r.width = value;
    if (line.find("Height:") != std::string::npos) r.height = value;
  }
  return r;
}

// The frame a window manager put around it (left, right, top, bottom);
// zero without one.
std::vector<int> FrameOf(const PrivateDisplay& d, const std::string& id) {
  const std::string text = d.run("xprop -id " + id + " _NET_FRAME_EXTENTS");
  std::vector<int> sides(4, 0);
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return sides;
  std::istringstream values(text.substr(equals + 1));
  for (int& side : sides) {
    values >> side;
    values.ignore(1, ',');
  }
  return sides;
}

void WritePreferences(const std::string& folder, int h, int v) {
  std::ofstream(folder + "/Velmora 3 UI Preferences.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n  <dict>\n"
      << "    <key>Preferences Window H Pos</key>\n    <integer>" << h << "</integer>\n"
      << "    <key>Preferences Window V Pos</key>\n    <integer>" << v << "</integer>\n"
      << "  </dict>\n</plist>\n";
}

class WindowPlaces : public testing::TestWithParam<bool> {};

TEST_P(WindowPlaces, PreferencesReopensWhereItWasLeftWhollyOnTheScreen) {
  const bool managed = GetParam();
  if (Output("for t in Xvfb xdotool xwininfo xprop openbox; do command -v $t; done | wc -l") != "5\n")
    GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo, xprop and openbox";
  PrivateDisplay display;
  ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
  std::unique_ptr<Background> manager;
  if (managed) {
    manager = std::make_unique<Background>("env DISPLAY=" + display.name + " openbox");
    // Until openbox names itself on the root window.
    bool running = false;
    for (int i = 0; i < 400 && !running; ++i) {
      running = display.run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
      if (!running) usleep(50000);
    }
    ASSERT_TRUE(running) << "openbox did not start";
  }

  // The place was remembered on a wider display, beyond this one's edges.
  const std::string dir = MakeScratchFolder(managed ? "places-openbox" : "places-bare");
  const std::string prefs = dir + "/prefs";
  ASSERT_EQ(std::system(("mkdir -p '" + prefs + "'").c_str()), 0);
  WritePreferences(prefs, 1900, 1000);
  const std::string key = std::to_string(0x5A000000u | (uint32_t(getpid()) & 0xFFFFFu) << 4 | (managed ? 1u : 0u));
  Background host("env -u VELMORA_UI_SCRIPT -u VELMORA_UI_HEADLESS -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" +
                  display.name + " VELMORA_PREFERENCES='" + prefs + "' VELMORA_USER_SUPPORT='" + dir +
                  "/support' VELMORA_SHM_KEY=" + key + " '" VELMORA_HOST_PATH "' --full-interface --out '" + dir +
                  "/out' >'" + dir + "/host.txt' 2>&1");
  ASSERT_FALSE(WaitForWindow(display, "Velmora").empty()) << "the main window did not show";

  Rect first;
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening + 1));
    display.run("xdotool mousemove 512 300 click 1 key ctrl+comma");
    const std::string id = WaitForWindow(display, "Preferences");
    ASSERT_FALSE(id.empty()) << "Preferences did not open";
    const Rect content = ContentOf(display, id);
    const std::vector<int> frame = FrameOf(display, id);
    EXPECT_EQ(content.width, 520);
    EXPECT_GE(content.left - frame[0], 0);
    EXPECT_GE(content.top - frame[2], 0);
    EXPECT_LE(content.left + content.width + frame[1], kScreenWidth);
    EXPECT_LE(content.top + content.height + frame[3], kScreenHeight);
    if (managed) {
      EXPECT_GT(frame[2], 0) << "openbox frames the window";
    }
    if (opening == 0) first = content;
    EXPECT_EQ(content.left, first.left);
    EXPECT_EQ(content.top, first.top);
    // Cancel; the place is kept either way. The next opening waits for this
    // window to go.
    display.run("xdotool key Escape");
    for (int i = 0; i < 400 && display.run("xdotool search --onlyvisible --name '^Preferences$'").size() > 0; ++i)
      usleep(50000);
  }
}

INSTANTIATE_TEST_SUITE_P(UnderXvfb, WindowPlaces, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& manager) {
                           return manager.param ? std::string("UnderOpenbox") : std::string("WithoutAWindowManager");
                         });

}  // namespace
