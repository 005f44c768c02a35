// Families of movies whose frames are not simply their packets in order:
// pictures decoded out of the order they are shown in containers that give
// decoding times only (AVI, with and without packed B-frames), edit lists
// that hide samples, transport streams cut by stream copy in the middle of
// an open group of pictures, animated GIF, and VP8/VP9 carrying alpha. Each
// is made by ffmpeg, and every frame our reader delivers, in order and by
// jumps, is compared with ffmpeg's own decode; the count with ffprobe's.
// Skipped without ffmpeg and ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace {

constexpr uint32_t kW = 96, kH = 64;
constexpr size_t kFrameBytes = size_t(kW) * kH * 4;

// A moving test card: every frame differs from its neighbours, and
// encoders still find pictures to predict from one another.
const std::string kCard = "-f lavfi -i testsrc2=size=96x64:rate=25 ";

struct Movie {
  std::string name;
  std::string decoder;  // ffmpeg's decoder to read it with; empty for its own choice
};

class MovieFamilies : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("moviefamilies");
  }
  void TearDown() override {
    if (ref_) {
      EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
    }
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // One ffmpeg run with these arguments, its outputs named in them by
  // {name} for the file in the test's folder.
  void Ffmpeg(std::string arguments) {
    for (size_t at; (at = arguments.find('{')) != std::string::npos;) {
      const size_t end = arguments.find('}', at);
      ASSERT_NE(end, std::string::npos);
      arguments.replace(at, end - at + 1, "'" + Path(arguments.substr(at + 1, end - at - 1)) + "'");
    }
    ASSERT_EQ(RunTool("ffmpeg -v error -y " + arguments), 0) << arguments;
  }

  // ffmpeg's decode of every movie, in one run: every frame the decoder
  // gives, as A, R, G, B bytes, into NAME.raw.
  void DecodeWithFFmpeg(const std::vector<Movie>& movies) {
    std::string inputs, outputs;
    for (size_t i = 0; i < movies.size(); ++i) {
      if (!movies[i].decoder.empty()) inputs += "-c:v " + movies[i].decoder + " ";
      inputs += "-i '" + Path(movies[i].name) + "' ";
      // Pictures with alpha go through libswscale on both sides: converted
      // by the same rules.
      outputs += "-map " + std::to_string(i) + ":v -vsync passthrough " +
                 (movies[i].decoder.empty() ? "" : "-sws_flags bicubic+accurate_rnd+full_chroma_int ") +
                 "-f rawvideo -pix_fmt argb '" + Path(movies[i].name) + ".raw' ";
    }
    ASSERT_EQ(RunTool("ffmpeg -v error -y " + inputs + outputs), 0);
  }

  // The frames ffprobe counts by decoding the movie.
  int64_t FFprobeCount(const std::string& name) {
    int status = -1;
    const std::string out =
        RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                       Path(name) + "'",
                   &status);
    EXPECT_EQ(status, 0) << name;
    return std::atoll(out.c_str());
  }

  // Our frame n as 'BGRA' memory (A, R, G, B bytes here); empty when it
  // cannot be had.
  std::vector<uint8_t> Ours(int64_t n) {
    std::vector<uint8_t> pixels(kFrameBytes);
    if (!QVMovieDecodeFrame(ref_->movie, n, pixels.data(), kW * 4, kW, kH)) return {};
    return pixels;
  }

  // Every frame in order, then by jumps back and forth: each is the frame
  // of ffmpeg's decode at its number (the nearest of them, and near it to
  // within the two conversions' rounding, alpha included).
  void CheckMovie(const Movie& movie) {
    SCOPED_TRACE(movie.name);
    const std::vector<uint8_t> theirs = ReadBytes(Path(movie.name) + ".raw");
    const int64_t count = int64_t(theirs.size() / kFrameBytes);
    ASSERT_GT(count, 2);
    EXPECT_EQ(FFprobeCount(movie.name), count) << "ffprobe and ffmpeg count alike";
    ASSERT_EQ(QVMediaOpenPath(Path(movie.name).c_str(), &ref_, 0), QVMediaErr_NoErr);
    ASSERT_TRUE(ref_->flags & kQVMediaMovie);
    ASSERT_EQ(ref_->nativeWidth, kW);
    ASSERT_EQ(ref_->nativeHeight, kH);
    int64_t ourCount = 0;
    ASSERT_EQ(QVMediaGetFrameCount(ref_, &ourCount), QVMediaErr_NoErr);
    EXPECT_EQ(ourCount, count);
    std::vector<int64_t> order;
    for (int64_t n = 0; n < count; ++n) order.push_back(n);
    for (int64_t n : {count - 1, int64_t(0), count / 2, count / 2 - 1, count * 3 / 4, int64_t(1), count / 3 + 1,
                      count - 2, int64_t(5), count / 4, count / 2 + 1, count - 1, count / 3})
      order.push_back(n);
    int wrong = 0;
    for (int64_t n : order) {
      const std::vector<uint8_t> ours = Ours(n);
      if (ours.empty()) {
        ADD_FAILURE() << "frame " << n << " of " << count << " cannot be had";
        if (++wrong > 4) return;
        continue;
      }
      int64_t nearest = -1;
      double best = 1e9;
      for (int64_t k = 0; k < count; ++k) {
        double sum = 0;
        for (size_t i = 0; i < kFrameBytes; ++i) sum += std::abs(int(ours[i]) - int(theirs[size_t(k) * kFrameBytes + i]));
        if (sum / double(kFrameBytes) < best) {
          best = sum / double(kFrameBytes);
          nearest = k;
        }
      }
      if (nearest != n || best >= 2.0) {
        double channels[4] = {};
        for (size_t i = 0; i < kFrameBytes; ++i)
          channels[i % 4] += std::abs(int(ours[i]) - int(theirs[size_t(nearest) * kFrameBytes + i]));
        ADD_FAILURE() << "our frame " << n << " is ffmpeg's frame " << nearest << " (mean difference " << best
                      << "; in A, R, G, B " << channels[0] * 4 / double(kFrameBytes) << ", "
                      << channels[1] * 4 / double(kFrameBytes) << ", " << channels[2] * 4 / double(kFrameBytes)
                      << ", " << channels[3] * 4 / double(kFrameBytes) << ")";
        if (++wrong > 4) return;
      }
    }
    EXPECT_TRUE(Ours(count).empty()) << "no frame after the last";
    EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
  }

  void CheckEveryFrame(const std::vector<Movie>& movies) {
    DecodeWithFFmpeg(movies);
    for (const Movie& movie : movies) CheckMovie(movie);
  }

  std::string folder_;
  QVMediaFileRef* ref_ = nullptr;
};

// AVI gives decoding times only: pictures decoded out of the order they are
// shown (MPEG-4 part 2 and H.264 with B-frames, open and closed groups,
// H.264's B-pyramid) are numbered in the order they are shown.
TEST_F(MovieFamilies, BFramesInAVIAreNumberedInTheOrderTheyAreShown) {
  Ffmpeg(kCard + "-frames:v 30 -c:v mpeg4 -q:v 3 -bf 2 -g 12 {mpeg4.avi} " +
         "-frames:v 27 -c:v mpeg4 -q:v 3 -bf 1 -g 7 -flags +cgop -sc_threshold 1000000000 {mpeg4closed.avi} " +
         "-frames:v 30 -c:v libx264 -bf 2 -g 12 {h264.avi} " +
         "-frames:v 29 -c:v libx264 -bf 3 -b_strategy 0 -g 10 {pyramid.avi} " +
         "-frames:v 26 -c:v libx264 -bf 2 -g 9 -x264-params open-gop=1 {opengop.avi}");
  CheckEveryFrame({{"mpeg4.avi", ""}, {"mpeg4closed.avi", ""}, {"h264.avi", ""}, {"pyramid.avi", ""},
                   {"opengop.avi", ""}});
}

// Xvid packs a B-frame into the packet of the picture after it and leaves a
// placeholder packet in its place, which the index may mark a key frame: a
// jump starts decoding at a key frame that holds a picture.
TEST_F(MovieFamilies, PackedBFramesAreReachedByJumpsFromRealKeyFrames) {
  Ffmpeg(kCard + "-frames:v 30 -c:v libxvid -bf 2 -g 12 {xvid.avi} " +
         "-frames:v 28 -c:v libxvid -bf 1 -g 9 {xvid1.avi} " + "-frames:v 33 -c:v libxvid -bf 3 -g 15 {xvid3.avi}");
  CheckEveryFrame({{"xvid.avi", ""}, {"xvid1.avi", ""}, {"xvid3.avi", ""}});
}

// A movie cut by stream copy keeps the samples before the cut, which its
// edit list hides; a stream moved earlier hides those before zero. The
// frames are the ones the file shows.
TEST_F(MovieFamilies, EditListsHideTheSamplesTheyCut) {
  Ffmpeg(kCard + "-frames:v 50 -c:v libx264 -bf 2 -g 12 {full.mp4} " +
         "-frames:v 40 -c:v libx264 -bf 0 -g 10 {nob.mov}");
  Ffmpeg("-ss 0.3 -i {full.mp4} -c copy {cut.mp4}");
  Ffmpeg("-ss 0.62 -i {full.mp4} -c copy {cut.mov}");
  Ffmpeg("-itsoffset -0.3 -i {full.mp4} -c copy {earlier.mp4}");
  Ffmpeg("-ss 0.5 -i {nob.mov} -c copy {nobcut.mov}");
  CheckEveryFrame({{"cut.mp4", ""}, {"cut.mov", ""}, {"earlier.mp4", ""}, {"nobcut.mov", ""}});
}

// An MPEG-2 transport stream cut by stream copy inside an open group of
// pictures starts with B-frames whose reference is gone: they are not
// frames of the clip.
TEST_F(MovieFamilies, UndecodableLeadingPicturesOfACutStreamAreNotFrames) {
  Ffmpeg(kCard + "-frames:v 50 -c:v mpeg2video -q:v 3 -bf 2 -g 12 {full.ts} " +
         "-frames:v 50 -c:v mpeg2video -q:v 3 -bf 3 -g 15 {full3.ts}");
  Ffmpeg("-ss 0.7 -i {full.ts} -c copy {cut.ts}");
  Ffmpeg("-ss 1.1 -i {full3.ts} -c copy {cut3.ts}");
  CheckEveryFrame({{"cut.ts", ""}, {"cut3.ts", ""}});
}

// A GIF of several pictures is a movie; a GIF of one picture stays a still.
TEST_F(MovieFamilies, AnimatedGIFIsAMovie) {
  Ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=10 -frames:v 12 {anim.gif} -frames:v 1 -update 1 {one.gif}");
  CheckEveryFrame({{"anim.gif", ""}});
  ASSERT_EQ(QVMediaOpenPath(Path("one.gif").c_str(), &ref_, 0), QVMediaErr_NoErr);
  EXPECT_EQ(ref_->flags & (kQVMediaMovie | kQVMediaStill), uint32_t(kQVMediaStill));
}

// VP8 and VP9 carry alpha beside the picture, which only libvpx decodes:
// the alpha is the one libvpx gives.
TEST_F(MovieFamilies, AlphaOfVP8AndVP9IsDecoded) {
  Ffmpeg("-f lavfi -i \"testsrc2=size=96x64:rate=25,format=yuva420p,"
         "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='mod(X*3+N*9+Y,256)'\" "
         "-frames:v 12 -c:v libvpx -auto-alt-ref 0 -g 5 {alpha8.webm} -frames:v 12 -c:v libvpx-vp9 -g 6 {alpha9.webm}");
  CheckEveryFrame({{"alpha8.webm", "libvpx"}, {"alpha9.webm", "libvpx-vp9"}});
}

}  // namespace
