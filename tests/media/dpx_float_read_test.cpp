// The straight read of 10-bit DPX into planar float frames against the
// two-step read (16-bit pixels, then the frame transfer), bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pixel_transfer.h"
#include "media/dpx_header.h"
#include "media/dpx_internal.h"
#include "media_test_files.h"
#include "platform/byte_order.h"
#include "tests/scratch_folder.h"

namespace {

// A planar float frame whose every byte is 0xFF (NaN), so that a float left
// unwritten shows.
struct PlanarFrame {
  FBFrameStruct* f = nullptr;
  PlanarFrame(uint32_t width, uint32_t height) {
    EXPECT_EQ(FBCreateRGBFrameBuffer(width, height, &f, kFBPixFormatPlanarFloat), kQVNoErr);
    std::memset(f->baseAddr, 0xFF, size_t(f->planeBytes) * 4);
  }
  ~PlanarFrame() { FBDisposeFrameBuffer(f); }
  // Plane p's floats of row y, as bytes.
  std::string Row(int p, uint32_t y) const {
    return std::string(reinterpret_cast<const char*>(f->baseAddr + size_t(p) * f->planeBytes + size_t(y) * f->rowBytes),
                       size_t(f->width) * 4);
  }
};

// The two-step read: 16-bit A, R, G, B, then the transfer into the frame.
void TwoStep(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, PlanarFrame* out) {
  std::vector<uint16_t> pixels(size_t(width) * height * 4);
  ASSERT_EQ(DPXDecodeImage(bytes.data(), bytes.size(), pixels.data(), width * 8, width, height), kQVNoErr);
  FBTransferPixToFBFrameSSE(pixels.data(), width * 8, 0, kFBPixFormat16ARGB, out->f);
}

void ExpectSameFrames(const PlanarFrame& a, const PlanarFrame& b) {
  for (int p = 0; p < 4; ++p)
    for (uint32_t y = 0; y < a.f->height; ++y) ASSERT_TRUE(a.Row(p, y) == b.Row(p, y)) << "plane " << p << " row " << y;
}

// The same file in little-endian order: the header fields the reader uses
// and every pixel word.
std::vector<uint8_t> LittleEndian(std::vector<uint8_t> b) {
  auto swap32 = [&](size_t at) { std::reverse(b.begin() + long(at), b.begin() + long(at) + 4); };
  for (size_t at : {0, 4, 16, 28, 772, 776, 784, 792, 808, 812, 1724, 1920, 1940}) swap32(at);
  std::swap(b[770], b[771]);
  std::swap(b[804], b[805]);
  for (size_t at = 2048; at + 4 <= b.size(); at += 4) swap32(at);
  return b;
}

// Every 10-bit code on every channel (a width past 1,024 that is not a
// multiple of four), with the element's reference codes of each kind a file
// gives, in either byte order: the straight read gives the two-step floats
// in all four planes, from bytes and from the file alike.
TEST(DPXFloatRead, GivesTheTwoStepFloatsForEveryCodeAndReferenceCodes) {
  const std::string folder = MakeScratchFolder("dpx-float");
  constexpr uint32_t w = 1027, h = 3;
  WriteTestDPX(folder, "codes.dpx", w, h);
  std::vector<uint8_t> big = ReadBytes(folder + "/codes.dpx");
  ASSERT_EQ(big.size(), 2048 + size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t r = (x + y * 341) % 1024, g = 1023 - x % 1024, b = (x * 7 + y) % 1024;
      QVWriteBE32(&big[2048 + (size_t(y) * w + x) * 4], r << 22 | g << 12 | b << 2);
    }
  const struct {
    uint32_t low, high;
  } references[] = {{0xFFFFFFFF, 0xFFFFFFFF}, {64, 940}, {0, 0}, {500, 400}, {0, 1023}, {1, 1022}};
  for (const auto& ref : references) {
    SCOPED_TRACE(::testing::Message() << ref.low << ".." << ref.high);
    QVWriteBE32(&big[784], ref.low);
    QVWriteBE32(&big[792], ref.high);
    for (const std::vector<uint8_t>& bytes : {big, LittleEndian(big)}) {
      PlanarFrame twoStep(w, h), straight(w, h), fromFile(w, h);
      TwoStep(bytes, w, h, &twoStep);
      ASSERT_EQ(DPXDecodeImagePlanarFloat(bytes.data(), bytes.size(), straight.f), kQVNoErr);
      ExpectSameFrames(twoStep, straight);
      WriteBytes(folder + "/copy.dpx", bytes);
      DPXTenBitWords words;
      ASSERT_EQ(DPXReadImagePlanarFloat((folder + "/copy.dpx").c_str(), fromFile.f, &words), kQVNoErr);
      ExpectSameFrames(twoStep, fromFile);
      // The words kept from the file decode into the same floats.
      PlanarFrame fromWords(w, h);
      ASSERT_EQ(DPXDecodeTenBitWords(words, fromWords.f), kQVNoErr);
      ExpectSameFrames(twoStep, fromWords);
      EXPECT_EQ(words.size, size_t(w) * h * 4);
      PlanarFrame otherSize(w - 1, h);
      EXPECT_EQ(DPXDecodeTenBitWords(words, otherSize.f), kQVErrParam);
      // The table itself, code by code, against the first row's red plane.
      float table[1024];
      dpxio::TenBitFloatTable(ref.low, ref.high, table);
      const float* red = reinterpret_cast<const float*>(twoStep.f->baseAddr);
      for (uint32_t x = 0; x < 1024; ++x) ASSERT_EQ(std::memcmp(&table[x], &red[x], 4), 0) << "code " << x;
    }
  }
}

// Pictures of another kind, frames of another size or format and files
// that are no DPX are left to the two-step read, the frame untouched.
TEST(DPXFloatRead, LeavesOtherPicturesAndFramesToTheTwoStepRead) {
  const std::string folder = MakeScratchFolder("dpx-float-other");
  WriteTestDPX(folder, "f.dpx", 8, 2);
  const std::vector<uint8_t> file = ReadBytes(folder + "/f.dpx");
  const struct {
    size_t at;
    uint8_t value;
    QVStatus expected;
  } cases[] = {
      {800, 6, kDPXErrUnsupported},   // luma alone
      {803, 8, kDPXErrUnsupported},   // 8-bit samples
      {805, 0, kDPXErrUnsupported},   // packed
      {0, 'X', kDPXErrBadFile},       // not a DPX
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = file;
    bytes[c.at] = c.value;
    PlanarFrame frame(8, 2), untouched(8, 2);
    EXPECT_EQ(DPXDecodeImagePlanarFloat(bytes.data(), bytes.size(), frame.f), c.expected) << c.at;
    ExpectSameFrames(frame, untouched);
  }
  PlanarFrame wrongSize(9, 2);
  EXPECT_EQ(DPXDecodeImagePlanarFloat(file.data(), file.size(), wrongSize.f), kQVErrParam);
  FBFrameStruct* bgra = nullptr;
  ASSERT_EQ(FBCreateRGBFrameBuffer(8, 2, &bgra, kFBPixFormatBGRA), kQVNoErr);
  EXPECT_EQ(DPXDecodeImagePlanarFloat(file.data(), file.size(), bgra), kQVErrParam);
  FBDisposeFrameBuffer(bgra);
  PlanarFrame frame(8, 2);
  EXPECT_EQ(DPXReadImagePlanarFloat((folder + "/missing.dpx").c_str(), frame.f), kQVErrFileNotFound);
}

}  // namespace
