// Our DPX files read by ffmpeg and oiiotool, and theirs read by us, to the
// same values. Skipped where the tools are not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/dpx_frame_writer.h"
#include "media/dpx_header.h"
#include "media/media_file.h"
#include "media/movie_timing.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "platform/byte_order.h"
#include "tests/scratch_folder.h"

namespace {

constexpr uint32_t kW = 64, kH = 32;

std::vector<uint16_t> OurRead(const std::string& path, uint32_t width = kW, uint32_t height = kH) {
  std::vector<uint16_t> pixels(size_t(width) * height * 4);
  EXPECT_EQ(DPXReadImage(path.c_str(), pixels.data(), width * 8, width, height, 16, false), kQVNoErr) << path;
  return pixels;
}

uint16_t Scaled(uint32_t code, uint32_t full) { return uint16_t(uint64_t(32768) * code / full); }

// ffmpeg's decode of a DPX file as codes R, G, B per pixel, in the file's own bit depth.
std::vector<uint32_t> FFmpegCodes(const std::string& path, uint32_t bits, bool alpha, uint32_t width = kW,
                                  uint32_t height = kH) {
  const std::string raw = path + ".raw";
  const char* format = bits == 8 ? (alpha ? "rgba" : "rgb24") : bits == 16 ? (alpha ? "rgba64le" : "rgb48le")
                       : bits == 10                           ? "gbrp10le"
                                                              : "gbrp12le";
  EXPECT_EQ(RunTool("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt " + format + " '" + raw + "'"), 0);
  const std::vector<uint8_t> b = ReadBytes(raw);
  const size_t n = size_t(width) * height;
  std::vector<uint32_t> codes(n * 3);
  if (bits == 8 || bits == 16) {
    const size_t channels = alpha ? 4 : 3, bytes = bits / 8;
    if (b.size() < n * channels * bytes) return {};
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < 3; ++c) {
        const size_t at = (i * channels + c) * bytes;
        codes[i * 3 + c] = bytes == 1 ? b[at] : uint32_t(b[at] | b[at + 1] << 8);
      }
  } else {
    if (b.size() < n * 6) return {};
    const size_t plane[3] = {2, 0, 1};  // G, B, R planes: R is the third
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < 3; ++c) {
        const size_t at = (plane[c] * n + i) * 2;
        codes[i * 3 + c] = uint32_t(b[at] | b[at + 1] << 8);
      }
  }
  return codes;
}

// oiiotool's decode as codes of the given depth: its dump of every pixel
// gives each value as a fraction of full scale, in parentheses. The one
// value of a grey picture stands for R, G and B.
std::vector<uint32_t> OiioDumpCodes(const std::string& dump, uint32_t bits) {
  const double full = double((1u << bits) - 1);
  std::vector<uint32_t> codes;
  for (size_t at = dump.find("Pixel ("); at != std::string::npos; at = dump.find("Pixel (", at + 1)) {
    const size_t open = dump.find('(', dump.find(':', at));
    double v[3];
    const int n = open == std::string::npos
                      ? 0
                      : std::sscanf(dump.c_str() + open, "(%lf %lf %lf)", &v[0], &v[1], &v[2]);
    if (n == 1) v[1] = v[2] = v[0];
    else if (n != 3) return {};
    for (double f : v) codes.push_back(uint32_t(std::lround(f * full)));
  }
  return codes;
}
// The same of a file, dumped by oiiotool for it alone.
std::vector<uint32_t> OiioCodes(const std::string& path, uint32_t bits) {
  return OiioDumpCodes(RunCapture("oiiotool --dumpdata '" + path + "'"), bits);
}

// ffmpeg's decode of a grey DPX file, each code standing for R, G and B.
std::vector<uint32_t> FFmpegGreyCodes(const std::string& path, uint32_t bits, uint32_t width, uint32_t height) {
  const std::string raw = path + ".raw";
  EXPECT_EQ(RunTool("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt " +
                    std::string(bits == 8 ? "gray" : "gray16le") + " '" + raw + "'"),
            0);
  const std::vector<uint8_t> b = ReadBytes(raw);
  const size_t n = size_t(width) * height, bytes = bits == 8 ? 1 : 2;
  if (b.size() < n * bytes) return {};
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < n; ++i)
    codes.insert(codes.end(), 3, bytes == 1 ? b[i] : uint32_t(b[2 * i] | b[2 * i + 1] << 8));
  return codes;
}

void ExpectOursMatch(const std::vector<uint16_t>& ours, const std::vector<uint32_t>& codes, uint32_t bits,
                     const std::string& what, uint32_t width = kW, uint32_t height = kH) {
  ASSERT_EQ(codes.size(), size_t(width) * height * 3) << what;
  const uint32_t full = (1u << bits) - 1;
  size_t mismatches = 0;
  for (size_t i = 0; i < size_t(width) * height; ++i)
    for (size_t c = 0; c < 3; ++c)
      if (ours[i * 4 + 1 + c] != Scaled(codes[i * 3 + c], full) && mismatches++ < 3)
        ADD_FAILURE() << what << ": pixel " << i << " channel " << c << " ours " << ours[i * 4 + 1 + c]
                      << " peer code " << codes[i * 3 + c];
  EXPECT_EQ(mismatches, 0u) << what;
}

TEST(DPXPeers, FilesWrittenByFFmpegReadToTheValuesItDecodes) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string folder = MakeScratchFolder("ffmpeg");
  struct Case {
    const char* format;
    uint32_t bits;
    bool alpha;
  } cases[] = {{"rgb24", 8, false},   {"rgba", 8, true},        {"rgb48be", 16, false}, {"rgb48le", 16, false},
               {"rgba64le", 16, true}, {"gbrp10be", 10, false}, {"gbrp10le", 10, false}, {"gbrp12be", 12, false},
               {"gbrp12le", 12, false}};
  for (const Case& c : cases) {
    const std::string path = folder + "/ff_" + c.format + ".dpx";
    ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x32:rate=1 -frames:v 1 -pix_fmt " +
                  std::string(c.format) + " '" + path + "'"),
              0);
    ExpectOursMatch(OurRead(path), FFmpegCodes(path, c.bits, c.alpha), c.bits, c.format);
  }
}

TEST(DPXPeers, FilesWrittenByOiiotoolReadToTheValuesItDecodes) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string folder = MakeScratchFolder("oiio");
  // Every depth and byte order written from one pattern by one oiiotool call.
  std::string command = "oiiotool --pattern fill:topleft=0,0.2,1:topright=1,0,0.5:bottomleft=0.3,1,0:"
                        "bottomright=0.7,0.5,0.1 64x32 3";
  std::vector<std::pair<std::string, uint32_t>> files;
  for (uint32_t bits : {8u, 10u, 12u, 16u})
    for (const char* order : {"big", "little"}) {
      const std::string path = folder + "/oi_" + std::to_string(bits) + order + ".dpx";
      command += " -d uint" + std::to_string(bits) + " --attrib oiio:Endian " + order + " -o '" + path + "'";
      files.emplace_back(path, bits);
    }
  ASSERT_EQ(RunTool(command), 0);
  for (const auto& [path, bits] : files) ExpectOursMatch(OurRead(path), OiioCodes(path, bits), bits, path);
}

// Rows of 8- and 16-bit samples at a width where they do not fill whole
// 32-bit words: ffmpeg pads each row to a word, oiiotool ends it on its last
// sample. Both are read as their writers laid them out; a padded file cut
// short is refused rather than read as if it were unpadded.
TEST(DPXPeers, RowsOfByteSizedSamplesAreReadAsTheirWriterLaidThemOut) {
  const bool haveFFmpeg = HaveTool("ffmpeg"), haveOiio = HaveTool("oiiotool");
  if (!haveFFmpeg && !haveOiio) GTEST_SKIP() << "neither ffmpeg nor oiiotool is installed";
  const std::string folder = MakeScratchFolder("rows");
  constexpr uint32_t w = 63, h = 5;
  for (uint32_t bits : {8u, 16u}) {
    if (haveOiio) {
      const std::string path = folder + "/oi_" + std::to_string(bits) + ".dpx";
      ASSERT_EQ(RunTool("oiiotool --pattern fill:topleft=0,0.2,1:topright=1,0,0.5:bottomleft=0.3,1,0:bottomright=0.7,"
                        "0.5,0.1 63x5 3 -d uint" + std::to_string(bits) + " -o '" + path + "'"),
                0);
      ASSERT_EQ(ReadBytes(path).size(), 8192u + size_t(w) * 3 * (bits / 8) * h) << "oiiotool's rows are unpadded";
      ExpectOursMatch(OurRead(path, w, h), OiioCodes(path, bits), bits, path, w, h);
    }
    if (haveFFmpeg) {
      const std::string path = folder + "/ff_" + std::to_string(bits) + ".dpx";
      ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=63x5:rate=1 -frames:v 1 -pix_fmt " +
                        std::string(bits == 8 ? "rgb24" : "rgb48le") + " '" + path + "'"),
                0);
      ExpectOursMatch(OurRead(path, w, h), FFmpegCodes(path, bits, false, w, h), bits, path, w, h);
      // Cut to the length the rows would have unpadded: short of what its header says.
      std::vector<uint8_t> bytes = ReadBytes(path);
      bytes.resize(bytes.size() - h * (bits == 8 ? 3 : 2));
      const std::string cut = folder + "/cut_" + std::to_string(bits) + ".dpx";
      WriteBytes(cut, bytes);
      std::vector<uint16_t> pixels(size_t(w) * h * 4);
      EXPECT_EQ(DPXReadImage(cut.c_str(), pixels.data(), w * 8, w, h, 16, false), kDPXErrBadFile) << cut;
    }
  }
}

// Packed 10-bit samples run across word boundaries: an odd width ends rows
// mid-word, and each row starts on a word of its own. The filled layouts
// oiiotool writes by default are read by the test above.
TEST(DPXPeers, PackedTenBitFilesOfOiiotoolReadToTheValuesItDecodes) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string folder = MakeScratchFolder("packed");
  constexpr uint32_t w = 7, h = 3;
  for (const char* order : {"big", "little"}) {
    const std::string path = folder + "/packed_" + order + ".dpx";
    ASSERT_EQ(RunTool("oiiotool --pattern fill:topleft=0,0.2,1:topright=1,0,0.5:bottomleft=0.3,1,0:bottomright=0.7,"
                      "0.5,0.1 7x3 3 -d uint10 --attrib dpx:Packing Packed --attrib oiio:Endian " +
                      std::string(order) + " -o '" + path + "'"),
              0);
    ASSERT_NE(RunCapture("oiiotool --info -v '" + path + "'").find("dpx:Packing: \"Packed\""), std::string::npos);
    ExpectOursMatch(OurRead(path, w, h), OiioCodes(path, 10), 10, path, w, h);
  }
}

// Filled words of method B (packing 2) keep their samples in the low bits,
// the spare ones at the top, as oiiotool writes them when asked: read as
// oiiotool and ffmpeg decode them, at every size oiiotool writes so.
TEST(DPXPeers, FilledMethodBFilesOfOiiotoolReadAsThePeersDecodeThem) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const bool haveFFmpeg = HaveTool("ffmpeg");
  const std::string folder = MakeScratchFolder("method_b");
  constexpr uint32_t w = 7, h = 3;
  std::string command = "oiiotool";
  for (uint32_t bits : {8u, 10u, 16u})
    for (const char* order : {"big", "little"})
      command += " --pattern fill:topleft=0,0.2,1:topright=1,0,0.5:bottomleft=0.3,1,0:bottomright=0.7,0.5,0.1 7x3 3 "
                 "-d uint" + std::to_string(bits) + " --attrib dpx:Packing \"Filled, method B\" --attrib oiio:Endian " +
                 order + " -o '" + folder + "/b_" + std::to_string(bits) + order + ".dpx'";
  ASSERT_EQ(RunTool(command), 0) << command;
  for (uint32_t bits : {8u, 10u, 16u})
    for (const char* order : {"big", "little"}) {
      const std::string path = folder + "/b_" + std::to_string(bits) + order + ".dpx";
      SCOPED_TRACE(path);
      const std::vector<uint8_t> bytes = ReadBytes(path);
      ASSERT_GT(bytes.size(), 806u);
      ASSERT_EQ(bytes[order[0] == 'b' ? 805 : 804], 2) << "the first element's packing";
      const std::vector<uint16_t> ours = OurRead(path, w, h);
      ExpectOursMatch(ours, OiioCodes(path, bits), bits, path, w, h);
      if (haveFFmpeg) ExpectOursMatch(ours, FFmpegCodes(path, bits, false, w, h), bits, path, w, h);
    }
}

// Luma-only files (descriptor 6) are grey pictures, never black ones.
TEST(DPXPeers, LumaOnlyFilesReadAsGrey) {
  const bool haveFFmpeg = HaveTool("ffmpeg"), haveOiio = HaveTool("oiiotool");
  if (!haveFFmpeg && !haveOiio) GTEST_SKIP() << "neither ffmpeg nor oiiotool is installed";
  const std::string folder = MakeScratchFolder("grey");
  constexpr uint32_t w = 7, h = 3;
  if (haveFFmpeg)
    for (uint32_t bits : {8u, 16u}) {
      const std::string path = folder + "/ff_grey" + std::to_string(bits) + ".dpx";
      ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=7x3:rate=1 -frames:v 1 -pix_fmt " +
                        std::string(bits == 8 ? "gray" : "gray16le") + " '" + path + "'"),
                0);
      ExpectOursMatch(OurRead(path, w, h), FFmpegGreyCodes(path, bits, w, h), bits, path, w, h);
    }
  if (haveOiio)
    for (uint32_t bits : {8u, 10u, 12u, 16u}) {
      const std::string path = folder + "/oi_grey" + std::to_string(bits) + ".dpx";
      ASSERT_EQ(RunTool("oiiotool --pattern fill:topleft=0:topright=1:bottomleft=0.3:bottomright=0.7 7x3 1 -d uint" +
                        std::to_string(bits) + " -o '" + path + "'"),
                0);
      ExpectOursMatch(OurRead(path, w, h), OiioCodes(path, bits), bits, path, w, h);
    }
}

// A red, green, blue or alpha channel alone (descriptors 1 to 4), as
// oiiotool writes a picture of one channel so named, reads as a grey
// picture of that channel: to the codes oiiotool decodes, and at 8 bits to
// those ffmpeg decodes (it takes no other size of them).
TEST(DPXPeers, OneChannelFilesOfOiiotoolReadAsGrey) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const bool haveFFmpeg = HaveTool("ffmpeg");
  const std::string folder = MakeScratchFolder("channels");
  constexpr uint32_t w = 7, h = 3;
  const char* const channels[] = {"R", "G", "B", "A"};
  // Alpha last: once a channel is named A, oiiotool keeps it as alpha.
  std::string command = "oiiotool --pattern fill:topleft=0:topright=1:bottomleft=0.3:bottomright=0.7 7x3 1";
  for (const char* channel : channels)
    for (uint32_t bits : {8u, 10u, 16u})
      command += " -d uint" + std::to_string(bits) + " --chnames " + channel + " -o '" + folder + "/" + channel +
                 std::to_string(bits) + ".dpx'";
  ASSERT_EQ(RunTool(command), 0) << command;
  // oiiotool's decode of every file in one call, each file's pixels after
  // the line that names it.
  std::string dumpCommand = "oiiotool --dumpdata";
  for (const char* channel : channels)
    for (uint32_t bits : {8u, 10u, 16u}) dumpCommand += " '" + folder + "/" + channel + std::to_string(bits) + ".dpx'";
  const std::string dump = RunCapture(dumpCommand);
  for (size_t c = 0; c < std::size(channels); ++c)
    for (uint32_t bits : {8u, 10u, 16u}) {
      const std::string path = folder + "/" + channels[c] + std::to_string(bits) + ".dpx";
      const std::vector<uint8_t> file = ReadBytes(path);
      ASSERT_GT(file.size(), 800u) << path;
      EXPECT_EQ(file[800], c + 1) << path << ": the descriptor";
      const size_t from = dump.find(path + " ");
      ASSERT_NE(from, std::string::npos) << path;
      const size_t to = dump.find(folder + "/", from + path.size());
      const std::vector<uint16_t> ours = OurRead(path, w, h);
      ExpectOursMatch(ours, OiioDumpCodes(dump.substr(from, to == std::string::npos ? to : to - from), bits), bits,
                      path, w, h);
      for (size_t i = 0; i < size_t(w) * h; ++i) ASSERT_EQ(ours[i * 4], 32768) << path << ": opaque";
      if (haveFFmpeg && bits == 8) ExpectOursMatch(ours, FFmpegGreyCodes(path, bits, w, h), bits, path, w, h);
    }
}

// Luma and chroma elements, which neither ffmpeg nor oiiotool writes here,
// made field by field at 8 bits (the one size ffmpeg decodes them at):
// CbYCrY 4:2:2, CbYCr 4:4:4 and CbYCrA 4:4:4:4 read as ffmpeg decodes them
// to RGB (BT.601, video range), within a code of its integer arithmetic.
// ffmpeg is asked to give a 4:2:2 pair's chroma to both its pixels, as the
// format has them share it (by default it interpolates towards the next
// pair), and to convert through 4:4:4 with exact rounding (its direct
// 4:2:2 conversion is up to three codes off).
TEST(DPXPeers, LumaAndChromaFilesReadAsFFmpegDecodesThem) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string folder = MakeScratchFolder("chroma");
  constexpr uint32_t w = 16, h = 4;
  struct Case {
    const char* name;
    uint8_t descriptor;
    uint32_t rowSamples;
  } cases[] = {{"cbycry", 100, w * 2}, {"cbycr", 102, w * 3}, {"cbycra", 103, w * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> samples;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t i = 0; i < c.rowSamples; ++i) samples.push_back(uint8_t(16 + (i * 37 + y * 53) % 220));
    const std::string path = folder + "/" + c.name + ".dpx";
    WriteBytes(path, DPXElementsFile(w, h, {{c.descriptor, samples}}));
    const std::string raw = path + ".rgba";
    ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + path + "' -sws_flags neighbor+accurate_rnd " +
                      "-vf format=yuva444p,format=rgba -f rawvideo -pix_fmt rgba '" + raw + "'"),
              0);
    const std::vector<uint8_t> theirs = ReadBytes(raw);
    ASSERT_EQ(theirs.size(), size_t(w) * h * 4);
    const std::vector<uint16_t> ours = OurRead(path, w, h);
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i)
      for (size_t k = 0; k < 4; ++k) {  // theirs R, G, B, A; ours A, R, G, B
        const int code = int((uint32_t(ours[i * 4 + (k + 1) % 4]) * 255 + 16384) / 32768);
        if (std::abs(code - int(theirs[i * 4 + k])) > worst) {
          worst = std::abs(code - int(theirs[i * 4 + k]));
          at = i * 4 + k;
        }
      }
    EXPECT_LE(worst, 1) << "value " << at << " theirs " << int(theirs[at]);
  }
}

// oiiotool writes "no timecode" as all ones: it stays none, not midnight.
TEST(DPXPeers, TimecodesOfOiiotoolFilesReadAsItWroteThem) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string folder = MakeScratchFolder("timecode");
  struct Case {
    const char* attributes;
    uint32_t timecode;
  } cases[] = {{"", kDPXNoTimecode}, {"--attrib dpx:TimeCode 01:02:03:04", 0x01020304u}};
  for (const Case& c : cases) {
    const std::string path = folder + "/tc.dpx";
    ASSERT_EQ(RunTool("oiiotool --pattern constant:color=0.5,0.5,0.5 4x2 3 -d uint10 " + std::string(c.attributes) +
                      " -o '" + path + "'"),
              0);
    DPXHeaderInfo info;
    ASSERT_EQ(DPXReadHeaderInfo(path.c_str(), &info), kQVNoErr);
    EXPECT_EQ(info.timecode, c.timecode) << c.attributes;
  }
}

// A sequence of oiiotool's, whose headers give a timecode but no frame
// rate (its default): each frame shows its header's timecode. A frame whose
// header gives none counts on from the first frame's at the sequence's rate.
TEST(DPXPeers, SequencesShowTheTimecodesTheirHeadersGiveWithoutAFrameRate) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("sequence");
  std::string command = "oiiotool --pattern constant:color=0.5,0.2,0.1 8x4 3 -d uint10";
  for (int n = 0; n < 3; ++n)
    command += " --attrib:type=timecode smpte:TimeCode 01:02:03:2" + std::to_string(2 + n) + " -o '" + folder +
               "/shot_" + std::to_string(1001 + n) + ".dpx'";
  ASSERT_EQ(RunTool(command), 0);
  DPXHeaderInfo info;
  ASSERT_EQ(DPXReadHeaderInfo((folder + "/shot_1001.dpx").c_str(), &info), kQVNoErr);
  EXPECT_FALSE(info.frameRate > 0) << "oiiotool gives no frame rate";
  // Our own frames after theirs: one with a timecode, one without.
  WriteTestDPX(folder, "shot_1004.dpx", 8, 4, 0, 0x01020325);
  WriteTestDPX(folder, "shot_1005.dpx", 8, 4, 0, kDPXNoTimecode);
  QVMediaFileRef* ref = nullptr;
  ASSERT_EQ(QVMediaOpenPath((folder + "/shot_1001.dpx").c_str(), &ref, 0), QVMediaErr_NoErr);
  const char* expected[] = {"01:02:03:22", "01:02:03:23", "01:02:03:24", "01:02:03:25", "01:02:04:02"};
  for (int64_t n = 0; n < 5; ++n) {
    ASSERT_EQ(QVMediaSetCurrentFrame(ref, n), QVMediaErr_NoErr);
    char text[32];
    ASSERT_EQ(QVMediaGetTimecodeText(ref, text, sizeof text, 0), QVMediaErr_NoErr);
    EXPECT_STREQ(text, expected[n]) << "frame " << n;
  }
  EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
}

// A frame written with drop-frame counting carries the drop-frame flag of
// its timecode word, so that ffmpeg and oiiotool show its timecode as
// drop-frame; a non-drop one does not. Both read back to their digits.
TEST(DPXPeers, DropFrameTimecodesAreFlaggedAsThePeersReadThem) {
  const bool haveFFmpeg = HaveTool("ffprobe"), haveOiio = HaveTool("oiiotool");
  if (!haveFFmpeg && !haveOiio) GTEST_SKIP() << "neither ffprobe nor oiiotool is installed";
  const std::string folder = MakeScratchFolder("dropframe");
  FBFrameStruct* frame = MakeFloatFrame(8, 4, [](uint32_t, uint32_t, int) { return 0.5f; });
  struct Case {
    const char* name;
    float rate;
    int32_t rate100;
    uint8_t drop;
    int64_t start;
    const char* digits;  // as we read them back
    const char* shown;   // as ffmpeg shows them
    const char* oiio;    // as oiiotool shows them: above 30 frames a second, the pair's digits
  } cases[] = {{"drop", 29.97f, 2997, 1, 1795, "00:01:00:02", "00:01:00;02", "00:01:00;02"},
               {"drop60", 59.94f, 5994, 1, 3595, "00:01:00:04", "00:01:00;04", "00:01:00;02"},
               {"nondrop", 25.0f, 2500, 0, 1495, "00:01:00:00", "00:01:00:00", "00:01:00:00"}};
  for (const Case& c : cases) {
    QVDPXWriteSettings settings{LinearParams(), "Project", "Rights"};
    settings.clipRate = c.rate;
    settings.clipTimecodeRate100 = c.rate100;
    settings.clipTimecodeDrop = c.drop;
    settings.clipTimecodeStart = c.start;
    const std::string format = std::string(c.name) + "_%04d.dpx";
    ASSERT_EQ(QVMediaWriteDPXFrame(5, nullptr, frame, folder.c_str(), format.c_str(), &settings), kQVNoErr);
    const std::string path = folder + "/" + c.name + "_0005.dpx";
    DPXHeaderInfo info;
    ASSERT_EQ(DPXReadHeaderInfo(path.c_str(), &info), kQVNoErr);
    EXPECT_EQ((info.timecode & kDPXTimecodeDropFrame) != 0, c.drop != 0) << c.name;
    char digits[16];
    DPXFormatTimecodeDigits(info.timecode, info.frameRate, digits, sizeof digits);
    EXPECT_STREQ(digits, c.digits) << c.name;
    if (haveFFmpeg) {
      EXPECT_EQ(RunCapture("ffprobe -v error -show_entries frame_tags=timecode -of default=nw=1:nk=1 '" + path + "'"),
                std::string(c.shown) + "\n")
          << c.name;
    }
    if (haveOiio) {
      EXPECT_NE(RunCapture("oiiotool --info -v '" + path + "'").find("dpx:TimeCode: \"" + std::string(c.oiio) + "\""),
                std::string::npos)
          << c.name;
    }
  }
  FBDisposeFrameBuffer(frame);
}

// Above 30 frames a second the frame digits count pairs and a flag marks
// the odd frame, so frames 40-59 of a second no longer spill into the
// drop-frame flag: ffmpeg and our own reader (header and sequence) give back
// the timecode written, and oiiotool, which knows no pairs, the pair's
// digits with no drop-frame flag.
TEST(DPXPeers, TimecodesAboveThirtyFramesASecondReadBackAsWritten) {
  const bool haveFFmpeg = HaveTool("ffprobe"), haveOiio = HaveTool("oiiotool");
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  FBFrameStruct* frame = MakeFloatFrame(8, 4, [](uint32_t, uint32_t, int) { return 0.5f; });
  struct Case {
    const char* name;
    float rate;
    int32_t rate100;
    int64_t start;  // 10:00:00:35 at the rate
  } cases[] = {{"fifty", 50.0f, 5000, 10 * 3600 * 50 + 35},
               {"sixty", 60.0f, 6000, 10 * 3600 * 60 + 35},
               {"ntsc60", 59.94f, 5994, 10 * 3600 * 60 + 35}};
  struct Frame {
    int64_t n;
    const char* fifty;  // at 50 frames a second
    const char* sixty;  // at 60 and 59.94 (non-drop)
    const char* oiioFifty;
    const char* oiioSixty;
  } frames[] = {{0, "10:00:00:35", "10:00:00:35", "10:00:00:17", "10:00:00:17"},
                {6, "10:00:00:41", "10:00:00:41", "10:00:00:20", "10:00:00:20"},
                {15, "10:00:01:00", "10:00:00:50", "10:00:01:00", "10:00:00:25"},
                {24, "10:00:01:09", "10:00:00:59", "10:00:01:04", "10:00:00:29"}};
  for (const Case& c : cases) {
    const std::string folder = MakeScratchFolder(c.name);
    QVDPXWriteSettings settings{LinearParams(), "Project", "Rights"};
    settings.clipRate = c.rate;
    settings.clipTimecodeRate100 = c.rate100;
    settings.clipTimecodeStart = c.start;
    for (int64_t n = 0; n <= frames[std::size(frames) - 1].n; ++n)
      ASSERT_EQ(QVMediaWriteDPXFrame(n, nullptr, frame, folder.c_str(), "shot_%04d.dpx", &settings), kQVNoErr);
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath((folder + "/shot_0000.dpx").c_str(), &ref, 0), QVMediaErr_NoErr);
    for (const Frame& f : frames) {
      const std::string want = c.rate100 == 5000 ? f.fifty : f.sixty;
      char name[32];
      std::snprintf(name, sizeof name, "/shot_%04d.dpx", int(f.n));
      const std::string path = folder + name;
      DPXHeaderInfo info;
      ASSERT_EQ(DPXReadHeaderInfo(path.c_str(), &info), kQVNoErr);
      EXPECT_EQ(info.timecode & kDPXTimecodeDropFrame, 0u) << c.name << " frame " << f.n;
      char digits[16];
      DPXFormatTimecodeDigits(info.timecode, info.frameRate, digits, sizeof digits);
      EXPECT_EQ(std::string(digits), want) << c.name << " frame " << f.n;
      ASSERT_EQ(QVMediaSetCurrentFrame(ref, f.n), QVMediaErr_NoErr);
      char text[32];
      ASSERT_EQ(QVMediaGetTimecodeText(ref, text, sizeof text, 0), QVMediaErr_NoErr);
      EXPECT_EQ(std::string(text), want) << c.name << " sequence frame " << f.n;
      if (haveFFmpeg) {
        EXPECT_EQ(RunCapture("ffprobe -v error -show_entries frame_tags=timecode -of default=nw=1:nk=1 '" + path + "'"),
                  want + "\n")
            << c.name << " frame " << f.n;
      }
      if (haveOiio && f.n == 6) {  // the pair's digits, no drop-frame flag
        const std::string oiio = c.rate100 == 5000 ? f.oiioFifty : f.oiioSixty;
        EXPECT_NE(RunCapture("oiiotool --info -v '" + path + "'").find("dpx:TimeCode: \"" + oiio + "\""),
                  std::string::npos)
            << c.name << " frame " << f.n;
      }
    }
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  }
  FBDisposeFrameBuffer(frame);
}

// A frame written from a movie whose timecode track counts drop-frame
// carries the flag too.
TEST(DPXPeers, FramesOfADropFrameMovieAreFlaggedDropFrame) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("dropmovie");
  struct Case {
    const char* timecode;
    bool drop;
  } cases[] = {{"01:00:00;00", true}, {"01:00:00:00", false}};
  FBFrameStruct* frame = MakeFloatFrame(16, 8, [](uint32_t, uint32_t, int) { return 0.5f; });
  for (const Case& c : cases) {
    const std::string movie = folder + "/clip" + std::to_string(c.drop) + ".mov";
    ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=16x8:rate=30000/1001 -frames:v 3 -c:v png "
                      "-timecode '" + std::string(c.timecode) + "' '" + movie + "'"),
              0);
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath(movie.c_str(), &ref, 0), QVMediaErr_NoErr);
    ASSERT_EQ(QVMediaSetCurrentFrame(ref, 2), QVMediaErr_NoErr);
    QVDPXWriteSettings settings{LinearParams(), "Project", "Rights"};
    const std::string format = "movie" + std::to_string(c.drop) + "_%04d.dpx";
    ASSERT_EQ(QVMediaWriteDPXFrame(2, ref, frame, folder.c_str(), format.c_str(), &settings), kQVNoErr);
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    DPXHeaderInfo info;
    ASSERT_EQ(DPXReadHeaderInfo((folder + "/movie" + std::to_string(c.drop) + "_0002.dpx").c_str(), &info), kQVNoErr);
    EXPECT_EQ(info.timecode, 0x01000002u | (c.drop ? kDPXTimecodeDropFrame : 0u)) << c.timecode;
  }
  FBDisposeFrameBuffer(frame);
}

TEST(DPXPeers, OurFilesReadInThePeersToTheCodesWeWrote) {
  const bool haveFFmpeg = HaveTool("ffmpeg") && HaveTool("ffprobe"), haveOiio = HaveTool("oiiotool");
  if (!haveFFmpeg && !haveOiio) GTEST_SKIP() << "neither ffmpeg nor oiiotool is installed";
  const std::string folder = MakeScratchFolder("ours");
  FBFrameStruct* frame = MakeFloatFrame(kW, kH, [](uint32_t x, uint32_t y, int c) {
    return float(x) / (kW - 1) * (c == 1 ? 0.5f : 1.0f) + float(y) / (kH - 1) * 0.25f * float(c) - 0.1f;
  });
  struct Case {
    const char* name;
    DPXWriteParams params;
  } cases[] = {{"linear", {10, 50, 0, 1.0f, false, 940, 64}},
               {"gamma", {10, 50, 0, 0.45f, false, 1023, 0}},
               {"log", {10, 50, 0, 1.0f, true, 685, 95}}};
  for (const Case& c : cases) {
    DPXHeaderInfo info = MakeDPXInfo(kW, kH, 24.0f);
    const std::string name = std::string(c.name) + ".dpx", path = folder + "/" + name;
    ASSERT_EQ(DPXCreateFile(folder.c_str(), name.c_str(), &info, frame, &c.params), kQVNoErr);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<uint32_t> written(size_t(kW) * kH * 3);
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
      const uint32_t w = QVReadBE32(&bytes[2048 + 4 * i]);
      written[i * 3] = w >> 22;
      written[i * 3 + 1] = (w >> 12) & 0x3FF;
      written[i * 3 + 2] = (w >> 2) & 0x3FF;
    }
    if (haveFFmpeg) {
      EXPECT_EQ(RunCapture("ffprobe -v error -show_entries stream=width,height,pix_fmt -of default=nw=1 '" + path + "'"),
                "width=64\nheight=32\npix_fmt=gbrp10le\n")
          << c.name;
      EXPECT_EQ(FFmpegCodes(path, 10, false), written) << c.name;
    }
    if (haveOiio) {
      EXPECT_NE(RunCapture("oiiotool --info '" + path + "'").find("64 x   32, 3 channel, uint10 dpx"), std::string::npos)
          << c.name;
      EXPECT_EQ(OiioCodes(path, 10), written) << c.name;
    }
  }
  FBDisposeFrameBuffer(frame);
}

// ImageMagick's Cineon files: 10-bit rows end on whole words, 16-bit rows
// on their last sample (no padding at an odd width). Each is read as
// oiiotool decodes it; a 16-bit file whose data is neither padded nor
// unpadded rows long is refused as damaged. (oiiotool misreads the 8-bit
// ones, whose rows ImageMagick pads to whole words.)
TEST(DPXPeers, CineonFilesOfImageMagickReadAsOiiotoolDecodesThem) {
  if (!HaveTool("oiiotool") || !HaveTool("convert")) GTEST_SKIP() << "oiiotool or ImageMagick is not installed";
  const std::string folder = MakeScratchFolder("cineon_im");
  constexpr uint32_t h = 3;
  const std::pair<uint32_t, uint32_t> kinds[] = {{10, 7}, {16, 7}, {16, 63}, {16, 64}};  // bits, width
  for (const auto& [bits, w] : kinds) {
    const std::string path = folder + "/im_" + std::to_string(bits) + "_" + std::to_string(w) + ".cin";
    SCOPED_TRACE(path);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_EQ(RunTool("convert -size " + size + " gradient:red-blue \\( -size " + std::to_string(h) + "x" +
                      std::to_string(w) + " gradient:black-lime -rotate 90 \\) -compose plus -composite -depth " +
                      std::to_string(bits) + " '" + path + "'"),
              0);
    std::vector<uint16_t> ours(size_t(w) * h * 4);
    ASSERT_EQ(CineonReadImage(path.c_str(), ours.data(), w * 8, w, h, 16, false), kQVNoErr);
    ExpectOursMatch(ours, OiioCodes(path, bits), bits, path, w, h);
  }
  std::vector<uint8_t> bytes = ReadBytes(folder + "/im_16_7.cin");
  bytes.pop_back();
  WriteBytes(folder + "/cut.cin", bytes);
  std::vector<uint16_t> pixels(size_t(7) * h * 4);
  EXPECT_EQ(CineonReadImage((folder + "/cut.cin").c_str(), pixels.data(), 7 * 8, 7, h, 16, false), kDPXErrBadFile);
}

TEST(DPXPeers, CineonFilesReadAsOiiotoolDecodesThem) {
  if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string folder = MakeScratchFolder("cineon");
  // Cineon from our own DPX: the same 10-bit filled words behind a Cineon header.
  FBFrameStruct* frame = MakeFloatFrame(kW, kH, [](uint32_t x, uint32_t y, int c) {
    return float((x * 5 + y * 3 + uint32_t(c) * 11) % 64) / 63.0f;
  });
  DPXHeaderInfo info = MakeDPXInfo(kW, kH);
  DPXWriteParams params = LinearParams();
  ASSERT_EQ(DPXCreateFile(folder.c_str(), "src.dpx", &info, frame, &params), kQVNoErr);
  FBDisposeFrameBuffer(frame);
  const std::vector<uint8_t> dpx = ReadBytes(folder + "/src.dpx");
  std::vector<uint8_t> cin(2048, 0);
  QVWriteBE32(&cin[0], 0x802A5FD7);
  QVWriteBE32(&cin[4], 2048);
  QVWriteBE32(&cin[8], 1024);
  QVWriteBE32(&cin[20], uint32_t(dpx.size()));
  std::memcpy(&cin[24], "V4.5", 4);
  cin[192] = 0;
  cin[193] = 3;
  for (int ch = 0; ch < 3; ++ch) {
    cin[196 + 28 * ch + 1] = uint8_t(1 + ch);
    cin[198 + 28 * ch] = 10;
    QVWriteBE32(&cin[200 + 28 * ch], kW);
    QVWriteBE32(&cin[204 + 28 * ch], kH);
    QVWriteBEFloat(&cin[208 + 28 * ch], 0.0f);
    QVWriteBEFloat(&cin[212 + 28 * ch], 0.0f);
    QVWriteBEFloat(&cin[216 + 28 * ch], 1023.0f);
    QVWriteBEFloat(&cin[220 + 28 * ch], 2.048f);
  }
  cin[680] = 0;
  cin[681] = 5;
  cin.insert(cin.end(), dpx.begin() + 2048, dpx.end());
  const std::string path = folder + "/frame.cin";
  WriteBytes(path, cin);
  std::vector<uint16_t> ours(size_t(kW) * kH * 4);
  ASSERT_EQ(CineonReadImage(path.c_str(), ours.data(), kW * 8, kW, kH, 16, false), kQVNoErr);
  ExpectOursMatch(ours, OiioCodes(path, 10), 10, "cineon");
}

}  // namespace
