// The frame pipeline: frames in flight bounded by threads, frames and the
// memory budget; progress for every frame; bad inputs skipped and reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/host_handles.h"
#include "platform/trusted_path.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"
#include "tools/standin_host/sh_batch.h"
#include "tools/standin_host/sh_png.h"

#ifdef VELMORA_PLUGIN_PATH

namespace {

TEST(StandinBatch, FramesInFlightStayWithinTheMemoryBudget) {
  std::vector<SHBatchFrame> frames(100);
  for (SHBatchFrame& f : frames) f.width = 3840, f.height = 2160;
  SHBatchSettings s;
  s.layout = kSHLayoutARGBFloat;
  const uint64_t frame = SHBatchFrameBytes(s.layout, 3840, 2160);
  const struct {
    int32_t threads;
    uint64_t budget;
    size_t frames;
    int32_t workers;
  } cases[] = {
      {64, 3 * frame, 100, 3},          // memory bounds 64 threads
      {64, frame / 2, 100, 1},          // one frame at least, however small the budget
      {4, 100 * frame, 100, 4},         // threads bound a large budget
      {64, 100 * frame, 2, 2},          // never more workers than frames
  };
  for (const auto& c : cases) {
    s.threads = c.threads;
    s.memory_budget = c.budget;
    std::vector<SHBatchFrame> some(frames.begin(), frames.begin() + long(c.frames));
    EXPECT_EQ(SHBatchWorkers(some, s), c.workers) << c.threads << " threads";
  }
}

struct Seen {
  std::vector<size_t> done;
  size_t total = 0;
};

void record(size_t done, size_t total, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->done.push_back(done);
  seen->total = total;
}

// Input i of a clip in dir: a test picture of the size and depth written
// as dir/in<i>.png.
SHBatchFrame WriteInput(const std::string& dir, int i, int32_t width, int32_t height, int32_t bits) {
  SHBatchFrame f;
  f.input = dir + "/in" + std::to_string(i) + ".png";
  f.width = width, f.height = height;
  SHImage image;
  SHMakeTestImage(width, height, bits, i, &image);
  std::string error;
  EXPECT_TRUE(SHWritePNG(f.input, image, &error)) << error;
  return f;
}

// The built effect, loaded and started in a host that renders as After
// Effects does, for the length of a test.
struct StartedEffect {
  SHHost host;
  bool started = false;
  StartedEffect() {
    host.config = SHConfigForSignature(kHIHostAfterEffects);
    std::string error;
    EXPECT_TRUE(SHLoadPlugin(&host, VELMORA_PLUGIN_PATH, &error)) << error;
    started = SHStartEffect(&host) == kHINoErr;
    EXPECT_TRUE(started);
  }
  ~StartedEffect() {
    if (started) SHStopEffect(&host);
    SHUnloadPlugin(&host);
  }
};

TEST(StandinBatch, EveryFrameReportsProgressAndABadOneIsSkipped) {
  std::string dir = MakeScratchFolder("batch");
  setenv("VELMORA_PREFERENCES", dir.c_str(), 1);
  std::vector<SHBatchFrame> frames;
  for (int i = 0; i < 6; ++i) {
    SHBatchFrame f = WriteInput(dir, i, 64, 36, 8);
    f.output = dir + "/out" + std::to_string(i) + ".png";
    frames.push_back(f);
  }
  std::filesystem::remove(frames[3].input);  // the fourth input is missing
  StartedEffect effect;
  ASSERT_TRUE(effect.started);
  SHBatchSettings settings;
  settings.threads = 3;
  Seen seen;
  std::atomic<bool> quit{false};
  SHBatchResult result = SHRenderBatch(&effect.host, frames, settings, &quit, record, &seen);
  EXPECT_EQ(result.written, 5u);
  ASSERT_EQ(result.frame_errors.size(), 1u);
  EXPECT_NE(result.frame_errors[0].find("in3.png"), std::string::npos);
  EXPECT_TRUE(result.fatal.empty()) << result.fatal;
  EXPECT_EQ(seen.done, (std::vector<size_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(seen.total, 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(std::filesystem::exists(dir + "/out" + std::to_string(i) + ".png"), i != 3) << i;
}

// In a shared folder without the sticky bit another user swaps the output
// folder for a link to a folder of ours once the first frame is written:
// every frame is written through the folder opened at the start, so the
// rest still go to it, under its new name, and none to the link's folder.
TEST(StandinBatch, AnOutputFolderSwappedDuringTheRenderKeepsEveryFrame) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const std::string dir = MakeScratchFolder("swapped");
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  setenv("VELMORA_PREFERENCES", dir.c_str(), 1);
  std::filesystem::create_directories(dir + "/victim");
  std::vector<SHBatchFrame> frames;
  for (int i = 0; i < 6; ++i) {
    SHBatchFrame f = WriteInput(dir, i, 64, 36, 8);
    f.output = dir + "/out/out" + std::to_string(i) + ".png";
    frames.push_back(f);
  }
  std::string why;
  const int folder = PLOpenWritableFolder((dir + "/out").c_str(), true, true, &why);
  ASSERT_GE(folder, 0) << why;
  StartedEffect effect;
  ASSERT_TRUE(effect.started);
  SHBatchSettings settings;
  settings.threads = 1;
  settings.out_folder = folder;
  struct Swap {
    std::string dir;
    bool planted = false;
  } swap{dir};
  std::atomic<bool> quit{false};
  SHBatchResult result = SHRenderBatch(
      &effect.host, frames, settings, &quit,
      [](size_t done, size_t, void* context) {
        auto* s = static_cast<Swap*>(context);
        if (done != 1) return;
        std::filesystem::rename(s->dir + "/out", s->dir + "/moved");
        OtherUserProcess other([&] { return symlink("victim", (s->dir + "/out").c_str()) == 0; }, false);
        s->planted = other.planted;
      },
      &swap);
  close(folder);
  ASSERT_TRUE(swap.planted);
  EXPECT_TRUE(result.fatal.empty()) << result.fatal;
  EXPECT_EQ(result.written, 6u);
  size_t victims = 0, kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/victim")) victims += !e.path().empty();
  for (const auto& e : std::filesystem::directory_iterator(dir + "/moved")) kept += !e.path().empty();
  EXPECT_EQ(victims, 0u);
  EXPECT_EQ(kept, 6u);
}

// A worker keeps its image and frames from one frame to the next: a batch
// on one thread over frames of other sizes and depths writes exactly the
// files that batches of one frame each write, in the 16-bit layout and an
// 8-bit one.
TEST(StandinBatch, AWorkersKeptFramesWriteWhatFreshOnesWrite) {
  std::string dir = MakeScratchFolder("batch-kept");
  setenv("VELMORA_PREFERENCES", dir.c_str(), 1);
  const struct {
    int32_t width, height, bits;
  } sizes[] = {{64, 36, 16}, {32, 18, 8}, {64, 36, 8}, {70, 20, 16}, {64, 36, 16}};
  std::vector<SHBatchFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(WriteInput(dir, i, sizes[i].width, sizes[i].height, sizes[i].bits));
  StartedEffect effect;
  ASSERT_TRUE(effect.started);
  std::atomic<bool> quit{false};
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (SHLayout layout : {kSHLayoutARGB16, kSHLayoutARGB8}) {
    SCOPED_TRACE(SHGetLayoutInfo(layout).name);
    SHBatchSettings settings;
    settings.layout = layout;
    settings.threads = 1;
    for (size_t i = 0; i < frames.size(); ++i) frames[i].output = dir + "/kept" + std::to_string(i) + ".png";
    EXPECT_EQ(SHRenderBatch(&effect.host, frames, settings, &quit, nullptr, nullptr).written, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      SHBatchFrame alone = frames[i];
      alone.output = dir + "/alone" + std::to_string(i) + ".png";
      EXPECT_EQ(SHRenderBatch(&effect.host, {alone}, settings, &quit, nullptr, nullptr).written, 1u);
      const std::string kept = bytes(frames[i].output);
      EXPECT_FALSE(kept.empty()) << i;
      EXPECT_TRUE(kept == bytes(alone.output)) << "frame " << i;
    }
  }
}

// The effect works in host memory that comes uncleared: on a frame whose
// width pads its rows, it renders the same after that memory held NaNs in
// every byte as on fresh memory.
TEST(StandinBatch, TheEffectRendersTheSameInUnclearedMemory) {
  std::string dir = MakeScratchFolder("batch-uncleared");
  setenv("VELMORA_PREFERENCES", dir.c_str(), 1);
  constexpr int32_t kWidth = 1001, kHeight = 700;  // rows of 1004 floats in the effect's working frame
  StartedEffect effect;
  ASSERT_TRUE(effect.started);
  SHImage image;
  SHMakeTestImage(kWidth, kHeight, 16, 3, &image);
  SHFrame in, fresh, reused;
  SHMakeFrame(kSHLayoutARGB16, kWidth, kHeight, 0, &in);
  SHMakeFrame(kSHLayoutARGB16, kWidth, kHeight, 0, &fresh);
  SHMakeFrame(kSHLayoutARGB16, kWidth, kHeight, 0, &reused);
  SHImageToFrame(image, &in);
  ASSERT_EQ(SHRender(&effect.host, in, &fresh, 0, true), kHINoErr);
  // The working frame's four float planes, in the same pages as the block
  // given back here.
  const uint64_t working = uint64_t(1004) * 4 * kHeight * 4;
  for (int i = 0; i < 2; ++i) {
    HIHandle h = HINewHandleUncleared(working);
    ASSERT_NE(h, nullptr);
    std::memset(HILockHandle(h), 0xFF, size_t(working));
    HIDisposeHandle(h);
  }
  ASSERT_EQ(SHRender(&effect.host, in, &reused, 0, true), kHINoErr);
  EXPECT_TRUE(fresh.storage == reused.storage);
}

}  // namespace

#endif
