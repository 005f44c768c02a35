// The infill job's movies: a held pattern picture, and the playback movie
// of leader segments and clips with linear timecode as its sound; the job
// plays that movie out to the in-memory video output while a deck played
// over a pseudo-terminal is told to record and then to hold still.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/infill_job.h"
#include "media/ltc_audio.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "platform/video_output.h"
#include "tests/media/fake_deck.h"
#include "tests/other_user.h"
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

// The playback movie counts its timecode as the clip does: a 29.97 clip
// counting non-drop stays non-drop, a drop-frame one stays drop-frame, and a
// 23.976 clip whose frames carry the drop-frame flag, where drop-frame
// counting means nothing, gets a non-drop track rather than none. The
// timecode sound counts the same way.
TEST(Infill, PlaybackMovieCountsItsTimecodeAsTheClipDoes) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  struct Case {
    const char* name;
    float rate;
    uint32_t timecode;  // the DPX word of the first frame
    const char* probed;
  } cases[] = {{"ntsc_nondrop", 29.97f, 0x00010000u, "timecode=00:01:00:00"},
               {"ntsc_drop", 29.97f, 0x00010002u | kDPXTimecodeDropFrame, "timecode=00:01:00;02"},
               {"film_flagged", 23.976f, 0x00010000u | kDPXTimecodeDropFrame, "timecode=00:01:00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = MakeScratchFolder(c.name);
    for (uint32_t n = 0; n < 3; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "c_%04u.dpx", n);
      WriteTestDPX(folder, name, 64, 36, c.rate, c.timecode + n);
    }
    QVMediaFileRef* clip = nullptr;
    ASSERT_EQ(QVMediaOpenPath((folder + "/c_0000.dpx").c_str(), &clip, 0), QVMediaErr_NoErr);
    QVInfillDevice device{1, 0, 128, 72, {0, 0, 0}};
    const std::string movie = folder + "/playout.mov";
    EXPECT_EQ(QVMediaAssembleInfill(&clip, 1, &device, movie.c_str()), QVMediaErr_NoErr);
    const std::string video = Probe(movie, "v:0", "stream_tags=timecode");
    EXPECT_NE(video.find(c.probed), std::string::npos) << video;
    EXPECT_EQ(QVMediaCloseFile(&clip), QVMediaErr_NoErr);
  }
}

// The job's movie is written in the user's private folder under a name
// drawn at random: names planted in the shared temporary folder (folders at
// every name the job once took) are no obstacle, and nothing of the job is
// left in either folder. The private playback movie is the user's alone.
TEST(Infill, TheJobsMovieIsPrivateAndUnpredictable) {
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("private");
  QVMediaFileRef* clip = OpenClip(folder);
  ASSERT_NE(clip, nullptr);
  QVFileRef temp{};
  ASSERT_EQ(PLFindFolder(kPLFolderTemporary, true, &temp), kQVNoErr);
  std::vector<std::string> planted;
  for (unsigned long n = 0; n < 200; ++n) {
    const std::string name =
        std::string(temp.path) + "/ZrnInfillTemp" + std::to_string(static_cast<unsigned long>(getpid()) * 1000 + n) + ".mov";
    if (fs::create_directory(name)) planted.push_back(name);
  }
  std::string privateFolder, why;
  ASSERT_EQ(PLPrivateFolder(&privateFolder, &why), kQVNoErr) << why;
  const auto before = std::distance(fs::directory_iterator(privateFolder), fs::directory_iterator());
  QVInfillDevice device{1, kPLVideoMemoryDevice, 720, 486, {1, 0, 0}};
  PLMemoryVideoReset();
  Deck deck;
  deck.Play({{kSense, kStatusReady}, {kRecord, kAck}, {kStill, kAck}}, 60000);
  std::string reason;
  EXPECT_EQ(QVMediaRunInfill(&clip, 1, &device, deck.line(), 0, &reason), QVMediaErr_NoErr) << reason;
  deck.Finish();
  EXPECT_EQ(PLMemoryVideoRecorded().frames.size(), 13u);
  EXPECT_EQ(std::distance(fs::directory_iterator(privateFolder), fs::directory_iterator()), before)
      << "the movie and its sound are removed";
  for (const std::string& name : planted) fs::remove(name);
  // Written private: the movie and the sound beside it are 0600.
  const std::string movie = privateFolder + "/assembled.mov";
  ASSERT_EQ(QVMediaAssembleInfill(&clip, 1, &device, movie.c_str(), true), QVMediaErr_NoErr);
  EXPECT_EQ(fs::status(movie).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(movie);
  EXPECT_EQ(QVMediaCloseFile(&clip), QVMediaErr_NoErr);
}

// While the deck is told to record, the lay-off movie stands in the
// private folder; another user (user id 65534) can then neither read it,
// nor find its name, nor put a file or a link of theirs at its name or
// beside it: the lay-off plays its own movie whole.
TEST(Infill, AnotherUserCanNeitherReadNorReplaceTheLayOffMovie) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("layoff-user");
  QVMediaFileRef* clip = OpenClip(folder);
  ASSERT_NE(clip, nullptr);
  std::string privateFolder, why;
  ASSERT_EQ(PLPrivateFolder(&privateFolder, &why), kQVNoErr) << why;
  // Where the other user would send the frames: a folder of theirs.
  const std::string theirs = folder + "/theirs";
  ASSERT_TRUE(fs::create_directory(theirs));
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  std::string movie;
  bool held = false;
  const auto attack = [&] {
    for (const auto& entry : fs::directory_iterator(privateFolder))
      if (entry.path().filename().string().rfind("layoff-", 0) == 0) movie = entry.path().string();
    if (movie.empty()) return;
    struct stat st{};
    EXPECT_EQ(lstat(movie.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    OtherUserProcess other(
        [&] {
          bool ok = true;
          const auto refused = [&](const char* what, bool done) {
            if (done) std::fprintf(stderr, "the other user could %s\n", what);
            ok = ok && !done;
          };
          const int fd = open(movie.c_str(), O_RDONLY | O_NOFOLLOW);
          refused("read the movie", fd >= 0);
          DIR* listing = opendir(privateFolder.c_str());
          refused("list the private folder", listing != nullptr);
          if (listing) closedir(listing);
          const std::string planted = theirs + "/planted.mov";
          refused("open the movie to write", open(movie.c_str(), O_WRONLY | O_NOFOLLOW) >= 0);
          refused("link the movie's name to a file of theirs", symlink(planted.c_str(), (movie + ".x").c_str()) == 0);
          refused("move a file of theirs over the movie",
                  close(open(planted.c_str(), O_CREAT | O_WRONLY, 0644)) == 0 && rename(planted.c_str(), movie.c_str()) == 0);
          refused("remove the movie", unlink(movie.c_str()) == 0);
          refused("put a name beside the movie", mkdir((privateFolder + "/layoff-0000000000000000.mov").c_str(), 0777) == 0);
          return ok;
        },
        false);
    held = other.planted;
  };
  QVInfillDevice device{1, kPLVideoMemoryDevice, 720, 486, {1, 0, 0}};
  PLMemoryVideoReset();
  Deck deck;
  deck.Play({{kSense, kStatusReady}, {kRecord, kAck, attack}, {kStill, kAck}}, 60000);
  std::string reason;
  EXPECT_EQ(QVMediaRunInfill(&clip, 1, &device, deck.line(), 0, &reason), QVMediaErr_NoErr) << reason;
  deck.Finish();
  ASSERT_FALSE(movie.empty()) << "the movie stands in " << privateFolder << " while the deck records";
  EXPECT_TRUE(held) << "every attempt of the other user is refused";
  EXPECT_EQ(PLMemoryVideoRecorded().frames.size(), 13u) << "the leader's frame and the clip's twelve";
  EXPECT_FALSE(fs::exists(movie));
  for (const auto& entry : fs::directory_iterator(theirs))
    EXPECT_EQ(entry.file_size(), 0u) << entry.path() << " received nothing of the lay-off";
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
