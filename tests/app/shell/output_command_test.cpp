// Rendering from the application, scripted as a person would use it in the
// real velmora-ui program: a clip loaded as the source, the correction
// changed, Export > Image Sequence..., the format dialog, the save panel;
// the job is listed, runs in the background and writes the corrected clip.
// Cancel in the "Output Jobs" window stops a job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

#include "media/dpx_header.h"
#include "media/output_job.h"
#include "platform/message_route.h"
#include "platform/private_folder.h"
#include "platform/processes.h"
#include "platform/shared_memory.h"
#include "tools/standin_host/driver/sh_host.h"
#include "tests/app/shell/exchange_fixture.h"
#include "tests/media/media_test_files.h"
#include "tests/plugin/plugin_test_host.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kW = 48, kH = 27;

float ClipValue(uint32_t x, uint32_t y, int c, uint32_t n) {
  return float((x * 13 + y * 5 + uint32_t(c) * 300 + n * 60) % 1024) / 1023.0f;
}

std::string MakeClip(const std::string& folder, uint32_t frames) {
  fs::create_directories(folder);
  return WriteTestClip(folder, kW, kH, frames, ClipValue);
}

// 16-bit A, R, G, B of a DPX frame, full scale 32768.
std::vector<uint16_t> ReadFrame(const std::string& path) {
  std::vector<uint16_t> px(size_t(kW) * kH * 4);
  EXPECT_EQ(DPXReadImage(path.c_str(), px.data(), kW * 8, kW, kH, 16, false), kQVNoErr) << path;
  return px;
}

struct OutputCommandTest : testing::Test {
  ExchangeEnvironment env;
  PluginTestHost host;
  SHFrame frame;
  std::string renders;

  void SetUp() override {
    SHMakeFrame(kSHLayoutARGB8, 64, 48, 0, &frame);
    host.host.clip_frame = [this](int32_t) -> const SHFrame* { return &frame; };
    renders = env.folder + "/renders";
    fs::create_directories(renders);
  }
  void TearDown() override {
    // The host may have removed the block already.
    QVIgnoreStatus(PLShmRemoveKey(env.key));
  }

  size_t Outputs(const std::string& folder) {
    if (!fs::exists(folder)) return 0;
    return size_t(std::count_if(fs::directory_iterator(folder), fs::directory_iterator(), [](const auto& e) {
      return e.path().extension() == ".dpx";
    }));
  }
};

TEST_F(OutputCommandTest, AnImageSequenceOfTheClipIsWrittenWithTheCorrectionTheWindowShows) {
  const std::string clip = MakeClip(env.folder + "/clip", 6);
  // The host hands over a correction with its RGB section on; the script
  // halves the gain there.
  VL_SettingsStruct correction = DefaultSettings();
  correction.rgbEnable = correction.rgb[0].enable = 1;
  host.setSettings(correction);
  env.script("wait-exchange\nload-source " + clip + "\nset rgb_master_gain 0.5\n" +
             "result-pixel 5 5\nresult-pixel 30 20\nanswer-panel " + renders +
             "/shot\nmenu FEis\nkey return\nwait-jobs\ncancel\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  ASSERT_NE(log.find("load-source " + clip + " done"), std::string::npos) << log;
  EXPECT_NE(log.find("menu FEis chosen"), std::string::npos) << log;
  EXPECT_NE(log.find("output job shot.dpx ended 0"), std::string::npos) << log;
  EXPECT_NE(log.find("jobs done"), std::string::npos) << log;
  ASSERT_EQ(Outputs(renders + "/shot"), 6u) << log;

  // Frame 0 of the output is the picture the window showed, to within the
  // window's 8 bits, and every frame is its source frame at half the gain.
  const std::vector<uint16_t> first = ReadFrame(renders + "/shot/shot_000.dpx");
  for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{5, 5}, {30, 20}}) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "result %u %u ", x, y);
    const uint32_t shown = uint32_t(std::stoul(env.logValue(prefix), nullptr, 16));
    for (int c = 0; c < 3; ++c) {
      const double written = first[(size_t(y) * kW + x) * 4 + 1 + size_t(c)] / 32768.0 * 255.0;
      const double seen = double((shown >> (16 - 8 * c)) & 0xFF);
      EXPECT_NEAR(written, seen, 1.5) << prefix << "channel " << c;
    }
  }
  for (uint32_t n = 0; n < 6; ++n) {
    const std::vector<uint16_t> px = ReadFrame(renders + "/shot/shot_00" + std::to_string(n) + ".dpx");
    double worst = 0;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(px[(size_t(y) * kW + x) * 4 + 1 + size_t(c)] / 32768.0 -
                                           0.5 * ClipValue(x, y, c, n)));
    EXPECT_LT(worst, 2.0 / 1023) << "frame " << n;
  }
}

TEST_F(OutputCommandTest, CancelJobInTheJobListStopsTheJobAfterItsCurrentFrame) {
  const std::string clip = MakeClip(env.folder + "/clip", 120);
  env.script("wait-exchange\nload-source " + clip + "\nanswer-panel " + renders +
             "/shot\nmenu FEis\nkey return\ncancel-job\nwait-jobs\ncancel\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  EXPECT_NE(log.find("cancel-job "), std::string::npos) << log;
  EXPECT_NE(env.logValue("cancel-job ").find("shot.dpx | DPX Sequence"), std::string::npos) << log;
  EXPECT_NE(log.find("output job shot.dpx ended 1027"), std::string::npos) << log;
  EXPECT_LT(Outputs(renders + "/shot"), 120u) << "the job stopped early";
}

// A source frame that cannot be read stops the export there: one alert names
// the file and why, the frames before it are written and no black frame
// stands in for it.
TEST_F(OutputCommandTest, AnExportStopsAtAFrameThatCannotBeReadNamingItOnce) {
  const std::string clip = MakeClip(env.folder + "/clip", 6);
  const std::string cut = env.folder + "/clip/shot_0103.dpx";
  ASSERT_TRUE(fs::exists(cut));
  fs::resize_file(cut, 3000);  // the header whole, the pixels cut off
  env.script("wait-exchange\nload-source " + clip + "\nanswer-alerts\nanswer-panel " + renders +
             "/graded\nmenu FEis\nkey return\nwait-jobs\ncancel\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  EXPECT_NE(log.find("output job graded.dpx ended 1001"), std::string::npos) << log;
  const std::string said = "alert: Error during render: Unable to load media frame " + cut +
                           ": the file is damaged or cut short: its header and its length disagree\n";
  const size_t at = log.find(said);
  EXPECT_NE(at, std::string::npos) << log;
  size_t alerts = 0;
  for (size_t from = log.find("alert: "); from != std::string::npos; from = log.find("alert: ", from + 1)) ++alerts;
  EXPECT_EQ(alerts, 1u) << log;
  EXPECT_EQ(Outputs(renders + "/graded"), 3u) << log;
  EXPECT_FALSE(fs::exists(renders + "/graded/graded_003.dpx"));
}

// The sequence goes into the folder the save panel names, under that name:
// the frames, the row in the job list and the job's end all say it.
TEST_F(OutputCommandTest, TheSequenceTakesTheNameChosenInTheSavePanel) {
  const std::string clip = MakeClip(env.folder + "/clip", 3);
  env.script("wait-exchange\nload-source " + clip + "\nanswer-panel " + renders +
             "/graded\nmenu FEis\nkey return\nwait-jobs\ncancel\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  EXPECT_NE(log.find("output job graded.dpx ended 0"), std::string::npos) << log;
  EXPECT_EQ(Outputs(renders + "/graded"), 3u) << log;
  EXPECT_TRUE(fs::exists(renders + "/graded/graded_000.dpx"));
  EXPECT_FALSE(fs::exists(renders + "/shot")) << "no folder named after the clip";
}

// A sequence saved under the name of a folder that is there already asks
// first (headless, the script's answer takes the default, Replace); then
// only the new frames are left in it, beside the user's other files: the
// earlier export's frames, which carry its mark, go. The job's end is no
// line of the log without the debug switch.
TEST_F(OutputCommandTest, ASequenceOverAnEarlierOneAsksAndLeavesOnlyTheNewFrames) {
  const std::string clip = MakeClip(env.folder + "/clip", 3);
  const std::string earlier = renders + "/graded";
  fs::create_directories(earlier);
  for (int n = 0; n < 10; ++n) {
    const std::string earlierFrame = earlier + "/graded_00" + std::to_string(n) + ".dpx";
    std::ofstream(earlierFrame) << "earlier";
    const std::string mark = "graded.dpx";
    ASSERT_EQ(setxattr(earlierFrame.c_str(), kQVOutputFrameMark, mark.data(), mark.size(), 0), 0);
  }
  std::ofstream(earlier + "/notes.txt") << "the user's";
  unsetenv("VELMORA_DEBUG_LOG");
  env.script("wait-exchange\nload-source " + clip + "\nanswer-alerts\nanswer-panel " + earlier +
             "\nmenu FEis\nkey return\nwait-jobs\ncancel\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  setenv("VELMORA_DEBUG_LOG", "1", 1);
  const std::string log = env.logText();
  EXPECT_NE(log.find("\xE2\x80\x9Cgraded\xE2\x80\x9D already exists. Do you want to replace it?"), std::string::npos)
      << log;
  EXPECT_NE(log.find("jobs done"), std::string::npos) << log;
  EXPECT_EQ(log.find("output job"), std::string::npos) << log;
  EXPECT_EQ(Outputs(earlier), 3u) << log;
  EXPECT_EQ(ReadFrame(earlier + "/graded_002.dpx").size(), size_t(kW) * kH * 4) << "a new frame";
  EXPECT_FALSE(fs::exists(earlier + "/graded_003.dpx"));
  EXPECT_TRUE(fs::exists(earlier + "/notes.txt"));
  EXPECT_FALSE(fs::exists(renders + "/graded 1"));
}

// The host's clip, which has no file, is rendered from the frames the
// host gives for each frame's time: each output frame is what the effect
// renders of that frame with the correction OK hands back.
TEST_F(OutputCommandTest, TheHostsClipIsRenderedFrameByFrameAsTheEffectRendersIt) {
  constexpr int32_t kFrames = 5, kStep = 100;
  host.host.config.clip_frames = kFrames;
  host.host.config.time_step = kStep;
  std::map<int32_t, SHFrame> frames;
  for (int32_t n = 0; n < kFrames; ++n) {
    SHFrame& f = frames[n * kStep];
    SHMakeFrame(kSHLayoutARGB8, int32_t(kW), int32_t(kH), 0, &f);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        uint8_t* p = static_cast<uint8_t*>(f.world.data) + size_t(y) * size_t(f.world.row_bytes) + size_t(x) * 4;
        p[0] = 255;
        for (int c = 0; c < 3; ++c) p[1 + c] = uint8_t(std::lround(ClipValue(x, y, c, uint32_t(n)) * 255));
      }
  }
  host.host.clip_frame = [&frames](int32_t time) -> const SHFrame* {
    auto it = frames.find(time);
    return it == frames.end() ? nullptr : &it->second;
  };
  VL_SettingsStruct correction = DefaultSettings();
  correction.rgbEnable = correction.rgb[0].enable = 1;
  correction.hslEnable = correction.hsl[0].enable = 1;
  correction.hsl[0].saturation = 1.3f;
  host.setSettings(correction);
  env.script("wait-exchange\nset rgb_master_gain 0.7\nanswer-panel " + renders +
             "/host\nmenu FEis\nkey return\nwait-jobs\nok\nquit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  EXPECT_NE(log.find("output job host.dpx ended 0"), std::string::npos) << log;
  ASSERT_EQ(Outputs(renders + "/host"), size_t(kFrames)) << log;
  for (int32_t n = 0; n < kFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    SHFrame out;
    SHMakeFrame(kSHLayoutARGB8, int32_t(kW), int32_t(kH), 0, &out);
    ASSERT_EQ(SHRender(&host.host, frames[n * kStep], &out, n * kStep, true), kHINoErr);
    const std::vector<uint16_t> px = ReadFrame(renders + "/host/host_00" + std::to_string(n) + ".dpx");
    double worst = 0;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) {
          const uint8_t rendered =
              static_cast<const uint8_t*>(out.world.data)[size_t(y) * size_t(out.world.row_bytes) + x * 4 + 1 + size_t(c)];
          worst = std::max(worst, std::abs(px[(size_t(y) * kW + x) * 4 + 1 + size_t(c)] / 32768.0 * 255.0 - rendered));
        }
    EXPECT_LT(worst, 1.5) << "in 8-bit steps";
  }
}

// A frame the host does not give ends the render: with no message route
// between the programs (a folder stands where the link to the user's
// private folder belongs) the first request goes unanswered; the alert names the clip,
// the frame and why, the job's end says it failed, and no frame is written
// in its place.
TEST_F(OutputCommandTest, AFrameTheHostDoesNotGiveEndsTheRenderNamingIt) {
  PLRouteClose();
  fs::create_directories(env.folder + "/VELMORA_USER_SUPPORT/" + kPLPrivateFolderLink);
  host.host.config.clip_frames = 6;
  env.script("wait-exchange\nanswer-panel " + renders +
             "/broken\nmenu FEis\nkey return\nwait-alert\nkey return\nwait-jobs\ncancel\n"
             "quit\n");
  EXPECT_EQ(SHClickFullInterface(&host.host, 0), kHINoErr);
  const std::string log = env.logText();
  EXPECT_NE(log.find("alert: Error during render: Unable to load media frame Host Clip: frame 0: the host gave no "
                     "frame at time 0"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("output job broken.dpx ended 1012"), std::string::npos) << log;
  // Named once: the frame's own alert says why, and no second one follows.
  EXPECT_EQ(log.find("alert: Rendering \"broken.dpx\" failed"), std::string::npos) << log;
  EXPECT_EQ(Outputs(renders + "/broken"), 0u);
}

// An export running when the host ends: the application, which ends with
// its host, first stops the job after the frame it is on, as Quit would
// (the job's end is "cancelled", and every frame written is whole), and
// ends with status 1, not taken down by a job still writing into memory
// the program has freed. The host is velmora-host, a process of its own.
TEST(OutputWhenTheHostEnds, TheRunningExportStopsAfterItsFrameAndTheApplicationEnds) {
  ExchangeEnvironment env;
  // Narrow source frames made 3840 wide: each output frame takes a while.
  const std::string sources = env.folder + "/clip";
  fs::create_directories(sources);
  const std::string clip = WriteTestClip(sources, 16, 1080, 300, ClipValue);
  const std::string renders = env.folder + "/renders";
  fs::create_directories(renders);
  // The application's exit status, kept by a program standing in its place.
  const std::string wrapper = env.folder + "/velmora-ui.sh";
  std::ofstream(wrapper) << "#!/bin/sh\n'" << VELMORA_UI_PATH << "' \"$@\"\necho $? > '" << env.folder << "/status'\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  setenv("VELMORA_UI_PROGRAM", wrapper.c_str(), 1);
  env.script("wait-exchange\nload-source " + clip + "\nanswer-panel " + renders +
             "/wide\nmenu FEis\nfield Size: 3840\nkey return\nprint hsl_master_hue\nwait-jobs\ncancel\nquit\n");
  PLProcessSerial host = 0;
  ASSERT_EQ(PLLaunchProgram(VELMORA_HOST_PATH, {VELMORA_HOST_PATH, "--full-interface", "--out", env.folder + "/out"},
                            &host),
            kQVNoErr);
  ASSERT_TRUE(env.waitForLog("hsl_master_hue=", 120)) << env.logText();
  const PLProcessSerial app = PLFindProcess("velmora-ui", kCCKeyVariable);
  ASSERT_NE(app, 0u);
  kill(PLProcessIDOf(host), SIGKILL);
  // Judged by what the application says and its end; the outer wait only
  // keeps a broken build from hanging.
  EXPECT_TRUE(env.waitForLog("output job wide.dpx ended", 120)) << env.logText();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (PLProcessIsAlive(app) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(PLProcessIsAlive(app));
  while (!fs::exists(env.folder + "/status") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream status(env.folder + "/status");
  int code = -1;
  status >> code;
  EXPECT_EQ(code, 1) << "the host's end is the exchange's failure, and nothing took the program down";
  const std::string log = env.logText();
  EXPECT_NE(log.find("the host process ended during the exchange"), std::string::npos) << log;
  EXPECT_NE(log.find("output job wide.dpx ended 1027"), std::string::npos) << "stopped, not run to its end: " << log;
  EXPECT_EQ(log.find("alert:"), std::string::npos) << "nobody is left to answer an alert: " << log;
  size_t written = 0;
  for (const auto& entry : fs::directory_iterator(renders + "/wide")) written += entry.path().extension() == ".dpx";
  EXPECT_LT(written, 300u);
  for (const auto& entry : fs::directory_iterator(renders + "/wide"))
    EXPECT_EQ(entry.path().extension(), ".dpx") << entry.path() << ": no temporary file is left";
  if (written > 0) {
    std::vector<uint16_t> px(size_t(3840) * 1080 * 4);
    EXPECT_EQ(DPXReadImage((renders + "/wide/wide_" + std::string(written - 1 < 10 ? "00" : written - 1 < 100 ? "0" : "") +
                            std::to_string(written - 1) + ".dpx").c_str(),
                           px.data(), 3840 * 8, 3840, 1080, 16, false),
              kQVNoErr)
        << "the last frame written is whole";
  }
}

}  // namespace
