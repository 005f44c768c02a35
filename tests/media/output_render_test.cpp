// A 48-frame 1080p DPX clip rendered through the correction engine into
// every output kind, read back by other programs: oiiotool and iinfo for
// the sequences, ffprobe for the movies, and the movies' frames decoded and
// measured against the corrected frames. Skipped without those programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <tiffio.h>
}

#include "core/engine_lock.h"
#include "core/frame_buffer.h"
#include "core/pixel_transfer.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "core/settings_record.h"
#include "media/dpx_header.h"
#include "media/movie_reader.h"
#include "media/output_job.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Half a second of 1080p: every frame's file is checked, three frames'
// values; 8 frames under the sanitizers, whose slower code takes longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kFrames = 8;
#else
// The count also drives the checks: iinfo must size this many files and ffprobe must report it as
// nb_read_frames, while kFrames / 2 and kLast pick the middle and last measured frames, 6 and 11
// here.
constexpr uint32_t kFrames = 12;
#endif
// Every output is expected at this size: iinfo's listing is searched for "1920 x 1080", and
// Compare rejects any read whose length is not kW * kH * 3.
constexpr uint32_t kW = 1920, kH = 1080;
constexpr uint32_t kLast = kFrames - 1;

// Synthetic source value for pixel (x, y), channel c, frame n: red ramps from 0.1 at the left to
// just under 0.9, green from 0.15 at the top to under 0.85, and blue is a pattern of 8x8 blocks
// with 64 levels, shifted 4 levels per frame so each frame differs; block x/8 + y/8 = 10 in frame
// 2 gives level 18, blue 0.2 + 0.6 * 18 / 63 ≈ 0.371.
float SourceValue(uint32_t x, uint32_t y, int c, uint32_t n) {
  const float fx = float(x) / kW, fy = float(y) / kH;
  switch (c) {
    case 0: return 0.1f + 0.8f * fx;
    case 1: return 0.15f + 0.7f * fy;
    default: return 0.2f + 0.6f * float((x / 8 + y / 8 + n * 4) % 64) / 63.0f;
  }
}

// A grade: primaries and curves.
VL_SettingsStruct Grade() {
  VL_SettingsStruct s;
  // Zeroing first means any field the default call leaves alone holds zero.
  std::memset(&s, 0, sizeof s);
  VL_SetDefaultControlValues(&s, kVLMaskAll);
  s.limiter_enable = 0;
  s.rgbEnable = 1;
  // The same primaries record is written into all four rgb entries.
  for (int r = 0; r < 4; ++r)
    s.rgb[r] = {1, 1.02f, 1.08f, 0.01f, {{1.05f, 0.95f, 0.0f}, {0.98f, 1.03f, 0.01f}, {1.0f, 1.1f, -0.01f}}};
  return s;
}

// Frame processor for the output jobs: corrects the frame in place with the currently loaded
// tables and reports false on any engine error; the time, file and user arguments are ignored.
bool Correct(FBFrameStruct* frame, int64_t, QVMediaFileRef*, void*) {
  return ProcessImage(frame, frame, 0, 0) == kQVNoErr;
}

// The corrected frame n, made here from the clip's own file.
FBFrameStruct* Expected(const std::string& clipFolder, uint32_t n) {
  // Rebuilds the reference apart from the job: the source DPX is read as 16-bit ARGB, 8 bytes a
  // pixel, hence row bytes kW * 8, then moved into a planar float frame and corrected by the same
  // ProcessImage call Correct makes. The caller disposes the returned frame.
  char path[1200];
  std::snprintf(path, sizeof path, "%s/src_%04u.dpx", clipFolder.c_str(), n);
  std::vector<uint16_t> px(size_t(kW) * kH * 4);
  EXPECT_EQ(DPXReadImage(path, px.data(), kW * 8, kW, kH, 16, false), kQVNoErr);
  FBFrameStruct* f = nullptr;
  EXPECT_EQ(FBCreateRGBFrameBuffer(kW, kH, &f, kFBPixFormatPlanarFloat), kQVNoErr);
  FBTransferPixToFBFrameSSE(px.data(), kW * 8, 0, kFBPixFormat16ARGB, f);
  EXPECT_EQ(kQVNoErr, ProcessImage(f, f, 0, 0));
  return f;
}

float Plane(const FBFrameStruct* f, int c, uint32_t x, uint32_t y) {
  // Planes follow one another planeBytes apart, and rows lie rowBytes apart within a plane.
  return reinterpret_cast<const float*>(f->baseAddr + size_t(c) * f->planeBytes + size_t(y) * f->rowBytes)[x];
}

// Output files hold only 0..1, so expected values are clamped before comparing.
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The files as oiiotool reads them, handed over as 16-bit RGB TIFFs, all in
// one call.
std::vector<std::vector<float>> ReadThroughOiio(const std::vector<std::string>& files, const std::string& scratch) {
  // One oiiotool process converts every file: each gets its own input, an R,G,B channel select, a
  // 16-bit uncompressed conversion and output peer_i.tif in scratch.
  std::string command = "oiiotool";
  for (size_t i = 0; i < files.size(); ++i)
    command += " '" + files[i] + "' --ch R,G,B -d uint16 --compression none -o '" + scratch + "/peer_" +
               std::to_string(i) + ".tif'";
  EXPECT_EQ(RunTool(command), 0) << command;
  std::vector<std::vector<float>> read(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    TIFF* tiff = TIFFOpen((scratch + "/peer_" + std::to_string(i) + ".tif").c_str(), "r");
    // A missing TIFF leaves read[i] empty, which Compare scores as 1e9, failing that frame's
    // limits.
    if (!tiff) continue;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Only 16-bit three-sample files are decoded; others also stay empty.
    if (bits == 16 && samples == 3) {
      std::vector<uint16_t> row(size_t(w) * 3);
      for (uint32_t y = 0; y < h; ++y) {
        // A failed scanline stops early, leaving a short vector that Compare rejects too.
        if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) break;
        // Samples are scaled to 0..1 and kept interleaved R, G, B, row after row, the order
        // Compare indexes.
        for (uint16_t s16 : row) read[i].push_back(float(s16) / 65535.0f);
      }
    }
    TIFFClose(tiff);
  }
  return read;
}

// Mean and largest absolute difference over all samples, in 0..1 units.
struct Error {
  double mean = 0, worst = 0;
};

Error Compare(const std::vector<float>& rgb, const FBFrameStruct* expected) {
  Error e;
  // A read of the wrong length, empty included, scores far above every limit.
  if (rgb.size() != size_t(kW) * kH * 3) {
    e.mean = e.worst = 1e9;
    return e;
  }
  double total = 0;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = std::abs(double(rgb[(size_t(y) * kW + x) * 3 + size_t(c)]) - Clamp01(Plane(expected, c, x, y)));
        total += d;
        e.worst = std::max(e.worst, d);
      }
  // Averaged over 1920 * 1080 * 3 = 6,220,800 samples.
  e.mean = total / (double(kW) * kH * 3);
  return e;
}

// Suite setup writes the source clip once for every test; each test's SetUp then loads the grade,
// makes the source reference and a fresh output folder.
class FullRender : public testing::Test {
 protected:
  static void TearDownTestSuite() { RemoveSuiteFolder(folder_); }
  static void SetUpTestSuite() {
    // The process id keeps the folders of tests run as separate processes apart.
    folder_ = new std::string(ScratchDir("full-render-" + std::to_string(getpid())));
    const std::string clip = *folder_ + "/clip";
    fs::create_directories(clip);
    FBFrameStruct* frame = nullptr;
    // Four floats a pixel, hence x * 4; only the first three channels are written.
    EXPECT_EQ(kQVNoErr, FBCreateRGBFrameBuffer(kW, kH, &frame, kFBPixFormatFloatRGBA));
    // Each pass fills the one buffer with frame n and writes src_nnnn.dpx; the timecode packs
    // HH:MM:SS:FF as decimal digits, so n = 11 gives 0x10000000 + 0x10 + 1, that is 10:00:00:11.
    for (uint32_t n = 0; n < kFrames; ++n) {
      for (uint32_t y = 0; y < kH; ++y) {
        float* row = reinterpret_cast<float*>(frame->baseAddr + size_t(y) * frame->rowBytes);
        for (uint32_t x = 0; x < kW; ++x)
          for (int c = 0; c < 3; ++c) row[x * 4 + size_t(c)] = SourceValue(x, y, c, n);
      }
      // 24 frames a second from 10:00:00:00.
      DPXHeaderInfo info = MakeDPXInfo(kW, kH, 24, 0x10000000u + ((n / 24) << 8) + (((n % 24) / 10) << 4) + n % 10);
      DPXWriteParams params = LinearParams();
      char name[64];
      std::snprintf(name, sizeof name, "src_%04u.dpx", n);
      EXPECT_EQ(kQVNoErr, DPXCreateFile(clip.c_str(), name, &info, frame, &params));
    }
    FBDisposeFrameBuffer(frame);
  }
  void SetUp() override {
    // Skips before the engine is touched, so nothing is set up without the peers.
    if (!HaveTool("oiiotool") || !HaveTool("ffprobe") || !HaveTool("iinfo")) GTEST_SKIP() << "peer tools missing";
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    const VL_SettingsStruct s = Grade();
    // The guard holds the engine lock until SetUp returns, covering the table update.
    VL_EngineLockGuard hold;
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&s));
    // The job's source is named by the clip's first file.
    ASSERT_EQ(PLFileRefFromPath((*folder_ + "/clip/src_0000.dpx").c_str(), &source_), kQVNoErr);
    out_ = MakeScratchFolder("out");
    ASSERT_EQ(PLFileRefFromPath(out_.c_str(), &outRef_), kQVNoErr);
  }
  // The returned params point at source_ and outRef_, so they are valid only while this fixture
  // lives.
  QVOutputJobParams Params(uint32_t format, const char* name) {
    QVOutputJobParams p{};
    p.size = kQVOutputJobParamsSize;
    p.source.ref = &source_;
    p.outputFolder.ref = &outRef_;
    p.outputFormat = format;
    std::snprintf(p.outputName, sizeof p.outputName, "%s", name);
    p.frameProcessor = Correct;
    return p;
  }
  static inline std::string* folder_ = nullptr;
  QVFileRef source_{}, outRef_{};
  std::string out_;
};

// The kinds of sequence and the movie codecs each render the whole clip and
// have it read by the peers: each kind is a test of its own, so that CTest
// runs them side by side.
struct SequenceKind {
  uint32_t format;
  const char* name;
  const char* extension;
  // DPX allows a mean under 0.6 of a 10-bit code and at most about one code anywhere; TIFF about
  // one 16-bit code; JPEG is looser.
  double meanLimit, worstLimit;
};
const SequenceKind kSequenceKinds[] = {
    {kQVOutputDPXSequence, "graded.dpx", "dpx", 0.6 / 1023, 1.01 / 1023},
    {kQVOutputTIFFSequence, "graded.tif", "tif", 1.0 / 65535, 1.01 / 65535},
    {kQVOutputJPEGSequence, "graded.jpg", "jpg", 2.0 / 255, 16.0 / 255},
};
struct MovieCodec {
  uint32_t codec;
  const char* probeName;
  // Movies are held to a mean limit only.
  double meanLimit;  // 0..1
};
const MovieCodec kMovieCodecs[] = {
    {kQVCodecJPEG, "mjpeg", 1.5 / 255}, {kQVCodecProRes422, "prores", 1.5 / 255}, {kQVCodecH264, "h264", 2.0 / 255}};

// Named in test lists by what they make (the test's name would otherwise
// carry the values' bytes, pointers among them).
void PrintTo(const SequenceKind& kind, std::ostream* out) { *out << kind.extension; }
void PrintTo(const MovieCodec& codec, std::ostream* out) { *out << codec.probeName; }

class FullRenderSequences : public FullRender, public testing::WithParamInterface<SequenceKind> {};
class FullRenderMovies : public FullRender, public testing::WithParamInterface<MovieCodec> {};

TEST_P(FullRenderSequences, ReadByOiiotool) {
  const SequenceKind& k = GetParam();
  std::vector<FBFrameStruct*> expected;
  // References are made before the job runs, straight from the source files.
  for (uint32_t n : {0u, kFrames / 2, kLast}) expected.push_back(Expected(*folder_ + "/clip", n));
  // The lambda confines ASSERT failures to itself, so the expected frames are still disposed
  // below.
  [&] {
    QVOutputJobParams p = Params(k.format, k.name);
    p.writeSettings.spatialQuality = 1023;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr) << k.name;
    const std::string dir = out_ + "/graded";
    // Every frame: its size.
    std::string files;
    for (uint32_t n = 0; n < kFrames; ++n) {
      char name[64];
      // Frames are expected as graded_000.ext onward, inside out_/graded.
      std::snprintf(name, sizeof name, "/graded_%03u.%s", n, k.extension);
      files += " '" + dir + name + "'";
    }
    const std::string info = RunCapture("iinfo" + files);
    size_t sized = 0;
    // One "1920 x 1080" per file is expected, so a missing file or one of another size lowers the
    // count.
    for (size_t at = 0; (at = info.find("1920 x 1080", at)) != std::string::npos; ++at) ++sized;
    EXPECT_EQ(sized, kFrames) << k.name << "\n" << info.substr(0, 400);
    // Values of three frames.
    const uint32_t measured[] = {0u, kFrames / 2, kLast};
    std::vector<std::string> paths;
    for (uint32_t n : measured) {
      char name[64];
      std::snprintf(name, sizeof name, "/graded_%03u.%s", n, k.extension);
      paths.push_back(dir + name);
    }
    const std::vector<std::vector<float>> read = ReadThroughOiio(paths, out_);
    for (size_t i = 0; i < paths.size(); ++i) {
      const uint32_t n = measured[i];
      const Error e = Compare(read[i], expected[i]);
      std::printf("[ figure ] %s frame %u: mean error %.6f, largest %.6f\n", k.extension, n, e.mean, e.worst);
      EXPECT_LT(e.mean, k.meanLimit) << k.name << " " << n;
      EXPECT_LE(e.worst, k.worstLimit) << k.name << " " << n;
    }
    // The peer TIFFs stay in out_; only the sequence is removed.
    fs::remove_all(dir);
  }();
  for (FBFrameStruct* f : expected) FBDisposeFrameBuffer(f);
}
INSTANTIATE_TEST_SUITE_P(FullRender, FullRenderSequences, testing::ValuesIn(kSequenceKinds),
                         [](const testing::TestParamInfo<SequenceKind>& kind) {
                           // Test names end in the extension, as in ReadByOiiotool/dpx.
                           return std::string(kind.param.extension);
                         });

TEST_P(FullRenderMovies, ReadByFfprobeAndMeasured) {
  const MovieCodec& c = GetParam();
  std::vector<FBFrameStruct*> expected;
  for (uint32_t n : {0u, kFrames / 2, kLast}) expected.push_back(Expected(*folder_ + "/clip", n));
  [&] {
    QVOutputJobParams p = Params(kQVOutputMovie, "graded.mov");
    p.writeSettings.codec = c.codec;
    p.writeSettings.spatialQuality = 1023;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr) << c.probeName;
    const std::string movie = out_ + "/graded.mov";
    // One reading of the whole movie by ffprobe, a line for each entry.
    const std::string probed =
        RunCapture("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=codec_name,nb_read_frames,r_frame_rate:stream_tags=timecode -of default=nw=1 '" +
                   movie + "'");
    // Each entry is matched with its newline, so nb_read_frames=12 cannot match a report of 120;
    // the timecode is the first source frame's.
    for (const std::string& line : {"codec_name=" + std::string(c.probeName), "nb_read_frames=" + std::to_string(kFrames),
                                    std::string("r_frame_rate=24/1"), std::string("TAG:timecode=10:00:00:00")})
      EXPECT_NE(probed.find(line + "\n"), std::string::npos) << line << " in\n" << probed;
    QVMovie* m = nullptr;
    ASSERT_EQ(QVMovieOpen(movie.c_str(), &m), kQVMovieOpened);
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    int i = 0;
    for (uint32_t n : {0u, kFrames / 2, kLast}) {
      EXPECT_TRUE(QVMovieDecodeFrame(m, n, bgra.data(), kW * 4, kW, kH)) << n;
      std::vector<float> rgb(size_t(kW) * kH * 3);
      // Decoded 'BGRA' values lie in memory as A, R, G, B here.
      for (size_t k = 0; k < size_t(kW) * kH; ++k)
        for (int ch = 0; ch < 3; ++ch) rgb[k * 3 + size_t(ch)] = bgra[k * 4 + 1 + size_t(ch)] / 255.0f;
      // i walks the expected frames in step with n.
      const Error e = Compare(rgb, expected[size_t(i++)]);
      std::printf("[ figure ] %s frame %u: mean error %.5f (%.2f of 255), largest %.5f\n", c.probeName, n, e.mean,
                  e.mean * 255, e.worst);
      EXPECT_LT(e.mean, c.meanLimit) << c.probeName << " " << n;
    }
    QVMovieClose(m);
    fs::remove(movie);
  }();
  for (FBFrameStruct* f : expected) FBDisposeFrameBuffer(f);
}
INSTANTIATE_TEST_SUITE_P(FullRender, FullRenderMovies, testing::ValuesIn(kMovieCodecs),
                         [](const testing::TestParamInfo<MovieCodec>& codec) {
                           return std::string(codec.param.probeName);
                         });

// The source is made here: 50 video frames at 25 a second last 2 seconds while the sine runs 3, so
// the output audio must be cut to 2.000000 seconds, keep its PCM format, rate and channels, and
// carry the timecode over.
TEST_F(FullRender, MovieSourceAudioIsCopiedAndTrimmed) {
  const std::string source = out_ + "/with-sound.mov";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i "
                    "sine=frequency=440:sample_rate=48000 -t 3 -frames:v 50 -c:v mjpeg -c:a pcm_s16le -ac 2 "
                    "-timecode 01:00:00:00 '" + source + "'"),
            0);
  QVFileRef ref{};
  ASSERT_EQ(PLFileRefFromPath(source.c_str(), &ref), kQVNoErr);
  QVOutputJobParams p = Params(kQVOutputMovie, "sound.mov");
  // Replaces the clip as source for this test only.
  p.source.ref = &ref;
  p.writeSettings.codec = kQVCodecH264;
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  const std::string movie = out_ + "/sound.mov";
  const std::string audio = RunCapture("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,duration "
                                       "-of default=nw=1 '" + movie + "'");
  EXPECT_NE(audio.find("codec_name=pcm_s16le"), std::string::npos) << audio;
  EXPECT_NE(audio.find("sample_rate=48000"), std::string::npos) << audio;
  EXPECT_NE(audio.find("channels=2"), std::string::npos) << audio;
  EXPECT_NE(audio.find("duration=2.000000"), std::string::npos) << "trimmed to 50 frames at 25: " << audio;
  EXPECT_NE(RunCapture("ffprobe -v error -show_entries stream_tags=timecode -of default=nw=1:nk=1 '" + movie + "'")
                .find("01:00:00:00"),
            std::string::npos);
}

}  // namespace
