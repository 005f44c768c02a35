/*
 * Tests a DPX and Cineon image reader and a DPX writer by building files and checking what comes
 * back. Files come from the writer itself (OurFile), from hand packing (PackSamples, CineonFile)
 * or from element lists (ElementsFile). Each is then edited at fixed header offsets so that each
 * check takes one path through the reader. Decoded pixels are four 16-bit values per pixel in A,
 * R, G, B order, with 32768 as full scale, which Scaled reproduces by floor division. Writer tests
 * check header bytes, code values, file names, and that a refused call leaves no file behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "media/dpx_frame_writer.h"
#include "media/dpx_header.h"
#include "media/dpx_internal.h"
#include "media_test_files.h"
#include "platform/alert_script.h"
#include "platform/byte_order.h"
#include "tests/scratch_folder.h"

namespace {

// The 10-bit code our writer gives channel c of pixel (x, y) in these tests.
uint32_t TestCode(uint32_t x, uint32_t y, int c) { return (x * 97 + y * 31 + uint32_t(c) * 301) % 1024; }

// A big-endian 10-bit file of TestCode, written by our writer.
std::vector<uint8_t> OurFile(const std::string& folder, uint32_t width, uint32_t height, float rate = 0,
                             uint32_t timecode = 0) {
  // Each channel value is its code over 1023, so a linear write can be expected to read back as
  // TestCode; e.g. pixel (1, 0), channel 0 is 97/1023.
  FBFrameStruct* frame = MakeFloatFrame(width, height, [](uint32_t x, uint32_t y, int c) {
    return float(TestCode(x, y, c)) / 1023.0f;
  });
  DPXHeaderInfo info = MakeDPXInfo(width, height, rate, timecode);
  DPXWriteParams params = LinearParams();
  EXPECT_EQ(DPXCreateFile(folder.c_str(), "our.dpx", &info, frame, &params), kQVNoErr);
  FBDisposeFrameBuffer(frame);
  return ReadBytes(folder + "/our.dpx");
}

std::vector<uint16_t> Decode(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height,
                             QVStatus expected = kQVNoErr) {
  // The buffer is filled with 0xABCD so a test can tell whether the decoder wrote to it; the
  // stride width*8 is four 16-bit values per pixel.
  std::vector<uint16_t> pixels(size_t(width) * height * 4, 0xABCD);
  EXPECT_EQ(DPXDecodeImage(bytes.data(), bytes.size(), pixels.data(), width * 8, width, height), expected);
  return pixels;
}

// Floor of code/full in units of 1/32768; the 64-bit product keeps 32-bit codes from overflowing.
// E.g. Scaled(97, 1023) = 3178496 / 1023 = 3107.
uint16_t Scaled(uint32_t code, uint32_t full) { return uint16_t(uint64_t(32768) * code / full); }

// The same file with every field the reader uses, and every pixel word, in
// little-endian order.
std::vector<uint8_t> Swapped(std::vector<uint8_t> b) {
  auto swap32 = [&](size_t at) { std::reverse(b.begin() + long(at), b.begin() + long(at) + 4); };
  auto swap16 = [&](size_t at) { std::swap(b[at], b[at + 1]); };
  // These are the 32-bit header fields the reader uses, starting with the magic at 0, which turns
  // SDPX into XPDS; 770 and 804 are the 16-bit ones.
  for (size_t at : {0, 4, 16, 28, 772, 776, 784, 792, 808, 812, 1724, 1920, 1940}) swap32(at);
  swap16(770);
  swap16(804);
  // From 2048, where this writer's pixel data starts, every whole 32-bit pixel word is reversed.
  for (size_t at = 2048; at + 4 <= b.size(); at += 4) swap32(at);
  return b;
}

TEST(DPXFiles, OurFilesReadBackToTheirCodesInEitherByteOrder) {
  const std::string folder = MakeScratchFolder("dpx");
  const uint32_t w = 37, h = 5;
  const std::vector<uint8_t> big = OurFile(folder, w, h, 25.0f, 0x01020304);
  // One 32-bit word per pixel after the 2048-byte header: 37 × 5 × 4 + 2048 = 2788 bytes.
  ASSERT_EQ(big.size(), size_t(w) * h * 4 + 2048);
  EXPECT_EQ(std::memcmp(big.data(), "SDPX", 4), 0);
  const std::vector<uint8_t> little = Swapped(big);
  EXPECT_EQ(std::memcmp(little.data(), "XPDS", 4), 0);
  const std::vector<uint16_t> a = Decode(big, w, h), b = Decode(little, w, h);
  EXPECT_EQ(a, b);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint16_t* p = &a[(size_t(y) * w + x) * 4];
      // Alpha comes out as full scale, because the writer's element (descriptor 50) carries no
      // alpha.
      ASSERT_EQ(p[0], 32768);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(p[1 + c], Scaled(TestCode(x, y, c), 1023)) << x << "," << y;
    }
  for (const auto* bytes : {&big, &little}) {
    DPXHeaderInfo info;
    ASSERT_EQ(DPXParseHeaderInfo(bytes->data(), bytes->size(), &info), kQVNoErr);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.elementCount, 1u);
    EXPECT_EQ(info.timecode, 0x01020304u);
    EXPECT_FLOAT_EQ(info.frameRate, 25.0f);  // the film rate, the television rate being 0
  }
  // The file-based reader gives the same as the one over bytes.
  std::vector<uint16_t> fromFile(size_t(w) * h * 4);
  ASSERT_EQ(DPXReadImage((folder + "/our.dpx").c_str(), fromFile.data(), w * 8, w, h, 16, false), kQVNoErr);
  EXPECT_EQ(fromFile, a);
  // A requested width that differs from the header's is refused as a parameter error.
  EXPECT_EQ(DPXReadImage((folder + "/our.dpx").c_str(), fromFile.data(), w * 8, w + 1, h, 16, false), kQVErrParam);
}

TEST(DPXFiles, ScalesByTheElementsReferenceCodes) {
  const std::string folder = MakeScratchFolder("refs");
  // A 1 × 1 file is enough, because each case rewrites its single word at 2048 together with the
  // reference codes.
  std::vector<uint8_t> file = OurFile(folder, 1, 1);
  struct Case {
    uint32_t low, high, code, expected;
  } cases[] = {
      {64, 940, 940, 32768},  {64, 940, 64, 0},        {64, 940, 502, 16384}, {64, 940, 1000, 32768},
      {64, 940, 10, 0},       {0xFFFFFFFF, 0xFFFFFFFF, 1023, 32768},          {0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
      {0, 0, 1023, 32768},    {0, 0, 511, Scaled(511, 1023)},                 {500, 400, 1023, 32768},
      {500, 500, 0, 0},
  };
  for (const Case& c : cases) {
    // 784 and 792 hold the element's low and high reference codes. Pairs that are all ones, both
    // zero, equal or inverted give the same results as the full 0..1023 range, as the 511 case
    // shows.
    QVWriteBE32(&file[784], c.low);
    QVWriteBE32(&file[792], c.high);
    // Three 10-bit samples filled from the top of the word, with the low two bits left zero.
    QVWriteBE32(&file[2048], c.code << 22 | c.code << 12 | c.code << 2);
    const std::vector<uint16_t> p = Decode(file, 1, 1);
    // E.g. 64..940 with code 502 gives (502 − 64) / 876 = 0.5, so 16384; codes outside the range
    // clamp to 0 or 32768. p[3] checks blue as well as red.
    EXPECT_EQ(p[1], c.expected) << c.low << ".." << c.high << " code " << c.code;
    EXPECT_EQ(p[3], c.expected);
  }
}

TEST(DPXFiles, TakesTheRateAndTimecodeFromTheHeaderTheIndustrySizeNames) {
  const std::string folder = MakeScratchFolder("rates");
  // The writer puts 24 fps in its own rate field at 1724 and the timecode at 1920; 30 fps is then
  // put in the other rate field at 1940.
  std::vector<uint8_t> file = OurFile(folder, 2, 2, 24.0f, 0x10203040);
  QVWriteBEFloat(&file[1940], 30.0f);
  struct Case {
    uint32_t industry;
    float rate;
    uint32_t timecode;
  } cases[] = {{256, 24.0f, kDPXNoTimecode},
               {128, 30.0f, 0x10203040},
               {384, 30.0f, 0x10203040},
               {100, 0, kDPXNoTimecode},
               {0, 0, kDPXNoTimecode}};
  for (const Case& c : cases) {
    // Offset 28 is the industry-header size. 256 takes the rate from 1724 and gives no timecode.
    // 128 and 384 take the rate from 1940 and the timecode from 1920. 100 and 0 give neither.
    QVWriteBE32(&file[28], c.industry);
    DPXHeaderInfo info;
    ASSERT_EQ(DPXParseHeaderInfo(file.data(), file.size(), &info), kQVNoErr);
    EXPECT_FLOAT_EQ(info.frameRate, c.rate) << c.industry;
    EXPECT_EQ(info.timecode, c.timecode) << c.industry;
  }
  // A chosen rate that is undefined falls back to the other header's.
  QVWriteBE32(&file[28], 384);
  QVWriteBE32(&file[1940], 0xFFFFFFFF);
  DPXHeaderInfo info;
  ASSERT_EQ(DPXParseHeaderInfo(file.data(), file.size(), &info), kQVNoErr);
  EXPECT_FLOAT_EQ(info.frameRate, 24.0f);
  // The undefined timecode is none, not midnight.
  QVWriteBE32(&file[1920], 0xFFFFFFFF);
  ASSERT_EQ(DPXParseHeaderInfo(file.data(), file.size(), &info), kQVNoErr);
  EXPECT_EQ(info.timecode, kDPXNoTimecode);
  QVWriteBE32(&file[1920], 0);
  ASSERT_EQ(DPXParseHeaderInfo(file.data(), file.size(), &info), kQVNoErr);
  EXPECT_EQ(info.timecode, 0u) << "midnight is a timecode";
}

TEST(DPXFiles, ReadsEveryDescriptor) {
  const std::string folder = MakeScratchFolder("descriptors");
  std::vector<uint8_t> file = OurFile(folder, 2, 1);
  // Packs three 10-bit samples into a word, the first in the top bits.
  auto word = [](uint32_t a, uint32_t b, uint32_t c) { return a << 22 | b << 12 | c << 2; };
  struct Case {
    uint8_t descriptor;
    uint32_t words[3];
    uint16_t pixels[8];  // A, R, G, B of two pixels
  } cases[] = {
      // RGBA: R, G, B, A; 4 samples a pixel, three a word.
      {51, {word(1023, 0, 1023), word(0, 0, 1023), word(0, 0, 0)}, {0, 32768, 0, 32768, 0, 0, 32768, 0}},
      // ABGR: A, B, G, R.
      {52, {word(1023, 0, 1023), word(0, 0, 1023), word(0, 0, 0)}, {32768, 0, 32768, 0, 0, 0, 0, 32768}},
      // Luma alone, three samples a word: grey.
      {6, {word(1023, 0, 0), 0, 0}, {32768, 32768, 32768, 32768, 32768, 0, 0, 0}},
      // CbYCrY: white and black luma at neutral chroma.
      {100, {word(512, 940, 512), word(64, 0, 0), 0}, {32768, 32768, 32768, 32768, 32768, 0, 0, 0}},
      // Red, green, blue or alpha alone, one sample a pixel as luma: grey.
      {1, {word(1023, 0, 0), 0, 0}, {32768, 32768, 32768, 32768, 32768, 0, 0, 0}},
      {2, {word(0, 1023, 0), 0, 0}, {32768, 0, 0, 0, 32768, 32768, 32768, 32768}},
      {3, {word(1023, 1023, 0), 0, 0}, {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768}},
      {4, {word(1023, 0, 0), 0, 0}, {32768, 32768, 32768, 32768, 32768, 0, 0, 0}},
      // CbYACrYA (4:2:2:4): white opaque and black transparent at neutral chroma.
      {101, {word(512, 940, 1023), word(512, 64, 0), 0}, {32768, 32768, 32768, 32768, 0, 0, 0, 0}},
      // CbYCr (4:4:4): black luma with Cr, then with Cb, at the top: only
      // red, then only blue (R = 448 x 1.402 / 224 / 876 x 1023 of full
      // scale, B = 448 x 1.772 / 224 / 876 x 1023).
      {102, {word(512, 64, 960), word(960, 64, 512), 0}, {32768, 22970, 0, 0, 32768, 0, 0, 29032}},
      // CbYCrA (4:4:4:4): the same, half and fully opaque.
      {103, {word(512, 64, 960), word(512, 960, 64), word(512, 1023, 0)},
       {16400, 22970, 0, 0, 32768, 0, 0, 29032}},
  };
  for (const Case& c : cases) {
    // The header plus three words, enough for two pixels of the densest case (103: 8 samples). The
    // file is cut back on every round.
    file.resize(2048 + 12);
    file[800] = c.descriptor;
    for (int i = 0; i < 3; ++i) QVWriteBE32(&file[2048 + 4 * i], c.words[i]);
    // All-ones reference codes select full-range scaling, so the expected values stay round.
    QVWriteBE32(&file[784], 0xFFFFFFFF);
    QVWriteBE32(&file[792], 0xFFFFFFFF);
    const std::vector<uint16_t> p = Decode(file, 2, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], c.pixels[i]) << int(c.descriptor) << " value " << i;
  }
  // An element of another descriptor (depth) is left unread, and a file with
  // no element read is refused rather than passed off as a black picture.
  file[800] = 8;
  // The 0xABCD left in p[0] shows that nothing was written on refusal.
  const std::vector<uint16_t> p = Decode(file, 2, 1, kDPXErrUnsupported);
  EXPECT_EQ(p[0], 0xABCD);
  // So is a run-length encoded element, whose codes are not plain samples;
  // an encoding left undefined (all ones) is none.
  file[800] = 50;
  // 806 is the encoding field; 1 marks run-length data.
  QVWriteBE16(&file[806], 1);
  EXPECT_EQ(Decode(file, 2, 1, kDPXErrUnsupported)[0], 0xABCD);
  QVWriteBE16(&file[806], 0xFFFF);
  // With the encoding undefined, the RGB element decodes again, which shows in the opaque alpha of
  // the first pixel.
  EXPECT_EQ(Decode(file, 2, 1)[0], 32768);
}

// One element whose pixels all hold the same samples.
struct TestElement {
  uint8_t descriptor;
  std::vector<uint8_t> pixel;  // the samples of every pixel
};
// Repeats each element's one-pixel sample list width × height times, then hands the list to
// DPXElementsFile.
std::vector<uint8_t> ElementsFile(uint32_t width, uint32_t height, const std::vector<TestElement>& elements) {
  std::vector<DPXTestElement> whole;
  for (const TestElement& e : elements) {
    whole.push_back({e.descriptor, {}});
    for (uint32_t i = 0; i < width * height; ++i)
      whole.back().samples.insert(whole.back().samples.end(), e.pixel.begin(), e.pixel.end());
  }
  return DPXElementsFile(width, height, whole);
}

// Of several elements the first read here is shown, by itself; red, green
// and blue elements one each are shown together (with an alpha element),
// whatever their order, when one of them or alpha comes first.
TEST(DPXFiles, ShowsTheFirstElementReadOrTheChannelsTogether) {
  // 8-bit codes in the 32768 scale, floored: v(10) = 327680 / 255 = 1285.
  auto v = [](uint32_t code) { return uint16_t(32768 * code / 255); };
  const uint16_t opaque = 32768;
  struct Case {
    const char* what;
    std::vector<TestElement> elements;
    uint16_t pixel[4];  // A, R, G, B
  } cases[] = {
      {"depth (unread), RGB, luma", {{8, {200}}, {50, {10, 20, 30}}, {6, {99}}}, {opaque, v(10), v(20), v(30)}},
      {"luma, RGB", {{6, {99}}, {50, {10, 20, 30}}}, {opaque, v(99), v(99), v(99)}},
      {"RGB, then red, green and blue", {{50, {10, 20, 30}}, {1, {70}}, {2, {80}}, {3, {90}}},
       {opaque, v(10), v(20), v(30)}},
      {"red, green, blue", {{1, {10}}, {2, {20}}, {3, {30}}}, {opaque, v(10), v(20), v(30)}},
      {"blue, red, alpha, green", {{3, {30}}, {1, {10}}, {4, {40}}, {2, {20}}}, {v(40), v(10), v(20), v(30)}},
      {"alpha, red, green, blue", {{4, {40}}, {1, {10}}, {2, {20}}, {3, {30}}}, {v(40), v(10), v(20), v(30)}},
      {"red, green, green again, blue", {{1, {10}}, {2, {20}}, {2, {25}}, {3, {30}}}, {opaque, v(10), v(20), v(30)}},
      {"red, green, luma: no blue", {{1, {10}}, {2, {20}}, {6, {99}}}, {opaque, v(10), v(10), v(10)}},
      {"alpha, luma", {{4, {40}}, {6, {99}}}, {opaque, v(40), v(40), v(40)}},
      {"luma, red, green, blue", {{6, {99}}, {1, {10}}, {2, {20}}, {3, {30}}}, {opaque, v(99), v(99), v(99)}},
  };
  // A depth element is skipped, and a second green is ignored in favour of the first (20, not 25).
  // Red and green without blue fall back to showing red alone as grey.
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = ElementsFile(3, 2, c.elements);
    const std::vector<uint16_t> p = Decode(file, 3, 2);
    // The decoded picture is six pixels that are all the same, so each value is checked against
    // the case's pixel at i % 4.
    for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i], c.pixel[i % 4]) << c.what << ": value " << i;
  }
}

// Samples written into 32-bit words: filled from the top of each word;
// packed from the bottom up across words.
std::vector<uint8_t> PackSamples(const std::vector<uint32_t>& samples, uint32_t bits, bool filled) {
  std::vector<uint8_t> out;
  std::vector<bool> stream;  // bit by bit, in the order they fill the words
  // Filled words start at bit 31 and take each sample most significant bit first. Packed words
  // start at bit 0 and take each sample least significant bit first, so a sample may straddle two
  // words.
  const bool fromTop = filled;
  for (uint32_t s : samples) {
    // Filled mode never splits a sample: if the sample won't fit in what is left of the word, the
    // stream is padded to the next 32-bit boundary. E.g. 10-bit samples give three per word and
    // two spare bits.
    if (filled && (stream.size() % 32) + bits > 32) stream.resize((stream.size() + 31) / 32 * 32, false);
    for (uint32_t k = 0; k < bits; ++k) stream.push_back((s >> (fromTop ? bits - 1 - k : k)) & 1);
  }
  // The last word is padded with zero bits.
  stream.resize((stream.size() + 31) / 32 * 32, false);
  for (size_t w = 0; w < stream.size(); w += 32) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < 32; ++k)
      if (stream[w + k]) word |= fromTop ? 1u << (31 - k) : 1u << k;
    // Each word is emitted most significant byte first, the big-endian layout.
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(word >> (8 * i)));
  }
  return out;
}

TEST(DPXSamples, UnpacksEverySizeAndPacking) {
  // The sizes cover a single bit, odd sizes, 12 packed, and 31 and 32, where a sample nearly or
  // fully fills a word.
  for (uint32_t bits : {1u, 2u, 5u, 10u, 12u, 13u, 20u, 31u, 32u}) {
    for (bool filled : {false, true}) {
      if (bits == 12 && filled) continue;  // 12-bit filled data is one sample per 16-bit half
      std::vector<uint32_t> samples;
      // The shift is 64-bit, so 32 bits gives 0xFFFFFFFF instead of a shift by the full width of a
      // 32-bit value.
      const uint64_t full = (uint64_t(1) << bits) - 1;
      // 29 samples are spread by a multiplicative hash and masked to the size; the odd count
      // leaves the last word partly used.
      for (uint32_t i = 0; i < 29; ++i) samples.push_back(uint32_t((i * 2654435761u) & full));
      std::vector<uint8_t> bytes = PackSamples(samples, bits, filled);
      // The reader's row size must equal the packer's output, which is padded to whole words.
      ASSERT_EQ(bytes.size(), dpxio::RowBytes(bits, filled ? 1 : 0, samples.size())) << bits;
      std::vector<uint32_t> got(samples.size());
      dpxio::UnpackRow(bytes.data(), true, bits, filled ? 1 : 0, uint32_t(got.size()), got.data());
      EXPECT_EQ(got, samples) << bits << (filled ? " filled" : " packed");
      // Words of a little-endian file hold the same samples.
      for (size_t at = 0; at < bytes.size(); at += 4) std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
      dpxio::UnpackRow(bytes.data(), false, bits, filled ? 1 : 0, uint32_t(got.size()), got.data());
      EXPECT_EQ(got, samples) << bits << (filled ? " filled, little-endian" : " packed, little-endian");
    }
  }
  // 8- and 16-bit samples, and 12-bit filled ones, follow each other in file order.
  const uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  uint32_t s[8];
  // 8-bit filled samples come out in byte order even when the call says little-endian.
  dpxio::UnpackRow(bytes, false, 8, 1, 4, s);
  EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0x12, 0x34, 0x56, 0x78}));
  // 16-bit samples follow the file's byte order: read little-endian, bytes 0x12, 0x34 give 0x3412.
  dpxio::UnpackRow(bytes, false, 16, 0, 4, s);
  EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0x3412, 0x7856, 0xBC9A, 0xF0DE}));
  dpxio::UnpackRow(bytes, true, 16, 0, 4, s);
  EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0x1234, 0x5678, 0x9ABC, 0xDEF0}));
  // 12-bit filled samples sit in the top 12 bits of each 16-bit half: big-endian 0x1234 gives
  // 0x123, and little-endian 0x3412 gives 0x341.
  dpxio::UnpackRow(bytes, true, 12, 1, 4, s);
  EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0x123, 0x567, 0x9AB, 0xDEF}));
  dpxio::UnpackRow(bytes, false, 12, 1, 4, s);
  EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0x341, 0x785, 0xBC9, 0xF0D}));
}

TEST(DPXFiles, RefusesHostileHeadersWithoutReadingPastTheFile) {
  const std::string folder = MakeScratchFolder("hostile");
  // 8 × 4 pixels at one word each give a file of 2048 + 128 = 2176 bytes.
  const std::vector<uint8_t> good = OurFile(folder, 8, 4);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int width;  // 4 for a 32-bit field, 2, 1
  } cases[] = {
      {"no elements", 770, 0, 2},          {"nine elements", 770, 9, 2},
      {"no width", 772, 0, 4},             {"width past the limit", 772, 70000, 4},
      {"height beyond the data", 776, 5, 4}, {"huge height", 776, 0x7FFFFFFF, 4},
      {"data offset past the end", 808, 0x7FFFFFF0, 4}, {"data offset near the end", 808, 2100, 4},
      {"end-of-line padding", 812, 0x40000000, 4},
  };
  for (const Case& c : cases) {
    // Each case changes one field of a good file, and both the parser and the decoder must reject
    // it. E.g. a data offset of 2100 leaves 76 bytes for 128 bytes of pixels, and height 5 asks
    // for a row the file doesn't hold.
    std::vector<uint8_t> bad = good;
    if (c.width == 4) QVWriteBE32(&bad[c.at], c.value);
    else if (c.width == 2) QVWriteBE16(&bad[c.at], uint16_t(c.value));
    else bad[c.at] = uint8_t(c.value);
    DPXHeaderInfo info;
    EXPECT_EQ(DPXParseHeaderInfo(bad.data(), bad.size(), &info), kDPXErrBadFile) << c.what;
    std::vector<uint16_t> pixels(8 * 4 * 4);
    EXPECT_NE(DPXDecodeImage(bad.data(), bad.size(), pixels.data(), 64, 8, 4), kQVNoErr) << c.what;
  }
  // Sizes the reader does not unpack leave the element unread, never out of
  // bounds; with no other element the file is refused.
  for (uint8_t bits : {0, 33, 255}) {
    std::vector<uint8_t> bad = good;
    // 803 is the bit size; 0, 33 and 255 are sizes the unpacker has no layout for.
    bad[803] = bits;
    std::vector<uint16_t> pixels(8 * 4 * 4, 7);
    EXPECT_EQ(DPXDecodeImage(bad.data(), bad.size(), pixels.data(), 64, 8, 4), kDPXErrUnsupported);
    // The buffer keeps its fill value of 7, so nothing was written.
    EXPECT_EQ(pixels[0], 7);
  }
  // A file cut short of its header, or with another magic.
  DPXHeaderInfo info;
  // 2047 bytes is one short of the 2048-byte header.
  EXPECT_EQ(DPXParseHeaderInfo(good.data(), 2047, &info), kDPXErrBadFile);
  std::vector<uint8_t> wrong = good;
  std::memcpy(wrong.data(), "SDPY", 4);
  // The reader says so by its status alone: no window comes up from it.
  PLAlertScriptBegin();
  EXPECT_EQ(DPXParseHeaderInfo(wrong.data(), wrong.size(), &info), kDPXErrNotThisFormat);
  WriteBytes(folder + "/wrong.dpx", wrong);
  EXPECT_EQ(DPXReadHeaderInfo((folder + "/wrong.dpx").c_str(), &info), kDPXErrNotThisFormat);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
  // A missing file gives the file-not-found status, not a format error.
  EXPECT_EQ(DPXReadHeaderInfo((folder + "/none.dpx").c_str(), &info), kQVErrFileNotFound);
}

// A Cineon file of 10-bit RGB, 3 samples a word.
std::vector<uint8_t> CineonFile(bool bigEndian, uint32_t width, uint32_t height, uint32_t bits = 10) {
  // Pixel data starts at 1964. Each row holds three samples per pixel, filled into words and
  // padded to a whole word.
  std::vector<uint8_t> b(1964 + size_t(dpxio::RowBytes(bits, 1, uint64_t(width) * 3)) * height, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    if (bigEndian) QVWriteBE32(&b[at], v);
    else for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  // The magic and the data offset are written in the chosen byte order.
  put32(0, 0x802A5FD7);
  put32(4, 1964);
  // 193 holds the channel count, 198 the bit size, and 200 and 204 the width and height, as the
  // reader's results show.
  b[193] = 3;
  b[198] = uint8_t(bits);
  put32(200, width);
  put32(204, height);
  std::vector<uint32_t> samples;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) samples.push_back(TestCode(x, y, c) & ((1u << bits) - 1));
  const size_t row = size_t(dpxio::RowBytes(bits, 1, uint64_t(width) * 3));
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint32_t> rowSamples(samples.begin() + long(y) * width * 3, samples.begin() + long(y + 1) * width * 3);
    std::vector<uint8_t> bytes = PackSamples(rowSamples, bits, true);
    // Eight-bit samples are bytes in file order and need no swap; wider samples sit in 32-bit
    // words, which are reversed for little-endian.
    if (!bigEndian && bits != 8)  // bytes stay in file order
      for (size_t at = 0; at < bytes.size(); at += 4) std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    std::memcpy(&b[1964 + y * row], bytes.data(), bytes.size());
  }
  return b;
}

TEST(CineonFiles, ReadInEitherByteOrder) {
  for (uint32_t bits : {8u, 10u}) {
    const uint32_t w = 9, h = 3, full = (1u << bits) - 1;
    const std::vector<uint8_t> big = CineonFile(true, w, h, bits), little = CineonFile(false, w, h, bits);
    CineonHeaderInfo info;
    ASSERT_EQ(CineonParseHeaderInfo(big.data(), big.size(), &info), kQVNoErr);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.channelCount, 3u);
    std::vector<uint16_t> a(size_t(w) * h * 4), b(a.size());
    ASSERT_EQ(CineonDecodeImage(big.data(), big.size(), a.data(), w * 8, w, h), kQVNoErr);
    ASSERT_EQ(CineonDecodeImage(little.data(), little.size(), b.data(), w * 8, w, h), kQVNoErr);
    EXPECT_EQ(a, b);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(a[(size_t(y) * w + x) * 4 + 1 + c], Scaled(TestCode(x, y, c) & full, full)) << bits;
  }
  std::vector<uint8_t> bad = CineonFile(true, 4, 4);
  CineonHeaderInfo info;
  // One byte short of the 1964-byte header gives an end-of-file status, where the DPX parser gives
  // a bad-file status.
  EXPECT_EQ(CineonParseHeaderInfo(bad.data(), 1963, &info), kQVErrEndOfFile);
  QVWriteBE32(&bad[204], 5);  // one row more than the file holds
  EXPECT_EQ(CineonParseHeaderInfo(bad.data(), bad.size(), &info), kDPXErrBadFile);
  // A channel count of zero is refused too.
  bad[193] = 0;
  EXPECT_EQ(CineonParseHeaderInfo(bad.data(), bad.size(), &info), kDPXErrBadFile);
}

TEST(DPXWriter, WritesTheHeaderAndSizeOfAFullFrame) {
  const std::string folder = MakeScratchFolder("hd");
  FBFrameStruct* frame = MakeFloatFrame(1920, 1080, [](uint32_t, uint32_t, int) { return 0.5f; });
  DPXHeaderInfo info = MakeDPXInfo(1920, 1080, 23.976f, 0x01000000);
  std::snprintf(info.projectName, sizeof info.projectName, "Grade");
  DPXWriteParams params = LinearParams();
  ASSERT_EQ(DPXCreateFile(folder.c_str(), "hd.dpx", &info, frame, &params), kQVNoErr);
  FBDisposeFrameBuffer(frame);
  const std::vector<uint8_t> b = ReadBytes(folder + "/hd.dpx");
  // 1920 × 1080 × 4 + 2048 = 8296448, and the size field at 16 must equal the real length.
  ASSERT_EQ(b.size(), 8296448u);
  EXPECT_EQ(QVReadBE32(&b[16]), 8296448u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "V2.0");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[36])), "hd.dpx");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160])), "Quorvane Velmora");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[260])), "Grade");
  // 792 is the high reference code, and 800, 803 and 804 are the descriptor, bit size and packing
  // that the reader tests vary.
  EXPECT_EQ(QVReadBE32(&b[792]), 1023u);
  EXPECT_EQ(QVReadBE32(&b[796]), 0x4Cu);
  EXPECT_EQ(b[800], 50);
  EXPECT_EQ(b[801], 6);
  EXPECT_EQ(b[803], 10);
  EXPECT_EQ(QVReadBE16(&b[804]), 1);
  EXPECT_FLOAT_EQ(QVReadBEFloat(&b[1724]), 23.976f);
  EXPECT_EQ(QVReadBE32(&b[1920]), 0x01000000u);
  EXPECT_EQ(QVReadBE32(&b[1416]), 0xFFFFFFFFu);
  EXPECT_EQ(b[1931], 255);
  EXPECT_EQ(QVReadBE32(&b[1932]), 0u);
  // 0.5 comes out as code 512 in all three samples of the first pixel.
  EXPECT_EQ(QVReadBE32(&b[2048]), 512u << 22 | 512u << 12 | 512u << 2);
  // Nothing but the file itself is left in the folder.
  size_t entries = 0;
  // Counting regular files checks that writing leaves nothing in the folder but hd.dpx.
  for (const auto& e : std::filesystem::directory_iterator(folder)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1u);
}

TEST(DPXWriter, EncodesLinearGammaAndLog) {
  // The params, in order: bits, descriptor, a third value, gamma, the log flag, then the codes for
  // 1.0 and 0.0, as the linear cases show.
  struct Case {
    DPXWriteParams params;
    float value;
    uint32_t code;
  } cases[] = {
      {{10, 50, 0, 1.0f, false, 940, 64}, 1.0f, 940},   {{10, 50, 0, 1.0f, false, 940, 64}, 0.0f, 64},
      {{10, 50, 0, 1.0f, false, 940, 64}, -1.0f, 0},    {{10, 50, 0, 2.2f, false, 940, 64}, -1.0f, 64},
      {{10, 50, 0, 2.2f, false, 940, 64}, 0.5f, 64 + uint32_t(876 * 0.21764 + 0.5)},
      {{10, 50, 0, 1.0f, false, 1023, 0}, 2.0f, 1023}, {{10, 50, 0, 1.0f, false, 1023, 0}, NAN, 0},
      {{10, 50, 0, 1.0f, true, 685, 95}, 1.0f, 685},    {{10, 50, 0, 1.0f, true, 685, 95}, 0.0f, 95},
      {{10, 50, 0, 1.0f, true, 685, 95}, 0.18f, 468},   {{10, 50, 0, 1.0f, true, 685, 95}, 4.0f, 865},
  };
  // At gamma 2.2, 0.5 becomes 0.5^2.2 ≈ 0.21764, and 64 + 876 × 0.21764 rounds to 255. A negative
  // value clamps to the 0.0 code under gamma but runs below it to 0 when linear. NaN writes 0, 2.0
  // clamps to 1023, and under log 4.0 goes past the 1.0 code to 865.
  for (const Case& c : cases) {
    FBFrameStruct* frame = MakeFloatFrame(1, 1, [&](uint32_t, uint32_t, int) { return c.value; });
    uint8_t word[4];
    ASSERT_TRUE(DPXWritePixels(frame, word, &c.params));
    FBDisposeFrameBuffer(frame);
    // Only the top sample of the word, the first channel, is checked.
    EXPECT_EQ(QVReadBE32(word) >> 22, c.code) << c.value << (c.params.logarithmic ? " log" : " linear");
  }
}

TEST(DPXWriter, WritesPlanarAndInterleavedFramesAlike) {
  const uint32_t w = 9, h = 3;
  // Values run from −0.1 to 1.4, so clamping at both ends is exercised.
  auto value = [](uint32_t x, uint32_t y, int c) { return float(x * 3 + y * 7 + uint32_t(c) * 11) / 40.0f - 0.1f; };
  FBFrameStruct* interleaved = MakeFloatFrame(w, h, value);
  FBFrameStruct* planar = nullptr;
  ASSERT_EQ(FBCreateRGBFrameBuffer(w, h, &planar, kFBPixFormatPlanarFloat), kQVNoErr);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = value(x, y, c);
        // Plane c starts at c × planeBytes; rows are rowBytes apart and hold four-byte floats.
        std::memcpy(planar->baseAddr + size_t(c) * planar->planeBytes + size_t(y) * planar->rowBytes + x * 4, &v, 4);
      }
  // With both a linear and a log setting, the two layouts must give byte-identical output.
  for (const DPXWriteParams& params : {DPXWriteParams{10, 50, 0, 1.0f, false, 940, 64},
                                       DPXWriteParams{10, 50, 0.01f, 0.6f, true, 685, 95}}) {
    std::vector<uint8_t> a(size_t(w) * h * 4), b(a.size());
    ASSERT_TRUE(DPXWritePixels(interleaved, a.data(), &params));
    ASSERT_TRUE(DPXWritePixels(planar, b.data(), &params));
    EXPECT_EQ(a, b);
  }
  FBFrameStruct* other = nullptr;
  ASSERT_EQ(FBCreateRGBFrameBuffer(w, h, &other, kFBPixFormatBGRA), kQVNoErr);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  DPXWriteParams params = LinearParams();
  // A BGRA frame is refused, and so is descriptor 51 for a frame that was accepted just before.
  EXPECT_FALSE(DPXWritePixels(other, out.data(), &params));
  params.descriptor = 51;
  EXPECT_FALSE(DPXWritePixels(interleaved, out.data(), &params));
  FBDisposeFrameBuffer(other);
  FBDisposeFrameBuffer(planar);
  FBDisposeFrameBuffer(interleaved);
}

TEST(DPXWriter, RefusesWhatItCannotWriteAndLeavesNoPartialFile) {
  const std::string folder = MakeScratchFolder("refuse");
  FBFrameStruct* frame = MakeFloatFrame(4, 2, [](uint32_t, uint32_t, int) { return 0.5f; });
  DPXHeaderInfo info = MakeDPXInfo(4, 2);
  DPXWriteParams params = LinearParams();
  // A name with a folder separator and a missing folder fail with the same status.
  EXPECT_EQ(DPXCreateFile(folder.c_str(), "a/b.dpx", &info, frame, &params), -37);
  EXPECT_EQ(DPXCreateFile((folder + "/missing").c_str(), "x.dpx", &info, frame, &params), -37);
  DPXWriteParams twelve = params;
  twelve.bits = 12;
  // 12-bit output is refused as a parameter error.
  EXPECT_EQ(DPXCreateFile(folder.c_str(), "x.dpx", &info, frame, &twelve), kQVErrParam);
  DPXHeaderInfo wrongSize = MakeDPXInfo(5, 2);
  // A 5 × 2 header against a 4 × 2 frame is refused.
  EXPECT_EQ(DPXCreateFile(folder.c_str(), "x.dpx", &wrongSize, frame, &params), kQVErrParam);
  // None of the refused calls leaves a file, whole or partial.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  FBDisposeFrameBuffer(frame);
}

TEST(DPXWriter, MakesTimecodeDatesAndNames) {
  struct Zone {
    long offset;
    const char* text;
  } zones[] = {{0, "+00"}, {19800, "+0530"}, {-28800, "-08"}, {-12600, "-0330"}, {3600, "+01"}, {-1800, "-0030"}};
  // Offsets are seconds east of UTC. Whole hours give ±HH and other offsets ±HHMM; e.g. 19800 = 5
  // h 30 min gives +0530, and −1800 gives −0030.
  for (const Zone& z : zones) {
    char text[16];
    DPXTimeZoneDesignator(z.offset, text, sizeof text);
    EXPECT_STREQ(text, z.text) << z.offset;
  }
  // Each two-digit field becomes one BCD byte, and semicolons are accepted like colons.
  EXPECT_EQ(DPXTimecodeToBCD("01:23:45:12"), 0x01234512u);
  EXPECT_EQ(DPXTimecodeToBCD("00;01;00;02"), 0x00010002u);
  // A string with too few fields gives 0.
  EXPECT_EQ(DPXTimecodeToBCD("01:23"), 0u);
  char date[32];
  DPXFormatDateTime(0, date, sizeof date);
  // Time 0 still formats a date, a 'T' and a time.
  EXPECT_EQ(std::strlen(date) >= 22, true) << date;
  EXPECT_EQ(date[10], 'T');

  const std::string folder = MakeScratchFolder("frames");
  FBFrameStruct* frame = MakeFloatFrame(4, 2, [](uint32_t, uint32_t, int) { return 0.25f; });
  QVDPXWriteSettings settings{LinearParams(), "Project", "Rights"};
  // The frame number fills the pattern's one integer conversion: 42 with %07ld gives
  // shot_0000042.dpx.
  ASSERT_EQ(QVMediaWriteDPXFrame(42, nullptr, frame, folder.c_str(), "shot_%07ld.dpx", &settings), kQVNoErr);
  EXPECT_TRUE(std::filesystem::exists(folder + "/shot_0000042.dpx"));
  // Patterns with no integer conversion, two of them, %s, %n or a float conversion are refused.
  for (const char* bad : {"shot_%s.dpx", "shot.dpx", "%d_%d.dpx", "%n.dpx", "%5.2f"})
    EXPECT_EQ(QVMediaWriteDPXFrame(1, nullptr, frame, folder.c_str(), bad, &settings), kQVErrParam) << bad;
  FBDisposeFrameBuffer(frame);
  DPXHeaderInfo info;
  ASSERT_EQ(DPXReadHeaderInfo((folder + "/shot_0000042.dpx").c_str(), &info), kQVNoErr);
  EXPECT_STREQ(info.projectName, "Project");
  EXPECT_EQ(info.creationTime[10], 'T');
}

TEST(DPXWriter, WritesTheWholeCreationTimeInAnyZone) {
  // POSIX zone texts need no zone database: "IST-5:30" is UTC+05:30.
  const char* saved = std::getenv("TZ");
  // The TZ value is copied now, because the setenv calls below may change the string that getenv
  // returned.
  const std::string restore = saved ? saved : "";
  struct Zone {
    const char* tz;
    const char* ending;  // the last characters of the field's text
    size_t length;
  } zones[] = {{"IST-5:30", "+0530", 24}, {"NST3:30", "-0330", 24}, {"PST8", "-08", 22}, {"UTC0", "+00", 22}};
  const std::string folder = MakeScratchFolder("zones");
  FBFrameStruct* frame = MakeFloatFrame(4, 2, [](uint32_t, uint32_t, int) { return 0.25f; });
  QVDPXWriteSettings settings{LinearParams(), "Project", "Rights"};
  // The field at 136 is 24 bytes. A 19-character date and time plus +0530 fills it exactly, with
  // no terminator, while +08 leaves it at 22 characters.
  for (const Zone& z : zones) {
    setenv("TZ", z.tz, 1);
    // tzset makes the C library take up the new TZ before the writer reads local time.
    tzset();
    ASSERT_EQ(QVMediaWriteDPXFrame(1, nullptr, frame, folder.c_str(), "zone_%02d.dpx", &settings), kQVNoErr);
    const std::vector<uint8_t> b = ReadBytes(folder + "/zone_01.dpx");
    ASSERT_GE(b.size(), 2048u);
    const std::string field(reinterpret_cast<const char*>(&b[136]), 24);
    // find returns npos when all 24 bytes are text, and substr then keeps the whole field.
    const std::string text = field.substr(0, field.find('\0'));
    EXPECT_EQ(text.size(), z.length) << z.tz << ": " << text;
    EXPECT_EQ(text.substr(text.size() - std::strlen(z.ending)), z.ending) << z.tz << ": " << text;
    EXPECT_EQ(text[10], 'T') << text;
    // The field at 160 follows directly, so a 24-character time must not spill a terminator into
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160])), "Quorvane Velmora") << "the next field is whole";
  }
  // TZ is restored, or removed if it was unset, so later tests see the original zone.
  if (saved) setenv("TZ", restore.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  FBDisposeFrameBuffer(frame);
}

}  // namespace
