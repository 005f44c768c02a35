/*
 * Opens generated WAVE files through QVMediaOpenPath and checks what the reader takes from their
 * chunks. It also checks which malformed files it refuses, both through media::ParseWaveChunks
 * directly and through a full open. Last, it lines up a sound's broadcast time reference with a
 * DPX clip's timecode. The fixture holds at most one open sound in audio_ and one clip in video_,
 * and closes whichever are set in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/movie_timing.h"
#include "media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

// 172,800,000 samples: one hour at 48 kHz, used as the time reference so that the sound starts at
// 01:00:00:00.
constexpr uint64_t kOneHourAt48k = 3600ull * 48000;

// 16-bit stereo PCM with a block alignment of 4, so 480 samples make 1920 data bytes.
std::vector<uint8_t> GoodWave(uint64_t timeReference = kOneHourAt48k, uint32_t samples = 480) {
  return WaveBuilder()
      .Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 4))
      .Chunk("bext", WaveBuilder::Extension(timeReference))
      .Chunk("data", std::vector<uint8_t>(samples * 4, 0))
      .Bytes();
}

class WaveFiles : public testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("wave");
  }
  void TearDown() override {
    for (QVMediaFileRef** r : {&audio_, &video_})
      if (*r) {
        EXPECT_EQ(QVMediaCloseFile(r), QVMediaErr_NoErr);
      }
  }
  // Closes any sound already open before opening the new one, so that cases looping over OpenWave
  // never leave an earlier ref open.
  QVMediaErr OpenWave(const std::vector<uint8_t>& bytes, const char* name = "take.wav") {
    WriteBytes(folder_ + "/" + name, bytes);
    if (audio_) {
      EXPECT_EQ(QVMediaCloseFile(&audio_), QVMediaErr_NoErr);
    }
    return QVMediaOpenPath((folder_ + "/" + name).c_str(), &audio_, 0);
  }
  std::string folder_;
  QVMediaFileRef* audio_ = nullptr;
  QVMediaFileRef* video_ = nullptr;
};

TEST_F(WaveFiles, OpensBroadcastWaveAsAudio) {
  ASSERT_EQ(OpenWave(GoodWave()), QVMediaErr_NoErr);
  EXPECT_EQ(audio_->flags, kQVMediaOpened | kQVMediaAudio);
  // Frames of a sound are samples, so 480 samples end at frame 479.
  EXPECT_EQ(audio_->lastFrame, 479);
  // 12 bytes of RIFF header, the 8-byte fmt header and its 16 bytes, the 8-byte bext header and
  // its 602 bytes, then the 8-byte data header: 654.
  EXPECT_EQ(audio_->audioDataStart, 12u + 8 + 16 + 8 + 602 + 8);
  EXPECT_EQ(audio_->audioDataLength, 1920u);
  EXPECT_TRUE(QVMediaIsTimeBased(audio_));
  EXPECT_FALSE(QVMediaHasVideo(audio_));
  EXPECT_TRUE(QVMediaHasAudio(audio_));
  QVMediaAudioInfo sound;
  ASSERT_EQ(QVMediaGetAudioInfo(audio_, &sound), QVMediaErr_NoErr);
  EXPECT_EQ(sound.sampleSize, 16u);
  EXPECT_EQ(sound.sampleRate, 48000.0);
  EXPECT_EQ(sound.channelCount, 2u);
  EXPECT_EQ(sound.pcm, 1u);
  QVMediaFormatInfo info;
  ASSERT_EQ(QVMediaGetFormatInfo(audio_, &info), QVMediaErr_NoErr);
  EXPECT_STREQ(info.kindText, "Broadcast Wave Format Audio File");
  EXPECT_TRUE(info.hasAudio);
  EXPECT_FALSE(info.hasVideo);
  EXPECT_EQ(info.frameCount, 480);
  EXPECT_EQ(QVMediaWaveTimeReference(audio_), kOneHourAt48k);
  // The sample position as timecode.
  EXPECT_EQ(QVMediaSetCurrentFrame(audio_, 24000), QVMediaErr_MediaTooShort);  // past the end
  char text[32];
  ASSERT_EQ(QVMediaSetCurrentFrame(audio_, 240), QVMediaErr_NoErr);
  // Sample 240 is 5 ms after the one-hour reference, less than one frame, so it still reads
  // 01:00:00:00.
  ASSERT_EQ(QVMediaGetTimecodeText(audio_, text, sizeof text, 0), QVMediaErr_NoErr);
  EXPECT_STREQ(text, "01:00:00:00");
  ASSERT_EQ(QVMediaGetTimecodeText(audio_, text, sizeof text, kQVTimecodeTextFrameCounter), QVMediaErr_NoErr);
  // The frame counter shows the current sample over the last one.
  EXPECT_STREQ(text, "00240/00479");
}

TEST_F(WaveFiles, ReadsChunksAsWrittenAndRefusesWhatCannotBePlayed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool audio;
  } cases[] = {
      {"no broadcast extension",
       WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 4)).Chunk("data", {0, 0, 0, 0}).Bytes(), false},
      {"block alignment 0",
       WaveBuilder()
           .Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 0))
           .Chunk("bext", WaveBuilder::Extension(0))
           .Chunk("data", {0, 0, 0, 0})
           .Bytes(),
       false},
      {"odd chunk with its pad byte first",
       WaveBuilder()
           .Chunk("junk", {1, 2, 3})
           .Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 4))
           .Chunk("bext", WaveBuilder::Extension(0))
           .Chunk("data", {0, 0, 0, 0})
           .Bytes(),
       true},
      {"data claiming more than the file",
       [] {
         auto b = GoodWave();
         // The data chunk's 4-byte size field sits just before its 1920 bytes, so these are its
         // two low bytes; 0xFF in both makes the chunk claim more than the file holds.
         b[b.size() - 1920 - 4] = 0xFF;
         b[b.size() - 1920 - 3] = 0xFF;
         return b;
       }(),
       false},
      {"RIFF of no chunks", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"cut in the middle of a chunk header", [] {
         auto b = GoodWave();
         // Stops 3 bytes into the bext chunk's 8-byte header.
         b.resize(12 + 8 + 16 + 3);
         return b;
       }(), false},
  };
  for (const Case& c : cases) {
    QVMediaFileRef probe{};
    EXPECT_EQ(media::ParseWaveChunks(c.bytes.data(), c.bytes.size(), &probe), c.audio) << c.what;
    const QVMediaErr err = OpenWave(c.bytes);
    EXPECT_EQ(err == QVMediaErr_NoErr, c.audio) << c.what;
    if (!c.audio) {
      // A refused open must leave no ref behind for TearDown to close.
      EXPECT_EQ(audio_, nullptr) << c.what;
    }
  }
  // Short 'fmt ' and 'bext' chunks read zeros past their ends.
  std::vector<uint8_t> fmt = WaveBuilder::Format(1, 2, 48000, 16, 4);
  // Bits per sample is held in the last 2 of the 16 bytes, so cutting to 14 removes it and it
  // reads as 0.
  fmt.resize(14);  // no bits per sample
  const std::vector<uint8_t> shortChunks = WaveBuilder()
                                               .Chunk("fmt ", fmt)
                                               .Chunk("bext", WaveBuilder::Extension(kOneHourAt48k, 340))
                                               .Chunk("data", {0, 0, 0, 0})
                                               .Bytes();
  QVMediaFileRef probe{};
  ASSERT_TRUE(media::ParseWaveChunks(shortChunks.data(), shortChunks.size(), &probe));
  EXPECT_EQ(probe.waveFormat.bitsPerSample, 0);
  EXPECT_EQ(probe.waveFormat.blockAlign, 4);
  EXPECT_EQ(QVMediaWaveTimeReference(&probe), kOneHourAt48k & 0xFFFF);
}

// start is the sound's sample that lines up with the clip's first frame: a sound stamped one
// second earlier starts at 48000, and one stamped 1920 samples later starts at −1920.
TEST_F(WaveFiles, LinesUpWithAClipByItsTimecode) {
  // A DPX sequence at 25 frames a second starting at 01:00:00:00.
  for (int n = 1; n <= 3; ++n) WriteTestDPX(folder_, "shot" + std::to_string(n) + ".dpx", 2, 2, 25.0f, 0x01000000 + uint32_t(n - 1));
  ASSERT_EQ(QVMediaOpenPath((folder_ + "/shot2.dpx").c_str(), &video_, 0), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaSetCurrentFrame(video_, 2), QVMediaErr_NoErr);
  char text[32];
  ASSERT_EQ(QVMediaGetTimecodeText(video_, text, sizeof text, 0), QVMediaErr_NoErr);
  EXPECT_STREQ(text, "01:00:00:02");
  struct Case {
    uint64_t reference;
    int64_t offset;
    int64_t start;
  } cases[] = {{kOneHourAt48k, 0, 0}, {kOneHourAt48k - 48000, 0, 48000}, {kOneHourAt48k, 4, 48000},
               {kOneHourAt48k + 1920, 0, -1920}};
  for (const Case& c : cases) {
    ASSERT_EQ(OpenWave(GoodWave(c.reference)), QVMediaErr_NoErr);
    int64_t start = -99;
    ASSERT_EQ(QVMediaAlignAudioByTimecode(video_, audio_, c.offset, &start), QVMediaErr_NoErr);
    EXPECT_EQ(start, c.start) << c.reference << " offset " << c.offset;
  }
  int64_t frame = 0;
  EXPECT_EQ(QVMediaGetCurrentFrame(video_, &frame), QVMediaErr_NoErr);
  // Aligning moves through the clip's timecode but puts its current frame back.
  EXPECT_EQ(frame, 2);  // the clip's position is given back
  int64_t start = 0;
  EXPECT_EQ(QVMediaAlignAudioByTimecode(video_, video_, 0, &start), QVMediaErr_MediaHasNoAudio);
  EXPECT_EQ(QVMediaAlignAudioByTimecode(video_, audio_, 0, nullptr), QVMediaErr_ParameterError);
  EXPECT_EQ(QVMediaAlignAudioByTimecode(nullptr, audio_, 0, &start), QVMediaErr_InvalidMediaFileRef);
  QVMediaAudioInfo sound;
  EXPECT_EQ(QVMediaGetAudioInfo(video_, &sound), QVMediaErr_MediaHasNoAudio);
}

// A drop-frame clip's first timecode counts drop-frame: 01:00:00;00 at 29.97
// is frame 107892, 3599.9964 s in, so a sound stamped at one hour starts
// 172.8 samples before the clip, not 3.6 s after it.
TEST_F(WaveFiles, LinesUpWithADropFrameClipByItsDropFrameTimecode) {
  for (int n = 1; n <= 2; ++n)
    WriteTestDPX(folder_, "drop" + std::to_string(n) + ".dpx", 2, 2, 29.97f,
                 (0x01000000 + uint32_t(n - 1)) | kDPXTimecodeDropFrame);
  ASSERT_EQ(QVMediaOpenPath((folder_ + "/drop1.dpx").c_str(), &video_, 0), QVMediaErr_NoErr);
  // The drop-frame flag in the DPX timecode makes the clip count drop-frame; the alignment below
  // depends on that.
  ASSERT_TRUE(media::TimecodeCountsDropFrame(video_));
  ASSERT_EQ(OpenWave(GoodWave(kOneHourAt48k)), QVMediaErr_NoErr);
  int64_t start = 0;
  ASSERT_EQ(QVMediaAlignAudioByTimecode(video_, audio_, 0, &start), QVMediaErr_NoErr);
  EXPECT_EQ(start, -173);
}

}  // namespace
