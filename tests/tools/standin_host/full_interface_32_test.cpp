// The 32-bit velmora-host --full-interface with the 64-bit grading
// application: the exchange over the 32-bit block, frames asked for by
// event, and the correction brought back and rendered. The application is
// driven by a script of input instead of a person.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch_folder.h"
#include "tests/tools/standin_host/host_run.h"
#include "tools/standin_host/driver/sh_layouts.h"
#include "tools/standin_host/sh_png.h"

namespace {

bool applicationBuilt() { return access(VELMORA_UI_PROGRAM_PATH, X_OK) == 0; }

// The 32-bit host in `dir` (under the emulator where the kernel needs one)
// with private folders and segment key, the application headless on `script`.
// The host starts the application it was built to start.
HostRun runHost(const std::string& dir, const std::string& script, const std::vector<std::string>& args) {
  return RunHostWithScript(dir, script, VELMORA_EMULATOR " '" VELMORA_HOST_PATH "'", args, 0x5A000000u,
                           "-u VELMORA_UI_PROGRAM");
}

// What the application's script wrote after "Velmora 3 UI script: " and `prefix`.
std::string scriptValue(const std::string& log, const std::string& prefix) {
  std::istringstream lines(log);
  const std::string lead = "Velmora 3 UI script: " + prefix;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(lead, 0) == 0) return line.substr(lead.size());
  return "(not written)";
}

// "WIDTHxHEIGHT FINGERPRINT" of a PNG frame in the host's 8-bit A, R, G, B
// pixels, as the application sums the frames it receives and makes.
std::string summaryOf(const std::string& png) {
  SHImage image;
  std::string error;
  if (!SHReadPNG(png, &image, &error)) return error;
  SHFrame frame;
  SHMakeFrame(kSHLayoutARGB8, image.width, image.height, 0, &frame);
  SHImageToFrame(image, &frame);
  const auto* bytes = static_cast<const uint8_t*>(frame.world.data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size_t(frame.world.row_bytes) * size_t(frame.world.height); ++i)
    h = (h ^ bytes[i]) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d %016llx", frame.world.width, frame.world.height,
                static_cast<unsigned long long>(h));
  return text;
}

// The bundled clip's frames made opaque, in `dir`: the application takes
// frames in premultiplied, so only opaque pixels come back byte for byte.
std::vector<std::string> opaqueClip(const std::string& dir) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "frame_000" + std::to_string(i) + ".png";
    SHImage image;
    std::string error;
    EXPECT_TRUE(SHReadPNG(std::string(VELMORA_SOURCE_DIR) + "/tools/standin_host/clip/" + name, &image, &error))
        << error;
    for (size_t a = 3; a < image.samples.size(); a += 4) image.samples[a] = image.bits == 16 ? 65535 : 255;
    paths.push_back(dir + "/" + name);
    EXPECT_TRUE(SHWritePNG(paths.back(), image, &error)) << error;
  }
  return paths;
}

// Edit, OK: the correction comes back, is saved and rendered, and the
// rendered frame is the application's result byte for byte. On the way the
// application asks for another clip frame and for the host's preview toggle
// by event, as the 32-bit block tells it to.
TEST(VelmoraHost32FullInterface, TheApplicationGradesTheClipAndTheRenderIsItsResult) {
  if (!applicationBuilt())
    GTEST_SKIP() << "the 64-bit grading application is not at " VELMORA_UI_PROGRAM_PATH
                    " (scripts/test.sh builds it; -DVELMORA_UI_PROGRAM=PATH names another)";
  const std::string dir = MakeScratchFolder("grade32");
  const std::string clip = dir + "/clip/";
  std::filesystem::create_directories(clip);
  const std::vector<std::string> frames = opaqueClip(clip);
  // The bundled correction, whose HSL section is on.
  const std::string project = std::string(VELMORA_SOURCE_DIR) + "/tools/standin_host/clip/correction.vlhp";
  std::vector<std::string> args = {"--project", project, "--layout", "argb8", "--out", "plain"};
  args.insert(args.end(), frames.begin(), frames.end());
  const HostRun plain = runHost(dir, "", args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  args = {"--project", project, "--full-interface", "--frame", "2", "--layout", "argb8", "--out", "graded"};
  args.insert(args.end(), frames.begin(), frames.end());
  const HostRun graded = runHost(dir,
                                 "wait-exchange\nrequest-route\nframe-sum\nrequest-frame 200\ntoggle-preview\n"
                                 "set hsl_master_saturation 250\nresult-sum\nok\nquit\n",
                                 args);
  ASSERT_EQ(graded.status, 0) << graded.out << graded.err;
  EXPECT_EQ(scriptValue(graded.err, "request-route "), "message") << graded.err;
  EXPECT_EQ(scriptValue(graded.err, "frame "), summaryOf(clip + "frame_0002.png")) << graded.err;
  EXPECT_EQ(scriptValue(graded.err, "request 200 "), summaryOf(clip + "frame_0003.png")) << graded.err;
  EXPECT_EQ(scriptValue(graded.err, "toggle-preview "), "0") << graded.err;

  EXPECT_NE(slurp(dir + "/graded/correction.vlhp").find("\nvalue 6 250\n"), std::string::npos);
  EXPECT_EQ(scriptValue(graded.err, "result "), summaryOf(dir + "/graded/frame_0002.png"))
      << "the frame rendered with the returned correction is the application's result";
  EXPECT_NE(summaryOf(dir + "/graded/frame_0002.png"), summaryOf(dir + "/plain/frame_0002.png"));
}

// The bundled clip: Cancel brings nothing back, the render is the bundled
// correction's.
TEST(VelmoraHost32FullInterface, CancelLeavesTheCorrectionAsItWas) {
  if (!applicationBuilt())
    GTEST_SKIP() << "the 64-bit grading application is not at " VELMORA_UI_PROGRAM_PATH
                    " (scripts/test.sh builds it; -DVELMORA_UI_PROGRAM=PATH names another)";
  const std::string dir = MakeScratchFolder("cancel32");
  const HostRun plain = runHost(dir, "", {"--layout", "argb8", "--out", "plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const HostRun cancelled = runHost(dir, "wait-exchange\nset hsl_master_saturation 250\ncancel\nquit\n",
                                    {"--full-interface", "--layout", "argb8", "--out", "cancelled"});
  ASSERT_EQ(cancelled.status, 0) << cancelled.out << cancelled.err;
  EXPECT_EQ(slurp(dir + "/cancelled/frame_0001.png"), slurp(dir + "/plain/frame_0001.png"));
}

}  // namespace
