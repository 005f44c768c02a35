// PNG frames, host pixel layouts and platform handles of the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/host/host_handles.h"
#include "tools/standin_host/driver/sh_layouts.h"
#include "tools/standin_host/sh_png.h"
#include "tests/scratch_folder.h"

namespace {

std::string scratch(const char* name) { return ScratchDir("standin_host") + "/" + name; }

TEST(StandinPNG, EightAndSixteenBitFramesSurviveAWriteAndARead) {
  for (int bits : {8, 16}) {
    SHImage image;
    SHMakeTestImage(37, 21, bits, 3, &image);
    image.samples[5] = bits == 16 ? 0x1234 : 0x7F;  // a value that shows byte order
    std::string path = scratch(bits == 8 ? "eight.png" : "sixteen.png");
    std::string error;
    ASSERT_TRUE(SHWritePNG(path, image, &error)) << error;
    SHImage back;
    ASSERT_TRUE(SHReadPNG(path, &back, &error)) << error;
    EXPECT_EQ(back.bits, bits);
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.samples, image.samples);
  }
}

// A read into an image that holds another frame, larger or smaller, of
// either depth, gives exactly what a read into an empty image gives.
TEST(StandinPNG, AReadIntoAnImageHoldingAnotherFrameGivesTheFrameAlone) {
  struct Frame {
    int32_t width, height, bits;
  } frames[] = {{64, 40, 16}, {37, 21, 8}, {64, 40, 8}, {20, 90, 16}, {64, 40, 16}};
  SHImage reused;
  std::string error;
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << f.width << "x" << f.height << " at " << f.bits << " bits");
    SHImage image;
    SHMakeTestImage(f.width, f.height, f.bits, f.width, &image);
    const std::string path = scratch("reuse.png");
    ASSERT_TRUE(SHWritePNG(path, image, &error)) << error;
    SHImage fresh;
    ASSERT_TRUE(SHReadPNG(path, &fresh, &error)) << error;
    ASSERT_TRUE(SHReadPNG(path, &reused, &error)) << error;
    EXPECT_EQ(reused.width, fresh.width);
    EXPECT_EQ(reused.height, fresh.height);
    EXPECT_EQ(reused.bits, fresh.bits);
    EXPECT_EQ(reused.samples, image.samples);
  }
}

TEST(StandinPNG, AClipFolderListsItsFramesInOrderOrSaysWhyNot) {
  std::string dir = MakeScratchFolder("clip");
  std::vector<std::string> frames;
  std::string error;
  EXPECT_FALSE(SHListPNGFrames(dir + "/missing", &frames, &error));
  EXPECT_EQ(error, dir + "/missing: No such file or directory");
  EXPECT_FALSE(SHListPNGFrames(dir, &frames, &error));
  EXPECT_EQ(error, dir + ": no .png frames in it");
  SHImage image;
  SHMakeTestImage(8, 8, 8, 0, &image);
  for (const char* name : {"b.png", "a.png", "notes.txt"}) ASSERT_TRUE(SHWritePNG(dir + "/" + name, image, &error));
  ASSERT_TRUE(SHListPNGFrames(dir, &frames, &error)) << error;
  EXPECT_EQ(frames, (std::vector<std::string>{dir + "/a.png", dir + "/b.png"}));
}

TEST(StandinPNG, ANonPNGFileIsRefusedWithAMessage) {
  std::string path = scratch("not.png");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("hello, this is text", f);
  std::fclose(f);
  SHImage image;
  std::string error;
  EXPECT_FALSE(SHReadPNG(path, &image, &error));
  EXPECT_NE(error.find("not a PNG"), std::string::npos);
  // An image that held a frame is left empty by a read that fails.
  SHMakeTestImage(40, 30, 16, 1, &image);
  EXPECT_FALSE(SHReadPNG(scratch("missing.png"), &image, &error));
  EXPECT_TRUE(image.samples.empty());
  EXPECT_EQ(image.width, 0);

  // A frame cut short after its header is refused, naming the file, at
  // either depth.
  for (int bits : {8, 16}) {
    SHImage good;
    SHMakeTestImage(40, 30, bits, 2, &good);
    const std::string cut = scratch(bits == 8 ? "cut8.png" : "cut16.png");
    ASSERT_TRUE(SHWritePNG(cut, good, &error)) << error;
    std::filesystem::resize_file(cut, 60);
    error.clear();
    EXPECT_FALSE(SHReadPNG(cut, &image, &error)) << bits;
    EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
  }
}

TEST(StandinLayouts, RGBLayoutsCarryAnEightBitImageExactly) {
  SHImage image;
  SHMakeTestImage(19, 7, 8, 1, &image);
  for (SHLayout layout : {kSHLayoutARGB8, kSHLayoutARGB16, kSHLayoutARGBFloat, kSHLayoutBGRA8, kSHLayoutBGRAFloat,
                          kSHLayoutPProARGBFloat}) {
    SHFrame frame;
    SHMakeFrame(layout, 19, 7, 12, &frame);
    EXPECT_EQ(frame.world.pixel_format, SHGetLayoutInfo(layout).format);
    SHImageToFrame(image, &frame);
    SHImage back;
    SHFrameToImage(frame, 8, &back);
    EXPECT_EQ(back.samples, image.samples) << SHGetLayoutInfo(layout).name;
  }
}

TEST(StandinLayouts, ComponentOrderInMemory) {
  SHImage image;
  image.width = 1;
  image.height = 1;
  image.bits = 8;
  image.samples = {10, 20, 30, 40};  // R, G, B, A
  struct Case {
    SHLayout layout;
    uint8_t bytes[4];
  } cases[] = {{kSHLayoutARGB8, {40, 10, 20, 30}}, {kSHLayoutBGRA8, {30, 20, 10, 40}}};
  for (const Case& c : cases) {
    SHFrame frame;
    SHMakeFrame(c.layout, 1, 1, 0, &frame);
    SHImageToFrame(image, &frame);
    EXPECT_EQ(std::memcmp(frame.world.data, c.bytes, 4), 0) << SHGetLayoutInfo(c.layout).name;
  }
  SHFrame deep;
  SHMakeFrame(kSHLayoutARGB16, 1, 1, 0, &deep);
  image.samples = {255, 0, 0, 255};
  SHImageToFrame(image, &deep);
  const uint16_t* p = static_cast<const uint16_t*>(deep.world.data);
  EXPECT_EQ(p[0], 32768);  // alpha first, full scale 32768
  EXPECT_EQ(p[1], 32768);
  EXPECT_EQ(p[2], 0);
}

// The 16-bit layout takes every 16-bit sample as round(v x 32768 / 65535)
// (an 8-bit one widened by 257 first) and gives every layout value back as
// round(min(p / 32768, 1) x full), in A, R, G, B order.
TEST(StandinLayouts, TheSixteenBitLayoutConvertsEveryValueByItsFormula) {
  SHImage image;
  image.width = 256, image.height = 64, image.bits = 16;
  for (uint32_t v = 0; v < 65536; ++v) image.samples.push_back(uint16_t(v));  // R, G, B, A in turn
  SHFrame frame;
  SHMakeFrame(kSHLayoutARGB16, 256, 64, 8, &frame);
  SHImageToFrame(image, &frame);
  for (int bits : {8, 16}) {
    SHImage eight = image;
    eight.bits = 8;
    for (uint16_t& v : eight.samples) v &= 0xFF;
    const SHImage& in = bits == 8 ? eight : image;
    SHImageToFrame(in, &frame);
    for (int32_t y = 0; y < 64; ++y) {
      const uint16_t* row =
          reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(frame.world.data) + size_t(y) * frame.world.row_bytes);
      for (int32_t x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c) {
          const uint32_t v = in.samples[(size_t(y) * 256 + size_t(x)) * 4 + size_t(c)] * (bits == 8 ? 257u : 1u);
          ASSERT_EQ(row[x * 4 + (c + 1) % 4], (v * 32768 + 32767) / 65535) << "value " << v;
        }
    }
  }
  // Every layout value back, past full scale too.
  uint16_t* base = static_cast<uint16_t*>(frame.world.data);
  for (int32_t y = 0; y < 64; ++y)
    std::memcpy(reinterpret_cast<uint8_t*>(base) + size_t(y) * frame.world.row_bytes, image.samples.data() + size_t(y) * 1024,
                1024 * 2);
  for (int bits : {8, 16}) {
    SHImage back;
    SHFrameToImage(frame, bits, &back);
    ASSERT_EQ(back.samples.size(), image.samples.size());
    for (size_t i = 0; i < back.samples.size(); ++i) {
      const uint16_t p = image.samples[(i & ~size_t(3)) + (i % 4 + 1) % 4];  // R, G, B, A from A, R, G, B
      const float scaled = std::min(float(p) / 32768.0f, 1.0f) * (bits == 8 ? 255.0f : 65535.0f);
      ASSERT_EQ(back.samples[i], uint16_t(std::lround(scaled))) << "layout value " << p << " to " << bits << " bits";
    }
  }
}

TEST(StandinLayouts, YCbCrLayoutsComeBackCloseToTheImage) {
  SHImage image;
  SHMakeTestImage(16, 8, 8, 0, &image);
  for (SHLayout layout : {kSHLayoutVUYA8, kSHLayoutVUYAFloat}) {
    SHFrame frame;
    SHMakeFrame(layout, 16, 8, 0, &frame);
    SHImageToFrame(image, &frame);
    SHImage back;
    SHFrameToImage(frame, 8, &back);
    for (size_t i = 0; i < image.samples.size(); ++i)
      ASSERT_NEAR(back.samples[i], image.samples[i], layout == kSHLayoutVUYA8 ? 3 : 1) << i;
  }
}

// A new handle reads zero and starts 16-byte aligned at every size, also
// where its memory held another handle's bytes a moment before.
TEST(PlatformHandles, NewHandlesReadZeroAndStartAlignedAtEverySize) {
  for (uint64_t size : {uint64_t(1), uint64_t(24), uint64_t(4096), uint64_t(1) << 20, uint64_t(40) << 20}) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 2; ++round) {
      HIHandle h = HINewHandle(size);
      ASSERT_NE(h, nullptr);
      uint8_t* p = static_cast<uint8_t*>(HILockHandle(h));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      size_t nonzero = 0;
      for (uint64_t i = 0; i < size; ++i) nonzero += p[i] != 0;
      EXPECT_EQ(nonzero, 0u) << "round " << round;
      std::memset(p, 0xA5, size_t(size));  // left for the next round's handle to find
      HIUnlockHandle(h);
      HIDisposeHandle(h);
    }
  }
}

// A frame-sized block asked for uncleared is 16-byte aligned, given back and
// handed out again for the next block of its size, never to a handle that
// must read zero; resized, it keeps its bytes and the grown ones read zero.
TEST(PlatformHandles, UnclearedFrameSizedBlocksAreReusedAndNeverGivenAsCleared) {
  const int64_t live = HILiveHandleCount();
  const uint64_t size = uint64_t(33) << 20;
  HIHandle a = HINewHandleUncleared(size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HIGetHandleSize(a), size);
  uint8_t* p = static_cast<uint8_t*>(HILockHandle(a));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  std::memset(p, 0xA5, size_t(size));
  HIUnlockHandle(a);
  HIDisposeHandle(a);
  HIHandle cleared = HINewHandle(size);
  ASSERT_NE(cleared, nullptr);
  const uint8_t* c = static_cast<const uint8_t*>(HILockHandle(cleared));
  EXPECT_NE(c, p);
  EXPECT_EQ(c[0] | c[size / 2] | c[size - 1], 0);
  HIUnlockHandle(cleared);
  HIDisposeHandle(cleared);
  HIHandle b = HINewHandleUncleared(size - 100);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HILockHandle(b), p);  // the same pages, as they were left
  EXPECT_EQ(p[0], 0xA5);
  HIUnlockHandle(b);
  ASSERT_EQ(HISetHandleSize(b, size + 16), kHINoErr);
  const uint8_t* q = static_cast<const uint8_t*>(HILockHandle(b));
  EXPECT_EQ(q[0], 0xA5);
  EXPECT_EQ(q[size - 101], 0xA5);
  EXPECT_EQ(q[size - 100] | q[size + 15], 0);
  HIUnlockHandle(b);
  HIDisposeHandle(b);
  // A small block asked for uncleared is an ordinary one.
  HIHandle small = HINewHandleUncleared(64);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(HIGetHandleSize(small), 64u);
  HIDisposeHandle(small);
  EXPECT_EQ(HILiveHandleCount(), live);
}

TEST(PlatformHandles, ResizeKeepsBytesAndRefusesALockedHandle) {
  int64_t live = HILiveHandleCount();
  HIHandle h = HINewHandle(8);
  ASSERT_NE(h, nullptr);
  std::memcpy(HILockHandle(h), "abcdefgh", 8);
  EXPECT_NE(HISetHandleSize(h, 16), kHINoErr);  // locked: cannot move
  HIUnlockHandle(h);
  ASSERT_EQ(HISetHandleSize(h, 16), kHINoErr);
  const char* p = static_cast<const char*>(HILockHandle(h));
  EXPECT_EQ(std::memcmp(p, "abcdefgh\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  HIUnlockHandle(h);
  EXPECT_EQ(HILiveHandleCount(), live + 1);
  HIDisposeHandle(h);
  EXPECT_EQ(HILiveHandleCount(), live);
  EXPECT_EQ(HINewHandle(uint64_t(1) << 50), nullptr);
}

// A size the process cannot address is refused by a new handle and by a
// resize, which leaves the handle as it was. A 32-bit build also refuses
// sizes just below and past 4 GiB, which its size_t would cut to a few bytes.
TEST(PlatformHandles, SizesThePlatformCannotAddressAreRefused) {
  std::vector<uint64_t> sizes = {uint64_t(1) << 50};
  if (sizeof(size_t) < sizeof(uint64_t))
    sizes.insert(sizes.end(), {uint64_t(SIZE_MAX) - 7, uint64_t(SIZE_MAX), uint64_t(SIZE_MAX) + 17});
  const int64_t live = HILiveHandleCount();
  HIHandle h = HINewHandle(8);
  ASSERT_NE(h, nullptr);
  std::memcpy(HILockHandle(h), "abcdefgh", 8);
  HIUnlockHandle(h);
  for (uint64_t size : sizes) {
    SCOPED_TRACE(size);
    EXPECT_EQ(HINewHandle(size), nullptr);
    EXPECT_NE(HISetHandleSize(h, size), kHINoErr);
    EXPECT_EQ(HIGetHandleSize(h), 8u);
    EXPECT_EQ(std::memcmp(HILockHandle(h), "abcdefgh", 8), 0);
    HIUnlockHandle(h);
  }
  HIDisposeHandle(h);
  EXPECT_EQ(HILiveHandleCount(), live);
}

}  // namespace
