// velmora-host --full-interface with the real grading application, driven
// by a script of input instead of a person.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/shared_memory.h"
#include "settings/comm_block.h"
#include "tests/media/peer_tools.h"
#include "tests/scratch_folder.h"
#include "tests/tools/standin_host/host_run.h"
#include "tools/standin_host/sh_png.h"

namespace fs = std::filesystem;

namespace {

// The segment key the runs below use.
std::string testKey() { return std::to_string(0x59000000u | (uint32_t(getpid()) & 0xFFFFFu) << 4); }

// velmora-host in `dir` with private folders, a private segment key and the
// application running headless on `script`.
HostRun runHost(const std::string& dir, const std::string& script, const std::vector<std::string>& args) {
  return RunHostWithScript(dir, script, "'" VELMORA_HOST_PATH "'", args, 0x59000000u);
}

TEST(VelmoraHostFullInterface, TheReturnedCorrectionIsSavedAndRendered) {
  const std::string dir = MakeScratchFolder("grade");
  HostRun plain = runHost(dir, "", {"--out", "plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  HostRun graded = runHost(dir, "wait-exchange\nset hsl_master_saturation 250\nok\nquit\n",
                       {"--full-interface", "--frame", "2", "--out", "graded"});
  ASSERT_EQ(graded.status, 0) << graded.err;
  EXPECT_NE(graded.out.find("frame_0002.png"), std::string::npos) << graded.out;
  const std::string project = slurp(dir + "/graded/correction.vlhp");
  EXPECT_NE(project.find("\nvalue 6 250\n"), std::string::npos) << project;
  EXPECT_NE(slurp(dir + "/graded/frame_0001.png"), slurp(dir + "/plain/frame_0001.png"))
      << "the frames are rendered with the returned correction";

  // Cancel returns nothing: the render is the bundled correction's.
  HostRun cancelled = runHost(dir, "wait-exchange\nset hsl_master_saturation 250\ncancel\nquit\n",
                          {"--full-interface", "--out", "cancelled"});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(slurp(dir + "/cancelled/frame_0001.png"), slurp(dir + "/plain/frame_0001.png"));

  // Each program removes its route's socket as it ends: once the last
  // application has ended, none of the runs has left one behind.
  for (int i = 0; i < 2000 && PLFindProcessWith("velmora-ui", "VELMORA_SHM_KEY", testKey().c_str()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const fs::path folder = fs::read_symlink(dir + "/support/velmora-private-folder");
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().rfind("route.", 0), 0u) << entry.path();
}

// "Set Limiting On by Default" is for effects applied anew: the bundled
// correction, made by someone with the limiter off, renders the same with
// the preference on, and opening it and pressing OK with no edit changes
// no pixel; a new effect's Enable Limiter starts on.
TEST(VelmoraHostFullInterface, TheLimiterPreferenceLeavesACorrectionThatWasMadeAlone) {
  const std::string dir = MakeScratchFolder("limiter");
  HostRun before = runHost(dir, "", {"--out", "before"});
  ASSERT_EQ(before.status, 0) << before.err;
  fs::create_directories(dir + "/prefs");
  std::ofstream(dir + "/prefs/Velmora 3 UI Preferences.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "  <key>Limiter Default</key>\n  <integer>1</integer>\n</dict>\n</plist>\n";
  HostRun plain = runHost(dir, "", {"--out", "plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  HostRun opened = runHost(dir, "wait-exchange\nok\nquit\n", {"--full-interface", "--out", "opened"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  for (const char* frame : {"/frame_0001.png", "/frame_0006.png"}) {
    EXPECT_EQ(slurp(dir + "/plain" + frame), slurp(dir + "/before" + frame)) << frame;
    EXPECT_EQ(slurp(dir + "/opened" + frame), slurp(dir + "/before" + frame)) << frame;
  }
  HostRun params = runHost(dir, "", {"--list-params"});
  ASSERT_EQ(params.status, 0) << params.err;
  const size_t row = params.out.find("Enable Limiter");
  ASSERT_NE(row, std::string::npos) << params.out;
  const std::string line = params.out.substr(row, params.out.find('\n', row) - row);
  EXPECT_EQ(line.back(), '1') << "a new effect starts with the limiter on: " << line;
}

// What the application's script wrote after "Velmora 3 UI script: " and
// `prefix`, one entry a line.
std::vector<std::string> scriptLines(const std::string& log, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  const std::string lead = "Velmora 3 UI script: " + prefix;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(lead, 0) == 0) found.push_back(line.substr(lead.size()));
  return found;
}

// The mean difference of the red, green and blue samples (0 to 255) between
// a movie frame (RGB, 8 bits) and a PNG frame, over the middle of the
// picture, away from its soft edges.
double meanDifference(const uint8_t* movie, const SHImage& png) {
  const double scale = 255.0 / (png.bits == 16 ? 65535.0 : 255.0);
  double sum = 0;
  int64_t count = 0;
  for (int32_t y = png.height / 8; y < png.height * 7 / 8; ++y)
    for (int32_t x = png.width / 8; x < png.width * 7 / 8; ++x)
      for (int c = 0; c < 3; ++c, ++count)
        sum += std::abs(movie[(size_t(y) * size_t(png.width) + size_t(x)) * 3 + size_t(c)] -
                        png.samples[(size_t(y) * size_t(png.width) + size_t(x)) * 4 + size_t(c)] * scale);
  return count ? sum / double(count) : 0;
}

// The readout shows the host's frame in the host's format as soon as the
// exchange is attached: the bundled clip's 24 frames a second count
// non-drop, and the frame the host is on is the one shown.
TEST(VelmoraHostFullInterface, TheReadoutShowsTheHostsFrameAsSoonAsTheExchangeIsAttached) {
  const std::string dir = MakeScratchFolder("readout");
  HostRun run = runHost(dir, "wait-exchange\ntimecode\ncancel\nquit\n", {"--full-interface", "--frame", "3", "--out", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(slurp(dir + "/stderr.txt").find("timecode 00:00:00:02\n"), std::string::npos) << slurp(dir + "/stderr.txt");
}

// A rapid preview of the bundled clip in the application velmora-host
// opened: every clip frame goes into the cache movie once, in order, at the
// clip's rate and with its timecode, and the movie then shows each frame
// once a loop at that rate against the clock.
TEST(VelmoraHostFullInterface, ARapidPreviewOfTheClipHoldsEveryFrameOnceAndPlaysAtItsRate) {
  constexpr int kFrames = 6;
  constexpr double kRate = 24.0;  // the stand-in host's 2400 units, 100 a frame
  const std::string dir = MakeScratchFolder("rapid");
  // The temporary folder as the system's is: open to every user, so the
  // cache goes into the user's private folder within it.
  fs::create_directories(dir + "/temp");
  fs::permissions(dir + "/temp", fs::perms(01777));
  setenv("VELMORA_TEMP", (dir + "/temp").c_str(), 1);
  setenv("VELMORA_UI_DISPLAY", "1600x1000", 1);
  // Cancel: the frames velmora-host then renders have the correction the
  // preview rendered with. The movie plays until it has shown every frame
  // and three loops' worth in all. The click is on the Result pane's 'Rpvw'
  // button (the image pane is on the window's right), which ends the preview.
  HostRun r = runHost(dir,
                      "wait-exchange\nrapid-preview pane\nwait-preview\nwait-preview-shown " +
                          std::to_string(3 * kFrames) +
                          "\npreview-frames\nclick 1489 530\nwait 0.2\npreview-frames\ncancel\nquit\n",
                      {"--full-interface", "--out", "out"});
  unsetenv("VELMORA_UI_DISPLAY");
  unsetenv("VELMORA_TEMP");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("wait-preview-shown gave up"), std::string::npos) << r.err;
  const std::vector<std::string> movieLine = scriptLines(r.err, "preview movie ");
  ASSERT_EQ(movieLine.size(), 2u) << r.err;
  // The user's private folder, named by its link in the support folder.
  const std::string folder = fs::read_symlink(dir + "/support/velmora-private-folder").string();
  EXPECT_EQ(folder.rfind(dir + "/temp/velmora-" + std::to_string(geteuid()) + "-", 0), 0u) << folder;
  const std::string movie = folder + "/Velmora Cache.mov";
  EXPECT_EQ(movieLine[0], std::to_string(kFrames) + " " + movie);
  EXPECT_EQ(movieLine[1], "0 ") << "the bar's button ends the preview it started";
  ASSERT_TRUE(fs::exists(movie));
  EXPECT_EQ(fs::status(movie).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "the graded frames are the user's alone";

  // Played against the clock: each frame that went up is the one due at the
  // clip's rate when the player read the clock to choose it, counted from
  // when frame 0 was due, looping. So no frame is shown twice in a row, out
  // of order or early, and one is passed over only when the player had no
  // turn during its time (a busy machine); how late a chosen frame goes up
  // depends on the machine and is not judged. Every frame is seen.
  const std::vector<std::string> shown = scriptLines(r.err, "preview shown ");
  ASSERT_GE(shown.size(), size_t(3 * kFrames)) << r.err;
  std::vector<bool> seen(kFrames, false);
  int64_t previousDue = -1;
  for (const std::string& line : shown) {
    int64_t frame = -1, chosen = -1, up = -1;
    std::istringstream(line) >> frame >> chosen >> up;
    ASSERT_GE(frame, 0) << line;
    ASSERT_LT(frame, kFrames) << line;
    ASSERT_GE(chosen, 0) << line;
    EXPECT_GE(up, chosen) << line;
    // The frame due at the clock reading (rounded to a microsecond, so
    // within one of a frame's edge either side may be taken).
    const int64_t due = int64_t(std::floor(double(chosen) * kRate / 1e6));
    int64_t shownDue = -1;
    for (int64_t edge : {chosen - 1, chosen + 1}) {
      const int64_t near = int64_t(std::floor(double(edge) * kRate / 1e6));
      if (near >= 0 && near % kFrames == frame) shownDue = near;
    }
    EXPECT_NE(shownDue, -1) << "frame " << frame << " chosen " << chosen << " us after the start, when frame "
                            << due % kFrames << " of loop " << due / kFrames << " was due";
    EXPECT_GT(shownDue, previousDue) << line << ": shown again or out of order";
    previousDue = std::max(previousDue, shownDue);
    seen[size_t(frame)] = true;
  }
  for (int n = 0; n < kFrames; ++n) EXPECT_TRUE(seen[size_t(n)]) << "frame " << n << " never shown";

  // The movie holds the clip's frames in order: each is nearest to the
  // frame velmora-host rendered at its time.
  SHImage first;
  std::string error;
  ASSERT_TRUE(SHReadPNG(dir + "/out/frame_0001.png", &first, &error)) << error;
  const size_t frameBytes = size_t(first.width) * size_t(first.height) * 3;
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
  int status = 0;
  const std::string probe =
      RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                 "stream=nb_read_frames,r_frame_rate,width,height -of default=nw=1 '" + movie + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << probe;
  EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(kFrames) + "\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("r_frame_rate=24/1\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("width=" + std::to_string(first.width) + "\n"), std::string::npos) << probe;
  const std::string timecode =
      RunCapture("ffprobe -v error -show_entries stream_tags=timecode -of csv=p=0 '" + movie + "' 2>&1");
  EXPECT_NE(timecode.find("00:00:00:00"), std::string::npos) << timecode;
  const std::string raw = dir + "/movie.rgb";
  ASSERT_EQ(RunTool("ffmpeg -v error -i '" + movie + "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 '" + raw + "'"), 0);
  const std::string pixels = slurp(raw);
  ASSERT_EQ(pixels.size(), frameBytes * kFrames);
  std::vector<SHImage> rendered(kFrames);
  for (int k = 0; k < kFrames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/out/frame_%04d.png", k + 1);
    ASSERT_TRUE(SHReadPNG(dir + name, &rendered[size_t(k)], &error)) << error;
  }
  for (int n = 0; n < kFrames; ++n) {
    const auto* frame = reinterpret_cast<const uint8_t*>(pixels.data()) + frameBytes * size_t(n);
    int nearest = -1;
    double best = 1e9;
    for (int k = 0; k < kFrames; ++k) {
      const double d = meanDifference(frame, rendered[size_t(k)]);
      if (d < best) best = d, nearest = k;
    }
    EXPECT_EQ(nearest, n) << "movie frame " << n;
    EXPECT_LT(best, 4.0) << "movie frame " << n << " differs from the rendered frame";
  }
}

// With no route between the programs (a folder stands where the link to
// the user's private folder belongs), the host answers frame requests through the block
// at every time of the bundled clip, whose frames begin with a transparent
// black pixel: a step shows the stepped frame and the rapid preview holds
// every frame.
TEST(VelmoraHostFullInterface, WithoutARouteTheHostClipStepsAndPreviewsFrameByFrame) {
  const std::string dir = MakeScratchFolder("blockroad");
  fs::create_directories(dir + "/temp");
  fs::create_directories(dir + "/support/velmora-private-folder");
  setenv("VELMORA_TEMP", (dir + "/temp").c_str(), 1);
  HostRun r = runHost(dir,
                      "wait-exchange\nresult-sum\nstep 1\nresult-sum\nstep 1\nresult-sum\nstep -2\nresult-sum\n"
                      "rapid-preview pane\nwait-preview\npreview-frames\ncancel\nquit\n",
                      {"--full-interface", "--out", "out"});
  unsetenv("VELMORA_TEMP");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("The message route can't be opened"), std::string::npos) << r.err;
  const std::vector<std::string> sums = scriptLines(r.err, "result ");
  ASSERT_EQ(sums.size(), 4u) << r.err;
  EXPECT_NE(sums[1], sums[0]) << "the first step shows the next frame";
  EXPECT_NE(sums[2], sums[1]) << "and the second the one after";
  EXPECT_EQ(sums[3], sums[0]) << "back two: the first frame again";
  const std::vector<std::string> movieLine = scriptLines(r.err, "preview movie ");
  ASSERT_FALSE(movieLine.empty()) << r.err;
  const std::string movie = movieLine[0].substr(movieLine[0].find(' ') + 1);
  EXPECT_EQ(movieLine[0].substr(0, movieLine[0].find(' ')), "6") << r.err;
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string hashes = RunCapture("ffmpeg -v error -i '" + movie + "' -map 0:v:0 -f framemd5 - 2>/dev/null");
  std::set<std::string> distinct;
  std::istringstream lines(hashes);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') distinct.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(distinct.size(), 6u) << "every frame of the clip, each its own\n" << hashes;
}

TEST(VelmoraHostFullInterface, ProjectsAreNotReplacedAndFramesMustExist) {
  const std::string dir = MakeScratchFolder("refuse");
  std::ofstream(dir + "/mine.vlhp") << "velmora-host project 1\n";
  HostRun same = runHost(dir, "", {"--full-interface", "--project", "mine.vlhp", "--save-project", "mine.vlhp"});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("would replace the project"), std::string::npos) << same.err;
  HostRun beyond = runHost(dir, "", {"--full-interface", "--frame", "7"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("--frame 7: the clip has 6 frames"), std::string::npos) << beyond.err;
  HostRun zero = runHost(dir, "", {"--full-interface", "--frame", "0"});
  EXPECT_EQ(zero.status, 2);
  EXPECT_EQ(slurp(dir + "/mine.vlhp"), "velmora-host project 1\n");
}

// The mean of the red, green and blue samples of a frame, 0 to 1.
double meanLevel(const SHImage& image) {
  const double top = image.bits == 16 ? 65535.0 : 255.0;
  double sum = 0;
  for (size_t i = 0; i < image.samples.size(); ++i)
    if (i % 4 != 3) sum += image.samples[i] / top;
  return image.samples.empty() ? 0 : sum / double(image.samples.size() / 4 * 3);
}

// velmora-host's exchange answered by `edit` instead of the application:
// another process of the user that writes into the block. The program
// launched as the application only waits; this test takes the posted
// block, edits its correction and says the exchange is done.
HostRun runHostAgainstBlockWriter(const std::string& dir, const std::vector<std::string>& args,
                                  const std::function<void(VL_SettingsStruct*)>& edit) {
  const std::string stand = dir + "/waiting-application";
  std::ofstream(stand) << "#!/bin/sh\necho $$ >'" << dir << "/application.pid'\nexec sleep 60\n";
  fs::permissions(stand, fs::perms::owner_all);
  setenv("VELMORA_UI_PROGRAM", stand.c_str(), 1);
  HostRun run;
  std::thread host([&] { run = runHost(dir, "", args); });
  const int32_t key = int32_t(std::stoul(testKey()));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  CCUIComm* block = nullptr;
  while (!block && std::chrono::steady_clock::now() < end) {
    int32_t id = -1;
    if (PLShmOpen(key, &id) == kQVNoErr) {
      block = static_cast<CCUIComm*>(PLShmAttach(id));
      while (block && block->state != kCCStatePosted && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!block) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(block, nullptr) << "no block was posted";
  if (block) {
    edit(&block->settings);
    block->state = kCCStateDone;
    PLShmDetach(block);
  }
  host.join();
  unsetenv("VELMORA_UI_PROGRAM");
  if (const std::string pid = slurp(dir + "/application.pid"); !pid.empty()) kill(std::stoi(pid), SIGKILL);
  return run;
}

// Another process of the user may write anything into the block: the
// effect takes the correction held to the ranges the application holds its
// own to, so the frames are rendered from finite values and the project
// saved with it loads again; what is not a record at all is refused.
TEST(VelmoraHostFullInterface, ACorrectionWrittenIntoTheBlockByAnotherProcessIsHeldOrRefused) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  for (float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
    SCOPED_TRACE(v);
    const std::string dir = MakeScratchFolder("held");
    HostRun r = runHostAgainstBlockWriter(dir, {"--full-interface", "--out", "out"}, [v](VL_SettingsStruct* s) {
      // Fields whose nearest held value leaves a picture to see (a gain or
      // a curve point held to 0 would rightly make it black).
      s->hslEnable = s->rgbEnable = s->lumaRangesEnable = s->limiter_enable = 1;
      s->hsl[0].enable = s->rgb[0].enable = 1;
      for (float* f : {&s->hsl[0].saturation, &s->hsl[0].hue, &s->hsl[0].contrast, &s->hsl[0].gamma,
                       &s->rgb[0].gamma, &s->rgb[0].channel[1].ped, &s->limiter.limiter_luma_max,
                       &s->limiter.limiter_softclip_knee, &s->lumaRanges.lumarange_shadowx})
        *f = v;
    });
    ASSERT_EQ(r.status, 0) << r.err;
    SHImage frame;
    std::string error;
    ASSERT_TRUE(SHReadPNG(dir + "/out/frame_0001.png", &frame, &error)) << error;
    EXPECT_GT(meanLevel(frame), 0.05) << "the frame is rendered black";
    const std::string project = slurp(dir + "/out/correction.vlhp");
    EXPECT_EQ(project.find("nan"), std::string::npos) << project;
    EXPECT_EQ(project.find("inf"), std::string::npos) << project;
    HostRun again = runHost(dir, "", {"--project", "out/correction.vlhp", "--out", "again"});
    ASSERT_EQ(again.status, 0) << again.err << "\n" << project;
    EXPECT_EQ(slurp(dir + "/again/frame_0001.png"), slurp(dir + "/out/frame_0001.png"))
        << "the saved project renders what the exchange rendered";
  }

  const std::string dir = MakeScratchFolder("refused");
  HostRun r = runHostAgainstBlockWriter(dir, {"--full-interface", "--out", "out"},
                                        [](VL_SettingsStruct* s) { s->byteOrderFlag = 0xDEADBEEF; });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("not a correction record"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was saved or rendered"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

// Waits until the file holds the text; false after `seconds`.
bool waitForText(const std::string& path, const std::string& text, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (slurp(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until the file has not grown for `quiet` seconds; false when it is
// still growing after `seconds`.
bool waitForQuiet(const std::string& path, double quiet, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  size_t size = slurp(path).size();
  auto grew = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t now = slurp(path).size();
    if (now != size) {
      size = now;
      grew = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - grew >= std::chrono::duration<double>(quiet)) {
      return true;
    }
  }
  return false;
}

bool waitUntilGone(PLProcessSerial process, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (PLProcessIsAlive(process) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !PLProcessIsAlive(process);
}

TEST(VelmoraHostFullInterface, ASecondExchangeOrASignalEndsItWithoutWritingAnything) {
  // The processes of this test are found by the exchange key they share.
  setenv(kCCKeyVariable, testKey().c_str(), 1);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string first = MakeScratchFolder("first");
    HostRun open;
    std::thread opener([&] { open = runHost(first, "wait-exchange\nprint hsl_master_hue\nwait 60\nok\nquit\n", {"--full-interface", "--out", "out"}); });
    ASSERT_TRUE(waitForText(first + "/stderr.txt", "hsl_master_hue=", 30)) << slurp(first + "/stderr.txt");
    const PLProcessSerial host = PLFindProcess("velmora-host", kCCKeyVariable);
    const PLProcessSerial app = PLFindProcess("velmora-ui", kCCKeyVariable);

    // A second host finds the exchange open: it says so, and writes nothing.
    const std::string second = MakeScratchFolder("second");
    HostRun refused = runHost(second, "ok\nquit\n", {"--full-interface", "--out", "out"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is open for another effect"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Unable to acquire sufficient shared memory"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(second + "/out"));

    // A signal to the first host ends its exchange at once.
    kill(PLProcessIDOf(host), signal);
    opener.join();
    EXPECT_EQ(open.status, 130) << open.err;
    EXPECT_NE(open.out.find("Interrupted: nothing was saved or rendered"), std::string::npos) << open.out;
    EXPECT_FALSE(fs::exists(first + "/out"));
    EXPECT_TRUE(waitUntilGone(app, 10)) << "the application ends with its host";
    if (PLProcessIsAlive(app)) kill(PLProcessIDOf(app), SIGKILL);
  }
  unsetenv(kCCKeyVariable);
}

// While the application asks for clip frames one after another (each an
// event to the host and its reply), one program is stopped, so that the
// other is left waiting on it, and then killed: the other's wait ends by the
// end of the killed one, not by the time-out of an event's reply, as the
// survivor's own words say.
TEST(VelmoraHostFullInterface, KillingEitherProgramDuringAnEventEndsTheOthersWait) {
  setenv(kCCKeyVariable, testKey().c_str(), 1);
  std::string script = "wait-exchange\nprint hsl_master_hue\n";
  for (int i = 0; i < 3000; ++i) script += "request-frame 100\nwait 0.005\n";
  script += "cancel\nquit\n";
  for (const char* killed : {"velmora-host", "velmora-ui"}) {
    SCOPED_TRACE(killed);
    const std::string dir = MakeScratchFolder("killed");
    HostRun run;
    std::thread host([&] { run = runHost(dir, script, {"--full-interface", "--out", "out"}); });
    const std::string log = dir + "/stderr.txt";
    EXPECT_TRUE(waitForText(log, "request 100 320x180", 60)) << slurp(log);
    const PLProcessSerial victim = PLFindProcess(killed, kCCKeyVariable);
    const PLProcessSerial other =
        PLFindProcess(std::string(killed) == "velmora-host" ? "velmora-ui" : "velmora-host", kCCKeyVariable);
    ASSERT_NE(victim, 0u);
    ASSERT_NE(other, 0u);
    kill(PLProcessIDOf(victim), SIGSTOP);
    // The application's requests come to a stop: it waits for the stopped
    // host's reply (a quiet second, however busy the machine).
    const bool quiet = waitForQuiet(log, 1.0, 60);
    if (std::string(killed) == "velmora-host") {
      EXPECT_TRUE(quiet) << "the application waits for the stopped host's reply";
    }
    kill(PLProcessIDOf(victim), SIGKILL);
    EXPECT_TRUE(waitUntilGone(other, 60)) << slurp(log);
    if (PLProcessIsAlive(other)) kill(PLProcessIDOf(other), SIGKILL);
    host.join();
    if (std::string(killed) == "velmora-ui") {
      EXPECT_EQ(run.status, 1);
      // The host saw the application end; it did not give up on an answer.
      EXPECT_NE(run.err.find("ended before the exchange was finished"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("did not answer in time"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(dir + "/out"));
    } else {
      // The request the application was waiting on ended as the host's end
      // broke the connection (error -609), not by the reply's time-out.
      EXPECT_NE(slurp(log).find("the host's message route refused a frame request (error -609)"), std::string::npos)
          << slurp(log);
      EXPECT_NE(slurp(log).find("the host process ended during the exchange"), std::string::npos) << slurp(log);
    }
  }
  unsetenv(kCCKeyVariable);
}

// DISPLAY set but empty names no display: the application says so and
// ends at once, as without DISPLAY, and the host reports the exchange
// unfinished instead of waiting on windows nobody can see. (The outer
// time-out only bounds a run that would wait for ever.)
TEST(VelmoraHostFullInterface, AnEmptyDisplayIsNoDisplay) {
  const std::string dir = MakeScratchFolder("emptydisplay");
  HostRun r = RunHostWithScript(dir, "",
                                "timeout 60 env -u VELMORA_UI_SCRIPT -u VELMORA_UI_HEADLESS -u WAYLAND_DISPLAY "
                                "-u SDL_VIDEODRIVER DISPLAY= '" VELMORA_HOST_PATH "'",
                                {"--full-interface", "--out", "out"}, 0x59000000u);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("velmora-ui: no display to show the picture on (DISPLAY is set but empty)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("nothing was saved or rendered"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST(VelmoraHostFullInterface, AnExchangeThatDoesNotFinishWritesNothing) {
  // The application cannot start on a screen below 1024 x 768, and one whose
  // script ends before OK or Cancel ends with the exchange unfinished.
  struct Case {
    const char* name;
    const char* display;
    const char* script;
    const char* said;
  };
  for (const Case& c : {Case{"small screen", "800x600", "ok\nquit\n", "could not start work on the frame"},
                        Case{"script ends", "1600x1000", "wait-exchange\nprint hsl_master_hue\n",
                             "ended before the exchange was finished"}}) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeScratchFolder("unfinished");
    setenv("VELMORA_UI_DISPLAY", c.display, 1);
    HostRun r = runHost(dir, c.script, {"--full-interface", "--out", "out"});
    unsetenv("VELMORA_UI_DISPLAY");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was saved or rendered"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/out"));
  }
}

}  // namespace
