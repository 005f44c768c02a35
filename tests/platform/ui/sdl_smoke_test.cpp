// Runs the SDL2 backend on a real (usually virtual) display: a window shows,
// a synthetic click through SDL presses its button, and the on-screen
// pixels are checked. Skips when no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fourcc.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/ui_window.h"

namespace {

// The keyboard focus of a display is one for all its programs: these tests
// take turns on it, so one test's windows never take the focus another
// test is watching (ctest runs them side by side on one display).
class DisplayTurn {
 public:
  DisplayTurn() {
    const char* display = std::getenv("DISPLAY");
    std::string name = "/tmp/velmora-display-turn";
    for (const char* c = display ? display : ""; *c; ++c) name += std::isalnum(uint8_t(*c)) ? *c : '_';
    fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~DisplayTurn() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

TEST(TKSDLSmoke, RealWindowShowsAndTakesAClick) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  TKWindow* w = TKCreateWindow(kTKWindowPlain, TKMakeRect(40, 40, 240, 120), "Smoke");
  ASSERT_NE(w, nullptr);
  TKSetWindowContentColor(w, TKColor{0, 0.5, 0, 1});
  TKControl* button = TKNewPushButton(w, TKMakeRect(70, 45, 100, 30), "Press", QVFourCC("prss"));
  TKSetDefaultButton(w, button);
  int presses = 0;
  TKInstallWindowHandler(w, [&](TKEvent& e) {
    if (e.kind != kTKEventCommand || e.command != QVFourCC("prss")) return kQVErrNotHandled;
    ++presses;
    return kQVNoErr;
  });
  TKShowWindow(w);
  TKRunFor(0.3);  // let the window map and draw
  ASSERT_TRUE(TKSDLPushClick(w, TKPoint{120, 60}));
  EXPECT_TRUE(TKRunUntil([&] { return presses == 1; }, 5.0));

  TKInvalidateWindow(w);
  TKRunFor(0.1);
  TKImage* shot = TKSDLCaptureWindow(w);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(TKImageGetPixel(shot, 5, 5) & 0xFFFFFF, 0x008000u);  // content colour
  uint32_t face = TKImageGetPixel(shot, 80, 50) & 0xFFFFFF;        // the default button's blue face
  EXPECT_GT(face & 0xFF, 0xA0u);
  EXPECT_LT((face >> 16) & 0xFF, 0x60u);
  TKImageDispose(shot);
  TKShutdownToolkit();
}

// A window SDL refuses to make is no window at all: the toolkit gives none,
// keeps SDL's reason for the program to end with, and asks the loop to quit
// rather than leave the program waiting on a window that is not there.
TEST(TKSDLSmoke, AWindowSDLRefusesIsNoneAndSDLsReasonIsKept) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  EXPECT_EQ(TKWindowSystemFailure(), "");
  TKClearQuitRequest();
  const size_t before = TKWindowList().size();
  EXPECT_EQ(TKCreateWindow(kTKWindowPlain, TKMakeRect(0, 0, 40000, 100), "Too wide"), nullptr);
  EXPECT_EQ(TKWindowList().size(), before);
  EXPECT_EQ(TKWindowSystemFailure().rfind("a window could not be made: ", 0), 0u) << TKWindowSystemFailure();
  EXPECT_GT(TKWindowSystemFailure().size(), std::strlen("a window could not be made: ")) << "SDL's reason";
  EXPECT_TRUE(TKQuitRequested());
  TKClearQuitRequest();
  TKShutdownToolkit();
  EXPECT_EQ(TKInitToolkit(kTKBackendSDL), kQVNoErr);
  EXPECT_EQ(TKWindowSystemFailure(), "") << "a new start begins afresh";
  TKShutdownToolkit();
}

// The program gains the focus with its first window; the focus moving to
// another of its windows, even a turn of the loop later, is no loss; every
// window of it going away is.
TEST(TKSDLSmoke, TheProgramIsActiveWhileAnyOfItsWindowsHasTheFocus) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  std::vector<TKEventKind> seen;
  TKInstallAppHandler([&](TKEvent& e) {
    if (e.kind == kTKEventAppActivated || e.kind == kTKEventAppDeactivated) seen.push_back(e.kind);
    return kQVErrNotHandled;
  });
  TKWindow* first = TKCreateWindow(kTKWindowPlain, TKMakeRect(40, 40, 200, 100), "First");
  TKWindow* second = TKCreateWindow(kTKWindowPlain, TKMakeRect(300, 40, 200, 100), "Second");
  TKShowWindow(first);
  TKRunFor(0.3);
  SDL_SetWindowInputFocus(static_cast<SDL_Window*>(first->backendData));
  if (!TKRunUntil([&] { return !seen.empty(); }, 2.0)) {
    TKShutdownToolkit();
    GTEST_SKIP() << "the display gives no keyboard focus";
  }
  EXPECT_EQ(seen, std::vector<TKEventKind>{kTKEventAppActivated});
  TKShowWindow(second);
  TKRunFor(0.2);
  SDL_SetWindowInputFocus(static_cast<SDL_Window*>(second->backendData));
  TKRunFor(0.6);
  EXPECT_EQ(seen, std::vector<TKEventKind>{kTKEventAppActivated}) << "the focus stayed with the program";
  // The focused window goes, and a turn later another of ours takes the focus.
  TKHideWindow(second);
  TKRunFor(0.05);
  SDL_SetWindowInputFocus(static_cast<SDL_Window*>(first->backendData));
  TKRunFor(0.6);
  EXPECT_EQ(seen, std::vector<TKEventKind>{kTKEventAppActivated}) << "a loss taken back at once is no loss";
  TKHideWindow(first);
  TKHideWindow(second);
  EXPECT_TRUE(TKRunUntil([&] { return seen.size() == 2; }, 3.0));
  EXPECT_EQ(seen, (std::vector<TKEventKind>{kTKEventAppActivated, kTKEventAppDeactivated}));
  TKShutdownToolkit();
}

// A pointer that jumps out of a window is seen where it went: the move the
// display reports on leaving, held to the window's edge, is taken at the
// pointer's real place (a menu bar would otherwise take it for a pass over
// the title above that place).
TEST(TKSDLSmoke, APointerLeavingAWindowIsSeenWhereItWent) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  TKWindow* bar = TKCreateWindow(kTKWindowBorderless, TKMakeRect(40, 40, 300, 20), "Bar");
  std::vector<TKPoint> moves;  // global points of the moves the bar was given
  TKInstallWindowHandler(bar, [&](TKEvent& e) {
    if (e.kind == kTKEventMouseMoved && e.window == bar)
      moves.push_back(TKPoint{e.where.x + bar->bounds.left, e.where.y + bar->bounds.top});
    return kQVErrNotHandled;
  });
  TKShowWindow(bar);
  TKRunFor(0.3);
  SDL_WarpMouseGlobal(100, 50);
  if (!TKRunUntil([&] { return !moves.empty(); }, 2.0)) {
    TKShutdownToolkit();
    GTEST_SKIP() << "the display moves no pointer";
  }
  moves.clear();
  SDL_WarpMouseGlobal(250, 200);
  TKRunFor(0.5);
  for (const TKPoint& p : moves)
    EXPECT_FALSE(TKRectContains(bar->bounds, p)) << "a move inside the bar at " << p.x << "," << p.y;
  TKShutdownToolkit();
}

// Windows selected one after another within one turn of the loop, the last
// a full-screen one: the display reports each focus change later, in order,
// and the full-screen window stays key and in front. Taking the keyboard
// back on a report that a later change has overtaken would start a round of
// such reports between the windows that never ends.
TEST(TKSDLSmoke, WindowsSelectedInQuickSuccessionLeaveTheLastOneKey) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  TKWindow* windows[] = {TKCreateWindow(kTKWindowPlain, TKMakeRect(40, 40, 200, 100), "First"),
                         TKCreateWindow(kTKWindowBorderless, TKMakeRect(0, 0, 400, 20), "Strip"),
                         TKCreateWindow(kTKWindowFullScreen, TKMakeRect(0, 0, 640, 480), "Full")};
  int activations = 0;
  for (TKWindow* w : windows) {
    ASSERT_NE(w, nullptr);
    TKInstallWindowHandler(w, [&](TKEvent& e) {
      if (e.kind == kTKEventWindowActivated) ++activations;
      return kQVErrNotHandled;
    });
  }
  TKShowWindow(windows[0]);
  TKShowWindow(windows[1]);
  TKSelectWindow(windows[0]);
  TKShowWindow(windows[2]);
  TKSelectWindow(windows[2]);
  TKRunFor(1.0);
  const int settled = activations;
  TKRunFor(1.0);
  EXPECT_EQ(activations, settled) << "the windows still take the keyboard from each other";
  EXPECT_EQ(TKFrontWindow(), windows[2]);
  EXPECT_EQ(SDL_GetKeyboardFocus(), static_cast<SDL_Window*>(windows[2]->backendData)) << "the display's keyboard too";
  TKShutdownToolkit();
}

// A pointer that jumps out of one window into another is never reported at a
// place it did not reach: in particular not pulled back onto the edge of the
// window it left (from the menu bar into an open menu, that edge lies over
// another menu's title).
TEST(TKSDLSmoke, APointerLeavingAWindowIsNotReportedOnItsEdge) {
  DisplayTurn turn;
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  TKWindow* strip = TKCreateWindow(kTKWindowBorderless, TKMakeRect(0, 0, 400, 22), "Strip");
  TKWindow* below = TKCreateWindow(kTKWindowBorderless, TKMakeRect(0, 22, 400, 200), "Below");
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(below, nullptr);
  std::vector<TKPoint> onStrip;
  TKInstallWindowHandler(strip, [&](TKEvent& e) {
    if (e.kind == kTKEventMouseMoved || e.kind == kTKEventMouseDragged) onStrip.push_back(e.where);
    return kQVErrNotHandled;
  });
  TKShowWindow(strip);
  TKShowWindow(below);
  TKRunFor(0.5);
  SDL_WarpMouseGlobal(100, 11);
  TKRunFor(0.3);
  if (onStrip.empty()) GTEST_SKIP() << "the display reports no pointer moves";
  onStrip.clear();
  SDL_WarpMouseGlobal(300, 120);
  TKRunFor(0.3);
  for (const TKPoint& p : onStrip) EXPECT_NE(p.x, 300) << "reported at " << p.x << "," << p.y << " on the strip";
  TKShutdownToolkit();
}

// What a command writes on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char block[256];
    while (std::fgets(block, sizeof block, p)) out += block;
    pclose(p);
  }
  return out;
}

// The X window id of the window with this title ("0x..."), empty when none.
std::string XWindowNamed(const std::string& title) {
  const std::string info = Output("xwininfo -name '" + title + "' 2>/dev/null");
  const size_t at = info.find("Window id: ");
  if (at == std::string::npos) return {};
  const size_t from = at + 11, to = info.find(' ', from);
  return info.substr(from, to - from);
}

// A modal window is transient for the window it stands over, so a window
// manager keeps it above that window: a click on the main window cannot bury
// the question the program waits on.
TEST(TKSDLSmoke, AModalWindowIsTransientForTheWindowItStandsOver) {
  DisplayTurn turn;
  if (std::system("command -v xprop xwininfo > /dev/null 2>&1") != 0) GTEST_SKIP() << "xprop or xwininfo missing";
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) GTEST_SKIP() << "no display";
  const std::string tag = " " + std::to_string(getpid());
  TKWindow* main = TKCreateWindow(kTKWindowPlain, TKMakeRect(40, 40, 400, 300), ("Main" + tag).c_str());
  TKShowWindow(main);
  TKRunFor(0.2);
  const std::string mainId = XWindowNamed("Main" + tag);
  if (mainId.empty()) {
    TKShutdownToolkit();
    GTEST_SKIP() << "not an X display";
  }
  TKWindow* question = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, 200, 100), ("Question" + tag).c_str());
  std::string said;
  TKInstallTimer(0.2, 0, [&](TKTimer* timer) {
    said = Output("xprop -id " + XWindowNamed("Question" + tag) + " WM_TRANSIENT_FOR");
    TKRemoveTimer(timer);
    TKEndModal(question, 1);
  });
  EXPECT_EQ(TKRunModal(question), 1);
  EXPECT_NE(said.find("window id # " + mainId), std::string::npos) << said << " (main " << mainId << ")";
  TKShutdownToolkit();
}

// A shown window that keeps the click count of every press; it is busy
// for `busyMs` with the first press. Null when no display can be opened.
TKWindow* OpenClickWindow(std::vector<int32_t>* counts, int busyMs) {
  if (TKInitToolkit(kTKBackendSDL) != kQVNoErr) return nullptr;
  TKWindow* w = TKCreateWindow(kTKWindowPlain, TKMakeRect(60, 60, 300, 200), "Clicks");
  TKInstallWindowHandler(w, [counts, busyMs](TKEvent& e) {
    if (e.kind != kTKEventMouseDown) return kQVErrNotHandled;
    counts->push_back(e.clickCount);
    if (counts->size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
    return kQVNoErr;
  });
  TKShowWindow(w);
  TKRunFor(0.3);
  return w;
}

// Two quick clicks are a double click even when the program is busy with
// the first one while the second is made: they are timed when they were
// made, not when the program came to read them.
TEST(TKSDLSmoke, TwoQuickClicksMadeWhileTheProgramIsBusyAreADoubleClick) {
  DisplayTurn turn;
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  std::vector<int32_t> counts;
  // Busy with the first click for longer than a double click lasts.
  TKWindow* w = OpenClickWindow(&counts, 900);
  if (!w) GTEST_SKIP() << "no display";
  const TKRect b = w->bounds;
  const std::string at = std::to_string(b.left + 100) + " " + std::to_string(b.top + 80);
  // Clicked from another process while the loop runs, so the second click
  // comes while the first is being handled.
  ASSERT_EQ(std::system(("(sleep 0.2; xdotool mousemove " + at + " click --repeat 2 --delay 120 1) &").c_str()), 0);
  TKRunUntil([&] { return counts.size() >= 2; }, 5.0);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 2) << "the second click was counted as a click of its own";
  TKShutdownToolkit();
}

// Two clicks 20 px apart are two clicks, however close in time: the count
// is the toolkit's own (a few pixels, by the window system's times), not
// the one SDL makes with its wider reach and its own clock.
TEST(TKSDLSmoke, TwoQuickClicksOnTwoPlacesAreTwoClicks) {
  DisplayTurn turn;
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  std::vector<int32_t> counts;
  TKWindow* w = OpenClickWindow(&counts, 0);
  if (!w) GTEST_SKIP() << "no display";
  const TKRect b = w->bounds;
  const std::string x = std::to_string(b.left + 100);
  const std::string first = x + " " + std::to_string(b.top + 60), second = x + " " + std::to_string(b.top + 80);
  ASSERT_EQ(std::system(("(sleep 0.2; xdotool mousemove " + first + " click 1 sleep 0.35 mousemove " + second +
                         " click 1) &")
                            .c_str()),
            0);
  TKRunUntil([&] { return counts.size() >= 2; }, 5.0);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1) << "a click on another place was counted as a double click";
  TKShutdownToolkit();
}

}  // namespace
