// Movies and stills made by ffmpeg, opened and decoded through our reader
// and compared with ffmpeg's own decode. Skipped without ffmpeg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "media/frame_cache.h"
#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/movie_poster.h"
#include "media/movie_reader.h"
#include "media/movie_timing.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace {

constexpr uint32_t kW = 160, kH = 90;

class Movies : public testing::Test {
 protected:
  static void TearDownTestSuite() { RemoveSuiteFolder(folder_); }
  static void SetUpTestSuite() {
    if (!HaveTool("ffmpeg")) return;
    // One folder per process: test processes may run side by side.
    folder_ = new std::string(ScratchDir("movies-" + std::to_string(getpid())));
    // 30 frames at 29.97 with a drop-frame timecode track from 01:00:00;00
    // and stereo sound; the pictures kept lossless so values compare exactly.
    made_ = RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x90:rate=30000/1001 -f lavfi -i "
                    "sine=frequency=440:sample_rate=48000 -frames:v 30 -c:v png -pix_fmt rgb24 -c:a pcm_s16le "
                    "-ac 2 -timecode '01:00:00;00' '" +
                    *folder_ + "/clip.mov'") == 0;
  }
  void SetUp() override {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_TRUE(made_);
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  }
  void TearDown() override {
    if (ref_) {
      EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
    }
  }
  static std::string Clip() { return *folder_ + "/clip.mov"; }

  // ffmpeg's decode of one frame as 'BGRA' memory (A, R, G, B bytes here).
  static std::vector<uint8_t> FFmpegFrame(int frame, uint32_t width, uint32_t height) {
    const std::string raw = *folder_ + "/frame.raw";
    const std::string filter = "select=eq(n\\," + std::to_string(frame) + "),scale=" + std::to_string(width) + ":" +
                               std::to_string(height) + ":flags=bicubic";
    EXPECT_EQ(RunTool("ffmpeg -v error -y -i '" + Clip() + "' -vf '" + filter +
                      "' -frames:v 1 -f rawvideo -pix_fmt argb '" + raw + "'"),
              0);
    return ReadBytes(raw);
  }

  static inline std::string* folder_ = nullptr;
  static inline bool made_ = false;
  QVMediaFileRef* ref_ = nullptr;
};

TEST_F(Movies, OpenWithTheirTimingTimecodeAndSound) {
  ASSERT_EQ(QVMediaOpenPath(Clip().c_str(), &ref_, 0), QVMediaErr_NoErr);
  EXPECT_EQ(ref_->flags, kQVMediaOpened | kQVMediaMovie | kQVMediaHasTimecodeTrack);
  EXPECT_EQ(ref_->nativeWidth, kW);
  EXPECT_EQ(ref_->nativeHeight, kH);
  uint32_t rate = 0;
  uint8_t drop = 0;
  ASSERT_EQ(QVMediaGetFrameRate(ref_, &rate, &drop), QVMediaErr_NoErr);
  EXPECT_EQ(rate, 30u);
  EXPECT_EQ(drop, 1);
  int64_t count = 0;
  ASSERT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
  EXPECT_EQ(count, 30);
  QVMediaFormatInfo info;
  ASSERT_EQ(QVMediaGetFormatInfo(ref_, &info), QVMediaErr_NoErr);
  EXPECT_STREQ(info.kindText, "QuickTime Movie");
  EXPECT_STREQ(info.rateText, "29.97");
  EXPECT_NEAR(info.rate, 29.97, 0.001);
  EXPECT_STREQ(info.codecName, "png");
  EXPECT_TRUE(info.isMovie && info.isTimeBased && info.hasVideo && info.hasAudio);
  EXPECT_EQ(info.audio.channelCount, 2u);
  EXPECT_EQ(info.audio.sampleRate, 48000.0);
  EXPECT_EQ(info.audio.sampleSize, 16u);
  EXPECT_TRUE(QVMediaHasAudio(ref_));

  struct Case {
    int64_t frame;
    uint32_t mode;
    const char* text;
  } cases[] = {{0, 0, "01:00:00:00"}, {29, 0, "01:00:00:29"}, {0, 1, "01:00:00:00"}, {7, 8, "00007/00029"}};
  for (const Case& c : cases) {
    ASSERT_EQ(QVMediaSetCurrentFrame(ref_, c.frame), QVMediaErr_NoErr);
    char text[32];
    ASSERT_EQ(QVMediaGetTimecodeText(ref_, text, sizeof text, c.mode), QVMediaErr_NoErr);
    EXPECT_STREQ(text, c.text) << c.frame << " mode " << c.mode;
  }
}

// The poster frame is the poster time of the movie's header at the movie's
// rate (29.97 here: 0.5 s is frame 14), held to the last frame; a movie
// whose header gives none has its first frame as poster.
TEST_F(Movies, ThePosterFrameComesFromTheMoviesHeader) {
  const std::vector<uint8_t> clip = ReadBytes(Clip());
  const std::string tag = "mvhd";
  const auto at = std::search(clip.begin(), clip.end(), tag.begin(), tag.end());
  ASSERT_NE(at, clip.end());
  const size_t payload = size_t(at - clip.begin()) + 4;
  ASSERT_EQ(clip[payload], 0) << "a version 0 header";
  const uint32_t scale = uint32_t(clip[payload + 12]) << 24 | uint32_t(clip[payload + 13]) << 16 |
                         uint32_t(clip[payload + 14]) << 8 | clip[payload + 15];
  struct Case {
    double seconds;
    int64_t frame;
  };
  for (const Case& c : {Case{0, 0}, Case{0.5, 14}, Case{1.0, 29}, Case{600, 29}}) {
    std::vector<uint8_t> bytes = clip;
    const uint32_t poster = uint32_t(std::lround(c.seconds * scale));
    for (int i = 0; i < 4; ++i) bytes[payload + 80 + size_t(i)] = uint8_t(poster >> (24 - 8 * i));
    const std::string path = *folder_ + "/poster.mov";
    WriteBytes(path, bytes);
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr);
    int64_t frame = -1;
    EXPECT_EQ(QVMediaGetPosterFrame(ref_, &frame), QVMediaErr_NoErr);
    EXPECT_EQ(frame, c.frame) << c.seconds << " s";
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
  EXPECT_EQ(media::MoviePosterFrame(24, false, 1200, 600), 48);
  EXPECT_EQ(media::MoviePosterFrame(30, true, 2002, 1000), 59) << "2.002 s at 29.97";
  EXPECT_EQ(media::MoviePosterFrame(25, false, 0, 600), 0);
}

TEST_F(Movies, DecodeTheFramesFFmpegDecodes) {
  QVMovie* movie = nullptr;
  ASSERT_EQ(QVMovieOpen(Clip().c_str(), &movie), kQVMovieOpened);
  // In order, then a jump back, then on from there; at full and half size.
  for (int frame : {0, 1, 2, 20, 3, 4, 29}) {
    std::vector<uint8_t> ours(size_t(kW) * kH * 4);
    ASSERT_TRUE(QVMovieDecodeFrame(movie, frame, ours.data(), kW * 4, kW, kH)) << frame;
    EXPECT_EQ(ours, FFmpegFrame(frame, kW, kH)) << "frame " << frame;
  }
  std::vector<uint8_t> half(size_t(kW / 2) * (kH / 2) * 4);
  ASSERT_TRUE(QVMovieDecodeFrame(movie, 11, half.data(), kW * 2, kW / 2, kH / 2));
  const std::vector<uint8_t> theirs = FFmpegFrame(11, kW / 2, kH / 2);
  ASSERT_EQ(theirs.size(), half.size());
  int worst = 0;
  for (size_t i = 0; i < half.size(); ++i) worst = std::max(worst, std::abs(int(half[i]) - int(theirs[i])));
  EXPECT_LE(worst, 1);
  EXPECT_FALSE(QVMovieDecodeFrame(movie, 30, half.data(), kW * 2, kW / 2, kH / 2));
  QVMovieClose(movie);
}

TEST_F(Movies, FollowTheDecodeSize) {
  ASSERT_EQ(QVMediaOpenPath(Clip().c_str(), &ref_, 0), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaSetDecodeSize(ref_, 80, 45), QVMediaErr_NoErr);
  EXPECT_EQ(ref_->decodeWidth, 80u);
  EXPECT_EQ(ref_->movieRowBytes, 320u);
  uint32_t w = 0, h = 0;
  ASSERT_EQ(QVMediaGetDisplaySize(ref_, &w, &h), QVMediaErr_NoErr);
  EXPECT_EQ(w, kW);  // the movie box
  EXPECT_EQ(h, kH);
  EXPECT_EQ(QVMediaSetDecodeSize(ref_, 0, 45), QVMediaErr_ParameterError);
}

TEST_F(Movies, DeliverTheCurrentFrameWithItsTimecode) {
  ASSERT_EQ(QVMediaOpenPath(Clip().c_str(), &ref_, 0), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaSetCurrentFrame(ref_, 20), QVMediaErr_NoErr);
  FBFrameStruct* frame = nullptr;
  ASSERT_EQ(FBCreateRGBFrameBuffer(kW, kH, &frame, kFBPixFormat32ARGB), kQVNoErr);
  ASSERT_EQ(QVMediaFetchFrame(ref_, frame), QVMediaErr_NoErr);
  // ffmpeg's A, R, G, B bytes against format 32's value A<<24 | R<<16 | G<<8 | B.
  const std::vector<uint8_t> theirs = FFmpegFrame(20, kW, kH);
  int worst = 0;
  for (uint32_t i = 0; i < kW * kH; ++i)
    for (int c = 1; c < 4; ++c)
      worst = std::max(worst, std::abs(int(frame->baseAddr[i * 4 + 3 - c]) - int(theirs[i * 4 + c])));
  EXPECT_LE(worst, 1);
  // 01:00:00;00 at 29.97 drop-frame counts 107,892 frames before the clip.
  EXPECT_EQ(ref_->perFrame.movie.counter, 107892 + 20);
  FBDisposeFrameBuffer(frame);
}

TEST(MovieRates, ClassWholeAndDropRates) {
  struct Case {
    double rate;
    uint32_t whole;
    uint8_t drop;
  } cases[] = {{30000.0 / 1001, 30, 1}, {24000.0 / 1001, 24, 1}, {60000.0 / 1001, 60, 1}, {48000.0 / 1001, 48, 1},
               {24, 24, 0},             {25, 25, 0},             {12.5, 13, 0},           {14.9, 15, 0},
               {0, 0, 0},               {-25, 0, 0},             {NAN, 0, 0},             {1e9, 0, 0}};
  for (const Case& c : cases) {
    uint32_t rate = 99;
    uint8_t drop = 9;
    media::ClassifyRate(c.rate, &rate, &drop);
    EXPECT_EQ(rate, c.whole) << c.rate;
    EXPECT_EQ(drop, c.drop) << c.rate;
  }
}

TEST(StillImages, OpenThroughTheImageDecoders) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("stills");
  const std::string source = folder + "/source.png";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=48x20 -frames:v 1 -pix_fmt rgb24 '" + source + "'"), 0);
  const std::string sourceRaw = folder + "/source.raw";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + source + "' -f rawvideo -pix_fmt argb '" + sourceRaw + "'"), 0);
  const std::vector<uint8_t> expected = ReadBytes(sourceRaw);
  struct Case {
    const char* name;
    const char* kind;
    bool lossless;
  } cases[] = {{"a.png", "PNG Still Image", true},   {"a.tif", "TIFF Still Image", true},
               {"a.bmp", "BMP Still Image", true},   {"a.tga", "Targa Still Image", true},
               {"a.jpg", "JPEG Still Image", false}, {"a.exr", "OpenEXR Still Image", false},
               {"a.sgi", "SGI Still Image", true}};
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + source + "' '" + path + "'"), 0) << c.name;
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref, 0), QVMediaErr_NoErr) << c.name;
    EXPECT_EQ(ref->flags, kQVMediaOpened | kQVMediaStill) << c.name;
    EXPECT_EQ(ref->nativeWidth, 48u);
    EXPECT_EQ(ref->nativeHeight, 20u);
    QVMediaFormatInfo info;
    ASSERT_EQ(QVMediaGetFormatInfo(ref, &info), QVMediaErr_NoErr);
    EXPECT_STREQ(info.kindText, c.kind);
    ASSERT_EQ(expected.size(), size_t(48) * 20 * 4);
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      worst = std::max(worst, std::abs(int(ref->stillPixels[i]) - int(expected[i])));
    EXPECT_LE(worst, c.lossless ? 0 : 40) << c.name;
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  }
}

// Movies made by ffmpeg in a folder of the test's own, and ffmpeg's decode
// of them (as players show them: turned by the display matrix, every frame
// once) as A, R, G, B bytes, frame after frame.
class MovieFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("moviefiles");
  }
  void TearDown() override {
    if (ref_) {
      EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
    }
  }
  std::string Make(const std::string& name, const std::string& arguments) {
    const std::string path = folder_ + "/" + name;
    EXPECT_EQ(RunTool("ffmpeg -v error -y " + arguments + " '" + path + "'"), 0) << name;
    return path;
  }
  std::vector<uint8_t> Theirs(const std::string& path, const std::string& filter = "") {
    const std::string raw = path + ".raw";
    EXPECT_EQ(RunTool("ffmpeg -v error -y -i '" + path + "' -vsync passthrough " +
                      (filter.empty() ? "" : "-vf '" + filter + "' ") + "-f rawvideo -pix_fmt argb '" + raw + "'"),
              0);
    return ReadBytes(raw);
  }
  // Our frame n of the reference as 'BGRA' memory (A, R, G, B bytes here).
  std::vector<uint8_t> Ours(int64_t n) {
    std::vector<uint8_t> pixels(size_t(ref_->nativeWidth) * ref_->nativeHeight * 4);
    EXPECT_TRUE(QVMovieDecodeFrame(ref_->movie, n, pixels.data(), ref_->nativeWidth * 4, ref_->nativeWidth,
                                   ref_->nativeHeight))
        << n;
    return pixels;
  }
  static int Worst(const std::vector<uint8_t>& a, const uint8_t* b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
  }
  std::string folder_;
  QVMediaFileRef* ref_ = nullptr;
};

// Sets the display matrix of the movie's first track (its 'tkhd' box) to a
// turn, as cameras and phones record it: ffmpeg's encoders write none.
void SetDisplayMatrix(const std::string& path, int32_t a, int32_t b, int32_t c, int32_t d) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  const uint8_t tkhd[4] = {'t', 'k', 'h', 'd'};
  const auto at = std::search(bytes.begin(), bytes.end(), tkhd, tkhd + 4);
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(*(at + 4), 0) << "a version 0 box";
  // After the box's version and flags, two times, the track id, a reserved
  // word, the duration, eight reserved bytes, layer, group, volume and two
  // more: the nine words of the matrix.
  const size_t matrix = size_t(at - bytes.begin()) + 4 + 40;
  const int32_t words[9] = {a, b, 0, c, d, 0, 0, 0, 0x40000000};
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 4; ++k) bytes[matrix + 4 * size_t(i) + size_t(k)] = uint8_t(uint32_t(words[i]) >> (24 - 8 * k));
  WriteBytes(path, bytes);
}

TEST_F(MovieFiles, TurnedAndAnamorphicPicturesAreShownAsPlayersShowThem) {
  constexpr int32_t kOne = 0x10000;
  struct Case {
    const char* name;
    int32_t a, b, c, d;
    uint32_t width, height;
  } cases[] = {{"quarter", 0, kOne, -kOne, 0, 32, 64}, {"half", -kOne, 0, 0, -kOne, 64, 32},
               {"three", 0, -kOne, kOne, 0, 32, 64}};
  for (const Case& c : cases) {
    const std::string path =
        Make(std::string(c.name) + ".mov", "-f lavfi -i testsrc2=size=64x32:rate=25 -frames:v 4 -c:v png");
    SetDisplayMatrix(path, c.a, c.b, c.c, c.d);
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr) << c.name;
    EXPECT_EQ(ref_->nativeWidth, c.width) << c.name;
    EXPECT_EQ(ref_->nativeHeight, c.height) << c.name;
    const std::vector<uint8_t> theirs = Theirs(path);
    ASSERT_EQ(theirs.size(), size_t(64) * 32 * 4 * 4) << c.name;
    if (ref_->nativeWidth == c.width && ref_->nativeHeight == c.height) {
      for (int64_t n : {0, 3}) EXPECT_EQ(Worst(Ours(n), &theirs[size_t(n) * 64 * 32 * 4]), 0) << c.name << " " << n;
    }
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
  // Samples twice as wide as high: shown twice as wide.
  const std::string wide = Make("wide.mov", "-f lavfi -i testsrc2=size=64x32:rate=25 -frames:v 2 -vf setsar=2 -c:v png");
  ASSERT_EQ(QVMediaOpenPath(wide.c_str(), &ref_, 0), QVMediaErr_NoErr);
  EXPECT_EQ(ref_->nativeWidth, 128u);
  EXPECT_EQ(ref_->nativeHeight, 32u);
  const std::vector<uint8_t> theirs = Theirs(wide, "scale=128:32:flags=bicubic");
  ASSERT_EQ(theirs.size(), size_t(128) * 32 * 4 * 2);
  if (ref_->nativeWidth == 128) {
    EXPECT_LE(Worst(Ours(1), &theirs[size_t(128) * 32 * 4]), 2);
  }
}

// A movie is a movie whatever its name: MPEG and WebM files, and a movie
// with a name no kind knows, open with all their frames; a picture named
// like a movie is a still.
TEST_F(MovieFiles, FilesAreReadByWhatTheyHoldNotByTheirNames) {
  const char* source = "-f lavfi -i testsrc2=size=64x32:rate=25 -frames:v 10 ";
  const std::string movies[] = {Make("clip.mpg", std::string(source) + "-c:v mpeg1video"),
                                Make("clip.webm", std::string(source) + "-c:v libvpx"),
                                Make("clip.footage", std::string(source) + "-c:v png -f mov")};
  for (const std::string& path : movies) {
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr) << path;
    EXPECT_EQ(ref_->flags & (kQVMediaMovie | kQVMediaStill), uint32_t(kQVMediaMovie)) << path;
    int64_t count = 0;
    ASSERT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
    EXPECT_EQ(count, 10) << path;
    uint32_t rate = 0;
    uint8_t drop = 0;
    ASSERT_EQ(QVMediaGetFrameRate(ref_, &rate, &drop), QVMediaErr_NoErr);
    EXPECT_EQ(rate, 25u) << path;
    if (ref_->flags & kQVMediaMovie) {
      const std::vector<uint8_t> theirs = Theirs(path);
      ASSERT_EQ(theirs.size(), size_t(64) * 32 * 4 * 10) << path;
      const std::vector<uint8_t> ours = Ours(7);
      double sum = 0;
      for (size_t i = 0; i < ours.size(); ++i) sum += std::abs(int(ours[i]) - int(theirs[size_t(7) * 64 * 32 * 4 + i]));
      EXPECT_LT(sum / double(ours.size()), 2.0) << path << ": frame 7 as ffmpeg decodes it";
    }
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
  const std::string picture = Make("picture.mov", "-f lavfi -i testsrc2=size=64x32 -frames:v 1 -f image2 -c:v png");
  ASSERT_EQ(QVMediaOpenPath(picture.c_str(), &ref_, 0), QVMediaErr_NoErr);
  EXPECT_EQ(ref_->flags, kQVMediaOpened | kQVMediaStill);
}

// Frames at uneven times (a variable frame rate, as phones record): every
// frame once, in order, wherever the reading starts, whether the container
// indexes every frame (MP4) or only its key frames (Matroska), with frames
// decoded out of the order they are shown or not.
TEST_F(MovieFiles, UnevenlySpacedFramesAreEachDeliveredOnce) {
  // Each frame's red steps by 20, so that no two frames are alike.
  const std::string source =
      "-f lavfi -i testsrc2=size=64x32:rate=30 -vf \"format=gbrp,geq=r='mod(N*20+X,256)':g='mod(N*7+Y,256)':b=128,"
      "setpts='(N+floor(N/3)*2)/30/TB'\" -vsync passthrough -c:v libx264rgb -qp 0 -g 8 ";
  struct Case {
    const char* name;
    const char* settings;
    int64_t frames;
  } cases[] = {{"uneven.mp4", "-frames:v 12 -bf 0", 12},
               {"uneven.mkv", "-frames:v 24 -bf 0", 24},
               {"reordered.mkv", "-frames:v 24 -bf 2", 24}};
  const size_t frameBytes = size_t(64) * 32 * 4;
  for (const Case& c : cases) {
    const std::string path = Make(c.name, source + c.settings);
    const std::vector<uint8_t> theirs = Theirs(path);
    ASSERT_EQ(theirs.size(), frameBytes * size_t(c.frames)) << c.name;
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr) << c.name;
    int64_t count = 0;
    ASSERT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
    EXPECT_EQ(count, c.frames) << c.name;
    std::vector<int64_t> order;
    for (int64_t n = 0; n < c.frames; ++n) order.push_back(n);
    for (int64_t n : {int64_t(4), int64_t(5), int64_t(9), int64_t(1), c.frames - 1, int64_t(0), c.frames / 2 + 1, c.frames / 2})
      order.push_back(n);
    for (int64_t n : order)
      EXPECT_EQ(Worst(Ours(n), &theirs[size_t(n) * frameBytes]), 0) << c.name << " frame " << n;
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
  // The packets of a file are read once and kept for it: a file made again
  // under the same name is read anew.
  const std::string path = Make("uneven.mkv", source + "-frames:v 9 -bf 0");
  ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr);
  int64_t count = 0;
  ASSERT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
  EXPECT_EQ(count, 9);
  const std::vector<uint8_t> theirs = Theirs(path);
  ASSERT_EQ(theirs.size(), frameBytes * 9);
  EXPECT_EQ(Worst(Ours(8), &theirs[8 * frameBytes]), 0);
}

// MPEG program and transport streams (MPEG-1, MPEG-2, H.264; key frames
// every few pictures, every picture, or with pictures decoded out of the
// order they are shown): every frame is the frame ffmpeg decodes at that
// place, read in order and by jumps, and the last one too.
TEST_F(MovieFiles, FramesOfMPEGStreamsAreTheFramesFFmpegDecodes) {
  // Every frame of its own colour, with a ramp across it.
  struct Case {
    const char* name;
    const char* settings;
  } cases[] = {{"gop12.mpg", "-c:v mpeg2video -q:v 2"},
               {"intra.mpg", "-c:v mpeg2video -q:v 2 -g 1"},
               {"bframes.mpg", "-c:v mpeg2video -q:v 2 -bf 2"},
               {"mpeg1.mpg", "-c:v mpeg1video -q:v 2"},
               {"mpeg2.ts", "-c:v mpeg2video -q:v 2 -bf 2"},
               {"h264.ts", "-c:v libx264 -qp 4 -g 10"},
               {"h264.mpg", "-c:v libx264 -qp 4 -g 10 -bf 0 -f vob"}};
  std::string outputs;
  for (const Case& c : cases) outputs += std::string(" -frames:v 25 ") + c.settings + " '" + folder_ + "/" + c.name + "'";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i \"color=black:size=64x48:rate=25,format=yuv420p,"
                    "geq=lum='mod(N*41+X*2,220)+16':cb='mod(N*67,200)+28':cr='mod(N*29+100,200)+28'\"" +
                    outputs),
            0);
  constexpr int64_t kFrames = 25;
  const size_t frameBytes = size_t(64) * 48 * 4;
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name;
    const std::vector<uint8_t> theirs = Theirs(path);
    ASSERT_EQ(theirs.size(), frameBytes * kFrames) << c.name;
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr) << c.name;
    int64_t count = 0;
    ASSERT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
    EXPECT_EQ(count, kFrames) << c.name;
    std::vector<int64_t> order;
    for (int64_t n = 0; n < kFrames; ++n) order.push_back(n);
    for (int64_t n : {24, 0, 13, 12, 11, 5, 23, 1, 17, 16, 6}) order.push_back(n);
    for (int64_t n : order) {
      const std::vector<uint8_t> ours = Ours(n);
      // The frame of ffmpeg's decode ours is nearest to, and how near.
      int64_t nearest = -1;
      double best = 1e9;
      for (int64_t k = 0; k < kFrames; ++k) {
        double sum = 0;
        for (size_t i = 0; i < frameBytes; ++i) sum += std::abs(int(ours[i]) - int(theirs[size_t(k) * frameBytes + i]));
        if (sum / double(frameBytes) < best) {
          best = sum / double(frameBytes);
          nearest = k;
        }
      }
      EXPECT_EQ(nearest, n) << c.name << ": our frame " << n << " is ffmpeg's frame " << nearest;
      // Our conversion to RGB and ffmpeg's differ by a code here and there.
      EXPECT_LT(best, 2.0) << c.name << " frame " << n;
    }
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
}

// Alpha comes through where the frame has room for it: an RGBA PNG and a
// ProRes 4444 movie fetched into 8-bit frames of their size.
TEST_F(MovieFiles, AlphaIsKeptWhereTheFrameHasRoomForIt) {
  const char* picture = "-f lavfi -i testsrc2=size=64x32:rate=25 -vf \"format=rgba,geq=r='X*4':g='Y*8':b=128:a='X*4'\" ";
  const std::string files[] = {Make("alpha.png", std::string(picture) + "-frames:v 1"),
                               Make("alpha.mov", std::string(picture) +
                                                     "-frames:v 2 -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le")};
  for (const std::string& path : files) {
    const std::vector<uint8_t> theirs = Theirs(path);
    ASSERT_GE(theirs.size(), size_t(64) * 32 * 4) << path;
    ASSERT_EQ(QVMediaOpenPath(path.c_str(), &ref_, 0), QVMediaErr_NoErr) << path;
    for (FBPixFormat format : {kFBPixFormat32ARGB, kFBPixFormatBGRA}) {
      FBFrameStruct* frame = nullptr;
      ASSERT_EQ(FBCreateRGBFrameBuffer(64, 32, &frame, format), kQVNoErr);
      ASSERT_EQ(QVMediaFetchFrame(ref_, frame), QVMediaErr_NoErr) << path;
      int worst = 0;
      for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
          // Format 32 keeps A in the value's top byte, 'BGRA' in its bottom byte.
          uint32_t v;
          std::memcpy(&v, frame->baseAddr + size_t(y) * frame->rowBytes + size_t(x) * 4, 4);
          const int alpha = format == kFBPixFormat32ARGB ? int(v >> 24) : int(v & 0xFF);
          worst = std::max(worst, std::abs(alpha - int(theirs[(size_t(y) * 64 + x) * 4])));
        }
      EXPECT_LE(worst, 1) << path << " format " << format;
      FBDisposeFrameBuffer(frame);
    }
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }
}

}  // namespace
