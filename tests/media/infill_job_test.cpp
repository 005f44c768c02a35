// The infill job's movies: a held pattern picture, and the playback movie
// of leader segments and clips with linear timecode as its sound; the job
// plays that movie out to the in-memory video output while a deck played
// over a pseudo-terminal is told to record and then to hold still.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/infill_job.h"
#include "media/ltc_audio.h"
#include "platform/folders.h"
#include "platform/video_output.h"
#include "tests/media/fake_deck.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Probe(const std::string& file, const std::string& stream, const std::string& entries) {
  return RunCapture("ffprobe -v error -select_streams " + stream + " -count_frames -show_entries " + entries +
                    " -of default=nw=1 '" + file + "'");
}

// A clip of twelve 64 x 36 DPX frames at 24 a second from 01:00:00:00.
QVMediaFileRef* OpenClip(const std::string& folder) {
  for (int n = 0; n < 12; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "c_%04d.dpx", n);
    WriteTestDPX(folder, name, 64, 36, 24, 0x01000000u + uint32_t((n / 10) << 4 | (n % 10)));
  }
  QVMediaFileRef* clip = nullptr;
  EXPECT_EQ(QVMediaOpenPath((folder + "/c_0000.dpx").c_str(), &clip, 0), QVMediaErr_NoErr);
  return clip;
}

TEST(Infill, HeldPatternMovie) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const std::string folder = MakeScratchFolder("held");
  std::vector<uint8_t> pixels(160 * 90 * 4);
  TestPatternImage image{pixels.data(), 160, 90, 160 * 4};
  TestPatternDraw(&image, kPatternColorBars, 1, 0, 1.0);
  char path[1024];
  ASSERT_EQ(QVMediaBuildInfillMovie(folder.c_str(), &image, 25, 1, 50, path, sizeof path), QVMediaErr_NoErr);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
  EXPECT_EQ(fs::path(path).filename().string().rfind("ZrnInfillTemp", 0), 0u);
  const std::string info = Probe(path, "v:0", "stream=codec_name,nb_read_frames,duration");
  EXPECT_NE(info.find("codec_name=png"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=1"), std::string::npos) << info;
  EXPECT_NE(info.find("duration=2.000000"), std::string::npos) << "50 frames at 25: " << info;
  char second[1024];
  ASSERT_EQ(QVMediaBuildInfillMovie(folder.c_str(), &image, 25, 1, 50, second, sizeof second), QVMediaErr_NoErr);
  EXPECT_STRNE(path, second) << "each movie has its own number";
  EXPECT_EQ(QVMediaBuildInfillMovie(folder.c_str(), &image, 25, 1, 0, path, sizeof path), QVMediaErr_ParameterError);
}

TEST(Infill, PlaybackMovieWithLeaderAndTimecodeSound) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("assemble");
  QVMediaFileRef* clip = OpenClip(folder);
  ASSERT_NE(clip, nullptr);
  QVInfillDevice device{1, 0, 128, 72, {10, 5, 0}};
  const std::string movie = folder + "/playout.mov";
  ASSERT_EQ(QVMediaAssembleInfill(&clip, 1, &device, movie.c_str()), QVMediaErr_NoErr);
  const std::string video = Probe(movie, "v:0", "stream=codec_name,width,nb_read_frames:stream_tags=timecode");
  EXPECT_NE(video.find("nb_read_frames=27"), std::string::npos) << video;
  EXPECT_NE(video.find("width=128"), std::string::npos) << video;
  EXPECT_NE(video.find("timecode=00:59:59:09"), std::string::npos) << "the leader counts up to the clip: " << video;
  const std::string sound = Probe(movie, "a:0", "stream=sample_rate,channels,duration");
  EXPECT_NE(sound.find("sample_rate=48000"), std::string::npos) << sound;
  EXPECT_NE(sound.find("channels=1"), std::string::npos) << sound;
  EXPECT_NE(sound.find("duration=1.125000"), std::string::npos) << "27 frames at 24: " << sound;
  EXPECT_FALSE(fs::exists(movie + ".ltc.wav"));

  DeckConnection deck{0, -1};
  EXPECT_EQ(QVMediaRunInfill(&clip, 1, &device, &deck, 0), QVMediaErr_PlaybackDeviceNotSupported);
  device.enabled = 0;
  EXPECT_EQ(QVMediaRunInfill(&clip, 1, &device, &deck, 0), QVMediaErr_PlaybackDeviceNotSupported);
  EXPECT_EQ(QVMediaAssembleInfill(&clip, 0, &device, movie.c_str()), QVMediaErr_ParameterError);
  EXPECT_EQ(QVMediaCloseFile(&clip), QVMediaErr_NoErr);
}

// The job plays the assembled movie to the video output the record names,
// frame by frame at the clip's rate, between the deck's record and still;
// a deck that will not record gets nothing played, and a record naming no
// output does nothing at all.
TEST(Infill, PlaysOutToTheVideoOutputWhileTheDeckRecords) {
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("playout");
  QVMediaFileRef* clip = OpenClip(folder);
  ASSERT_NE(clip, nullptr);
  // The memory device's NTSC mode; a two-frame studio-bars leader and one of multiburst.
  QVInfillDevice device{1, kPLVideoMemoryDevice, 720, 486, {2, 1, 0}};
  struct Case {
    const char* what;
    std::vector<Exchange> deck;
    QVMediaErr result;
    size_t framesShown;
    std::vector<Bytes> commands;
  };
  const Case cases[] = {
      {"the deck records", {{kSense, kStatusReady}, {kRecord, kAck}, {kStill, kAck}}, 0, 15, {kSense, kRecord, kStill}},
      {"record inhibit", {{kSense, kStatusInhibit}}, QVMediaErr_DeviceWriteInhibit, 0, {kSense}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLMemoryVideoReset();
    // The deck, played by a thread of the test, has all the time it needs to answer.
    Deck deck;
    deck.Play(c.deck, 60000);
    const auto start = std::chrono::steady_clock::now();
    const QVMediaErr got = QVMediaRunInfill(&clip, 1, &device, deck.line(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    deck.Finish();
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(deck.received(), c.commands);
    const PLMemoryVideoRecord& shown = PLMemoryVideoRecorded();
    ASSERT_EQ(shown.frames.size(), c.framesShown);
    EXPECT_EQ(shown.begins, 1);
    EXPECT_FALSE(shown.running) << "the output is ended";
    EXPECT_EQ(shown.closes, 1);
    if (c.framesShown == 0) continue;
    EXPECT_EQ(shown.mode, QVFourCC("ntsc"));
    EXPECT_GE(seconds, 14.0 / 24.0) << "15 frames at 24 a second take at least 14 frame times";
    // The first frame is the studio bars: 75% white at the left, bytes B, G, R, A.
    const std::vector<uint8_t>& first = shown.frames.front();
    EXPECT_NEAR(first[(size_t(10) * 720 + 10) * 4 + 1], 191, 8);
    EXPECT_EQ(first[(size_t(10) * 720 + 10) * 4 + 3], 255);
  }
  // The temporary movie is gone once played.
  QVFileRef temp{};
  ASSERT_EQ(PLFindFolder(kPLFolderTemporary, true, &temp), kQVNoErr);
  for (const auto& entry : fs::directory_iterator(temp.path))
    EXPECT_NE(entry.path().filename().string().rfind("ZrnInfillTemp" + std::to_string(getpid()), 0), 0u)
        << entry.path();
  DeckConnection none{0, -1};
  PLMemoryVideoReset();
  device.kind = QVFourCC("none");
  EXPECT_EQ(QVMediaRunInfill(&clip, 1, &device, &none, 0), QVMediaErr_PlaybackDeviceNotSupported);
  EXPECT_EQ(PLMemoryVideoRecorded().opens, 0);
  EXPECT_EQ(QVMediaCloseFile(&clip), QVMediaErr_NoErr);
}

}  // namespace
